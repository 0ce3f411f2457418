// What the widget tests share: a toolkit on a resource file, a dialog made from XML text with
// its window, mouse messages sent to that window, and pixel reading from its back buffer.
#pragma once

#include "TestSkin.h"

namespace widgets {

class DialogFixture {
 public:
  // body: the controls inside <body>; the dialog is width x height with a white background.
  explicit DialogFixture(const std::wstring& body, int width = 400, int height = 300,
                         const std::string& resourceXml = "<root/>", bool createWindow = true);
  ~DialogFixture();
  CDlgBase* dlg = nullptr;
  testskin::ToolkitFixture* toolkit = nullptr;
  template <class T>
  T* Find(const wchar_t* name) {
    return dynamic_cast<T*>(dlg->FindControl(CString(name)));
  }
  // Mouse messages in client coordinates, through the window procedure.
  void Move(int x, int y);
  void Press(int x, int y);
  void Release(int x, int y);
  void Click(int x, int y);
  void DoubleClick(int x, int y);
  void Wheel(int x, int y, bool down);
  // 0xRRGGBB at a pixel of the freshly painted back buffer.
  unsigned Pixel(int x, int y);
  void Render();

 private:
  HDC m_dc = nullptr;
};

bool Near(unsigned a, unsigned b, int tolerance = 3);

}  // namespace widgets
