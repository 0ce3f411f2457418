// Grid benchmark with the program's additions: 1,000 rows of five columns, each row with its
// package icon (drawn 48 x 48 whatever its size), a progress band and two embedded controls, as
// the catalogue rows have. Scrolls one row at a time and redraws the dialog; prints the median
// and the worst time, for icons of 48 x 48 and of 256 x 256, and for the toolkit grid without
// the additions (plain icons drawn at their own size).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "TestSkin.h"
#include "controls/ControlClassRegistration.h"
#include "controls/GridRowFields.h"

namespace {

// The frequency is read once and kept. Multiplying by 1000.0 first makes the division a
// floating-point one, which keeps fractions of a millisecond.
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

// The zeros are also what Run returns when the dialog cannot be made, so a line of zeros in the
// output means no measurement.
struct Figures {
  double fillMs = 0;
  double median = 0;
  double worst = 0;
  double gridMedian = 0;  // the grid's own drawing after the scroll
};

// Measures one setup in a dialog of its own: fills the grid, times scroll plus redraw of the whole
// dialog, then scroll plus the grid's drawing alone. scrolls must be at least 1, as the medians
// index into the lists of times.
Figures Run(const CString& iconPath, bool additions, bool band, int rows, int scrolls) {
  // The hooks are set for the grid class, not for one grid, so they are chosen before the dialog
  // and its grid exist.
  CDuiGridCtrl::SetProgramHooks(additions ? &GetGridAdditionHooks() : nullptr);
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"800\" height=\"600\" crbk=\"FFFFFF\"><body>"
      L"<mygridctrl name=\"grid\" pos=\"0,0,-0,-0\" row-height=\"50\" header-height=\"24\" scroll-width=\"8\" "
      L"crsep=\"E0E0E0\">"
      L"<column title=\"名称\" width=\"360\"/><column title=\"大小\" width=\"100\"/><column title=\"评分\" "
      L"width=\"100\"/><column title=\"分数\" width=\"80\"/><column title=\"操作\"/></mygridctrl></body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  Figures f;
  if (!dlg || !dlg->Create(dlg->GetIDTemplate(), nullptr)) {
    fwprintf(stderr, L"no dialog\n");
    return f;
  }
  dlg->ShowWindow(SW_SHOW);
  testskin::PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
  auto* grid = dynamic_cast<CDuiGridCtrl*>(dlg->FindControl(L"grid"));

  // The fill time covers inserting the rows and creating their controls, but no drawing.
  double t0 = NowMs();
  for (int i = 0; i < rows; i++) {
    CString id;
    id.Format(L"id_%d_%d", i, 1000 + i);
    int row = grid->InsertRow(-1, id, -1, 0, iconPath);
    grid->SetSubItem(row, 0, L"软件名称 Software", L"一行说明文字，说明这个软件做什么", TRUE);
    grid->SetSubItem(row, 1, L"12.5 MB");
    grid->SetSubItem(row, 3, L"8.5 分");
    CControlBase* button = DuiSystem::CreateControlByTag(L"button", nullptr, nullptr);
    button->SetName(L"SetupSoft");
    button->SetPos(L"-103, 9, -13, 41", FALSE);
    static_cast<CControlBaseFont*>(button)->SetTitle(L"一键安装");
    grid->SetSubItemControl(row, 4, button);
    CControlBase* text = DuiSystem::CreateControlByTag(L"text", nullptr, nullptr);
    text->SetPos(L"-170, 15, -110, 35", FALSE);
    text->SetHidden(TRUE);
    grid->SetSubItemControl(row, 4, text);
    if (additions) {
      grid->SetRowUrl(L"http://127.0.0.1:8790/pkg/setup.exe", row);
      grid->SetRowTaskId(i + 1, row);
      // Rows 0 to 99 get 1 to 100 percent, and row 100 starts at 1 again, so with the band on no
      // row has 0. The runs without a band set 0 in each row.
      GetGridRowFields(grid->GetRowRecord(row))->progressPercent = band ? 1 + i % 100 : 0;
    }
  }
  f.fillMs = NowMs() - t0;
  // One render before the timing keeps the cost of the first drawing out of the scroll figures.
  dlg->RenderToBackBuffer();

  std::vector<double> times, own;
  for (int i = 0; i < scrolls; i++) {
    double s = NowMs();
    // When the grid answers that it did not scroll, it is put back to the top, so that a long run
    // keeps scrolling instead of redrawing the last rows.
    if (!grid->ScrollRows(1)) grid->SetScrollPos(0);
    dlg->RenderToBackBuffer();
    times.push_back(NowMs() - s);
  }
  // Goes on from the position the first loop reached, and draws straight into the dialog's back
  // buffer, without the rest of the dialog.
  HDC back = dlg->GetBackBufferDC();
  for (int i = 0; i < scrolls; i++) {
    double s = NowMs();
    if (!grid->ScrollRows(1)) grid->SetScrollPos(0);
    grid->DrawControl(back, grid->GetRect());
    own.push_back(NowMs() - s);
  }
  std::sort(times.begin(), times.end());
  std::sort(own.begin(), own.end());
  // With 200 scrolls this takes element 100 of the sorted times, the upper of the two middle ones.
  f.median = times[times.size() / 2];
  f.worst = times.back();
  f.gridMedian = own[own.size() / 2];
  // The dialog is removed while the hooks its grid worked with are still set; only then are they
  // cleared for the next setup.
  DuiSystem::RemoveDuiDialog(dlg);
  CDuiGridCtrl::SetProgramHooks(nullptr);
  return f;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int rows = argc > 1 ? _wtoi(argv[1]) : 1000;
  int scrolls = argc > 2 ? _wtoi(argv[2]) : 200;
  InstallProgramControls();
  testskin::ToolkitFixture fx("<root/>");
  // The factor 5 spreads the small icon's gradient while staying within a colour byte: 47 x 5 =
  // 235. The large icon reaches 255 without one.
  fx.folder.Write(L"icon48.bmp", testskin::MakeBmp(48, 48, [](int x, int y) { return (x * 5) << 16 | (y * 5); }));
  fx.folder.Write(L"icon256.bmp", testskin::MakeBmp(256, 256, [](int x, int y) { return x << 16 | y; }));

  // Meant to be read in pairs that differ in one thing: the first against the second shows the
  // icon size, against the third the icons, against the fourth the band; the last two differ only
  // in the additions.
  struct Setup {
    const wchar_t* what;
    const wchar_t* icon;
    bool additions, band;
  } setups[] = {
      {L"band + 48 x 48 icons", L"icon48.bmp", true, true},
      {L"band + 256 x 256 icons drawn 48 x 48", L"icon256.bmp", true, true},
      {L"band, no icons", L"", true, true},
      {L"48 x 48 icons, no band", L"icon48.bmp", true, false},
      {L"toolkit grid, 48 x 48 icons, no band", L"icon48.bmp", false, false},
  };
  wprintf(L"grid bench with the program's additions: %d rows x 5 columns, 2 embedded controls per row, %d scrolls\n",
          rows, scrolls);
  for (const Setup& s : setups) {
    // An empty icon name must stay an empty path; joined to the folder it would name the folder
    // itself.
    Figures f = Run(*s.icon ? fx.folder.Path(s.icon) : CString(), s.additions, s.band, rows, scrolls);
    wprintf(L"  %-40ls fill %7.1f ms; scroll 1 row + redraw: median %.2f ms, max %.2f ms; grid alone: median %.2f ms\n",
            s.what, f.fillMs, f.median, f.worst, f.gridMedian);
  }
  return 0;
}
