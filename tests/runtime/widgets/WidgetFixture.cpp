// What the widget tests share (see WidgetFixture.h).
#include "WidgetFixture.h"

#include <cstdlib>

namespace widgets {

DialogFixture::DialogFixture(const std::wstring& body, int width, int height, const std::string& resourceXml,
                             bool createWindow) {
  toolkit = new testskin::ToolkitFixture(resourceXml);
  CString xml;
  xml.Format(
      L"<?xml version=\"1.0\"?><dlg width=\"%d\" height=\"%d\" crbk=\"FFFFFF\" topmost=\"1\"><body>%s</body></dlg>",
      width, height, body.c_str());
  dlg = DuiSystem::CreateDuiDialog(xml, nullptr, L"", FALSE, 0, TRUE);
  if (dlg && createWindow) {
    dlg->Create(dlg->GetIDTemplate(), nullptr);
    dlg->ShowWindow(SW_SHOW);
    testskin::PumpUntil([&] { return IsWindowVisible(dlg->m_hWnd) != FALSE; }, 5000);
  }
}

DialogFixture::~DialogFixture() {
  if (dlg) DuiSystem::RemoveDuiDialog(dlg);
  delete toolkit;
}

void DialogFixture::Move(int x, int y) { SendMessageW(dlg->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
void DialogFixture::Press(int x, int y) {
  Move(x, y);
  SendMessageW(dlg->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}
void DialogFixture::Release(int x, int y) { SendMessageW(dlg->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
void DialogFixture::Click(int x, int y) {
  Press(x, y);
  Release(x, y);
}
void DialogFixture::DoubleClick(int x, int y) {
  Click(x, y);
  SendMessageW(dlg->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  Release(x, y);
}
void DialogFixture::Wheel(int x, int y, bool down) {
  POINT pt = {x, y};
  ClientToScreen(dlg->m_hWnd, &pt);
  SendMessageW(dlg->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, down ? -WHEEL_DELTA : WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
}

void DialogFixture::Render() { m_dc = dlg->RenderToBackBuffer(); }

unsigned DialogFixture::Pixel(int x, int y) {
  if (!m_dc) Render();
  COLORREF c = GetPixel(m_dc, x, y);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool Near(unsigned a, unsigned b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace widgets
