// The control-class list with the makers' classes: their place behind the toolkit's 34, exact
// and case-sensitive tag lookups, duplicate records, and the teardown's shutdown calls.
#include <gtest/gtest.h>

#include "ProgramDialog.h"
#include "controls/DuiMyGridCtrl.h"

using namespace testskin;
using programtest::InstalledControls;

namespace {

// The makers' tags in list order, behind the toolkit's records.
const wchar_t* const kMakersTags[] = {L"mytreectrl", L"mygridctrl", L"Myedit"};
const size_t kToolkitRecords = 34;

struct ToolkitWithControls : InstalledControls, ToolkitFixture {
  ToolkitWithControls() : ToolkitFixture("<root/>") {}
};

}  // namespace

TEST(ControlClasses, MakersRecordsFollowTheToolkitsInOrderWithoutShutdown) {
  ToolkitWithControls fx;
  auto& classes = DuiSystem::Instance()->GetControlClasses();
  const size_t makers = sizeof(kMakersTags) / sizeof(kMakersTags[0]);
  ASSERT_EQ(classes.size(), kToolkitRecords + makers);
  EXPECT_STREQ(classes[kToolkitRecords - 1]->m_pfClassTag(), L"mediaplayer");
  for (size_t i = 0; i < makers; i++) {
    const ControlClassInfo* info = classes[kToolkitRecords + i];
    EXPECT_STREQ(info->m_pfClassTag(), kMakersTags[i]) << "record " << kToolkitRecords + i + 1;
    EXPECT_EQ(info->m_pfShutdown, nullptr) << "record " << kToolkitRecords + i + 1;
  }
}

TEST(ControlClasses, TagLookupIsExactAndCaseSensitive) {
  ToolkitWithControls fx;
  struct Case {
    const wchar_t* tag;
    const wchar_t* classTag;  // null: no control
  } cases[] = {
      {L"mygridctrl", L"mygridctrl"}, {L"gridctrl", L"gridctrl"}, {L"Mygridctrl", nullptr},
      {L"MYGRIDCTRL", nullptr},       {L"Gridctrl", nullptr},     {L"mygridctrl ", nullptr},
      {L"mygrid", nullptr},           {L"nosuchtag", nullptr},    {L"", nullptr},
      {L"mytreectrl", L"mytreectrl"}, {L"MyTreeCtrl", nullptr},   {L"treectrl", L"treectrl"},
      {L"Myedit", L"Myedit"},         {L"myedit", nullptr},       {L"MyEdit", nullptr},
      {L"MYEDIT", nullptr},           {L"edit", L"edit"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CControlBase> control(DuiSystem::CreateControlByTag(c.tag, nullptr, nullptr));
    if (!c.classTag) {
      EXPECT_EQ(control, nullptr) << "tag \"" << Utf8(c.tag) << "\"";
      continue;
    }
    ASSERT_NE(control, nullptr) << "tag \"" << Utf8(c.tag) << "\"";
    EXPECT_STREQ(control->GetClassTag(), c.classTag);
  }
  EXPECT_EQ(DuiSystem::CreateControlByTag(nullptr, nullptr, nullptr), nullptr);
}

namespace {
int g_impostorsMade = 0;
CControlBase* MakeImpostorGrid(const wchar_t* tag, HWND hWnd, CDuiObject* parent) {
  if (wcscmp(tag, L"mygridctrl") != 0) return nullptr;
  g_impostorsMade++;
  return new CDuiGridCtrl(hWnd, parent);
}
const wchar_t* ImpostorTag() { return L"mygridctrl"; }
int g_shutdowns = 0;
void CountShutdown() { g_shutdowns++; }
}  // namespace

TEST(ControlClasses, DuplicatesLeaveTheFirstInChargeAndTeardownCallsOnlyShutdownsThatExist) {
  g_impostorsMade = 0;
  g_shutdowns = 0;
  {
    ToolkitWithControls fx;
    auto& classes = DuiSystem::Instance()->GetControlClasses();
    size_t before = classes.size();
    // The same record twice is listed once; a second record of a listed tag is listed, but the
    // first answers every lookup.
    auto* impostor = new ControlClassInfo{&ImpostorTag, &MakeImpostorGrid, &CountShutdown};
    DuiSystem::AddControlClass(impostor);
    DuiSystem::AddControlClass(impostor);
    EXPECT_EQ(classes.size(), before + 1);
    std::unique_ptr<CControlBase> grid(DuiSystem::CreateControlByTag(L"mygridctrl", nullptr, nullptr));
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(dynamic_cast<CDuiMyGridCtrl*>(grid.get()), nullptr);
    EXPECT_EQ(g_impostorsMade, 0);
    // A record without create function is skipped; one with only a shutdown function still
    // gets its call.
    DuiSystem::AddControlClass(new ControlClassInfo{nullptr, nullptr, &CountShutdown});
    EXPECT_EQ(DuiSystem::CreateControlByTag(L"nosuchtag", nullptr, nullptr), nullptr);
    EXPECT_EQ(g_shutdowns, 0);
  }
  EXPECT_EQ(g_shutdowns, 2) << "the two records with a shutdown function, and none of the others";
}
