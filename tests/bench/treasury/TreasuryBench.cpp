// Benchmark of the catalogue page: switching to a category and drawing its first page of 20
// rows with their icons, over the real companion library and the feed in the benchmark's folder
// (the reference feed, or a generated one). Prints the median, the fastest and the slowest
// switch in milliseconds, and the share of the fill and of the drawing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "TreasuryFixture.h"
#include "platform/Companion.h"

using namespace pagetest;
using namespace treasury;

namespace {

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? _wtoi(argv[1]) : 40;
  CompanionLibrary& companion = CompanionLibrary::Get();
  if (!companion.IsLoaded()) {
    std::printf("Vandrel_Fun.dll is not beside the benchmark\n");
    return 1;
  }
  const double loadStart = Now();
  companion.InitCompanion(L"http://127.0.0.1:9");  // nothing listens: the feed beside the library
  while (!(companion.GetLoadFlags() & kLoadFinished)) Sleep(5);
  const double loaded = Now() - loadStart;

  SoftCategoryList list{};
  companion.GetCategoryList(kCategoriesCatalogue, 0, 0, &list);
  std::vector<Category> categories;
  int total = 0;
  for (uint32_t i = 0; i < list.count && i < static_cast<uint32_t>(kMaxCategories); ++i) {
    categories.push_back({list.categories[i].id, list.categories[i].name, list.categories[i].packageCount});
    total += list.categories[i].packageCount;
  }
  if (categories.size() < 2) {
    std::printf("the feed has fewer than two categories\n");
    return 1;
  }
  SetDownloadFolder(FreshFolder(L"bench-downloads"));
  TreasuryPage page;
  page.AddCategories(categories);
  page.Select(1);
  page.Select(0);  // the first drawing of every image

  std::vector<double> switches, fills, draws;
  for (int r = 0; r < rounds; ++r) {
    const int tab = r % 2 ? 0 : 1;
    const double start = Now();
    page.Strip()->SelectTab(tab);
    const double filled = Now();
    page.dlg->RenderToBackBuffer();
    const double drawn = Now();
    switches.push_back(drawn - start);
    fills.push_back(filled - start);
    draws.push_back(drawn - filled);
  }
  std::printf("feed: %d categories, %d category entries; loaded in %.0f ms\n", static_cast<int>(categories.size()),
              total, loaded);
  std::printf("switch to a category and draw its first page (%d rows): median %.2f ms, min %.2f, max %.2f\n",
              page.Grid() ? page.Grid()->GetRowCount() : 0, Median(switches),
              *std::min_element(switches.begin(), switches.end()), *std::max_element(switches.begin(), switches.end()));
  std::printf("  of which the fill: median %.2f ms; the drawing: median %.2f ms (%d rounds)\n", Median(fills),
              Median(draws), rounds);
  return 0;
}
