// Benchmark of Vandrel_Fun.dll on a synthetic catalogue of 100,000 packages, generated here as
// the offline copy of the feed: time to first data, keyword queries and category pages. Run
// plain, first data comes from the JSON alone (the snapshot is deleted first, and written by the
// load); run with --snapshot, from the snapshot the plain run left.
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Companion.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::wstring Folder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  return s.substr(0, s.find_last_of(L"\\/"));
}

// Writes the synthetic feed to path a part at a time (the benchmark's own memory stays small, so
// that the peak working set it prints is the library's); answers its size in bytes.
size_t WriteFeed(const std::wstring& path, int packages, int categories) {
  const char* words[] = {"播放", "下载", "清理", "办公", "看图", "聊天", "编程", "游戏", "杀毒", "输入法"};
  const char* kinds[] = {"助手", "大师", "Pro", "Lite", "工具", "管家"};
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  size_t total = 0;
  std::string out;
  auto flush = [&] {
    DWORD wrote = 0;
    WriteFile(f, out.data(), static_cast<DWORD>(out.size()), &wrote, nullptr);
    total += out.size();
    out.clear();
  };
  out = "{\"format\":1,\"categories\":[";
  for (int c = 1; c <= categories; ++c)
    out += (c > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(c) + ",\"name\":\"分类" + std::to_string(c) +
           "\"}";
  out += "],\"packages\":[";
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < packages; ++i) {
    std::string name = std::string(words[next() % 10]) + kinds[next() % 6] + " " + std::to_string(i);
    char buf[640];
    snprintf(
        buf, sizeof(buf),
        "%s{\"key\":%d,\"id\":%d,\"name\":\"%s\",\"categories\":[%d],\"score\":%d,\"size\":%d,"
        "\"url\":\"packages/p%d.exe\",\"description\":\"%s的说明文字，第 %d 款软件，Sample description text.\","
        "\"icon\":\"icons/cat%d.png\",\"version\":\"%d.%d\",\"released\":\"20%02d-%02d-%02d\",\"channel\":\"release\","
        "\"match\":{\"uninstallKey\":\"Bench.%d\"}}",
        i ? "," : "", i + 1, 100000 + i, name.c_str(), 1 + static_cast<int>(next() % categories),
        static_cast<int>(next() % 101), static_cast<int>(next() * 1000), i, name.c_str(), i,
        1 + static_cast<int>(next() % categories), static_cast<int>(next() % 10), static_cast<int>(next() % 100),
        static_cast<int>(10 + next() % 17), static_cast<int>(1 + next() % 12), static_cast<int>(1 + next() % 28), i);
    out += buf;
    if (out.size() > 60000) flush();
  }
  out += "]}";
  flush();
  CloseHandle(f);
  return total;
}

template <typename F>
void Time(const char* what, int runs, F f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    f();
    ms.push_back(Ms(Clock::now() - t));
  }
  std::sort(ms.begin(), ms.end());
  printf("%-44s median %8.3f ms   max %8.3f ms   (%d runs)\n", what, ms[ms.size() / 2], ms.back(), runs);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int kPackages = 100000, kCategories = 20;
  const bool fromSnapshot = argc > 1 && lstrcmpW(argv[1], L"--snapshot") == 0;
  const std::wstring dir = Folder();
  DeleteFileW((dir + L"\\cache\\catalogue.json").c_str());
  if (!fromSnapshot) DeleteFileW((dir + L"\\cache\\catalogue.snapshot").c_str());
  auto t0 = Clock::now();
  size_t feedBytes = WriteFeed(dir + L"\\catalogue.json", kPackages, kCategories);
  printf("feed: %d packages, %.1f MB, generated in %.0f ms\n", kPackages, feedBytes / 1048576.0, Ms(Clock::now() - t0));
  // The library's log lines (a feed it refuses, a snapshot it ignores) in companion_bench.log.
  if (HMODULE log = LoadLibraryW((dir + L"\\OrvLog.dll").c_str())) {
    auto init = reinterpret_cast<int(__cdecl*)(const char*, const char*, int)>(
        reinterpret_cast<void*>(GetProcAddress(log, "InitLog")));
    if (init) init("companion_bench.log", "companion_bench", 4 << 20);
  }
  const CompanionLibrary& lib = CompanionLibrary::Get();
  if (!lib.IsLoaded()) {
    printf("Vandrel_Fun.dll not found beside the benchmark\n");
    return 1;
  }
  auto t1 = Clock::now();
  lib.InitCompanion(L"http://127.0.0.1:18799");  // nothing listens: the offline copy is all there is
  while (!(lib.GetLoadFlags() & kLoadFirstData)) {
    if (Ms(Clock::now() - t1) > 600000) {
      printf("no first data after ten minutes\n");
      return 1;
    }
    Sleep(5);
  }
  printf("%-44s %8.0f ms\n", fromSnapshot ? "first data from the snapshot" : "first data from the JSON alone",
         Ms(Clock::now() - t1));

  auto result = std::make_unique<SoftQueryResult>();
  auto ask = [&](const SoftQuery& q) {
    *result = SoftQueryResult{};
    lib.QuerySoftList(&q, result.get());
  };
  SoftQuery q{};
  q.list = kListCatalogue;
  q.count = 20;
  q.mode = kQueryByKeyword;
  lstrcpyW(q.keyword, L"播放");
  ask(q);
  printf("keyword \"播放\": %d matches\n", result->total);
  Time("keyword query, common word (first page)", 50, [&] { ask(q); });
  q.first = 2000;
  Time("keyword query, common word (page 101)", 50, [&] { ask(q); });
  q.first = 0;
  lstrcpyW(q.keyword, L"SAMPLE DESCRIPTION");
  Time("keyword query, every description matches", 50, [&] { ask(q); });
  lstrcpyW(q.keyword, L"没有这个词");
  Time("keyword query, no match", 50, [&] { ask(q); });
  q = SoftQuery{};
  q.mode = kQueryByCategory;
  q.list = kListCatalogue;
  q.count = 20;
  q.id = 7;
  for (int sort : {kSortByScore, kSortByName, kSortByReleaseDate}) {
    q.sort = sort;
    q.first = 100 * 20;
    char what[64];
    snprintf(what, sizeof(what), "category page 101, sort %d", sort);
    Time(what, 200, [&] { ask(q); });
  }
  printf("category 7 total %d\n", result->total);
  q.mode = kQueryBySoftId;
  q.id = 150000;
  q.first = 0;
  Time("one package by software id", 200, [&] { ask(q); });
  auto cats = std::make_unique<SoftCategoryList>();
  Time("category list (kind 1)", 20, [&] {
    *cats = SoftCategoryList{};
    lib.GetCategoryList(kCategoriesCatalogue, 0, 0, cats.get());
  });
  // The load goes on to write the snapshot and to try the site (nobody there): its peak counts.
  auto t2 = Clock::now();
  while (!(lib.GetLoadFlags() & kLoadFinished) && Ms(Clock::now() - t2) < 120000) Sleep(5);
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof(pmc);
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)))
    printf("peak working set %.0f MB\n", pmc.PeakWorkingSetSize / 1048576.0);
  return 0;
}
