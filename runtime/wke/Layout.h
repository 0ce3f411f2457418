// Layout of a styled document: block boxes, inline lines with breaking (also between Chinese
// characters), inline-blocks, images and flex rows with wrap. Layout measures and places; it
// never draws.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/wke/Style.h"

namespace wke {

class Document;
class FontCache;
struct Node;
struct LayoutBox;

struct Fragment {
  enum Kind { Text, Atomic } kind = Text;
  Node* element = nullptr;  // the element the text belongs to, or the atomic box's element
  const ComputedStyle* style = nullptr;
  std::wstring text;
  float x = 0, y = 0, w = 0, h = 0;  // text: the glyph box (y is baseline - ascent)
  LayoutBox* box = nullptr;          // atomic fragments
};

struct LineBox {
  float y = 0, h = 0;
  std::vector<Fragment> fragments;
};

struct LayoutBox {
  Node* node = nullptr;  // null for an anonymous block around inline content
  const ComputedStyle* style = nullptr;
  bool isImage = false;
  bool inlineContent = false;
  float x = 0, y = 0, w = 0, h = 0;  // the border box, in page coordinates
  float margin[4] = {0, 0, 0, 0}, border[4] = {0, 0, 0, 0}, padding[4] = {0, 0, 0, 0};
  std::vector<std::unique_ptr<LayoutBox>> children;     // block children or flex items
  std::vector<Node*> inlineNodes;                       // inline content, in order
  std::map<Node*, std::unique_ptr<LayoutBox>> atomics;  // inline-blocks and images in it
  std::vector<LineBox> lines;
  int listIndex = 0;                        // 1-based number of a list item
  std::unique_ptr<ComputedStyle> ownStyle;  // anonymous boxes: the inherited part of the parent's

  float ContentX() const { return x + border[3] + padding[3]; }
  float ContentY() const { return y + border[0] + padding[0]; }
  float ContentW() const { return w - border[1] - border[3] - padding[1] - padding[3]; }
  float ContentH() const { return h - border[0] - border[2] - padding[0] - padding[2]; }
};

// Intrinsic size of an image by URL; false while it is unknown (not loaded or failed).
using ImageSizeFn = std::function<bool(const std::wstring& url, int& w, int& h)>;

class LayoutEngine {
 public:
  LayoutEngine(FontCache& fonts, ImageSizeFn imageSize) : m_fonts(fonts), m_imageSize(std::move(imageSize)) {}
  // Builds and lays out the box tree of doc's body for a viewport width; returns the root box.
  std::unique_ptr<LayoutBox> Run(Document& doc, float viewportWidth);
  // The deepest element at a page point, or null.
  static Node* HitTest(LayoutBox* root, float x, float y);
  static float ContentHeight(const LayoutBox* root);

 private:
  std::unique_ptr<LayoutBox> BuildBlock(Node* el);
  void BuildChildren(LayoutBox* box, const std::vector<Node*>& nodes);
  void CollectAtomics(LayoutBox* box, Node* n);
  void ResolveEdges(LayoutBox* b, float cbWidth);
  void Layout(LayoutBox* b, float cbWidth, float x, float y, float forcedW = -1, float forcedH = -1);
  float LayoutInline(LayoutBox* b, float cx, float cy, float width);
  float LayoutFlex(LayoutBox* b, float cx, float cy, float width, float fixedHeight);
  float PreferredWidth(LayoutBox* b, float cbWidth);
  float InlinePreferredWidth(LayoutBox* b, float cbWidth);
  bool ImageSize(LayoutBox* b, float cbWidth, float& w, float& h);

  FontCache& m_fonts;
  ImageSizeFn m_imageSize;
};

}  // namespace wke
