// What the catalogue page tests share (see TreasuryFixture.h).
#include "TreasuryFixture.h"

#include <cwchar>

namespace treasury {

namespace {

// The catalogue page of the main window's skin, the parts the handler finds by name.
const wchar_t kPage[] =
    L"<div name=\"tab.treasury\" pos=\"0,0,-0,-0\">"
    L"<tabctrl name=\"tabctrl.controls\" pos=\"0,0,-56,-44\" tab-width=\"60\" tab-height=\"36\"/>"
    L"<imgbtn name=\"button.pageup\" pos=\"-52,6,+24,+24\" duimsg=\"mouseldown\"/>"
    L"<imgbtn name=\"button.pagedown\" pos=\"-26,6,+24,+24\" duimsg=\"mouseldown\"/>"
    L"<text name=\"describe\" pos=\"16,42,-200,66\" title=\"\"/>"
    L"<combobox name=\"combobox.sort\" pos=\"-176,41,+160,+26\" value=\"1\">"
    L"<item title=\"score\" value=\"1\"/><item title=\"name\" value=\"2\"/><item title=\"date\" value=\"4\"/>"
    L"<item title=\"other\" value=\"9\"/><item title=\"none\" value=\"\"/>"
    L"</combobox>"
    L"<layout name=\"treasury.pages\" pos=\"|-230,-38,|230,-10\" type=\"horizontal\" gap=\"4\">"
    L"<button name=\"soft.pageup\" width=\"54\" height=\"26\" title=\"up\" duimsg=\"mouseldown\"/>"
    L"%s"
    L"<button name=\"soft.pagedown\" width=\"54\" height=\"26\" title=\"down\" duimsg=\"mouseldown\"/>"
    L"</layout></div>";

// Puts the catalogue page alone into a small test dialog and drives its handler by direct calls
// instead of a message loop. The page's markup is built from a template with ten numbered buttons,
// and the constructor binds the handler to it. A test first adds categories, then selects a tab,
// which also renders the page so that row controls have positions to be clicked at. The row
// helpers look up the current grid on each call, so they follow a change of tab or page.
CString PageXml() {
  CString buttons;
  for (int k = 1; k <= 10; ++k)
    buttons.AppendFormat(L"<button name=\"%d\" width=\"26\" height=\"26\" title=\"%d\" duimsg=\"mouseldown\"/>", k, k);
  CString page;
  // The template is itself the format string, so a percent sign added to its markup would have to
  // be doubled.
  page.Format(kPage, buttons.GetString());
  CString xml;
  xml.Format(L"<?xml version=\"1.0\"?><dlg width=\"960\" height=\"560\" crbk=\"FFFFFF\"><body>%s</body></dlg>",
             page.GetString());
  return xml;
}

}  // namespace

using pagetest::Fake;
using pagetest::MakeRecord;

void AddPackage(int softId, const std::wstring& name, const std::wstring& url) {
  SoftRecord r = MakeRecord(softId, name, url);
  Fake().AddPackage(&r);
}

// Ids, names and addresses count up together: with firstId 7 and count 2, the packages are 软件7
// with "7.exe" behind urlBase and 软件8 with "8.exe". The whole address has to fit into 128
// characters with its terminator.
void AddPackages(int count, int firstId, const std::wstring& urlBase) {
  for (int i = 0; i < count; ++i) {
    wchar_t name[32], url[128];
    swprintf(name, 32, L"软件%d", firstId + i);
    swprintf(url, 128, L"%s%d.exe", urlBase.c_str(), firstId + i);
    AddPackage(firstId + i, name, url);
  }
}

TreasuryPage::TreasuryPage() : TestDialog(PageXml()) { handler = Bind<CDuiHandlerDuiTreasury>(L"tab.treasury"); }

void TreasuryPage::AddCategories(const std::vector<Category>& categories) {
  CDuiTabCtrl* strip = Strip();
  for (size_t i = 0; i < categories.size(); ++i) {
    strip->LoadTabsFromXml(TREASURY_TAB_TEMPLATE);
    // The tab is found by i, which starts at 0 on each call, so all categories belong in one call
    // on a strip that has no tabs yet.
    TabItem* item = strip->GetTabItem(static_cast<int>(i));
    if (!item) continue;
    item->strTitle = categories[i].title.c_str();
    item->nImageIndex = 0;
    item->nItemData1 = categories[i].id;
    item->nItemData2 = categories[i].packages;
  }
}

void TreasuryPage::Select(int tab) {
  Strip()->SelectTab(tab);
  dlg->RenderToBackBuffer();  // lays the rows' controls out where a click finds them
}

LRESULT TreasuryPage::Send(const wchar_t* name, UINT msg, WPARAM wParam) {
  CControlBase* control = Control(name);
  // A name without a control is still delivered, with id 0, so a test can send messages for
  // controls that the page lacks.
  return handler->OnDuiMessage(control ? control->GetID() : 0, name, msg, wParam, 0);
}

// The id is asked for at each tick, since it is 0 until a download has started the timer.
void TreasuryPage::Tick() { handler->OnTimer(handler->GetProgressTimerId(), L""); }

CDuiTabCtrl* TreasuryPage::Strip() { return dynamic_cast<CDuiTabCtrl*>(Control(L"tabctrl.controls")); }

CDuiGridCtrl* TreasuryPage::Grid() { return handler->GetCurrentGrid(); }

GridRowFields* TreasuryPage::Fields(int row) {
  CDuiGridCtrl* grid = Grid();
  return grid ? GetGridRowFields(grid->GetRowRecord(row)) : nullptr;
}

// The row's buttons share the cell in column 4, and place is the index within that cell. Without a
// current grid the result is null.
CControlBase* TreasuryPage::RowControl(int row, int place) {
  CDuiGridCtrl* grid = Grid();
  return grid ? grid->GetSubItemControl(row, 4, place) : nullptr;
}

std::vector<std::wstring> TreasuryPage::ShownPageButtons() {
  std::vector<std::wstring> shown;
  for (int k = 1; k <= 10; ++k) {
    wchar_t name[8];
    swprintf(name, 8, L"%d", k);
    auto* button = dynamic_cast<CControlBaseFont*>(Control(name));
    // The button is looked up by name but reported by title, so the result shows what the user
    // would read, in the order of the names 1 to 10.
    if (button && !button->IsHidden()) shown.push_back(button->GetTitle().GetString());
  }
  return shown;
}

bool TreasuryPage::Shown(const wchar_t* name) {
  CControlBase* control = Control(name);
  return control && control->GetVisible() && !control->IsHidden();
}

// Each place gives one character, its digit when shown and a dot otherwise: "..23.." means that
// only places 2 and 3 are shown.
std::string TreasuryPage::RowButtons(int row) {
  return pagetest::ShownPlaces([&](int place) { return RowControl(row, place); });
}

void TreasuryPage::PressRowControl(int row, int place) {
  // Press gets a lookup instead of a pointer, so it can ask for the control afresh if a press
  // replaces the row's controls.
  Press([&] { return RowControl(row, place); });
}

pagetest::PageRow TreasuryPage::Row(int row) {
  // The callables hold this page's pointer, so the returned row must not outlive the page. Reading
  // the percentage requires that the row exists, because the result of Fields is used without a
  // check.
  return {[this, row](int place) { return RowControl(row, place); },
          [this, row](int place) { PressRowControl(row, place); }, [this, row] { return Fields(row)->progressPercent; },
          [this] { Tick(); }};
}

}  // namespace treasury
