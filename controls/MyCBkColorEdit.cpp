// MyCBkColorEdit: a solid background brush for the native edit window, made on the UI thread.
#include "controls/MyCBkColorEdit.h"

MyCBkColorEdit::MyCBkColorEdit(COLORREF color) : m_crBk(color), m_brush(CreateSolidBrush(color)) {}

MyCBkColorEdit::~MyCBkColorEdit() {
  if (m_brush) DeleteObject(m_brush);
}

void MyCBkColorEdit::SetBkColor(COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  if (m_brush) DeleteObject(m_brush);
  m_brush = brush;
  m_crBk = color;
  if (m_hWnd) Invalidate();
}

HBRUSH MyCBkColorEdit::CtlColor(HDC hdc, UINT) {
  ::SetBkColor(hdc, m_crBk);
  return m_brush;
}
