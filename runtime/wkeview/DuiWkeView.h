// CDuiWkeView (tag "wkeview"): the toolkit's web view control over wke.dll. The control draws
// the page into the dialog's back buffer and hands it the mouse; the first web view created
// starts the library, and the class record's shutdown function (wkeShutdown) ends it.
#pragma once

#include "platform/toolkit/ControlBase.h"
#include "platform/wke.h"

class CDuiWkeView : public CControlBase {
  DUI_DECLARE_CONTROL_CLASS(CDuiWkeView, L"wkeview")
 public:
  CDuiWkeView(HWND hWnd, CDuiObject* parent);
  ~CDuiWkeView() override;

  // "url": a page loaded once the view exists (a URL, or a file path of the application folder).
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // The first placing creates the web view; every placing sizes it.
  void SetControlRect(CRect rc) override;
  void Draw(HDC hDC, CRect rcUpdate) override;
  BOOL OnMouseMove(UINT nFlags, CPoint point) override;
  BOOL OnLButtonDown(UINT nFlags, CPoint point) override;
  BOOL OnLButtonUp(UINT nFlags, CPoint point) override;
  BOOL OnMouseLeave() override;
  BOOL OnScroll(BOOL bVertical, UINT nFlags, CPoint point) override;

  // Loading. Before the web view exists the request is kept and made when it is created.
  void LoadFile(const CString& path);
  void Navigate(const CString& url);
  BOOL GoBack();
  // The web view, or null until the control has been placed.
  wkeWebView GetWebView() const { return m_pWebView; }

 private:
  static void __cdecl OnPaintUpdated(wkeWebView view, void* param);
  void Load(const CString& target, BOOL isFile);

  wkeWebView m_pWebView = nullptr;
  CString m_strPending;  // a load asked for before the view existed
  BOOL m_bPendingIsFile = FALSE;
};
