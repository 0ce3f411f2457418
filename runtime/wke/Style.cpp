// The cascade and the property values of the web view's style subset.
#include "runtime/wke/Style.h"

#include <algorithm>
#include <cwctype>

#include "runtime/wke/Dom.h"
#include "runtime/wke/Text.h"

namespace wke {

namespace {

// Computes the final style of each element: the declarations that match a node are gathered,
// sorted by precedence and applied one after another, so the last one applied wins. The built-in
// sheet below is parsed once per resolver and ranks under page rules of the same importance.
// ComputeAll starts at the top of the tree, and Compute finishes an element before its children,
// because they copy inherited values from it. Font size is settled before the other properties,
// since em lengths turn into pixels while a declaration is applied.
const wchar_t kDefaultSheet[] =
    LR"CSS(
html, body, div, p, ul, ol, li, h1, h2, h3, h4, h5, h6, hr, header, footer, section, nav, article,
aside, main, form, pre, blockquote, center, dl, dt, dd, figure, table, tr { display: block; }
head, script, style, title, meta, link, base, noscript, template { display: none; }
li { display: list-item; }
body { margin: 8px; }
p, ul, ol, blockquote, dl, pre { margin-top: 1em; margin-bottom: 1em; }
ul, ol { padding-left: 40px; }
ol { list-style-type: decimal; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
strong, b, th { font-weight: bold; }
em, i { font-style: italic; }
a { color: #0000ee; text-decoration: underline; cursor: pointer; }
hr { border: 1px solid #c0c0c0; margin-top: 0.5em; margin-bottom: 0.5em; }
img, button, input { display: inline-block; }
button { padding: 2px 8px; border: 1px solid #767676; background-color: #efefef; cursor: default;
  font-size: 13px; text-align: center; }
pre { white-space: pre; }
center { text-align: center; }
)CSS";

struct Named {
  const wchar_t* name;
  Argb argb;
};
// ParseColor compares these names with text it has already lower-cased, so an entry with a capital
// letter would never match.
const Named kColors[] = {
    {L"black", 0xFF000000},       {L"white", 0xFFFFFFFF},      {L"red", 0xFFFF0000},       {L"green", 0xFF008000},
    {L"blue", 0xFF0000FF},        {L"yellow", 0xFFFFFF00},     {L"gray", 0xFF808080},      {L"grey", 0xFF808080},
    {L"silver", 0xFFC0C0C0},      {L"orange", 0xFFFFA500},     {L"purple", 0xFF800080},    {L"navy", 0xFF000080},
    {L"teal", 0xFF008080},        {L"maroon", 0xFF800000},     {L"lime", 0xFF00FF00},      {L"aqua", 0xFF00FFFF},
    {L"fuchsia", 0xFFFF00FF},     {L"olive", 0xFF808000},      {L"lightgray", 0xFFD3D3D3}, {L"lightgrey", 0xFFD3D3D3},
    {L"darkgray", 0xFFA9A9A9},    {L"whitesmoke", 0xFFF5F5F5}, {L"gold", 0xFFFFD700},      {L"pink", 0xFFFFC0CB},
    {L"transparent", 0x00000000},
};

// Splits at white space, but not inside parentheses: "1px solid rgb(1, 2, 3)" gives three words.
// An unclosed parenthesis pulls the rest of the string into one word. Blank input gives an empty
// vector, so callers test for that before using w[0].
std::vector<std::wstring> SplitWords(const std::wstring& s) {
  std::vector<std::wstring> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t j = i;
    int depth = 0;
    while (j < s.size() && (depth > 0 || !IsSpace(s[j]))) {
      if (s[j] == L'(') ++depth;
      if (s[j] == L')') --depth;
      ++j;
    }
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// A length in px, % or em (relative to fontSize); "auto" when allowed.
bool ParseLength(const std::wstring& t, float fontSize, Length& out, bool allowAuto = true, bool allowPercent = true) {
  // "1.5em" at font size 20 becomes 30 px, "12pt" becomes 16 px and a bare "12" is 12 px.
  // Percentages stay as they are, because their base is not known here. On false, out is
  // untouched.
  std::wstring v = ToLower(Trim(t));
  if (v == L"auto" && allowAuto) {
    out = {0, Length::Auto};
    return true;
  }
  if (v == L"none") {
    out = {0, Length::None};
    return true;
  }
  wchar_t* end = nullptr;
  float f = wcstof(v.c_str(), &end);
  if (end == v.c_str()) return false;
  // The whole remainder must be a unit: "10 px" leaves " px" and is refused.
  std::wstring unit = end;
  if (unit == L"px" || (unit.empty()))
    out = {f, Length::Px};
  else if (unit == L"%" && allowPercent)
    out = {f, Length::Percent};
  else if (unit == L"em")
    out = {f * fontSize, Length::Px};
  else if (unit == L"rem")
    out = {f * 16, Length::Px};
  else if (unit == L"pt")
    out = {f * 4 / 3, Length::Px};
  else
    return false;
  return true;
}

// For properties stored as plain pixel floats. Percent and auto are refused and yield the
// fallback; callers pass the present value there, so a bad value changes nothing.
float ParsePx(const std::wstring& t, float fontSize, float fallback) {
  Length l;
  if (!ParseLength(t, fontSize, l, false, false)) return fallback;
  return l.value;
}

// The return value says whether the word is a known style, visible whether that style draws a
// line: "none" returns true with visible false.
bool ParseBorderStyle(const std::wstring& w, bool& visible) {
  std::wstring v = ToLower(w);
  if (v == L"solid" || v == L"dashed" || v == L"dotted" || v == L"double") {
    visible = true;
    return true;
  }
  if (v == L"none" || v == L"hidden") {
    visible = false;
    return true;
  }
  return false;
}

// "border", "border-top", ...: width, style and colour in any order.
void ApplyBorder(ComputedStyle& st, const std::wstring& value, int side) {
  // The shorthand starts from defaults, not from the present border: this width, no style, and the
  // text colour as it stands when the declaration is applied.
  float width = 3;  // medium
  bool styled = false;
  Argb color = st.color;
  for (auto& w : SplitWords(value)) {
    bool vis;
    Argb c;
    // Width is tried last: a word that is neither style nor colour goes to ParsePx, which keeps
    // the width so far if it is no length either.
    if (ParseBorderStyle(w, vis))
      styled = vis;
    else if (ParseColor(w, c))
      color = c;
    else
      width = ParsePx(w, st.fontSize, width);
  }
  for (int s = 0; s < 4; ++s) {
    // A negative side means all four.
    if (side >= 0 && s != side) continue;
    // Without a visible style the width is dropped: "2px red" stores 0, "2px solid red" stores 2.
    st.borderWidth[s] = styled ? width : 0;
    st.borderColor[s] = color;
  }
}

// Shorthand with one to four values: top, right, bottom, left.
template <typename F>
void ApplyFour(const std::wstring& value, F&& set) {
  // Calls set once per side with that side's word. "1px 2px 3px" gives top 1px, right and left
  // 2px, bottom 3px; words after the fourth are ignored, and an empty value sets nothing.
  auto w = SplitWords(value);
  if (w.empty()) return;
  std::wstring v[4];
  if (w.size() == 1)
    v[0] = v[1] = v[2] = v[3] = w[0];
  else if (w.size() == 2)
    v[0] = v[2] = w[0], v[1] = v[3] = w[1];
  else if (w.size() == 3)
    v[0] = w[0], v[1] = v[3] = w[1], v[2] = w[2];
  else
    v[0] = w[0], v[1] = w[1], v[2] = w[2], v[3] = w[3];
  for (int i = 0; i < 4; ++i) set(i, v[i]);
}

// The numbers are the indexes of the margin, padding and border arrays. Test for -1 before
// indexing; ApplyBorder would take it to mean all sides.
int SideIndex(const std::wstring& s) {
  if (s == L"top") return 0;
  if (s == L"right") return 1;
  if (s == L"bottom") return 2;
  if (s == L"left") return 3;
  return -1;
}

// Searches a lower-cased copy but cuts from v, so the address keeps its case; ToLower keeps the
// length, so the position fits both. "#fff url(a.png) top" gives "a.png". Without a url( the
// result is empty, which is how "none" clears an image.
std::wstring UrlValue(const std::wstring& v) {
  size_t a = ToLower(v).find(L"url(");
  if (a == std::wstring::npos) return {};
  size_t e = v.find(L')', a);
  if (e == std::wstring::npos) return {};
  return Trim(v.substr(a + 4, e - a - 4));
}

// Repeat, position and (in the shorthand) colour words of the background properties.
void ApplyBackgroundWords(ComputedStyle& st, const std::wstring& value, bool shorthand) {
  // Plain lengths fill x and then y, and a horizontal keyword moves on to y: "left 5px" sets x to
  // 0% and y to 5px. The words must be lower case already.
  int axis = 0;  // the next position value: 0 x, 1 y
  for (auto& w : SplitWords(value)) {
    Argb c;
    Length l;
    // SplitWords keeps url(...) in one piece, so skipping this word keeps its contents from being
    // read as a position or colour.
    if (w.compare(0, 4, L"url(") == 0) continue;
    if (w == L"no-repeat")
      st.backgroundRepeatX = st.backgroundRepeatY = false;
    else if (w == L"repeat")
      st.backgroundRepeatX = st.backgroundRepeatY = true;
    else if (w == L"repeat-x")
      st.backgroundRepeatX = true, st.backgroundRepeatY = false;
    else if (w == L"repeat-y")
      st.backgroundRepeatX = false, st.backgroundRepeatY = true;
    else if (w == L"left" || w == L"right")
      st.backgroundPosition[0] = {w == L"left" ? 0.f : 100.f, Length::Percent}, axis = 1;
    else if (w == L"top" || w == L"bottom")
      st.backgroundPosition[1] = {w == L"top" ? 0.f : 100.f, Length::Percent};
    else if (w == L"center")
      st.backgroundPosition[axis] = {50, Length::Percent}, axis = 1;
    else if (shorthand && ParseColor(w, c))
      st.backgroundColor = c;
    else if (axis < 2 && ParseLength(w, st.fontSize, l, false, true))
      st.backgroundPosition[axis++] = l;
  }
}

// Relative sizes refer to the parent, not to st.fontSize, which an earlier declaration may have
// changed: with a parent of 20, "1.5em" gives 30 and "80%" gives 16. Negative sizes and unknown
// units change nothing.
void ApplyFontSize(ComputedStyle& st, const std::wstring& v, float parentSize) {
  std::wstring k = ToLower(v);
  static const struct {
    const wchar_t* name;
    float px;
  } kw[] = {{L"xx-small", 9}, {L"x-small", 10}, {L"small", 13},   {L"medium", 16},
            {L"large", 18},   {L"x-large", 24}, {L"xx-large", 32}};
  for (auto& e : kw)
    if (k == e.name) {
      st.fontSize = e.px;
      return;
    }
  if (k == L"smaller")
    st.fontSize = parentSize / 1.2f;
  else if (k == L"larger")
    st.fontSize = parentSize * 1.2f;
  else {
    Length l;
    if (ParseLength(k, parentSize, l, false, true) && l.value >= 0)
      st.fontSize = l.unit == Length::Percent ? parentSize * l.value / 100 : l.value;
  }
  // Stops nested relative sizes from running away: 2em on each level, starting from 16, would
  // reach 512 at the fifth.
  if (st.fontSize > 400) st.fontSize = 400;
}

// Writes one declaration over what earlier ones left in st, so calls must come in cascade order
// and with st.fontSize final. Compute handles font-size and font itself and does not pass them
// here. Names are compared exactly; an unknown one changes nothing.
void ApplyDeclaration(ComputedStyle& st, const Declaration& d) {
  const std::wstring& n = d.name;
  std::wstring v = d.value;
  // Keywords are matched in lower case, while v keeps the case of font names and URLs.
  std::wstring lv = ToLower(v);
  Length l;
  Argb c;
  if (n == L"display") {
    if (lv == L"none")
      st.display = Display::None;
    else if (lv == L"block")
      st.display = Display::Block;
    else if (lv == L"inline")
      st.display = Display::Inline;
    else if (lv == L"inline-block")
      st.display = Display::InlineBlock;
    else if (lv == L"flex" || lv == L"inline-flex")
      st.display = Display::Flex;
    else if (lv == L"list-item")
      st.display = Display::ListItem;
  } else if (n == L"margin" || n == L"padding") {
    // Auto is accepted for margins only. A side whose word can't be read keeps its value while the
    // others are still set.
    Length* arr = n == L"margin" ? st.margin : st.padding;
    ApplyFour(v, [&](int i, const std::wstring& w) {
      Length x;
      if (ParseLength(w, st.fontSize, x, n == L"margin")) arr[i] = x;
    });
  } else if (n.compare(0, 7, L"margin-") == 0 || n.compare(0, 8, L"padding-") == 0) {
    bool margin = n[0] == L'm';
    int side = SideIndex(n.substr(margin ? 7 : 8));
    if (side >= 0 && ParseLength(v, st.fontSize, l, margin)) (margin ? st.margin : st.padding)[side] = l;
  } else if (n == L"border") {
    ApplyBorder(st, v, -1);
  } else if (n == L"border-width") {
    ApplyFour(v, [&](int i, const std::wstring& w) { st.borderWidth[i] = ParsePx(w, st.fontSize, st.borderWidth[i]); });
  } else if (n == L"border-color") {
    ApplyFour(v, [&](int i, const std::wstring& w) {
      if (ParseColor(w, c)) st.borderColor[i] = c;
    });
  } else if (n == L"border-style") {
    ApplyFour(v, [&](int i, const std::wstring& w) {
      bool vis;
      if (ParseBorderStyle(w, vis) && !vis)
        st.borderWidth[i] = 0;
      else if (vis && st.borderWidth[i] == 0)
        st.borderWidth[i] = 3;
    });
  } else if (n == L"border-radius") {
    auto w = SplitWords(v);
    if (!w.empty()) st.borderRadius = ParsePx(w[0], st.fontSize, st.borderRadius);
  } else if (n.compare(0, 7, L"border-") == 0) {
    // The border-width, -color, -style and -radius names were caught above, so a side is expected
    // first: "top" alone is that side's shorthand, "top-width" splits into side and part. A name
    // without a side, such as border-collapse, is dropped.
    std::wstring rest = n.substr(7);
    size_t dash = rest.find(L'-');
    int side = SideIndex(rest.substr(0, dash));
    if (side < 0) return;
    std::wstring what = dash == std::wstring::npos ? L"" : rest.substr(dash + 1);
    if (what.empty())
      ApplyBorder(st, v, side);
    else if (what == L"width")
      st.borderWidth[side] = ParsePx(v, st.fontSize, st.borderWidth[side]);
    else if (what == L"color" && ParseColor(v, c))
      st.borderColor[side] = c;
  } else if (n == L"width" || n == L"height" || n == L"max-width" || n == L"min-height") {
    // Auto can be read for width and height only. None always parses, so the next line drops it
    // except for max-width, where it means no limit.
    if (!ParseLength(v, st.fontSize, l, n == L"width" || n == L"height")) return;
    if (l.IsNone() && n != L"max-width") return;
    if (n == L"width")
      st.width = l;
    else if (n == L"height")
      st.height = l;
    else if (n == L"max-width")
      st.maxWidth = l;
    else
      st.minHeight = l;
  } else if (n == L"box-sizing") {
    st.borderBox = lv == L"border-box";
  } else if (n == L"color") {
    if (ParseColor(v, c)) st.color = c;
  } else if (n == L"background-color") {
    if (ParseColor(v, c)) st.backgroundColor = c;
  } else if (n == L"background-image") {
    st.backgroundImage = UrlValue(v);
  } else if (n == L"background-repeat") {
    ApplyBackgroundWords(st, lv, false);
  } else if (n == L"background-position") {
    ApplyBackgroundWords(st, lv, false);
  } else if (n == L"background") {
    // The shorthand also resets what it doesn't mention, so "background: red" removes an earlier
    // image. The resets must come before the words are applied, or they would wipe them out.
    st.backgroundImage = UrlValue(v);
    st.backgroundColor = 0;
    st.backgroundRepeatX = st.backgroundRepeatY = true;
    st.backgroundPosition[0] = st.backgroundPosition[1] = Length();
    ApplyBackgroundWords(st, lv, true);
  } else if (n == L"font-family") {
    st.fontFamily = v;  // the whole list: the font cache takes the first installed family
  } else if (n == L"font-weight") {
    if (lv == L"bold" || lv == L"bolder")
      st.fontWeight = 700;
    else if (lv == L"normal" || lv == L"lighter")
      st.fontWeight = 400;
    else if (iswdigit(lv[0]))
      st.fontWeight = _wtoi(lv.c_str());
  } else if (n == L"font-style") {
    st.italic = lv == L"italic" || lv == L"oblique";
  } else if (n == L"line-height") {
    if (lv == L"normal") {
      // Both fields are needed: a factor left behind would be inherited and give the children a
      // computed height instead of the normal one.
      st.lineHeight = -1;
      st.lineHeightFactor = 0;
      return;
    }
    wchar_t* end = nullptr;
    float f = wcstof(lv.c_str(), &end);
    // A bare number must be caught before ParseLength, which would read 1.5 as pixels. Keeping the
    // factor lets descendants use their own font size: 1.5 is 30 px at size 20 and 15 px in a
    // child of size 10.
    if (end != lv.c_str() && *end == 0) {
      st.lineHeightFactor = f;
      st.lineHeight = f * st.fontSize;
    } else if (ParseLength(lv, st.fontSize, l, false, true)) {
      // A length or percentage is fixed in pixels here, and with the factor cleared children
      // inherit that result: 150% at size 20 passes on 30 px.
      st.lineHeightFactor = 0;
      st.lineHeight = l.unit == Length::Percent ? st.fontSize * l.value / 100 : l.value;
    }
  } else if (n == L"text-align") {
    st.textAlign = lv == L"center"                    ? TextAlign::Center
                   : (lv == L"right" || lv == L"end") ? TextAlign::Right
                                                      : TextAlign::Left;
  } else if (n == L"overflow" || n == L"overflow-x" || n == L"overflow-y") {
    // One flag serves both axes: auto and scroll count as hidden too, and the declaration applied
    // last decides.
    st.overflowHidden = lv != L"visible";
  } else if (n == L"cursor") {
    st.cursor = lv == L"pointer"   ? Cursor::Pointer
                : lv == L"text"    ? Cursor::Text
                : lv == L"default" ? Cursor::Default
                                   : Cursor::Auto;
  } else if (n == L"text-decoration" || n == L"text-decoration-line") {
    st.underline = lv.find(L"underline") != std::wstring::npos;
  } else if (n == L"white-space") {
    // "pre" sets both flags, "nowrap" only the first and "pre-wrap" only the second; other values
    // clear both.
    st.nowrap = lv == L"nowrap" || lv == L"pre";
    st.preserveSpace = lv == L"pre" || lv == L"pre-wrap";
  } else if (n == L"list-style" || n == L"list-style-type") {
    st.listNone = lv.find(L"none") != std::wstring::npos;
    st.listDecimal = lv.find(L"decimal") != std::wstring::npos;
  } else if (n == L"visibility") {
    st.visible = lv != L"hidden";
  } else if (n == L"flex-wrap") {
    st.flexWrap = lv == L"wrap";
  } else if (n == L"flex-direction") {
    st.flexColumn = lv == L"column";
  } else if (n == L"flex-flow") {
    // "nowrap" contains "wrap", so it has to be ruled out separately.
    st.flexWrap = lv.find(L"wrap") != std::wstring::npos && lv.find(L"nowrap") == std::wstring::npos;
    st.flexColumn = lv.find(L"column") != std::wstring::npos;
  } else if (n == L"flex-grow") {
    st.flexGrow = (float)_wtof(lv.c_str());
  } else if (n == L"flex") {
    // Only the first word, the grow factor, is used: "1 0 auto" gives 1.
    auto w = SplitWords(lv);
    if (!w.empty())
      st.flexGrow = w[0] == L"none" || w[0] == L"auto" ? (w[0] == L"auto" ? 1.f : 0.f) : (float)_wtof(w[0].c_str());
  } else if (n == L"gap" || n == L"grid-gap") {
    auto w = SplitWords(v);
    if (w.empty()) return;
    st.rowGap = ParsePx(w[0], st.fontSize, st.rowGap);
    // A single value sets both gaps, so the row gap must be stored before it is copied here.
    st.columnGap = w.size() > 1 ? ParsePx(w[1], st.fontSize, st.columnGap) : st.rowGap;
  } else if (n == L"row-gap") {
    st.rowGap = ParsePx(v, st.fontSize, st.rowGap);
  } else if (n == L"column-gap") {
    st.columnGap = ParsePx(v, st.fontSize, st.columnGap);
  } else if (n == L"justify-content") {
    if (lv == L"center")
      st.justify = Justify::Center;
    else if (lv == L"flex-end" || lv == L"end" || lv == L"right")
      st.justify = Justify::End;
    else if (lv == L"space-between")
      st.justify = Justify::SpaceBetween;
    else if (lv == L"space-around")
      st.justify = Justify::SpaceAround;
    else if (lv == L"space-evenly")
      st.justify = Justify::SpaceEvenly;
    else
      st.justify = Justify::Start;
  } else if (n == L"align-items") {
    if (lv == L"center")
      st.alignItems = Align::Center;
    else if (lv == L"flex-start" || lv == L"start" || lv == L"baseline")
      st.alignItems = Align::Start;
    else if (lv == L"flex-end" || lv == L"end")
      st.alignItems = Align::End;
    else
      st.alignItems = Align::Stretch;
  }
}

// Expects a freshly reset st: fields not copied here keep their initial values. A new inherited
// property must be added to this list, or children will silently fall back to its default.
void InheritFrom(ComputedStyle& st, const ComputedStyle& p) {
  st.color = p.color;
  st.fontFamily = p.fontFamily;
  st.fontSize = p.fontSize;
  st.fontWeight = p.fontWeight;
  st.italic = p.italic;
  // With a factor, the parent's pixel height would be wrong for another font size, so it is
  // withheld until Compute multiplies the factor by the element's own size.
  st.lineHeight = p.lineHeightFactor > 0 ? -1 : p.lineHeight;
  st.lineHeightFactor = p.lineHeightFactor;
  st.textAlign = p.textAlign;
  st.cursor = p.cursor;
  st.nowrap = p.nowrap;
  st.preserveSpace = p.preserveSpace;
  st.listNone = p.listNone;
  st.listDecimal = p.listDecimal;
  st.visible = p.visible;
  // text-decoration is not inherited but is drawn through descendants.
  st.underline = p.underline;
}

// A matching declaration with its sort key. An important page rule gets 1 + 3 = 4, which beats a
// plain style attribute at 2 but loses to an important one at 5. The pointer leads into a sheet or
// Compute's inline list and is needed only during that call.
struct Matched {
  int layer;  // 0 defaults, 1 author, 2 style attribute, +3 when important
  unsigned specificity;
  int order;
  const Declaration* decl;
};

}  // namespace

// Writes out only on success, so a caller's colour survives text that isn't a colour.
bool ParseColor(const std::wstring& text, Argb& out) {
  std::wstring v = ToLower(Trim(text));
  if (v.empty()) return false;
  if (v[0] == L'#') {
    std::wstring h = v.substr(1);
    // Checked first because wcstoul stops at a bad character and still returns a number.
    for (wchar_t ch : h)
      if (!iswxdigit(ch)) return false;
    unsigned long x = wcstoul(h.c_str(), nullptr, 16);
    if (h.size() == 3) {
      // Multiplying by 17 doubles the hex digit: "#1af" becomes 0x11, 0xAA, 0xFF with full alpha.
      unsigned r = (x >> 8) & 0xF, g = (x >> 4) & 0xF, b = x & 0xF;
      out = 0xFF000000 | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
      return true;
    }
    if (h.size() == 6) {
      out = 0xFF000000 | x;
      return true;
    }
    if (h.size() == 8) {
      // Alpha comes last in the text but first in Argb: "#11223380" becomes 0x80112233.
      out = (x >> 8) | ((x & 0xFF) << 24);
      return true;
    }
    return false;
  }
  if (v.compare(0, 3, L"rgb") == 0) {
    size_t open = v.find(L'('), close = v.find(L')');
    if (open == std::wstring::npos || close == std::wstring::npos) return false;
    std::wstring inner = v.substr(open + 1, close - open - 1);
    // Brings "rgb(1,2,3)" and "rgb(1 2 3 / 50%)" to the same list of words. The prefix test above
    // lets rgba() in as well.
    for (auto& ch : inner)
      if (ch == L',' || ch == L'/') ch = L' ';
    auto parts = SplitWords(inner);
    if (parts.size() < 3) return false;
    unsigned comp[3];
    for (int i = 0; i < 3; ++i) {
      float f = (float)_wtof(parts[i].c_str());
      if (parts[i].back() == L'%') f = f * 255 / 100;
      // Clamping keeps a component from spilling into its neighbour when packed: 300 becomes 255,
      // and 50% becomes 127.
      comp[i] = (unsigned)std::clamp(f, 0.f, 255.f);
    }
    float a = 1;
    if (parts.size() > 3) {
      a = (float)_wtof(parts[3].c_str());
      if (parts[3].back() == L'%') a /= 100;
    }
    // Adding a half rounds to the nearest step: 0.5 gives 128.
    unsigned alpha = (unsigned)(std::clamp(a, 0.f, 1.f) * 255 + 0.5f);
    out = alpha << 24 | comp[0] << 16 | comp[1] << 8 | comp[2];
    return true;
  }
  for (auto& c : kColors)
    if (v == c.name) {
      out = c.argb;
      return true;
    }
  return false;
}

ComputedStyle AnonymousStyle(const ComputedStyle& parent) {
  ComputedStyle st;
  InheritFrom(st, parent);
  st.display = Display::Block;
  // InheritFrom withholds the pixel height when there is a factor, and this style doesn't go
  // through Compute. The font size is the parent's, so its height fits.
  st.lineHeight = parent.lineHeight;
  return st;
}

StyleResolver::StyleResolver() { ParseStyleSheet(kDefaultSheet, L"", m_defaults); }

// Only the page sheets are searched; a :hover rule added to the built-in sheet would not be
// noticed here.
bool StyleResolver::UsesHover() const {
  for (const StyleSheet* s : m_sheets)
    for (auto& r : s->rules)
      for (auto& sel : r.selectors)
        if (sel.usesHover) return true;
  return false;
}

void StyleResolver::ComputeAll(Document& doc) {
  // Acts as the parent of the top elements, so they inherit the initial values, such as font size
  // 16.
  ComputedStyle root;
  for (Node* c : doc.Root()->children)
    if (c->IsElement()) Compute(c, &root);
}

void StyleResolver::Compute(Node* n, const ComputedStyle* parent) {
  if (!n->style) n->style = std::make_unique<ComputedStyle>();
  ComputedStyle& st = *n->style;
  // A repeated cascade reuses the object, so everything from the previous run must be reset first.
  st = ComputedStyle();
  InheritFrom(st, *parent);
  std::vector<Matched> matched;
  int order = 0;
  auto collect = [&](const StyleSheet& sheet, int layer) {
    for (auto& rule : sheet.rules) {
      // A rule counts once, with its strongest matching selector: "p, #a" on a p with id a takes
      // the specificity of #a.
      unsigned best = 0;
      bool any = false;
      for (auto& sel : rule.selectors)
        if (SelectorMatches(sel, n)) {
          any = true;
          best = std::max(best, sel.specificity);
        }
      // Runs on across the sheets, so a later sheet wins a tie with an earlier one.
      ++order;
      if (!any) continue;
      for (auto& d : rule.declarations) matched.push_back({layer + (d.important ? 3 : 0), best, order, &d});
    }
  };
  collect(m_defaults, 0);
  for (const StyleSheet* s : m_sheets) collect(*s, 1);
  // The matched entries point into this vector, so it must stay unchanged and alive until the last
  // declaration has been applied.
  std::vector<Declaration> inlineDecls;
  if (const std::wstring* styleAttr = n->Attr(L"style")) {
    inlineDecls = ParseDeclarations(*styleAttr, L"");
    // Specificity can be 0 because the layer alone already puts the attribute above page rules of
    // equal importance.
    for (auto& d : inlineDecls) matched.push_back({2 + (d.important ? 3 : 0), 0, ++order, &d});
  }
  // Ascending, so the winner is applied last. Declarations of one rule can tie on all three keys;
  // the stable sort keeps them as written, so in "margin: 0; margin-top: 5px" the second still
  // takes effect.
  std::stable_sort(matched.begin(), matched.end(), [](const Matched& a, const Matched& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.specificity != b.specificity) return a.specificity < b.specificity;
    return a.order < b.order;
  });
  // Font size first: em lengths of the other properties depend on it.
  for (auto& m : matched)
    if (m.decl->name == L"font-size") ApplyFontSize(st, m.decl->value, parent->fontSize);
  for (auto& m : matched)
    if (m.decl->name == L"font") {
      // "font: bold 14px/1.5 family": size and family are taken.
      for (auto& w : SplitWords(m.decl->value)) {
        if (w == L"bold")
          st.fontWeight = 700;
        else if (w == L"italic")
          st.italic = true;
        else if (iswdigit(w[0]) && w.find_first_of(L"px%emt") != std::wstring::npos) {
          // "14px/1.5" passes on "14px"; without a slash the whole word is taken. A bare number
          // such as 600 doesn't get here, as it has no unit character.
          size_t slash = w.find(L'/');
          ApplyFontSize(st, w.substr(0, slash), parent->fontSize);
        }
      }
    }
  // Must follow the font size passes, whose result it uses, and precede the next loop, where the
  // element's own line-height may replace it.
  if (st.lineHeightFactor > 0) st.lineHeight = st.lineHeightFactor * st.fontSize;
  for (auto& m : matched)
    if (m.decl->name != L"font-size" && m.decl->name != L"font") ApplyDeclaration(st, *m.decl);
  if (n->Is(L"img")) {
    // width and height attributes are presentational hints.
    Length l;
    // Applies only where the cascade left auto, so a size from a sheet beats the attribute. An
    // attribute of "120" means 120 px, and "50%" stays a percentage.
    if (st.width.IsAuto() && n->Attr(L"width") && ParseLength(*n->Attr(L"width"), st.fontSize, l, false)) st.width = l;
    if (st.height.IsAuto() && n->Attr(L"height") && ParseLength(*n->Attr(L"height"), st.fontSize, l, false))
      st.height = l;
  }
  // Comes last because the children inherit from st, which has to be complete.
  for (Node* c : n->children)
    if (c->IsElement()) Compute(c, &st);
}

}  // namespace wke
