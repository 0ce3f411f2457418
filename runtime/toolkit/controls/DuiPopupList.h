// DuiPopupList: the drop-down window of a combo box: a top-level popup under the box listing
// texts, one highlighted under the mouse. A click chooses; a click elsewhere, Escape or losing
// activation closes it. The owner learns the choice through a callback.
#pragma once

#include <functional>
#include <vector>

#include "platform/framework/Afx.h"
#include "platform/toolkit/GdiPlus.h"

class DuiPopupList {
 public:
  DuiPopupList() = default;
  ~DuiPopupList();
  DuiPopupList(const DuiPopupList&) = delete;
  DuiPopupList& operator=(const DuiPopupList&) = delete;

  struct Style {
    CString strFont;
    int nFontSize = 12;
    int nItemHeight = 24;
    Gdiplus::ARGB clrBack = 0xFFFFFFFF;
    Gdiplus::ARGB clrText = 0xFF333333;
    Gdiplus::ARGB clrHover = 0xFFE3F2FD;
    Gdiplus::ARGB clrFrame = 0xFFB0B0B0;
  };

  // Opens the list at rcScreen's bottom-left, rcScreen's width wide (at most maxItems rows
  // high); chosen(index) runs when an item is clicked, closed() whenever the list goes.
  BOOL Open(HWND owner, const CRect& rcScreen, const std::vector<CString>& items, int current, const Style& style,
            std::function<void(int)> chosen, std::function<void()> closed = nullptr, int maxItems = 10);
  void Close();
  BOOL IsOpen() const { return m_hWnd != nullptr; }
  HWND GetHwnd() const { return m_hWnd; }
  int GetHoverIndex() const { return m_nHover; }
  int GetTopIndex() const { return m_nTop; }

 private:
  static LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint(HDC hDC);
  int ItemAt(int y) const;
  void Choose(int index);

  HWND m_hWnd = nullptr;
  std::vector<CString> m_items;
  Style m_style;
  std::function<void(int)> m_chosen;
  std::function<void()> m_closed;
  int m_nHover = -1;
  int m_nTop = 0;
  int m_nRows = 0;
  BOOL m_bClosing = FALSE;
};
