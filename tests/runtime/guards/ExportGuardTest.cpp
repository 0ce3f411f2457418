// wke.dll and OrvLog.dll under memory exhaustion: the address space is held so that any larger
// allocation fails inside the library; the export must answer, and the library keep working.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/OrvLog.h"
#include "platform/wke.h"
#include "tests/runtime/wke/WkeTestSupport.h"

namespace {

// Holds (reserves) every free range of the address space down to 1 MiB, so that no allocation
// of a megabyte or more can succeed until it goes.
class AddressSpaceHold {
 public:
  AddressSpaceHold() {
    for (SIZE_T size = 256u << 20; size >= (1u << 20); size /= 2)
      while (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) m_held.push_back(p);
  }
  ~AddressSpaceHold() {
    for (void* p : m_held) VirtualFree(p, 0, MEM_RELEASE);
  }
  AddressSpaceHold(const AddressSpaceHold&) = delete;
  AddressSpaceHold& operator=(const AddressSpaceHold&) = delete;

 private:
  std::vector<void*> m_held;
};

constexpr size_t kHuge = 8u << 20;  // characters: 16 MiB as UTF-16

TEST(ExportGuards, WkeExportsAnswerWhenTheirBodiesRunOutOfMemory) {
  std::vector<std::wstring> log;
  wkeSetLogCallback(
      [](int, const wchar_t* line, void* param) { static_cast<std::vector<std::wstring>*>(param)->push_back(line); },
      &log);
  wkeWebView view = wkeCreateWebView();
  ASSERT_NE(view, nullptr);
  wkeResize(view, 200, 100);
  std::wstring url = L"http://127.0.0.1:1/" + std::wstring(kHuge, L'a');
  std::wstring script = L"document.title = '" + std::wstring(kHuge, L'b') + L"'";
  bool ran = true;
  {
    AddressSpaceHold hold;
    wkeLoadURL(view, url.c_str());  // the copy of the address cannot be made
    ran = wkeRunScript(view, script.c_str());
  }
  EXPECT_FALSE(ran);
  bool logged = false;
  for (auto& l : log) logged = logged || l.find(L"wkeLoadURL failed") != std::wstring::npos;
  EXPECT_TRUE(logged) << "no log line for the failed load";
  // The library goes on as before.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring page = std::wstring(temp) + L"wke-guard-" + std::to_wstring(GetCurrentProcessId()) + L".html";
  HANDLE f = CreateFileW(page.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  const char html[] = "<html><head><title>page</title></head><body>x</body></html>";
  DWORD wrote = 0;
  WriteFile(f, html, sizeof(html) - 1, &wrote, nullptr);
  CloseHandle(f);
  wkeLoadFile(view, page.c_str());
  EXPECT_TRUE(PumpUntil([&] { return wkeIsLoadComplete(view); }));
  EXPECT_TRUE(wkeRunScript(view, L"document.title = 'still here'"));
  EXPECT_STREQ(wkeGetTitle(view), L"still here");
  DeleteFileW(page.c_str());
  wkeDestroyWebView(view);
  wkeShutdown();
}

TEST(ExportGuards, OrvLogExportsAnswerWhenTheirBodiesRunOutOfMemory) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::string folder = std::string(temp, temp + wcslen(temp)) + "orvlog-guard-" + std::to_string(GetCurrentProcessId());
  std::string path = folder + "\\guard.log";
  ASSERT_EQ(InitLog(path.c_str(), "Guard", 0), 1);
  std::string hugePath = folder + "\\" + std::string(kHuge, 'p');
  int answered = -1;
  {
    AddressSpaceHold hold;
    answered = InitLog(hugePath.c_str(), "Guard", 0);  // its wide copy cannot be made
  }
  EXPECT_EQ(answered, 0);
  // The lock was let go and the old file kept: lines still arrive, in the first file.
  EXPECT_GT(Trace("Guard", "after %s", "the failure"), 0);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  char buf[4096] = {};
  DWORD got = 0;
  ReadFile(f, buf, sizeof(buf) - 1, &got, nullptr);
  CloseHandle(f);
  EXPECT_NE(std::string(buf, got).find("after the failure"), std::string::npos);
}

}  // namespace
