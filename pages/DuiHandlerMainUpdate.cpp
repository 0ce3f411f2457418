// CDuiHandlerMain::FillUpdateTree: the rows of the update page's tree from the companion
// library's update list, and the page's summary. UI thread, in the main window's timer tick.
#include <cwchar>
#include <memory>

#include "controls/DuiMyTreeCtrl.h"
#include "pages/DuiHandlerMain.h"
#include "pages/RowControls.h"
#include "pages/UpdateTreeRows.h"
#include "platform/Companion.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiText.h"
#include "src/OtherFun.h"

namespace {

constexpr const wchar_t* kFallbackIcon = L"skins\\icon\\vandrel.png";
constexpr const wchar_t* kReleaseDate = L"2016-05-20 发布";
// Alpha, red, green, blue from the high byte down: opaque pure green.
constexpr Gdiplus::ARGB kCountMarkColour = 0xFF00FF00;

// A record's text field: up to its terminator, never past the room it has.
template <size_t N>
CString FieldText(const wchar_t (&field)[N]) {
  // wcsnlen stops at N, so a field filled to its last character without a terminator still gives
  // exactly N characters. The std::wstring in between supplies the terminator that c_str() needs.
  return CString(std::wstring(field, wcsnlen(field, N)).c_str());
}

// The icon as the record gives it when that file lies under the executable's folder; the
// default icon when it does not, or when the joined path does not fit 260 characters.
CString RowIcon(const CString& moduleDir, const CString& iconPath) {
  // The two parts are joined as they are; no separator is put between them.
  const CString joined = moduleDir + iconPath;
  // An empty icon path would leave only the folder to test. The length must stay below MAX_PATH
  // because the terminator takes one place: 259 characters pass, 260 do not.
  if (iconPath.IsEmpty() || joined.GetLength() >= MAX_PATH) return kFallbackIcon;
  char narrow[MAX_PATH] = {};
  // The file test takes a narrow string, so the path goes through the ANSI code page first; a
  // conversion that leaves the buffer empty counts as a missing file.
  WideToMultiByteBuf(joined, narrow, sizeof(narrow), CP_ACP);
  if (narrow[0] == '\0' || !FileExistsA(narrow)) return kFallbackIcon;
  // Only the test used the joined path; the caller gets the record's own relative one.
  return iconPath;
}

// The label itself shows fixed words, and the record's text appears only as its tip. Null when the
// toolkit cannot create the control.
CControlBase* CreateWhatsNewLabel(const CString& whatsNew) {
  CControlBase* label = DuiSystem::CreateControlByTag(L"text", nullptr, nullptr);
  if (!label) return nullptr;
  if (auto* font = dynamic_cast<CControlBaseFont*>(label)) font->SetTitle(L"新版功能");
  label->SetPos(L"30, 30, 92, 45", FALSE);
  label->SetAttribute(L"tip", whatsNew, FALSE);
  label->SetAttribute(L"tip-width", L"80", FALSE);
  label->SetAttribute(L"crtext", L"00FF00", FALSE);
  label->SetHidden(FALSE);
  return label;
}

// Puts all the parts into one cell, where some share a place: "OneUpdateSoft" with "Setup", and
// "StartUpdate" with "PauseUpdate". Only "OneUpdateSoft" starts visible, so code that shows one of
// a pair has to hide the other.
void AddButtonStrip(CDuiMyTreeCtrl* tree, int handle) {
  struct Part {
    const wchar_t* tag;
    const wchar_t* name;
    const wchar_t* pos;
    const wchar_t* image;
    BOOL hidden;
  };
  static const Part parts[] = {
      {L"button", L"OneUpdateSoft", L"125, 20, 215, 52", L"skins\\Vandrel\\default\\ONE_KEYUPDATE.png", FALSE},
      {L"button", L"StartUpdate", L"140, 28, 156, 44", L"skins\\Vandrel\\default\\VNDL_BEGIN.png", TRUE},
      {L"button", L"DelUpdate", L"184, 28, 200, 44", L"skins\\Vandrel\\default\\VNDL_DEL.png", TRUE},
      {L"button", L"PauseUpdate", L"140, 28, 156, 44", L"skins\\Vandrel\\default\\VNDL_PAUSE.png", TRUE},
      {L"button", L"Setup", L"125, 20, 215, 52", L"skins\\Vandrel\\default\\SETUP_VNDL.png", TRUE},
      {L"text", nullptr, L"-130, 28, -100, 52", nullptr, TRUE},
  };
  for (const Part& part : parts) {
    // Only the text part has no image, so the image pointer also tells buttons from text.
    const BOOL button = part.image != nullptr;
    if (CControlBase* control = CreateRowControl(part.tag, part.name, part.pos, part.image, part.hidden, button))
      tree->SetSubItemControl(handle, kUpdateButtonCell, control);
  }
}

}  // namespace

// 1572864 bytes give "1.5 MB"; 10240 bytes round down to "0.0 MB".
CString UpdateSizeText(int64_t bytes) {
  CString text;
  text.Format(L"%.1f MB", static_cast<double>(bytes) * (1.0 / 1024) * (1.0 / 1024));
  return text;
}

// Scores are held in tenths: 87 gives "8.7 分". Dividing by 10.0 rather than 10 keeps the decimal.
CString UpdateScoreText(int score) {
  CString text;
  text.Format(L"%.1f 分", score / 10.0);
  return text;
}

void CDuiHandlerMain::FillUpdateTree(CDlgBase* dlg) {
  auto* tree = dynamic_cast<CDuiMyTreeCtrl*>(dlg ? dlg->FindControl(L"treectrl_update") : nullptr);
  if (!tree) return;
  // Rows of an earlier fill go, with the controls in their cells; the group rows stay.
  for (int row = tree->GetNodeCount() - 1; row >= 0; --row) {
    // Going from the last row up, a deletion moves only rows already visited, so no row is
    // skipped.
    MyTreeNode* node = tree->GetNodeByRow(row);
    if (node && tree->GetNodeLevel(node->handle) != 0) tree->DeleteNode(node->handle);
  }

  SoftQuery query{};
  query.mode = 0;
  query.first = 0;
  query.count = kMaxUpdateRows;
  query.list = 2;
  query.id = 0;
  query.sort = 1;
  auto result = std::make_unique<SoftUpdateResult>();  // zero-filled: a failed query lists nothing
  CompanionLibrary::Get().QueryUpdateList(&query, result.get());
  // The library's count is clamped before it bounds the loop and appears in the summary: -1
  // becomes 0, and anything above kMaxUpdateRows becomes kMaxUpdateRows.
  const int count = result->count < 0 ? 0 : (result->count > kMaxUpdateRows ? kMaxUpdateRows : result->count);

  wchar_t moduleDir[MAX_PATH] = {};
  GetModuleDir(moduleDir);
  int releases = 0;
  for (int i = 0; i < count; ++i) {
    const SoftUpdateRecord& update = result->records[i];
    const SoftRecord& record = update.soft;
    CString rowId;
    // The index keeps the id unique within this fill even if two records carry the same softId:
    // record 3 with softId 120 becomes "id_3_120". The lookup after the insert relies on that.
    rowId.Format(L"id_%d_%d", i, record.softId);
    int group = kUpdateGroupBeta;
    if (!(record.flags & kUpdateFlagBeta)) {
      group = kUpdateGroupRelease;
      ++releases;
    }
    const CString icon = RowIcon(moduleDir, FieldText(record.iconPath));
    const CString sizeText = UpdateSizeText(record.size);
    const CString scoreText = UpdateScoreText(record.score);
    const CString description = FieldText(record.description);

    tree->InsertNode(group, rowId, L"", FALSE, -1, 0, icon, -1, L"", 0, 0);
    // The new node is found again through its id, since the cell calls below need its handle.
    const int handle = tree->FindNodeById(rowId);
    tree->SetSubItem(handle, kUpdateNameCell, FieldText(record.name), description, TRUE, -1, 0, L"");
    // The SetNode calls take a row, the SetSubItem calls a handle; the two are not
    // interchangeable. The row is read after the insert, when the node has its place under its
    // group.
    const int row = tree->GetNodeRow(handle);
    CString softId;
    softId.Format(L"%d", record.softId);
    tree->SetNodeUrl(FieldText(record.downloadUrl), row);
    tree->SetNodeRowId(rowId, row);
    tree->SetNodeIconPath(icon, row);
    tree->SetNodeSizeText(sizeText, row);
    tree->SetNodeScoreText(scoreText, row);
    tree->SetNodeDescription(description, row);
    tree->SetNodeSoftId(softId, row);
    tree->SetRowValue(record.packageKey, row);
    tree->SetNodeScoreImage(ScoreBandImage(record.score), row);

    // Without a label the cell stays empty and the rest of the row is still filled.
    if (CControlBase* label = CreateWhatsNewLabel(FieldText(update.whatsNew)))
      tree->SetSubItemControl(handle, kUpdateWhatsNewCell, label);
    tree->SetSubItem(handle, kUpdateSizeCell, sizeText, L"", FALSE, -1, 0, L"");
    tree->SetSubItem(handle, kUpdateDateCell, kReleaseDate, L"", FALSE, -1, 0, L"");
    AddButtonStrip(tree, handle);
  }

  // dlg cannot be null here, because the tree was found through it.
  if (auto* summary = dynamic_cast<CDuiText*>(dlg->FindControl(L"update.dsc"))) {
    CString title;
    // With 5 records, 2 of them without the beta flag, this reads "5款软件可升级，其中2款可升级为正式版".
    title.Format(L"%d%s%d%s", count, L"款软件可升级，其中", releases, L"款可升级为正式版");
    summary->SetTitle(title);
    // The marks are passed as text, so both numbers are formatted just as the title prints them.
    CString countText, releasesText;
    countText.Format(L"%d", count);
    releasesText.Format(L"%d", releases);
    summary->SetMarkText(countText, kCountMarkColour, 1);
    summary->SetMarkText(releasesText, kCountMarkColour, 1);
  }
  tree->UpdateControl(TRUE, FALSE);
}
