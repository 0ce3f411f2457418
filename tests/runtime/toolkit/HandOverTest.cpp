// The hand-over between instances: a second process broadcasts the record and the first
// instance's handlers receive it once as uID 100, also when the first instance answers late; a
// name or text that does not fit is refused, and a record that nothing takes is reported.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "TestSkin.h"

using namespace testskin;

namespace {
const wchar_t kChildName[] = L"VANDREL_HANDOVER_NAME";
const wchar_t kChildText[] = L"VANDREL_HANDOVER_TEXT";
const wchar_t kChildReady[] = L"VANDREL_HANDOVER_READY";
const wchar_t kChildWait[] = L"VANDREL_HANDOVER_WAIT";

CString Env(const wchar_t* name) {
  wchar_t buf[512] = {};
  DWORD n = GetEnvironmentVariableW(name, buf, 512);
  return n ? CString(buf) : CString();
}

const wchar_t* kDialog = L"<?xml version=\"1.0\"?><dlg width=\"100\" height=\"60\" show=\"0\"><body/></dlg>";

// A second process that hands the text over under the name, as a second instance does.
struct Spawn {
  HANDLE process = nullptr;
  // waitMs 0: the sender's own wait, and the record must be taken; otherwise that wait, and the
  // record must not be taken.
  void Run(const CString& name, const CString& handOverText, const CString& readyEvent = L"", DWORD waitMs = 0) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    SetEnvironmentVariableW(kChildName, name);
    SetEnvironmentVariableW(kChildText, handOverText);
    SetEnvironmentVariableW(kChildReady, readyEvent.IsEmpty() ? nullptr : readyEvent.GetString());
    SetEnvironmentVariableW(kChildWait, waitMs ? std::to_wstring(waitMs).c_str() : nullptr);
    CString cmd;
    cmd.Format(L"\"%s\" --gtest_filter=HandOverChild.Send", exe);
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    BOOL ok = CreateProcessW(exe, cmd.GetBuffer(0), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    cmd.ReleaseBuffer();
    SetEnvironmentVariableW(kChildName, nullptr);
    SetEnvironmentVariableW(kChildText, nullptr);
    SetEnvironmentVariableW(kChildReady, nullptr);
    SetEnvironmentVariableW(kChildWait, nullptr);
    ASSERT_TRUE(ok);
    CloseHandle(pi.hThread);
    process = pi.hProcess;
  }
};
}  // namespace

// Runs only as the child process of the tests below.
TEST(HandOverChild, Send) {
  CString name = Env(kChildName);
  if (name.IsEmpty()) GTEST_SKIP() << "runs as the child of the HandOver tests";
  // The parent learns when the hand-over begins.
  if (HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, Env(kChildReady))) {
    SetEvent(ready);
    CloseHandle(ready);
  }
  const DWORD waitMs = wcstoul(Env(kChildWait), nullptr, 10);
  if (waitMs == 0) {
    EXPECT_TRUE(DuiSystem::SendInstanceMessage(0, 11160, 1, name, Env(kChildText))) << "no running instance took it";
  } else {
    EXPECT_FALSE(DuiSystem::SendInstanceMessage(0, 11160, 1, name, Env(kChildText), waitMs)) << "something took it";
  }
}

TEST(HandOver, SecondProcessReachesTheFirstOnce) {
  CString mutex = L"VandrelTest_" + UniqueStem();
  ToolkitFixture fx("<root><res type=\"cfg\" name=\"appMutex\" value=\"" + Utf8(mutex) + "\"/></root>");
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(kDialog, nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(dlg, nullptr);
  // A second listed dialog receives the broadcast too, but must not deliver it again.
  CDlgBase* second = DuiSystem::CreateDuiDialog(kDialog, nullptr, L"", FALSE, 0, TRUE);
  auto* h = new RecordingHandler;
  DuiSystem::RegisterHandler(dlg, h, L"", FALSE);
  CString text;
  ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));
  ASSERT_TRUE(second->Create(second->GetIDTemplate(), nullptr));

  CString copiedText;
  Spawn child;
  child.Run(mutex, L"C:\\Vandrel\\Vandrel.exe");
  ASSERT_NE(child.process, nullptr);
  bool done =
      PumpUntil([&] { return WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0 && h->Count(L"", 0) >= 1; }, 60000);
  DWORD code = 1;
  GetExitCodeProcess(child.process, &code);
  CloseHandle(child.process);
  ASSERT_TRUE(done);
  EXPECT_EQ(code, 0u);
  PumpUntil([] { return false; }, 300);
  ASSERT_EQ(h->messages.size(), 1u);
  EXPECT_EQ(h->messages[0].uID, (UINT)ID_INSTANCE_MESSAGE);
  EXPECT_EQ(h->messages[0].name, L"");
  EXPECT_EQ(h->messages[0].wParam, 11160u);
  EXPECT_NE(h->messages[0].lParam, 0);

  // Another application's name is not ours: nothing arrives, and the sender learns that nothing
  // took its record.
  Spawn stranger;
  stranger.Run(L"SomeoneElse", L"", L"", 1500);
  ASSERT_NE(stranger.process, nullptr);
  PumpUntil([&] { return WaitForSingleObject(stranger.process, 0) == WAIT_OBJECT_0; }, 60000);
  code = 1;
  GetExitCodeProcess(stranger.process, &code);
  CloseHandle(stranger.process);
  EXPECT_EQ(code, 0u) << "the stranger's sender saw its record taken";
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(h->messages.size(), 1u);
}

TEST(HandOver, RecordFieldsAndRefusals) {
  CString mutex = L"VandrelTest_" + UniqueStem();
  ToolkitFixture fx("<root><res type=\"cfg\" name=\"appMutex\" value=\"" + Utf8(mutex) + "\"/></root>");
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(kDialog, nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(dlg, nullptr);
  struct Capture : RecordingHandler {
    DUI_INTERPROCESS_MSG copy = {};
    LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM w, LPARAM l) override {
      if (uID == ID_INSTANCE_MESSAGE && l) copy = *reinterpret_cast<DUI_INTERPROCESS_MSG*>(l);
      return RecordingHandler::OnDuiMessage(uID, name, msg, w, l);
    }
  };
  auto* h = new Capture;
  DuiSystem::RegisterHandler(dlg, h, L"", FALSE);
  ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));

  CString fullText(L'字', 10239);
  ASSERT_TRUE(DuiSystem::SendInstanceMessage(3, 11160, 1, mutex, fullText));
  ASSERT_TRUE(PumpUntil([&] { return h->messages.size() >= 1; }));
  EXPECT_EQ(h->messages[0].msg, 3u);
  EXPECT_EQ(CString(h->copy.wAppName), mutex);
  EXPECT_EQ(h->copy.uControlID, 100);
  EXPECT_EQ(h->copy.uAppID, 11160);
  EXPECT_EQ(h->copy.uExtra, 1);
  EXPECT_EQ(CString(h->copy.wInfo), fullText);

  // One character more than the field holds with its terminator: refused, nothing sent.
  EXPECT_FALSE(DuiSystem::SendInstanceMessage(0, 11160, 1, mutex, CString(L'x', 10240)));
  EXPECT_FALSE(DuiSystem::SendInstanceMessage(0, 11160, 1, CString(L'n', 128), L""));
  EXPECT_FALSE(DuiSystem::SendInstanceMessage(0, 11161, 1, mutex, L"", 300));  // another application id: not taken
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(h->messages.size(), 1u);
}

// The first instance cannot answer at once when the second hands over: its UI thread busy for a
// second, or its window not made yet. The record waits for it and arrives once.
TEST(HandOver, AFirstInstanceThatAnswersLateStillReceivesItOnce) {
  const struct {
    const char* what;
    bool windowFirst;  // the window is there, its thread blocked; else the window comes late
  } cases[] = {{"busy UI thread", true}, {"window made after the hand-over began", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CString mutex = L"VandrelTest_" + UniqueStem();
    ToolkitFixture fx("<root><res type=\"cfg\" name=\"appMutex\" value=\"" + Utf8(mutex) + "\"/></root>");
    CDlgBase* dlg = DuiSystem::CreateDuiDialog(kDialog, nullptr, L"", FALSE, 0, TRUE);
    ASSERT_NE(dlg, nullptr);
    struct Capture : RecordingHandler {
      CString text;
      LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM w, LPARAM l) override {
        if (uID == ID_INSTANCE_MESSAGE && l) text = reinterpret_cast<DUI_INTERPROCESS_MSG*>(l)->wInfo;
        return RecordingHandler::OnDuiMessage(uID, name, msg, w, l);
      }
    };
    auto* h = new Capture;
    DuiSystem::RegisterHandler(dlg, h, L"", FALSE);
    if (c.windowFirst) {
      ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));
    }

    const CString readyName = L"VandrelHandOverReady_" + UniqueStem();
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName);
    ASSERT_NE(ready, nullptr);
    Spawn child;
    child.Run(mutex, L"C:\\Vandrel\\Vandrel.exe", readyName);
    ASSERT_NE(child.process, nullptr);
    // No message of this thread is looked at until a second after the hand-over began.
    const DWORD began = WaitForSingleObject(ready, 60000);
    CloseHandle(ready);
    ASSERT_EQ(began, (DWORD)WAIT_OBJECT_0) << "the second process never began its hand-over";
    Sleep(1000);
    if (!c.windowFirst) {
      ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));
    }

    bool ended = PumpUntil([&] { return WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0; }, 60000);
    DWORD code = 1;
    GetExitCodeProcess(child.process, &code);
    CloseHandle(child.process);
    ASSERT_TRUE(ended) << "the second process did not end";
    EXPECT_EQ(code, 0u) << "the second process saw its hand-over fail";
    EXPECT_TRUE(PumpUntil([&] { return h->messages.size() >= 1; }, 2000)) << "the hand-over was lost";
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(h->messages.size(), 1u);
    EXPECT_EQ(Utf8(h->text), "C:\\Vandrel\\Vandrel.exe");
  }
}
