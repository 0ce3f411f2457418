// The document tree and the HTML parser for the subset of HTML that the web view reads.
#include "runtime/wke/Dom.h"

#include <algorithm>
#include <cwctype>

#include "runtime/wke/Style.h"
#include "runtime/wke/Text.h"

namespace wke {

// Keeps the node tree of a page, parses HTML text into it and writes it back as HTML. The document
// owns its nodes in a pool and the tree links are plain pointers, so removing a node unlinks it
// without freeing it. Edits made through the attribute and child methods report to the document
// with Changed(). The parser scans from one '<' to the next and keeps a stack of open elements,
// whose top receives new nodes. Whole pages get missing html, head and body elements added, while
// fragments go straight under a given parent.
const std::wstring* Node::Attr(const std::wstring& name) const {
  for (auto& a : attrs)
    if (a.first == name) return &a.second;
  return nullptr;
}

std::wstring Node::AttrOr(const std::wstring& name, const std::wstring& fallback) const {
  const std::wstring* v = Attr(name);
  return v ? *v : fallback;
}

// Names are compared as given. The parser stores them in lower case, so a name in upper case would
// add a second attribute beside the parsed one.
void Node::SetAttr(const std::wstring& name, const std::wstring& value) {
  for (auto& a : attrs)
    if (a.first == name) {
      a.second = value;
      if (doc) doc->Changed();
      return;
    }
  attrs.emplace_back(name, value);
  if (doc) doc->Changed();
}

void Node::RemoveAttr(const std::wstring& name) {
  auto it = std::remove_if(attrs.begin(), attrs.end(), [&](auto& a) { return a.first == name; });
  if (it != attrs.end()) {
    attrs.erase(it, attrs.end());
    if (doc) doc->Changed();
  }
}

std::vector<std::wstring> Node::Classes() const {
  std::vector<std::wstring> out;
  const std::wstring* c = Attr(L"class");
  if (!c) return out;
  size_t i = 0;
  while (i < c->size()) {
    while (i < c->size() && IsSpace((*c)[i])) ++i;
    size_t j = i;
    while (j < c->size() && !IsSpace((*c)[j])) ++j;
    if (j > i) out.push_back(c->substr(i, j - i));
    i = j;
  }
  return out;
}

// The comparison respects case, and the attribute is split again on each call.
bool Node::HasClass(const std::wstring& cls) const {
  for (auto& c : Classes())
    if (c == cls) return true;
  return false;
}

std::wstring Node::TextContent() const {
  if (type == NodeType::Text) return data;
  if (type == NodeType::Comment) return {};
  std::wstring out;
  for (Node* c : children) out += c->TextContent();
  return out;
}

// Gives -1 for a node without a parent.
int Node::IndexInParent() const {
  if (!parent) return -1;
  auto it = std::find(parent->children.begin(), parent->children.end(), this);
  return (int)(it - parent->children.begin());
}

Document::Document() { m_root = NewNode(NodeType::Document); }

// The pool holds nodes by unique_ptr, so the returned pointer stays valid when the pool grows and
// after the node leaves the tree.
Node* Document::NewNode(NodeType type) {
  m_pool.push_back(std::make_unique<Node>());
  Node* n = m_pool.back().get();
  n->type = type;
  n->doc = this;
  n->serial = m_nextSerial++;
  return n;
}

Node* Document::NewElement(const std::wstring& tag) {
  Node* n = NewNode(NodeType::Element);
  n->tag = ToLower(tag);
  return n;
}

Node* Document::NewText(const std::wstring& text) {
  Node* n = NewNode(NodeType::Text);
  n->data = text;
  return n;
}

Node* Document::NewComment(const std::wstring& text) {
  Node* n = NewNode(NodeType::Comment);
  n->data = text;
  return n;
}

Node* Document::DocumentElement() {
  for (Node* c : m_root->children)
    if (c->Is(L"html")) return c;
  return nullptr;
}

// Accepts a null parent, which lets Head(), Body() and Title() chain their lookups on a page that
// has no html element.
static Node* ChildByTag(Node* parent, const wchar_t* tag) {
  if (!parent) return nullptr;
  for (Node* c : parent->children)
    if (c->Is(tag)) return c;
  return nullptr;
}

Node* Document::Head() { return ChildByTag(DocumentElement(), L"head"); }
Node* Document::Body() { return ChildByTag(DocumentElement(), L"body"); }

std::wstring Document::Title() {
  Node* t = ChildByTag(Head(), L"title");
  return t ? Trim(t->TextContent()) : std::wstring();
}

void Document::AppendChild(Node* parent, Node* child) { InsertBefore(parent, child, nullptr); }

// Moves child if it already has a parent. A null node, a cycle or too deep a parent makes the call
// do nothing, and the caller is not told.
void Document::InsertBefore(Node* parent, Node* child, Node* before) {
  if (!parent || !child || parent == child) return;
  int depth = 0;
  for (Node* a = parent; a; a = a->parent, ++depth)
    if (a == child || depth >= kMaxDepth) return;  // a cycle, or too deep
  // Comes after the checks, so a refused move leaves child where it was, and before the search
  // below, since erasing from the same vector would invalidate the iterator.
  if (child->parent) RemoveChild(child);
  // When before is not among the children of parent, find gives end() and child is appended.
  auto it = before ? std::find(parent->children.begin(), parent->children.end(), before) : parent->children.end();
  parent->children.insert(it, child);
  child->parent = parent;
  Changed();
}

void Document::RemoveChild(Node* child) {
  if (!child || !child->parent) return;
  auto& sib = child->parent->children;
  sib.erase(std::remove(sib.begin(), sib.end(), child), sib.end());
  child->parent = nullptr;
  Changed();
}

void Document::RemoveAllChildren(Node* parent) {
  // The back links are cleared first because the nodes live on in the pool and can be inserted
  // again.
  for (Node* c : parent->children) c->parent = nullptr;
  parent->children.clear();
  Changed();
}

// Searches from the root in document order, so the first of duplicate ids wins and detached nodes
// are not found.
Node* Document::FindById(const std::wstring& id) {
  std::vector<Node*> all;
  CollectElements(m_root, all);
  for (Node* n : all) {
    const std::wstring* v = n->Attr(L"id");
    if (v && *v == id) return n;
  }
  return nullptr;
}

// Adds the elements below from in document order, a parent before its children; from itself is
// left out.
void Document::CollectElements(Node* from, std::vector<Node*>& out) {
  for (Node* c : from->children) {
    if (!c->IsElement()) continue;
    out.push_back(c);
    CollectElements(c, out);
  }
}

// ---- parser ----

namespace {

struct Entity {
  const wchar_t* name;
  wchar_t ch;
};
const Entity kEntities[] = {
    {L"amp", L'&'},     {L"lt", L'<'},       {L"gt", L'>'},       {L"quot", L'"'},    {L"apos", L'\''},
    {L"nbsp", 0xA0},    {L"copy", 0xA9},     {L"reg", 0xAE},      {L"trade", 0x2122}, {L"times", 0xD7},
    {L"middot", 0xB7},  {L"hellip", 0x2026}, {L"mdash", 0x2014},  {L"ndash", 0x2013}, {L"laquo", 0xAB},
    {L"raquo", 0xBB},   {L"yen", 0xA5},      {L"deg", 0xB0},      {L"bull", 0x2022},  {L"lsquo", 0x2018},
    {L"rsquo", 0x2019}, {L"ldquo", 0x201C},  {L"rdquo", 0x201D},  {L"larr", 0x2190},  {L"rarr", 0x2192},
    {L"uarr", 0x2191},  {L"darr", 0x2193},   {L"hearts", 0x2665}, {L"star", 0x2606},  {L"check", 0x2713},
};

// Replaces the references it can read and leaves others as they stand, so "a & b" and "&foo;" come
// out unchanged.
std::wstring DecodeEntities(const std::wstring& s) {
  if (s.find(L'&') == std::wstring::npos) return s;
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'&') {
      out += s[i];
      continue;
    }
    size_t semi = s.find(L';', i + 1);
    // At most nine characters may stand between '&' and ';', which keeps a lone '&' from pairing
    // with a distant ';'.
    if (semi == std::wstring::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    std::wstring name = s.substr(i + 1, semi - i - 1);
    unsigned long cp = 0;
    bool ok = false;
    if (name.size() > 1 && name[0] == L'#') {
      wchar_t* end = nullptr;
      if (name[1] == L'x' || name[1] == L'X')
        cp = wcstoul(name.c_str() + 2, &end, 16);
      else
        cp = wcstoul(name.c_str() + 1, &end, 10);
      // The number has to run to the end of the name; zero, surrogates and values past U+10FFFF
      // are refused.
      ok = end && *end == 0 && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    } else {
      for (auto& e : kEntities)
        if (name == e.name) {
          cp = e.ch;
          ok = true;
        }
    }
    if (!ok) {
      out += s[i];
      continue;
    }
    // Code points past U+FFFF become a surrogate pair: U+1F600 leaves 0xF600 here, which gives
    // 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += (wchar_t)(0xD800 + (cp >> 10));
      out += (wchar_t)(0xDC00 + (cp & 0x3FF));
    } else {
      out += (wchar_t)cp;
    }
    // Lands on the ';' so that the ++i of the loop steps past the reference.
    i = semi;
  }
  return out;
}

// Shared by the parser, which closes these elements at once, and SerializeChildren, which writes
// no end tag for them. Both have to agree for written HTML to parse back the same way.
bool IsVoid(const std::wstring& t) {
  static const wchar_t* v[] = {L"br",   L"hr",   L"img", L"meta", L"link",  L"input",
                               L"area", L"base", L"col", L"wbr",  L"source"};
  for (auto x : v)
    if (t == x) return true;
  return false;
}

bool ClosesParagraph(const std::wstring& t) {
  static const wchar_t* v[] = {L"div", L"p",  L"ul",    L"ol",      L"h1",     L"h2",     L"h3",  L"h4",   L"h5",
                               L"h6",  L"hr", L"table", L"section", L"header", L"footer", L"nav", L"form", L"pre"};
  for (auto x : v)
    if (t == x) return true;
  return false;
}

bool IsHeadTag(const std::wstring& t) {
  return t == L"title" || t == L"meta" || t == L"link" || t == L"style" || t == L"base" || t == L"script";
}

// Builds the tree with m_stack as the path of open elements. m_stack[0] is the document root or
// the fragment's parent; in a whole page m_stack[1] is html and m_stack[2] is head or body. The
// size tests in the Ensure methods rest on that layout.
class Parser {
 public:
  Parser(Document& doc, Node* root, bool fragment) : m_doc(doc), m_fragment(fragment) { m_stack.push_back(root); }

  void Run(const std::wstring& s) {
    m_s = &s;
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == L'<') {
        i = Tag(i);
      } else {
        size_t j = s.find(L'<', i);
        if (j == std::wstring::npos) j = s.size();
        Text(s.substr(i, j - i));
        i = j;
      }
    }
    if (!m_fragment) EnsureSkeleton();
  }

 private:
  Node* Current() { return m_stack.back(); }

  void Text(const std::wstring& raw) {
    std::wstring t = DecodeEntities(raw);
    if (!m_fragment) {
      bool blank = std::all_of(t.begin(), t.end(), IsSpace);
      // Blank text between the skeleton tags is dropped instead of becoming a node there; other
      // text opens body.
      if (blank && (Current()->type == NodeType::Document || Current()->Is(L"html") || Current()->Is(L"head"))) return;
      if (!blank) EnsureBody();
    }
    Node* cur = Current();
    // Joins neighbouring text: "a < b" arrives in three pieces, because its '<' starts no tag, and
    // ends up in one node.
    if (!cur->children.empty() && cur->children.back()->type == NodeType::Text) {
      cur->children.back()->data += t;
      return;
    }
    m_doc.AppendChild(cur, m_doc.NewText(t));
  }

  // Outside a fragment, content goes into html/body even when the page omits them.
  void EnsureHtml() {
    // A second entry on the stack means that html is already open.
    if (m_fragment || m_stack.size() > 1) return;
    Node* html = m_doc.DocumentElement();
    if (!html) {
      html = m_doc.NewElement(L"html");
      m_doc.AppendChild(m_stack[0], html);
    }
    m_stack.push_back(html);
  }
  // Makes sure that head exists but does not open it; StartTag pushes it where needed.
  void EnsureHead() {
    EnsureHtml();
    if (m_fragment || m_stack.size() > 2) return;
    Node* head = m_doc.Head();
    if (!head) {
      head = m_doc.NewElement(L"head");
      // head goes in front of whatever html already holds, such as a comment.
      m_doc.InsertBefore(m_stack[1], head, m_stack[1]->children.empty() ? nullptr : m_stack[1]->children.front());
    }
  }
  // For a page that is just "hi", html is made and pushed, head is made, then body is made and
  // pushed, and the text lands in body. With body already open, nothing changes.
  void EnsureBody() {
    EnsureHtml();
    if (m_fragment) return;
    if (m_stack.size() >= 2 && m_stack[1]->Is(L"html")) {
      // Leave head when body content starts.
      while (m_stack.size() > 2 && !InBody()) m_stack.pop_back();
      if (m_stack.size() == 2) {
        EnsureHead();
        Node* body = m_doc.Body();
        if (!body) {
          body = m_doc.NewElement(L"body");
          m_doc.AppendChild(m_stack[1], body);
        }
        m_stack.push_back(body);
      }
    }
  }
  bool InBody() {
    for (Node* n : m_stack)
      if (n->Is(L"body")) return true;
    return false;
  }

  // Runs after the scan, so even empty input ends with html, head and body.
  void EnsureSkeleton() {
    EnsureHtml();
    EnsureHead();
    Node* html = m_doc.DocumentElement();
    if (!m_doc.Body()) m_doc.AppendChild(html, m_doc.NewElement(L"body"));
  }

  // Handles what starts at the '<' at index i and returns where Run goes on. The result lies
  // beyond i on each path, so the scan advances.
  size_t Tag(size_t i) {
    const std::wstring& s = *m_s;
    if (s.compare(i, 4, L"<!--") == 0) {
      size_t end = s.find(L"-->", i + 4);
      size_t stop = end == std::wstring::npos ? s.size() : end + 3;
      // An unclosed comment runs to the end of the input.
      std::wstring text = s.substr(i + 4, (end == std::wstring::npos ? s.size() : end) - i - 4);
      m_doc.AppendChild(Current(), m_doc.NewComment(text));
      return stop;
    }
    if (i + 1 < s.size() && (s[i + 1] == L'!' || s[i + 1] == L'?')) {
      size_t end = s.find(L'>', i);
      return end == std::wstring::npos ? s.size() : end + 1;
    }
    bool closing = i + 1 < s.size() && s[i + 1] == L'/';
    size_t p = i + (closing ? 2 : 1);
    size_t nameStart = p;
    while (p < s.size() && (iswalnum(s[p]) || s[p] == L'-' || s[p] == L'_' || s[p] == L':')) ++p;
    if (p == nameStart) {  // "<" that starts no tag is text
      Text(L"<");
      return i + 1;
    }
    std::wstring name = ToLower(s.substr(nameStart, p - nameStart));
    std::vector<std::pair<std::wstring, std::wstring>> attrs;
    bool selfClose = false;
    while (p < s.size() && s[p] != L'>') {
      if (IsSpace(s[p])) {
        ++p;
        continue;
      }
      if (s[p] == L'/') {
        // Counts when no attribute follows, since reading one resets the flag.
        selfClose = true;
        ++p;
        continue;
      }
      size_t an = p;
      while (p < s.size() && !IsSpace(s[p]) && s[p] != L'=' && s[p] != L'>' && s[p] != L'/') ++p;
      std::wstring aname = ToLower(s.substr(an, p - an));
      // A stray '=' gives an empty name; stepping over it keeps the loop moving.
      if (aname.empty()) {
        ++p;
        continue;
      }
      while (p < s.size() && IsSpace(s[p])) ++p;
      std::wstring value;
      if (p < s.size() && s[p] == L'=') {
        ++p;
        while (p < s.size() && IsSpace(s[p])) ++p;
        if (p < s.size() && (s[p] == L'"' || s[p] == L'\'')) {
          wchar_t q = s[p++];
          size_t e = s.find(q, p);
          if (e == std::wstring::npos) e = s.size();
          value = s.substr(p, e - p);
          p = e < s.size() ? e + 1 : e;
        } else {
          // An unquoted value runs to white space or '>', so a slash belongs to it: href=x/ just
          // before '>' gives "x/" and does not close the element.
          size_t vs = p;
          while (p < s.size() && !IsSpace(s[p]) && s[p] != L'>') ++p;
          value = s.substr(vs, p - vs);
        }
      }
      selfClose = false;
      // The first of duplicate attributes wins.
      bool dup = false;
      for (auto& a : attrs) dup = dup || a.first == aname;
      if (!dup) attrs.emplace_back(aname, DecodeEntities(value));
    }
    size_t after = p < s.size() ? p + 1 : s.size();
    if (closing) {
      EndTag(name);
      return after;
    }
    Node* el = StartTag(name, std::move(attrs));
    // The content of these elements is taken as text up to their own end tag, so a '<' in a script
    // starts no element.
    if (name == L"script" || name == L"style" || name == L"title" || name == L"textarea") {
      std::wstring endTag = L"</" + name;
      size_t e = after;
      for (;;) {
        e = s.find(L"</", e);
        if (e == std::wstring::npos) break;
        // Compared in lower case, so an end tag in capitals is found too.
        if (ToLower(s.substr(e, endTag.size())) == endTag) break;
        e += 2;
      }
      if (e == std::wstring::npos) e = s.size();
      std::wstring body = s.substr(after, e - after);
      if (name == L"title" || name == L"textarea") body = DecodeEntities(body);
      if (!body.empty()) m_doc.AppendChild(el, m_doc.NewText(body));
      // The end tag is skipped here and does not reach EndTag, so the element pushed by StartTag
      // is popped by hand.
      m_stack.pop_back();
      size_t close = s.find(L'>', e);
      return close == std::wstring::npos ? s.size() : close + 1;
    }
    // A trailing slash closes ordinary elements as well, so a self-closed div takes no children.
    if (selfClose || IsVoid(name)) m_stack.pop_back();
    return after;
  }

  // Creates an ordinary element and pushes it; Tag pops it again when it is void or self-closed.
  // In a whole page, html, head and body map to the existing element, so a repeated body tag sets
  // attributes on the first one instead of nesting a second.
  Node* StartTag(const std::wstring& name, std::vector<std::pair<std::wstring, std::wstring>> attrs) {
    if (!m_fragment) {
      if (name == L"html") {
        EnsureHtml();
        for (auto& a : attrs) m_stack[1]->SetAttr(a.first, a.second);
        return m_stack[1];
      }
      if (name == L"head") {
        EnsureHead();
        if (!InBody() && m_stack.size() == 2) m_stack.push_back(m_doc.Head());
        return m_doc.Head();
      }
      if (name == L"body") {
        EnsureBody();
        for (auto& a : attrs) m_doc.Body()->SetAttr(a.first, a.second);
        return m_doc.Body();
      }
      // Head tags met before body go into head; once body is open they stay where they occur.
      if (IsHeadTag(name) && !InBody()) {
        EnsureHead();
        if (m_stack.size() == 2) m_stack.push_back(m_doc.Head());
      } else {
        EnsureBody();
      }
    }
    // Implied end tags.
    if (name == L"li") CloseUpTo(L"li", {L"ul", L"ol"});
    // A p start tag while another p is open gives two siblings. A p outside the nearest div, list
    // or button stays open.
    if (ClosesParagraph(name) || name == L"li") CloseUpTo(L"p", {L"div", L"li", L"ul", L"ol", L"body", L"button"});
    if (name == L"a") CloseUpTo(L"a", {L"div", L"li", L"body"});
    // Nesting beyond the limit continues as siblings at the deepest level.
    while (m_stack.size() > (size_t)Document::kMaxDepth - 8) m_stack.pop_back();
    Node* el = m_doc.NewElement(name);
    // Set directly and before the element is attached, so building it reports one change from
    // AppendChild instead of one per attribute.
    el->attrs = std::move(attrs);
    m_doc.AppendChild(Current(), el);
    m_stack.push_back(el);
    return el;
  }

  // Pops an open element named tag unless one of the stoppers comes first.
  void CloseUpTo(const std::wstring& tag, std::initializer_list<const wchar_t*> stoppers) {
    // With ul, li, ul open, a new li meets the inner ul first and the outer li stays open; with
    // ul, li open, the old li is popped. Index 0, the root, is never reached.
    for (size_t k = m_stack.size(); k-- > 1;) {
      Node* n = m_stack[k];
      if (n->tag == tag) {
        m_stack.resize(k);
        return;
      }
      for (auto st : stoppers)
        if (n->tag == st) return;
    }
  }

  void EndTag(const std::wstring& name) {
    // html and body stay open after their end tags, so later content still lands in body.
    if (name == L"html" || name == L"body" || name == L"head") {
      if (name == L"head" && !m_fragment) {
        while (m_stack.size() > 2 && !InBody()) m_stack.pop_back();
      }
      return;
    }
    // Closing an element also closes what is open inside it: with b and i open, the end tag of b
    // pops both.
    for (size_t k = m_stack.size(); k-- > 1;) {
      if (m_stack[k]->tag == name) {
        m_stack.resize(k);
        return;
      }
    }
    // An end tag without its start tag is dropped.
  }

  Document& m_doc;
  bool m_fragment;
  // Borrowed from the caller of Run, so the string has to outlive that call.
  const std::wstring* m_s = nullptr;
  std::vector<Node*> m_stack;
};

}  // namespace

void ParseHtml(Document& doc, const std::wstring& source) {
  Parser p(doc, doc.Root(), false);
  p.Run(source);
}

// Adds after whatever parent already holds, and leading text joins a text node at its end. To
// replace the content, call RemoveAllChildren first.
void ParseHtmlFragment(Document& doc, Node* parent, const std::wstring& source) {
  Parser p(doc, parent, true);
  p.Run(source);
}

// Quotes are escaped for attributes alone, because SerializeChildren writes their values in double
// quotes.
static std::wstring Escape(const std::wstring& s, bool attr) {
  std::wstring out;
  for (wchar_t c : s) {
    if (c == L'&')
      out += L"&amp;";
    else if (c == L'<')
      out += L"&lt;";
    else if (c == L'>')
      out += L"&gt;";
    else if (attr && c == L'"')
      out += L"&quot;";
    else
      out += c;
  }
  return out;
}

// Writes what lies below node, without node itself.
std::wstring SerializeChildren(const Node* node) {
  std::wstring out;
  for (const Node* c : node->children) {
    if (c->type == NodeType::Text) {
      // The parser stores script and style text undecoded, so it is written back unescaped;
      // escaping would turn a '<' in a script into "&lt;" for good.
      bool raw = node->Is(L"script") || node->Is(L"style");
      out += raw ? c->data : Escape(c->data, false);
    } else if (c->type == NodeType::Comment) {
      out += L"<!--" + c->data + L"-->";
    } else if (c->IsElement()) {
      out += L"<" + c->tag;
      for (auto& a : c->attrs) out += L" " + a.first + L"=\"" + Escape(a.second, true) + L"\"";
      out += L">";
      if (IsVoid(c->tag)) continue;
      out += SerializeChildren(c) + L"</" + c->tag + L">";
    }
  }
  return out;
}

}  // namespace wke
