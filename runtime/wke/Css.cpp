// CSS tokenising, rule parsing and selector matching for the web view.
#include "runtime/wke/Css.h"

#include <cwctype>

#include "runtime/wke/Dom.h"
#include "runtime/wke/Text.h"

namespace wke {

// Turns style sheet text into rules and tests their selectors against DOM nodes. Comments are
// stripped first, then each rule block yields a selector list and a list of declarations, with
// url() values resolved against the base URL. Selectors are read left to right into compounds, the
// combinators between them and a packed specificity, but matched from the rightmost compound
// outwards to the ancestors. Parsing is forgiving: an unreadable selector or declaration is
// dropped and reading goes on after it.
static std::wstring StripComments(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'/' && i + 1 < s.size() && s[i + 1] == L'*') {
      size_t e = s.find(L"*/", i + 2);
      // An unclosed comment swallows the rest of the text.
      if (e == std::wstring::npos) break;
      i = e + 1;
      continue;
    }
    if (s[i] == L'"' || s[i] == L'\'') {  // keep strings whole
      wchar_t q = s[i];
      size_t e = i + 1;
      while (e < s.size() && s[e] != q) e += (s[e] == L'\\') ? 2 : 1;
      out += s.substr(i, e - i + 1);
      i = e;
      continue;
    }
    out += s[i];
  }
  return out;
}

static std::wstring ResolveUrls(const std::wstring& value, const std::wstring& baseUrl) {
  // The lower-cased copy serves the search alone, so URL( is found too and the path keeps its
  // case.
  size_t at = ToLower(value).find(L"url(");
  if (at == std::wstring::npos) return value;
  size_t end = value.find(L')', at);
  if (end == std::wstring::npos) return value;
  std::wstring inner = Trim(value.substr(at + 4, end - at - 4));
  if (inner.size() >= 2 && (inner[0] == L'"' || inner[0] == L'\'')) inner = inner.substr(1, inner.size() - 2);
  return value.substr(0, at) + L"url(" + ResolveUrl(baseUrl, inner) + L")" + value.substr(end + 1);
}

std::vector<Declaration> ParseDeclarations(const std::wstring& textIn, const std::wstring& baseUrl) {
  std::wstring text = StripComments(textIn);
  std::vector<Declaration> out;
  size_t i = 0;
  while (i < text.size()) {
    // A declaration ends at ';' outside parentheses and strings.
    size_t j = i;
    // A ';' inside url(...) or quotes belongs to the value; testing for depth <= 0 keeps a stray
    // ')' from hiding later separators.
    int depth = 0;
    while (j < text.size()) {
      wchar_t c = text[j];
      if (c == L'(')
        ++depth;
      else if (c == L')')
        --depth;
      else if ((c == L'"' || c == L'\'')) {
        size_t e = text.find(c, j + 1);
        j = e == std::wstring::npos ? text.size() : e;
      } else if (c == L';' && depth <= 0)
        break;
      ++j;
    }
    std::wstring decl = text.substr(i, j - i);
    i = j + 1;
    // Split at the first colon, so colons inside the value stay in it.
    size_t colon = decl.find(L':');
    if (colon == std::wstring::npos) continue;
    Declaration d;
    d.name = ToLower(Trim(decl.substr(0, colon)));
    d.value = Trim(decl.substr(colon + 1));
    // "red ! important" gives the value "red" and the flag; a '!' followed by other text stays in
    // the value.
    size_t bang = d.value.rfind(L'!');
    if (bang != std::wstring::npos && ToLower(Trim(d.value.substr(bang + 1))) == L"important") {
      d.important = true;
      d.value = Trim(d.value.substr(0, bang));
    }
    if (d.name.empty() || d.value.empty()) continue;
    d.value = ResolveUrls(d.value, baseUrl);
    out.push_back(std::move(d));
  }
  return out;
}

static bool IsIdentChar(wchar_t c) { return iswalnum(c) || c == L'-' || c == L'_' || c >= 0x80; }

// Reads one compound such as li.on:hover from i onwards and leaves i at the first character that
// is not part of it. On false, sel may already hold some of the specificity, so the caller has to
// drop it.
static bool ParseCompound(const std::wstring& s, size_t& i, CompoundSelector& c, Selector& sel) {
  size_t start = i;
  auto ident = [&]() {
    size_t b = i;
    while (i < s.size() && IsIdentChar(s[i])) ++i;
    return s.substr(b, i - b);
  };
  if (i < s.size() && s[i] == L'*') {
    c.tag = L"*";
    ++i;
  } else if (i < s.size() && IsIdentChar(s[i])) {
    c.tag = ToLower(ident());
    sel.specificity += 1;
  }
  while (i < s.size()) {
    wchar_t ch = s[i];
    if (ch == L'.') {
      ++i;
      std::wstring n = ident();
      if (n.empty()) return false;
      c.classes.push_back(n);
      // Packed so that a class outweighs a type name: li.on scores 1 + 256 = 257, and #top alone
      // 65536.
      sel.specificity += 1 << 8;
    } else if (ch == L'#') {
      ++i;
      std::wstring n = ident();
      if (n.empty()) return false;
      c.id = n;
      sel.specificity += 1 << 16;
    } else if (ch == L'[') {
      size_t e = s.find(L']', i);
      if (e == std::wstring::npos) return false;
      std::wstring body = s.substr(i + 1, e - i - 1);
      i = e + 1;
      size_t eq = body.find(L'=');
      std::wstring name = ToLower(Trim(eq == std::wstring::npos ? body : body.substr(0, eq)));
      // Marks an attribute that merely has to be present, which keeps [title] apart from
      // [title=""], whose value is empty.
      std::wstring value = L"\x1";
      if (eq != std::wstring::npos) {
        if (eq > 0 && !iswalnum(body[eq - 1])) return false;  // ~= |= ^= and others: unsupported
        value = Trim(body.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'')) value = value.substr(1, value.size() - 2);
      }
      c.attrs.emplace_back(name, value);
      sel.specificity += 1 << 8;
    } else if (ch == L':') {
      ++i;
      if (i < s.size() && s[i] == L':') return false;  // pseudo-elements are not drawn
      std::wstring n = ToLower(ident());
      if (n == L"hover") {
        c.hover = true;
        sel.usesHover = true;
      } else if (n == L"first-child") {
        c.firstChild = true;
      } else if (n == L"last-child") {
        c.lastChild = true;
      } else {
        return false;
      }
      sel.specificity += 1 << 8;
    } else {
      break;
    }
  }
  // False when nothing was consumed, which stops ParseSelector from looping on a character such as
  // ')'.
  return i > start;
}

// In "ul > li b" the space after ul sets pending to ' ', '>' replaces it, and the next space
// leaves it alone; the result is three parts with the combinators '>' and ' '. combinators[k]
// joins parts[k] and parts[k + 1].
static bool ParseSelector(const std::wstring& text, Selector& sel) {
  std::wstring s = Trim(text);
  size_t i = 0;
  wchar_t pending = 0;
  while (i < s.size()) {
    if (IsSpace(s[i])) {
      if (!sel.parts.empty() && pending == 0) pending = L' ';
      ++i;
      continue;
    }
    if (s[i] == L'>') {
      if (sel.parts.empty()) return false;
      pending = L'>';
      ++i;
      continue;
    }
    if (s[i] == L'+' || s[i] == L'~') return false;
    CompoundSelector c;
    if (!ParseCompound(s, i, c, sel)) return false;
    if (!sel.parts.empty()) sel.combinators.push_back(pending ? pending : L' ');
    sel.parts.push_back(std::move(c));
    pending = 0;
  }
  // A combinator still pending, as in "ul >", has no right-hand side.
  return !sel.parts.empty() && pending == 0;
}

bool ParseSelectorList(const std::wstring& text, std::vector<Selector>& out) {
  size_t i = 0;
  bool ok = true;
  // With <=, an empty list or a trailing comma yields an empty selector, which fails; selectors
  // read before it stay in out.
  while (i <= text.size()) {
    size_t j = text.find(L',', i);
    if (j == std::wstring::npos) j = text.size();
    Selector sel;
    if (ParseSelector(text.substr(i, j - i), sel))
      out.push_back(std::move(sel));
    else
      ok = false;
    i = j + 1;
  }
  return ok;
}

void ParseStyleSheet(const std::wstring& textIn, const std::wstring& baseUrl, StyleSheet& out) {
  std::wstring s = StripComments(textIn);
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size()) break;
    if (s[i] == L'@') {
      // At-rules: "@import ...;" style or a block "@media ... { ... }"; both skipped whole.
      size_t semi = s.find(L';', i), brace = s.find(L'{', i);
      // Without a block, or with a ';' before it, the rule ends at that ';', or at the end of the
      // text if there is none.
      if (brace == std::wstring::npos || (semi != std::wstring::npos && semi < brace)) {
        i = semi == std::wstring::npos ? s.size() : semi + 1;
        continue;
      }
      int depth = 0;
      size_t j = brace;
      for (; j < s.size(); ++j) {
        // Braces are counted because @media holds rules with blocks of their own.
        if (s[j] == L'{')
          ++depth;
        else if (s[j] == L'}' && --depth == 0)
          break;
      }
      i = j + 1;
      continue;
    }
    size_t open = s.find(L'{', i);
    if (open == std::wstring::npos) break;
    size_t close = s.find(L'}', open);
    if (close == std::wstring::npos) close = s.size();
    Rule rule;
    // A false result is not fatal here: "h1, a::before" still gives a rule for h1.
    ParseSelectorList(s.substr(i, open - i), rule.selectors);
    rule.declarations = ParseDeclarations(s.substr(open + 1, close - open - 1), baseUrl);
    if (!rule.selectors.empty() && !rule.declarations.empty()) out.rules.push_back(std::move(rule));
    i = close + 1;
  }
}

static bool MatchesCompound(const CompoundSelector& c, const Node* n) {
  if (!n || !n->IsElement()) return false;
  if (!c.tag.empty() && c.tag != L"*" && c.tag != n->tag) return false;
  if (!c.id.empty()) {
    const std::wstring* id = n->Attr(L"id");
    if (!id || *id != c.id) return false;
  }
  for (auto& cls : c.classes)
    if (!n->HasClass(cls)) return false;
  for (auto& a : c.attrs) {
    const std::wstring* v = n->Attr(a.first);
    if (!v || (a.second != L"\x1" && *v != a.second)) return false;
  }
  if (c.hover && !n->hovered) return false;
  // Position counts among element siblings, so text and comments are skipped. A detached node is
  // neither first nor last.
  if (c.firstChild || c.lastChild) {
    if (!n->parent) return false;
    const Node* first = nullptr;
    const Node* last = nullptr;
    for (const Node* s : n->parent->children)
      if (s->IsElement()) {
        if (!first) first = s;
        last = s;
      }
    if (c.firstChild && first != n) return false;
    if (c.lastChild && last != n) return false;
  }
  return true;
}

// Matches parts[part] against n, then recurses to the parts on its left with the ancestors of n.
static bool MatchFrom(const Selector& sel, int part, const Node* n) {
  if (!MatchesCompound(sel.parts[part], n)) return false;
  if (part == 0) return true;
  wchar_t comb = sel.combinators[part - 1];
  // The parent may be null or the document node; MatchesCompound rejects both.
  if (comb == L'>') return MatchFrom(sel, part - 1, n->parent);
  // Goes on past the nearest hit, since the parts further left may fit a higher ancestor: in "a >
  // b c" the nearest b need not be the child of an a.
  for (const Node* a = n->parent; a; a = a->parent)
    if (MatchFrom(sel, part - 1, a)) return true;
  return false;
}

bool SelectorMatches(const Selector& sel, const Node* element) {
  if (sel.parts.empty()) return false;
  return MatchFrom(sel, (int)sel.parts.size() - 1, element);
}

}  // namespace wke
