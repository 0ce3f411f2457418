// CDuiMyEdit ("Myedit"): the makers' text box. It draws its frame image, an optional image on
// the left, an optional small image on the right and its text; a native edit window sits over
// the text area only while the user edits. A press on a clickable small image (a strip of four
// frames) is reported like a button's press: message 1, wParam 0, lParam 0, sent while the edit
// window is still open, so the handler reads the text typed so far with CDuiEdit::GetEditText.
// The two release reports carry the control's own id as their message code (wParam 1 on the
// small image, 2 elsewhere, lParam 2). UI thread only.
#pragma once

#include <memory>

#include "platform/toolkit/DuiEdit.h"

class CDuiMyEdit : public CDuiEdit {
  DUI_DECLARE_CONTROL_CLASS(CDuiMyEdit, L"Myedit")
 public:
  CDuiMyEdit(HWND hWnd, CDuiObject* parent);
  ~CDuiMyEdit() override;

  // The base's "title", "font", "image", "img-count", "tip", "pos" and the others, then
  // "password", "multiline", "wantreturn", "autohscroll", "autovscroll", "hscroll", "vscroll",
  // "number", "readonly" (each on for "true" or an integer > 0), "maxchar", "left-image",
  // "small-image", "crtext", "crback", "crtip". E_FAIL for any other name, an empty image
  // reference and an empty "crback".
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;

  int GetControlState() const { return m_controlState; }
  int GetSmallImageState() const { return m_smallImageState; }
  BOOL IsDown() const { return m_down; }
  BOOL IsSmallImageClickable() const { return m_smallImageClickable; }
  BOOL IsBackgroundSet() const { return m_backgroundSet; }
  BOOL IsWantReturn() const { return m_wantReturn; }
  CRect GetTextArea() const { return m_textArea; }
  // The small image's rectangle: its frame size, 2 pixels in from the right, centred.
  CRect GetSmallImageRect() const;
  CEdit* GetEditWindow() const { return m_pEdit; }

  // Operations the dialog and the pages call. Changing the rectangle ends the editing (the
  // typed text stays in the title); disabling destroys the edit window.
  void SetControlRect(CRect rc) override;
  void ShowNativeWindow(BOOL show) override;
  void SetDisable(BOOL disable) override;
  BOOL SetControlFocus(BOOL focus) override;

 protected:
  // Toolkit callbacks, in the order the toolkit calls them.
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL CheckHoverChange(CPoint point) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  // Enter with an edit window open goes to that window; TRUE (consumed) with "wantreturn".
  BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

 private:
  static LRESULT CALLBACK EnterAsImagePressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                                DWORD_PTR owner);
  // An image cut into frames by its proportions (see SetFramedImage).
  struct FramedImage {
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    CSize frame;
    int frameCount = 0;
  };
  // A strip at least three times as wide as high holds four frames; otherwise square frames of
  // the image's height. TRUE for a four-frame strip.
  static BOOL SetFramedImage(FramedImage& image, Gdiplus::Bitmap* bitmap);
  static void DrawFramedImage(Gdiplus::Graphics& g, const FramedImage& image, int x, int y, int frame);
  BOOL IsOnSmallImage(CPoint point) const;
  void ShowEditWindow();
  void HideEditWindow();
  void DestroyEditWindow();
  HFONT GetEditWindowFont();
  void ComputeTextArea();
  void WarnIfOffDialogThread(const wchar_t* what) const;

  BOOL m_wantReturn = TRUE;
  BOOL m_autoHScroll = FALSE;
  BOOL m_autoVScroll = FALSE;
  BOOL m_hScroll = FALSE;
  BOOL m_vScroll = FALSE;
  Gdiplus::ARGB m_clrTip = 0xFF000000;
  BOOL m_backgroundSet = FALSE;  // "crback" given: the box is filled and the edit window painted with it
  FramedImage m_leftImage;
  FramedImage m_smallImage;
  BOOL m_smallImageClickable = FALSE;
  int m_controlState = 0;     // frame of the background image: 0 normal, 1 hover, 2 focused, 3 disabled
  int m_smallImageState = 0;  // frame of the small and left images: 0 normal, 1 hover, 2 down, 3 disabled
  BOOL m_down = FALSE;        // the box has the focus, or the small image is latched down
  CRect m_textArea;           // where the text is drawn and the edit window sits
  // The focus has just come, most likely with the press being handled: that press finds the
  // box as it was before (not down), as if the focus had followed it.
  BOOL m_focusJustGained = FALSE;
};
