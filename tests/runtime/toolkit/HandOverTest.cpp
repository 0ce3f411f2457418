// The hand-over between instances: a second process broadcasts the record and the first
// instance's handlers receive it once as uID 100; a name or text that does not fit is refused.
#include <gtest/gtest.h>

#include "TestSkin.h"

using namespace testskin;

namespace {
const wchar_t kChildName[] = L"VANDREL_HANDOVER_NAME";
const wchar_t kChildText[] = L"VANDREL_HANDOVER_TEXT";

CString Env(const wchar_t* name) {
  wchar_t buf[512] = {};
  DWORD n = GetEnvironmentVariableW(name, buf, 512);
  return n ? CString(buf) : CString();
}

const wchar_t* kDialog = L"<?xml version=\"1.0\"?><dlg width=\"100\" height=\"60\" show=\"0\"><body/></dlg>";
}  // namespace

// Runs only as the child process of the test below.
TEST(HandOverChild, Send) {
  CString name = Env(kChildName);
  if (name.IsEmpty()) GTEST_SKIP() << "runs as the child of HandOver.SecondProcessReachesTheFirstOnce";
  EXPECT_TRUE(DuiSystem::SendInstanceMessage(0, 11160, 1, name, Env(kChildText)));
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
  struct Spawn {
    HANDLE process = nullptr;
    void Run(const CString& name, const CString& handOverText) {
      wchar_t exe[MAX_PATH];
      GetModuleFileNameW(nullptr, exe, MAX_PATH);
      SetEnvironmentVariableW(kChildName, name);
      SetEnvironmentVariableW(kChildText, handOverText);
      CString cmd;
      cmd.Format(L"\"%s\" --gtest_filter=HandOverChild.Send", exe);
      STARTUPINFOW si = {sizeof(si)};
      PROCESS_INFORMATION pi = {};
      BOOL ok = CreateProcessW(exe, cmd.GetBuffer(0), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
      cmd.ReleaseBuffer();
      SetEnvironmentVariableW(kChildName, nullptr);
      SetEnvironmentVariableW(kChildText, nullptr);
      ASSERT_TRUE(ok);
      CloseHandle(pi.hThread);
      process = pi.hProcess;
    }
  };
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

  // Another application's name is not ours: nothing arrives.
  Spawn stranger;
  stranger.Run(L"SomeoneElse", L"");
  ASSERT_NE(stranger.process, nullptr);
  PumpUntil([&] { return WaitForSingleObject(stranger.process, 0) == WAIT_OBJECT_0; }, 60000);
  CloseHandle(stranger.process);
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
  EXPECT_TRUE(DuiSystem::SendInstanceMessage(0, 11161, 1, mutex, L""));  // another application id
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(h->messages.size(), 1u);
}
