// CPoint: a POINT with the framework's helpers.
#pragma once

#include <windows.h>

class CPoint : public POINT {
 public:
  CPoint() {
    x = 0;
    y = 0;
  }
  CPoint(int px, int py) {
    x = px;
    y = py;
  }
  CPoint(POINT pt) {
    x = pt.x;
    y = pt.y;
  }
  // The point packed in an LPARAM of a mouse message.
  explicit CPoint(LPARAM lParam) {
    x = (short)LOWORD(lParam);
    y = (short)HIWORD(lParam);
  }
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
  bool operator!=(POINT pt) const { return !(*this == pt); }
  CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
  CPoint operator-(POINT pt) const { return CPoint(x - pt.x, y - pt.y); }
};
