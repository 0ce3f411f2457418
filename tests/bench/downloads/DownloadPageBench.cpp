// The download list page's cost with many downloads listed: the time of one fill of "全部" and of
// one progress tick (tab titles, the move pass and the progress of the shown grid), for lists of
// 10 to 2,000 downloads, all running, against the tests' engine (this folder's xldl.dll).
// Prints one line per list size; not a CTest test (run.sh).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "SkinPage.h"
#include "TestSkin.h"
#include "controls/ControlClassRegistration.h"
#include "download/DownManager.h"
#include "pages/DuiHandlerDuiDownload.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

template <class F>
double Median(int rounds, F f) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    f();
    QueryPerformanceCounter(&b);
    times.push_back(Milliseconds(a, b));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int wmain() {
  InstallProgramControls();
  g_DownManager.Init();
  HMODULE engine = GetModuleHandleW(L"xldl.dll");
  auto add = reinterpret_cast<XlTaskHandle(__cdecl*)(int, float)>(
      reinterpret_cast<void*>(engine ? GetProcAddress(engine, "FakeAddTask") : nullptr));
  if (!add) {
    std::printf("the tests' engine is not beside the benchmark\n");
    return 1;
  }
  std::printf("downloads  fill of 全部 (ms)  tick (ms)\n");
  for (int count : {10, 100, 500, 2000}) {
    testskin::ToolkitFixture toolkit("<root/>");
    CDlgBase* dlg = skinpage::MakePageDialog(VANDREL_SKIN_MAIN_XML, "tab.download");
    if (!dlg) return 1;
    auto* handler = new CDuiHandlerDuiDownload;
    handler->SetDialog(dlg);
    DuiSystem::RegisterHandler(dlg, handler, L"tab.download", FALSE);
    g_SoftDownloadList.clear();
    for (int i = 0; i < count; ++i) {
      SoftDownloadItem item;
      item.softId = i + 1;
      item.name = L"软件.exe";
      item.taskHandle = add(XL_STATE_DOWNLOADING, 0.5f);
      item.sizeText = L"1.5 MB";
      item.scoreText = L"8.0 分";
      item.rowId.Format(L"id_%d_%d", i, i + 1);
      g_SoftDownloadList.push_back(item);
    }
    const double fill = Median(9, [&] { handler->FillTab(0); });
    auto* grid = dynamic_cast<CDuiGridCtrl*>(dlg->FindControl(L"gridctrl_all"));
    if (!grid || grid->GetRowCount() != count) {
      std::printf("the fill of 全部 did not list the %d downloads\n", count);
      return 1;
    }
    auto* strip = dynamic_cast<CDuiTabCtrl*>(dlg->FindControl(L"tabctrl.download"));
    strip->SelectTab(1);
    strip->SelectTab(0);
    // Every download moves into the running list first, one a tick; then the ticks are steady.
    for (int i = 0; i < count; ++i) handler->OnTimer(handler->GetProgressTimerId(), L"");
    const double tick = Median(21, [&] { handler->OnTimer(handler->GetProgressTimerId(), L""); });
    std::printf("%9d  %18.2f  %9.2f\n", count, fill, tick);
    DuiSystem::RemoveDuiDialog(dlg);
  }
  g_SoftDownloadList.clear();
  g_DownManager.Uninit();
  return 0;
}
