// Free helpers of the toolkit that controls call: colour texts, XML attribute access, drawing
// of image frames and nine-grids, text measurement and the vertical alpha fade.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "platform/framework/Afx.h"
// After the framework's windows.h, which it needs.
#include <commctrl.h>

#include "platform/toolkit/GdiPlus.h"

// A colour text: with a comma, decimal "r,g,b" (alpha 255) or "a,r,g,b"; otherwise six hex
// digits RRGGBB (alpha 255; a pair that is not hex gives 0). An empty text gives 0 (no colour).
Gdiplus::ARGB ParseColorText(const wchar_t* text);
Gdiplus::ARGB ParseHexColorText(const wchar_t* text);
// The platform's string-to-integer reading: optional sign, leading digits, 0 when none.
int DuiStringToInt(const wchar_t* text);
// "true" or an integer > 0.
BOOL DuiStringToBool(const wchar_t* text);

// Wide text of an XML attribute (UTF-8 in the document); empty when absent.
CString DuiXmlAttr(const pugi::xml_node& node, const char* name);
CString DuiUtf8ToWide(const char* text, int length = -1);
std::string DuiWideToUtf8(const wchar_t* text);

// Draws frame `frame` of an image strip of `frameCount` frames side by side into dest, scaled.
void DrawImageFrame(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::Rect& dest, int frame = 0,
                    int frameCount = 1);
// Draws one frame as a nine-grid: corners of `corner` pixels stay unscaled, edges and centre
// stretch. cornerX/cornerY larger than half a side are reduced to fit.
void DrawImageFrameNineGrid(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::Rect& dest, int frame,
                            int frameCount, int cornerX, int cornerY);
// The width and height the text takes in the font on one line (no wrapping).
Gdiplus::SizeF MeasureTextPathSize(Gdiplus::Graphics& g, Gdiplus::Font& font, const wchar_t* text);
// Blends the source area onto the destination with a constant alpha that goes from
// 255 × (100 − topPercent) / 100 at the top row to 255 × (100 − bottomPercent) / 100 at the last.
void AlphaBlendVerticalFade(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int topPercent,
                            int bottomPercent);
// A GDI+ string format for an "align"/"valign" pair; trimming by word with an ellipsis.
void DuiMakeStringFormat(Gdiplus::StringFormat& format, UINT align, UINT valign, BOOL wrap);
// "left"/"center"/"right" and "top"/"middle"/"bottom".
UINT DuiParseAlign(const wchar_t* text);
UINT DuiParseVAlign(const wchar_t* text);
// A font kept for the toolkit's life (face, size in pixels, FontStyle bits); never null.
Gdiplus::Font* DuiGetCachedFont(const wchar_t* face, int size, int style);
void DuiClearFontCache();
// A memory device context with a 32-bit top-down DIB section of width x height selected into
// it; DuiFreeMemoryDC releases both (and does nothing for null handles).
BOOL DuiMakeMemoryDC(HDC reference, int width, int height, HDC& dc, HBITMAP& bitmap, HGDIOBJ& oldBitmap);
void DuiFreeMemoryDC(HDC& dc, HBITMAP& bitmap, HGDIOBJ oldBitmap);
// The common controls library, loaded and initialised at its first use (a tooltip, a window
// subclass): no window of the toolkit needs it to show, and loaded at start it costs its code
// and the icons it loads for tooltips (some 1.9 MB under Wine). Null members when it cannot be
// loaded. Any thread.
struct DuiCommonControls {
  BOOL(WINAPI* SetWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) = nullptr;
  BOOL(WINAPI* RemoveWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR) = nullptr;
  LRESULT(WINAPI* DefSubclassProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};
const DuiCommonControls& DuiGetCommonControls();
// Fills rc with the colour: opaque colours through GDI (fast), others blended with GDI+;
// nothing for alpha 0.
void DuiFillRect(HDC hDC, const CRect& rc, Gdiplus::ARGB color);
// A border of `width` pixels inside rc, the same way.
void DuiFrameRect(HDC hDC, const CRect& rc, Gdiplus::ARGB color, int width = 1);
// The GDI font of the same face, pixel size and style bits, kept like the GDI+ fonts.
HFONT DuiGetCachedGdiFont(const wchar_t* face, int size, int style);
// Opaque text with GDI into hDC (clipped to rc): alignment, ellipsis, optional wrapping.
void DuiDrawTextGdi(HDC hDC, const wchar_t* text, const CRect& rc, const wchar_t* face, int size, int style,
                    Gdiplus::ARGB color, UINT align, UINT valign, BOOL wrap);
