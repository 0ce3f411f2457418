// CDuiHandlerSuggest: sending the suggestion. Runs on the UI thread; the library's post is
// bounded by its own time-out, during which the dialog waits.
#include "pages/DuiHandlerSuggest.h"

#include <cwchar>
#include <cwctype>
#include <exception>

#include "pages/HandlerTrace.h"
#include "platform/OrvLog.h"
#include "platform/toolkit/DuiEdit.h"

namespace {

// Takes the press of "button.commit" and turns the two edits into a submission. OnDuiMessage lets
// the base class answer first, then hands the click to SendSuggestion, which reads the texts,
// refuses what would not fit the fixed buffers, and calls the function held in g_submit. That
// pointer is the one piece of state shared by all handlers of this class. A refusal or a failed
// submission leaves a message in the dialog and the texts untouched; a success posts the request
// to close.
int __cdecl CompanionSubmit(const wchar_t* version, const wchar_t* contact, const wchar_t* text) {
  return CompanionLibrary::Get().SubmitSuggestion(version, contact, text);
}

SubmitSuggestionFn g_submit = CompanionSubmit;

// An empty text counts as blank too, because the loop then finds nothing to object to.
bool IsBlank(const CString& text) {
  for (const wchar_t* p = text.GetString(); *p; ++p)
    if (!iswspace(*p)) return false;
  return true;
}

}  // namespace

SubmitSuggestionFn CDuiHandlerSuggest::SetSubmitFunction(SubmitSuggestionFn submit) {
  SubmitSuggestionFn previous = g_submit;
  // Null is replaced here, so g_submit can be called without a test.
  g_submit = submit ? submit : CompanionSubmit;
  return previous;
}

LRESULT CDuiHandlerSuggest::OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT base = CDuiHandler::OnDuiMessage(uID, name, msg, wParam, lParam);
  // A nonzero answer from the base class ends the message here, before the trace and the commit
  // button.
  if (base) return base;
  TraceHandlerMessage(L"CDuiHandlerSuggest", uID, name, msg, wParam, lParam);
  if (name == L"button.commit" && msg == MSG_BUTTON_UP) return SendSuggestion(uID, name, msg, wParam, lParam);
  return 0;
}

// LRESULT SendSuggestion: checks the texts against the buffers, sends them and closes the
// dialog when the site has them; otherwise a message in the dialog. 1
LRESULT CDuiHandlerSuggest::SendSuggestion(UINT, CString, UINT, WPARAM, LPARAM) {
  const CString suggestion = ReadEdit(kSuggestionEdit);
  const CString contact = ReadEdit(kContactEdit);
  CString problem;
  // The first problem found is the one reported. The limits leave room for the terminator: 8191
  // characters of suggestion pass and 8192 are refused; for the contact 31 pass and 32 are
  // refused.
  if (IsBlank(suggestion))
    problem = L"请填写您的意见或建议。";
  else if (suggestion.GetLength() > kSuggestionChars - 1)
    problem.Format(L"意见或建议太长：最多 %d 个字符，现有 %d 个字符。", kSuggestionChars - 1, suggestion.GetLength());
  else if (contact.GetLength() > kContactChars - 1)
    problem.Format(L"联系方式太长：最多 %d 个字符，现有 %d 个字符。", kContactChars - 1, contact.GetLength());
  if (!problem.IsEmpty()) {
    ShowMessage(problem);
    return 1;
  }

  wchar_t version[kVersionChars] = {};
  wchar_t contactBuffer[kContactChars] = {};
  // Being static, the buffer is shared by all calls, which is why sending must stay on one thread.
  static wchar_t suggestionBuffer[kSuggestionChars];  // 16 KiB: kept off the stack
  wmemset(suggestionBuffer, 0, kSuggestionChars);
  wcsncpy(version, kVersion, kVersionChars - 1);
  wcsncpy(suggestionBuffer, suggestion.GetString(), kSuggestionChars - 1);
  wcsncpy(contactBuffer, contact.GetString(), kContactChars - 1);
  int sent = 0;
  try {
    // A standard exception leaves sent at 0, so it ends in the same message as a submission that
    // reports failure.
    sent = g_submit(version, contactBuffer, suggestionBuffer);
  } catch (const std::exception& e) {
    Trace("Vandrel", "[%s(%d)] %s", __FILE__, __LINE__, e.what());
  }
  if (!sent) {
    ShowMessage(L"提交失败：无法连接到服务器，请稍后再试。");
    return 1;
  }
  // Posted rather than sent, so the close is handled from the message queue after this operation
  // has returned.
  if (m_pDlg && m_pDlg->GetSafeHwnd()) PostMessageW(m_pDlg->GetSafeHwnd(), WM_DUI_CLOSE_DIALOG, IDCANCEL, 0);
  return 1;
}

CString CDuiHandlerSuggest::ReadEdit(const wchar_t* name) {
  CControlBase* control = FindControl(name);
  // The edit type is tried first because its text comes from GetEditText, not from the title. A
  // missing control reads as empty, which for the suggestion ends in the refusal of a blank text.
  if (auto* edit = dynamic_cast<CDuiEdit*>(control)) return edit->GetEditText();
  if (auto* text = dynamic_cast<CControlBaseFont*>(control)) return text->GetTitle();
  return CString();
}

void CDuiHandlerSuggest::ShowMessage(const wchar_t* text) {
  if (auto* message = dynamic_cast<CControlBaseFont*>(FindControl(kMessageText))) {
    message->SetTitle(text);
    message->UpdateControl(TRUE, TRUE);
  }
}
