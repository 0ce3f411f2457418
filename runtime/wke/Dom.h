// The document tree of a page: elements, text and comments, owned by their document.
// Nodes are never freed before the document: scripts may keep references to detached nodes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wke {

struct ComputedStyle;
class Document;

enum class NodeType { Document, Element, Text, Comment };

struct Node {
  NodeType type = NodeType::Element;
  std::wstring tag;   // lower case, elements only
  std::wstring data;  // text and comments
  std::vector<std::pair<std::wstring, std::wstring>> attrs;
  Node* parent = nullptr;
  std::vector<Node*> children;
  Document* doc = nullptr;
  int serial = 0;
  bool hovered = false;
  std::unique_ptr<ComputedStyle> style;

  bool IsElement() const { return type == NodeType::Element; }
  bool Is(const wchar_t* name) const { return IsElement() && tag == name; }
  const std::wstring* Attr(const std::wstring& name) const;
  std::wstring AttrOr(const std::wstring& name, const std::wstring& fallback = L"") const;
  void SetAttr(const std::wstring& name, const std::wstring& value);
  void RemoveAttr(const std::wstring& name);
  bool HasClass(const std::wstring& cls) const;
  std::vector<std::wstring> Classes() const;
  std::wstring TextContent() const;
  int IndexInParent() const;
};

class Document {
 public:
  // Deeper trees are not built: style, layout and drawing recurse along the tree.
  static constexpr int kMaxDepth = 256;

  Document();
  Node* Root() { return m_root; }
  Node* NewElement(const std::wstring& tag);
  Node* NewText(const std::wstring& text);
  Node* NewComment(const std::wstring& text);
  Node* DocumentElement();
  Node* Head();
  Node* Body();
  std::wstring Title();

  // Tree changes; each bumps the version so that style and layout are rebuilt.
  void AppendChild(Node* parent, Node* child);
  void InsertBefore(Node* parent, Node* child, Node* before);
  void RemoveChild(Node* child);
  void RemoveAllChildren(Node* parent);
  void Changed() { ++m_version; }
  unsigned Version() const { return m_version; }

  Node* FindById(const std::wstring& id);
  // Elements in tree order below (not including) from.
  void CollectElements(Node* from, std::vector<Node*>& out);

 private:
  Node* NewNode(NodeType type);
  std::vector<std::unique_ptr<Node>> m_pool;
  Node* m_root = nullptr;
  unsigned m_version = 1;
  int m_nextSerial = 1;
};

// Parses a whole page into doc, making html, head and body when the source lacks them.
void ParseHtml(Document& doc, const std::wstring& source);
// Parses a fragment (innerHTML) and appends its nodes to parent.
void ParseHtmlFragment(Document& doc, Node* parent, const std::wstring& source);
std::wstring SerializeChildren(const Node* node);

}  // namespace wke
