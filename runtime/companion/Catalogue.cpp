// Reading the feed (one pass over its JSON, straight into the catalogue's blocks) and answering
// the catalogue's lookups.
#include "runtime/companion/Catalogue.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/Companion.h"
#include "runtime/companion/Json.h"
#include "runtime/companion/Log.h"
#include "runtime/companion/Text.h"

namespace companion {

namespace {

// Lengths in the text arena: seven bits a byte, low bits first, the top bit marking that more
// follow.
void PutLength(std::string& out, size_t n) {
  while (n >= 0x80) {
    out += static_cast<char>(0x80 | (n & 0x7F));
    n >>= 7;
  }
  out += static_cast<char>(n);
}

size_t GetLength(const char*& p) {
  size_t n = 0;
  for (int shift = 0;; shift += 7) {
    unsigned char b = static_cast<unsigned char>(*p++);
    n |= static_cast<size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return n;
  }
}

// UTF-16 code units of a text in valid UTF-8.
size_t WideLength(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  return n;
}

bool IsAbsoluteHttp(std::string_view url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// A path on the site, relative, without ".." or a scheme.
bool IsSafeSitePath(std::string_view path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.find("..") != std::string_view::npos || path.find(':') != std::string_view::npos) return false;
  for (unsigned char c : path)
    if (c < 0x21 || c == '\\' || c == '?' || c == '#' || c == '%') return false;
  return true;
}

// The local file name of an icon: the site path's last part, plain characters only, so that a
// feed can never make the library write outside its icon folder, and an image's extension, so
// that what lands there is never a page or a program the web view or the shell would open.
std::string_view LocalIconName(std::string_view sitePath) {
  size_t slash = sitePath.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? sitePath : sitePath.substr(slash + 1);
  if (name.empty() || name.size() > 64 || name[0] == '.') return {};
  for (unsigned char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != '.' && c != '-' &&
        c != '_')
      return {};
  size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  static const char* const kImageExtensions[] = {".png", ".ico", ".jpg", ".jpeg", ".gif", ".bmp"};
  for (const char* image : kImageExtensions)
    if (extension == image) return name;
  return {};
}

bool ParseHash(std::string_view hex, uint8_t out[32]) {
  if (hex.size() != 64) return false;
  for (size_t i = 0; i < 32; ++i) {
    int v = 0;
    for (size_t j = 0; j < 2; ++j) {
      char c = hex[i * 2 + j];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out[i] = static_cast<uint8_t>(v);
  }
  return true;
}

// Orders two texts in valid UTF-8 as their UTF-16 forms compare unit by unit (characters past
// U+FFFF, written as surrogates, come before U+E000 to U+FFFF).
int CompareUtf16Order(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size()), i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  size_t lead = i;
  while (lead > 0 && (static_cast<unsigned char>(a[lead]) & 0xC0) == 0x80) --lead;
  auto codePoint = [lead](std::string_view s) {
    unsigned char c = static_cast<unsigned char>(s[lead]);
    int count = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    unsigned cp = count == 1 ? c : c & (0x7F >> count);
    for (int k = 1; k < count && lead + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[lead + k]) & 0x3F);
    // Where the first UTF-16 unit of this character falls among the others'.
    return cp < 0xD800 ? cp : cp >= 0x10000 ? 0xD800 + (cp - 0x10000) : cp + 0x100000;
  };
  unsigned x = codePoint(a), y = codePoint(b);
  return x < y ? -1 : 1;
}

// A set of ints by open addressing, for telling taken ids while the feed streams in.
class IntSet {
 public:
  bool Insert(int v) {
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(v) & mask;; i = (i + 1) & mask) {
      if (!m_used[i]) {
        m_used[i] = 1;
        m_slots[i] = v;
        ++m_count;
        return true;
      }
      if (m_slots[i] == v) return false;
    }
  }
  bool Contains(int v) const {
    if (m_slots.empty()) return false;
    size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(v) & mask; m_used[i]; i = (i + 1) & mask)
      if (m_slots[i] == v) return true;
    return false;
  }

 private:
  static size_t Hash(int v) { return static_cast<uint32_t>(v) * 2654435761u; }
  void Grow() {
    std::vector<int> slots;
    std::vector<uint8_t> used;
    slots.swap(m_slots);
    used.swap(m_used);
    m_slots.assign(std::max<size_t>(64, slots.size() * 2), 0);
    m_used.assign(m_slots.size(), 0);
    m_count = 0;
    for (size_t i = 0; i < slots.size(); ++i)
      if (used[i]) Insert(slots[i]);
  }
  std::vector<int> m_slots;
  std::vector<uint8_t> m_used;
  size_t m_count = 0;
};

// The rank of each of n texts in the order compare gives, or its reverse (equal texts share
// one). The first
// eight bytes of each text decide most comparisons without reading the texts again; they decide
// exactly when compare is a plain byte order (bytewise), or when neither text has a byte from
// 0xEE on (no character from U+E000 on, the only ones whose UTF-16 order differs from UTF-8's).
template <typename TextOf, typename Compare>
std::vector<uint32_t> Ranks(size_t n, TextOf textOf, Compare compare, bool bytewise, bool descending) {
  struct Entry {
    uint64_t prefix;
    uint32_t index;
    bool plain;
  };
  std::vector<Entry> entries(n);
  for (size_t i = 0; i < n; ++i) {
    std::string_view t = textOf(i);
    uint64_t prefix = 0;
    for (size_t k = 0; k < 8; ++k) prefix = prefix << 8 | (k < t.size() ? static_cast<unsigned char>(t[k]) : 0);
    bool plain = bytewise;
    if (!plain) {
      plain = true;
      for (unsigned char c : t)
        if (c >= 0xEE) plain = false;
    }
    entries[i] = {prefix, static_cast<uint32_t>(i), plain};
  }
  auto order = [&](const Entry& x, const Entry& y) {
    int c = x.plain && y.plain && x.prefix != y.prefix ? (x.prefix < y.prefix ? -1 : 1)
                                                       : compare(textOf(x.index), textOf(y.index));
    return descending ? -c : c;
  };
  std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
    int c = order(x, y);
    return c != 0 ? c < 0 : x.index < y.index;
  });
  std::vector<uint32_t> rank(n);
  uint32_t r = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && order(entries[i - 1], entries[i]) != 0) ++r;
    rank[entries[i].index] = r;
  }
  return rank;
}

// A member's value as read for a package: what kind it was, and its text or number.
struct Value {
  enum State { kAbsent, kNull, kText, kScalar, kOther } state = kAbsent;
  std::string text;
  JsonScalar scalar;
};

void ReadValue(JsonStream& json, int depth, Value& v) {
  int c = json.Peek();
  if (c == '"') {
    json.String(v.text);
    v.state = Value::kText;
  } else if (c == '{' || c == '[') {
    json.Skip(depth);
    v.state = Value::kOther;
  } else {
    v.scalar = json.Scalar();
    v.state = v.scalar.kind == JsonScalar::kNull ? Value::kNull : Value::kScalar;
  }
}

// An object at depth (its opening mark next) of which two members are read and the others
// passed over.
void ReadMembers(JsonStream& json, int depth, const char* first, Value& firstValue, const char* second,
                 Value& secondValue, std::string& key) {
  JsonStream::CheckDepth(depth);
  json.Expect('{');
  bool start = true;
  while (json.More('}', start)) {
    json.Key(key);
    if (key == first)
      ReadValue(json, depth, firstValue);
    else if (key == second)
      ReadValue(json, depth, secondValue);
    else
      json.Skip(depth);
  }
}

struct BadPackage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string_view TextOf(const Value& v, const char* name) {
  if (v.state == Value::kAbsent || v.state == Value::kNull) return {};
  if (v.state != Value::kText) throw BadPackage(std::string("not a text: ") + name);
  return v.text;
}

// A number as a 64-bit integer: doubles are cut toward zero, true and false are 1 and 0, and
// what lies outside the range is refused.
long long NumberOf(const JsonScalar& s, const char* name) {
  switch (s.kind) {
    case JsonScalar::kBool:
    case JsonScalar::kInt:
      return s.i;
    case JsonScalar::kUnsigned:
      throw BadPackage(std::string("out of range: ") + name);
    case JsonScalar::kDouble:
      if (!(s.d >= -9223372036854775808.0 && s.d < 9223372036854775808.0))
        throw BadPackage(std::string("out of range: ") + name);
      return static_cast<long long>(s.d);
    default:
      return 0;
  }
}

long long NumberOf(const Value& v, const char* name, bool required) {
  if (v.state == Value::kAbsent || v.state == Value::kNull) {
    if (required) throw BadPackage(std::string("missing: ") + name);
    return 0;
  }
  if (v.state != Value::kScalar) throw BadPackage(std::string("not a number: ") + name);
  return NumberOf(v.scalar, name);
}

// A number that the records hold as an int: one out of its range is refused, never cut down
// to another (4294967297 would otherwise become 1).
int IntOf(const Value& v, const char* name, bool required) {
  long long n = NumberOf(v, name, required);
  if (n < INT_MIN || n > INT_MAX) throw BadPackage(std::string("out of range: ") + name);
  return static_cast<int>(n);
}

// The members of a package that the catalogue reads.
enum Member {
  kId,
  kKey,
  kScore,
  kSize,
  kName,
  kUrl,
  kDescription,
  kIcon,
  kVersion,
  kReleased,
  kChannel,
  kSha256,
  kSilentArgs,
  kWhatsNew,
  kLaunch,
  kMemberCount,
  kMatch = kMemberCount,
  kCategories,
  kOtherMember
};

const char* const kMemberNames[] = {"id",          "key",      "score",   "size",     "name",      "url",
                                    "description", "icon",     "version", "released", "channel",   "sha256",
                                    "silentArgs",  "whatsNew", "launch",  "match",    "categories"};

int MemberOf(const std::string& key) {
  for (int m = 0; m < kOtherMember; ++m)
    if (key == kMemberNames[m]) return m;
  return kOtherMember;
}

}  // namespace

// Builds a catalogue's blocks from the feed as it streams in: each package is checked and
// written to the blocks as soon as its object ends, so no package is ever held twice.
class FeedBuilder {
 public:
  FeedBuilder(Catalogue& cat, size_t sizeHint) : m_cat(cat), m_b(cat.m_blocks) {
    // Room guessed from the feed's size: what the guess leaves untouched costs no memory.
    m_b.records.reserve(sizeHint / 256 + 16);
    m_b.texts.reserve(sizeHint / 2 + 4096);
    m_foldedNames.reserve(sizeHint / 16 + 1024);
    m_foldedDescriptions.reserve(sizeHint / 4 + 1024);
    m_nameStarts.reserve(sizeHint / 256 + 16);
    m_descriptionStarts.reserve(sizeHint / 256 + 16);
  }

  // The feed's root object; throws JsonError when the text is not JSON, and runtime_error when
  // the feed as a whole is unusable.
  void Read(JsonStream& json) {
    if (json.Peek() != '{') throw std::runtime_error("not JSON: the feed is not an object");
    json.Expect('{');
    bool first = true, categories = false, packages = false;
    std::string key;
    while (json.More('}', first)) {
      json.Key(key);
      bool array = json.Peek() == '[';
      if (key == "packages") {
        packages = array;
        if (array)
          ReadPackages(json);
        else
          json.Skip(1);
      } else if (key == "categories") {
        // As with any member given twice, the last one counts.
        categories = array;
        m_cat.m_categories.clear();
        if (array)
          ReadCategories(json);
        else
          json.Skip(1);
      } else {
        json.Skip(1);
      }
    }
    json.ExpectEnd();
    if (!categories || !packages) throw std::runtime_error("categories and packages are required");
  }

  void Finish();

 private:
  // The elements of an array in the root object (its opening mark next): each object is handed
  // to read with its place; anything else is passed over with a log line.
  template <typename Read>
  static void ForEachObject(JsonStream& json, const char* what, int& element, Read read) {
    JsonStream::CheckDepth(2);
    json.Expect('[');
    bool first = true;
    while (json.More(']', first)) {
      const int i = element++;
      if (json.Peek() != '{') {
        json.Skip(2);
        COMPANION_WARN("%s %d of the feed left out: not an object", what, i);
        continue;
      }
      read(i);
    }
  }

  void ReadPackages(JsonStream& json) {
    ForEachObject(json, "package", m_element, [&](int i) { ReadPackage(json, i); });
  }

  void ReadPackage(JsonStream& json, int element);
  void Take(int element);

  void ReadCategories(JsonStream& json) {
    int element = 0;
    std::string key;
    ForEachObject(json, "category", element, [&](int i) {
      Value id, name;
      ReadMembers(json, 3, "id", id, "name", name, key);
      try {
        Category c;
        c.id = IntOf(id, "id", true);
        c.name = Utf8ToWide(TextOf(name, "name"));
        if (c.id <= 0) throw BadPackage("category ids start at 1");
        if (!Fits(c.name, std::size(SoftCategory{}.name))) throw BadPackage("name too long");
        for (const Category& other : m_cat.m_categories)
          if (other.id == c.id) throw BadPackage("duplicate id");
        m_cat.m_categories.push_back(std::move(c));
      } catch (const BadPackage& e) {
        COMPANION_WARN("category %d of the feed left out: %s", i, e.what());
      }
    });
  }

  Catalogue& m_cat;
  Catalogue::Blocks& m_b;
  int m_element = 0;
  IntSet m_softIds, m_keys;
  // The package being read.
  Value m_values[kMemberCount];
  Value m_uninstallKey, m_displayName;
  enum { kNoMatch, kMatchObject, kMatchOther } m_match = kNoMatch;
  std::vector<int> m_categoryIds;
  const char* m_categoriesError = nullptr;
  bool m_categoriesSeen = false;
  std::string m_key;
  std::wstring m_wide;
  // Case-folded names and descriptions, each followed by a zero, until they are put in the
  // search code.
  std::wstring m_foldedNames, m_foldedDescriptions;
  std::vector<uint32_t> m_nameStarts, m_descriptionStarts;
};

void FeedBuilder::ReadPackage(JsonStream& json, int element) {
  for (Value& v : m_values) v.state = Value::kAbsent;
  m_uninstallKey.state = m_displayName.state = Value::kAbsent;
  m_match = kNoMatch;
  m_categoryIds.clear();
  m_categoriesError = nullptr;
  m_categoriesSeen = false;
  JsonStream::CheckDepth(3);
  json.Expect('{');
  bool first = true;
  while (json.More('}', first)) {
    json.Key(m_key);
    int m = MemberOf(m_key);
    if (m < kMemberCount) {
      ReadValue(json, 3, m_values[m]);
    } else if (m == kMatch) {
      m_uninstallKey.state = m_displayName.state = Value::kAbsent;
      if (json.Peek() != '{') {
        json.Skip(3);
        m_match = kMatchOther;
        continue;
      }
      m_match = kMatchObject;
      ReadMembers(json, 4, "uninstallKey", m_uninstallKey, "displayName", m_displayName, m_key);
    } else if (m == kCategories) {
      m_categoriesSeen = true;
      m_categoryIds.clear();
      m_categoriesError = nullptr;
      if (json.Peek() != '[') {
        json.Skip(3);
        m_categoriesError = "categories is not an array";
        continue;
      }
      JsonStream::CheckDepth(4);
      json.Expect('[');
      bool inner = true;
      Value id;
      while (json.More(']', inner)) {
        ReadValue(json, 4, id);
        if (m_categoriesError) continue;
        if (id.state != Value::kScalar) {
          m_categoriesError = "a category id is not a number";
          continue;
        }
        long long v;
        try {
          v = NumberOf(id.scalar, "category id");
        } catch (const BadPackage&) {
          m_categoriesError = "a category id is out of range";
          continue;
        }
        if (v < INT_MIN || v > INT_MAX) {
          m_categoriesError = "a category id is out of range";
          continue;
        }
        m_categoryIds.push_back(static_cast<int>(v));
      }
    } else {
      json.Skip(3);
    }
  }
  Take(element);
}

// Checks the package just read and writes it to the blocks, or leaves it out with a log line.
void FeedBuilder::Take(int element) {
  PackageRecord r{};
  std::string_view name, url, description, icon, version, released, hash, silentArgs, whatsNew, launch;
  std::string uninstallKey, displayName;
  bool siteUrl = false;
  uint8_t sha[32] = {};
  try {
    const Value* v = m_values;
    r.softId = IntOf(v[kId], "id", true);
    r.key = IntOf(v[kKey], "key", true);
    int score = IntOf(v[kScore], "score", false);
    r.size = NumberOf(v[kSize], "size", false);
    name = TextOf(v[kName], "name");
    url = TextOf(v[kUrl], "url");
    description = TextOf(v[kDescription], "description");
    icon = TextOf(v[kIcon], "icon");
    version = TextOf(v[kVersion], "version");
    released = TextOf(v[kReleased], "released");
    if (TextOf(v[kChannel], "channel") == "beta") r.flags |= kPackageBeta;
    hash = TextOf(v[kSha256], "sha256");
    silentArgs = TextOf(v[kSilentArgs], "silentArgs");
    whatsNew = TextOf(v[kWhatsNew], "whatsNew");
    launch = TextOf(v[kLaunch], "launch");
    if (m_match == kMatchOther) throw BadPackage("match is not an object");
    if (m_match == kMatchObject) {
      uninstallKey = WideToUtf8(FoldCase(Utf8ToWide(TextOf(m_uninstallKey, "uninstallKey"))));
      displayName = WideToUtf8(FoldCase(Utf8ToWide(TextOf(m_displayName, "displayName"))));
    }
    if (m_categoriesError) throw BadPackage(m_categoriesError);
    if (r.softId <= 0) throw BadPackage("software ids start at 1");
    if (r.key <= 0 || r.key > kMaxCatalogueKey) throw BadPackage("package key out of range");
    if (name.empty()) throw BadPackage("no name");
    if (score < 0 || score > 100) throw BadPackage("score out of 0 to 100");
    r.score = static_cast<uint8_t>(score);
    if (r.size < 0) throw BadPackage("negative size");
    if (!url.empty()) {
      if (!IsAbsoluteHttp(url)) {
        if (!IsSafeSitePath(url)) throw BadPackage("download URL is neither http(s) nor a site path");
        siteUrl = true;
        r.flags |= kPackageSiteUrl;
      }
    }
    if (!hash.empty()) {
      if (!ParseHash(hash, sha)) throw BadPackage("sha256 is not 64 hex digits");
      r.flags |= kPackageHasHash;
    }
    if (!icon.empty() && (!IsSafeSitePath(icon) || LocalIconName(icon).empty())) {
      COMPANION_WARN("package %d: icon path \"%S\" refused; the package shows without an icon", r.softId,
                     Utf8ToWide(icon).c_str());
      icon = {};
    }
    if (launch.find("..") != std::string_view::npos || launch.find(':') != std::string_view::npos ||
        (!launch.empty() && (launch[0] == '\\' || launch[0] == '/')))
      throw BadPackage("launch must be a path inside the install folder");
  } catch (const BadPackage& e) {
    COMPANION_WARN("package %d of the feed (id %d) left out: %s", element, r.softId, e.what());
    return;
  }
  // Each text must fit its field of the records the queries answer with; one that does not
  // leaves the package out rather than showing it cut.
  const size_t urlLength = url.empty() ? 0 : WideLength(url) + (siteUrl ? m_cat.m_sitePrefix.size() : 0);
  const size_t iconLength = icon.empty() ? 0 : 7 + LocalIconName(icon).size();
  struct Check {
    const wchar_t* what;
    size_t length, room;
  } checks[] = {
      {L"name", WideLength(name), std::size(SoftRecord{}.name)},
      {L"download URL", urlLength, std::size(SoftRecord{}.downloadUrl)},
      {L"description", WideLength(description), std::size(SoftRecord{}.description)},
      {L"icon path", iconLength, std::size(SoftRecord{}.iconPath)},
      {L"what's new", WideLength(whatsNew), std::size(SoftUpdateRecord{}.whatsNew)},
  };
  for (const Check& c : checks)
    if (c.length >= c.room) {
      COMPANION_WARN("package %d left out: its %S has %d characters, the record holds %d", r.softId, c.what,
                     static_cast<int>(c.length), static_cast<int>(c.room - 1));
      return;
    }
  if (m_softIds.Contains(r.softId) || m_keys.Contains(r.key)) {
    COMPANION_WARN("package %d of the feed left out: software id %d or key %d is already taken", element, r.softId,
                   r.key);
    return;
  }
  m_softIds.Insert(r.softId);
  m_keys.Insert(r.key);

  const int index = static_cast<int>(m_b.records.size());
  std::string& t = m_b.texts;
  r.texts = static_cast<uint32_t>(t.size());
  for (std::string_view text : {name, url, description, icon, version, released, silentArgs, whatsNew,
                                std::string_view(uninstallKey), std::string_view(displayName), launch}) {
    PutLength(t, text.size());
    t.append(text.data(), text.size());
  }
  PutLength(t, m_categoryIds.size());
  t.append(reinterpret_cast<const char*>(m_categoryIds.data()), m_categoryIds.size() * sizeof(int));
  if (r.flags & kPackageHasHash) {
    t.append(reinterpret_cast<const char*>(sha), 32);
    Catalogue::HashEntry h;
    std::memcpy(h.hash, sha, 32);
    h.index = index;
    m_b.byHash.push_back(h);
  }
  m_b.records.push_back(r);
  m_b.bySoftId.push_back({r.softId, index});
  m_b.byKey.push_back({r.key, index});

  auto fold = [&](std::string_view text, std::wstring& block, std::vector<uint32_t>& starts) {
    starts.push_back(static_cast<uint32_t>(block.size()));
    if (!text.empty()) {
      int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
      if (m_wide.size() < static_cast<size_t>(n)) m_wide.resize(n);
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), m_wide.data(), n);
      CharLowerBuffW(m_wide.data(), static_cast<DWORD>(n));
      block.append(m_wide.data(), static_cast<size_t>(n));
    }
    block += L'\0';
  };
  fold(name, m_foldedNames, m_nameStarts);
  fold(description, m_foldedDescriptions, m_descriptionStarts);
}

void FeedBuilder::Finish() {
  Catalogue& cat = m_cat;
  Catalogue::Blocks& b = m_b;
  cat.ViewBlocks();  // the packages, for reading them back below
  const size_t n = b.records.size();

  // Each category's packages in feed order; then the three sort orders of each, every list in
  // one block: the whole catalogue first, then the categories in feed order.
  std::vector<std::vector<int>> members(cat.m_categories.size());
  for (size_t i = 0; i < n; ++i)
    for (int id : cat.Packages()[i].Categories())
      for (size_t c = 0; c < cat.m_categories.size(); ++c)
        if (cat.m_categories[c].id == id) {
          members[c].push_back(static_cast<int>(i));
          break;
        }
  // Every package's place in the name order and in the release date order, found once; each
  // category's lists are then put in order by these ranks.
  std::vector<uint32_t> nameRank, dateRank;
  {
    std::string keys;
    std::vector<uint32_t> keyStarts;
    keyStarts.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
      keyStarts.push_back(static_cast<uint32_t>(keys.size()));
      keys += SortKey(cat.Packages()[i].Name());
    }
    keyStarts.push_back(static_cast<uint32_t>(keys.size()));
    nameRank = Ranks(
        n, [&](size_t i) { return std::string_view(keys.data() + keyStarts[i], keyStarts[i + 1] - keyStarts[i]); },
        [](std::string_view x, std::string_view y) { return x.compare(y); }, true, false);
  }
  // Newest first.
  dateRank = Ranks(
      n, [&](size_t i) { return cat.Packages()[i].Utf8(kTextReleased); },
      [](std::string_view x, std::string_view y) { return CompareUtf16Order(x, y); }, false, true);
  std::vector<size_t> starts;
  std::vector<uint64_t> ranked;
  auto addOrders = [&](const std::vector<int>& feed) {
    starts.push_back(b.orders.size());
    b.orders.insert(b.orders.end(), feed.begin(), feed.end());
    // Highest score first, feed order among equals.
    std::vector<int> buckets[101];
    for (int p : feed) buckets[100 - b.records[p].score].push_back(p);
    for (const auto& bucket : buckets) b.orders.insert(b.orders.end(), bucket.begin(), bucket.end());
    for (const std::vector<uint32_t>* rank : {&nameRank, &dateRank}) {
      ranked.clear();
      for (int p : feed) ranked.push_back(static_cast<uint64_t>((*rank)[p]) << 32 | static_cast<uint32_t>(p));
      std::sort(ranked.begin(), ranked.end());
      for (uint64_t r : ranked) b.orders.push_back(static_cast<int>(r & 0xFFFFFFFFu));
    }
  };
  std::vector<int> all(n);
  for (size_t i = 0; i < n; ++i) all[i] = static_cast<int>(i);
  size_t total = n * 4;
  for (const auto& m : members) total += m.size() * 4;
  b.orders.reserve(total);
  addOrders(all);
  for (const auto& m : members) addOrders(m);

  // The folded texts in the search code, each block written at its final size.
  b.searchUnits = SearchCode::UnitsOf(m_foldedNames, m_foldedDescriptions);
  cat.m_searchRank = SearchCode::Ranks(Span<uint16_t>(b.searchUnits));
  auto encode = [&](std::wstring& folded, std::vector<uint32_t>& foldedStarts, std::string& block,
                    std::vector<uint32_t>& starts) {
    size_t bytes = 0;
    for (wchar_t c : folded) bytes += c ? SearchCode::CodeBytes(cat.m_searchRank[c]) : 1;
    block.reserve(bytes);
    starts.reserve(foldedStarts.size());
    for (size_t i = 0; i < foldedStarts.size(); ++i) {
      size_t end = i + 1 < foldedStarts.size() ? foldedStarts[i + 1] - 1 : folded.size() - 1;
      starts.push_back(static_cast<uint32_t>(block.size()));
      SearchCode::Encode(cat.m_searchRank, std::wstring_view(folded).substr(foldedStarts[i], end - foldedStarts[i]),
                         block);
      block += '\0';
    }
    std::wstring().swap(folded);
    std::vector<uint32_t>().swap(foldedStarts);
  };
  encode(m_foldedNames, m_nameStarts, b.searchNames, b.nameStarts);
  encode(m_foldedDescriptions, m_descriptionStarts, b.searchDescriptions, b.descriptionStarts);
  SearchCode::IndexPairs(Span<char>(b.searchNames), Span<uint32_t>(b.nameStarts), Span<char>(b.searchDescriptions),
                         Span<uint32_t>(b.descriptionStarts), b.pairs, b.postings);

  auto byId = [](const Catalogue::IdEntry& x, const Catalogue::IdEntry& y) { return x.id < y.id; };
  std::sort(b.bySoftId.begin(), b.bySoftId.end(), byId);
  std::sort(b.byKey.begin(), b.byKey.end(), byId);
  // The first package of a hash is the one it finds.
  std::stable_sort(b.byHash.begin(), b.byHash.end(), [](const Catalogue::HashEntry& x, const Catalogue::HashEntry& y) {
    return std::memcmp(x.hash, y.hash, 32) < 0;
  });
  cat.ViewBlocks();
  auto place = [&](Category& c, size_t at, size_t size) {
    const int* o = b.orders.data() + at;
    c.byFeed = Span<int>(o, size);
    c.byScore = Span<int>(o + size, size);
    c.byName = Span<int>(o + 2 * size, size);
    c.byDate = Span<int>(o + 3 * size, size);
  };
  place(cat.m_all, starts[0], n);
  for (size_t c = 0; c < cat.m_categories.size(); ++c) place(cat.m_categories[c], starts[c + 1], members[c].size());
}

void Catalogue::ViewBlocks() {
  const Blocks& b = m_blocks;
  m_records = Span<PackageRecord>(b.records);
  m_texts = Span<char>(b.texts);
  m_searchUnits = Span<uint16_t>(b.searchUnits);
  m_searchNames = Span<char>(b.searchNames);
  m_searchDescriptions = Span<char>(b.searchDescriptions);
  m_pairs = Span<SearchCode::Pair>(b.pairs);
  m_postings = Span<char>(b.postings);
  m_nameStarts = Span<uint32_t>(b.nameStarts);
  m_descriptionStarts = Span<uint32_t>(b.descriptionStarts);
  m_orders = Span<int>(b.orders);
  m_bySoftId = Span<IdEntry>(b.bySoftId);
  m_byKey = Span<IdEntry>(b.byKey);
  m_byHash = Span<HashEntry>(b.byHash);
}

std::shared_ptr<const Catalogue> Catalogue::Parse(const std::string& json, const std::wstring& baseUrl,
                                                  std::string* error) {
  JsonStream stream(json.data(), json.size());
  return Parse(stream, json.size(), baseUrl, error);
}

std::shared_ptr<const Catalogue> Catalogue::Parse(const Source& read, size_t sizeHint, const std::wstring& baseUrl,
                                                  std::string* error) {
  JsonStream stream(read);
  return Parse(stream, sizeHint, baseUrl, error);
}

std::shared_ptr<const Catalogue> Catalogue::Parse(JsonStream& json, size_t sizeHint, const std::wstring& baseUrl,
                                                  std::string* error) {
  auto cat = std::make_shared<Catalogue>();
  cat->SetSite(baseUrl);
  cat->m_all.id = 0;
  try {
    FeedBuilder builder(*cat, sizeHint);
    builder.Read(json);
    builder.Finish();
  } catch (const JsonError& e) {
    if (error) *error = std::string("not JSON: ") + e.what();
    return nullptr;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  return cat;
}

namespace {

int FindId(Span<Catalogue::IdEntry> index, int id) {
  auto it =
      std::lower_bound(index.begin(), index.end(), id, [](const Catalogue::IdEntry& e, int v) { return e.id < v; });
  return it != index.end() && it->id == id ? it->index : -1;
}

}  // namespace

int Catalogue::FindBySoftId(int softId) const { return FindId(m_bySoftId, softId); }

int Catalogue::FindByKey(int key) const { return FindId(m_byKey, key); }

int Catalogue::FindByHash(const std::array<uint8_t, 32>& hash) const {
  auto it = std::lower_bound(
      m_byHash.begin(), m_byHash.end(), hash,
      [](const HashEntry& e, const std::array<uint8_t, 32>& h) { return std::memcmp(e.hash, h.data(), 32) < 0; });
  return it != m_byHash.end() && std::memcmp(it->hash, hash.data(), 32) == 0 ? it->index : -1;
}

const Category* Catalogue::FindCategory(int id) const {
  if (id == 0) return &m_all;
  for (const auto& c : m_categories)
    if (c.id == id) return &c;
  return nullptr;
}

Span<int> Catalogue::Sorted(const Category& category, int sort) const {
  switch (sort) {
    case kSortByScore:
      return category.byScore;
    case kSortByName:
      return category.byName;
    case kSortByReleaseDate:
      return category.byDate;
    default:
      return category.byFeed;
  }
}

const char* Package::Begin() const { return m_catalogue->m_texts.data() + m_record->texts; }

const char* Package::AfterTexts() const {
  const char* p = Begin();
  for (int i = 0; i < kTextCount; ++i) p += GetLength(p);
  return p;
}

std::string_view Package::Utf8(PackageText which) const {
  const char* p = Begin();
  for (int i = 0; i < which; ++i) p += GetLength(p);
  size_t n = GetLength(p);
  return std::string_view(p, n);
}

std::wstring Package::Text(PackageText which) const { return Utf8ToWide(Utf8(which)); }

std::vector<int> Package::Categories() const {
  const char* p = AfterTexts();
  std::vector<int> ids(GetLength(p));
  if (!ids.empty()) std::memcpy(ids.data(), p, ids.size() * sizeof(int));
  return ids;
}

std::array<uint8_t, 32> Package::Sha256() const {
  std::array<uint8_t, 32> hash = {};
  if (!HasHash()) return hash;
  const char* p = AfterTexts();
  p += GetLength(p) * sizeof(int);
  std::memcpy(hash.data(), p, 32);
  return hash;
}

void Package::Copy(PackageText which, wchar_t* field, size_t room) const {
  std::string_view text = Utf8(which);
  std::wstring_view prefix;
  if (which == kTextUrl && !text.empty() && (m_record->flags & kPackageSiteUrl)) prefix = m_catalogue->m_sitePrefix;
  if (which == kTextIcon && !text.empty()) {
    prefix = L"\\icons\\";
    text = LocalIconName(text);
  }
  CopyUtf8Field(field, room, prefix, text);
}

std::wstring Package::DownloadUrl() const {
  std::wstring url = Text(kTextUrl);
  if (url.empty() || !(m_record->flags & kPackageSiteUrl)) return url;
  return m_catalogue->m_sitePrefix + url;
}

std::wstring Package::IconPath() const {
  std::string_view icon = Utf8(kTextIcon);
  return icon.empty() ? std::wstring() : L"\\icons\\" + Utf8ToWide(LocalIconName(icon));
}

std::wstring Package::IconUrl() const {
  std::string_view icon = Utf8(kTextIcon);
  return icon.empty() ? std::wstring() : m_catalogue->m_sitePrefix + Utf8ToWide(icon);
}

void Catalogue::SetSite(const std::wstring& baseUrl) {
  m_baseUrl = baseUrl;
  m_sitePrefix = baseUrl;
  while (!m_sitePrefix.empty() && m_sitePrefix.back() == L'/') m_sitePrefix.pop_back();
  m_sitePrefix += L'/';
}

}  // namespace companion
