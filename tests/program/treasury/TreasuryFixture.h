// What the catalogue page tests share: the page as the skin lays it out, in a dialog of its own
// with the handler bound to "tab.treasury"; category tabs from the skin's own tab template;
// packages made to order; mouse presses on row controls. The rest is the page tests' own
// (tests/program/common).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "controls/GridRowFields.h"
#include "pages/DuiHandlerDuiTreasury.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"
#include "platform/toolkit/DuiVision.h"

namespace treasury {

struct Category {
  int id;
  std::wstring title;
  int packages;
};

// The package of MakeRecord's defaults, given to the companion library.
void AddPackage(int softId, const std::wstring& name, const std::wstring& url);
// A record for each of count packages, software ids from firstId, URLs on the given server.
void AddPackages(int count, int firstId = 1, const std::wstring& urlBase = L"http://127.0.0.1:1/p");

class TreasuryPage : public pagetest::TestDialog {
 public:
  TreasuryPage();

  // Tabs from the skin's template, one per category, with their title, id and count, as the
  // main window makes them; no tab is selected yet.
  void AddCategories(const std::vector<Category>& categories);
  // Selects the tab through the strip, which reports it to the handler.
  void Select(int tab);
  // A control message as the toolkit hands it over.
  LRESULT Send(const wchar_t* name, UINT msg, WPARAM wParam = 0);
  void Tick();  // one tick of the page's progress timer

  CDuiHandlerDuiTreasury* handler = nullptr;  // the toolkit's
  CDuiTabCtrl* Strip();
  CDuiGridCtrl* Grid();  // the selected category's
  GridRowFields* Fields(int row);
  CControlBase* RowControl(int row, int place);
  // The titles of the page buttons shown, in order.
  std::vector<std::wstring> ShownPageButtons();
  bool Shown(const wchar_t* name);
  // Which of the six controls of the row's last cell are shown, as "0.....": a digit per shown place.
  std::string RowButtons(int row);
  // A press with the real mouse messages on a control of a row: the row becomes the hot row and
  // the button reports to the handler.
  void PressRowControl(int row, int place);
  pagetest::PageRow Row(int row);
};

}  // namespace treasury
