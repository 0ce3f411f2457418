// The companion library Vandrel_Fun.dll: the byte records the program exchanges with it, its
// ordinals, and the program's side, which loads the library from the executable's folder and
// resolves each operation by ordinal. A missing library or ordinal makes that call answer 0.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ModulePath.h"

#pragma pack(push, 1)

// The request of QuerySoftList, QueryUpdateList and QueryInstalledList.
struct SoftQuery {
  int32_t mode;  // SoftQueryMode
  int32_t first;
  int32_t count;
  int32_t list;  // SoftQueryList
  int32_t id;    // category id (mode 1) or software id (mode 3)
  int32_t sort;  // SoftSortOrder
  wchar_t keyword[260];
};
static_assert(sizeof(SoftQuery) == 544);
static_assert(offsetof(SoftQuery, mode) == 0);
static_assert(offsetof(SoftQuery, first) == 4);
static_assert(offsetof(SoftQuery, count) == 8);
static_assert(offsetof(SoftQuery, list) == 12);
static_assert(offsetof(SoftQuery, id) == 16);
static_assert(offsetof(SoftQuery, sort) == 20);
static_assert(offsetof(SoftQuery, keyword) == 24);

enum SoftQueryMode : int32_t { kQueryUpdates = 0, kQueryByCategory = 1, kQueryByKeyword = 2, kQueryBySoftId = 3 };
enum SoftQueryList : int32_t { kListCatalogue = 1, kListUpdates = 2, kListInstalled = 4 };
// Sort orders of a by-category query; any other value keeps the feed's order.
enum SoftSortOrder : int32_t { kSortByScore = 1, kSortByName = 2, kSortByReleaseDate = 4 };

// One package.
struct SoftRecord {
  int32_t packageKey;
  int32_t reserved4;
  int32_t score;  // times ten, 0 to 100
  int32_t reserved12;
  int32_t flags;  // update records only
  int32_t softId;
  int32_t reserved24;
  int64_t size;
  uint8_t reserved36[152];
  wchar_t name[680];
  wchar_t downloadUrl[128];
  wchar_t description[1024];
  wchar_t iconPath[520];  // relative to the executable's folder, begins with a backslash
};
static_assert(sizeof(SoftRecord) == 4892);
static_assert(offsetof(SoftRecord, packageKey) == 0);
static_assert(offsetof(SoftRecord, score) == 8);
static_assert(offsetof(SoftRecord, flags) == 16);
static_assert(offsetof(SoftRecord, softId) == 20);
static_assert(offsetof(SoftRecord, size) == 28);
static_assert(offsetof(SoftRecord, name) == 188);
static_assert(offsetof(SoftRecord, downloadUrl) == 1548);
static_assert(offsetof(SoftRecord, description) == 1804);
static_assert(offsetof(SoftRecord, iconPath) == 3852);

constexpr int kMaxQueryRecords = 50;

struct SoftQueryResult {
  int32_t count;
  int32_t total;
  SoftRecord records[kMaxQueryRecords];
};
static_assert(sizeof(SoftQueryResult) == 244608);
static_assert(offsetof(SoftQueryResult, count) == 0);
static_assert(offsetof(SoftQueryResult, total) == 4);
static_assert(offsetof(SoftQueryResult, records) == 8);

// Update flag: the update is a pre-release; the update page's second group holds the others.
constexpr int32_t kUpdateFlagBeta = 4;

struct SoftUpdateRecord {
  SoftRecord soft;  // the same fields at the same offsets
  uint8_t reserved4892[2392];
  wchar_t whatsNew[1024];
};
static_assert(sizeof(SoftUpdateRecord) == 9332);
static_assert(offsetof(SoftUpdateRecord, soft) + offsetof(SoftRecord, flags) == 16);
static_assert(offsetof(SoftUpdateRecord, whatsNew) == 7284);

struct SoftUpdateResult {
  int32_t count;
  SoftUpdateRecord records[kMaxQueryRecords];
};
static_assert(sizeof(SoftUpdateResult) == 466604);
static_assert(offsetof(SoftUpdateResult, records) == 4);

// One installed program.
struct InstalledSoftRecord {
  int32_t packageKey;
  int32_t flags;  // InstalledFlags
  uint8_t reserved8[72];
  wchar_t name[296];
  wchar_t secondLine[908];
  wchar_t iconPath[524];
  int32_t score;
  uint8_t reserved3540[16];
  int64_t size;
  uint8_t reserved3564[3816];
  wchar_t secondIconPath[2740];
};
static_assert(sizeof(InstalledSoftRecord) == 12860);
static_assert(offsetof(InstalledSoftRecord, packageKey) == 0);
static_assert(offsetof(InstalledSoftRecord, flags) == 4);
static_assert(offsetof(InstalledSoftRecord, name) == 80);
static_assert(offsetof(InstalledSoftRecord, secondLine) == 672);
static_assert(offsetof(InstalledSoftRecord, iconPath) == 2488);
static_assert(offsetof(InstalledSoftRecord, score) == 3536);
static_assert(offsetof(InstalledSoftRecord, size) == 3556);
static_assert(offsetof(InstalledSoftRecord, secondIconPath) == 7380);

// InstalledSoftRecord::flags.
enum InstalledFlags : int32_t { kInstalledInCatalogue = 1, kInstalledHasUpdate = 2 };

struct InstalledListResult {
  int32_t count;                 // records written by the library
  InstalledSoftRecord* records;  // the caller's array, as long as the query's count
};
static_assert(sizeof(void*) == 4, "the records are those of a 32-bit process");
static_assert(sizeof(InstalledListResult) == 8);
static_assert(offsetof(InstalledListResult, records) == 4);

struct SoftCategory {
  int32_t id;
  int32_t reserved4;
  int32_t reserved8;
  int32_t packageCount;
  int32_t installedCount;
  wchar_t name[64];
};
static_assert(sizeof(SoftCategory) == 148);
static_assert(offsetof(SoftCategory, id) == 0);
static_assert(offsetof(SoftCategory, packageCount) == 12);
static_assert(offsetof(SoftCategory, installedCount) == 16);
static_assert(offsetof(SoftCategory, name) == 20);

constexpr int kMaxCategories = 50;

struct SoftCategoryList {
  uint32_t count;
  SoftCategory categories[kMaxCategories];
};
static_assert(sizeof(SoftCategoryList) == 7404);
static_assert(offsetof(SoftCategoryList, categories) == 4);

#pragma pack(pop)

// Category list kinds of GetCategoryList.
enum CategoryListKind : int { kCategoriesCatalogue = 1, kCategoriesInstalled = 4 };
// The id of kind 4's first entry, all installed programs.
constexpr int kAllInstalledCategoryId = 0;

// Install states of GetSoftState.
enum SoftState : int { kSoftInstalled = 2, kSoftUpdatable = 4, kSoftNotInstalled = 8 };

// Bits of GetLoadFlags.
enum LoadFlags : int { kLoadFirstData = 1, kLoadFinished = 2 };

// LaunchSoft's flag: what its key is.
enum LaunchKeyKind : int { kLaunchBySoftId = 0, kLaunchByPackageKey = 1 };

// Called on the library's worker thread when an install or uninstall it started has ended.
typedef int(__cdecl* CompanionDoneCallback)(int);

// The ordinals of the library's exports.
enum CompanionOrdinal : WORD {
  kOrdInitCompanion = 1,
  kOrdGetCategoryList = 2,
  kOrdQuerySoftList = 3,
  kOrdQueryUpdateList = 4,
  kOrdStartUninstall = 5,
  kOrdSubmitSuggestion = 6,
  kOrdGetSoftState = 7,
  kOrdGetLoadFlags = 8,
  kOrdQueryInstalledList = 10,
  kOrdLaunchSoft = 11,
  kOrdRunInstaller = 14,
};

// The exported functions' types (the library's own sources declare the functions with them).
typedef int(__cdecl* InitCompanionFn)(const wchar_t* baseUrl);
typedef int(__cdecl* GetCategoryListFn)(int kind, int, int, SoftCategoryList* out);
typedef int(__cdecl* QuerySoftListFn)(const SoftQuery* query, SoftQueryResult* out);
typedef int(__cdecl* QueryUpdateListFn)(const SoftQuery* query, SoftUpdateResult* out);
typedef int(__cdecl* StartUninstallFn)(int packageKey, int quiet, CompanionDoneCallback done);
typedef int(__cdecl* SubmitSuggestionFn)(const wchar_t* version, const wchar_t* contact, const wchar_t* text);
typedef int(__cdecl* GetSoftStateFn)(int softId);
typedef int(__cdecl* GetLoadFlagsFn)();
typedef int(__cdecl* QueryInstalledListFn)(const SoftQuery* query, InstalledListResult* out);
typedef int(__cdecl* LaunchSoftFn)(int key, int keyKind);
typedef int(__cdecl* RunInstallerFn)(const wchar_t* path, int, CompanionDoneCallback done);

// The program's side: Vandrel_Fun.dll from the executable's folder, each operation by ordinal.
// Use CompanionLibrary::Get(); the library stays loaded until the process ends.
class CompanionLibrary {
 public:
  static CompanionLibrary& Get() {
    static CompanionLibrary instance;
    return instance;
  }

  bool IsLoaded() const { return m_module != nullptr; }

  int InitCompanion(const wchar_t* baseUrl) const { return m_init ? m_init(baseUrl) : 0; }
  int GetCategoryList(int kind, int a, int b, SoftCategoryList* out) const {
    return m_categories ? m_categories(kind, a, b, out) : 0;
  }
  int QuerySoftList(const SoftQuery* query, SoftQueryResult* out) const { return m_query ? m_query(query, out) : 0; }
  int QueryUpdateList(const SoftQuery* query, SoftUpdateResult* out) const {
    return m_updates ? m_updates(query, out) : 0;
  }
  int StartUninstall(int packageKey, int quiet, CompanionDoneCallback done) const {
    return m_uninstall ? m_uninstall(packageKey, quiet, done) : 0;
  }
  int SubmitSuggestion(const wchar_t* version, const wchar_t* contact, const wchar_t* text) const {
    return m_suggest ? m_suggest(version, contact, text) : 0;
  }
  int GetSoftState(int softId) const { return m_state ? m_state(softId) : 0; }
  int GetLoadFlags() const { return m_flags ? m_flags() : 0; }
  int QueryInstalledList(const SoftQuery* query, InstalledListResult* out) const {
    return m_installed ? m_installed(query, out) : 0;
  }
  int LaunchSoft(int key, int keyKind) const { return m_launch ? m_launch(key, keyKind) : 0; }
  int RunInstaller(const wchar_t* path, int reserved, CompanionDoneCallback done) const {
    return m_run ? m_run(path, reserved, done) : 0;
  }

 private:
  CompanionLibrary() {
    const std::wstring folder = vandrel::ExecutableFolder();
    if (folder.empty()) return;
    // The full path keeps the search order from picking up a library of the same name elsewhere.
    m_module = LoadLibraryExW((folder + L"Vandrel_Fun.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_module) return;
    Resolve(m_init, kOrdInitCompanion);
    Resolve(m_categories, kOrdGetCategoryList);
    Resolve(m_query, kOrdQuerySoftList);
    Resolve(m_updates, kOrdQueryUpdateList);
    Resolve(m_uninstall, kOrdStartUninstall);
    Resolve(m_suggest, kOrdSubmitSuggestion);
    Resolve(m_state, kOrdGetSoftState);
    Resolve(m_flags, kOrdGetLoadFlags);
    Resolve(m_installed, kOrdQueryInstalledList);
    Resolve(m_launch, kOrdLaunchSoft);
    Resolve(m_run, kOrdRunInstaller);
  }
  CompanionLibrary(const CompanionLibrary&) = delete;
  CompanionLibrary& operator=(const CompanionLibrary&) = delete;

  template <typename Fn>
  void Resolve(Fn& fn, WORD ordinal) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, MAKEINTRESOURCEA(ordinal))));
  }

  HMODULE m_module = nullptr;
  InitCompanionFn m_init = nullptr;
  GetCategoryListFn m_categories = nullptr;
  QuerySoftListFn m_query = nullptr;
  QueryUpdateListFn m_updates = nullptr;
  StartUninstallFn m_uninstall = nullptr;
  SubmitSuggestionFn m_suggest = nullptr;
  GetSoftStateFn m_state = nullptr;
  GetLoadFlagsFn m_flags = nullptr;
  QueryInstalledListFn m_installed = nullptr;
  LaunchSoftFn m_launch = nullptr;
  RunInstallerFn m_run = nullptr;
};
