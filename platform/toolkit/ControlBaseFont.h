// CControlBaseFont: a control with a title, a font (size in pixels), an image strip and text
// alignment; the base of buttons, texts and images.
#pragma once

#include "platform/toolkit/ControlBase.h"

class CControlBaseFont : public CControlBase {
 public:
  CControlBaseFont(HWND hWnd, CDuiObject* parent);
  ~CControlBaseFont() override;

  BOOL IsClassTag(const wchar_t* tag) const override;
  const wchar_t* GetClassTag() const override { return L"controlfont"; }
  // Adds "title", "font" (a "font" entry of the resource file, else a face), "font-size",
  // "image", "img-count", "align", "valign", "crtext", "wrap" (and "text" as "title").
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  CSize GetNaturalSize() const override;

  virtual void SetTitle(const CString& title);
  CString GetTitle() const { return m_strTitle; }
  // Stores the title without redraw side effects beyond the drawing (edit boxes override).
  virtual void StoreTitle(const CString& title) { m_strTitle = title; }
  void SetFont(const CString& face, int size = 12, int style = 0);
  CString GetFontFace() const { return m_strFont; }
  int GetFontSize() const { return m_nFontWidth; }
  int GetFontStyle() const { return m_fontStyle; }

  // Set the frame count before the image: the frame width is the image width / count.
  void SetImageCount(int count);
  int GetImageCount() const { return m_nImagePicCount; }
  // "skin:" name of an "img" entry, a file path containing ".", or a numeric resource
  // ("PNG", then "BMP"). FALSE, and no image, when nothing loads.
  virtual BOOL SetImage(const CString& image);
  // Takes ownership of an image already loaded.
  void SetBitmap(Gdiplus::Bitmap* image);
  Gdiplus::Bitmap* GetImage() const { return m_pImage; }
  CSize GetImageFrameSize() const { return m_sizeImage; }

  void SetAlign(UINT align) { m_uAlignment = align; }
  void SetVAlign(UINT valign) { m_uVAlignment = valign; }
  UINT GetAlign() const { return m_uAlignment; }
  UINT GetVAlign() const { return m_uVAlignment; }

  // Draws the title in rc with the control's font, colour and alignment.
  void DrawTitle(Gdiplus::Graphics& g, const CRect& rc, Gdiplus::ARGB color);
  // The same on a device context: opaque text through GDI, no GDI+ graphics made for it.
  void DrawTitle(HDC hDC, const CRect& rc, Gdiplus::ARGB color);
  // Draws frame `frame` of the image over rc (nine-grid when m_nFrameCorner > 0).
  void DrawImage(Gdiplus::Graphics& g, const CRect& rc, int frame);

 protected:
  CString m_strTitle;
  CString m_strFont;      // face; empty: the toolkit's default face
  int m_nFontWidth = 12;  // pixels
  int m_fontStyle = 0;    // Gdiplus::FontStyle bits: 1 bold, 2 italic, 4 underline, 8 strike-out
  UINT m_uAlignment = Align_Left;
  UINT m_uVAlignment = VAlign_Top;
  BOOL m_bWrap = FALSE;
  Gdiplus::ARGB m_clrText = 0xFF333333;
  Gdiplus::Bitmap* m_pImage = nullptr;
  int m_nImagePicCount = 1;
  CSize m_sizeImage;       // one frame
  int m_nFrameCorner = 0;  // "img-corner": nine-grid corner size, 0 stretches
};
