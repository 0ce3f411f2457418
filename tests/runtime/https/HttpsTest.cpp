// The download engine over HTTPS against the tests' own TLS servers on loopback: a download
// completes byte-exact and resumes after a stop; a server whose certificate has expired, names
// another host or comes from a CA the system does not trust is refused, never accepted.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "download/DownWrapper.h"
#include "tests/runtime/https/TestCa.h"
#include "tests/runtime/xldl/XlTestSupport.h"

using namespace xltest;

namespace {

// Drives the download engine against loopback TLS servers that differ only in port. The suite
// first adds the test CA to the trusted roots, then each test starts its own engine, writes a
// source file into the served folder and creates a task for its URL. Tasks run in the background,
// so the tests poll their state until it changes. The base port must deliver the file intact
// across a stop and restart, while the next three ports must end in failure.
std::wstring Www() { return Env(L"VANDREL_HTTPS_WWW"); }
std::wstring Url(int portOffset, const std::wstring& rest) {
  return L"https://localhost:" + std::to_wstring(_wtoi(Env(L"VANDREL_HTTPS_PORT").c_str()) + portOffset) + L"/" + rest;
}

class Https : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_trusted = TrustTestCa(); }
  void SetUp() override {
    // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
    // m_engine before using it.
    ASSERT_FALSE(Www().empty()) << "VANDREL_HTTPS_WWW is not set";
    ASSERT_TRUE(s_trusted) << "the test CA could not be added to the Root store";
    m_engine = std::make_unique<CDownWrapper>((ExeFolder() + L"xldl.dll").c_str());
    ASSERT_TRUE(m_engine->XL_Init());
  }
  void TearDown() override {
    if (m_engine) m_engine->XL_UnInit();
    m_engine.reset();
  }
  XlTaskHandle Create(const std::wstring& url, const std::wstring& folder, const std::wstring& name) {
    XlTaskRequest request;
    XlPrepareTaskRequest(&request);
    // Copying one less than the array size leaves the last element as XlPrepareTaskRequest set it;
    // a longer text is cut.
    wcsncpy(request.url, url.c_str(), _countof(request.url) - 1);
    wcsncpy(request.fileName, name.c_str(), _countof(request.fileName) - 1);
    wcsncpy(request.saveDir, folder.c_str(), _countof(request.saveDir) - 1);
    return m_engine->XL_CreateTask(&request);
  }
  XlTaskStatus Query(XlTaskHandle task) {
    XlTaskStatus status;
    XlPrepareTaskStatus(&status);
    m_engine->XL_QueryTaskInfoEx(task, &status);
    return status;
  }
  static bool s_trusted;
  std::unique_ptr<CDownWrapper> m_engine;
};
bool Https::s_trusted = false;

TEST_F(Https, ADownloadCompletesByteExactAndResumesAfterAStop) {
  std::vector<char> source = RandomBytes(3 * 1024 * 1024 + 517, 71);
  ASSERT_TRUE(WriteWholeFile(Www() + L"\\tls.bin", source));
  std::wstring folder = FreshFolder(L"https-resume");
  XlTaskHandle task = Create(Url(0, L"tls.bin?rate=600000&tag=tls"), folder, L"tls.bin");
  ASSERT_NE(task, 0);
  ASSERT_TRUE(m_engine->XL_StartTask(task));
  // Leaving the downloading state also ends the wait, so an early failure shows up at once in the
  // next check instead of running into the timeout.
  ASSERT_TRUE(WaitFor([&] { return Query(task).progress > 0.2f || Query(task).state != XL_STATE_DOWNLOADING; }))
      << "state " << Query(task).state;
  ASSERT_EQ(Query(task).state, XL_STATE_DOWNLOADING) << "the transfer over TLS did not get going";
  ASSERT_TRUE(m_engine->XL_StopTask(task));
  ASSERT_TRUE(WaitFor([&] { return Query(task).state == XL_STATE_STOPPED; })) << "state " << Query(task).state;
  float stoppedAt = Query(task).progress;
  EXPECT_GT(stoppedAt, 0.1f);
  // The stop must leave this file beside the target, since the second start continues from it.
  EXPECT_TRUE(FileExists(folder + L"\\tls.bin.vdpart.resume")) << "nothing kept to resume from";
  ASSERT_TRUE(m_engine->XL_StartTask(task));
  ASSERT_TRUE(WaitFor([&] { return Query(task).state == XL_STATE_FINISHED; }, 90000)) << "state " << Query(task).state;
  std::vector<char> got;
  ASSERT_TRUE(ReadWholeFile(folder + L"\\tls.bin", &got));
  EXPECT_EQ(got.size(), source.size());
  // Comparing the whole content catches a resume at a wrong offset, which could still give the
  // right size.
  EXPECT_TRUE(got == source) << "the bytes differ";
}

TEST_F(Https, UntrustedExpiredAndWrongHostCertificatesAreRefused) {
  ASSERT_TRUE(WriteWholeFile(Www() + L"\\refused.bin", RandomBytes(200000, 72)));
  struct Case {
    int port;
    const char* what;
  } cases[] = {{1, "expired"}, {2, "names otherhost.invalid"}, {3, "from an unknown CA"}};
  // Each case gets its own folder, so a file left by one cannot affect the check of another.
  for (const Case& c : cases) {
    std::wstring folder = FreshFolder(L"https-refused-" + std::to_wstring(c.port));
    XlTaskHandle task = Create(Url(c.port, L"refused.bin"), folder, L"refused.bin");
    ASSERT_NE(task, 0) << c.what;
    // Starting succeeds even here; the refusal only appears later, as the task's failed state.
    ASSERT_TRUE(m_engine->XL_StartTask(task)) << c.what;
    EXPECT_TRUE(WaitFor([&] { return Query(task).state == XL_STATE_FAILED; }, 90000))
        << c.what << ": state " << Query(task).state;
    EXPECT_FALSE(FileExists(folder + L"\\refused.bin")) << c.what;
    m_engine->XL_DeleteTask(task);
  }
}

}  // namespace
