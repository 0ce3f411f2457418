// The companion library's loading, queries and operations.
#include "runtime/companion/CompanionService.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/ModulePath.h"
#include "platform/ThreadStack.h"
#include "runtime/companion/Http.h"
#include "runtime/companion/Log.h"
#include "runtime/companion/ProgramIcon.h"
#include "runtime/companion/Runner.h"
#include "runtime/companion/Sha256.h"
#include "runtime/companion/Text.h"

namespace companion {

namespace {

// This is 268,435,456 bytes. It bounds the download and both local readers, and being under 4 GiB
// it keeps their casts of a file size to DWORD lossless.
constexpr size_t kMaxFeedBytes = 256u << 20;
constexpr size_t kMaxIconBytes = 1u << 20;
constexpr int kFeedTimeoutMs = 15000;
constexpr int kIconTimeoutMs = 10000;
constexpr int kSuggestTimeoutMs = 5000;
// Icons fetched per load at most, and failures in a row after which the site counts as gone.
constexpr int kMaxIconFetches = 500;
constexpr int kMaxIconFailures = 3;
// Installed programs older than this are read again before a state is answered.
constexpr auto kInstalledMaxAge = std::chrono::milliseconds(1500);

// The size is taken first and the buffer made to fit, so a read that brings fewer bytes counts as
// a failure. An empty file succeeds without a read. After false, out may hold partly filled data
// and must not be used.
bool ReadWholeFile(const std::wstring& path, std::string& out) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= static_cast<LONGLONG>(kMaxFeedBytes);
  if (ok) {
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = out.empty() || (ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == out.size());
  }
  CloseHandle(f);
  return ok;
}

using WriteFn = std::function<bool(const char*, size_t)>;

// Writes a file whole: a temporary file beside it, filled by fill through the write it is
// handed, then one rename over the old one.
bool WriteFileReplacing(const std::wstring& path, const std::function<bool(const WriteFn&)>& fill) {
  // The temporary file lies in the same folder, hence normally on the same volume, so the final
  // move is a rename and not a copy.
  std::wstring tmp = path + L".part";
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  // A short write counts as a failure. The length is cast to DWORD, so fill must hand over blocks
  // below 4 GiB.
  bool ok = fill([f](const char* data, size_t n) {
    DWORD wrote = 0;
    return WriteFile(f, data, static_cast<DWORD>(n), &wrote, nullptr) && wrote == n;
  });
  // The flush stands on the left so that it runs whatever fill returned. The data must be on disk
  // before the rename makes them visible, and the handle, opened without sharing, must be closed
  // before the file can be moved.
  ok = FlushFileBuffers(f) && ok;
  CloseHandle(f);
  // Until this move succeeds the old file is untouched. Any failure before or in it removes the
  // temporary file instead.
  ok = ok && MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(tmp.c_str());
  return ok;
}

// Empty data skip the write call and still leave an empty file in place.
bool WriteFileReplacing(const std::wstring& path, const std::string& data) {
  return WriteFileReplacing(path,
                            [&](const WriteFn& write) { return data.empty() || write(data.data(), data.size()); });
}

// A file read from its start in blocks.
constexpr size_t kFileBlockBytes = 256 * 1024;
// Owns one handle, so it cannot be copied. LoadLocal opens the same object twice, once to mark the
// feed and once to parse it. While open, the file can be read by others but not written; between
// the two openings it is unprotected.
class FileBlocks {
 public:
  explicit FileBlocks(std::wstring path) : m_path(std::move(path)) {}
  ~FileBlocks() { Close(); }
  FileBlocks(const FileBlocks&) = delete;
  FileBlocks& operator=(const FileBlocks&) = delete;
  // Opens the file (again) at its start; false when it is missing or too large for a feed.
  bool Open() {
    // Closing first gives up the handle of an earlier pass, so that a second Open starts at offset
    // 0 without leaking it.
    Close();
    m_failed = false;
    m_file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(m_file, &size) || size.QuadPart > static_cast<LONGLONG>(kMaxFeedBytes)) {
      Close();
      return false;
    }
    m_size = static_cast<uint64_t>(size.QuadPart);
    return true;
  }
  void Close() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
  }
  uint64_t Size() const { return m_size; }
  // Up to n bytes; 0 at the end, or after a failed read (Failed() then tells).
  size_t Read(char* out, size_t n) {
    DWORD got = 0;
    if (m_file == INVALID_HANDLE_VALUE || m_failed) return 0;
    if (!ReadFile(m_file, out, static_cast<DWORD>(n), &got, nullptr)) {
      // The failure sticks until the next Open, and later reads return 0. A loop that ends on 0
      // must therefore ask Failed() before it treats the data as complete.
      m_failed = true;
      return 0;
    }
    return got;
  }
  bool Failed() const { return m_failed; }

 private:
  std::wstring m_path;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  uint64_t m_size = 0;
  bool m_failed = false;
};

// A folder of that name counts as missing, and so does a path whose attributes cannot be read.
bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The high half of each byte comes first, so 0xA3 gives "a3" and a whole hash gives 64 digits.
std::wstring HexOf(const std::array<uint8_t, 32>& hash) {
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring out;
  for (uint8_t b : hash) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

void FillSoft(SoftRecord& r, const Package& p) {
  r.packageKey = p.Key();
  r.score = p.Score();
  r.softId = p.SoftId();
  r.size = p.Size();
  p.Copy(kTextName, r.name);
  p.Copy(kTextUrl, r.downloadUrl);
  p.Copy(kTextDescription, r.description);
  p.Copy(kTextIcon, r.iconPath);
}

// The query's window over total matches: first index and number of records.
void Window(const SoftQuery& q, size_t total, size_t cap, size_t& first, size_t& count) {
  // With first 90, count 20, a total of 100 and a cap of 50, wanted is 20 and count becomes 10. A
  // negative first counts as 0. The test first < total comes before the subtraction, which would
  // otherwise wrap around for a window past the end.
  first = q.first > 0 ? static_cast<size_t>(q.first) : 0;
  size_t wanted = q.count > 0 ? std::min(static_cast<size_t>(q.count), cap) : 0;
  count = first < total ? std::min(wanted, total - first) : 0;
}

// The path of an executable named by a "DisplayIcon" value, when it names one.
std::wstring ExecutableOfIcon(std::wstring icon) {
  // An icon index after the last comma is cut: C:\App\a.exe,0 becomes C:\App\a.exe. In
  // C:\A,B\a.exe the comma belongs to the folder, as .exe still follows it, and the path stays
  // whole. The cut comes before the quotes are stripped, because in "C:\App\a.exe",0 the closing
  // quote is last only once the index has gone.
  size_t comma = icon.find_last_of(L',');
  if (comma != std::wstring::npos && icon.find(L".exe", comma) == std::wstring::npos) icon.resize(comma);
  if (icon.size() >= 2 && icon.front() == L'"' && icon.back() == L'"') icon = icon.substr(1, icon.size() - 2);
  // Only the comparison uses the folded text; the path is returned in its own case. An icon taken
  // from an .ico or .dll gives an empty result, since it names nothing to start.
  std::wstring folded = FoldCase(icon);
  if (folded.size() < 4 || folded.compare(folded.size() - 4, 4, L".exe") != 0) return {};
  return icon;
}

}  // namespace

// The range check also covers a lookup that found nothing (-1) and a view without a catalogue,
// whose programOfPackage is empty, so neither reaches the catalogue pointer below. An installed
// version equal to or newer than the package's counts as installed, not as updatable.
int View::StateOf(int package) const {
  if (package < 0 || package >= static_cast<int>(programOfPackage.size())) return kSoftNotInstalled;
  int program = programOfPackage[package];
  if (program < 0) return kSoftNotInstalled;
  const std::wstring& installedVersion = installed->Programs()[program].version;
  return CompareVersions(installedVersion, catalogue->Packages()[package].Version()) < 0 ? kSoftUpdatable
                                                                                         : kSoftInstalled;
}

// Several packages can match one program, but only the one recorded in packageOfProgram offers the
// update, so a program appears at most once in an update list. StateOf must come first: its result
// proves that both indexes used after it are valid.
bool View::Updatable(int package) const {
  return StateOf(package) == kSoftUpdatable && packageOfProgram[programOfPackage[package]] == package;
}

// A matched program goes by its package's key, any other by its own. ProgramOf turns these keys
// back into programs, so the two must change together.
int View::KeyOfProgram(int program) const {
  int package = packageOfProgram[program];
  return package >= 0 ? catalogue->Packages()[package].Key() : installed->Programs()[program].key;
}

CompanionService& CompanionService::Get() {
  static CompanionService service;
  return service;
}

// Only the first call takes effect; a later one returns 0 and changes nothing. A return of 1 means
// that loading has begun, not that data are there.
int CompanionService::Init(const wchar_t* baseUrl) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_started) {
      COMPANION_WARN("InitCompanion called again; the first call's site stays");
      return 0;
    }
    m_started = true;
  }
  // Trailing slashes are dropped here because the paths added later, such as /catalogue.json and
  // /suggest, bring their own.
  m_baseUrl = baseUrl && *baseUrl ? baseUrl : L"http://127.0.0.1:8790";
  while (!m_baseUrl.empty() && m_baseUrl.back() == L'/') m_baseUrl.pop_back();
  m_appDir = vandrel::ExecutableFolder();
  if (m_appDir.empty()) {
    COMPANION_WARN("the application folder cannot be read; the current folder holds the cache and icons instead");
    // The fallback ends in a backslash like the real folder, so the pop_back below leaves "." and
    // not an empty string.
    m_appDir = L".\\";
  }
  m_appDir.pop_back();  // kept without its trailing backslash
  COMPANION_TRACE("catalogue site %S, application folder %S", m_baseUrl.c_str(), m_appDir.c_str());
  // The thread starts last because Load reads m_baseUrl and m_appDir without a lock; both must be
  // final by now.
  std::thread([this] {
    vandrel::ReleaseUnusedStack();
    // An exception that left the thread function would end the whole process, so it is caught and
    // logged here.
    try {
      Load();
    } catch (...) {
      COMPANION_WARN("loading the catalogue failed");
    }
    // Both bits are set even when loading failed or found no feed, so a caller polling LoadFlags
    // is not left waiting. They mean that loading is over, not that a catalogue exists. The
    // interlocked OR keeps bits set earlier and makes the change visible to other threads.
    InterlockedOr(&m_flags, kLoadFirstData | kLoadFinished);
  }).detach();
  return 1;
}

int CompanionService::LoadFlags() const { return static_cast<int>(m_flags) & 0xFF; }

bool CompanionService::LoadLocal(const std::wstring& path, const char* what) {
  // The feed is read in blocks, never whole: first for its mark, which tells whether the
  // snapshot a start before wrote stands for this very feed (then no JSON is parsed at all);
  // when it does not, a second time for the parse.
  FileBlocks feed(path);
  if (!feed.Open()) return false;
  Catalogue::SourceMarker marker(feed.Size());
  std::vector<char> block(kFileBlockBytes);
  for (size_t n; (n = feed.Read(block.data(), block.size())) > 0;) marker.Add(block.data(), n);
  // Swapping with an empty vector really frees the block, which clear() would not, before the
  // snapshot is read into memory.
  std::vector<char>().swap(block);
  // A failed read looks like the end of the file to the loop above. Without this test the mark
  // would stand for a truncated feed.
  if (feed.Failed()) return false;
  Catalogue::SourceMark mark = marker.Mark();
  std::string snapshot;
  if (ReadWholeFile(SnapshotFile(), snapshot)) {
    auto catalogue = Catalogue::FromSnapshot(std::move(snapshot), mark, m_baseUrl);
    if (catalogue) {
      COMPANION_TRACE("%s feed from its snapshot: %d packages", what, static_cast<int>(catalogue->Packages().size()));
      Publish(catalogue, nullptr);
      InterlockedOr(&m_flags, kLoadFirstData);
      return true;
    }
    COMPANION_TRACE("the snapshot %S does not match the %s feed: the feed is read anew", SnapshotFile().c_str(), what);
  }
  if (!feed.Open()) return false;
  // The second pass gets a marker of its own, because the file may have been replaced between the
  // two openings. The snapshot then carries the mark of the bytes handed to the parser, not of
  // those seen in the first pass.
  Catalogue::SourceMarker again(feed.Size());
  std::string error;
  auto catalogue = Catalogue::Parse(
      [&](char* out, size_t n) {
        n = feed.Read(out, n);
        again.Add(out, n);
        return n;
      },
      static_cast<size_t>(feed.Size()), m_baseUrl, &error);
  // This is asked before the parse result, since a failed read reaches the parser as an early end
  // and its own error would then blame the feed's content.
  if (feed.Failed()) {
    COMPANION_WARN("the %s feed %S could not be read (error %lu)", what, path.c_str(), GetLastError());
    return false;
  }
  if (!catalogue) {
    COMPANION_WARN("the %s feed %S is unusable: %s", what, path.c_str(), error.c_str());
    return false;
  }
  feed.Close();
  COMPANION_TRACE("%s feed: %d packages", what, static_cast<int>(catalogue->Packages().size()));
  // Publishing comes before the snapshot is written, so queries need not wait for the disk.
  Publish(catalogue, nullptr);
  InterlockedOr(&m_flags, kLoadFirstData);
  WriteSnapshot(*catalogue, again.Mark());
  return true;
}

std::wstring CompanionService::SnapshotFile() const { return m_appDir + L"\\cache\\catalogue.snapshot"; }

// A failure here is only logged: the catalogue is already published, and the next start simply
// parses the feed again. CreateDirectoryW also fails when the folder exists, so its result is
// ignored and a real problem shows up in the write.
void CompanionService::WriteSnapshot(const Catalogue& catalogue, const Catalogue::SourceMark& source) {
  CreateDirectoryW((m_appDir + L"\\cache").c_str(), nullptr);
  // Straight from the catalogue's blocks to the file: the snapshot is never made whole in memory.
  bool written =
      WriteFileReplacing(SnapshotFile(), [&](const WriteFn& write) { return catalogue.WriteSnapshot(source, write); });
  if (!written)
    COMPANION_WARN("the catalogue snapshot %S could not be written (error %lu)", SnapshotFile().c_str(),
                   GetLastError());
}

// Runs on the thread that Init starts and goes from the nearest source to the farthest: installed
// programs, a local feed, then the site. Each step publishes by itself, so queries can answer
// early, and a failure at the site leaves the view from the local feed in place.
void CompanionService::Load() {
  const std::wstring cacheDir = m_appDir + L"\\cache";
  const std::wstring cacheFile = cacheDir + L"\\catalogue.json";
  Publish(nullptr, InstalledPrograms::Scan());
  // The offline feed beside the application is tried only when the cached copy is missing or
  // unusable.
  if (!LoadLocal(cacheFile, "cached")) LoadLocal(m_appDir + L"\\catalogue.json", "offline");

  const std::wstring url = m_baseUrl + L"/catalogue.json";
  HttpResult got = HttpGet(url, kMaxFeedBytes, kFeedTimeoutMs);
  if (!got.ok) {
    COMPANION_WARN("the feed %S could not be fetched: %s; the last good copy stays", url.c_str(), got.error.c_str());
    return;
  }
  std::string error;
  // The download is parsed before it is written, so that an unusable answer never replaces the
  // good cached copy.
  auto catalogue = Catalogue::Parse(got.body, m_baseUrl, &error);
  if (!catalogue) {
    COMPANION_WARN("the feed %S is unusable: %s; the last good copy stays", url.c_str(), error.c_str());
    return;
  }
  CreateDirectoryW(cacheDir.c_str(), nullptr);
  // A feed that cannot be cached is still published below; only the next start loses by it.
  if (!WriteFileReplacing(cacheFile, got.body))
    COMPANION_WARN("the feed could not be cached in %S (error %lu)", cacheFile.c_str(), GetLastError());
  COMPANION_TRACE("fresh feed: %d packages", static_cast<int>(catalogue->Packages().size()));
  Publish(catalogue, nullptr);
  InterlockedOr(&m_flags, kLoadFirstData);
  // The mark is taken over the same bytes that went into the cache file, which lets LoadLocal
  // accept the snapshot at the next start. It has to be computed before the body is released on
  // the next line.
  const Catalogue::SourceMark mark = Catalogue::MarkOf(got.body);
  // The body can be up to 256 MiB, so its memory is given back before the snapshot and the slow
  // icon downloads.
  std::string().swap(got.body);
  WriteSnapshot(*catalogue, mark);
  // Icons come last because they may take hundreds of requests, while the catalogue is already
  // usable without them.
  FetchIcons(*catalogue);
}

void CompanionService::FetchIcons(const Catalogue& catalogue) {
  const std::wstring iconDir = m_appDir + L"\\icons";
  CreateDirectoryW(iconDir.c_str(), nullptr);
  // Two sets are needed. The one on the raw UTF-8 text skips repeats before any path is built;
  // this one catches different texts that lead to the same local path.
  std::set<std::wstring> done;
  int fetched = 0, failures = 0;
  // The views point into the catalogue's own texts, so the set must not outlive the catalogue.
  std::set<std::string_view> seen;
  for (const Package& p : catalogue.Packages()) {
    if (p.Utf8(kTextIcon).empty() || !seen.insert(p.Utf8(kTextIcon)).second) continue;
    const std::wstring iconPath = p.IconPath();
    if (!done.insert(iconPath).second) continue;
    const std::wstring local = m_appDir + iconPath;
    // An icon already on disk is neither fetched again nor counted. Limits are tested after this,
    // so the warning appears only when an icon is really left out.
    if (FileExists(local)) continue;
    if (fetched >= kMaxIconFetches || failures >= kMaxIconFailures) {
      COMPANION_WARN("icon fetching stopped after %d icons and %d failures", fetched, failures);
      return;
    }
    // Attempts are counted, not successes, so failed requests use up the limit of 500 too.
    ++fetched;
    const std::wstring iconUrl = p.IconUrl();
    HttpResult got = HttpGet(iconUrl, kMaxIconBytes, kIconTimeoutMs);
    if (!got.ok || got.body.empty()) {
      ++failures;
      COMPANION_WARN("icon %S: %s", iconUrl.c_str(), got.ok ? "empty" : got.error.c_str());
      continue;
    }
    // Only failures in a row matter: two failures, a success and another failure leave the count
    // at 1 and the loop goes on. After three in a row the next missing icon ends it.
    failures = 0;
    if (!WriteFileReplacing(local, got.body)) COMPANION_WARN("icon %S could not be written", local.c_str());
  }
}

// A null argument means that this half is kept from the view before. The matching between both
// halves is always rebuilt, since either change can alter it.
void CompanionService::Publish(std::shared_ptr<const Catalogue> catalogue,
                               std::shared_ptr<const InstalledPrograms> installed) {
  // One publisher at a time, so that a new catalogue and a new scan never drop each other;
  // queries keep reading the old view meanwhile.
  std::lock_guard<std::mutex> publishing(m_publishLock);
  std::shared_ptr<const View> old;
  {
    // m_lock is held just long enough to copy the pointer, and again at the end to replace it. The
    // slow matching in between runs under m_publishLock alone, so readers are not blocked.
    std::lock_guard<std::mutex> lock(m_lock);
    old = m_view;
  }
  auto view = std::make_shared<View>();
  view->catalogue = catalogue ? catalogue : old->catalogue;
  view->installed = installed ? installed : old->installed;
  // This guarantees that a published view has a non-null installed list, which the queries use
  // without a check.
  if (!view->installed) view->installed = std::make_shared<InstalledPrograms>();
  const auto& programs = view->installed->Programs();
  view->packageOfProgram.assign(programs.size(), -1);
  if (view->catalogue) {
    const auto& packages = view->catalogue->Packages();
    // The packages keep their texts in UTF-8: the programs' are matched in the same form.
    std::unordered_map<std::string, std::vector<int>> bySubkey, byName;
    // Several programs can share a subkey or a display name, so each entry holds a list of indexes
    // rather than one.
    for (size_t i = 0; i < programs.size(); ++i) {
      bySubkey[WideToUtf8(FoldCase(programs[i].subkey))].push_back(static_cast<int>(i));
      byName[WideToUtf8(FoldCase(programs[i].displayName))].push_back(static_cast<int>(i));
    }
    view->programOfPackage.assign(packages.size(), -1);
    std::string want;
    for (size_t p = 0; p < packages.size(); ++p) {
      const Package pkg = packages[p];
      // A package with an uninstall key is matched by that key alone; when it finds nothing there
      // is no second try by name. The package's text is looked up as it stands while the programs'
      // texts are folded, so it must come from the catalogue already folded.
      std::string_view uninstallKey = pkg.Utf8(kTextUninstallKey);
      auto& index = uninstallKey.empty() ? byName : bySubkey;
      want = uninstallKey.empty() ? pkg.Utf8(kTextDisplayName) : uninstallKey;
      if (want.empty()) continue;
      auto it = index.find(want);
      if (it == index.end()) continue;
      // Among the programs that fit, the highest version wins: 1.2 is taken over 1.0. With equal
      // versions the first in scan order stays.
      int best = -1;
      for (int candidate : it->second)
        if (best < 0 || CompareVersions(programs[candidate].version, programs[best].version) > 0) best = candidate;
      view->programOfPackage[p] = best;
      // The reverse direction keeps a single package per program, the one with the highest
      // version, or the earlier in the feed on a tie. The other packages still point to the
      // program through programOfPackage.
      int& owner = view->packageOfProgram[best];
      if (owner < 0 || CompareVersions(pkg.Version(), packages[owner].Version()) > 0) owner = static_cast<int>(p);
    }
  }
  std::vector<std::pair<std::string, int>> names;
  for (size_t i = 0; i < programs.size(); ++i)
    names.emplace_back(SortKey(programs[i].displayName), static_cast<int>(i));
  // The sort keys are made once per program beforehand, not in each comparison. The stable sort
  // keeps programs with equal keys in scan order.
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& n : names) view->programsByName.push_back(n.second);
  std::lock_guard<std::mutex> lock(m_lock);
  // The finished view replaces the old one in a single assignment and is not changed afterwards.
  // The old one lives on until the last query holding it lets go.
  m_view = view;
}

// The caller keeps the returned pointer for its whole operation, so indexes and references taken
// from the view stay valid even when another is published meanwhile. A scan 1000 ms old is reused,
// one 2000 ms old is not. The rescan runs on the caller's thread and keeps the catalogue.
std::shared_ptr<const View> CompanionService::Current(bool rescan) {
  std::shared_ptr<const View> view;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    view = m_view;
  }
  if (rescan || !view->installed ||
      std::chrono::steady_clock::now() - view->installed->ScannedAt() > kInstalledMaxAge) {
    Publish(nullptr, InstalledPrograms::Scan());
    std::lock_guard<std::mutex> lock(m_lock);
    view = m_view;
  }
  return view;
}

int CompanionService::CategoryList(int kind, SoftCategoryList* out) {
  if (!out || (kind != kCategoriesCatalogue && kind != kCategoriesInstalled)) return 0;
  auto view = Current(kind == kCategoriesInstalled);
  out->count = 0;
  // Returns false once the fixed array is full, which the loop below uses to stop.
  auto add = [&](int id, const std::wstring& name, int packages, int installed) {
    if (out->count >= static_cast<uint32_t>(kMaxCategories)) return false;
    SoftCategory& c = out->categories[out->count++];
    c.id = id;
    c.packageCount = packages;
    c.installedCount = installed;
    CopyField(c.name, name);
    return true;
  };
  if (kind == kCategoriesInstalled) {
    int n = static_cast<int>(view->installed->Programs().size());
    add(kAllInstalledCategoryId, L"全部软件", n, n);
  }
  // Missing catalogue data are no error here: the answer is then just the entry for all installed
  // programs, or an empty list for the catalogue kind.
  if (!view->catalogue) return 1;
  for (const Category& c : view->catalogue->Categories()) {
    int installed = 0;
    // The comparison adds 1 for each package of the category that is matched to an installed
    // program.
    for (int p : c.byFeed) installed += view->programOfPackage[p] >= 0;
    if (!add(c.id, c.name, static_cast<int>(c.byFeed.size()), installed)) {
      COMPANION_WARN("more than %d categories: the others are left out of the list", kMaxCategories);
      break;
    }
  }
  return 1;
}

int CompanionService::QuerySoftList(const SoftQuery* query, SoftQueryResult* out) {
  if (!query || !out) return 0;
  out->count = 0;
  out->total = 0;
  auto view = Current(false);
  if (!view->catalogue) return 0;
  const Catalogue& cat = *view->catalogue;
  // matches only refers to its data, which lie either in the catalogue, kept alive by view, or in
  // this vector. After own has been given new contents, matches must be set again.
  std::vector<int> own;
  Span<int> matches;
  switch (query->mode) {
    case kQueryUpdates:
      // The result of the lookup is dereferenced unchecked, so this relies on the catalogue having
      // a category 0.
      matches = cat.Sorted(*cat.FindCategory(0), query->sort);
      break;
    case kQueryByCategory: {
      const Category* c = cat.FindCategory(query->id);
      // An unknown category leaves matches empty, so the query succeeds with a total of 0.
      if (c) matches = cat.Sorted(*c, query->sort);
      break;
    }
    case kQueryByKeyword: {
      // The length is bounded by the array, so a keyword without a terminator is not read past its
      // end.
      std::wstring keyword(query->keyword, wcsnlen(query->keyword, std::size(query->keyword) - 1));
      // U+3000 is the full-width space that East Asian input methods produce. For two spaces,
      // "abc" and a space, b is 2 and e is 4, so 3 characters are searched. A keyword of blanks
      // alone finds nothing rather than everything.
      size_t b = keyword.find_first_not_of(L" \t\u3000"), e = keyword.find_last_not_of(L" \t\u3000");
      own = b == std::wstring::npos ? std::vector<int>() : cat.Search(keyword.substr(b, e - b + 1));
      matches = Span<int>(own);
      break;
    }
    case kQueryBySoftId: {
      int p = cat.FindBySoftId(query->id);
      if (p >= 0) own.push_back(p);
      matches = Span<int>(own);
      break;
    }
    default:
      return 0;
  }
  // The list restricts the matches: 2 packages with an update, 4 installed packages.
  int list = query->mode == kQueryUpdates ? kListUpdates : query->list;
  if (list == kListUpdates || list == kListInstalled) {
    // The filter fills a separate vector because matches may refer to own, which must not change
    // while it is being read. Only after the swap is matches pointed at the result.
    std::vector<int> kept;
    for (int p : matches)
      if (list == kListUpdates ? view->Updatable(p) : view->programOfPackage[p] >= 0) kept.push_back(p);
    own.swap(kept);
    matches = Span<int>(own);
  }
  size_t first, count;
  Window(*query, matches.size(), kMaxQueryRecords, first, count);
  // The total counts the matches before the window is cut, so the caller can work out how many
  // pages there are.
  out->total = static_cast<int32_t>(matches.size());
  for (size_t i = 0; i < count; ++i) FillSoft(out->records[i], cat.Packages()[matches[first + i]]);
  out->count = static_cast<int32_t>(count);
  return 1;
}

// Forces a fresh scan, so that an update installed a moment ago is no longer offered. The window
// is applied after filtering, so first and count refer to updates and not to packages.
int CompanionService::QueryUpdateList(const SoftQuery* query, SoftUpdateResult* out) {
  if (!query || !out) return 0;
  out->count = 0;
  auto view = Current(true);
  if (!view->catalogue) return 0;
  const Catalogue& cat = *view->catalogue;
  std::vector<int> updates;
  for (int p : cat.Sorted(*cat.FindCategory(0), query->sort))
    if (view->Updatable(p)) updates.push_back(p);
  size_t first, count;
  Window(*query, updates.size(), kMaxQueryRecords, first, count);
  for (size_t i = 0; i < count; ++i) {
    const Package p = cat.Packages()[updates[first + i]];
    SoftUpdateRecord& r = out->records[i];
    FillSoft(r.soft, p);
    r.soft.flags = p.Beta() ? kUpdateFlagBeta : 0;
    p.Copy(kTextWhatsNew, r.whatsNew);
  }
  out->count = static_cast<int32_t>(count);
  return 1;
}

std::wstring CompanionService::InstalledIcon(const View& view, int program) {
  const InstalledProgram& p = view.installed->Programs()[program];
  if (!p.displayIcon.empty()) {
    // One file per program and icon, named by a hash of both so that a changed icon is taken anew.
    uint32_t h = 2166136261u;
    // The multiplication wraps modulo 2^32, which is intended for unsigned values. With the
    // version in the hash, an updated program gets a new icon file even when its icon path stays
    // the same.
    for (wchar_t c : p.identity + L"|" + p.displayIcon + L"|" + p.version) h = (h ^ c) * 16777619u;
    wchar_t name[40];
    // The name takes 29 characters: 17 for the folders, 8 hex digits and 4 for .ico. With the
    // terminator that fits the 40 available.
    swprintf(name, 40, L"\\icons\\installed\\%08x.ico", h);
    // CreateDirectoryW makes only the last folder of a path, so the parent has to come first.
    CreateDirectoryW((m_appDir + L"\\icons").c_str(), nullptr);
    CreateDirectoryW((m_appDir + L"\\icons\\installed").c_str(), nullptr);
    // The returned path is relative to the application folder and starts with a backslash, in the
    // same form as the catalogue's icon paths.
    if (SaveProgramIcon(p.displayIcon, m_appDir + name)) return name;
  }
  // A package index of 0 or more implies a catalogue, because Publish sets these entries only when
  // it has one.
  int package = view.packageOfProgram[program];
  return package >= 0 ? view.catalogue->Packages()[package].IconPath() : L"";
}

int CompanionService::QueryInstalledList(const SoftQuery* query, InstalledListResult* out) {
  if (!query || !out) return 0;
  out->count = 0;
  // A caller asking for nothing gets success and a count of 0, and may leave records null.
  if (query->count <= 0) return 1;
  if (!out->records) return 0;
  auto view = Current(true);
  std::vector<int> programs;
  if (query->id == kAllInstalledCategoryId) {
    programs = view->programsByName;
  } else if (view->catalogue) {
    const Category* c = view->catalogue->FindCategory(query->id);
    // Two packages of the category can match the same program. The set lists it once, at the place
    // of the first such package in the feed.
    std::set<int> seen;
    if (c)
      for (int p : c->byFeed) {
        int program = view->programOfPackage[p];
        if (program >= 0 && seen.insert(program).second) programs.push_back(program);
      }
  }
  size_t first, count;
  // The caller supplies the records array, so the cap is its own count: the array must have room
  // for that many records.
  Window(*query, programs.size(), static_cast<size_t>(query->count), first, count);
  for (size_t i = 0; i < count; ++i) {
    int program = programs[first + i];
    const InstalledProgram& p = view->installed->Programs()[program];
    int package = view->packageOfProgram[program];
    InstalledSoftRecord& r = out->records[i];
    r.packageKey = view->KeyOfProgram(program);
    r.flags = 0;
    std::wstring second = p.publisher;
    // Publisher "A" and version "1.2" give "A  1.2"; without a publisher the version stands alone,
    // with no leading spaces.
    if (!p.version.empty()) second += (second.empty() ? L"" : L"  ") + p.version;
    CopyField(r.name, p.displayName);
    CopyField(r.secondLine, second);
    std::wstring icon = InstalledIcon(*view, program);
    CopyField(r.iconPath, icon);
    r.size = p.sizeBytes;
    if (package >= 0) {
      const Package pkg = view->catalogue->Packages()[package];
      r.flags |= kInstalledInCatalogue;
      if (view->StateOf(package) == kSoftUpdatable) r.flags |= kInstalledHasUpdate;
      r.score = pkg.Score();
      // The size recorded for the installed program comes first; the catalogue's stands in only
      // when that is 0.
      if (r.size == 0) r.size = pkg.Size();
      const std::wstring packageIcon = pkg.IconPath();
      CopyField(r.secondIconPath, packageIcon.empty() ? icon : packageIcon);
    } else {
      CopyField(r.secondIconPath, icon);
    }
  }
  out->count = static_cast<int32_t>(count);
  return 1;
}

int CompanionService::SoftState(int softId) {
  auto view = Current(false);
  if (!view->catalogue) return kSoftNotInstalled;
  return view->StateOf(view->catalogue->FindBySoftId(softId));
}

// *package is set in every case, to -1 when the catalogue does not know the key. A package that is
// known but not installed ends the search with -1, without trying the programs' own keys.
int CompanionService::ProgramOf(const View& view, int key, bool bySoftId, int* package) const {
  *package = -1;
  if (view.catalogue) {
    *package = bySoftId ? view.catalogue->FindBySoftId(key) : view.catalogue->FindByKey(key);
    if (*package >= 0) return view.programOfPackage[*package];
  }
  // Software ids are looked up in the catalogue alone. Package keys go on to the programs without
  // a package, which KeyOfProgram lists under their own key.
  if (bySoftId) return -1;
  const auto& programs = view.installed->Programs();
  for (size_t i = 0; i < programs.size(); ++i)
    if (view.packageOfProgram[i] < 0 && programs[i].key == key) return static_cast<int>(i);
  return -1;
}

// A return of 0 means that nothing was started and done will not be called. Checks run from cheap
// to costly, and each failure after the file is opened has to close held itself.
int CompanionService::RunInstaller(const wchar_t* path, CompanionDoneCallback done) {
  if (!path || !*path) return 0;
  std::wstring file = path;
  // This early test spares hashing a file that could not run anyway. Another installer may still
  // start in the meantime, so the result of Start below is what decides.
  if (Runner::Get().Busy()) {
    COMPANION_WARN("installer %S not started: another installer is running", file.c_str());
    ShowWarning(L"另一个安装程序正在运行，请等它结束后再试。");
    return 0;
  }
  // The file stays open without write or delete sharing from the check until the installer has
  // started, so what runs is what was checked.
  HANDLE held =
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    COMPANION_WARN("installer %S cannot be opened (error %lu)", file.c_str(), GetLastError());
    ShowWarning(L"找不到安装程序：\n" + file);
    return 0;
  }
  std::array<uint8_t, 32> hash{};
  if (!Sha256OfFile(held, hash)) {
    CloseHandle(held);
    COMPANION_WARN("installer %S could not be hashed", file.c_str());
    ShowWarning(L"无法校验安装程序：\n" + file);
    return 0;
  }
  auto view = Current(false);
  // Without a catalogue there is nothing to compare with, so the installer is refused like an
  // unknown one.
  int package = view->catalogue ? view->catalogue->FindByHash(hash) : -1;
  if (package < 0) {
    CloseHandle(held);
    COMPANION_WARN("installer %S refused: its SHA-256 %S belongs to no catalogue package", file.c_str(),
                   HexOf(hash).c_str());
    ShowWarning(L"安装程序未通过校验，没有运行：\n" + file + L"\n\n它不是软件目录中的安装包，可能已损坏或被篡改。");
    return 0;
  }
  // What runs is the file that was hashed: its full path from the handle, whatever the
  // current folder or PATH would make of the name the caller gave.
  const std::wstring full = PathOfHandle(held);
  if (full.empty()) {
    CloseHandle(held);
    COMPANION_WARN("installer %S: its full path cannot be read (error %lu)", file.c_str(), GetLastError());
    ShowWarning(L"无法启动程序：\n" + file);
    return 0;
  }
  const Package pkg = view->catalogue->Packages()[package];
  // The quotes keep a path with spaces together as one argument. The silent arguments come from
  // the catalogue entry whose hash matched, not from the caller.
  std::wstring cmd = L"\"" + full + L"\"";
  const std::wstring silentArgs = pkg.SilentArgs();
  if (!silentArgs.empty()) cmd += L" " + silentArgs;
  std::wstring dir = full.substr(0, full.find_last_of(L"\\/") == std::wstring::npos ? 0 : full.find_last_of(L"\\/"));
  COMPANION_TRACE("installing %S (package %d)", full.c_str(), pkg.SoftId());
  // Once Start returns true the handle is no longer closed here. The completion rescans before
  // calling done, so a state asked for in the callback already reflects the installation.
  bool started = Runner::Get().Start(full, cmd, dir, held, [this, done](int code) {
    Current(true);
    if (done) done(code);
  });
  if (!started) {
    CloseHandle(held);
    COMPANION_WARN("installer %S not started: another installer is running", file.c_str());
    ShowWarning(L"另一个安装程序正在运行，请等它结束后再试。");
    return 0;
  }
  return 1;
}

// The key is resolved against a fresh scan, since the program may have been removed by other
// means. As in RunInstaller, done is called only after a return of 1.
int CompanionService::StartUninstall(int packageKey, int quiet, CompanionDoneCallback done) {
  auto view = Current(true);
  int package;
  int program = ProgramOf(*view, packageKey, false, &package);
  if (program < 0) {
    COMPANION_WARN("uninstall of package %d: no such installed program", packageKey);
    return 0;
  }
  const InstalledProgram& p = view->installed->Programs()[program];
  // A quiet request falls back to the ordinary command when the program has no quiet one, so its
  // windows may still appear. The reference points into view, which must stay alive until Start
  // has returned.
  const std::wstring& cmd = quiet && !p.quietUninstall.empty() ? p.quietUninstall : p.uninstall;
  if (cmd.empty()) {
    COMPANION_WARN("%S has no uninstall command", p.displayName.c_str());
    return 0;
  }
  const std::wstring uninstaller = ProgramOfCommand(cmd);
  if (uninstaller.empty()) {
    COMPANION_WARN("%S: the uninstall command \"%S\" names no program file", p.displayName.c_str(), cmd.c_str());
    ShowWarning(L"找不到卸载程序：\n" + cmd);
    return 0;
  }
  COMPANION_TRACE("uninstalling %S with %S", p.displayName.c_str(), uninstaller.c_str());
  bool started = Runner::Get().Start(uninstaller, cmd, L"", nullptr, [this, done](int code) {
    Current(true);
    if (done) done(code);
  });
  if (!started) {
    COMPANION_WARN("uninstall of %S not started: another installer is running", p.displayName.c_str());
    ShowWarning(L"另一个安装程序正在运行，请等它结束后再试。");
    return 0;
  }
  return 1;
}

int CompanionService::LaunchSoft(int key, int keyKind) {
  auto view = Current(false);
  int package;
  int program = ProgramOf(*view, key, keyKind == kLaunchBySoftId, &package);
  if (program < 0) {
    COMPANION_WARN("open %d: not installed", key);
    return 0;
  }
  const InstalledProgram& p = view->installed->Programs()[program];
  std::wstring exe;
  const std::wstring launch = package >= 0 ? view->catalogue->Packages()[package].Launch() : L"";
  if (!launch.empty() && !p.installLocation.empty()) {
    std::wstring folder = p.installLocation;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    exe = folder + L"\\" + launch;
  }
  // When the catalogue gives no usable path, or the file is not there, the executable behind the
  // program's icon is tried. This is also the only way for programs without a package.
  if (exe.empty() || !FileExists(exe)) exe = ExecutableOfIcon(p.displayIcon);
  if (exe.empty() || !FileExists(exe)) {
    COMPANION_WARN("open %S: no program to start", p.displayName.c_str());
    ShowWarning(L"找不到要打开的程序：" + p.displayName);
    return 0;
  }
  std::wstring dir = exe.substr(0, exe.find_last_of(L"\\/"));
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof(sei);
  // The system's own error box is suppressed; a failed start is reported through the log and the
  // return value.
  sei.fMask = SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = L"open";
  sei.lpFile = exe.c_str();
  sei.lpDirectory = dir.c_str();
  sei.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&sei)) {
    COMPANION_WARN("open %S failed (error %lu)", exe.c_str(), GetLastError());
    return 0;
  }
  COMPANION_TRACE("opened %S", exe.c_str());
  return 1;
}

namespace {

std::string JsonText(const std::wstring& text) {
  std::string in = WideToUtf8(text), out = "\"";
  for (unsigned char c : in) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof(buf), "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

// Null texts are sent as empty strings. The request is made on the calling thread, which waits for
// it to finish or time out.
int CompanionService::SubmitSuggestion(const wchar_t* version, const wchar_t* contact, const wchar_t* text) {
  std::string body = "{\"version\":" + JsonText(version ? version : L"") +
                     ",\"contact\":" + JsonText(contact ? contact : L"") +
                     ",\"suggestion\":" + JsonText(text ? text : L"") + "}";
  if (m_baseUrl.empty()) {
    COMPANION_WARN("suggestion not sent: the library has not been initialised");
    return 0;
  }
  HttpResult r = HttpPostJson(m_baseUrl + L"/suggest", body, kSuggestTimeoutMs);
  if (!r.ok) {
    COMPANION_WARN("suggestion not sent: %s", r.error.c_str());
    return 0;
  }
  COMPANION_TRACE("suggestion sent");
  return 1;
}

}  // namespace companion
