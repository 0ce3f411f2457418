// CRect: the operations the toolkit's layout and hit tests rely on.
#include <gtest/gtest.h>

#include "platform/framework/Rect.h"

// Runs one rectangle through the geometry operations in order. The queries leave r alone, but
// OffsetRect and DeflateRect change it in place, so those expectations build on each other.
TEST(CRect, GeometryOperations) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));  // right edge is outside
  EXPECT_FALSE(r.PtInRect(CPoint(10, 70)));
  CRect i;
  EXPECT_TRUE(i.IntersectRect(r, CRect(100, 60, 200, 200)));
  EXPECT_EQ(i, CRect(100, 60, 110, 70));
  // This one ends at y = 10, above r's top of 20, so i loses the earlier intersection and becomes
  // empty.
  EXPECT_FALSE(i.IntersectRect(r, CRect(110, 0, 120, 10)));
  EXPECT_TRUE(i.IsRectEmpty());
  CRect u;
  u.UnionRect(r, CRect(0, 0, 5, 5));
  EXPECT_EQ(u, CRect(0, 0, 110, 70));
  r.OffsetRect(-10, -20);
  EXPECT_EQ(r, CRect(0, 0, 100, 50));
  r.DeflateRect(2, 3);
  EXPECT_EQ(r, CRect(2, 3, 98, 47));
  CRect n(5, 5, 1, 1);
  n.NormalizeRect();
  EXPECT_EQ(n, CRect(1, 1, 5, 5));
  EXPECT_EQ(CPoint((LPARAM)MAKELPARAM(-3, 7)), CPoint(-3, 7));
}
