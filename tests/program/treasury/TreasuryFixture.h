// What the catalogue page tests share: the page as the skin lays it out, in a dialog of its own
// with the handler bound to "tab.treasury"; category tabs from the skin's own tab template; the
// tests' companion library; packages made to order; mouse presses on row controls.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeCompanion.h"
#include "controls/GridRowFields.h"
#include "pages/DuiHandlerDuiTreasury.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "platform/toolkit/DuiVision.h"

namespace treasury {

FakeCompanionApi& Fake();

struct Category {
  int id;
  std::wstring title;
  int packages;
};

SoftRecord MakeRecord(int softId, const std::wstring& name, const std::wstring& url, int score = 80,
                      int64_t size = 1048576, const std::wstring& icon = L"\\icons\\none.png", int key = 0);
// A record for each of count packages, software ids from firstId, URLs on the given server.
void AddPackages(int count, int firstId = 1, const std::wstring& urlBase = L"http://127.0.0.1:1/p");

// The executable's folder, and a fresh empty folder below it.
std::wstring ExeFolder();
std::wstring FreshFolder(const std::wstring& name);
// Setting.xml beside the executable names the folder as the download folder.
void SetDownloadFolder(const std::wstring& folder);

class TreasuryPage {
 public:
  TreasuryPage();
  ~TreasuryPage();
  TreasuryPage(const TreasuryPage&) = delete;
  TreasuryPage& operator=(const TreasuryPage&) = delete;

  // Tabs from the skin's template, one per category, with their title, id and count, as the
  // main window makes them; no tab is selected yet.
  void AddCategories(const std::vector<Category>& categories);
  // Selects the tab through the strip, which reports it to the handler.
  void Select(int tab);
  // A control message as the toolkit hands it over.
  LRESULT Send(const wchar_t* name, UINT msg, WPARAM wParam = 0);
  void Tick();  // one tick of the page's progress timer

  CDuiHandlerDuiTreasury* handler = nullptr;  // the toolkit's
  CDlgBase* dlg = nullptr;
  CDuiTabCtrl* Strip();
  CDuiGridCtrl* Grid();  // the selected category's
  GridRowFields* Fields(int row);
  CControlBase* Control(const wchar_t* name);
  CControlBase* RowControl(int row, int place);
  // The titles of the page buttons shown, in order.
  std::vector<std::wstring> ShownPageButtons();
  bool Shown(const wchar_t* name);
  // Which of the six controls of the row's last cell are shown, as "0.....": a digit per shown place.
  std::string RowButtons(int row);
  // A press with the real mouse messages on a control of a row: the row becomes the hot row and
  // the button reports to the handler.
  void PressRowControl(int row, int place);

 private:
  void* m_toolkit = nullptr;
};

// Polls without pumping messages (no timer tick runs meanwhile) until the condition holds.
bool WaitWithoutTicks(const std::function<bool()>& condition, DWORD timeoutMs);

}  // namespace treasury
