// CRect: a RECT with the framework's helpers; right and bottom are exclusive.
#pragma once

#include "platform/framework/Point.h"
#include "platform/framework/Size.h"

// Adds geometry to the Win32 RECT without adding data, so a rectangle goes straight to calls that
// take a RECT pointer. The constructors fill the edges through SetRect, and the MoveTo methods
// shift them through OffsetRect, which keeps the size. The inline methods store edges unordered,
// so Width and Height can be negative.
class CRect : public RECT {
 public:
  CRect() { SetRectEmpty(); }
  CRect(int l, int t, int r, int b) { SetRect(l, t, r, b); }
  CRect(const RECT& rc) { SetRect(rc.left, rc.top, rc.right, rc.bottom); }
  CRect(POINT topLeft, SIZE size) { SetRect(topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy); }

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Also true for inverted edges; (5, 5, 5, 5) is empty here but not null.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool PtInRect(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
  // Takes a target position, not a distance: (10, 10, 30, 20) moved to (0, 0) becomes (0, 0, 20,
  // 10).
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToX(int x) { OffsetRect(x - left, 0); }
  void MoveToY(int y) { OffsetRect(0, y - top); }
  void InflateRect(int dx, int dy) {
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
  }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  // Nothing stops at zero: a width of 10 deflated by 6 becomes -2, which IsRectEmpty reports as
  // empty.
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void NormalizeRect();
  // Both return whether the result is not empty.
  bool IntersectRect(const RECT& a, const RECT& b);
  bool UnionRect(const RECT& a, const RECT& b);

  bool operator==(const RECT& rc) const;
  bool operator!=(const RECT& rc) const { return !(*this == rc); }
  // Points at this object itself, so a call such as GetClientRect writes its edges in place.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};
