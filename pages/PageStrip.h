// The page buttons under a result grid (the catalogue's "1" to "10", the search page's "11" to
// "20"): ten buttons named by number, each titled with the page it loads, between a step back
// and a step forward of ten pages. Twenty results a page.
#pragma once

#include "platform/toolkit/DuiSystem.h"

class CControlBaseFont;

// The decimal integer at the start of the text; 0 when it does not start with a digit.
int LeadingNumber(const CString& text);
CString NumberText(int value);

class PageStrip {
 public:
  static constexpr int kButtons = 10;
  static constexpr int kPageSize = 20;

  // page finds the controls; firstButton is the number that names the first button; back and
  // forward name the two steps.
  PageStrip(CDuiHandler* page, int firstButton, const wchar_t* back, const wchar_t* forward)
      : m_page(page), m_firstButton(firstButton), m_back(back), m_forward(forward) {}

  // The first group for total results (taken as unsigned): pages 1 up to ten, the buttons past
  // the last page hidden and titled with their own names, no step back, the step forward when
  // there are more than ten pages.
  void Reset(int total) const;
  // The page that the button's title shows; fallback when the button is missing.
  int TitledPage(int place, int fallback) const;
  // Ten pages on from lastShown for total results: the buttons past the pages left hidden with
  // their titles kept, the step back shown, the step forward while more than ten pages are left.
  void StepForward(int lastShown, int total) const;
  // Ten pages back from firstShown, the first button's page: the step back while that is not the
  // first group, the step forward shown.
  void StepBack(int firstShown) const;

 private:
  CControlBaseFont* Button(int place) const;
  void SetShown(const wchar_t* name, BOOL shown) const;

  CDuiHandler* m_page = nullptr;
  int m_firstButton = 1;
  const wchar_t* m_back = nullptr;
  const wchar_t* m_forward = nullptr;
};
