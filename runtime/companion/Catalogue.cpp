// Reading the feed (Poco JSON) and answering the catalogue's lookups.
#include "runtime/companion/Catalogue.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <functional>
#include <typeinfo>

#include "platform/Companion.h"
#include "runtime/companion/Log.h"
#include "runtime/companion/Text.h"

namespace companion {

namespace {

using Poco::JSON::Array;
using Poco::JSON::Object;

std::wstring TextOf(const Object::Ptr& o, const char* name) {
  if (!o->has(name) || o->isNull(name)) return {};
  Poco::Dynamic::Var v = o->get(name);
  if (!v.isString()) throw std::runtime_error(std::string("not a text: ") + name);
  return Utf8ToWide(v.extract<std::string>());
}

long long NumberOf(const Object::Ptr& o, const char* name, bool required) {
  if (!o->has(name) || o->isNull(name)) {
    if (required) throw std::runtime_error(std::string("missing: ") + name);
    return 0;
  }
  Poco::Dynamic::Var v = o->get(name);
  if (!v.isNumeric()) throw std::runtime_error(std::string("not a number: ") + name);
  return v.convert<long long>();
}

// A number that the records hold as an int: one out of its range is refused, never cut down
// to another (4294967297 would otherwise become 1).
int IntOf(const Object::Ptr& o, const char* name, bool required) {
  long long v = NumberOf(o, name, required);
  if (v < INT_MIN || v > INT_MAX) throw std::runtime_error(std::string("out of range: ") + name);
  return static_cast<int>(v);
}

bool ParseHash(const std::wstring& hex, std::array<uint8_t, 32>& out) {
  if (hex.size() != 64) return false;
  for (size_t i = 0; i < 32; ++i) {
    int v = 0;
    for (size_t j = 0; j < 2; ++j) {
      wchar_t c = static_cast<wchar_t>(towlower(hex[i * 2 + j]));
      int d = (c >= L'0' && c <= L'9') ? c - L'0' : (c >= L'a' && c <= L'f') ? c - L'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out[i] = static_cast<uint8_t>(v);
  }
  return true;
}

std::string HashKey(const std::array<uint8_t, 32>& hash) { return std::string(hash.begin(), hash.end()); }

bool IsAbsoluteHttp(const std::wstring& url) { return url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0; }

// A path on the site, relative, without ".." or a scheme.
bool IsSafeSitePath(const std::wstring& path) {
  if (path.empty() || path[0] == L'/' || path[0] == L'\\') return false;
  if (path.find(L"..") != std::wstring::npos || path.find(L':') != std::wstring::npos) return false;
  for (wchar_t c : path)
    if (c < 0x21 || c == L'\\' || c == L'?' || c == L'#' || c == L'%') return false;
  return true;
}

// The local file name of an icon: the site path's last part, plain characters only, so that a
// feed can never make the library write outside its icon folder, and an image's extension, so
// that what lands there is never a page or a program the web view or the shell would open.
std::wstring LocalIconName(const std::wstring& sitePath) {
  std::wstring name = sitePath.substr(sitePath.find_last_of(L'/') + 1);
  if (name.empty() || name.size() > 64 || name[0] == L'.') return {};
  for (wchar_t c : name)
    if (!(iswalnum(c) && c < 0x80) && c != L'.' && c != L'-' && c != L'_') return {};
  size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return {};
  std::wstring extension = FoldCase(name.substr(dot));
  static const wchar_t* const kImageExtensions[] = {L".png", L".ico", L".jpg", L".jpeg", L".gif", L".bmp"};
  for (const wchar_t* image : kImageExtensions)
    if (extension == image) return name;
  return {};
}

// Joins base and a relative site path with one slash.
std::wstring JoinUrl(const std::wstring& base, const std::wstring& path) {
  std::wstring out = base;
  while (!out.empty() && out.back() == L'/') out.pop_back();
  return out + L"/" + path;
}

// Checks that a text fits its record field; logs and answers false when it does not.
bool CheckFits(const Package& p, const wchar_t* what, const std::wstring& text, size_t room) {
  if (Fits(text, room)) return true;
  COMPANION_WARN("package %d left out: its %S has %d characters, the record holds %d", p.softId, what,
                 static_cast<int>(text.size()), static_cast<int>(room - 1));
  return false;
}

// The first place at or after from where key occurs in text[0, n), or n. The first two
// characters are looked for eight places at a time (SSE2, which every system that runs the
// program has); the rest is compared at each candidate.
__attribute__((target("sse2"))) size_t FindNext(const wchar_t* text, size_t n, size_t from, const std::wstring& key) {
  const size_t kn = key.size();
  if (kn == 0 || n < kn) return n;
  const size_t last = n - kn;
  auto matchesAt = [&](size_t j) {
    for (size_t k = 0; k < kn; ++k)
      if (text[j + k] != key[k]) return false;
    return true;
  };
  const __m128i first = _mm_set1_epi16(static_cast<short>(key[0]));
  const __m128i second = _mm_set1_epi16(static_cast<short>(kn > 1 ? key[1] : key[0]));
  size_t i = from;
  for (; i + 9 <= n && i <= last; i += 8) {
    __m128i hit = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), first);
    if (kn > 1)
      hit =
          _mm_and_si128(hit, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1)), second));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (mask) {
      unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      size_t j = i + bit / 2;
      if (j <= last && matchesAt(j)) return j;
      mask &= ~(3u << bit);
    }
  }
  for (; i <= last; ++i)
    if (text[i] == key[0] && matchesAt(i)) return i;
  return n;
}

// Calls found(package) once for each package whose text in block holds key, in block order.
template <typename Found>
void FindInBlock(const std::wstring& block, const std::vector<uint32_t>& starts, const std::wstring& key, Found found) {
  size_t pos = 0, package = 0;
  const size_t count = starts.size();
  for (;;) {
    size_t hit = FindNext(block.data(), block.size(), pos, key);
    if (hit >= block.size()) return;
    // Hits only move forward, so the package they fall in is found by walking on.
    while (package + 1 < count && starts[package + 1] <= hit) ++package;
    found(static_cast<int>(package));
    if (package + 1 >= count) return;
    pos = starts[++package];
  }
}

// Reads one package of the feed; throws with the reason when it is unusable.
void ReadPackage(const Object::Ptr& o, const std::wstring& baseUrl, Package& p) {
  if (!o) throw std::runtime_error("not an object");
  p.softId = IntOf(o, "id", true);
  p.key = IntOf(o, "key", true);
  p.score = IntOf(o, "score", false);
  p.size = NumberOf(o, "size", false);
  p.name = TextOf(o, "name");
  std::wstring url = TextOf(o, "url");
  p.description = TextOf(o, "description");
  std::wstring icon = TextOf(o, "icon");
  p.version = TextOf(o, "version");
  p.released = TextOf(o, "released");
  p.beta = TextOf(o, "channel") == L"beta";
  std::wstring hash = TextOf(o, "sha256");
  p.silentArgs = TextOf(o, "silentArgs");
  p.whatsNew = TextOf(o, "whatsNew");
  p.launch = TextOf(o, "launch");
  if (o->has("match")) {
    Object::Ptr m = o->getObject("match");
    if (!m) throw std::runtime_error("match is not an object");
    p.uninstallKey = FoldCase(TextOf(m, "uninstallKey"));
    p.displayName = FoldCase(TextOf(m, "displayName"));
  }
  if (o->has("categories")) {
    Array::Ptr ids = o->getArray("categories");
    if (!ids) throw std::runtime_error("categories is not an array");
    for (size_t k = 0; k < ids->size(); ++k) {
      Poco::Dynamic::Var id = ids->get(static_cast<unsigned>(k));
      if (!id.isNumeric()) throw std::runtime_error("a category id is not a number");
      long long v = id.convert<long long>();
      if (v < INT_MIN || v > INT_MAX) throw std::runtime_error("a category id is out of range");
      p.categories.push_back(static_cast<int>(v));
    }
  }
  if (p.softId <= 0) throw std::runtime_error("software ids start at 1");
  if (p.key <= 0 || p.key > kMaxCatalogueKey) throw std::runtime_error("package key out of range");
  if (p.name.empty()) throw std::runtime_error("no name");
  if (p.score < 0 || p.score > 100) throw std::runtime_error("score out of 0 to 100");
  if (p.size < 0) throw std::runtime_error("negative size");
  if (!url.empty()) p.downloadUrl = IsAbsoluteHttp(url) ? url : IsSafeSitePath(url) ? JoinUrl(baseUrl, url) : L"";
  if (!url.empty() && p.downloadUrl.empty())
    throw std::runtime_error("download URL is neither http(s) nor a site path");
  if (!hash.empty()) {
    if (!ParseHash(hash, p.sha256)) throw std::runtime_error("sha256 is not 64 hex digits");
    p.hasHash = true;
  }
  if (!icon.empty()) {
    std::wstring local = IsSafeSitePath(icon) ? LocalIconName(icon) : L"";
    if (local.empty()) {
      COMPANION_WARN("package %d: icon path \"%S\" refused; the package shows without an icon", p.softId, icon.c_str());
    } else {
      p.iconPath = L"\\icons\\" + local;
      p.iconUrl = JoinUrl(baseUrl, icon);
    }
  }
  if (p.launch.find(L"..") != std::wstring::npos || p.launch.find(L':') != std::wstring::npos ||
      (!p.launch.empty() && (p.launch[0] == L'\\' || p.launch[0] == L'/')))
    throw std::runtime_error("launch must be a path inside the install folder");
}

// Reads the feed as a stream: the root object is built as usual, but each element of its
// "packages" array is built alone and handed over as soon as it ends, so that a large feed is
// never held whole as a document.
class FeedHandler : public Poco::JSON::Handler {
 public:
  using Element = std::function<void(const Poco::Dynamic::Var&)>;
  explicit FeedHandler(Element element) : m_element(std::move(element)) {}

  void reset() override {
    m_outer.reset();
    m_inner.reset();
    m_depth = 0;
    m_packagesDepth = -1;
    m_inElement = false;
  }
  void startObject() override { Start(false); }
  void endObject() override { End(false); }
  void startArray() override {
    bool packages = !m_inElement && m_packagesDepth < 0 && m_depth == 1 && m_rootKey == "packages";
    Start(true);
    if (packages) m_packagesDepth = m_depth;
  }
  void endArray() override {
    if (!m_inElement && m_depth == m_packagesDepth) m_packagesDepth = -1;
    End(true);
  }
  void key(const std::string& k) override {
    if (m_inElement) return m_inner.key(k);
    if (m_depth == 1) m_rootKey = k;
    m_outer.key(k);
  }
  void null() override {
    Scalar([](Poco::JSON::ParseHandler& h) { h.null(); });
  }
  void value(int v) override {
    Scalar([v](Poco::JSON::ParseHandler& h) { h.value(v); });
  }
  void value(unsigned v) override {
    Scalar([v](Poco::JSON::ParseHandler& h) { h.value(v); });
  }
  void value(Poco::Int64 v) override {
    Scalar([v](Poco::JSON::ParseHandler& h) { h.value(v); });
  }
  void value(Poco::UInt64 v) override {
    Scalar([v](Poco::JSON::ParseHandler& h) { h.value(v); });
  }
  void value(const std::string& v) override {
    Scalar([&v](Poco::JSON::ParseHandler& h) { h.value(v); });
  }
  void value(double v) override {
    Scalar([v](Poco::JSON::ParseHandler& h) { h.value(v); });
  }
  void value(bool v) override {
    Scalar([v](Poco::JSON::ParseHandler& h) { h.value(v); });
  }
  Poco::Dynamic::Var asVar() const override { return m_outer.asVar(); }

 private:
  bool AtElement() const { return !m_inElement && m_packagesDepth >= 0 && m_depth == m_packagesDepth; }
  void Start(bool array) {
    if (AtElement()) {
      m_inElement = true;
      m_inner.reset();
    }
    Poco::JSON::ParseHandler& h = m_inElement ? m_inner : m_outer;
    if (array)
      h.startArray();
    else
      h.startObject();
    ++m_depth;
  }
  void End(bool array) {
    --m_depth;
    Poco::JSON::ParseHandler& h = m_inElement ? m_inner : m_outer;
    if (array)
      h.endArray();
    else
      h.endObject();
    if (m_inElement && m_depth == m_packagesDepth) {
      m_inElement = false;
      m_element(m_inner.asVar());
      m_inner.reset();
    }
  }
  template <typename F>
  void Scalar(F f) {
    if (AtElement()) return m_element(Poco::Dynamic::Var());  // not an object: unusable
    f(m_inElement ? m_inner : m_outer);
  }

  Element m_element;
  Poco::JSON::ParseHandler m_outer, m_inner;
  int m_depth = 0;
  int m_packagesDepth = -1;
  bool m_inElement = false;
  std::string m_rootKey;
};

}  // namespace

std::shared_ptr<const Catalogue> Catalogue::Parse(const std::string& json, const std::wstring& baseUrl,
                                                  std::string* error) {
  auto cat = std::make_shared<Catalogue>();
  // Each package is checked and indexed as soon as the parser has it, in feed order, so that
  // the feed is read in one pass and no package is held twice.
  SoftRecord rec{};
  SoftUpdateRecord upd{};
  int element = 0;
  auto take = [&](const Poco::Dynamic::Var& value) {
    const int i = element++;
    Package p;
    try {
      if (value.type() != typeid(Object::Ptr)) throw std::runtime_error("not an object");
      ReadPackage(value.extract<Object::Ptr>(), baseUrl, p);
    } catch (const std::exception& e) {
      COMPANION_WARN("package %d of the feed (id %d) left out: %s", i, p.softId, *e.what() ? e.what() : "unusable");
      return;
    }
    if (!CheckFits(p, L"name", p.name, std::size(rec.name)) ||
        !CheckFits(p, L"download URL", p.downloadUrl, std::size(rec.downloadUrl)) ||
        !CheckFits(p, L"description", p.description, std::size(rec.description)) ||
        !CheckFits(p, L"icon path", p.iconPath, std::size(rec.iconPath)) ||
        !CheckFits(p, L"what's new", p.whatsNew, std::size(upd.whatsNew)))
      return;
    if (cat->m_bySoftId.count(p.softId) || cat->m_byKey.count(p.key)) {
      COMPANION_WARN("package %d of the feed left out: software id %d or key %d is already taken", i, p.softId, p.key);
      return;
    }
    cat->m_nameStarts.push_back(static_cast<uint32_t>(cat->m_foldedNames.size()));
    cat->m_foldedNames += FoldCase(p.name);
    cat->m_foldedNames += L'\0';
    cat->m_descriptionStarts.push_back(static_cast<uint32_t>(cat->m_foldedDescriptions.size()));
    cat->m_foldedDescriptions += FoldCase(p.description);
    cat->m_foldedDescriptions += L'\0';
    int index = static_cast<int>(cat->m_packages.size());
    cat->m_bySoftId[p.softId] = index;
    cat->m_byKey[p.key] = index;
    if (p.hasHash) cat->m_byHash.emplace(HashKey(p.sha256), index);
    cat->m_packages.push_back(std::move(p));
  };
  Object::Ptr root;
  try {
    Poco::JSON::Handler::Ptr handler = new FeedHandler(take);
    Poco::JSON::Parser parser(handler);
    root = parser.parse(json).extract<Object::Ptr>();
  } catch (const std::exception& e) {
    if (error) *error = std::string("not JSON: ") + e.what();
    return nullptr;
  } catch (...) {
    if (error) *error = "not JSON";
    return nullptr;
  }
  Array::Ptr categories, packages;
  try {
    if (!root) throw std::runtime_error("not an object");
    categories = root->getArray("categories");
    packages = root->getArray("packages");
    if (!categories || !packages) throw std::runtime_error("categories and packages are required");
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }

  for (size_t i = 0; i < categories->size(); ++i) {
    try {
      Object::Ptr o = categories->getObject(static_cast<unsigned>(i));
      if (!o) throw std::runtime_error("not an object");
      Category c;
      c.id = IntOf(o, "id", true);
      c.name = TextOf(o, "name");
      if (c.id <= 0) throw std::runtime_error("category ids start at 1");
      if (!Fits(c.name, std::size(SoftCategory{}.name))) throw std::runtime_error("name too long");
      if (cat->FindCategory(c.id)) throw std::runtime_error("duplicate id");
      cat->m_categories.push_back(std::move(c));
    } catch (const std::exception& e) {
      COMPANION_WARN("category %d of the feed left out: %s", static_cast<int>(i), e.what());
    }
  }

  // Indexes: each category's packages in feed order, then the three sort orders.
  std::unordered_map<int, size_t> slot;
  for (size_t c = 0; c < cat->m_categories.size(); ++c) slot[cat->m_categories[c].id] = c;
  for (size_t i = 0; i < cat->m_packages.size(); ++i) {
    cat->m_all.byFeed.push_back(static_cast<int>(i));
    for (int id : cat->m_packages[i].categories) {
      auto it = slot.find(id);
      if (it != slot.end()) cat->m_categories[it->second].byFeed.push_back(static_cast<int>(i));
    }
  }
  std::vector<std::string> keys(cat->m_packages.size());
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = SortKey(cat->m_packages[i].name);
  const auto& pk = cat->m_packages;
  auto sortAll = [&](Category& c) {
    c.byScore = c.byFeed;
    std::stable_sort(c.byScore.begin(), c.byScore.end(), [&](int a, int b) { return pk[a].score > pk[b].score; });
    c.byName = c.byFeed;
    std::stable_sort(c.byName.begin(), c.byName.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    c.byDate = c.byFeed;
    std::stable_sort(c.byDate.begin(), c.byDate.end(), [&](int a, int b) { return pk[a].released > pk[b].released; });
  };
  sortAll(cat->m_all);
  for (auto& c : cat->m_categories) sortAll(c);
  return cat;
}

void Catalogue::IndexKeys() {
  m_bySoftId.clear();
  m_byKey.clear();
  m_byHash.clear();
  m_bySoftId.reserve(m_packages.size());
  m_byKey.reserve(m_packages.size());
  for (size_t i = 0; i < m_packages.size(); ++i) {
    const Package& p = m_packages[i];
    int index = static_cast<int>(i);
    m_bySoftId[p.softId] = index;
    m_byKey[p.key] = index;
    if (p.hasHash) m_byHash.emplace(HashKey(p.sha256), index);
  }
}

int Catalogue::FindBySoftId(int softId) const {
  auto it = m_bySoftId.find(softId);
  return it == m_bySoftId.end() ? -1 : it->second;
}

int Catalogue::FindByKey(int key) const {
  auto it = m_byKey.find(key);
  return it == m_byKey.end() ? -1 : it->second;
}

int Catalogue::FindByHash(const std::array<uint8_t, 32>& hash) const {
  auto it = m_byHash.find(HashKey(hash));
  return it == m_byHash.end() ? -1 : it->second;
}

const Category* Catalogue::FindCategory(int id) const {
  if (id == 0) return &m_all;
  for (const auto& c : m_categories)
    if (c.id == id) return &c;
  return nullptr;
}

const std::vector<int>& Catalogue::Sorted(const Category& category, int sort) const {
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

std::vector<int> Catalogue::Search(const std::wstring& keyword) const {
  std::vector<int> found;
  std::wstring folded = FoldCase(keyword);
  if (folded.empty() || folded.find(L'\0') != std::wstring::npos) return found;
  std::vector<char> inName(m_packages.size(), 0);
  FindInBlock(m_foldedNames, m_nameStarts, folded, [&](int p) {
    inName[p] = 1;
    found.push_back(p);
  });
  FindInBlock(m_foldedDescriptions, m_descriptionStarts, folded, [&](int p) {
    if (!inName[p]) found.push_back(p);
  });
  return found;  // name matches first, each group in feed order
}

}  // namespace companion
