// Tree-list benchmark: the update list's shape, two group rows with 500 package rows each; every
// row has a check box, a 64 x 64 icon drawn at 48 x 48, a two-line name cell, a label, two texts
// and the six controls of its button strip. Times the fill, one-row scrolls with a redraw, and
// collapsing and expanding a group of 500. Prints milliseconds.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "TestSkin.h"
#include "controls/ControlClassRegistration.h"
#include "controls/DuiMyTreeCtrl.h"

namespace {

// Converts performance-counter ticks to milliseconds. The tick frequency is fetched once, by the
// static's initialiser on the first call. Multiplying by 1000.0 first makes the arithmetic double,
// so fractions of a millisecond survive. Only the difference between two results means anything.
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

// All three are milliseconds; they stay 0 when there were no samples.
struct Summary {
  double median = 0, mean = 0, max = 0;
};
// Takes the samples by value because it sorts them, leaving the caller's vector in run order. The
// empty case must return before back() and the division. For an even count the median is the upper
// of the two middle samples: with 50 runs it is index 25, the 26th smallest.
Summary Summarise(std::vector<double> times) {
  Summary s;
  if (times.empty()) return s;
  std::sort(times.begin(), times.end());
  s.median = times[times.size() / 2];
  s.max = times.back();
  for (double t : times) s.mean += t;
  s.mean /= times.size();
  return s;
}

// The tag must be one that CreateControlByTag knows, as the result is used unchecked. The caller
// passes the control on to the tree.
CControlBase* MakeControl(const wchar_t* tag, const wchar_t* name, const wchar_t* pos, const CString& image,
                          BOOL hidden) {
  CControlBase* c = DuiSystem::CreateControlByTag(tag, nullptr, nullptr);
  c->SetHidden(hidden);
  if (auto* font = dynamic_cast<CControlBaseFont*>(c)) {
    if (!image.IsEmpty()) {
      // Three states side by side in one strip: button.bmp is 270 wide for 3 x 90, small.bmp 48
      // wide for 3 x 16.
      font->SetImageCount(3);
      font->SetImage(image);
    }
  }
  c->SetName(name);
  c->SetPos(pos, FALSE);
  c->EnableEventNotify(L"mouseldown");
  return c;
}

}  // namespace

// Both arguments are optional: the number of package rows, then the number of scrolls for the
// first two scroll loops. Returns 1 when the dialog or the tree cannot be had, otherwise 0.
int wmain(int argc, wchar_t** argv) {
  int rows = argc > 1 ? _wtoi(argv[1]) : 1000;
  int scrolls = argc > 2 ? _wtoi(argv[2]) : 200;
  InstallProgramControls();
  // The images lie under the executable's folder, as skin images do, so that each is decoded once.
  CString folder = DuiSystem::GetExePath() + L"mytreectrl_bench_images\\";
  CreateDirectoryW(folder, nullptr);
  CString icon = folder + L"icon.bmp", button = folder + L"button.bmp", small = folder + L"small.bmp",
          check = folder + L"check.bmp", toggle = folder + L"toggle.bmp";
  // Two colour ramps in separate bytes; the largest step is 63 * 4 = 252, so neither spills into
  // the byte above it.
  testskin::WriteFile(icon,
                      testskin::MakeBmp(64, 64, [](int x, int y) { return (x * 4) << 16 | (y * 4) << 8 | 0x80; }));
  testskin::WriteFile(button, testskin::MakeBmp(270, 32, [](int x, int) { return x < 90 ? 0x1E88E5u : 0x1565C0u; }));
  testskin::WriteFile(small, testskin::MakeBmp(48, 16, [](int, int) { return 0x888888u; }));
  // The pattern repeats every 16 pixels, so the 96-pixel strip is six frames of 16 x 16.
  testskin::WriteFile(check, testskin::MakeBmp(96, 16, [](int x, int) { return x % 16 < 2 ? 0x888888u : 0xFFFFFFu; }));
  testskin::WriteFile(toggle, testskin::MakeBmp(96, 16, [](int x, int) { return x % 16 < 8 ? 0x888888u : 0xFFFFFFu; }));
  // The names check, toggle and title are the ones the dialog's XML below refers to, so they must
  // change together.
  std::string resource = "<root><res type=\"img\" name=\"check\" file=\"" + testskin::Utf8(check) +
                         "\"/><res type=\"img\" name=\"toggle\" file=\"" + testskin::Utf8(toggle) +
                         "\"/><res type=\"font\" name=\"title\" font=\"\" size=\"14\"/></root>";
  testskin::ToolkitFixture fx(resource);
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"940\" height=\"540\" crbk=\"FFFFFF\"><body>"
      L"<mytreectrl name=\"tree\" pos=\"0,0,-0,-0\" row-height=\"72\" primer-Height=\"36\" valign=\"middle\" "
      L"img-toggle=\"skin:toggle\" img-check=\"skin:check\" font-title=\"title\" grid-tip=\"1\">"
      L"<column width=\"110\"/><column width=\"280\"/><column width=\"110\"/><column width=\"100\"/>"
      L"<column width=\"100\"/><column width=\"-1\"/>"
      L"<node id=\"beta\"><item title=\"测试版升级\" font-title=\"1\"/></node>"
      L"<node id=\"release\"><item title=\"正式版升级\" font-title=\"1\"/></node>"
      L"</mytreectrl></body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  if (!dlg || !dlg->Create(dlg->GetIDTemplate(), nullptr)) {
    fwprintf(stderr, L"no dialog\n");
    return 1;
  }
  dlg->ShowWindow(SW_SHOW);
  // UpdateWindow paints nothing in a hidden window, so the WM_PAINT loops below depend on the
  // window being visible.
  testskin::PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
  // Null both when no control has this name and when the control is of another class, hence the
  // hint in the message.
  auto* tree = dynamic_cast<CDuiMyTreeCtrl*>(dlg->FindControl(L"tree"));
  if (!tree) {
    fwprintf(stderr, L"no tree (is \"mytreectrl\" registered?)\n");
    return 1;
  }

  // The fill as the update list does it: node, cells, row values, label and button strip.
  double t0 = NowMs();
  // Running sums over all rows. They are parts of the fill time, not additions to it.
  double insertMs = 0, makeMs = 0, embedMs = 0;
  for (int i = 0; i < rows; i++) {
    CString id, name;
    id.Format(L"id_%d_%d", i, 1000 + i);
    name.Format(L"软件名称 Software %d", i);
    // The first half goes to group 1, the rest to group 2: 1000 rows give 500 each, 5 rows give 2
    // and 3.
    int group = i < rows / 2 ? 1 : 2;
    double a0 = NowMs();
    int handle = tree->InsertNode(group, id, L"", FALSE, -1, 0, icon, -1, L"", 0, 0);
    insertMs += NowMs() - a0;
    tree->SetSubItem(handle, 1, name, L"一行说明文字，说明这个软件做什么", TRUE, -1, 0, L"");
    // Two kinds of index are in use: the row setters below take this row number, while SetSubItem
    // and SetSubItemControl take the node's handle.
    int row = tree->GetNodeRow(handle);
    tree->SetNodeUrl(L"http://127.0.0.1:8790/files/setup.exe", row);
    tree->SetNodeRowId(id, row);
    tree->SetNodeSizeText(L"12.5 MB", row);
    tree->SetRowValue(i, row);
    // The label is the seventh embedded control of the row. Its creation counts in the fill time
    // but not in makeMs.
    CControlBase* label = MakeControl(L"text", L"", L"30, 30, 92, 45", L"", FALSE);
    static_cast<CControlBaseFont*>(label)->SetTitle(L"新版功能");
    label->SetTooltip(L"修正了若干问题");
    tree->SetSubItemControl(handle, 2, label);
    tree->SetSubItem(handle, 3, L"12.5 MB", L"", FALSE, -1, 0, L"");
    tree->SetSubItem(handle, 4, L"2016-05-20 发布", L"", FALSE, -1, 0, L"");
    double m0 = NowMs();
    // Only the first button starts visible. The others share its place: Setup has the same
    // rectangle as OneUpdateSoft, and StartUpdate the same as PauseUpdate.
    CControlBase* strip[] = {MakeControl(L"button", L"OneUpdateSoft", L"125, 20, 215, 52", button, FALSE),
                             MakeControl(L"button", L"StartUpdate", L"140, 28, 156, 44", small, TRUE),
                             MakeControl(L"button", L"DelUpdate", L"184, 28, 200, 44", small, TRUE),
                             MakeControl(L"button", L"PauseUpdate", L"140, 28, 156, 44", small, TRUE),
                             MakeControl(L"button", L"Setup", L"125, 20, 215, 52", button, TRUE),
                             MakeControl(L"text", L"", L"-130, 28, -100, 52", L"", TRUE)};
    double e0 = NowMs();
    makeMs += e0 - m0;
    for (CControlBase* c : strip) tree->SetSubItemControl(handle, 5, c);
    embedMs += NowMs() - e0;
  }
  // Read before the first explicit render, which is timed separately below.
  double fillMs = NowMs() - t0;
  double r0 = NowMs();
  dlg->RenderToBackBuffer();
  double firstPaintMs = NowMs() - r0;

  CControlBase* base = tree;
  CPoint inside(tree->GetRect().CenterPoint());
  // At the end of the range it jumps back to the top, so any number of runs keeps moving the list.
  // The position carries over from one scroll loop to the next.
  auto scrollOne = [&] {
    CDuiScroll* bar = tree->GetVScrollBar();
    if (bar->GetCurrentPos() >= bar->GetMaxRange()) {
      bar->SetCurrentPos(0);
      tree->UpdateControl(TRUE);
    } else {
      base->OnScroll(TRUE, 1, inside);
    }
  };
  // Scroll one row (one wheel step) and repaint the dialog into its back buffer.
  std::vector<double> full, own, painted;
  for (int i = 0; i < scrolls; i++) {
    double s = NowMs();
    scrollOne();
    dlg->RenderToBackBuffer();
    full.push_back(NowMs() - s);
  }
  // The tree's own share: scroll, then draw only the tree and its children.
  HDC back = dlg->GetBackBufferDC();
  for (int i = 0; i < scrolls; i++) {
    double s = NowMs();
    scrollOne();
    // Draws straight into the dialog's back buffer, so the gap between this figure and the full
    // one is the rest of the dialog's redraw.
    tree->DrawControl(back, tree->GetRect());
    own.push_back(NowMs() - s);
  }
  // Through the window as the wheel does it: the tree asks for a redraw of its area, then the
  // dialog paints it (WM_PAINT).
  for (int i = 0; i < 50; i++) {
    double s = NowMs();
    scrollOne();
    // UpdateWindow sends WM_PAINT directly and returns after it is handled, so the sample includes
    // the painting. It sends nothing if no area is invalid.
    UpdateWindow(dlg->m_hWnd);
    painted.push_back(NowMs() - s);
  }
  // What the dialog costs without the tree: its background and the copy to the window.
  std::vector<double> bare;
  tree->SetVisible(FALSE);
  for (int i = 0; i < 50; i++) {
    double s = NowMs();
    // No scroll marks an area here, so the whole window is invalidated by hand; otherwise
    // UpdateWindow would have nothing to paint.
    dlg->InvalidateArea(nullptr);
    UpdateWindow(dlg->m_hWnd);
    bare.push_back(NowMs() - s);
  }
  tree->SetVisible(TRUE);
  // Read before the reset to the top, to show in the output where the scrolling ended.
  int offsetBefore = tree->GetScrollOffset();
  tree->GetVScrollBar()->SetCurrentPos(0);
  tree->UpdateControl(TRUE);
  // Rendered once outside the timing, so that the first collapse sample does not include redrawing
  // after the jump to the top.
  dlg->RenderToBackBuffer();

  // Collapse and expand the first group (500 rows), each with the redraw that follows.
  std::vector<double> collapse, expand, collapseLayout;
  // Two toggles a pass leave the group as it was, so the first toggle is the collapse every time,
  // provided the group starts open.
  for (int i = 0; i < 20; i++) {
    double s = NowMs();
    tree->ToggleNode(1);
    // Taken before the redraw, so this time is contained in the collapse sample that follows.
    collapseLayout.push_back(NowMs() - s);
    dlg->RenderToBackBuffer();
    collapse.push_back(NowMs() - s);
    s = NowMs();
    tree->ToggleNode(1);
    dlg->RenderToBackBuffer();
    expand.push_back(NowMs() - s);
  }

  double d0 = NowMs();
  tree->DeleteAllNodes();
  double deleteMs = NowMs() - d0;

  Summary b = Summarise(bare), f = Summarise(full), o = Summarise(own), p = Summarise(painted), c = Summarise(collapse),
          cl = Summarise(collapseLayout), e = Summarise(expand);
  // The group count, the 7 controls and the window size are fixed text; keep them in step with the
  // fill loop and the dialog's XML.
  wprintf(L"tree-list bench: %d package rows under 2 groups, 7 embedded controls per row, 940 x 540\n", rows);
  wprintf(L"  fill:                                   %.1f ms (%.3f ms a row)\n", fillMs, fillMs / rows);
  // These three do not add up to the fill: labels, cell texts and row values make up the
  // remainder.
  wprintf(
      L"    of which InsertNode %.1f ms, making the 6 strip controls %.1f ms (the benchmark's own), embedding them "
      L"%.1f ms\n",
      insertMs, makeMs, embedMs);
  wprintf(L"  first paint:                            %.2f ms\n", firstPaintMs);
  wprintf(L"  scroll 1 row + dialog redraw:           median %.2f ms, mean %.2f ms, max %.2f ms (%d runs)\n", f.median,
          f.mean, f.max, scrolls);
  wprintf(L"  scroll 1 row + tree draw only:          median %.2f ms, mean %.2f ms, max %.2f ms (%d runs)\n", o.median,
          o.mean, o.max, scrolls);
  wprintf(L"  scroll 1 row + WM_PAINT:                median %.2f ms, max %.2f ms (50 runs)\n", p.median, p.max);
  wprintf(L"  the same WM_PAINT without the tree:    median %.2f ms (the dialog's background and copy)\n", b.median);
  // rows / 2 is the same integer division that filled group 1, so the printed size is right for
  // odd counts too.
  wprintf(L"  collapse group of %d + redraw:         median %.2f ms (layout alone %.2f ms), max %.2f ms\n", rows / 2,
          c.median, cl.median, c.max);
  wprintf(L"  expand group of %d + redraw:           median %.2f ms, max %.2f ms\n", rows / 2, e.median, e.max);
  wprintf(L"  delete all rows:                        %.1f ms\n", deleteMs);
  wprintf(L"  (last scroll offset %d)\n", offsetBefore);
  // The dialog goes before the image folder is deleted and before fx is destroyed on return.
  DuiSystem::RemoveDuiDialog(dlg);
  testskin::DeleteTree(folder);
  return 0;
}
