// The suggestion dialog on the real skin: what reaches the companion library at and past the
// buffers' limits, empty suggestions, failed posts that keep the text, and one post that goes
// all the way to the reference site.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pages/DuiHandlerSuggest.h"
#include "platform/Companion.h"
#include "platform/toolkit/ControlBaseFont.h"
#include "platform/toolkit/DuiEdit.h"
#include "tests/program/settings/DialogFixture.h"

using namespace settingstest;

namespace {

// What the fake received in the last call, copied so that it can be compared after the handler has
// returned. A count of 0 tells "not sent" from "sent with empty texts".
struct Submitted {
  int calls = 0;
  std::wstring version, contact, suggestion;
};
Submitted g_submitted;
// What the fake returns: 1 is success for the handler and 0 a failure.
int g_result = 1;
const std::wstring kSiteUrl = L"http://127.0.0.1:" + std::to_wstring(SETTINGS_SITE_PORT);
// The reference site appends to this file, and the last test reads it to see what arrived.
const std::wstring kSuggestionsFile = SETTINGS_SUGGESTIONS_FILE;
bool g_throw = false;

// Takes the place of the library's function and so has to keep its signature and calling
// convention. It records the call before it throws or returns, so a failing post is counted too.
int __cdecl FakeSubmit(const wchar_t* version, const wchar_t* contact, const wchar_t* text) {
  ++g_submitted.calls;
  g_submitted.version = version;
  g_submitted.contact = contact;
  g_submitted.suggestion = text;
  if (g_throw) throw std::runtime_error("the post broke");
  return g_result;
}

// Puts the fake in place for each test and the earlier function back afterwards, which also covers
// the test that switches to the real library. The handlers belong to the toolkit, as in the
// settings tests.
class SuggestDialog : public testing::Test {
 protected:
  void SetUp() override {
    g_submitted = Submitted();
    g_result = 1;
    g_throw = false;
    m_previous = CDuiHandlerSuggest::SetSubmitFunction(FakeSubmit);
  }
  void TearDown() override { CDuiHandlerSuggest::SetSubmitFunction(m_previous); }
  // Sets the text past the typing limit: a suggestion of 8192 characters goes into a box whose
  // limit is 8191. That is how the handler's own length check gets something to refuse.
  static void Type(OpenDialog& d, const wchar_t* name, const std::wstring& text) {
    d.Find<CControlBaseFont>(name)->SetTitle(text.c_str());
  }
  // A missing control gives a marker text, so the check fails readably instead of on a null
  // pointer.
  static std::wstring Message(OpenDialog& d) {
    auto* text = d.Find<CControlBaseFont>(L"text.suggest.message");
    return text ? std::wstring(text->GetTitle().GetString()) : L"<no message control>";
  }
  static std::wstring Edit(OpenDialog& d, const wchar_t* name) {
    return d.Find<CDuiEdit>(name)->GetEditText().GetString();
  }

  SkinToolkit m_toolkit;
  SubmitSuggestionFn m_previous = nullptr;
};

}  // namespace

// A refused text must not reach the library at all, and the dialog keeps it for correction; a text
// that is sent closes the dialog.
TEST_F(SuggestDialog, TextsAtAndPastTheBuffersLimits) {
  const std::wstring fullSuggestion(8191, L'议');
  // 30 digits and one other character make 31, the longest contact accepted. The different last
  // character would reveal a text cut short by one.
  const std::wstring fullContact = std::wstring(30, L'9') + L"号";
  struct Case {
    const char* what;
    std::wstring suggestion, contact;
    bool sent;
    const wchar_t* message;  // part of the dialog's message when not sent
  } cases[] = {
      {"both at their limits reach the library whole", fullSuggestion, fullContact, true, L""},
      {"an empty contact is sent", L"界面很好\r\n第二行", L"", true, L""},
      {"an empty suggestion is not sent", L"", L"12345", false, L"请填写您的意见或建议"},
      {"a suggestion of blanks is not sent", L" \r\n\t ", L"12345", false, L"请填写您的意见或建议"},
      {"one character past the suggestion's buffer", fullSuggestion + L"多", L"12345", false, L"最多 8191 个字符"},
      {"one character past the contact's buffer", L"好用", fullContact + L"9", false, L"最多 31 个字符"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole table, so the count has to start again for each case.
    g_submitted = Submitted();
    auto* handler = new CDuiHandlerSuggest;
    OpenDialog d(L"dlg_suggest", handler);
    ASSERT_NE(d.dlg, nullptr);
    Type(d, L"edit.suggest", c.suggestion);
    Type(d, L"edit.qq", c.contact);
    // The click is handled, and so gives 1, whether or not the texts are sent.
    EXPECT_EQ(d.Click(handler, L"button.commit"), 1);
    if (c.sent) {
      ASSERT_EQ(g_submitted.calls, 1);
      EXPECT_EQ(g_submitted.version, L"1.0.0.1");
      EXPECT_EQ(g_submitted.suggestion, c.suggestion);
      EXPECT_EQ(g_submitted.contact, c.contact);
      // A successful post closes the dialog with IDCANCEL, not with IDOK as saving in the settings
      // dialog does.
      EXPECT_EQ(d.TakeCloseRequest(), IDCANCEL);
    } else {
      EXPECT_EQ(g_submitted.calls, 0);
      EXPECT_NE(Message(d).find(c.message), std::wstring::npos) << Utf8(Message(d));
      EXPECT_EQ(d.TakeCloseRequest(), -1);
      EXPECT_EQ(Edit(d, L"edit.suggest"), c.suggestion) << "the text stays";
    }
  }
}

// The throwing case has the result 1, so it is the exception alone that makes the post fail; the
// handler has to catch it and report it like a failure result.
TEST_F(SuggestDialog, FailedPostsSaySoAndKeepTheText) {
  struct Case {
    const char* what;
    int result;
    bool throws;
  } cases[] = {{"the library reports a failure", 0, false}, {"the library throws", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_result = c.result;
    g_throw = c.throws;
    auto* handler = new CDuiHandlerSuggest;
    OpenDialog d(L"dlg_suggest", handler);
    Type(d, L"edit.suggest", L"下载速度可以更快");
    Type(d, L"edit.qq", L"10001");
    EXPECT_EQ(d.Click(handler, L"button.commit"), 1);
    EXPECT_NE(Message(d).find(L"提交失败"), std::wstring::npos) << Utf8(Message(d));
    EXPECT_EQ(d.TakeCloseRequest(), -1) << "the dialog stays open";
    EXPECT_EQ(Edit(d, L"edit.suggest"), L"下载速度可以更快");
    EXPECT_EQ(Edit(d, L"edit.qq"), L"10001");
  }
}

TEST_F(SuggestDialog, EditBoxesStopTypingAtTheBuffersAndStartEmpty) {
  // Two rounds, because the text typed at the end of the first must not show up in the second
  // dialog.
  for (int opening = 0; opening < 2; ++opening) {
    auto* handler = new CDuiHandlerSuggest;
    OpenDialog d(L"dlg_suggest", handler);
    EXPECT_EQ(d.Find<CDuiEdit>(L"edit.suggest")->GetMaxChar(), 8191);
    EXPECT_EQ(d.Find<CDuiEdit>(L"edit.qq")->GetMaxChar(), 31);
    EXPECT_EQ(Edit(d, L"edit.suggest"), L"") << "nothing typed before remains";
    EXPECT_EQ(Message(d), L"");
    Type(d, L"edit.suggest", L"第一次");
  }
}

// Through the real companion library to the reference site of these tests: the texts arrive
// whole, Chinese, line ends and quotes included.
TEST_F(SuggestDialog, PostReachesTheReferenceSiteWhole) {
  // Null takes the fake out, so the post goes through the companion library.
  CDuiHandlerSuggest::SetSubmitFunction(nullptr);
  CompanionLibrary& companion = CompanionLibrary::Get();
  ASSERT_TRUE(companion.IsLoaded()) << "Vandrel_Fun.dll beside the test program";
  // Has to come before the click, since it tells the library which site to post to.
  companion.InitCompanion(kSiteUrl.c_str());
  // Process id and tick count tell this run's line from those of earlier runs in the file. At most
  // 2 + 10 + 1 + 10 = 23 characters, within the limit of 31.
  const std::wstring contact = L"QQ" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
  std::wstring suggestion = L"第一行“引号”\"quoted\"\r\n";
  // The first line has 17 characters, so 8173 more and a last one make 8191. The differing last
  // character shows that the end arrived as well.
  suggestion += std::wstring(8191 - suggestion.size() - 1, L'软') + L"终";
  ASSERT_EQ(suggestion.size(), 8191u);
  ASSERT_LE(contact.size(), 31u);

  auto* handler = new CDuiHandlerSuggest;
  OpenDialog d(L"dlg_suggest", handler);
  Type(d, L"edit.suggest", suggestion);
  Type(d, L"edit.qq", contact);
  EXPECT_EQ(d.Click(handler, L"button.commit"), 1);
  EXPECT_EQ(d.TakeCloseRequest(), IDCANCEL) << "the site took it: " << Utf8(Message(d));

  // One JSON line per suggestion, written by the site with its texts unescaped (UTF-8).
  const std::string file = ReadBytes(kSuggestionsFile);
  // Written with the blank after the colon as the site writes it; another spacing there would make
  // the search fail.
  const std::string marker = "\"contact\": \"" + Utf8(contact) + "\"";
  const size_t at = file.find(marker);
  ASSERT_NE(at, std::string::npos) << "no suggestion with contact " << Utf8(contact);
  // Cuts out the line around the marker. Without a line end before it the line starts at 0;
  // without one after it, substr takes the rest of the file.
  const size_t lineStart = file.rfind('\n', at) == std::string::npos ? 0 : file.rfind('\n', at) + 1;
  const std::string line = file.substr(lineStart, file.find('\n', at) - lineStart);
  EXPECT_NE(line.find("\"version\": \"1.0.0.1\""), std::string::npos) << line.substr(0, 200);
  std::string expected = Utf8(suggestion);
  // The site's JSON escapes quotes and line ends.
  std::string escaped;
  // Going byte by byte is enough: in UTF-8 the bytes of Chinese characters are all above 0x7F and
  // cannot be mistaken for a quote or a line end. The Chinese quotation marks therefore stay as
  // they are.
  for (char ch : expected) {
    if (ch == '"')
      escaped += "\\\"";
    else if (ch == '\r')
      escaped += "\\r";
    else if (ch == '\n')
      escaped += "\\n";
    else
      escaped += ch;
  }
  // The closing quote in the search makes sure that nothing follows the text. A failure prints
  // just 200 bytes, as the line holds more than 24000.
  EXPECT_NE(line.find("\"suggestion\": \"" + escaped + "\""), std::string::npos) << line.substr(0, 200);
}
