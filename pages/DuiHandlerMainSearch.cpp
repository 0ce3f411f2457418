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

void CDuiHandlerMain::ResetSearchPageButtons(int total) { CDuiHandlerSearch::Strip(this).Reset(total); }
