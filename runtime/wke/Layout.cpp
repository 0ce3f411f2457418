// Box building and layout: blocks with sibling margin collapsing, inline lines, atomic
// inline-blocks and images, flex rows and columns.
#include "runtime/wke/Layout.h"

#include <algorithm>
#include <cwchar>

#include "runtime/wke/Dom.h"
#include "runtime/wke/FontCache.h"
#include "runtime/wke/Text.h"

namespace wke {

namespace {

// Between characters in these ranges a line may break without a space; LayoutInline cuts its
// segments there.
bool IsCjk(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x3000 && c <= 0x303F) || (c >= 0xAC00 && c <= 0xD7AF);
}
// Closing punctuation never starts a line; opening punctuation never ends one.
bool NoBreakBefore(wchar_t c) { return c && wcschr(L"，。、；：？！）》」』】〉”’,.;:?!)]}%", c) != nullptr; }
// The test for c matters: wcschr finds the terminator when asked for 0, which would count the end
// of the text as punctuation.
bool NoBreakAfter(wchar_t c) { return c && wcschr(L"（《「『【〈“‘([{", c) != nullptr; }

bool ContainsBlock(const Node* n);

// An inline element with a block somewhere inside is itself treated as a block, so blocks never
// end up inside a line. The check recurses through ContainsBlock and stops at subtrees that are
// not displayed.
bool IsBlockLevel(const Node* n) {
  if (!n->IsElement() || !n->style) return false;
  Display d = n->style->display;
  if (d == Display::Block || d == Display::Flex || d == Display::ListItem) return true;
  return d == Display::Inline && !n->Is(L"img") && ContainsBlock(n);
}

bool ContainsBlock(const Node* n) {
  for (const Node* c : n->children)
    if (c->IsElement() && c->style && c->style->display != Display::None && IsBlockLevel(c)) return true;
  return false;
}

// Comments and empty text count as blank; elements do not, even empty ones.
bool IsBlankText(const Node* n) {
  if (n->type == NodeType::Comment) return true;
  if (n->type != NodeType::Text) return false;
  return std::all_of(n->data.begin(), n->data.end(), IsSpace);
}

// The unit that line filling works on: a piece of text that is not split further, an inline-block
// or image, a forced break, or the horizontal edge of an inline element. "ab cd" becomes two Text
// items, "ab " and "cd".
struct Item {
  enum Kind { Text, Atomic, Break, Spacer } kind = Text;
  Node* element = nullptr;
  const ComputedStyle* style = nullptr;
  const FontInfo* font = nullptr;
  std::wstring text;
  float w = 0, h = 0;
  // Already included in w; taken off again when the item ends a line.
  float trailingSpace = 0;
  // Border-box width handed to Layout; negative leaves the width to the style.
  float forcedW = -1;
  LayoutBox* box = nullptr;
};

float LineHeightOf(const ComputedStyle& st, const FontInfo& f) {
  return st.lineHeight > 0 ? st.lineHeight : f.normalLineHeight;
}

}  // namespace

// Builds the whole box tree first, then positions it from the top left corner. Boxes point at the
// nodes and at the styles the nodes own, so the tree must be rebuilt after styles are replaced.
std::unique_ptr<LayoutBox> LayoutEngine::Run(Document& doc, float viewportWidth) {
  Node* html = doc.DocumentElement();
  if (!html || !html->style || html->style->display == Display::None) return nullptr;
  auto root = BuildBlock(html);
  Layout(root.get(), viewportWidth, 0, 0);
  return root;
}

std::unique_ptr<LayoutBox> LayoutEngine::BuildBlock(Node* el) {
  auto b = std::make_unique<LayoutBox>();
  b->node = el;
  b->style = el->style.get();
  if (el->Is(L"img")) {
    b->isImage = true;
    return b;
  }
  // In a flex container each displayed child element becomes an item, inline ones too. Text gets
  // an anonymous box so that it can be an item; blank text makes none.
  if (b->style->display == Display::Flex) {
    for (Node* c : el->children) {
      if (c->IsElement()) {
        if (!c->style || c->style->display == Display::None) continue;
        b->children.push_back(BuildBlock(c));
      } else if (c->type == NodeType::Text && !IsBlankText(c)) {
        auto anon = std::make_unique<LayoutBox>();
        // The box owns this style because no node does; style merely points at it.
        anon->ownStyle = std::make_unique<ComputedStyle>(AnonymousStyle(*b->style));
        anon->style = anon->ownStyle.get();
        BuildChildren(anon.get(), {c});
        b->children.push_back(std::move(anon));
      }
    }
    return b;
  }
  BuildChildren(b.get(), el->children);
  return b;
}

// A box holds either inline nodes or child boxes, not both. For text, div, text the inline runs
// are wrapped, giving three children: anonymous box, div, anonymous box.
void LayoutEngine::BuildChildren(LayoutBox* box, const std::vector<Node*>& nodes) {
  bool anyBlock = false;
  for (Node* n : nodes)
    if (n->IsElement() && n->style && n->style->display != Display::None && IsBlockLevel(n)) anyBlock = true;
  if (!anyBlock) {
    box->inlineContent = true;
    for (Node* n : nodes) {
      if (n->type == NodeType::Comment) continue;
      if (n->IsElement() && (!n->style || n->style->display == Display::None)) continue;
      box->inlineNodes.push_back(n);
      CollectAtomics(box, n);
    }
    return;
  }
  std::vector<Node*> run;
  auto flush = [&]() {
    // White space between two blocks must not produce an empty line, so blank runs are dropped.
    bool content = std::any_of(run.begin(), run.end(), [](Node* n) { return !IsBlankText(n); });
    if (content) {
      auto anon = std::make_unique<LayoutBox>();
      anon->ownStyle = std::make_unique<ComputedStyle>(AnonymousStyle(*box->style));
      anon->style = anon->ownStyle.get();
      // The run has no block-level node, so this call takes the inline branch and the recursion
      // ends there.
      BuildChildren(anon.get(), run);
      box->children.push_back(std::move(anon));
    }
    run.clear();
  };
  for (Node* n : nodes) {
    if (n->IsElement() && (!n->style || n->style->display == Display::None)) continue;
    if (n->IsElement() && IsBlockLevel(n)) {
      flush();
      box->children.push_back(BuildBlock(n));
    } else {
      run.push_back(n);
    }
  }
  // Inline content after the last block is still waiting in run.
  flush();
}

void LayoutEngine::CollectAtomics(LayoutBox* box, Node* n) {
  if (!n->IsElement() || !n->style || n->style->display == Display::None) return;
  // Whatever is not plain inline is laid out as a box of its own and sits in the line as one
  // piece. Its descendants belong to that box, so the search does not go below it.
  if (n->style->display == Display::InlineBlock || n->Is(L"img") || n->style->display != Display::Inline) {
    box->atomics[n] = BuildBlock(n);
    return;
  }
  for (Node* c : n->children) CollectAtomics(box, c);
}

// Indices run top, right, bottom, left. Percentages use the containing width on all four sides.
// Auto margins become 0 here, and Layout shares out the free space afterwards; calling this again
// after Layout would wipe that share.
void LayoutEngine::ResolveEdges(LayoutBox* b, float cbWidth) {
  const ComputedStyle& st = *b->style;
  for (int i = 0; i < 4; ++i) {
    b->margin[i] = st.margin[i].IsAuto() ? 0 : st.margin[i].Resolve(cbWidth);
    b->padding[i] = std::max(0.f, st.padding[i].Resolve(cbWidth));
    b->border[i] = std::max(0.f, st.borderWidth[i]);
  }
}

// A single given side keeps the picture's ratio: 200x100 with width 100 gives 100x50, and a
// maximum width of 80 then makes it 80x40. Without known dimensions the side not given is 0.
bool LayoutEngine::ImageSize(LayoutBox* b, float cbWidth, float& w, float& h) {
  const ComputedStyle& st = *b->style;
  int iw = 0, ih = 0;
  bool known = m_imageSize && b->node && m_imageSize(b->node->AttrOr(L"src"), iw, ih) && iw > 0 && ih > 0;
  bool hasW = !st.width.IsAuto(), hasH = st.height.unit == Length::Px;
  w = hasW ? st.width.Resolve(cbWidth) : (float)iw;
  h = hasH ? st.height.value : (float)ih;
  if (hasW && !hasH) h = known ? w * ih / iw : 0;
  if (hasH && !hasW) w = known ? h * iw / ih : 0;
  if (!st.maxWidth.IsNone()) {
    float mw = st.maxWidth.Resolve(cbWidth);
    if (w > mw) {
      // A height set in the style stays as it is, even if that distorts the picture.
      if (!hasH && w > 0) h = h * mw / w;
      w = mw;
    }
  }
  w = std::max(0.f, w);
  h = std::max(0.f, h);
  return known;
}

// x and y are the corner of the margin box; forcedW and forcedH are border-box sizes, negative for
// none. The width is settled first because the content's height depends on it. A box may be laid
// out several times, and the last call decides its position.
void LayoutEngine::Layout(LayoutBox* b, float cbW, float x, float y, float forcedW, float forcedH) {
  const ComputedStyle& st = *b->style;
  ResolveEdges(b, cbW);
  float hEdges = b->border[1] + b->border[3] + b->padding[1] + b->padding[3];
  float vEdges = b->border[0] + b->border[2] + b->padding[0] + b->padding[2];
  float imgW = 0, imgH = 0;
  if (b->isImage) ImageSize(b, cbW, imgW, imgH);
  float contentW;
  if (forcedW >= 0)
    contentW = forcedW - hEdges;
  else if (b->isImage)
    contentW = imgW;
  else if (!st.width.IsAuto())
    contentW = st.width.Resolve(cbW) - (st.borderBox ? hEdges : 0);
  else
    contentW = cbW - b->margin[1] - b->margin[3] - hEdges;
  // Applies to forced widths too. Images had their limit applied in ImageSize, where the height
  // could follow.
  if (!st.maxWidth.IsNone() && !b->isImage) {
    float mw = st.maxWidth.Resolve(cbW) - (st.borderBox ? hEdges : 0);
    contentW = std::min(contentW, mw);
  }
  contentW = std::max(0.f, contentW);
  // Two auto margins center the box: 300 wide in 800 leaves 500, so 250 on each side. A single one
  // takes it all. An item with a forced width gets none, as its parent does the placing.
  if (forcedW < 0 && (st.margin[1].IsAuto() || st.margin[3].IsAuto())) {
    float free = cbW - contentW - hEdges - b->margin[1] - b->margin[3];
    if (free > 0) {
      if (st.margin[1].IsAuto() && st.margin[3].IsAuto())
        b->margin[1] = b->margin[3] = free / 2;
      else if (st.margin[3].IsAuto())
        b->margin[3] = free;
      else
        b->margin[1] = free;
    }
  }
  b->x = x + b->margin[3];
  b->y = y + b->margin[0];
  b->w = contentW + hEdges;
  float cx = b->ContentX(), cy = b->ContentY();
  float fixedH = -1;
  if (forcedH >= 0)
    fixedH = std::max(0.f, forcedH - vEdges);
  else if (b->isImage)
    fixedH = imgH;
  else if (st.height.unit == Length::Px)
    fixedH = std::max(0.f, st.height.value - (st.borderBox ? vEdges : 0));
  float contentH = 0;
  // Left over from an earlier layout of the same box, lines would pile up.
  b->lines.clear();
  if (b->isImage) {
    contentH = fixedH;
  } else if (b->node && st.display == Display::Flex) {
    contentH = LayoutFlex(b, cx, cy, contentW, fixedH);
  } else if (b->inlineContent) {
    contentH = LayoutInline(b, cx, cy, contentW);
  } else {
    float curY = cy, prevMb = 0;
    bool first = true;
    int counter = 0;
    for (auto& c : b->children) {
      // The top margin is needed before the child is laid out, to collapse it with the bottom
      // margin of the one above.
      ResolveEdges(c.get(), contentW);
      float mt = c->margin[0];
      // Layout adds the child's top margin itself, so it is subtracted here. With margins 20 and
      // 30 the gap is the larger one: top is curY + 30 - 30, and the box lands at curY + 30.
      float top = first ? curY : curY + std::max(prevMb, mt) - mt;
      if (c->style->display == Display::ListItem) c->listIndex = ++counter;
      Layout(c.get(), contentW, cx, top);
      curY = c->y + c->h;
      prevMb = c->margin[2];
      first = false;
    }
    // Margins of the first and last child stay inside the parent; they collapse only between
    // siblings.
    contentH = first ? 0 : curY + prevMb - cy;
  }
  // A fixed height replaces the measured one, and taller content overflows. The minimum comes last
  // and so wins over both.
  if (fixedH >= 0) contentH = fixedH;
  if (st.minHeight.unit == Length::Px) contentH = std::max(contentH, st.minHeight.value - (st.borderBox ? vEdges : 0));
  b->h = contentH + vEdges;
}

// Works in three steps: walk turns the nodes into items, the loop at the end fills lines greedily,
// and flush aligns each full line and stores its fragments. Returns the height of all lines
// together.
float LayoutEngine::LayoutInline(LayoutBox* b, float cx, float cy, float width) {
  const ComputedStyle& blockStyle = *b->style;
  std::vector<Item> items;
  // The flag lives across nodes, so a space that ends one element swallows the space that starts
  // the next.
  bool spaceBefore = true;  // collapses leading white space of the block
  std::function<void(Node*)> walk = [&](Node* n) {
    if (n->type == NodeType::Text) {
      const ComputedStyle* st = n->parent && n->parent->style ? n->parent->style.get() : b->style;
      const FontInfo& font = m_fonts.Get(*st);
      std::wstring s;
      if (st->preserveSpace) {
        s = n->data;
      } else {
        for (wchar_t c : n->data) {
          if (IsSpace(c)) {
            if (!spaceBefore) s += L' ';
            spaceBefore = true;
          } else {
            s += c;
            spaceBefore = false;
          }
        }
      }
      if (s.empty()) return;
      std::vector<int> adv;
      m_fonts.Advances(font, s, adv);
      // The width of characters a up to but not including e, with e greater than a. For advances
      // 5, 12, 16 the range 1 to 3 is 16 - 5 = 11.
      auto widthOf = [&](size_t a, size_t e) { return (float)(adv[e - 1] - (a ? adv[a - 1] : 0)); };
      size_t start = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        wchar_t c = s[i], next = i + 1 < s.size() ? s[i + 1] : 0;
        bool breakHere = false;
        // In preserved text a newline ends the segment and forces a break; the newline itself is
        // not kept.
        if (st->preserveSpace && c == L'\n') {
          Item seg;
          seg.kind = Item::Text;
          seg.element = n->parent;
          seg.style = st;
          seg.font = &font;
          seg.text = s.substr(start, i - start);
          seg.w = i > start ? widthOf(start, i) : 0;
          items.push_back(seg);
          Item br;
          br.kind = Item::Break;
          items.push_back(br);
          start = i + 1;
          continue;
        }
        // Breaks come after the last space of a run, so the space stays with the word before it
        // and can be dropped at a line end.
        if (c == L' ' && next != L' ')
          breakHere = true;
        else if (next && (IsCjk(c) || IsCjk(next)) && !NoBreakBefore(next) && !NoBreakAfter(c) && c != L' ' &&
                 next != L' ')
          breakHere = true;
        if (breakHere || i + 1 == s.size()) {
          Item seg;
          seg.kind = Item::Text;
          seg.element = n->parent;
          seg.style = st;
          seg.font = &font;
          seg.text = s.substr(start, i + 1 - start);
          seg.w = widthOf(start, i + 1);
          // Only the last space of a segment can hang over the line's end.
          if (s[i] == L' ') seg.trailingSpace = widthOf(i, i + 1);
          items.push_back(std::move(seg));
          start = i + 1;
        }
      }
      return;
    }
    if (!n->IsElement() || !n->style || n->style->display == Display::None) return;
    if (n->Is(L"br")) {
      Item br;
      br.kind = Item::Break;
      br.style = n->style.get();
      items.push_back(br);
      // White space right after a break would otherwise indent the new line.
      spaceBefore = true;
      return;
    }
    auto at = b->atomics.find(n);
    if (at != b->atomics.end()) {
      LayoutBox* ab = at->second.get();
      Item it;
      it.kind = Item::Atomic;
      it.element = n;
      it.style = n->style.get();
      it.box = ab;
      ResolveEdges(ab, width);
      // An inline-block without a width shrinks to its content but not beyond the space available.
      // A probe of 120 in a line of 300 gives 120; one of 500 gives 300, less the margins.
      if (ab->style->width.IsAuto() && !ab->isImage)
        it.forcedW = std::max(0.f, std::min(PreferredWidth(ab, width), width - ab->margin[1] - ab->margin[3]));
      // This round only yields the size; flush lays the box out again once its place is known.
      Layout(ab, width, 0, 0, it.forcedW);
      it.w = ab->w + ab->margin[1] + ab->margin[3];
      it.h = ab->h + ab->margin[0] + ab->margin[2];
      items.push_back(it);
      spaceBefore = false;
      return;
    }
    const ComputedStyle& st = *n->style;
    // An inline element's horizontal margin, border and padding take up room in the line as
    // spacers around its content.
    float left = st.margin[3].Resolve(width) + st.borderWidth[3] + st.padding[3].Resolve(width);
    float right = st.margin[1].Resolve(width) + st.borderWidth[1] + st.padding[1].Resolve(width);
    if (left > 0) {
      Item sp;
      sp.kind = Item::Spacer;
      sp.w = left;
      items.push_back(sp);
    }
    for (Node* c : n->children) walk(c);
    if (right > 0) {
      Item sp;
      sp.kind = Item::Spacer;
      sp.w = right;
      items.push_back(sp);
    }
  };
  for (Node* n : b->inlineNodes) walk(n);

  const FontInfo& strutFont = m_fonts.Get(blockStyle);
  float lineY = cy;
  std::vector<Item*> line;
  float lineW = 0;
  // Closes the current line. With forced set an empty line is kept too, so two breaks in a row
  // leave a blank line one text line high.
  auto flush = [&](bool forced) {
    if (line.empty() && !forced) return;
    // Trailing white space does not count at the end of a line.
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
      // A spacer from a closing inline element may follow the text whose trailing space has to go.
      if ((*it)->kind == Item::Spacer) continue;
      if ((*it)->kind == Item::Text && (*it)->trailingSpace > 0) {
        lineW -= (*it)->trailingSpace;
        (*it)->w -= (*it)->trailingSpace;
        (*it)->text.pop_back();
        (*it)->trailingSpace = 0;
      }
      break;
    }
    float asc = 0, desc = 0;
    bool hasText = forced && line.empty();
    for (Item* it : line) {
      if (it->kind == Item::Text && !it->text.empty()) {
        float L = LineHeightOf(*it->style, *it->font);
        // The line height beyond the font's own height is split evenly above and below. A line
        // height of 24 with ascent 12 and descent 4 adds 4 to each, giving 16 and 8.
        float hl = (L - (it->font->ascent + it->font->descent)) / 2;
        asc = std::max(asc, it->font->ascent + hl);
        desc = std::max(desc, it->font->descent + hl);
        hasText = true;
      } else if (it->kind == Item::Atomic) {
        // Inline-blocks and images stand on the baseline with their bottom margin edge, so they
        // add to the ascent alone.
        asc = std::max(asc, it->h);
      }
    }
    // Lines with text are at least as high as the block's own font demands. A line holding just
    // images skips this and gets no gap below them.
    if (hasText) {
      float L = LineHeightOf(blockStyle, strutFont);
      float hl = (L - (strutFont.ascent + strutFont.descent)) / 2;
      asc = std::max(asc, strutFont.ascent + hl);
      desc = std::max(desc, strutFont.descent + hl);
    }
    LineBox lb;
    lb.y = lineY;
    lb.h = asc + desc;
    float baseline = lineY + asc;
    float shift = 0;
    if (blockStyle.textAlign == TextAlign::Center)
      shift = (width - lineW) / 2;
    else if (blockStyle.textAlign == TextAlign::Right)
      shift = width - lineW;
    // A line wider than the block starts at the left edge whatever the alignment.
    shift = std::max(0.f, shift);
    float x = cx + shift;
    for (Item* it : line) {
      if (it->kind == Item::Text) {
        // Neighbouring segments of the same element and style are joined into one fragment. The
        // position check keeps text apart that has a spacer between it.
        Fragment* last = lb.fragments.empty() ? nullptr : &lb.fragments.back();
        if (last && last->kind == Fragment::Text && last->element == it->element && last->style == it->style &&
            last->x + last->w == x) {
          last->text += it->text;
          last->w += it->w;
        } else if (!it->text.empty()) {
          Fragment f;
          f.kind = Fragment::Text;
          f.element = it->element;
          f.style = it->style;
          f.text = it->text;
          f.x = x;
          f.w = it->w;
          f.y = baseline - it->font->ascent;
          f.h = it->font->ascent + it->font->descent;
          lb.fragments.push_back(std::move(f));
        }
      } else if (it->kind == Item::Atomic) {
        // Same width and forced width as in walk, so the size comes out the same and only the
        // position changes.
        Layout(it->box, width, x, baseline - it->h, it->forcedW);
        Fragment f;
        f.kind = Fragment::Atomic;
        f.element = it->element;
        f.style = it->style;
        f.box = it->box;
        f.x = x;
        f.y = baseline - it->h;
        f.w = it->w;
        f.h = it->h;
        lb.fragments.push_back(std::move(f));
      }
      x += it->w;
    }
    lineY += lb.h;
    b->lines.push_back(std::move(lb));
    line.clear();
    lineW = 0;
  };
  for (Item& it : items) {
    if (it.kind == Item::Break) {
      flush(true);
      continue;
    }
    // A lone space neither starts a line nor takes width there.
    if (it.kind == Item::Text && line.empty() && it.text == L" ") continue;
    bool nowrap = it.style && it.style->nowrap;
    // The trailing space may hang out, so "ab " fits wherever "ab" does.
    float need = it.w - it.trailingSpace;
    // The half pixel absorbs rounding. An item wider than the block is put on a line by itself and
    // overflows, as an empty line takes anything.
    if (!nowrap && !line.empty() && lineW + need > width + 0.5f) {
      flush(false);
      if (it.kind == Item::Text && it.text == L" ") continue;
    }
    // items has stopped growing by now, so pointers into it stay valid.
    line.push_back(&it);
    lineW += it.w;
  }
  // Not forced, so a break at the very end of the block adds no blank line.
  flush(false);
  return lineY - cy;
}

// Places the children of a flex container and returns the height of its content. A column goes
// straight down; a row is split into lines, fitted to the width, measured, and then laid out for
// good.
float LayoutEngine::LayoutFlex(LayoutBox* b, float cx, float cy, float W, float fixedH) {
  const ComputedStyle& st = *b->style;
  if (st.flexColumn) {
    float y = cy;
    bool first = true;
    for (auto& c : b->children) {
      if (!first) y += st.rowGap;
      first = false;
      ResolveEdges(c.get(), W);
      float fw = -1;
      // Without stretching, an item of automatic width is only as wide as its content wants.
      if (st.alignItems != Align::Stretch && c->style->width.IsAuto())
        fw = std::min(PreferredWidth(c.get(), W), W - c->margin[1] - c->margin[3]);
      Layout(c.get(), W, cx, y, fw);
      float outer = c->w + c->margin[1] + c->margin[3];
      float dx = st.alignItems == Align::Center ? (W - outer) / 2 : st.alignItems == Align::End ? W - outer : 0;
      // The offset is known only once the item has been laid out, so an item that is not at the
      // left is laid out again.
      if (dx > 0) Layout(c.get(), W, cx + dx, y, fw);
      y = c->y + c->h + c->margin[2];
    }
    return y - cy;
  }
  struct FlexItem {
    LayoutBox* box;
    float baseW;
    float outerW() const { return baseW + box->margin[1] + box->margin[3]; }
  };
  std::vector<FlexItem> items;
  for (auto& c : b->children) {
    LayoutBox* ib = c.get();
    ResolveEdges(ib, W);
    float hE = ib->border[1] + ib->border[3] + ib->padding[1] + ib->padding[3];
    float base;
    if (!ib->style->width.IsAuto()) {
      // base is a border-box width throughout, because it is later passed to Layout as the forced
      // width.
      base = ib->style->width.Resolve(W) + (ib->style->borderBox ? 0 : hE);
    } else if (ib->isImage) {
      float iw, ih;
      ImageSize(ib, W, iw, ih);
      base = iw + hE;
    } else {
      base = PreferredWidth(ib, W);
    }
    if (!ib->style->maxWidth.IsNone())
      base = std::min(base, ib->style->maxWidth.Resolve(W) + (ib->style->borderBox ? 0 : hE));
    items.push_back({ib, std::max(0.f, base)});
  }
  std::vector<std::vector<FlexItem*>> lines;
  float used = 0;
  for (auto& it : items) {
    // With a width of 300, a gap of 10 and items of 140, two fit (290); the third would need 440
    // and opens a new line.
    if (lines.empty() || (st.flexWrap && !lines.back().empty() && used + st.columnGap + it.outerW() > W + 0.5f)) {
      lines.emplace_back();
      used = 0;
    } else if (!lines.back().empty()) {
      used += st.columnGap;
    }
    lines.back().push_back(&it);
    used += it.outerW();
  }
  float lineY = cy;
  bool firstLine = true;
  for (auto& line : lines) {
    if (!firstLine) lineY += st.rowGap;
    firstLine = false;
    size_t n = line.size();
    float sum = st.columnGap * (n - 1), baseSum = 0, grow = 0;
    for (auto* it : line) {
      sum += it->outerW();
      baseSum += it->baseW;
      grow += it->box->style->flexGrow;
    }
    float free = W - sum;
    // Free space goes out by flexGrow: 100 left over with factors 1 and 3 adds 25 and 75. Nothing
    // is then left for justify to spread.
    if (free > 0 && grow > 0) {
      for (auto* it : line) it->baseW += free * it->box->style->flexGrow / grow;
      free = 0;
    } else if (free < 0 && baseSum > 0) {
      // Items shrink in proportion to their base width: 60 too much over bases 200 and 100 leaves
      // 160 and 80.
      float over = -free;
      for (auto* it : line) it->baseW = std::max(0.f, it->baseW - over * it->baseW / baseSum);
      free = 0;
    }
    float lineH = 0;
    std::vector<float> heights;
    for (auto* it : line) {
      // First pass at the final width, to learn the natural heights; the line's height must be
      // known before items can be aligned or stretched.
      Layout(it->box, W, 0, 0, it->baseW);
      float h = it->box->h + it->box->margin[0] + it->box->margin[2];
      heights.push_back(h);
      lineH = std::max(lineH, h);
    }
    // A single line fills a container of fixed height, so alignment works against the container
    // and not just the tallest item.
    if (fixedH >= 0 && lines.size() == 1) lineH = std::max(lineH, fixedH);
    float off = 0, between = st.columnGap;
    switch (st.justify) {
      case Justify::Start:
        break;
      case Justify::Center:
        off = free / 2;
        break;
      case Justify::End:
        off = free;
        break;
      case Justify::SpaceBetween:
        // A lone item has no gap to widen, and dividing by n - 1 would divide by zero.
        if (n > 1) between += free / (n - 1);
        break;
      case Justify::SpaceAround:
        // Each item gets half its share on either side: 60 free among three items starts at 10 and
        // widens the gaps by 20.
        off = free / (2 * n);
        between += free / n;
        break;
      case Justify::SpaceEvenly:
        off = free / (n + 1);
        between += free / (n + 1);
        break;
    }
    float x = cx + std::max(0.f, off);
    for (size_t i = 0; i < n; ++i) {
      LayoutBox* ib = line[i]->box;
      float forcedH = -1, dy = 0;
      // Only items whose height is automatic stretch; images keep their proportions. The margins
      // come off because the forced height is that of the border box.
      if (st.alignItems == Align::Stretch && ib->style->height.IsAuto() && !ib->isImage)
        forcedH = lineH - ib->margin[0] - ib->margin[2];
      else if (st.alignItems == Align::Center)
        dy = (lineH - heights[i]) / 2;
      else if (st.alignItems == Align::End)
        dy = lineH - heights[i];
      Layout(ib, W, x, lineY + dy, line[i]->baseW, forcedH);
      x += line[i]->outerW() + between;
    }
    lineY += lineH;
  }
  return lineY - cy;
}

float LayoutEngine::InlinePreferredWidth(LayoutBox* b, float cbWidth) {
  // Lays the content out on one unbounded line (breaking only at <br>) and measures it.
  LayoutBox probe;
  probe.style = b->style;
  probe.inlineNodes = b->inlineNodes;
  // The probe borrows the atomic boxes, which have a single owner; they must be swapped back
  // before returning or the real layout would not find them.
  probe.atomics.swap(b->atomics);
  probe.inlineContent = true;
  const float kUnbounded = 1e6f;
  ComputedStyle noWrap = *b->style;
  // Centered or right-aligned text would be shifted across the huge line and measured far too
  // wide.
  noWrap.textAlign = TextAlign::Left;
  probe.style = &noWrap;
  LayoutInline(&probe, 0, 0, kUnbounded);
  float widest = 0;
  for (auto& l : probe.lines)
    for (auto& f : l.fragments) widest = std::max(widest, f.x + f.w);
  b->atomics.swap(probe.atomics);
  (void)cbWidth;
  return widest;
}

// Gives the border-box width the content would like, without margins. It leaves the box's margins
// resolved, and callers read them right after the call to add them.
float LayoutEngine::PreferredWidth(LayoutBox* b, float cbWidth) {
  const ComputedStyle& st = *b->style;
  ResolveEdges(b, cbWidth);
  float hE = b->border[1] + b->border[3] + b->padding[1] + b->padding[3];
  if (!st.width.IsAuto()) return st.width.Resolve(cbWidth) + (st.borderBox ? 0 : hE);
  float content = 0;
  if (b->isImage) {
    float iw, ih;
    ImageSize(b, cbWidth, iw, ih);
    return iw + hE;
  }
  if (b->inlineContent) {
    content = InlinePreferredWidth(b, cbWidth);
  } else if (b->node && st.display == Display::Flex && !st.flexColumn) {
    bool first = true;
    for (auto& c : b->children) {
      // In a row the items stand side by side, so widths, margins and gaps add up. Elsewhere the
      // widest child decides.
      content += PreferredWidth(c.get(), cbWidth) + c->margin[1] + c->margin[3] + (first ? 0 : st.columnGap);
      first = false;
    }
  } else {
    for (auto& c : b->children)
      content = std::max(content, PreferredWidth(c.get(), cbWidth) + c->margin[1] + c->margin[3]);
  }
  if (!st.maxWidth.IsNone()) content = std::min(content, st.maxWidth.Resolve(cbWidth) - (st.borderBox ? hE : 0));
  ResolveEdges(b, cbWidth);
  return content + hE;
}

// Finds the deepest element at a point, looking through children and fragments from last to first
// so that later ones win. Children reaching outside their parent can still be hit, unless the
// parent hides its overflow.
Node* LayoutEngine::HitTest(LayoutBox* b, float x, float y) {
  if (!b) return nullptr;
  bool inside = x >= b->x && x < b->x + b->w && y >= b->y && y < b->y + b->h;
  if (b->style->overflowHidden && !inside) return nullptr;
  for (auto it = b->children.rbegin(); it != b->children.rend(); ++it)
    if (Node* n = HitTest(it->get(), x, y)) return n;
  for (auto& line : b->lines) {
    if (y < line.y || y >= line.y + line.h) continue;
    for (auto f = line.fragments.rbegin(); f != line.fragments.rend(); ++f) {
      if (f->kind == Fragment::Atomic) {
        if (Node* n = HitTest(f->box, x, y)) return n;
      } else if (x >= f->x && x < f->x + f->w) {
        return f->element;
      }
    }
  }
  // An anonymous box has no node and yields null here, so the search goes on in its parent, which
  // can answer with its own element.
  return inside ? b->node : nullptr;
}

// root->y already includes the top margin, so only the bottom one is added.
float LayoutEngine::ContentHeight(const LayoutBox* root) { return root ? root->y + root->h + root->margin[2] : 0; }

}  // namespace wke
