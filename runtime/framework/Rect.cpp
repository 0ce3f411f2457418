// CRect operations that are more than one line.
#include "platform/framework/Rect.h"

#include <algorithm>

// Orders, intersects, joins and compares rectangles edge by edge, with the results written into
// the object itself.
void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// Edges 0..10 and 10..20 give left 10 and right 10, so the result is zeroed and false returned.
bool CRect::IntersectRect(const RECT& a, const RECT& b) {
  SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
  if (IsRectEmpty()) {
    SetRectEmpty();
    return false;
  }
  return true;
}

bool CRect::UnionRect(const RECT& a, const RECT& b) {
  CRect ra(a), rb(b);
  // An empty operand is ignored, so its position cannot stretch the union.
  if (ra.IsRectEmpty()) {
    *this = rb;
  } else if (rb.IsRectEmpty()) {
    *this = ra;
  } else {
    SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
  }
  return !IsRectEmpty();
}

bool CRect::operator==(const RECT& rc) const {
  return left == rc.left && top == rc.top && right == rc.right && bottom == rc.bottom;
}
