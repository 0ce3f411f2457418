// The program's resolver against a library that lacks most operations: the ones present are
// called by ordinal, the missing ones answer 0 without a crash.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Companion.h"

TEST(CompanionResolver, MissingOrdinalsAnswerZero) {
  const CompanionLibrary& lib = CompanionLibrary::Get();
  ASSERT_TRUE(lib.IsLoaded());
  EXPECT_EQ(lib.InitCompanion(L"http://127.0.0.1:18790"), 7);
  EXPECT_EQ(lib.GetLoadFlags(), 3);
  SoftQuery q{};
  auto result = std::make_unique<SoftQueryResult>();
  *result = SoftQueryResult{};
  EXPECT_EQ(lib.QuerySoftList(&q, result.get()), 0);
  EXPECT_EQ(result->count, 0);
  auto categories = std::make_unique<SoftCategoryList>();
  EXPECT_EQ(lib.GetCategoryList(kCategoriesCatalogue, 0, 0, categories.get()), 0);
  EXPECT_EQ(lib.GetSoftState(1001), 0);
  EXPECT_EQ(lib.LaunchSoft(1, kLaunchByPackageKey), 0);
  EXPECT_EQ(lib.StartUninstall(1, 1, nullptr), 0);
  EXPECT_EQ(lib.SubmitSuggestion(L"1", L"", L""), 0);
}
