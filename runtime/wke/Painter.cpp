// GDI+ drawing of the box tree.
#include "runtime/wke/Painter.h"

#include <algorithm>
#include <cmath>

#include "runtime/wke/Dom.h"
#include "runtime/wke/FontCache.h"
#include "runtime/wke/Gdip.h"
#include "runtime/wke/Layout.h"

namespace wke {

using namespace Gdiplus;

namespace {

// Argb holds alpha in the top byte, then red, green and blue; the casts keep the low byte of each
// shift.
Color ToColor(Argb c) { return Color((BYTE)(c >> 24), (BYTE)(c >> 16), (BYTE)(c >> 8), (BYTE)c); }

// The corner diameter is capped at the shorter side, so a radius of 10 on a 100 by 12 box gives 12
// and half-round ends. Near-zero values give a plain rectangle, as arcs of no size cannot be
// drawn.
void RoundedRect(GraphicsPath& path, RectF r, float radius) {
  float d = std::min(radius * 2, std::min(r.Width, r.Height));
  if (d <= 0.5f) {
    path.AddRectangle(r);
    return;
  }
  path.AddArc(r.X, r.Y, d, d, 180, 90);
  path.AddArc(r.X + r.Width - d, r.Y, d, d, 270, 90);
  path.AddArc(r.X + r.Width - d, r.Y + r.Height - d, d, d, 0, 90);
  path.AddArc(r.X, r.Y + r.Height - d, d, d, 90, 90);
  path.CloseFigure();
}

// Picks the colour behind the whole viewport: the root's, else that of a body child, else white. A
// colour with zero alpha counts as not set.
Argb CanvasColor(LayoutBox* root) {
  if (!root) return 0xFFFFFFFF;
  if (root->style->backgroundColor >> 24) return root->style->backgroundColor;
  for (auto& c : root->children)
    if (c->node && c->node->Is(L"body") && (c->style->backgroundColor >> 24)) return c->style->backgroundColor;
  return 0xFFFFFFFF;
}

}  // namespace

// The format is the painter's own clone, or null if no text was ever drawn.
Painter::~Painter() { delete m_format; }

// Fills the viewport even without a root, then shifts the origin so that boxes can be drawn at
// their page coordinates. Clip, transform and modes are put back at the end for the caller.
void Painter::PaintPage(LayoutBox* root, float scrollY, int x, int y, int width, int height) {
  GraphicsState saved = m_g.Save();
  m_g.SetClip(Rect(x, y, width, height), CombineModeIntersect);
  SolidBrush canvas(ToColor(CanvasColor(root)));
  m_g.FillRectangle(&canvas, x, y, width, height);
  m_g.TranslateTransform((REAL)x, (REAL)-scrollY + y);
  m_g.SetSmoothingMode(SmoothingModeAntiAlias);
  m_g.SetTextRenderingHint(TextRenderingHintSystemDefault);
  m_g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
  if (root) PaintBox(root);
  // The scroll indicator is placed in viewport coordinates and must not move with the page.
  m_g.ResetTransform();
  float content = LayoutEngine::ContentHeight(root);
  if (content > height + 1) {
    // A thin scroll indicator on the right edge.
    float thumbH = std::max(24.f, height * height / content);
    // With a height of 600, content of 2400 and scrollY 900, the thumb is 600 * 600 / 2400 = 150
    // high and sits 450 * 900 / 1800 = 225 below the top.
    float thumbY = y + (height - thumbH) * std::min(1.f, scrollY / (content - height));
    SolidBrush thumb(Color(110, 0, 0, 0));
    GraphicsPath path;
    RoundedRect(path, RectF((REAL)(x + width - 7), thumbY + 2, 5, thumbH - 4), 2.5f);
    m_g.FillPath(&thumb, &path);
  }
  m_g.Restore(saved);
}

// Paints colour, then image, then borders, each over the one before. It reads only the style,
// border widths and border box, which is why PaintInlineBoxes can pass a temporary box.
void Painter::PaintBackground(LayoutBox* b) {
  const ComputedStyle& st = *b->style;
  RectF outer(b->x, b->y, b->w, b->h);
  if (outer.Width <= 0 || outer.Height <= 0) return;
  if (st.backgroundColor >> 24) {
    SolidBrush brush(ToColor(st.backgroundColor));
    if (st.borderRadius > 0) {
      GraphicsPath path;
      RoundedRect(path, outer, st.borderRadius);
      m_g.FillPath(&brush, &path);
    } else {
      m_g.FillRectangle(&brush, outer);
    }
  }
  if (!st.backgroundImage.empty()) {
    Image* img = m_images(st.backgroundImage);
    float iw = img ? (float)img->GetWidth() : 0, ih = img ? (float)img->GetHeight() : 0;
    // Also keeps the tile arithmetic below from dividing by zero.
    if (iw >= 1 && ih >= 1) {
      GraphicsState s = m_g.Save();
      if (st.borderRadius > 0) {
        GraphicsPath path;
        RoundedRect(path, outer, st.borderRadius);
        m_g.SetClip(&path, CombineModeIntersect);
      } else {
        // Tiles may start before the box and run past its end, so the clip cuts them at the border
        // box.
        m_g.IntersectClip(outer);
      }
      float ox = b->x + b->border[3], oy = b->y + b->border[0];
      float pw = b->w - b->border[1] - b->border[3], ph = b->h - b->border[0] - b->border[2];
      // A percentage applies to the space left over: 50% in a 200 wide box with a 50 wide image
      // gives 75, which centres it.
      auto place = [](const Length& l, float room) {
        return l.unit == Length::Percent ? room * l.value / 100 : l.value;
      };
      float x0 = ox + place(st.backgroundPosition[0], pw - iw), y0 = oy + place(st.backgroundPosition[1], ph - ih);
      float xStart = x0, yStart = y0, xEnd = x0 + iw, yEnd = y0 + ih;
      if (st.backgroundRepeatX) {
        // Steps back by whole tiles to the first one that covers the left edge. With the box at 0,
        // x0 at 75 and tiles of 50, ceil(1.5) = 2 steps give -25, and a tile still lands on 75.
        xStart = x0 - std::ceil((x0 - b->x) / iw) * iw;
        xEnd = b->x + b->w;
      }
      if (st.backgroundRepeatY) {
        yStart = y0 - std::ceil((y0 - b->y) / ih) * ih;
        yEnd = b->y + b->h;
      }
      int tiles = 0;
      // The cap bounds the time a tiny image can take: a 1 by 1 tile reaches it on an area of 1000
      // by 20. Without repeat, each loop runs once.
      for (float ty = yStart; ty < yEnd && tiles < 20000; ty += ih)
        for (float tx = xStart; tx < xEnd && tiles < 20000; tx += iw, ++tiles)
          m_g.DrawImage(img, RectF(tx, ty, iw, ih));
      m_g.Restore(s);
    }
  }
  const float* bw = b->border;
  bool uniform = bw[0] == bw[1] && bw[1] == bw[2] && bw[2] == bw[3] && st.borderColor[0] == st.borderColor[1] &&
                 st.borderColor[1] == st.borderColor[2] && st.borderColor[2] == st.borderColor[3];
  if (uniform && bw[0] > 0) {
    Pen pen(ToColor(st.borderColor[0]), bw[0]);
    // The pen is centred on its path, so the path lies half a width inside: a border of 4 moves it
    // in by 2 and shrinks each side by 4. The radius shrinks by the same half.
    RectF r(b->x + bw[0] / 2, b->y + bw[0] / 2, b->w - bw[0], b->h - bw[0]);
    if (st.borderRadius > 0) {
      GraphicsPath path;
      RoundedRect(path, r, std::max(0.f, st.borderRadius - bw[0] / 2));
      m_g.DrawPath(&pen, &path);
    } else {
      SmoothingMode mode = m_g.GetSmoothingMode();
      m_g.SetSmoothingMode(SmoothingModeNone);
      for (int i = 0; i < 4; ++i) {  // solid sides as filled rectangles, crisp at any width
        SolidBrush side(ToColor(st.borderColor[i]));
        RectF s = i == 0   ? RectF(b->x, b->y, b->w, bw[0])
                  : i == 1 ? RectF(b->x + b->w - bw[1], b->y, bw[1], b->h)
                  : i == 2 ? RectF(b->x, b->y + b->h - bw[2], b->w, bw[2])
                           : RectF(b->x, b->y, bw[3], b->h);
        m_g.FillRectangle(&side, s);
      }
      m_g.SetSmoothingMode(mode);
    }
  } else {
    // Sides that differ are drawn as straight rectangles, without rounding. Where two meet, the
    // later one covers the corner, so the left side wins both of its corners. A box without
    // borders also comes here and skips all four.
    SmoothingMode mode = m_g.GetSmoothingMode();
    m_g.SetSmoothingMode(SmoothingModeNone);
    for (int i = 0; i < 4; ++i) {
      if (bw[i] <= 0 || !(st.borderColor[i] >> 24)) continue;
      SolidBrush side(ToColor(st.borderColor[i]));
      RectF s = i == 0   ? RectF(b->x, b->y, b->w, bw[0])
                : i == 1 ? RectF(b->x + b->w - bw[1], b->y, bw[1], b->h)
                : i == 2 ? RectF(b->x, b->y + b->h - bw[2], b->w, bw[2])
                         : RectF(b->x, b->y, bw[3], b->h);
      m_g.FillRectangle(&side, s);
    }
    m_g.SetSmoothingMode(mode);
  }
}

void Painter::PaintText(const ComputedStyle& st, const std::wstring& text, float x, float y, float w, float h) {
  const FontInfo& fi = m_fonts.Get(st);
  Font* font = m_fonts.GdiplusFont(fi);
  if (!font) return;
  SolidBrush brush(ToColor(st.color));
  if (!m_format) {
    // GenericTypographic returns an object shared by all of GDI+, so the flags are changed on a
    // clone, made once and kept. Layout has already broken the lines, hence no wrapping here.
    m_format = StringFormat::GenericTypographic()->Clone();
    m_format->SetFormatFlags(m_format->GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces |
                             StringFormatFlagsNoWrap | StringFormatFlagsNoClip);
  }
  m_g.DrawString(text.c_str(), (INT)text.size(), font, PointF(x, y), m_format, &brush);
  if (st.underline) {
    Pen pen(ToColor(st.color), std::max(1.f, fi.pixelSize / 14.f));
    // The line lies below the baseline by a third of the descent, at least one pixel. Its
    // thickness grows with the font: 1 pixel up to size 14, 2 at size 28.
    float uy = y + fi.ascent + std::max(1.f, fi.descent / 3);
    m_g.DrawLine(&pen, x, uy, x + w, uy);
  }
  (void)h;
}

void Painter::PaintInlineBoxes(LayoutBox* block, const LineBox& line) {
  // Inline elements with a background or border: one box per line around their text, grown by
  // their padding and border; outer elements first.
  struct InlineBox {
    Node* element;
    int depth;
    float x0, y0, x1, y1;
  };
  std::vector<InlineBox> boxes;
  for (auto& f : line.fragments) {
    if (f.kind != Fragment::Text) continue;
    // Walks up from the text through its inline ancestors and stops at the block itself or at the
    // first element that is not inline, so nested decorated elements each get a box.
    for (Node* e = f.element; e && e != block->node && e->style && e->style->display == Display::Inline;
         e = e->parent) {
      const ComputedStyle& es = *e->style;
      bool decorated = (es.backgroundColor >> 24) || es.borderWidth[0] > 0 || es.borderWidth[1] > 0 ||
                       es.borderWidth[2] > 0 || es.borderWidth[3] > 0;
      if (!decorated || !es.visible) continue;
      auto it = std::find_if(boxes.begin(), boxes.end(), [&](const InlineBox& ib) { return ib.element == e; });
      if (it == boxes.end()) {
        int depth = 0;
        for (Node* a = e; a; a = a->parent) ++depth;
        boxes.push_back({e, depth, f.x, f.y, f.x + f.w, f.y + f.h});
      } else {
        // The element already has a box from an earlier fragment on this line; it grows to cover
        // both.
        it->x0 = std::min(it->x0, f.x);
        it->y0 = std::min(it->y0, f.y);
        it->x1 = std::max(it->x1, f.x + f.w);
        it->y1 = std::max(it->y1, f.y + f.h);
      }
    }
  }
  // Depth is the distance from the root, so inner backgrounds are painted over those of their
  // ancestors.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const InlineBox& a, const InlineBox& c) { return a.depth < c.depth; });
  for (auto& ib : boxes) {
    const ComputedStyle& es = *ib.element->style;
    LayoutBox decor;
    decor.style = &es;
    for (int i = 0; i < 4; ++i) decor.border[i] = es.borderWidth[i];
    float padT = es.padding[0].Resolve(0), padR = es.padding[1].Resolve(0), padB = es.padding[2].Resolve(0),
          padL = es.padding[3].Resolve(0);
    // Text from 100 to 140 with padding 4 and border 1 on both sides gives x = 95 and w = 50.
    decor.x = ib.x0 - padL - decor.border[3];
    decor.y = ib.y0 - padT - decor.border[0];
    decor.w = ib.x1 - ib.x0 + padL + padR + decor.border[1] + decor.border[3];
    decor.h = ib.y1 - ib.y0 + padT + padB + decor.border[0] + decor.border[2];
    PaintBackground(&decor);
  }
}

// Draws the box, then its children, then its lines, recursing through atomic fragments. A hidden
// box skips only its own drawing, since a descendant may be visible again.
void Painter::PaintBox(LayoutBox* b) {
  const ComputedStyle& st = *b->style;
  if (st.visible) PaintBackground(b);
  if (b->isImage) {
    Image* img = b->node ? m_images(b->node->AttrOr(L"src")) : nullptr;
    if (img && st.visible) {
      RectF r(b->ContentX(), b->ContentY(), b->ContentW(), b->ContentH());
      m_g.DrawImage(img, r);
    }
    return;
  }
  GraphicsState clip = 0;
  bool clipped = st.overflowHidden;
  if (clipped) {
    clip = m_g.Save();
    // Overflow is cut at the inner edge of the border, so the border drawn above stays whole. The
    // rounded clip uses the radius less the border width.
    RectF inner(b->x + b->border[3], b->y + b->border[0], b->w - b->border[1] - b->border[3],
                b->h - b->border[0] - b->border[2]);
    if (st.borderRadius > 0) {
      GraphicsPath path;
      RoundedRect(path, inner, std::max(0.f, st.borderRadius - b->border[0]));
      m_g.SetClip(&path, CombineModeIntersect);
    } else {
      m_g.IntersectClip(inner);
    }
  }
  if (st.display == Display::ListItem && !st.listNone && st.visible) {
    std::wstring marker = st.listDecimal ? std::to_wstring(b->listIndex) + L"." : L"\x2022";
    float firstLineY = b->ContentY();
    const FontInfo& fi = m_fonts.Get(st);
    float w = m_fonts.Width(fi, marker.c_str(), (int)marker.size());
    float lineH = st.lineHeight > 0 ? st.lineHeight : fi.normalLineHeight;
    // The marker ends 0.4 of the font size left of the content, 6 pixels at size 15. It is centred
    // in the first line: with a line height of 24, ascent 13 and descent 3 it starts 4 down.
    PaintText(st, marker, b->ContentX() - w - fi.pixelSize * 0.4f, firstLineY + (lineH - fi.ascent - fi.descent) / 2, w,
              lineH);
  }
  for (auto& c : b->children) PaintBox(c.get());
  for (auto& line : b->lines) {
    // Backgrounds of inline elements come first, so that the text of the line lies on top.
    PaintInlineBoxes(b, line);
    for (auto& f : line.fragments) {
      if (f.kind == Fragment::Atomic) {
        PaintBox(f.box);
        continue;
      }
      if (!f.style->visible) continue;
      PaintText(*f.style, f.text, f.x, f.y, f.w, f.h);
    }
  }
  // Undoes the clip only after all descendants are drawn; images returned earlier, before any
  // state was saved.
  if (clipped) m_g.Restore(clip);
}

}  // namespace wke
