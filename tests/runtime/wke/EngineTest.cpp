// The engine's parts without a view: the HTML parser on well-formed and broken input, the
// cascade, and layout positions of blocks, flex rows, inline-blocks and Chinese line breaking.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <set>
#include <string>

#include "runtime/wke/Css.h"
#include "runtime/wke/Dom.h"
#include "runtime/wke/FontCache.h"
#include "runtime/wke/Layout.h"
#include "runtime/wke/Runtime.h"
#include "runtime/wke/Style.h"
#include "runtime/wke/Text.h"
#include "tests/support/TextCases.h"

using namespace wke;

namespace {

std::wstring BodyHtml(const std::wstring& source) {
  Document doc;
  ParseHtml(doc, source);
  return doc.Body() ? SerializeChildren(doc.Body()) : L"(no body)";
}

TEST(HtmlParser, RepairsAndDecodesInputAsBrowsersDo) {
  const testcases::TextCase sourceAndBody[] = {
      {L"<p>a<p>b", L"<p>a</p><p>b</p>"},
      {L"<ul><li>1<li>2</ul>", L"<ul><li>1</li><li>2</li></ul>"},
      {L"<p>x<div>y</div>", L"<p>x</p><div>y</div>"},
      {L"<div><span>x</div>y", L"<div><span>x</span></div>y"},
      {L"</div>stray</b>", L"stray"},
      {L"a &amp; &lt; &#x4E2D;&#25991; &bogus; & end", L"a &amp; &lt; 中文 &amp;bogus; &amp; end"},
      {L"x<!-- note --><b>t</b>", L"x<!-- note --><b>t</b>"},
      {L"<IMG SRC=x.png alt='a b'><br/>z", L"<img src=\"x.png\" alt=\"a b\"><br>z"},
      {L"<p>x</p><script>if (a<b) s='</p>';</script>", L"<p>x</p><script>if (a<b) s='</p>';</script>"},
      {L"<div class=\"open", L"<div class=\"open\"></div>"},
      {L"<p>1 < 2</p>", L"<p>1 &lt; 2</p>"},
      {L"<a href=\"#\" href=\"dup\">k</a>", L"<a href=\"#\">k</a>"},
  };
  testcases::ExpectEachText(BodyHtml, sourceAndBody);
}

TEST(HtmlParser, PutsHeadContentInHeadAndBuildsTheSkeleton) {
  Document doc;
  ParseHtml(doc, L"<meta charset=utf-8><title> 标题 &amp; </title><link rel=stylesheet href=a.css><p>x");
  ASSERT_NE(doc.Head(), nullptr);
  ASSERT_NE(doc.Body(), nullptr);
  EXPECT_EQ(doc.Title(), L"标题 &");
  EXPECT_EQ(doc.Head()->children.size(), 3u);
  EXPECT_EQ(SerializeChildren(doc.Body()), L"<p>x</p>");
  Document empty;
  ParseHtml(empty, L"");
  EXPECT_NE(empty.Body(), nullptr) << "even an empty page has a body";
}

TEST(Text, ResolvesUrlsAndOrigins) {
  struct Case {
    const wchar_t* base;
    const wchar_t* ref;
    const wchar_t* out;
  } cases[] = {
      {L"http://h:1/a/b.html?q", L"c.png", L"http://h:1/a/c.png"},
      {L"http://h:1/a/b.html", L"../x/./y.css", L"http://h:1/x/y.css"},
      {L"http://h:1/a/b.html", L"/root.js", L"http://h:1/root.js"},
      {L"http://h:1/a/b.html", L"?p=2", L"http://h:1/a/b.html?p=2"},
      {L"http://h:1/a/b.html", L"//cdn/z", L"http://cdn/z"},
      {L"http://h:1/a/b.html#top", L"#sec", L"http://h:1/a/b.html#sec"},
      {L"file:///C:/app/webpage/loading.html", L"img/a.png", L"file:///C:/app/webpage/img/a.png"},
      {L"file:///C:/app/webpage/loading.html", L"../../../x", L"file:///x"},
      {L"http://h/", L"https://other/p", L"https://other/p"},
  };
  for (auto& c : cases) EXPECT_EQ(ResolveUrl(c.base, c.ref), c.out) << c.ref;
}

TEST(Text, OriginsAsTheFetcherReadsThemAndAddressesWithUserInfoOrBackslashesRefused) {
  struct Case {
    const wchar_t* url;
    const wchar_t* origin;  // null: refused
  } cases[] = {
      {L"HTTP://Example.COM:80/x", L"http://example.com"},
      {L"http://127.0.0.1:8790/home/index.html", L"http://127.0.0.1:8790"},
      {L"https://h:443/", L"https://h"},
      {L"https://h:8443/a?b#c", L"https://h:8443"},
      {L"http://127.0.0.1:8790/p@q", L"http://127.0.0.1:8790"},  // "@" in the path is no user info
      {L"http://user@127.0.0.1:8790/", nullptr},
      {L"http://u:p@127.0.0.1:8790/", nullptr},
      {L"http://user@127.0.0.1:8790@evil.example/", nullptr},
      {L"http://127.0.0.1:8790\\@evil.example/", nullptr},
      {L"http://evil.example\\.127.0.0.1:8790/", nullptr},
      {L"http://127.0.0.1:8790/a\tb", nullptr},
      {L"http://127.0.0.1:8790/a\x01", nullptr},
      {L"http://127.0.0.1\r\n:8790/", nullptr},
      {L"http:///x", nullptr},
      {L"file:///C:/x.html", nullptr},
      {L"ftp://h/x", nullptr},
  };
  for (auto& c : cases) {
    std::wstring origin = L"untouched";
    EXPECT_EQ(WebOrigin(c.url, &origin), c.origin != nullptr) << c.url;
    EXPECT_EQ(origin, c.origin ? c.origin : L"") << c.url;
  }
}

TEST(Text, FileUrlsNeedADriveAndNoHost) {
  // An empty path: refused.
  const testcases::TextCase urlAndPath[] = {
      {L"file:///C:/a%20b/%E4%B8%AD.html?x", L"C:\\a b\\中.html"},
      {L"file:/C:/x.html", L"C:\\x.html"},
      {L"file:///c:/dir/x.html#top", L"c:\\dir\\x.html"},
      {L"file://server/share/x.html", L""},
      {L"file://C:/x.html", L""},  // "C:" in the host's place
      {L"file:////server/share/x.html", L""},
      {L"file://///server/share/x.html", L""},
      {L"file:///%5C%5Cserver%5Cshare%5Cx.html", L""},
      {L"file:///\\\\server\\share\\x.html", L""},
      {L"file:///C:x.html", L""},  // relative to the drive's current folder
      {L"file:///x.html", L""},
      {L"file:webpage/x.html", L""},
      {L"file:///C:/a%0Ab.html", L""},
      {L"http://h/x.html", L""},
  };
  testcases::ExpectEachText(FileUrlToPath, urlAndPath);
}

TEST(Fonts, APageAskingForEverMoreSizesGetsNoMoreThanTheBoundOfFonts) {
  FontCache fonts;
  std::set<HFONT> made;
  ComputedStyle st;
  for (int px = 1; px <= 400; ++px) {
    st.fontSize = (float)px;
    st.italic = px % 2 == 0;
    const FontInfo& f = fonts.Get(st);
    ASSERT_NE(f.font, nullptr);
    made.insert(f.font);
  }
  EXPECT_LE(made.size(), FontCache::kMaxFonts);
  // Past the bound a request gets the nearest font the page has.
  st.fontSize = 30;
  st.italic = false;
  const FontInfo& near30 = fonts.Get(st);
  EXPECT_FALSE(near30.italic);
  EXPECT_LE(std::abs(near30.pixelSize - 30), 2);
  // Family lists are remembered up to their own bound.
  for (int i = 0; i < 1000; ++i) {
    st.fontFamily = L"NoSuchFace" + std::to_wstring(i) + L", sans-serif";
    EXPECT_NE(fonts.Get(st).font, nullptr);
  }
}

// A document with its styles computed and laid out at a width.
struct Laid {
  Document doc;
  StyleSheet sheet;
  StyleResolver resolver;
  FontCache fonts;
  LayoutEngine engine{fonts, nullptr};
  std::unique_ptr<LayoutBox> root;

  Laid(const std::wstring& css, const std::wstring& html, float width = 400) {
    ParseHtml(doc, html);
    ParseStyleSheet(css, L"http://h/", sheet);
    resolver.SetSheets({&sheet});
    resolver.ComputeAll(doc);
    root = engine.Run(doc, width);
  }
  const ComputedStyle& Style(const wchar_t* id) { return *doc.FindById(id)->style; }
  LayoutBox* Box(const wchar_t* id) { return Find(root.get(), doc.FindById(id)); }
  static LayoutBox* Find(LayoutBox* b, Node* n) {
    if (!b) return nullptr;
    if (b->node == n) return b;
    for (auto& c : b->children)
      if (LayoutBox* f = Find(c.get(), n)) return f;
    for (auto& a : b->atomics)
      if (LayoutBox* f = Find(a.second.get(), n)) return f;
    return nullptr;
  }
};

TEST(Cascade, SpecificityOrderImportanceInlineAndInheritance) {
  Laid p(
      L"#a { color: #010101 } .c { color: #020202 } div { color: #030303 }"
      L".d { color: #040404 } .d { color: #050505 }"
      L"#b { color: #060606 } .e { color: #070707 !important }"
      L"#f { font-size: 20px; color: rgb(8, 9, 10) } #g { font-size: 1.5em }"
      L"ul > li { color: #111111 } ul li { color: #222222 } ol li b { color: #333333 }"
      L"#h:hover { color: #444444 } @media print { #h { color: #555555 } } }"
      L"garbage { ; color } #i { color: red; width: 50%; margin: 0 auto; border: 2px solid blue }",
      L"<div id=a class=c>a</div><div class='d'>d</div><div id=b class=e>b</div>"
      L"<div id=s style='color: #999999' class=c>s</div>"
      L"<div id=f><span id=g>g</span></div><ul><li id=li>x</li></ul><ol><li><b id=ob>y</b></li></ol>"
      L"<div id=h>h</div><div id=i>i</div>");
  EXPECT_EQ(p.Style(L"a").color, 0xFF010101u) << "id over class over type, whatever the order";
  EXPECT_EQ(p.doc.Body()->children[1]->style->color, 0xFF050505u) << "later of equal specificity";
  EXPECT_EQ(p.Style(L"b").color, 0xFF070707u) << "!important over an id";
  EXPECT_EQ(p.Style(L"s").color, 0xFF999999u) << "style attribute";
  EXPECT_EQ(p.Style(L"g").color, 0xFF08090Au) << "inherited";
  EXPECT_FLOAT_EQ(p.Style(L"g").fontSize, 30.f) << "em of the parent's size";
  EXPECT_EQ(p.Style(L"li").color, 0xFF222222u) << "child and descendant rules are equally specific: the later wins";
  EXPECT_EQ(p.Style(L"ob").color, 0xFF333333u);
  EXPECT_EQ(p.Style(L"h").color, 0xFF030303u) << "not hovered; @media skipped";
  p.doc.FindById(L"h")->hovered = true;
  p.resolver.ComputeAll(p.doc);
  EXPECT_EQ(p.Style(L"h").color, 0xFF444444u);
  EXPECT_EQ(p.Style(L"i").color, 0xFFFF0000u) << "rules after broken ones still apply";
  EXPECT_EQ(p.Style(L"i").borderColor[2], 0xFF0000FFu);
  EXPECT_FLOAT_EQ(p.Style(L"i").borderWidth[3], 2.f);
}

TEST(Layout, BlocksMarginsMaxWidthAndCentering) {
  Laid p(
      L"body { margin: 0 } #a { height: 10px; margin-bottom: 20px } #b { height: 10px; margin-top: 5px }"
      L"#c { max-width: 50%; margin: 0 auto; padding: 10px; border: 5px solid black; height: 20px }"
      L"#d { width: 100px; box-sizing: border-box; padding: 10px; margin-left: auto; height: 1px }"
      L"#n { display: none }",
      L"<div id=a></div><div id=b></div><div id=n>gone</div><div id=c></div><div id=d></div>");
  EXPECT_FLOAT_EQ(p.Box(L"a")->y, 0);
  EXPECT_FLOAT_EQ(p.Box(L"b")->y, 30) << "sibling margins collapse to the larger";
  LayoutBox* c = p.Box(L"c");
  EXPECT_FLOAT_EQ(c->ContentW(), 200);
  EXPECT_FLOAT_EQ(c->w, 230);
  EXPECT_FLOAT_EQ(c->x, 85) << "auto margins centre the border box";
  EXPECT_FLOAT_EQ(c->y, 40);
  EXPECT_FLOAT_EQ(c->h, 50);
  EXPECT_FLOAT_EQ(p.Box(L"d")->w, 100);
  EXPECT_FLOAT_EQ(p.Box(L"d")->x, 300) << "margin-left auto pushes right";
  EXPECT_EQ(p.Box(L"n"), nullptr);
}

TEST(Layout, FlexRowsWrapWithGapJustifyAndAlign) {
  Laid p(
      L"body { margin: 0 } .f { display: flex; flex-wrap: wrap; gap: 10px; width: 330px }"
      L".f div { width: 100px; height: 20px } .f #tall { height: 40px }"
      L"#j { display: flex; justify-content: space-between; align-items: center; width: 300px; height: 50px }"
      L"#j span { width: 50px; height: 10px; display: block } #k { display: flex; justify-content: center; width: "
      L"300px }"
      L"#k p { margin: 0; width: 100px; height: 5px }",
      L"<div class=f><div id=i1></div><div id=tall></div><div id=i3></div><div id=i4></div><div id=i5></div></div>"
      L"<div id=j><span id=j1></span><span id=j2></span><span id=j3></span></div>"
      L"<div id=k><p id=k1></p></div>");
  EXPECT_FLOAT_EQ(p.Box(L"i1")->x, 0);
  EXPECT_FLOAT_EQ(p.Box(L"tall")->x, 110);
  EXPECT_FLOAT_EQ(p.Box(L"i3")->x, 220);
  EXPECT_FLOAT_EQ(p.Box(L"i4")->x, 0) << "the fourth wraps";
  EXPECT_FLOAT_EQ(p.Box(L"i4")->y, 50) << "below the tallest of the first line plus the gap";
  EXPECT_FLOAT_EQ(p.Box(L"i1")->h, 20) << "a set height is kept";
  EXPECT_FLOAT_EQ(p.Box(L"i5")->x, 110);
  EXPECT_FLOAT_EQ(p.Box(L"j1")->x, 0);
  EXPECT_FLOAT_EQ(p.Box(L"j2")->x, 125);
  EXPECT_FLOAT_EQ(p.Box(L"j3")->x, 250);
  EXPECT_FLOAT_EQ(p.Box(L"j2")->y - p.Box(L"j")->y, 20) << "centred in the 50px line";
  EXPECT_FLOAT_EQ(p.Box(L"k1")->x, 100);
}

float WidestLine(LayoutBox* b) {
  float widest = 0;
  for (auto& l : b->lines)
    for (auto& f : l.fragments) widest = std::max(widest, f.x + f.w - b->ContentX());
  return widest;
}

TEST(Layout, ChineseTextBreaksBetweenCharactersButNotBeforeClosingPunctuation) {
  Laid p(
      L"body { margin: 0; font-size: 16px } #t { width: 100px } #w { width: 100px } #ib { display: inline-block; "
      L"padding: 4px }",
      L"<div id=t>中文的文字排版需要在字与字之间换行，标点不能出现在行首。</div>"
      L"<div id=w>short words wrap here</div><div><span id=ib>按钮</span></div>");
  LayoutBox* t = p.Box(L"t");
  ASSERT_GT(t->lines.size(), 2u);
  EXPECT_LE(WidestLine(t), 100.5f);
  for (auto& l : t->lines) {
    ASSERT_FALSE(l.fragments.empty());
    wchar_t first = l.fragments.front().text[0];
    EXPECT_NE(first, L'，');
    EXPECT_NE(first, L'。');
  }
  LayoutBox* w = p.Box(L"w");
  EXPECT_GE(w->lines.size(), 2u);
  for (auto& l : w->lines) EXPECT_NE(l.fragments.front().text[0], L' ') << "no line starts with a space";
  LayoutBox* ib = p.Box(L"ib");
  ASSERT_NE(ib, nullptr);
  EXPECT_LT(ib->w, 60) << "an inline-block shrinks to its content";
  EXPECT_GT(ib->w, 30);
}

TEST(Robustness, BrokenAndHostileInputIsLaidOutWithoutCrashing) {
  std::wstring deep;
  for (int i = 0; i < 20000; ++i) deep += L"<div><span>";
  deep += L"x";
  Laid nested(L"div { padding: 1px }", deep);
  ASSERT_NE(nested.root, nullptr);
  int depth = 0;
  for (Node* n = nested.doc.Body(); n && !n->children.empty(); n = n->children.back()) ++depth;
  EXPECT_LE(depth, Document::kMaxDepth);

  // Random fragments of markup and style, with a fixed seed.
  const wchar_t* pieces[] = {L"<div",
                             L"<p>",
                             L"</div>",
                             L"<img src=",
                             L"\"",
                             L"'",
                             L">",
                             L"<!--",
                             L"-->",
                             L"&#",
                             L"&amp",
                             L";",
                             L"<style>",
                             L"</style>",
                             L"{",
                             L"}",
                             L"display:flex",
                             L"width:50%",
                             L"<li>",
                             L"<ul>",
                             L"中文，",
                             L"<br>",
                             L" ",
                             L"<script>",
                             L"</script>",
                             L"<b",
                             L"class=x",
                             L"style='margin:-5px auto;gap:-3px;max-width:-1%;font-size:1e9px;border:99999px solid'"};
  unsigned seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::wstring html;
    for (int i = 0; i < 80; ++i) {
      seed = seed * 1103515245 + 12345;
      html += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    Laid p(html, html, (float)((seed >> 8) % 500));
    LayoutEngine::HitTest(p.root.get(), 10, 10);
  }
}

}  // namespace
