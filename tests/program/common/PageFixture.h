// What the page tests share, whatever the page: the tests' companion library, folders beside the
// executable, a dialog of the tests' own over a toolkit of the tests' own with the page's handlers
// bound as the main window binds them, and presses with the real mouse messages on its controls.
// A test folder builds PageFixture.cpp and the library's FakeCompanion.cpp and .def from here.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "FakeCompanion.h"
#include "platform/toolkit/ControlBaseFont.h"
#include "platform/toolkit/DuiVision.h"

namespace pagetest {

FakeCompanionApi& Fake();

// A package's record: its description "说明 " and the name, its package key the software id
// and 100000 unless key is given.
SoftRecord MakeRecord(int softId, const std::wstring& name, const std::wstring& url, int score = 80,
                      int64_t size = 1048576, const std::wstring& icon = L"\\icons\\none.png", int key = 0);

// The executable's folder, and a fresh empty folder below it.
std::wstring ExeFolder();
std::wstring FreshFolder(const std::wstring& name);
// Setting.xml beside the executable names the folder as the download folder.
void SetDownloadFolder(const std::wstring& folder);

// Polls without pumping messages (no timer tick runs meanwhile) until the condition holds.
bool WaitWithoutTicks(const std::function<bool()>& condition, DWORD timeoutMs);

// Which of the six controls of a row's button cell are shown, as "0.....": a digit per shown
// place; control gives the one at a place, null for none.
std::string ShownPlaces(const std::function<CControlBase*(int place)>& control);

// The title of a control that has one; "<none>" for any other.
CString Title(CControlBase* control);

// A result row of the page under test, as the steps of its download road drive it. Its button
// cell holds the action button, "StartUpdate", "DelUpdate", "PauseUpdate", "Setup" and the
// status text at places 0 to 5.
struct PageRow {
  std::function<CControlBase*(int place)> control;
  std::function<void(int place)> press;  // a press with the real mouse messages
  std::function<int()> percent;          // the percentage the row stores
  std::function<void()> tick;            // one tick of the page's progress timer

  std::string Buttons() const { return ShownPlaces(control); }
};

// The dialog from the xml, created and shown over a toolkit that lives as long as it does (the
// program's controls are installed once, for every dialog).
class TestDialog {
 public:
  explicit TestDialog(const CString& xml);
  ~TestDialog();
  TestDialog(const TestDialog&) = delete;
  TestDialog& operator=(const TestDialog&) = delete;

  // A new handler bound to the control of that name ("" for the whole dialog); the toolkit owns
  // it. Null when the dialog could not be made.
  template <class Handler>
  Handler* Bind(const wchar_t* name) {
    if (!dlg) return nullptr;
    auto* handler = new Handler;
    handler->SetDialog(dlg);
    DuiSystem::RegisterHandler(dlg, handler, name, FALSE);
    return handler;
  }
  CControlBase* Control(const wchar_t* name);
  // Draws the dialog, so that the rows place their controls, then presses the control that find
  // gives with the real mouse messages at its centre: the row under it becomes the hot row and
  // the control reports to its handler. False when find gives none.
  bool Press(const std::function<CControlBase*()>& find);

  CDlgBase* dlg = nullptr;

 private:
  struct Toolkit;
  std::unique_ptr<Toolkit> m_toolkit;
};

}  // namespace pagetest
