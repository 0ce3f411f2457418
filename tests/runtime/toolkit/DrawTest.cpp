// A small skin drawn into the dialog's back buffer and checked at chosen pixels: fills, alpha,
// nine-grid corners, placement from the right and bottom, hidden controls, image strip frames.
#include <gtest/gtest.h>

#include "TestSkin.h"

using namespace testskin;

namespace {
// Renders small dialogs into their back buffer and reads single pixels to see what was drawn. GDI
// returns a colour with red in the lowest byte, so pixels are first turned into 0xRRGGBB, the
// order the skin's XML uses, and then compared channel by channel with a small tolerance. Each
// change to a control is followed by a new render before the next probe. The images are bitmaps
// made on the spot, and a recording handler stands in for the program where the toolkit asks for
// its skin background.
unsigned Rgb(HDC dc, int x, int y) {
  COLORREF c = GetPixel(dc, x, y);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
// Compares the channels one at a time, so a small difference in red can't pass for a large one in
// blue. With the default tolerance 0x7F7FFF matches 0x8080FF, but 0x7F7FFF and 0x7F7FFA differ by
// 5 in blue and fail.
bool Near(unsigned a, unsigned b, int tolerance = 3) {
  for (int shift = 0; shift < 24; shift += 8)
    if (abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}
}  // namespace

TEST(Drawing, TestSkinAtChosenPixels) {
  // Declared before the fixture and so destroyed after it: the folder object outlives the toolkit
  // that uses its image files.
  TempFolder f;
  // 9 x 9: 3-pixel corners in 0x112233, edges 0x445566, centre 0xAABBCC.
  f.Write(L"nine.bmp", MakeBmp(9, 9, [](int x, int y) {
            bool ex = x < 3 || x >= 6, ey = y < 3 || y >= 6;
            return ex && ey ? 0x112233u : (ex || ey) ? 0x445566u : 0xAABBCCu;
          }));
  // Four frames of 10 x 10: red, green, blue, grey.
  f.Write(L"strip.bmp", MakeBmp(40, 10, [](int x, int) {
            static const unsigned c[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
            return c[x / 10];
          }));
  std::string xml = "<root><res type=\"img\" name=\"nine\" file=\"" + Utf8(f.Path(L"nine.bmp")) +
                    "\"/>"
                    "<res type=\"img\" name=\"strip\" file=\"" +
                    Utf8(f.Path(L"strip.bmp")) + "\"/></root>";
  ToolkitFixture fx(xml);
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"200\" height=\"120\" crbk=\"FFFFFF\"><body>"
      L"<rect name=\"red\" pos=\"10,10,50,50\" crbk=\"FF0000\"/>"
      L"<rect name=\"half\" pos=\"60,10,100,50\" crbk=\"128,0,0,255\" crframe=\"000000\"/>"
      L"<img name=\"nine\" pos=\"110,10,170,70\" image=\"skin:nine\" img-corner=\"3\"/>"
      L"<div pos=\"-40,-40,-0,-0\" crbk=\"00FF00\"><rect name=\"inner\" pos=\"5,5,+10,+10\" crbk=\"0000FF\"/></div>"
      L"<rect name=\"hidden\" pos=\"0,100,20,120\" crbk=\"FF00FF\" show=\"0\"/>"
      L"<button name=\"strip\" pos=\"10,60,40,90\" image=\"skin:strip\"/>"
      L"<img name=\"broken\" pos=\"60,60,100,100\" image=\"skin:nothing\"/>"
      L"</body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(dlg, nullptr);
  HDC dc = dlg->RenderToBackBuffer();
  ASSERT_NE(dc, nullptr);
  // The points follow from the XML. The panel at -40,-40 in a 200 x 120 dialog starts at 160,80,
  // and its child at 5,5 with size 10 covers 165,85 up to but not including 175,95, so 170,90 is
  // blue and 176,96 is green again. Blue at alpha 128 leaves 127 of the white's 255 in red and
  // green, which gives 0x7F7FFF. The nine-grid image spans 110 to 170, so its 3-pixel corners are
  // 110 to 112 and 167 to 169.
  struct Probe {
    int x, y;
    unsigned rgb;
    const char* what;
  } probes[] = {
      {5, 5, 0xFFFFFF, "dialog background"},
      {30, 30, 0xFF0000, "opaque fill"},
      {10, 10, 0xFF0000, "fill's top-left pixel"},
      {50, 30, 0xFFFFFF, "right edge is exclusive"},
      {80, 30, 0x7F7FFF, "half-transparent blue over white"},
      {60, 30, 0x000000, "border"},
      {111, 11, 0x112233, "nine-grid corner keeps its size"},
      {168, 68, 0x112233, "nine-grid far corner"},
      {140, 11, 0x445566, "nine-grid top edge"},
      {140, 40, 0xAABBCC, "nine-grid centre stretched"},
      {162, 82, 0x00FF00, "panel placed from the right and bottom"},
      {170, 90, 0x0000FF, "child at +width"},
      {176, 96, 0x00FF00, "child ends at +10"},
      {10, 110, 0xFFFFFF, "hidden control not drawn"},
      {25, 75, 0xFF0000, "strip frame 0 for the normal state"},
      {80, 80, 0xFFFFFF, "control without its image draws nothing"},
  };
  for (const auto& p : probes)
    EXPECT_TRUE(Near(Rgb(dc, p.x, p.y), p.rgb)) << p.what << ": got " << std::hex << Rgb(dc, p.x, p.y);

  dlg->FindControl(L"red")->SetVisible(FALSE);
  dlg->FindControl(L"hidden")->SetHidden(FALSE);  // still not visible: "show" is 0
  dc = dlg->RenderToBackBuffer();
  EXPECT_TRUE(Near(Rgb(dc, 30, 30), 0xFFFFFF));
  EXPECT_TRUE(Near(Rgb(dc, 10, 110), 0xFFFFFF));
  dlg->FindControl(L"hidden")->SetVisible(TRUE);
  dc = dlg->RenderToBackBuffer();
  EXPECT_TRUE(Near(Rgb(dc, 10, 110), 0xFF00FF));
  DuiSystem::RemoveDuiDialog(dlg);
}

namespace {
// Handler 0 answering the skin-background requests from a stored choice.
struct SkinHandler : RecordingHandler {
  int kind = 1, number = 0, colour = RGB(0, 0, 255);
  CString file;
  // Answers through pointers packed into the message parameters. Message 1 writes the kind to the
  // address in w; message 2 uses w to choose number, colour or file and writes to the address in
  // l, which must point to an int for the first two and to a CString for the third. A result of 1
  // means answered, 0 means not handled.
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM w, LPARAM l) override {
    // Recorded before the checks, so that messages which get no answer are counted too.
    RecordingHandler::OnDuiMessage(uID, name, msg, w, l);
    if (name != L"skin.wnd" || uID != ID_SKIN_WND) return 0;
    if (msg == 1) {
      *reinterpret_cast<int*>(w) = kind;
      return 1;
    }
    if (msg == 2 && (w == 0 || w == 1)) {
      *reinterpret_cast<int*>(l) = w == 0 ? number : colour;
      return 1;
    }
    if (msg == 2 && w == 2) {
      *reinterpret_cast<CString*>(l) = file;
      return 1;
    }
    // Here the values travel the other way: w and l are the new choice itself, not addresses. The
    // colour is replaced only for kind 1.
    if (msg == 3) {
      kind = (int)w;
      if (w == 1) colour = (int)l;
      return 1;
    }
    return 0;
  }
};
}  // namespace

TEST(Drawing, SkinBackgroundComesFromHandlerZero) {
  TempFolder f;
  f.Write(L"bk.bmp", MakeBmp(4, 4, [](int, int) { return 0x00FF00u; }));
  ToolkitFixture fx("<root/>");
  auto* skin = new SkinHandler;
  DuiSystem::RegisterHandler(nullptr, skin, L"", FALSE);  // handler 0, bound to nothing
  const wchar_t* xml =
      L"<?xml version=\"1.0\"?><dlg width=\"60\" height=\"40\" crbk=\"FFFFFF\" skinbk=\"1\" show=\"0\"><body/></dlg>";
  // Kind 1 paints the handler's stored blue and kind 2 the picture file. A file that can't be
  // found, or kind 0, leaves the dialog's own white.
  struct Case {
    int kind;
    CString file;
    unsigned rgb;
  } cases[] = {{1, L"", 0x0000FF}, {2, f.Path(L"bk.bmp"), 0x00FF00}, {2, L"missing.bmp", 0xFFFFFF}, {0, L"", 0xFFFFFF}};
  for (const auto& c : cases) {
    // The choice is set before the dialog is created, and each case gets a new dialog, so no
    // background from the case before can show.
    skin->kind = c.kind;
    skin->file = c.file;
    CDlgBase* dlg = DuiSystem::CreateDuiDialog(xml, nullptr, L"", FALSE, 0, TRUE);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->Create(dlg->GetIDTemplate(), nullptr));
    HDC dc = dlg->RenderToBackBuffer();
    EXPECT_TRUE(Near(Rgb(dc, 30, 20), c.rgb)) << c.kind << ": got " << std::hex << Rgb(dc, 30, 20);
    DuiSystem::RemoveDuiDialog(dlg);
  }
  DuiSystem::SetSkinBackground(1, RGB(1, 2, 3), L"");
  EXPECT_EQ(skin->kind, 1);
  EXPECT_EQ(skin->colour, (int)RGB(1, 2, 3));
  // Exactly one message 3 may have arrived over the whole test: creating and drawing the four
  // dialogs must not send any.
  EXPECT_EQ(skin->Count(L"skin.wnd", 3), 1u);
}

TEST(Drawing, MarkedTextMemoryBitmapAndFade) {
  ToolkitFixture fx("<root/>");
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(
      L"<?xml version=\"1.0\"?><dlg width=\"300\" height=\"60\" crbk=\"FFFFFF\"><body>"
      L"<text name=\"describe\" pos=\"0,0,300,30\" title=\"共有 1234 款软件\" font-size=\"20\" crtext=\"000000\"/>"
      L"<rect name=\"grey\" pos=\"0,30,100,60\" crbk=\"000000\"/>"
      L"</body></dlg>",
      nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(dlg, nullptr);
  // Counts clearly red pixels in the text's strip, the top 30 rows. The limits leave out black,
  // white and faintly tinted edge pixels, so plain black text counts as 0.
  auto countRed = [&](HDC dc) {
    int red = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 300; ++x) {
        unsigned c = Rgb(dc, x, y);
        if ((c >> 16) > 160 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90) ++red;
      }
    return red;
  };
  EXPECT_EQ(countRed(dlg->RenderToBackBuffer()), 0);
  auto* text = dynamic_cast<CDuiText*>(dlg->FindControl(L"describe"));
  ASSERT_NE(text, nullptr);
  text->SetMarkText(L"1234", 0xFFFF0000, 0);
  // The title's characters 0 to 2 are two Chinese characters and a space, so the digits start at
  // 3.
  EXPECT_EQ(text->GetMarkStart(), 3);
  EXPECT_GT(countRed(dlg->RenderToBackBuffer()), 20);
  text->SetMarkText(L"1234", 0xFFFF0000, 5);  // searched from character 5: not found
  // A failed search also clears the earlier mark, so the text is drawn without red again.
  EXPECT_EQ(text->GetMarkStart(), -1);
  EXPECT_EQ(countRed(dlg->RenderToBackBuffer()), 0);

  // The memory bitmap copies what lies beneath the control; the fade blends it at 70 %.
  HDC back = dlg->RenderToBackBuffer();
  CControlBase* grey = dlg->FindControl(L"grey");
  // TRUE says a new bitmap was made, FALSE that the existing one was kept.
  EXPECT_TRUE(grey->PrepareMemoryBitmap(back, 100, 30, TRUE));
  EXPECT_FALSE(grey->PrepareMemoryBitmap(back, 100, 30, TRUE));  // same size: kept
  EXPECT_TRUE(Near(Rgb(grey->GetMemoryDC(), 50, 15), 0x000000));
  // The last two arguments give the transparency in percent at the top and at the bottom. With 30
  // at both ends the white below keeps 77 of 255, which is 0x4D.
  AlphaBlendVerticalFade(back, 200, 30, 100, 30, grey->GetMemoryDC(), 0, 0, 30, 30);
  EXPECT_TRUE(Near(Rgb(back, 250, 45), 0x4D4D4D));  // black at alpha 178 over white
  AlphaBlendVerticalFade(back, 200, 0, 100, 30, grey->GetMemoryDC(), 0, 0, 0, 100);
  // Over 30 rows the fade changes by about 8 a row, so a tolerance of 6 allows for rounding but
  // not for an end that is a whole row off.
  EXPECT_TRUE(Near(Rgb(back, 250, 0), 0x000000, 6));   // top: fully the source
  EXPECT_TRUE(Near(Rgb(back, 250, 29), 0xFFFFFF, 6));  // bottom: nothing of it
  DuiSystem::RemoveDuiDialog(dlg);
}
