// The catalogue's reading of a feed and its lookups, on small feeds written here; and the
// program's resolver when the library is not beside the executable.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/Companion.h"
#include "runtime/companion/Catalogue.h"
#include "runtime/companion/Text.h"

using namespace companion;

namespace {

// The address is 22 characters long, and the length test counts on it: with the joining slash it
// takes 23 of each relative download address. If it gets longer or shorter, the sizes in that test
// must move with it.
const wchar_t kBase[] = L"http://127.0.0.1:18790";

// The packages text goes in as it stands, so callers write the commas between packages themselves,
// and an empty string gives a valid feed without packages. The text must keep ending in "]}": the
// block-reading test cuts those two characters off to append one more package.
std::string Feed(const std::string& packages) {
  return R"({"format":1,"categories":[{"id":1,"name":"工具"},{"id":2,"name":"影音"}],"packages":[)" + packages + "]}";
}

// Nothing is escaped, which lets the strict-JSON cases put raw bytes and broken escapes into a
// name. Since extra comes after the categories, a second "categories" member in it replaces the
// [1] written here: of a repeated member the last one counts.
std::string Pkg(int key, int id, const std::string& name, const std::string& extra = "") {
  return "{\"key\":" + std::to_string(key) + ",\"id\":" + std::to_string(id) + ",\"name\":\"" + name +
         "\",\"categories\":[1]" + (extra.empty() ? "" : "," + extra) + "}";
}

// A refused feed fails the test with the parser's reason, but null is still returned because
// EXPECT does not stop a test. Callers therefore need their own ASSERT_TRUE before they use the
// pointer.
std::shared_ptr<const Catalogue> Parse(const std::string& json) {
  std::string error;
  auto c = Catalogue::Parse(json, kBase, &error);
  EXPECT_TRUE(c) << error;
  return c;
}

}  // namespace

TEST(CatalogueFeed, UnusableFeedsAreRefusedWhole) {
  const char* cases[] = {
      "",
      "{",
      "[]",
      R"({"categories":[]})",
      R"({"packages":[]})",
      R"({"categories":[],"packages":[{"key":1,"id":5,"name":"x"})",  // cut short
  };
  for (const char* json : cases) {
    std::string error;
    EXPECT_FALSE(Catalogue::Parse(json, kBase, &error)) << json;
    EXPECT_FALSE(error.empty()) << json;
  }
}

TEST(CatalogueFeed, PackagesThatDoNotFitTheRecordsAreLeftOutNotCut) {
  // The base and its slash take 23 characters: 128 in all is one too many for the record.
  std::string longUrl = "packages/" + std::string(96, 'a');
  // The relative part is 9 + 96 = 105 characters, so the full address would have 23 + 105 = 128;
  // one less gives 127, the longest that is kept.
  std::string fitUrl = longUrl.substr(0, longUrl.size() - 1);
  auto c = Parse(Feed(Pkg(1, 11, "fits", "\"url\":\"" + fitUrl + "\"") + "," +
                      Pkg(2, 12, "url too long", "\"url\":\"" + longUrl + "\"") + "," +
                      Pkg(3, 13, std::string(680, 'n')) + "," + Pkg(4, 14, std::string(679, 'n')) + "," +
                      Pkg(5, 15, "desc", "\"description\":\"" + std::string(1024, 'd') + "\"")));
  ASSERT_TRUE(c);
  // A lookup gives an index into Packages(), or a negative number when there is no such package.
  // Names have a limit of their own, 679 kept and 680 refused. A text that is too long takes its
  // whole package out instead of being stored shortened.
  EXPECT_GE(c->FindBySoftId(11), 0);
  EXPECT_EQ(c->Packages()[c->FindBySoftId(11)].DownloadUrl().size(), 127u);
  EXPECT_LT(c->FindBySoftId(12), 0);
  EXPECT_LT(c->FindBySoftId(13), 0);
  EXPECT_GE(c->FindBySoftId(14), 0);
  EXPECT_LT(c->FindBySoftId(15), 0);
}

TEST(CatalogueFeed, BadPackagesAreLeftOutAndTheRestKept) {
  // Each entry between the first and the last breaks one rule: key 1 or id 21 used again, a hash
  // of three digits, a score of 101, a launch path that climbs out with "..", a file: address, the
  // key 1000000, a missing name, or an array item that is not an object. The object inside the
  // nested array must not be taken for a package either.
  auto c = Parse(Feed(Pkg(1, 21, "ok") + "," + Pkg(1, 22, "same key") + "," + Pkg(3, 21, "same id") + "," +
                      Pkg(4, 24, "bad hash", "\"sha256\":\"abc\"") + "," + Pkg(5, 25, "bad score", "\"score\":101") +
                      "," + Pkg(6, 26, "escape", "\"launch\":\"..\\\\..\\\\evil.exe\"") + "," +
                      Pkg(7, 27, "scheme", "\"url\":\"file:///c:/x.exe\"") + "," + Pkg(1000000, 28, "key range") + "," +
                      R"({"key":9,"id":29})" + R"(,7,"text",[1,{"key":10,"id":30,"name":"in an array"}],null,)" +
                      Pkg(11, 31, "last", R"("match":{"uninstallKey":"Vendor.App"},"categories":[1,2])")));
  ASSERT_TRUE(c);
  ASSERT_EQ(c->Packages().size(), 2u);
  EXPECT_EQ(c->Packages()[0].SoftId(), 21);
  const Package& last = c->Packages()[1];
  EXPECT_EQ(last.SoftId(), 31);
  EXPECT_EQ(last.UninstallKey(), L"vendor.app");
  EXPECT_EQ(last.Categories(), (std::vector<int>{1, 2}));
  EXPECT_EQ(c->Categories().size(), 2u);
}

TEST(CatalogueFeed, UrlsAndIconsAreResolvedAgainstTheSite) {
  auto c = Parse(Feed(Pkg(1, 31, "rel", R"("url":"packages/a.exe","icon":"icons/31.png")") + "," +
                      Pkg(2, 32, "abs", R"("url":"https://example.invalid/b.exe","icon":"icons/../../x.png")") + "," +
                      Pkg(3, 33, "odd icon name", R"("icon":"icons/a b.png")")));
  ASSERT_TRUE(c);
  const Package& rel = c->Packages()[c->FindBySoftId(31)];
  // A relative address is joined to the site with a slash, while one with its own https scheme is
  // kept as given. An icon has two forms: a path with backslashes, to be appended to a folder, and
  // its address on the site.
  EXPECT_EQ(rel.DownloadUrl(), L"http://127.0.0.1:18790/packages/a.exe");
  EXPECT_EQ(rel.IconPath(), L"\\icons\\31.png");
  EXPECT_EQ(rel.IconUrl(), L"http://127.0.0.1:18790/icons/31.png");
  const Package& abs = c->Packages()[c->FindBySoftId(32)];
  EXPECT_EQ(abs.DownloadUrl(), L"https://example.invalid/b.exe");
  EXPECT_TRUE(abs.IconPath().empty());  // a path that climbs out is refused, the package kept
  EXPECT_TRUE(c->Packages()[c->FindBySoftId(33)].IconPath().empty());
}

TEST(CatalogueSearch, NameMatchesComeFirstCaseInsensitiveChineseIncluded) {
  auto c = Parse(Feed(Pkg(1, 41, "Alpha", R"("description":"一个播放器")") + "," +
                      Pkg(2, 42, "视频播放器", R"("description":"plain")") + "," +
                      Pkg(3, 43, "Beta PLAYER", R"("description":"播放")") + "," + Pkg(4, 44, "nothing")));
  ASSERT_TRUE(c);
  auto ids = [&](const std::wstring& k) {
    std::vector<int> out;
    for (int i : c->Search(k)) out.push_back(c->Packages()[i].SoftId());
    return out;
  };
  // 42 holds the word in its name and 41 only in its description, so 42 comes first although 41 is
  // earlier in the feed. The shorter 播放 also finds 43, whose description is just those two
  // characters; within the description matches the feed's order holds.
  EXPECT_EQ(ids(L"播放器"), (std::vector<int>{42, 41}));
  EXPECT_EQ(ids(L"播放"), (std::vector<int>{42, 41, 43}));
  EXPECT_EQ(ids(L"player"), (std::vector<int>{43}));
  EXPECT_EQ(ids(L"ALPHA"), (std::vector<int>{41}));
  EXPECT_TRUE(ids(L"").empty());
  EXPECT_TRUE(ids(L"zzz").empty());
}

TEST(CatalogueSorts, ScoreNameAndReleaseDate) {
  auto c = Parse(Feed(Pkg(1, 51, "Cherry", R"("score":70,"released":"2025-01-02")") + "," +
                      Pkg(2, 52, "apple", R"("score":90,"released":"2024-05-06")") + "," +
                      Pkg(3, 53, "Banana", R"("score":80,"released":"2026-03-04")")));
  ASSERT_TRUE(c);
  auto order = [&](int sort) {
    std::vector<int> out;
    for (int i : c->Sorted(*c->FindCategory(1), sort)) out.push_back(c->Packages()[i].SoftId());
    return out;
  };
  EXPECT_EQ(order(kSortByScore), (std::vector<int>{52, 53, 51}));
  // Case does not count: by character code Banana and Cherry would stand before apple, giving 53,
  // 51, 52.
  EXPECT_EQ(order(kSortByName), (std::vector<int>{52, 53, 51}));
  EXPECT_EQ(order(kSortByReleaseDate), (std::vector<int>{53, 51, 52}));
  EXPECT_EQ(order(0), (std::vector<int>{51, 52, 53}));
  // A category without packages is still found, while an unknown id gives null. Id 0 is not in the
  // feed: it stands for the whole catalogue and so holds all three packages.
  EXPECT_EQ(c->FindCategory(2)->byFeed.size(), 0u);
  EXPECT_EQ(c->FindCategory(0)->byFeed.size(), 3u);
  EXPECT_EQ(c->FindCategory(7), nullptr);
}

TEST(CatalogueText, VersionsCompareNumericallyPartByPart) {
  struct Case {
    const wchar_t *a, *b;
    int want;
  } cases[] = {
      {L"1.10", L"1.9", 1}, {L"1.2", L"1.2.0", 0}, {L"2.0.0", L"10.0", -1}, {L"3.0.0-beta", L"3.0.0", 0},
      {L"", L"0.0", 0},     {L"1.0.1", L"1.0", 1}, {L"v2", L"1", -1},       {L"2026.12.1", L"2026.2.30", 1},
  };
  // The result is exactly -1, 0 or 1, not just a sign. Parts compare as numbers, so 10 beats 9 and
  // 12 beats 2. Missing parts count as 0, which makes 1.2 equal to 1.2.0 and the empty version
  // equal to 0.0. The "-beta" changes nothing, and "v2", which does not start with a digit, ranks
  // below 1.
  for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.want) << c.a << L" vs " << c.b;
}

TEST(CatalogueText, CopyFieldNeverOverrunsOrSplitsAPair) {
  wchar_t field[4];
  CopyField(field, L"abcdef");
  EXPECT_STREQ(field, L"abc");
  // The text is a, b and one character beyond U+FFFF, which takes two units. Beside the terminator
  // there is room for its first unit alone, and half a pair is not a character, so the copy stops
  // after "ab".
  CopyField(field, L"ab\xD83D\xDE00");
  EXPECT_STREQ(field, L"ab");
  CopyField(field, L"");
  EXPECT_STREQ(field, L"");
}

TEST(CompanionResolver, AMissingLibraryAnswersZeroEverywhere) {
  // Test programs do not lie beside Vandrel_Fun.dll, so the resolver finds nothing here.
  const CompanionLibrary& lib = CompanionLibrary::Get();
  ASSERT_FALSE(lib.IsLoaded());
  SoftQuery q{};
  SoftQueryResult* r = new SoftQueryResult{};
  EXPECT_EQ(lib.InitCompanion(L"http://127.0.0.1:18790"), 0);
  EXPECT_EQ(lib.QuerySoftList(&q, r), 0);
  EXPECT_EQ(r->count, 0);
  EXPECT_EQ(lib.GetLoadFlags(), 0);
  EXPECT_EQ(lib.GetSoftState(1001), 0);
  EXPECT_EQ(lib.RunInstaller(L"x.exe", 0, nullptr), 0);
  delete r;
}

TEST(CatalogueFeed, NumbersOutOfTheIntRangeAreRefusedNotCut) {
  // 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, a key or id another package may own.
  auto c = Parse(Feed(Pkg(1, 41, "ok") + "," + R"({"key":4294967298,"id":42,"name":"key wraps to 2"})" + "," +
                      R"({"key":3,"id":4294967339,"name":"id wraps to 43"})" + "," +
                      Pkg(4, 44, "score wraps to 50", R"("score":4294967346)") + "," +
                      R"({"key":5,"id":45,"name":"category wraps to 1","categories":[4294967297]})" + "," +
                      Pkg(6, 46, "last")));
  ASSERT_TRUE(c);
  // The four packages between carry one number each that does not fit 32 bits: key 2^32 + 2, id
  // 2^32 + 43, score 2^32 + 50, category 2^32 + 1. One such number takes the whole package out,
  // even when it is just an entry in its categories.
  ASSERT_EQ(c->Packages().size(), 2u);
  EXPECT_EQ(c->Packages()[0].SoftId(), 41);
  EXPECT_EQ(c->Packages()[1].SoftId(), 46);
  EXPECT_LT(c->FindBySoftId(43), 0);
  EXPECT_LT(c->FindByKey(2), 0);
  auto cats = Parse(R"({"categories":[{"id":4294967297,"name":"wraps to 1"},{"id":2,"name":"影音"}],"packages":[]})");
  ASSERT_TRUE(cats);
  ASSERT_EQ(cats->Categories().size(), 1u);
  EXPECT_EQ(cats->Categories()[0].id, 2);
}

TEST(CatalogueFeed, IconsMustBeImages) {
  struct Case {
    const char* icon;
    bool kept;
  } cases[] = {
      {"icons/1.png", true}, {"icons/2.ICO", true},       {"icons/3.jpg", true},   {"icons/4.jpeg", true},
      {"icons/5.gif", true}, {"icons/6.bmp", true},       {"icons/7.html", false}, {"icons/8.exe", false},
      {"icons/9", false},    {"icons/10.png.hta", false}, {"icons/11.js", false},
  };
  std::string packages;
  int id = 50;
  for (const Case& k : cases) {
    if (!packages.empty()) packages += ",";
    // Ids run from 50 and keys from 1 (id - 49), so each case has its own of both and none is
    // dropped as a duplicate.
    packages += Pkg(id - 49, id, "p", std::string("\"icon\":\"") + k.icon + "\"");
    ++id;
  }
  auto c = Parse(Feed(packages));
  ASSERT_TRUE(c);
  id = 50;
  for (const Case& k : cases) {
    int p = c->FindBySoftId(id++);
    ASSERT_GE(p, 0) << k.icon << ": the package stays, only its icon may go";
    EXPECT_EQ(!c->Packages()[p].IconPath().empty(), k.kept) << k.icon;
  }
}

namespace {

// Read as hex, 64 digits a are 32 bytes of 0xaa. Dump looks up that same value, so the two must
// change together.
const std::string kHash(64, 'a');

// The optional members are spread over the three packages, so that a text filled in one is empty
// in another. Other tests rely on the ids 61 to 63 with keys 1 to 3, on the word Banana and on the
// closing "]}".
std::string SnapshotFeed() {
  return Feed(Pkg(1, 61, "Cherry 播放器",
                  R"("score":70,"released":"2025-01-02","url":"packages/c.exe",)"
                  R"("icon":"icons/c.png","sha256":")" +
                      kHash + R"(","match":{"uninstallKey":"Cherry"},"launch":"c.exe")") +
              "," +
              Pkg(2, 62, "apple",
                  R"("score":90,"released":"2024-05-06","description":"一个 PLAYER","channel":"beta",)"
                  R"("whatsNew":"新功能","silentArgs":"/S","match":{"displayName":"Apple App"})") +
              "," + Pkg(3, 63, "Banana", R"("score":80,"released":"2026-03-04","version":"1.2")"));
}

// Everything a query can read of a catalogue, as one text to compare.
std::wstring Dump(const Catalogue& c) {
  std::wstring out;
  // The bar ends each list, an empty one too, so that an item moving from one list to the next
  // changes the text: "1,|2,|" is not "1,2,|".
  auto list = [&](const auto& v) {
    for (int i : v) out += std::to_wstring(i) + L",";
    out += L"|";
  };
  for (const Package& p : c.Packages()) {
    out += std::to_wstring(p.Key()) + L" " + std::to_wstring(p.SoftId()) + L" " + std::to_wstring(p.Score()) + L" " +
           std::to_wstring(p.Size()) + L" " + p.Name() + L" " + p.DownloadUrl() + L" " + p.Description() + L" " +
           p.IconPath() + L" " + p.IconUrl() + L" " + p.Version() + L" " + p.Released() + L" " +
           std::to_wstring(p.Beta()) + std::to_wstring(p.HasHash()) + L" " + std::to_wstring(p.Sha256()[0]) + L" " +
           p.SilentArgs() + L" " + p.WhatsNew() + L" " + p.UninstallKey() + L" " + p.DisplayName() + L" " + p.Launch() +
           L"\n";
    list(p.Categories());
  }
  // The categories are used without a null check, so Dump suits catalogues of feeds built with
  // Feed, which names 1 and 2; 0 is the whole catalogue.
  for (int id : {0, 1, 2}) {
    const Category* cat = c.FindCategory(id);
    out += cat->name;
    for (int sort :
         {0, static_cast<int>(kSortByScore), static_cast<int>(kSortByName), static_cast<int>(kSortByReleaseDate)})
      list(c.Sorted(*cat, sort));
  }
  for (const wchar_t* k : {L"播放", L"player", L"APPLE", L"an", L"zzz"}) list(c.Search(k));
  // Id 64 and key 4 are absent from SnapshotFeed but present in the feed of the block-reading
  // test, so a lookup that finds nothing is compared as well.
  for (int id : {61, 62, 63, 64}) out += std::to_wstring(c.FindBySoftId(id));
  for (int key : {1, 2, 3, 4}) out += std::to_wstring(c.FindByKey(key));
  std::array<uint8_t, 32> hash;
  hash.fill(0xaa);
  out += std::to_wstring(c.FindByHash(hash));
  return out;
}

}  // namespace

TEST(CatalogueSnapshot, AnswersAsTheFeedItWasMadeFrom) {
  const std::string json = SnapshotFeed();
  auto parsed = Parse(json);
  ASSERT_TRUE(parsed);
  auto restored = Catalogue::FromSnapshot(parsed->Snapshot(json, kBase), json, kBase);
  ASSERT_TRUE(restored);
  EXPECT_EQ(Dump(*restored), Dump(*parsed));
  EXPECT_EQ(restored->Categories().size(), 2u);
  EXPECT_EQ(restored->FindByHash(parsed->Packages()[0].Sha256()), 0);

  auto empty = Parse(Feed(""));
  ASSERT_TRUE(empty);
  auto restoredEmpty = Catalogue::FromSnapshot(empty->Snapshot(Feed(""), kBase), Feed(""), kBase);
  ASSERT_TRUE(restoredEmpty);
  EXPECT_TRUE(restoredEmpty->Packages().empty());
}

TEST(CatalogueSnapshot, OneThatDoesNotMatchIsIgnored) {
  const std::string json = SnapshotFeed();
  auto parsed = Parse(json);
  ASSERT_TRUE(parsed);
  const std::string good = parsed->Snapshot(json, kBase);
  // The untouched snapshot must be accepted first; otherwise a reader that refuses everything
  // would pass all the cases below.
  ASSERT_TRUE(Catalogue::FromSnapshot(good, json, kBase));
  std::string otherSource = json;
  otherSource[otherSource.find("Banana")] = 'b';  // same size, another feed
  std::string flipped = good, otherFormat = good, grown = good + '\0';
  // One flipped bit in the middle changes the contents and leaves the length right. Byte 8 lies in
  // the 48-byte header, while the checksum is taken over the bytes after it, so a changed format
  // has to be noticed by a check of its own.
  flipped[good.size() / 2] ^= 1;
  otherFormat[8] ^= 1;
  struct Case {
    const char* what;
    std::string snapshot, source;
    std::wstring site;
  } cases[] = {
      {"another feed of the same size", good, otherSource, kBase},
      {"a longer feed", good, json + " ", kBase},
      {"another site", good, json, L"http://127.0.0.1:18791"},
      {"a changed byte", flipped, json, kBase},
      {"another format", otherFormat, json, kBase},
      {"cut short", good.substr(0, good.size() - 1), json, kBase},
      {"only the header", good.substr(0, 48), json, kBase},
      {"longer than written", grown, json, kBase},
      {"empty", "", json, kBase},
      {"JSON, not a snapshot", json, json, kBase},
  };
  for (const Case& c : cases) EXPECT_FALSE(Catalogue::FromSnapshot(c.snapshot, c.source, c.site)) << c.what;
}

TEST(CatalogueFeed, ReadInSmallBlocksAnswersAsReadWhole) {
  // Blocks of every size from 1 to 9 bytes: strings, escapes, multi-byte characters and numbers
  // cut at each place.
  const std::string json = SnapshotFeed().substr(0, SnapshotFeed().size() - 2) + "," +
                           Pkg(4, 64, "Esc\\u00e9\\ud83d\\ude00 \\\"q\\\" \\\\ \\/ \\t",
                               R"("description":"中文 ÉCOLE 𝄞","size":12345678901)") +
                           "]}";
  // Reading the text in one go gives the reference. The added package holds what a cut can damage:
  // a four-byte character, an escaped surrogate pair of 12 characters, which even blocks of 9 must
  // split, and a size above 32 bits.
  auto whole = Parse(json);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Packages()[whole->FindBySoftId(64)].Name(), L"Esc\u00e9\U0001F600 \"q\" \\ / \t");
  for (size_t block = 1; block <= 9; ++block) {
    size_t at = 0;
    // The marker is told the full size ahead and then gets the same bytes as the parser, so a
    // single pass gives both the catalogue and the mark of its source.
    Catalogue::SourceMarker marker(json.size());
    std::string error;
    auto pieces = Catalogue::Parse(
        [&](char* out, size_t n) {
          // The reader hands out the least of what is asked for, the block size and what is left,
          // and returns that number; once all is read it is 0. The subtraction cannot go below 0,
          // because at grows only by what was copied.
          n = std::min({n, block, json.size() - at});
          json.copy(out, n, at);
          at += n;
          marker.Add(out, n);
          return n;
        },
        json.size(), kBase, &error);
    ASSERT_TRUE(pieces) << "blocks of " << block << ": " << error;
    EXPECT_EQ(Dump(*pieces), Dump(*whole)) << "blocks of " << block;
    Catalogue::SourceMark mark = marker.Mark(), want = Catalogue::MarkOf(json);
    EXPECT_EQ(mark.checksum, want.checksum) << "blocks of " << block;
    EXPECT_EQ(mark.size, want.size);
  }
}

TEST(CatalogueFeed, OnlyStrictJsonIsRead) {
  const std::string ok = Pkg(1, 71, "ok");
  // In the case of bytes that are not UTF-8 the literal is written in two parts because b is a hex
  // digit: in one piece, "\xffb" would be read as a single escape.
  struct Case {
    const char* what;
    std::string json;
  } refused[] = {
      {"text after the end", Feed(ok) + " x"},
      {"a comma before the end", Feed(ok + ",")},
      {"a control character in a string", Feed(Pkg(1, 71, "a\tb"))},
      {"bytes that are not UTF-8", Feed(Pkg(1, 71,
                                            "a\xff"
                                            "b"))},
      {"an overlong UTF-8 form", Feed(Pkg(1, 71, "a\xc0\xaf"))},
      {"half a surrogate pair", Feed(Pkg(1, 71, "a\\ud83d"))},
      {"a NUL escape", Feed(Pkg(1, 71, "a\\u0000"))},
      {"an unknown escape", Feed(Pkg(1, 71, "a\\x41"))},
      {"a leading zero", Feed(R"({"key":01,"id":71,"name":"x"})")},
      {"a bare word", Feed(R"({"key":1,"id":71,"name":yes})")},
      {"a number beyond 64 bits", Feed(R"({"key":1,"id":71,"name":"x","size":-99999999999999999999})")},
      {"nesting too deep", Feed(Pkg(1, 71, "x", "\"extra\":" + std::string(200, '[') + std::string(200, ']')))},
      {"a comment", "/* c */" + Feed(ok)},
  };
  // Unlike a bad value in one package, bad grammar costs the whole feed, wherever it stands. The
  // nesting case is well-formed JSON, refused for its 200 levels alone.
  for (const Case& c : refused) {
    std::string error;
    EXPECT_FALSE(Catalogue::Parse(c.json, kBase, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Within the grammar, numbers of other forms are read as the records need them.
  auto c = Parse(Feed(R"({"key":1,"id":72,"name":"x","score":7.9,"size":1e3},)"
                      R"({"key":2,"id":73,"name":"y","score":true},)"
                      R"({"key":3,"id":74,"name":"z","size":18446744073709551615},)"
                      R"({"key":4,"id":75,"name":"w","extra":[{"deep":[1,2,{"a":null}]}],"id":76})") +
                 "\r\n\t ");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Packages()[c->FindBySoftId(72)].Score(), 7);
  EXPECT_EQ(c->Packages()[c->FindBySoftId(72)].Size(), 1000);
  EXPECT_EQ(c->Packages()[c->FindBySoftId(73)].Score(), 1);
  // 18446744073709551615 is 2^64 - 1: it fits 64 bits without a sign, so the feed is still read,
  // but it is too large for a signed size. The negative number among the refused cases fits
  // neither form and stops the whole reading.
  EXPECT_LT(c->FindBySoftId(74), 0);  // a size beyond the 64-bit range leaves the package out
  EXPECT_LT(c->FindBySoftId(75), 0);  // of a member given twice, the last counts
  EXPECT_GE(c->FindBySoftId(76), 0);
}

namespace {

// Every package whose name or description holds keyword, case-folded, names first: what Search
// must answer, found the plain way.
std::vector<int> SearchPlainly(const Catalogue& c, const std::wstring& keyword) {
  std::vector<int> names, descriptions;
  // Both sides are folded, so the keyword's case does not matter. Without the check for an empty
  // keyword, find would match it at the start of each name and the whole catalogue would be
  // returned.
  const std::wstring k = FoldCase(keyword);
  if (k.empty()) return names;
  for (size_t i = 0; i < c.Packages().size(); ++i) {
    if (FoldCase(c.Packages()[i].Name()).find(k) != std::wstring::npos)
      names.push_back(static_cast<int>(i));
    else if (FoldCase(c.Packages()[i].Description()).find(k) != std::wstring::npos)
      descriptions.push_back(static_cast<int>(i));
  }
  names.insert(names.end(), descriptions.begin(), descriptions.end());
  return names;
}

}  // namespace

TEST(CatalogueSearch, AnswersAsAPlainSearchOverEveryText) {
  // Texts over a few characters, so that pairs of them are everywhere and keywords made of
  // them take every way a search can go: pairs that rule texts out, pairs common enough that
  // every text is read, keywords whose pairs all occur in a text that does not hold them, a
  // unit that no text has; letters of both cases, Chinese, and a character beyond U+FFFF.
  const std::vector<std::string> alphabet = {"a", "B", "b", "c", "播", "放", "器", "Ａ", "ａ", " ", "𝄞"};
  unsigned seed = 7;
  // The comma moves the seed on before the value is taken from it. The product wraps at 32 bits,
  // which is defined for unsigned numbers, and the low 16 bits are dropped because in a generator
  // of this kind they repeat after few steps.
  auto next = [&](unsigned n) { return seed = seed * 1103515245u + 12345u, (seed >> 16) % n; };
  auto text = [&](size_t length, unsigned letters) {
    std::string t;
    for (size_t i = 0; i < length; ++i) t += alphabet[next(letters)];
    return t;
  };
  std::string packages;
  for (int i = 0; i < 400; ++i) {
    // Some packages draw on fewer letters, so that some pairs are rare.
    unsigned letters = i % 3 == 0 ? 4 : static_cast<unsigned>(alphabet.size());
    if (!packages.empty()) packages += ",";
    packages += Pkg(i + 1, 1000 + i, text(1 + next(8), letters), "\"description\":\"" + text(next(40), letters) + "\"");
  }
  const std::string json = Feed(packages);
  auto parsed = Parse(json);
  ASSERT_TRUE(parsed);
  auto restored = Catalogue::FromSnapshot(parsed->Snapshot(json, kBase), json, kBase);
  ASSERT_TRUE(restored);
  std::vector<std::wstring> keywords = {L"a", L"A",  L"ab", L"abc",    L"bca", L"播放", L"播放器", L"ＡＡ", L"ａ",
                                        L"𝄞", L"𝄞a", L"a𝄞", L"\xD834", L"z",   L"az",   L"a z",    L"  "};
  // Odd rounds draw on the first 4 letters and even ones on all 11; the 11 is the length of
  // alphabet and must follow it.
  for (int i = 0; i < 300; ++i) keywords.push_back(Utf8ToWide(text(1 + next(6), i % 2 ? 4 : 11)));
  for (const std::wstring& k : keywords) {
    const std::vector<int> want = SearchPlainly(*parsed, k);
    EXPECT_EQ(parsed->Search(k), want) << WideToUtf8(k);
    EXPECT_EQ(restored->Search(k), want) << WideToUtf8(k) << " (from the snapshot)";
  }
}

TEST(CatalogueSnapshot, BlocksThatDoNotHoldTogetherAreRefusedNeverReadPastTheirEnds) {
  // Large values written over every four bytes of a snapshot, its checksum made to match again
  // (a torn or stale file cannot do this; a tampered one can): each snapshot is refused or read
  // within its blocks; everything a query can read of it is read.
  const std::string json = SnapshotFeed();
  auto parsed = Parse(json);
  ASSERT_TRUE(parsed);
  const std::string good = parsed->Snapshot(json, kBase);
  const size_t kHeader = 48;
  int refused = 0;
  for (size_t at = kHeader; at + 4 <= good.size(); at += 4)
    for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x40000000u, 0x10000u}) {
      // 0xFFFFFFFF is -1 when read with a sign and 0x7FFFFFFF is the largest signed value.
      // 0x40000000 times 4 is 2^32, which becomes 0 in 32 bits, so a bounds check made on such a
      // product would let it through.
      std::string bad = good;
      std::memcpy(&bad[at], &value, 4);
      // The sum covers the bytes after the header and is stored at byte 24, inside the header.
      // Without this step a change would already be refused for its checksum, and the checks of
      // the blocks themselves would not be reached.
      const uint64_t sum = Catalogue::MarkOf(bad.substr(kHeader)).checksum;
      std::memcpy(&bad[24], &sum, 8);
      auto c = Catalogue::FromSnapshot(bad, json, kBase);
      if (!c) {
        ++refused;
        continue;
      }
      // What is read is gathered but not compared, since a changed snapshot may well answer
      // differently. The point is to touch each text and list, so that a read past a block shows
      // as a crash or in a memory checker.
      std::wstring all;
      for (const Package& p : c->Packages()) {
        SoftRecord r;
        for (PackageText t : {kTextName, kTextUrl, kTextDescription, kTextIcon}) p.Copy(t, r.name);
        all += p.Name() + p.DownloadUrl() + p.IconPath() + p.IconUrl() + p.Version() + p.Released() + p.SilentArgs() +
               p.WhatsNew() + p.UninstallKey() + p.DisplayName() + p.Launch();
        all += std::to_wstring(p.Categories().size() + p.Sha256()[0] + p.Key() + p.SoftId() + p.Score());
      }
      std::vector<const Category*> categories = {c->FindCategory(0)};
      for (const Category& k : c->Categories()) categories.push_back(&k);
      for (const Category* k : categories)
        for (int sort : {0, 1, 2, 4})
          for (int i : c->Sorted(*k, sort)) all += c->Packages()[i].Name();
      for (const wchar_t* k : {L"播放", L"player", L"APPLE", L"an", L"zzz", L"a", L"一个 PLAYER"})
        for (int i : c->Search(k)) all += c->Packages()[i].Name();
      for (int id : {61, 62, 63}) all += std::to_wstring(c->FindBySoftId(id) + c->FindByKey(id - 60));
    }
  EXPECT_GT(refused, 0);
}
