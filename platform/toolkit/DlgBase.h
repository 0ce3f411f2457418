// CDlgBase: a skinned dialog: a host window made from the dialog template, and the controls of
// a "dlg" file ("base": the frame, "body": the content) drawn into one back buffer with GDI+.
#pragma once

#include <vector>

#include "platform/toolkit/ControlBase.h"

class CDlgBase : public CDialog, public CDuiObject {
 public:
  CDlgBase(UINT nIDTemplate, CWnd* pParent = nullptr);
  ~CDlgBase() override;

  BOOL IsClassTag(const wchar_t* tag) const override;
  const wchar_t* GetClassTag() const override { return L"dlg"; }
  // Window attributes of the "dlg" element: "title", "width", "height", "size" ("w,h"),
  // "min-width", "min-height", "resize", "caption" (drag band height), "crbk", "bkimg",
  // "img-corner", "frame" (border colour), "topmost", "appwin", "show", "tray", "tray-tip" and
  // "skinbk" (the stored skin background applies).
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Reads the "dlg" element: its attributes, then "base" and "body".
  BOOL LoadXml(pugi::xml_node node, BOOL loading = TRUE) override;
  // Parses dialog XML text; FALSE (and a log line) when it is no "dlg" document.
  BOOL LoadXmlContent(const CString& xmlText);

  // "base" controls, then "body" controls, each by its own name and then among its children.
  CControlBase* FindControl(const CString& name);
  CControlBase* FindControl(UINT id);
  CControlBase* FindBaseControl(const CString& name);
  CControlBase* FindBodyControl(const CString& name);
  std::vector<CControlBase*>& GetBaseControls() { return m_vecBaseControl; }
  std::vector<CControlBase*>& GetBodyControls() { return m_vecControl; }
  void AddControl(CControlBase* control, BOOL base = FALSE);
  BOOL RemoveControl(CControlBase* control);

  UINT GetIDTemplate() const { return m_templateId; }
  BOOL IsModal() const { return m_modal; }
  void SetModal(BOOL modal) { m_modal = modal; }
  CString GetTitle() const { return m_strTitle; }
  void SetTitle(const CString& title);
  CSize GetDialogSize() const { return CSize(m_nWidth, m_nHeight); }
  void SetBkColor(Gdiplus::ARGB color);
  BOOL SetBkImage(const CString& image);

  INT_PTR DoModal() override;
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;

  // Redraw of an area (or everything); bNow paints at once instead of at the next WM_PAINT.
  void InvalidateArea(const CRect* rc, BOOL bNow = FALSE);
  // Paints the whole dialog into hDC (the back buffer at client size); tests use it.
  void DrawDialog(HDC hDC, CRect rcUpdate);
  // The back buffer's device context (null before the first paint).
  HDC GetBackBufferDC() const { return m_hBackDC; }
  // Paints every control into the back buffer now and returns it (for drawing checks); that
  // buffer stays until the next paint.
  HDC RenderToBackBuffer();
  // Gives back the back buffer and the controls' cached drawings; the next paint makes them
  // again. Happens on its own once nothing has been painted for kDrawingMemoryIdleMs.
  void ReleaseDrawingMemory();
  static constexpr DWORD kDrawingMemoryIdleMs = 1000;

  // One tooltip window per dialog.
  void SetTooltip(CControlBase* owner, const CString& text, CRect rc, int maxWidth);
  void ClearTooltip();
  CControlBase* GetTooltipOwner() const { return m_pTooltipOwner; }

  void SetFocusControl(CControlBase* control);
  CControlBase* GetFocusControl() const { return m_pFocusControl; }
  // Tab navigation over the visible, enabled tab stops.
  void MoveFocus(BOOL forward);
  CControlBase* GetHoverControl() const { return m_pHoverControl; }
  // Forgets pointers to a control that is being deleted.
  void OnControlRemoved(CControlBase* control);

  // The close message: stops the dialog's timers and ends it.
  void CloseDialog(int result);
  // Performs an "action" text of a control (see the toolkit README); TRUE when known.
  BOOL DoAction(CControlBase* sender, const CString& action);

  // Called by the toolkit while the window is created, after the controls were placed:
  // the root handler's OnInit.
  virtual BOOL OnInitDialog() override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void LayoutControls();
  void EnsureBackBuffer(int width, int height);
  LRESULT OnNcHitTest(CPoint ptScreen);
  void RouteMouse(UINT msg, WPARAM wParam, LPARAM lParam);
  CControlBase* HitTest(CPoint point);
  void ApplySkinBackground();
  void AddTrayIcon(BOOL beside);
  void FinishTrayIcon();

  std::vector<CControlBase*> m_vecBaseControl;
  std::vector<CControlBase*> m_vecControl;
  CString m_strTitle;
  int m_nWidth = 400;
  int m_nHeight = 300;
  int m_nMinWidth = 0;
  int m_nMinHeight = 0;
  int m_nCaptionHeight = 0;
  BOOL m_bResize = FALSE;
  BOOL m_bTopMost = FALSE;
  BOOL m_bAppWin = TRUE;
  BOOL m_bShowWindow = TRUE;
  BOOL m_bTray = FALSE;
  CString m_strTrayTip;
  Gdiplus::ARGB m_clrBk = 0xFFFFFFFF;
  Gdiplus::ARGB m_clrFrame = 0;
  Gdiplus::Bitmap* m_pBkImage = nullptr;
  int m_nBkCorner = 0;

  HDC m_hBackDC = nullptr;
  HBITMAP m_hBackBitmap = nullptr;
  HGDIOBJ m_hBackOldBitmap = nullptr;
  CSize m_sizeBack;
  DWORD m_dwBackUsed = 0;        // tick of the last paint into the back buffer
  BOOL m_bReleaseTimer = FALSE;  // the timer that gives the drawing memory back is running
  BOOL m_bBackPinned = FALSE;    // RenderToBackBuffer's buffer, kept until the next paint

  HWND m_hTooltip = nullptr;
  CControlBase* m_pTooltipOwner = nullptr;
  CControlBase* m_pHoverControl = nullptr;
  CControlBase* m_pCaptureControl = nullptr;
  CControlBase* m_pFocusControl = nullptr;
  BOOL m_bTrackingLeave = FALSE;
  BOOL m_bTrayAdded = FALSE;
  HANDLE m_hTrayThread = nullptr;  // adds the tray icon while the window is set up and shown
  BOOL m_bSkinBackground = FALSE;
  BOOL m_bAnimating = FALSE;
  UINT m_uInstanceMessage = 0;
};
