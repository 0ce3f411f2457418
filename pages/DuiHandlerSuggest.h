// CDuiHandlerSuggest: the handler of the suggestion dialog "dlg_suggest", which sends the user's
// suggestion and contact, with the program's version, to the site through the companion
// library. The dialog closes once the site has them; otherwise it says why and keeps the text.
#pragma once

#include "platform/Companion.h"
#include "platform/toolkit/DuiSystem.h"

class CDuiHandlerSuggest : public CDuiHandler {
 public:
  CDuiHandlerSuggest() = default;
  ~CDuiHandlerSuggest() override = default;
  BOOL OnInit() override { return TRUE; }
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT /*timerId*/, CString /*timerName*/) override {}

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }

  // "button.commit", code 2: 1
  LRESULT SendSuggestion(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);

  // Where the texts go; the companion library's SubmitSuggestion unless a test puts its own in
  // place (null restores it). Returns the one before.
  static SubmitSuggestionFn SetSubmitFunction(SubmitSuggestionFn submit);

  // The fixed buffers handed to the library, in characters with the terminator.
  static constexpr int kVersionChars = 80;
  static constexpr int kContactChars = 32;
  static constexpr int kSuggestionChars = 8192;
  static constexpr const wchar_t* kVersion = L"1.0.0.1";
  // Control names of the skin.
  static constexpr const wchar_t* kSuggestionEdit = L"edit.suggest";
  static constexpr const wchar_t* kContactEdit = L"edit.qq";
  static constexpr const wchar_t* kMessageText = L"text.suggest.message";

 private:
  CString ReadEdit(const wchar_t* name);
  void ShowMessage(const wchar_t* text);

  CDlgBase* m_pDlg = nullptr;  // the dialog served; set by the opener before the dialog runs
};
