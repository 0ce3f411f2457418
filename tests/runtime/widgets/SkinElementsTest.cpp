// Child elements that a control reads itself (a grid's columns and rows, a tab strip's tabs, a
// combo box's items) are no unknown controls; a tag that makes no control is logged once, however
// often the skin is loaded.
#include <gtest/gtest.h>

#include "WidgetFixture.h"

using namespace testskin;

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

const wchar_t kDialog[] =
    L"<?xml version=\"1.0\"?><dlg name=\"dlg_elements\" width=\"400\" height=\"300\"><body>"
    L"<gridctrl name=\"grid\" pos=\"0,0,200,100\"><columns><column title=\"名称\" width=\"80\"/>"
    L"<column title=\"大小\"/></columns><column title=\"版本\"/>"
    L"<rows><row id=\"a\"><item title=\"甲\"/><item title=\"1\"/></row></rows><row id=\"b\"/></gridctrl>"
    L"<tabctrl name=\"tabs\" pos=\"0,100,200,140\"><tab name=\"t1\" title=\"一\"/><tab name=\"t2\" "
    L"title=\"二\"/></tabctrl>"
    L"<combobox name=\"combo\" pos=\"0,140,100,160\"><item text=\"甲\"/><item text=\"乙\"/></combobox>"
    L"<listctrl name=\"list\" pos=\"200,0,300,100\"><item title=\"行\"/></listctrl>"
    L"<treectrl name=\"tree\" pos=\"300,0,400,100\"><node title=\"根\"><node title=\"枝\"/></node></treectrl>"
    L"<div name=\"box\" pos=\"0,160,100,200\"><nosuchcontrol/><nosuchcontrol/></div>"
    L"<alsonocontrol/>"
    L"</body></dlg>";

}  // namespace

TEST(SkinElements, OwnElementsAreNotLoggedAndUnknownTagsAreLoggedOnce) {
  CString stem = UniqueStem();
  std::string log;
  {
    ToolkitFixture fx("<root><res type=\"cfg\" name=\"logfile\" value=\"" + Utf8(stem) +
                      "\\dui.log\"/><res type=\"cfg\" name=\"loglevel\" value=\"1\"/></root>");
    CString logPath = DuiSystem::GetExePath() + stem + L"\\dui.log";
    for (int load = 0; load < 3; ++load) {
      SCOPED_TRACE(load);
      CDlgBase* dlg = DuiSystem::CreateDuiDialog(kDialog, nullptr, L"", FALSE, 0, TRUE);
      ASSERT_NE(dlg, nullptr);
      auto* grid = dynamic_cast<CDuiGridCtrl*>(dlg->FindControl(L"grid"));
      ASSERT_NE(grid, nullptr);
      EXPECT_EQ(grid->GetColumnCount(), 3);
      EXPECT_EQ(grid->GetRowCount(), 2);
      auto* tabs = dynamic_cast<CDuiTabCtrl*>(dlg->FindControl(L"tabs"));
      ASSERT_NE(tabs, nullptr);
      EXPECT_EQ(tabs->GetTabCount(), 2);
      auto* combo = dynamic_cast<CDuiComboBox*>(dlg->FindControl(L"combo"));
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->GetItemCount(), 2);
      DuiSystem::RemoveDuiDialog(dlg);
    }
    log = ReadAll(logPath);
  }
  DeleteTree(DuiSystem::GetExePath() + stem);
  for (const char* own : {"<column>", "<columns>", "<row>", "<rows>", "<tab>", "<item>", "<node>"})
    EXPECT_EQ(log.find(own), std::string::npos) << own << " logged:\n" << log;
  EXPECT_EQ(log.find("element column"), std::string::npos) << log;
  EXPECT_EQ(Occurrences(log, "<nosuchcontrol>"), 1u) << log;
  EXPECT_EQ(Occurrences(log, "<alsonocontrol>"), 1u) << log;
  EXPECT_NE(log.find("\"box\""), std::string::npos) << "the first owner is named: " << log;
}
