// "pos" forms, colour texts and the control-class list.
#include <gtest/gtest.h>

#include "TestSkin.h"

using namespace testskin;

// Each edge is taken on its own: a plain number counts from the parent's left or top, a minus sign
// (even "-0") from its right or bottom, a percentage is a share of the parent's size, and "|"
// counts from the centre. For "|-50,10,|50,40" the centre is x = 100 + 200 = 300, which gives 250
// to 350. A "+" in the third or fourth place is a width or height added to the left or top edge.
TEST(PlaceByPos, Forms) {
  const CRect parent(100, 50, 500, 250);  // 400 x 200
  struct Case {
    const wchar_t* pos;
    // Used when pos gives two values: "-40,6" starts at 500 - 40 = 460 and ends at 460 + 20 = 480.
    // With a zero size the rectangle runs on to the parent's right and bottom edges instead.
    CSize natural;
    CRect expected;
  } cases[] = {
      {L"", CSize(), CRect(100, 50, 500, 250)},
      {L"10,20,110,70", CSize(), CRect(110, 70, 210, 120)},
      {L"10,20,-10,-20", CSize(), CRect(110, 70, 490, 230)},
      {L"0,0,-0,-0", CSize(), CRect(100, 50, 500, 250)},
      {L"-60,-30,-10,-5", CSize(), CRect(440, 220, 490, 245)},
      {L"25%,50%,75%,100%", CSize(), CRect(200, 150, 400, 250)},
      {L"|-50,10,|50,40", CSize(), CRect(250, 60, 350, 90)},
      {L"5,6,+30,+40", CSize(), CRect(105, 56, 135, 96)},
      {L" 5 , 6 , +30 , +40 ", CSize(), CRect(105, 56, 135, 96)},
      {L"5,6", CSize(20, 10), CRect(105, 56, 125, 66)},
      {L"5,6", CSize(), CRect(105, 56, 500, 250)},
      {L"-40,6", CSize(20, 10), CRect(460, 56, 480, 66)},
      {L"300,10,100,20", CSize(), CRect(400, 60, 400, 70)},  // right before left: empty
      {L"abc,10,20,30", CSize(), CRect(100, 60, 120, 80)},   // malformed value counts as 0
      {L"1,2,3", CSize(), CRect(101, 52, 500, 250)},         // three values: left, top only
  };
  for (const auto& c : cases) EXPECT_EQ(CControlBase::PlaceByPos(c.pos, parent, c.natural), c.expected) << Utf8(c.pos);
}

// A comma selects decimal components, otherwise the text is read as hex pairs. Four components put
// alpha first, so "128,0,0,255" is half-transparent blue, while three get alpha 255 and a missing
// one is 0. "300" keeps its low byte, 300 - 256 = 44 = 0x2C. "#FF0000" splits into "#F", "F0" and
// "00", and the unreadable first pair becomes 0. Only the empty text gives a fully transparent 0.
TEST(ParseColorText, Forms) {
  struct Case {
    const wchar_t* text;
    Gdiplus::ARGB expected;
  } cases[] = {
      {L"255,0,0", 0xFFFF0000},     {L"FF0000", 0xFFFF0000},  {L"ff8000", 0xFFFF8000},
      {L"128,0,0,255", 0x800000FF}, {L"0,0,0,0", 0x00000000}, {L"10,20", 0xFF0A1400},
      {L"#FF0000", 0xFF00F000},  // no number sign: "#F" is not hex
      {L"GG00FF", 0xFF0000FF},      {L"F", 0xFF000000},       {L"", 0},
      {L"300,0,0", 0xFF2C0000},  // components are bytes
  };
  for (const auto& c : cases) EXPECT_EQ(ParseColorText(c.text), c.expected) << Utf8(c.text);
  EXPECT_EQ(ParseHexColorText(L"0000FF"), 0xFF0000FFu);
}

namespace {
// Global because the shutdown callback is a plain function pointer with no context argument; the
// test resets it before it builds a toolkit.
int g_shutdowns = 0;
const wchar_t* ExtraTag() { return L"extra"; }
// Returns null for a tag that is not its own, which is how a factory declines a request.
CControlBase* CreateExtra(const wchar_t* tag, HWND hWnd, CDuiObject* parent) {
  return wcscmp(tag, L"extra") == 0 ? new CDuiText(hWnd, parent) : nullptr;
}
// Claims a tag the toolkit already has, but builds a different type, so a cast of the result shows
// which factory answered.
CControlBase* CreateSecondText(const wchar_t* tag, HWND hWnd, CDuiObject* parent) {
  return wcscmp(tag, L"text") == 0 ? new CDuiRectangle(hWnd, parent) : nullptr;
}
void ExtraShutdown() { ++g_shutdowns; }
ControlClassInfo* g_extra = nullptr;
// Runs while the toolkit is being set up, so it has to be passed to SetProgramControlClasses
// before the fixture is constructed. The pointer is kept in g_extra because the test later looks
// for that same address in the list and adds it a second time.
void RegisterProgram(DuiSystem& s) {
  g_extra = new ControlClassInfo{&ExtraTag, &CreateExtra, &ExtraShutdown};
  s.AddControlClass(g_extra);
}
}  // namespace

// The toolkit lives in an inner block, so its destruction, and with it the shutdown callback, is
// over before the count is checked.
TEST(ControlClasses, ToolkitListThenProgramRecords) {
  g_shutdowns = 0;
  DuiSystem::SetProgramControlClasses(&RegisterProgram);
  {
    ToolkitFixture fx("<root/>");
    const wchar_t* tags[] = {L"div",      L"layout",     L"nativewnd", L"button",     L"imgbtn",   L"chkbtn",
                             L"radiobtn", L"hidebtn",    L"linkbtn",   L"textbtn",    L"listctrl", L"gridctrl",
                             L"treectrl", L"area",       L"frame",     L"imgstr",     L"rect",     L"animateimg",
                             L"scrollv",  L"scrollh",    L"selectbox", L"img",        L"progress", L"slider",
                             L"tabctrl",  L"text",       L"menuitem",  L"edit",       L"richedit", L"combobox",
                             L"activex",  L"webbrowser", L"flash",     L"mediaplayer"};
    auto& list = DuiSystem::Instance()->GetControlClasses();
    // 34 toolkit tags plus the one program record. ASSERT stops the test here on a shorter list,
    // since the loop below indexes it.
    ASSERT_EQ(list.size(), 35u);
    for (size_t i = 0; i < 34; ++i) {
      EXPECT_STREQ(list[i]->m_pfClassTag(), tags[i]);
      // Controls have to be constructible with neither a window nor a parent. The caller owns the
      // result and deletes it.
      CControlBase* c = DuiSystem::CreateControlByTag(tags[i], nullptr, nullptr);
      ASSERT_NE(c, nullptr) << Utf8(tags[i]);
      EXPECT_STREQ(c->GetClassTag(), tags[i]);
      EXPECT_TRUE(c->IsClassTag(tags[i]));
      delete c;
    }
    // Program records come after the toolkit's own, in the last place.
    EXPECT_EQ(list[34], g_extra);
    // Tags match exactly: a different case, a trailing space or an empty text finds nothing.
    for (const wchar_t* wrong : {L"Gridctrl", L"DIV", L"text ", L"", L"myedit"})
      EXPECT_EQ(DuiSystem::CreateControlByTag(wrong, nullptr, nullptr), nullptr) << Utf8(wrong);
    CControlBase* extra = DuiSystem::CreateControlByTag(L"extra", nullptr, nullptr);
    EXPECT_NE(extra, nullptr);
    delete extra;

    DuiSystem::AddControlClass(g_extra);  // the same pointer again: still one entry
    // A record may lack the tag and shutdown functions; the factory alone is enough to be listed.
    auto* second = new ControlClassInfo{nullptr, &CreateSecondText, nullptr};
    DuiSystem::AddControlClass(second);
    // 34 + 1 + 1: the repeated g_extra added nothing. The list is held by reference, so it shows
    // the additions made since.
    EXPECT_EQ(list.size(), 36u);
    CControlBase* text = DuiSystem::CreateControlByTag(L"text", nullptr, nullptr);
    EXPECT_NE(dynamic_cast<CDuiText*>(text), nullptr);  // the first record keeps the tag
    delete text;
    // Every pointer in this record is null. No factory knows the tag "nothing", so the search has
    // to get past this record without calling through it.
    auto* empty = new ControlClassInfo{};
    DuiSystem::AddControlClass(empty);
    EXPECT_EQ(DuiSystem::CreateControlByTag(L"nothing", nullptr, nullptr), nullptr);
  }
  // One call, although g_extra was added twice; the records without a shutdown function are passed
  // over.
  EXPECT_EQ(g_shutdowns, 1);
  // The callback outlives the toolkit instance, so it is cleared here to keep the extra class out
  // of toolkits built by later tests.
  DuiSystem::SetProgramControlClasses(nullptr);
}

TEST(Controls, XmlAttributesTitlesImagesAndChildren) {
  TempFolder f;
  // 40 pixels wide, so four frames of 10 or, after SetImageCount(2), two of 20.
  f.Write(L"strip.bmp", MakeBmp(40, 10, [](int x, int) { return x < 10 ? 0xFF0000u : 0x0000FFu; }));
  std::string xml =
      "<root><res type=\"str\" name=\"greet\" value=\"你好\"/>"
      "<res type=\"img\" name=\"strip\" file=\"" +
      Utf8(f.Path(L"strip.bmp")) +
      "\"/>"
      "<res type=\"font\" name=\"big\" font=\"Tahoma\" size=\"20\" bold=\"true\"/></root>";
  ToolkitFixture fx(xml);
  // The unknown attribute, the missing image and the unknown tag are deliberate: none of them may
  // stop the dialog from being built.
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"200\" height=\"100\"><body>"
      L"<div name=\"box\" pos=\"10,10,-10,-10\" unknown-attr=\"1\">"
      L"<button name=\"b\" image=\"skin:strip\" pos=\"0,0\" title=\"[greet]\" font=\"big\" tip=\"[greet]!\" "
      L"duimsg=\"mouseldown,mousemove\"/>"
      L"<img name=\"nothing\" image=\"skin:missing\" pos=\"0,0,10,10\"/>"
      L"<nosuchtag name=\"skipped\"/>"
      L"</div></body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(dlg, nullptr);
  dlg->RenderToBackBuffer();  // lays out without a window
  auto* b = dynamic_cast<CDuiButton*>(dlg->FindControl(L"b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetTitle(), L"你好");
  // A bracketed name is replaced inside longer text, and the "!" after it stays.
  EXPECT_EQ(b->GetTooltip(), L"你好!");
  EXPECT_EQ(b->GetFontFace(), L"Tahoma");
  EXPECT_EQ(b->GetFontSize(), 20);
  EXPECT_EQ(b->GetFontStyle(), 1);
  EXPECT_EQ(b->GetImageCount(), 4);  // a button's strip has four frames by default
  EXPECT_EQ(b->GetImageFrameSize(), CSize(10, 10));
  EXPECT_EQ(b->GetRect(), CRect(10, 10, 20, 20));  // two-value pos: the frame's size
  EXPECT_TRUE(b->IsEventNotify(MSG_MOUSE_LDOWN));
  // The XML lists only mouseldown and mousemove; mousemove lets the leave message through as well.
  EXPECT_TRUE(b->IsEventNotify(MSG_MOUSE_LEAVE));
  EXPECT_FALSE(b->IsEventNotify(MSG_MOUSE_LUP));
  b->SetImageCount(2);
  EXPECT_EQ(b->GetImageFrameSize(), CSize(20, 10));
  // A failed load drops the previous image instead of keeping it, as the null image below shows.
  EXPECT_FALSE(b->SetImage(L"no-such-file.png"));
  EXPECT_EQ(b->GetImage(), nullptr);
  auto* img = dynamic_cast<CDuiPicture*>(dlg->FindControl(L"nothing"));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->GetImage(), nullptr);
  EXPECT_EQ(dlg->FindControl(L"skipped"), nullptr);
  CControlBase* box = dlg->FindControl(L"box");
  ASSERT_NE(box, nullptr);
  // The button and the picture; the element with the unknown tag left no child behind.
  EXPECT_EQ(box->GetControls().size(), 2u);
  // With id 0 the child is found by its name. The second call returns false because the child is
  // already gone.
  EXPECT_TRUE(box->RemoveChildByIdOrName(0, L"nothing"));
  EXPECT_EQ(dlg->FindControl(L"nothing"), nullptr);
  EXPECT_FALSE(box->RemoveChildByIdOrName(0, L"nothing"));
  // The dialog is removed while the toolkit still exists; fx deletes the toolkit at the end of the
  // scope.
  DuiSystem::RemoveDuiDialog(dlg);
}
