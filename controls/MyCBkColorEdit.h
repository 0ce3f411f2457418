// MyCBkColorEdit: the native edit window of a "Myedit" box whose skin gives a background colour
// ("crback"). The host reflects WM_CTLCOLOREDIT to it, and it answers with a brush of that
// colour, so the window's background matches the box drawn around it.
#pragma once

#include "platform/framework/Edit.h"

class MyCBkColorEdit : public CEdit {
 public:
  explicit MyCBkColorEdit(COLORREF color);
  ~MyCBkColorEdit() override;

  // Stores a new colour and makes its brush.
  void SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_crBk; }

  // HBRUSH OnCtlColor(HDC, UINT): the reflected WM_CTLCOLOR of this window.
  HBRUSH CtlColor(HDC hdc, UINT ctlColor) override;

 private:
  COLORREF m_crBk = RGB(255, 255, 255);
  HBRUSH m_brush = nullptr;  // owned: a solid brush of m_crBk
};
