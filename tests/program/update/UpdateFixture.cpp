// What the update page tests share (see UpdateFixture.h).
#include "UpdateFixture.h"

namespace update {

namespace {

// The update page of the main window's skin, the parts the fill and the handler find by name
// (the skin's images left out: the tests' toolkit has no resource file).
const wchar_t kDialog[] =
    L"<?xml version=\"1.0\"?><dlg width=\"960\" height=\"700\" crbk=\"FFFFFF\"><body>"
    L"<div name=\"tab.update\" pos=\"0,0,-0,-0\">"
    L"<text name=\"update.dsc\" pos=\"16,8,-16,36\" title=\"正在检查可升级的软件……\"/>"
    L"<mytreectrl name=\"treectrl_update\" pos=\"0,68,-0,-0\" row-height=\"72\" primer-Height=\"36\" "
    L"valign=\"middle\" show-Toggle=\"true\" crtext=\"333333\" bk-transparent=\"30\" grid-tip=\"1\" scroll-width=\"8\">"
    L"<column title=\"\" width=\"110\"/><column title=\"软件\" width=\"280\"/>"
    L"<column title=\"新版功能\" width=\"110\"/><column title=\"大小\" width=\"100\"/>"
    L"<column title=\"发布日期\" width=\"100\"/><column title=\"操作\" width=\"-1\"/>"
    L"<node id=\"update.beta\"><item title=\"测试版升级\" font-title=\"1\"/></node>"
    L"<node id=\"update.release\"><item title=\"正式版升级\" font-title=\"1\"/></node>"
    L"</mytreectrl></div></body></dlg>";

}  // namespace

// Fields not set here stay zero from the initialisation. The flags are set after MakeRecord, whose
// result replaces the whole soft part.
SoftUpdateRecord MakeUpdate(int softId, const std::wstring& name, const std::wstring& url, int flags, int score,
                            int64_t size, const std::wstring& icon, const std::wstring& whatsNew) {
  SoftUpdateRecord u{};
  u.soft = pagetest::MakeRecord(softId, name, url, score, size, icon);
  u.soft.flags = flags;
  // The limit counts the terminator, so at most 1023 characters are kept and a longer text is cut.
  lstrcpynW(u.whatsNew, whatsNew.c_str(), 1024);
  return u;
}

// The fake stores a copy, so a temporary record will do. Fake().Load() must have succeeded first.
void AddUpdate(const SoftUpdateRecord& record) { pagetest::Fake().AddUpdate(&record); }

// The base has to get the dialog's XML before the handler can be bound to a control in it, which
// is why Bind stands in the body.
UpdatePage::UpdatePage() : TestDialog(kDialog) { handler = Bind<CDuiHandlerDuiUpdate>(L"tab.update"); }

void UpdatePage::Fill() {
  main.FillUpdateTree(dlg);
  // Needed before PressRowControl, because a mouse press needs a control that has a position.
  dlg->RenderToBackBuffer();
}

// Calls the handler directly, so no message loop or waiting is involved and a test decides when
// each poll happens.
void UpdatePage::Tick() { handler->OnTimer(handler->GetProgressTimerId(), L""); }

// Looked up by name on each call; null when the name is not found or belongs to another type, as
// after a test renames the tree.
CDuiMyTreeCtrl* UpdatePage::Tree() { return dynamic_cast<CDuiMyTreeCtrl*>(Control(L"treectrl_update")); }

CDuiText* UpdatePage::Summary() { return dynamic_cast<CDuiText*>(Control(L"update.dsc")); }

std::vector<std::wstring> UpdatePage::GroupRows(int group) {
  std::vector<std::wstring> ids;
  CDuiMyTreeCtrl* tree = Tree();
  for (int row = 0; tree && row < tree->GetNodeCount(); ++row) {
    // Walks the rows of the whole tree and keeps the children of one group, so the group rows
    // themselves are left out. Without a tree the list is empty.
    MyTreeNode* node = tree->GetNodeByRow(row);
    if (node && node->parentHandle == group) ids.push_back(node->id.GetString());
  }
  return ids;
}

// Fetch the node again after a Fill, which rebuilds the rows.
MyTreeNode* UpdatePage::Node(const std::wstring& id) { return Tree() ? Tree()->GetNodeById(id.c_str()) : nullptr; }

CControlBase* UpdatePage::RowControl(const std::wstring& id, int place) {
  MyTreeNode* node = Node(id);
  // Cell 5 is the sixth column, the one with the buttons.
  if (!node || node->cells.size() <= 5) return nullptr;
  const auto& controls = node->cells[5].controls;
  return place < static_cast<int>(controls.size()) ? controls[place] : nullptr;
}

std::string UpdatePage::RowButtons(const std::wstring& id) {
  return pagetest::ShownPlaces([&](int place) { return RowControl(id, place); });
}

void UpdatePage::PressRowControl(const std::wstring& id, int place) {
  Press([&] { return RowControl(id, place); });
}

pagetest::PageRow UpdatePage::Row(const std::wstring& id) {
  // The functions hold the page's address and their own copy of the id, so the page must outlive
  // the PageRow. The progress reader does not check for a missing node: the row must be in the
  // tree when it is called.
  return {[this, id](int place) { return RowControl(id, place); },
          [this, id](int place) { PressRowControl(id, place); }, [this, id] { return Node(id)->progressPercent; },
          [this] { Tick(); }};
}

}  // namespace update
