// What the dialog tests share: the toolkit on the real skin package, a dialog of the skin with
// its window and a handler bound to its root, and files beside the test program.
#pragma once

#include <functional>
#include <string>

#include "platform/toolkit/DuiVision.h"

namespace settingstest {

std::wstring ExecutableFolder();
std::wstring SettingFilePath();
// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string Utf8(const std::wstring& text);
// A fresh folder under the temp folder, with the given name below it; removed by the destructor.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  // Creates the folder (and its parents) below the root and returns its full path.
  std::wstring Make(const std::wstring& relative) const;
  const std::wstring& Root() const { return m_root; }

 private:
  std::wstring m_root;
};

// The toolkit made on "Vandrel.ui" beside the test program; deleted with its handlers.
class SkinToolkit {
 public:
  SkinToolkit();
  ~SkinToolkit();
};

// A skin dialog created with its window (not modal), the handler bound to its root; OnInit
// runs as the window is made. Removing the dialog detaches the handler, which the toolkit keeps.
class OpenDialog {
 public:
  // The handler is given its dialog as the main window's opener gives it.
  template <class Handler>
  OpenDialog(const wchar_t* dlgName, Handler* handler) {
    Open(dlgName, handler, [](CDuiHandler* h, CDlgBase* dlg) { static_cast<Handler*>(h)->SetDialog(dlg); });
  }
  ~OpenDialog();
  CDlgBase* dlg = nullptr;
  template <class T>
  T* Find(const wchar_t* name) {
    return dlg ? dynamic_cast<T*>(dlg->FindControl(CString(name))) : nullptr;
  }
  // Takes the closing message the handler posted, if any: its wParam, or -1.
  int TakeCloseRequest();
  LRESULT Click(CDuiHandler* handler, const wchar_t* name);

 private:
  void Open(const wchar_t* dlgName, CDuiHandler* handler, void (*setDialog)(CDuiHandler*, CDlgBase*));
};

}  // namespace settingstest
