// The companion library over HTTPS: its feed and icons arrive from the tests' TLS server; a
// site whose certificate is not trusted, has expired or names another host is refused and the
// last good copy of the feed stays. The library loads once per process: each case is a run of
// this program of its own (see CMakeLists.txt), the refused ones after the good one.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Companion.h"
#include "runtime/companion/CompanionService.h"
#include "tests/runtime/https/TestCa.h"
#include "tests/runtime/xldl/XlTestSupport.h"

using companion::CompanionService;
using namespace xltest;

namespace {

std::wstring Www() { return Env(L"VANDREL_HTTPS_WWW"); }
std::wstring Site(int portOffset) {
  return L"https://localhost:" + std::to_wstring(_wtoi(Env(L"VANDREL_HTTPS_PORT").c_str()) + portOffset);
}

std::string Feed(const std::string& name) {
  return R"({"format":1,"categories":[{"id":1,"name":"分类"}],"packages":[{"key":1,"id":7,"name":")" + name +
         R"(","categories":[1],"score":50,"icon":"icons/7.png"}]})";
}

std::vector<char> Bytes(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

bool LoadFrom(const std::wstring& site) {
  if (!CompanionService::Get().Init(site.c_str())) return false;
  return WaitFor([] { return (CompanionService::Get().LoadFlags() & kLoadFinished) != 0; }, 60000);
}

std::wstring NameOfPackage7() {
  SoftQuery q{kQueryBySoftId, 0, 1, kListCatalogue, 7, 0, {}};
  auto r = std::make_unique<SoftQueryResult>();
  *r = SoftQueryResult{};
  CompanionService::Get().QuerySoftList(&q, r.get());
  return r->count == 1 ? r->records[0].name : L"";
}

const std::string kIcon = "\x89PNG\r\n\x1A\n icon bytes of the tests";

TEST(HttpsCompanion, FeedAndIconsArriveOverHttps) {
  ASSERT_TRUE(TrustTestCa()) << "the test CA could not be added to the Root store";
  DeleteFileW((ExeFolder() + L"cache\\catalogue.json").c_str());
  DeleteFileW((ExeFolder() + L"icons\\7.png").c_str());
  CreateDirectoryW((Www() + L"\\icons").c_str(), nullptr);
  ASSERT_TRUE(WriteWholeFile(Www() + L"\\catalogue.json", Bytes(Feed("good"))));
  ASSERT_TRUE(WriteWholeFile(Www() + L"\\icons\\7.png", Bytes(kIcon)));
  ASSERT_TRUE(LoadFrom(Site(0))) << "the load did not end";
  EXPECT_EQ(NameOfPackage7(), L"good");
  std::vector<char> cached, icon;
  ASSERT_TRUE(ReadWholeFile(ExeFolder() + L"cache\\catalogue.json", &cached)) << "the feed was not kept";
  EXPECT_TRUE(cached == Bytes(Feed("good")));
  ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(ExeFolder() + L"icons\\7.png", &icon); }, 30000))
      << "the icon did not arrive";
  EXPECT_TRUE(icon == Bytes(kIcon));
}

TEST(HttpsCompanion, ARefusedCertificateLeavesTheLastGoodCopy) {
  ASSERT_TRUE(TrustTestCa()) << "the test CA could not be added to the Root store";
  // The good run's copy is the last good one; the refused server offers another feed.
  int offset = _wtoi(Env(L"VANDREL_HTTPS_REFUSED").c_str());
  ASSERT_TRUE(offset >= 1 && offset <= 3) << "VANDREL_HTTPS_REFUSED is not set";
  std::vector<char> before;
  ASSERT_TRUE(ReadWholeFile(ExeFolder() + L"cache\\catalogue.json", &before)) << "no copy from the good run";
  ASSERT_TRUE(WriteWholeFile(Www() + L"\\catalogue.json", Bytes(Feed("from a refused server"))));
  ASSERT_TRUE(LoadFrom(Site(offset))) << "the load did not end";
  EXPECT_EQ(NameOfPackage7(), L"good") << "the refused server's feed was taken";
  std::vector<char> after;
  ASSERT_TRUE(ReadWholeFile(ExeFolder() + L"cache\\catalogue.json", &after));
  EXPECT_TRUE(after == before) << "the last good copy was replaced";
  WriteWholeFile(Www() + L"\\catalogue.json", Bytes(Feed("good")));
}

}  // namespace
