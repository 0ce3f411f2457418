// Style sheets of the web view: parsing rules and declarations, and matching selectors.
// Selectors: type, *, .class, #id, [attr], [attr=value], :hover, :first-child, descendant and
// child combinators. Unknown at-rules and unsupported selectors are skipped, not fatal.
#pragma once

#include <string>
#include <vector>

namespace wke {

struct Node;

struct CompoundSelector {
  std::wstring tag;  // empty or "*": any element
  std::wstring id;
  std::vector<std::wstring> classes;
  std::vector<std::pair<std::wstring, std::wstring>> attrs;  // value "\x1" means "present"
  bool hover = false;
  bool firstChild = false;
  bool lastChild = false;
};

struct Selector {
  std::vector<CompoundSelector> parts;  // left to right
  std::vector<wchar_t> combinators;     // between parts: ' ' descendant, '>' child
  unsigned specificity = 0;             // ids << 16 | classes << 8 | types
  bool usesHover = false;
};

struct Declaration {
  std::wstring name;
  std::wstring value;
  bool important = false;
};

struct Rule {
  std::vector<Selector> selectors;
  std::vector<Declaration> declarations;
};

struct StyleSheet {
  std::vector<Rule> rules;
};

// url(...) values are resolved against baseUrl while parsing.
void ParseStyleSheet(const std::wstring& text, const std::wstring& baseUrl, StyleSheet& out);
std::vector<Declaration> ParseDeclarations(const std::wstring& text, const std::wstring& baseUrl);
// False when the list holds a selector this engine cannot read.
bool ParseSelectorList(const std::wstring& text, std::vector<Selector>& out);
bool SelectorMatches(const Selector& sel, const Node* element);

}  // namespace wke
