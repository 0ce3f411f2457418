// What the update page tests share: the update page as the skin lays it out (the summary text
// and the tree with its two group rows), in a dialog of its own with the page's handler bound to
// "tab.update"; the list fill of the main window's handler; update records made to order; mouse
// presses on row controls. The rest is the page tests' own (tests/program/common).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "controls/DuiMyTreeCtrl.h"
#include "pages/DuiHandlerDuiUpdate.h"
#include "pages/DuiHandlerMain.h"
#include "platform/toolkit/DuiText.h"
#include "platform/toolkit/DuiVision.h"

namespace update {

SoftUpdateRecord MakeUpdate(int softId, const std::wstring& name, const std::wstring& url, int flags = 0,
                            int score = 80, int64_t size = 1048576, const std::wstring& icon = L"\\icons\\none.png",
                            const std::wstring& whatsNew = L"修正了一些问题");
void AddUpdate(const SoftUpdateRecord& record);

class UpdatePage : public pagetest::TestDialog {
 public:
  UpdatePage();

  void Fill();  // the main window's list fill, then a drawing that places the rows' controls
  void Tick();  // one tick of the page's progress timer

  CDuiHandlerDuiUpdate* handler = nullptr;  // the toolkit's
  CDuiHandlerMain main;
  CDuiMyTreeCtrl* Tree();
  CDuiText* Summary();
  // Child rows of the group (1 or 2), as their node ids in row order.
  std::vector<std::wstring> GroupRows(int group);
  MyTreeNode* Node(const std::wstring& id);
  CControlBase* RowControl(const std::wstring& id, int place);
  // Which of the six controls of the row's button cell are shown, as "0.....": a digit per shown place.
  std::string RowButtons(const std::wstring& id);
  // A press with the real mouse messages on a control of a row: the row becomes the hot row and
  // the button reports to the handler.
  void PressRowControl(const std::wstring& id, int place);
  pagetest::PageRow Row(const std::wstring& id);
};

}  // namespace update
