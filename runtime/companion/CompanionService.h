// The companion library's state: the catalogue (loaded on a thread of its own after
// InitCompanion), the installed programs, and what the exports answer from them. Queries read
// one consistent view; loading and rescans publish a new view in one step.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Companion.h"
#include "runtime/companion/Catalogue.h"
#include "runtime/companion/InstalledPrograms.h"

namespace companion {

// The catalogue and the installed programs matched to each other.
struct View {
  std::shared_ptr<const Catalogue> catalogue;  // null until a feed has been read
  std::shared_ptr<const InstalledPrograms> installed;
  std::vector<int> programOfPackage;  // installed program index per package, or -1
  std::vector<int> packageOfProgram;  // the newest matching package per program, or -1
  std::vector<int> programsByName;    // program indexes in name order

  int StateOf(int package) const;
  bool Updatable(int package) const;  // state 4, and the package its program is listed under
  int KeyOfProgram(int program) const;
};

class CompanionService {
 public:
  static CompanionService& Get();

  int Init(const wchar_t* baseUrl);
  int LoadFlags() const;
  int CategoryList(int kind, SoftCategoryList* out);
  int QuerySoftList(const SoftQuery* query, SoftQueryResult* out);
  int QueryUpdateList(const SoftQuery* query, SoftUpdateResult* out);
  int QueryInstalledList(const SoftQuery* query, InstalledListResult* out);
  int SoftState(int softId);
  int RunInstaller(const wchar_t* path, CompanionDoneCallback done);
  int StartUninstall(int packageKey, int quiet, CompanionDoneCallback done);
  int LaunchSoft(int key, int keyKind);
  int SubmitSuggestion(const wchar_t* version, const wchar_t* contact, const wchar_t* text);

 private:
  CompanionService() = default;
  void Load();
  // Reads a local copy of the feed (from its snapshot when that matches); sets first data.
  bool LoadLocal(const std::wstring& path, const char* what);
  std::wstring SnapshotFile() const;
  void WriteSnapshot(const Catalogue& catalogue, const Catalogue::SourceMark& source);
  void FetchIcons(const Catalogue& catalogue);
  void Publish(std::shared_ptr<const Catalogue> catalogue, std::shared_ptr<const InstalledPrograms> installed);
  // The current view; with installed programs read again when forced or older than a moment.
  std::shared_ptr<const View> Current(bool rescan);
  // The installed program that a key (package key or software id) names, or -1.
  int ProgramOf(const View& view, int key, bool bySoftId, int* package) const;
  std::wstring InstalledIcon(const View& view, int program);

  std::wstring m_baseUrl;
  std::wstring m_appDir;
  volatile long m_flags = 0;
  bool m_started = false;
  mutable std::mutex m_lock;  // guards m_view and m_started
  std::mutex m_publishLock;   // held while a new view is built
  std::shared_ptr<const View> m_view = std::make_shared<View>();
};

}  // namespace companion
