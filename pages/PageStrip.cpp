// PageStrip: the page buttons of the catalogue and the search page.
#include "pages/PageStrip.h"

#include "platform/toolkit/ControlBaseFont.h"

// Keeps ten page buttons in step with a result count. The strip stores no current page: the titles
// of the buttons hold it, TitledPage reads it back, and the caller passes it to StepForward or
// StepBack, which write the next titles. Controls are looked up by name at each use, and a missing
// one is skipped.
int LeadingNumber(const CString& text) {
  int value = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    value = value * 10 + (text[i] - L'0');
  return value;
}

CString NumberText(int value) {
  CString text;
  text.Format(L"%d", value);
  return text;
}

CControlBaseFont* PageStrip::Button(int place) const {
  // A button's name is fixed while its title changes: with m_firstButton 11, place 3 is the
  // control "14" whatever page it shows.
  return dynamic_cast<CControlBaseFont*>(m_page->FindControl(NumberText(m_firstButton + place)));
}

void PageStrip::SetShown(const wchar_t* name, BOOL shown) const {
  if (CControlBase* control = m_page->FindControl(name)) control->SetHidden(!shown);
}

int PageStrip::TitledPage(int place, int fallback) const {
  CControlBaseFont* button = Button(place);
  return button ? LeadingNumber(button->GetTitle()) : fallback;
}

void PageStrip::Reset(int total) const {
  const unsigned count = static_cast<unsigned>(total);
  // Rounds up, with one page at least: 0 results give 1 page, 41 give 41 / 20 = 2 plus 1 for the
  // remainder, so 3.
  const unsigned pages = count <= kPageSize ? 1u : count / kPageSize + (count % kPageSize ? 1u : 0u);
  SetShown(m_back, FALSE);
  for (int place = 0; place < kButtons; ++place) {
    CControlBaseFont* button = Button(place);
    if (!button) continue;
    const bool shown = static_cast<unsigned>(place + 1) <= pages;
    button->SetTitle(NumberText(shown ? place + 1 : m_firstButton + place));
    button->SetHidden(!shown);
  }
  SetShown(m_forward, pages > kButtons);
}

void PageStrip::StepForward(int lastShown, int total) const {
  // Results left after the last shown page: 230 in total with lastShown 10 leave 30, so 2 pages,
  // and the buttons read 11 and 12 with the other eight hidden.
  const int rest = total - lastShown * kPageSize;
  const int pages = rest <= kPageSize ? 1 : rest / kPageSize + (rest % kPageSize ? 1 : 0);
  SetShown(m_back, TRUE);
  for (int place = 0; place < kButtons; ++place) {
    CControlBaseFont* button = Button(place);
    if (!button) continue;
    if (place + 1 > pages) {
      button->SetHidden(TRUE);  // its title stays
    } else {
      button->SetTitle(NumberText(lastShown + place + 1));
      button->SetHidden(FALSE);
    }
  }
  SetShown(m_forward, pages > kButtons);
}

void PageStrip::StepBack(int firstShown) const {
  // From first page 11 the step lands on pages 1 to 10, so the step back goes; from 21 it lands on
  // 11 to 20 and stays.
  SetShown(m_back, firstShown != kButtons + 1);
  for (int place = 0; place < kButtons; ++place) {
    CControlBaseFont* button = Button(place);
    if (!button) continue;
    button->SetTitle(NumberText(firstShown - kButtons + place));
    // Every button is shown again, since StepForward may have hidden some on a short last group.
    button->SetHidden(FALSE);
  }
  SetShown(m_forward, TRUE);
}
