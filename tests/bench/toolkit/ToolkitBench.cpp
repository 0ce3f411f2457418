// Benchmark: a dialog of 500 controls (texts, buttons, rectangles, images in 100 panels) built
// from XML, first painted into a shown window, then repainted whole and in part. Prints figures.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/toolkit/DuiVision.h"

namespace {
// Returns milliseconds as a double. The counter's frequency is read once, on the first call, and
// multiplying by 1000.0 before the division keeps the fractions of a millisecond.
double Now() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart * 1000.0 / f.QuadPart;
}

// With only null, returns the mixed dialog of panels. With a tag name, returns panels * 5 controls
// of that one tag instead, so both forms hold the same number of controls.
CString BuildDialog(int panels, const wchar_t* only) {
  CString xml = L"<?xml version=\"1.0\"?><dlg width=\"960\" height=\"640\" crbk=\"FFFFFF\"><body>";
  for (int i = 0; i < panels; ++i) {
    // Ten panels to a row: panel 37 gets x = 7 * 96 = 672 and y = 3 * 64 = 192. One hundred panels
    // fill the 960 x 640 dialog exactly.
    int x = (i % 10) * 96, y = (i / 10) * 64;
    CString panel;
    // Nine placeholders take the nine arguments in order, and nothing checks their number, so the
    // two must change together.
    panel.Format(
        L"<div name=\"p%d\" pos=\"%d,%d,+94,+62\" crbk=\"F5F5F5\">"
        L"<text name=\"t%d\" pos=\"4,2,-4,20\" title=\"软件 %d 的名称\" crtext=\"333333\"/>"
        L"<button name=\"b%d\" pos=\"4,24,+40,+20\" title=\"安装\" crbk=\"1E88E5\" crtext=\"FFFFFF\"/>"
        L"<rect name=\"r%d\" pos=\"48,24,-4,-18\" crbk=\"200,0,128,0\" crframe=\"CCCCCC\"/>"
        L"<progress name=\"g%d\" pos=\"4,-12,-4,-4\" value=\"%d\"/></div>",
        i, x, y, i, i, i, i, i, i % 100);
    xml += panel;
  }
  xml += L"</body></dlg>";
  if (only) {
    // One kind of control only, for finding where the time goes.
    CString one = L"<?xml version=\"1.0\"?><dlg width=\"960\" height=\"640\" crbk=\"FFFFFF\"><body>";
    // Twenty to a row on a 48 x 24 grid: 500 controls make 25 rows, 600 pixels high. These
    // controls carry no name.
    for (int i = 0; i < panels * 5; ++i) {
      CString c;
      c.Format(L"<%s pos=\"%d,%d,+40,+20\" title=\"文字 %d\" crbk=\"F0F0F0\"/>", only, (i % 20) * 48, (i / 20) * 24, i);
      one += c;
    }
    one += L"</body></dlg>";
    return one;
  }
  return xml;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  new DuiSystem(GetModuleHandleW(nullptr), 2052, L"", 11160, 102, L"");
  const int panels = 100;  // 100 panels + 4 controls each = 500 controls
  CString xml = BuildDialog(panels, argc > 1 ? argv[1] : nullptr);

  // The XML text is complete before the clock starts, so composing it is not counted as building
  // the dialog.
  double t0 = Now();
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(xml, nullptr, L"", FALSE, 0, TRUE);
  double tBuilt = Now();
  if (!dlg || !dlg->Create(dlg->GetIDTemplate(), nullptr)) {
    fwprintf(stderr, L"dialog not created\n");
    return 1;
  }
  double tWindow = Now();
  dlg->ShowWindow(SW_SHOW);
  ::UpdateWindow(dlg->m_hWnd);  // the first WM_PAINT: every control drawn once
  double tFirstPaint = Now();

  // The button of panel 55 exists only in the mixed dialog. The unnamed controls of the other form
  // are reached by index, which needs at least 56 of them in the body.
  CControlBase* one = dlg->FindControl(L"b55");
  if (!one) one = dlg->GetBodyControls()[55];
  std::vector<double> full, part;
  for (int i = 0; i < 20; ++i) {
    double a = Now();
    dlg->InvalidateArea(nullptr, TRUE);
    full.push_back(Now() - a);
    a = Now();
    one->UpdateControl(TRUE);
    ::UpdateWindow(dlg->m_hWnd);
    part.push_back(Now() - a);
  }
  // Sorted, the last element is the maximum and the one at size / 2 the median: with 20 runs that
  // is index 10, the upper of the two middle values.
  std::sort(full.begin(), full.end());
  std::sort(part.begin(), part.end());
  double tRemove0 = Now();
  DuiSystem::RemoveDuiDialog(dlg);
  double tRemoved = Now();
  wprintf(L"controls: %d (in %d panels)\n", panels * 5, panels);
  wprintf(L"build from XML: %.1f ms\n", tBuilt - t0);
  wprintf(L"window and layout: %.1f ms\n", tWindow - tBuilt);
  wprintf(L"first paint: %.1f ms\n", tFirstPaint - tWindow);
  wprintf(L"full repaint: median %.1f ms, max %.1f ms (20 runs)\n", full[full.size() / 2], full.back());
  wprintf(L"one-control repaint: median %.2f ms, max %.2f ms\n", part[part.size() / 2], part.back());
  wprintf(L"dialog removal: %.1f ms\n", tRemoved - tRemove0);
  DuiSystem::DeleteInstance();
  return 0;
}
