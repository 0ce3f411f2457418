// CDuiHandlerMain: a new search from the caption's search box. The search page's own handler
// serves its page buttons and rows; this side selects the page, queries the first page, writes
// the header, resets the strip and fills the rows. UI thread.
#include <memory>

#include "pages/DuiHandlerMain.h"
#include "pages/DuiHandlerSearch.h"
#include "platform/Companion.h"
#include "platform/toolkit/DuiEdit.h"
#include "platform/toolkit/DuiGridCtrl.h"
#include "platform/toolkit/DuiTabCtrl.h"

namespace {
constexpr int kSearchTab = 5;
constexpr int kPageSize = 20;
}  // namespace

// LRESULT OnSearch("edit-search", 1 = its search image pressed or Enter): 1 when the query
// succeeded, 0 when it failed (the page is in front and keeps what it showed).
LRESULT CDuiHandlerMain::OnSearch(UINT, CString, UINT, WPARAM, LPARAM) {
  if (auto* tabs = dynamic_cast<CDuiTabCtrl*>(FindControl(L"tabctrl.main"));
      tabs && tabs->GetSelectedIndex() != kSearchTab)
    tabs->SelectTab(kSearchTab);
  CString text;
  if (auto* edit = dynamic_cast<CDuiEdit*>(FindControl(L"edit-search"))) text = edit->GetEditText();
  // What is searched is what the query can hold.
  text = CDuiHandlerSearch::CutSearchText(text);
  auto result = std::make_unique<SoftQueryResult>();
  if (!CDuiHandlerSearch::QuerySearchPage(text, 0, result.get())) return 0;
  CDuiHandlerSearch::WriteHeader(this, result->total, text);
  ResetSearchPageButtons(result->total);
  if (auto* grid = dynamic_cast<CDuiGridCtrl*>(FindControl(L"gridctrl.search"))) {
    grid->SetTitle(text);
    CDuiHandlerSearch::FillRows(grid, *result);
  }
  return 1;
}

void CDuiHandlerMain::ResetSearchPageButtons(int total) {
  const unsigned count = static_cast<unsigned>(total);
  const unsigned pages = count <= kPageSize ? 1u : count / kPageSize + (count % kPageSize ? 1u : 0u);
  if (CControlBase* up = FindControl(L"soft.pageupSearch")) up->SetHidden(TRUE);
  for (int k = 11; k <= 20; ++k) {
    CString name;
    name.Format(L"%d", k);
    auto* button = dynamic_cast<CControlBaseFont*>(FindControl(name));
    if (!button) continue;
    const bool shown = static_cast<unsigned>(k - 10) <= pages;
    CString title;
    title.Format(L"%d", shown ? k - 10 : k);
    button->SetTitle(title);
    button->SetHidden(!shown);
  }
  if (CControlBase* down = FindControl(L"soft.pagedownSearch")) down->SetHidden(pages <= 10);
}
