// The tab strip: the order of the selection report and the page switch, visibility and place
// of tabs, titles by name, templates appended per load, and pages deleted with their tabs.
#include <gtest/gtest.h>

#include "WidgetFixture.h"

using namespace testskin;
using namespace widgets;

namespace {

// Records, for every report of the strip, what the strip and its pages looked like then.
class TabProbe : public CDuiHandler {
 public:
  struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    int selected;
    std::vector<bool> pagesVisible;
  };
  CDuiTabCtrl* tabs = nullptr;
  std::vector<Seen> seen;
  LRESULT OnDuiMessage(UINT, CString name, UINT msg, WPARAM w, LPARAM l) override {
    if (name != L"tabs" || !tabs) return 0;
    Seen s{msg, w, l, tabs->GetSelectedIndex(), {}};
    for (int i = 0; i < tabs->GetTabCount(); i++) s.pagesVisible.push_back(tabs->GetTabItem(i)->pControl->GetVisible());
    seen.push_back(s);
    return 1;
  }
};

const wchar_t kStrip[] =
    L"<tabctrl name=\"tabs\" pos=\"0,0,-0,-0\" tab-width=\"60\" tab-height=\"30\">"
    L"<tab name=\"t0\" title=\"A\"><text name=\"in0\" pos=\"0,0,50,20\" title=\"zero\"/></tab>"
    L"<tab name=\"t1\" title=\"B\"><text name=\"in1\" pos=\"0,0,50,20\" title=\"one\"/></tab>"
    L"<tab name=\"t2\" title=\"C\" show=\"0\"/>"
    L"</tabctrl>";

std::vector<bool> PagesVisible(CDuiTabCtrl* tabs) {
  std::vector<bool> v;
  for (int i = 0; i < tabs->GetTabCount(); i++) v.push_back(tabs->GetTabItem(i)->pControl->GetVisible());
  return v;
}

}  // namespace

TEST(TabCtrl, LoadsTabsWithPagesNamedLikeThem) {
  DialogFixture fx(kStrip);
  auto* tabs = fx.Find<CDuiTabCtrl>(L"tabs");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetTabCount(), 3);
  EXPECT_EQ(tabs->GetSelectedIndex(), 0);
  EXPECT_EQ(tabs->GetTabItem(1)->pControl->GetName(), CString(L"t1"));
  EXPECT_EQ(fx.dlg->FindControl(L"t1"), tabs->GetTabItem(1)->pControl);
  // The page's children were loaded into it and the page lies under the strip.
  CControlBase* in1 = fx.dlg->FindControl(L"in1");
  ASSERT_NE(in1, nullptr);
  EXPECT_EQ(in1->GetParentControl(), tabs->GetTabItem(1)->pControl);
  EXPECT_EQ(tabs->GetTabItem(0)->pControl->GetRect().top, 30);
  EXPECT_EQ(PagesVisible(tabs), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(tabs->IsTabVisible(2));
  EXPECT_FALSE(tabs->IsTabVisible(7));
}

TEST(TabCtrl, SelectionReportsBeforeThePagesChange) {
  DialogFixture fx(kStrip);
  auto* tabs = fx.Find<CDuiTabCtrl>(L"tabs");
  ASSERT_NE(tabs, nullptr);
  auto* probe = new TabProbe;
  probe->tabs = tabs;
  ASSERT_NE(DuiSystem::RegisterHandler(fx.dlg, probe, L"tabs", FALSE), 0);
  struct Case {
    int index;
    int returned;   // the previous selection
    bool reported;  // message 1 reached the strip's handler
    int selectedAfter;
    std::vector<bool> pagesAfter;
  } cases[] = {
      {0, 0, false, 0, {true, false, false}},   // already selected
      {3, 0, false, 0, {true, false, false}},   // out of range
      {-1, 0, false, 0, {true, false, false}},  // out of range
      {1, 0, true, 1, {false, true, false}},
      {2, 1, true, 2, {false, false, true}},  // an invisible tab can still be selected
      {0, 2, true, 0, {true, false, false}},
  };
  for (const Case& c : cases) {
    size_t before = probe->seen.size();
    std::vector<bool> pagesBefore = PagesVisible(tabs);
    int previous = tabs->GetSelectedIndex();
    EXPECT_EQ(tabs->SelectTab(c.index), c.returned) << "index " << c.index;
    ASSERT_EQ(probe->seen.size(), before + (c.reported ? 1 : 0)) << "index " << c.index;
    if (c.reported) {
      const TabProbe::Seen& s = probe->seen.back();
      EXPECT_EQ(s.msg, (UINT)MSG_BUTTON_DOWN);
      EXPECT_EQ((int)s.wParam, c.index);
      EXPECT_EQ((int)s.lParam, previous);
      EXPECT_EQ(s.selected, c.index) << "the handler sees the new selection";
      EXPECT_EQ(s.pagesVisible, pagesBefore) << "the pages change after the report";
    }
    EXPECT_EQ(tabs->GetSelectedIndex(), c.selectedAfter);
    EXPECT_EQ(PagesVisible(tabs), c.pagesAfter) << "index " << c.index;
  }
}

TEST(TabCtrl, InvisibleTabsTakeNoPlaceAndClicksFindTheRightTab) {
  DialogFixture fx(kStrip);
  auto* tabs = fx.Find<CDuiTabCtrl>(L"tabs");
  ASSERT_NE(tabs, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, h, L"tabs", FALSE);
  EXPECT_TRUE(tabs->GetTabItem(2)->rc.IsRectEmpty());
  tabs->SetTabVisible(2, TRUE);
  EXPECT_EQ(tabs->GetTabItem(2)->rc.left, 120);
  tabs->SetTabVisible(1, FALSE);
  EXPECT_EQ(tabs->GetTabItem(2)->rc.left, 60);
  tabs->SetTabVisible(9, TRUE);  // ignored
  fx.Click(90, 15);
  EXPECT_EQ(tabs->GetSelectedIndex(), 2);
  ASSERT_EQ(h->Count(L"tabs", MSG_BUTTON_DOWN), 1u);
  EXPECT_EQ(h->messages.back().wParam, 2u);
  fx.Click(300, 15);  // the strip beyond the last tab
  EXPECT_EQ(tabs->GetSelectedIndex(), 2);
  EXPECT_EQ(h->Count(L"tabs", MSG_BUTTON_DOWN), 1u);
}

TEST(TabCtrl, TitlesAreSetByTabName) {
  DialogFixture fx(kStrip);
  auto* tabs = fx.Find<CDuiTabCtrl>(L"tabs");
  ASSERT_NE(tabs, nullptr);
  EXPECT_TRUE(tabs->SetTabTitle(L"t1", L"正在下载(3)"));
  EXPECT_EQ(tabs->GetTabItem(1)->strTitle, CString(L"正在下载(3)"));
  EXPECT_FALSE(tabs->SetTabTitle(L"nothing", L"x"));
  EXPECT_FALSE(tabs->SetTabTitle(L"T1", L"x"));  // names are compared with case
}

TEST(TabCtrl, TemplatesAppendTabsWithPagesOfTheirOwnAndDeletingRemovesThem) {
  TempFolder files;
  files.Write(L"tab_ext.xml",
              "<tabctrl><tab name=\"cat\" title=\"X\"><gridctrl name=\"grid\" pos=\"0,0,-0,-0\"/></tab></tabctrl>");
  files.Write(L"two.xml", "<root><tabctrl><tab name=\"a\"/><tab name=\"b\"/></tabctrl></root>");
  std::string res =
      "<root><res type=\"xml\" name=\"tab_ext\" file=\"" + Utf8(files.Path(L"tab_ext.xml")) + "\"/></root>";
  DialogFixture fx(L"<tabctrl name=\"tabs\" pos=\"0,0,-0,-0\"/>", 400, 300, res);
  auto* tabs = fx.Find<CDuiTabCtrl>(L"tabs");
  ASSERT_NE(tabs, nullptr);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(fx.dlg, h, L"tabs", FALSE);
  EXPECT_EQ(tabs->GetSelectedIndex(), -1);

  EXPECT_FALSE(tabs->LoadTabsFromXml(L"no_such_template"));
  EXPECT_EQ(tabs->GetTabCount(), 0);
  for (int i = 0; i < 3; i++) ASSERT_TRUE(tabs->LoadTabsFromXml(L"tab_ext"));
  ASSERT_EQ(tabs->GetTabCount(), 3);
  EXPECT_TRUE(tabs->LoadTabsFromXml(files.Path(L"two.xml")));  // a path; the "tabctrl" below the root
  ASSERT_EQ(tabs->GetTabCount(), 5);
  EXPECT_EQ(tabs->GetTabItem(4)->strName, CString(L"b"));

  std::vector<CControlBase*> grids;
  for (int i = 0; i < 3; i++) {
    CDuiPanel* page = tabs->GetTabItem(i)->pControl;
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetControls().size(), 1u);
    EXPECT_TRUE(page->GetControls()[0]->IsClassTag(L"gridctrl"));
    grids.push_back(page->GetControls()[0]);
  }
  EXPECT_NE(grids[0], grids[1]);
  EXPECT_NE(grids[1], grids[2]);
  // Appending selects nothing; the first selection is reported.
  EXPECT_EQ(tabs->GetSelectedIndex(), -1);
  EXPECT_EQ(h->Count(L"tabs", MSG_BUTTON_DOWN), 0u);
  EXPECT_EQ(tabs->SelectTab(0), -1);
  EXPECT_EQ(h->Count(L"tabs", MSG_BUTTON_DOWN), 1u);
  EXPECT_TRUE(tabs->GetTabItem(0)->pControl->GetVisible());

  // Deleting the selected tab deletes its page and leaves no selection.
  EXPECT_FALSE(tabs->DeleteTab(5));
  EXPECT_TRUE(tabs->DeleteTab(0));
  EXPECT_EQ(tabs->GetSelectedIndex(), -1);
  EXPECT_EQ(fx.dlg->FindControl(L"grid"), grids[1]);
  while (tabs->GetTabCount() > 0) ASSERT_TRUE(tabs->DeleteTab(tabs->GetTabCount() - 1));
  EXPECT_EQ(fx.dlg->FindControl(L"grid"), nullptr);
  EXPECT_EQ(fx.dlg->FindControl(L"cat"), nullptr);
  // Refilled the way the uninstall strip is rebuilt: tab 0 is reported again.
  ASSERT_TRUE(tabs->LoadTabsFromXml(L"tab_ext"));
  EXPECT_EQ(tabs->SelectTab(0), -1);
  EXPECT_EQ(h->Count(L"tabs", MSG_BUTTON_DOWN), 2u);
}

TEST(TabCtrl, PagesFromDivFilesAndTabsFromTabXmlFiles) {
  TempFolder files;
  files.Write(L"page.xml", "<div><text name=\"from_div\" pos=\"0,0,20,20\"/></div>");
  files.Write(L"more.xml", "<tabctrl><tab name=\"extra\" title=\"E\"/></tabctrl>");
  std::wstring body =
      L"<tabctrl name=\"tabs\" pos=\"0,0,-0,-0\" layout=\"vertical\" tab-width=\"100\" tab-height=\"25\">"
      L"<tab name=\"d\" div=\"" +
      std::wstring(files.Path(L"page.xml").GetString()) +
      L"\" "
      L"tabxml=\"" +
      std::wstring(files.Path(L"more.xml").GetString()) +
      L"\"/>"
      L"<tab name=\"last\" active=\"1\"/></tabctrl>";
  DialogFixture fx(body);
  auto* tabs = fx.Find<CDuiTabCtrl>(L"tabs");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetTabCount(), 3);
  EXPECT_EQ(tabs->GetTabItem(1)->strName, CString(L"extra"));
  EXPECT_EQ(tabs->GetSelectedIndex(), 2) << "the active tab";
  CControlBase* fromDiv = fx.dlg->FindControl(L"from_div");
  ASSERT_NE(fromDiv, nullptr);
  EXPECT_EQ(fromDiv->GetParentControl(), tabs->GetTabItem(0)->pControl);
  // A vertical strip: tabs stacked down the left, pages to their right.
  EXPECT_EQ(tabs->GetTabItem(1)->rc, CRect(0, 25, 100, 50));
  EXPECT_EQ(tabs->GetTabItem(0)->pControl->GetRect().left, 100);
}

TEST(TabCtrl, DrawsTheSelectedAndTheHoveredTab) {
  DialogFixture fx(
      L"<tabctrl name=\"tabs\" pos=\"0,0,300,200\" tab-width=\"60\" tab-height=\"30\" crselect=\"FF0000\" "
      L"crhover=\"00FF00\"><tab name=\"a\"/><tab name=\"b\"/><tab name=\"c\" show=\"0\"/><tab name=\"d\"/></tabctrl>");
  auto* tabs = fx.Find<CDuiTabCtrl>(L"tabs");
  ASSERT_NE(tabs, nullptr);
  fx.Move(90, 15);  // over "b"
  fx.Render();
  EXPECT_TRUE(Near(fx.Pixel(30, 15), 0xFF0000)) << "the selected tab";
  EXPECT_TRUE(Near(fx.Pixel(90, 15), 0x00FF00)) << "the hovered tab";
  EXPECT_TRUE(Near(fx.Pixel(150, 15), 0xFFFFFF)) << "\"d\" takes the place of the invisible \"c\"";
  EXPECT_EQ(tabs->GetTabItem(3)->rc.left, 120);
  fx.Click(150, 15);
  fx.Move(250, 100);
  fx.Render();
  EXPECT_TRUE(Near(fx.Pixel(150, 15), 0xFF0000));
  EXPECT_TRUE(Near(fx.Pixel(30, 15), 0xFFFFFF));
  EXPECT_TRUE(Near(fx.Pixel(90, 15), 0xFFFFFF));
}
