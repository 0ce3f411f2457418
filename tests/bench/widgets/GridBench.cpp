// Grid benchmark: fills a grid of 1,000 rows x 5 columns with two embedded controls per row
// (an action button and a text, as the catalogue rows have), then scrolls one row at a time
// and repaints the dialog, then deletes every row. Prints milliseconds.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "TestSkin.h"

namespace {
double NowMs() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart * 1000.0 / freq.QuadPart;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  int rows = argc > 1 ? _wtoi(argv[1]) : 1000;
  int scrolls = argc > 2 ? _wtoi(argv[2]) : 200;
  testskin::ToolkitFixture fx("<root/>");
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"800\" height=\"600\" crbk=\"FFFFFF\"><body>"
      L"<gridctrl name=\"grid\" pos=\"0,0,-0,-0\" row-height=\"50\" header-height=\"24\" crsep=\"E0E0E0\">"
      L"<column title=\"名称\" width=\"360\"/><column title=\"大小\" width=\"100\"/><column title=\"评分\" "
      L"width=\"100\"/>"
      L"<column title=\"分数\" width=\"80\"/><column title=\"操作\"/></gridctrl></body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  if (!dlg || !dlg->Create(dlg->GetIDTemplate(), nullptr)) {
    fwprintf(stderr, L"no dialog\n");
    return 1;
  }
  dlg->ShowWindow(SW_SHOW);
  testskin::PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
  auto* grid = dynamic_cast<CDuiGridCtrl*>(dlg->FindControl(L"grid"));

  double t0 = NowMs();
  for (int i = 0; i < rows; i++) {
    CString id;
    id.Format(L"id_%d_%d", i, 1000 + i);
    int row = grid->InsertRow(-1, id);
    grid->SetSubItem(row, 0, L"软件名称 Software", L"一行说明文字，说明这个软件做什么", TRUE);
    grid->SetSubItem(row, 1, L"12.5 MB");
    grid->SetSubItem(row, 2, L"");
    grid->SetSubItem(row, 3, L"8.5 分");
    CControlBase* button = DuiSystem::CreateControlByTag(L"button", nullptr, nullptr);
    button->SetName(L"SetupSoft");
    button->SetPos(L"-103, 9, -13, 41", FALSE);
    static_cast<CControlBaseFont*>(button)->SetTitle(L"一键安装");
    button->EnableEventNotify(L"mouseldown");
    grid->SetSubItemControl(row, 4, button);
    CControlBase* text = DuiSystem::CreateControlByTag(L"text", nullptr, nullptr);
    text->SetPos(L"-170, 15, -110, 35", FALSE);
    text->SetHidden(TRUE);
    grid->SetSubItemControl(row, 4, text);
  }
  double fillMs = NowMs() - t0;
  dlg->RenderToBackBuffer();

  std::vector<double> times;
  for (int i = 0; i < scrolls; i++) {
    double s = NowMs();
    if (!grid->ScrollRows(1)) grid->SetScrollPos(0);
    dlg->RenderToBackBuffer();
    times.push_back(NowMs() - s);
  }
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;

  // The two halves apart: moving the rows' controls, and painting without a change.
  double l0 = NowMs();
  for (int i = 0; i < scrolls; i++)
    if (!grid->ScrollRows(1)) grid->SetScrollPos(0);
  double layoutMs = (NowMs() - l0) / scrolls;
  double p0 = NowMs();
  for (int i = 0; i < scrolls; i++) dlg->RenderToBackBuffer();
  double paintMs = (NowMs() - p0) / scrolls;

  // The grid's own share: scroll, then draw only the grid into the back buffer (what a
  // repaint of the grid's area costs beyond the dialog's background).
  HDC back = dlg->GetBackBufferDC();
  std::vector<double> own;
  for (int i = 0; i < scrolls; i++) {
    double s = NowMs();
    if (!grid->ScrollRows(1)) grid->SetScrollPos(0);
    grid->DrawControl(back, grid->GetRect());
    own.push_back(NowMs() - s);
  }
  std::sort(own.begin(), own.end());

  // The window path as well: invalidate the grid and paint through WM_PAINT.
  std::vector<double> painted;
  for (int i = 0; i < 50; i++) {
    double s = NowMs();
    grid->ScrollRows(i % 2 ? -1 : 1);
    RedrawWindow(dlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    painted.push_back(NowMs() - s);
  }
  std::sort(painted.begin(), painted.end());

  double d0 = NowMs();
  grid->DeleteAllRows();
  double deleteMs = NowMs() - d0;

  wprintf(L"grid bench: %d rows x 5 columns, 2 embedded controls per row\n", rows);
  wprintf(L"  fill:                 %.1f ms\n", fillMs);
  wprintf(L"  scroll 1 row + paint: median %.2f ms, mean %.2f ms, max %.2f ms (%d runs, back buffer)\n",
          times[times.size() / 2], sum / times.size(), times.back(), scrolls);
  wprintf(L"  scroll 1 row + WM_PAINT: median %.2f ms, max %.2f ms (50 runs)\n", painted[painted.size() / 2],
          painted.back());
  wprintf(L"  scroll 1 row + grid draw only: median %.2f ms, max %.2f ms (%d runs)\n", own[own.size() / 2], own.back(),
          scrolls);
  wprintf(L"  of which: scroll alone %.3f ms, paint alone %.2f ms\n", layoutMs, paintMs);
  wprintf(L"  delete all rows:      %.1f ms\n", deleteMs);
  DuiSystem::RemoveDuiDialog(dlg);
  return 0;
}
