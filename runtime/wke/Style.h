// Computed styles: the cascade (browser defaults, page sheets by specificity and order, the
// style attribute, !important) and inheritance, for the properties the web view lays out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/wke/Css.h"

namespace wke {

class Document;
struct Node;

enum class Display : uint8_t { None, Block, Inline, InlineBlock, Flex, ListItem };
enum class TextAlign : uint8_t { Left, Center, Right };
enum class Justify : uint8_t { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Align : uint8_t { Stretch, Start, Center, End };
enum class Cursor : uint8_t { Auto, Pointer, Text, Default };

struct Length {
  enum Unit : uint8_t { Px, Percent, Auto, None };
  float value = 0;
  Unit unit = Px;
  bool IsAuto() const { return unit == Auto; }
  bool IsNone() const { return unit == None; }
  float Resolve(float base) const { return unit == Percent ? base * value / 100.f : (unit == Px ? value : 0.f); }
};

using Argb = uint32_t;  // 0xAARRGGBB; alpha 0 is transparent

struct ComputedStyle {
  Display display = Display::Inline;
  Length margin[4];  // top, right, bottom, left
  Length padding[4];
  float borderWidth[4] = {0, 0, 0, 0};
  Argb borderColor[4] = {0, 0, 0, 0};
  float borderRadius = 0;
  Length width{0, Length::Auto}, height{0, Length::Auto}, maxWidth{0, Length::None}, minHeight;
  bool borderBox = false;
  Argb backgroundColor = 0;
  std::wstring backgroundImage;  // absolute URL
  bool backgroundRepeatX = true, backgroundRepeatY = true;
  Length backgroundPosition[2];  // x, y from the padding box's top left (px or %)
  bool overflowHidden = false;
  // flex containers
  bool flexWrap = false;
  bool flexColumn = false;
  float rowGap = 0, columnGap = 0;
  Justify justify = Justify::Start;
  Align alignItems = Align::Stretch;
  float flexGrow = 0;
  // inherited
  Argb color = 0xFF000000;
  std::wstring fontFamily = L"Microsoft YaHei";
  float fontSize = 16;
  int fontWeight = 400;
  bool italic = false;
  float lineHeight = -1;       // px; negative: "normal"
  float lineHeightFactor = 0;  // a unitless line-height, applied to each element's font size
  TextAlign textAlign = TextAlign::Left;
  Cursor cursor = Cursor::Auto;
  bool underline = false;
  bool nowrap = false;
  bool preserveSpace = false;
  bool listNone = false;
  bool listDecimal = false;
  bool visible = true;
};

// Parses "#rgb", "#rrggbb", "rgb()", "rgba()", names and "transparent".
bool ParseColor(const std::wstring& text, Argb& out);

// The style of an anonymous box inside an element: only the inherited properties.
ComputedStyle AnonymousStyle(const ComputedStyle& parent);

class StyleResolver {
 public:
  StyleResolver();
  // Sheets in document order; the resolver does not own them.
  void SetSheets(std::vector<const StyleSheet*> sheets) { m_sheets = std::move(sheets); }
  // Computes the style of every element of the document.
  void ComputeAll(Document& doc);
  // True when some rule depends on :hover, so that hovering needs a new cascade.
  bool UsesHover() const;

 private:
  void Compute(Node* n, const ComputedStyle* parent);
  StyleSheet m_defaults;
  std::vector<const StyleSheet*> m_sheets;
};

}  // namespace wke
