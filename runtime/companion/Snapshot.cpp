// The catalogue's binary snapshot: what a good read of a feed produced, written beside the
// cached feed so that the next start takes its first data from it without parsing the JSON.
//
// Layout (little-endian): a header of magic, format, payload size, payload checksum, and the
// size and checksum of the feed source it was made from; then the payload. A snapshot whose
// header, checksum or source does not match is ignored, and the feed is read as JSON.
#include <cstring>

#include "runtime/companion/Catalogue.h"

namespace companion {

namespace {

constexpr char kMagic[8] = {'V', 'D', 'C', 'A', 'T', 'S', 'N', 'P'};
constexpr uint32_t kFormat = 1;
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8 + 8 + 8;

// A fast checksum of a block of bytes, eight at a time (this guards against a torn or stale
// file, not against an attacker: the snapshot sits beside the cached feed it stands for).
uint64_t Checksum(const char* data, size_t n) {
  uint64_t h = 0x243F6A8885A308D3ull ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, data + i, n - i);
  h = (h ^ tail) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

class Writer {
 public:
  void Raw(const void* p, size_t n) {
    if (n) m_out.append(static_cast<const char*>(p), n);
  }
  template <typename T>
  void Put(T v) {
    Raw(&v, sizeof v);
  }
  void Text(const std::wstring& s) {
    Put(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size() * sizeof(wchar_t));
  }
  template <typename T>
  void List(const std::vector<T>& v) {
    Put(static_cast<uint32_t>(v.size()));
    Raw(v.data(), v.size() * sizeof(T));
  }
  std::string& Out() { return m_out; }

 private:
  std::string m_out;
};

// Reads what Writer wrote; any read past the end marks the reader failed and yields zeros.
class Reader {
 public:
  Reader(const char* p, size_t n) : m_p(p), m_end(p + n) {}
  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_p == m_end; }
  bool Raw(void* out, size_t n) {
    if (n == 0) return m_ok;
    if (!m_ok || static_cast<size_t>(m_end - m_p) < n) return m_ok = false;
    std::memcpy(out, m_p, n);
    m_p += n;
    return true;
  }
  template <typename T>
  T Get() {
    T v{};
    Raw(&v, sizeof v);
    return v;
  }
  void Text(std::wstring& s) {
    uint32_t n = Get<uint32_t>();
    if (!Fits(n, sizeof(wchar_t))) return;
    s.resize(n);
    Raw(s.data(), n * sizeof(wchar_t));
  }
  template <typename T>
  void List(std::vector<T>& v) {
    uint32_t n = Get<uint32_t>();
    if (!Fits(n, sizeof(T))) return;
    v.resize(n);
    Raw(v.data(), n * sizeof(T));
  }

 private:
  bool Fits(uint32_t count, size_t each) {
    if (m_ok && count <= static_cast<size_t>(m_end - m_p) / each) return true;
    return m_ok = false;
  }
  const char* m_p;
  const char* m_end;
  bool m_ok = true;
};

void PutOrders(Writer& w, const Category& c) {
  w.List(c.byFeed);
  w.List(c.byScore);
  w.List(c.byName);
  w.List(c.byDate);
}

bool GetOrders(Reader& r, Category& c, size_t packages) {
  r.List(c.byFeed);
  r.List(c.byScore);
  r.List(c.byName);
  r.List(c.byDate);
  if (!r.Ok()) return false;
  for (const std::vector<int>* order : {&c.byFeed, &c.byScore, &c.byName, &c.byDate}) {
    if (order->size() != c.byFeed.size()) return false;
    for (int p : *order)
      if (p < 0 || static_cast<size_t>(p) >= packages) return false;
  }
  return true;
}

// Each start lies inside its block, in order, and each text ends with a zero.
bool StartsFit(const std::vector<uint32_t>& starts, const std::wstring& block, size_t packages) {
  if (starts.size() != packages || (packages > 0 && (block.empty() || block.back() != L'\0'))) return false;
  for (size_t i = 0; i < starts.size(); ++i)
    if (starts[i] >= block.size() || (i > 0 && starts[i] <= starts[i - 1]) || (i > 0 && block[starts[i] - 1] != L'\0'))
      return false;
  return true;
}

}  // namespace

Catalogue::SourceMark Catalogue::MarkOf(const std::string& source) {
  return SourceMark{source.size(), Checksum(source.data(), source.size())};
}

std::string Catalogue::Snapshot(const SourceMark& source, const std::wstring& baseUrl) const {
  Writer w;
  // Room for the whole snapshot at once (pages not written to are never touched): a growing
  // block would be copied over and over, and held twice while it is.
  size_t room = kHeaderBytes + (m_foldedNames.size() + m_foldedDescriptions.size()) * 4 * sizeof(wchar_t) +
                m_packages.size() * 512 + (m_categories.size() + 1) * m_packages.size() * 4 * sizeof(int) * 2;
  w.Out().reserve(room);
  w.Raw(std::string(kHeaderBytes, '\0').data(), kHeaderBytes);
  w.Text(baseUrl);
  w.Put(static_cast<uint32_t>(m_packages.size()));
  for (const Package& p : m_packages) {
    w.Put(static_cast<int32_t>(p.key));
    w.Put(static_cast<int32_t>(p.softId));
    w.Put(static_cast<int32_t>(p.score));
    w.Put(static_cast<int64_t>(p.size));
    for (const std::wstring* t : {&p.name, &p.downloadUrl, &p.description, &p.iconPath, &p.iconUrl, &p.version,
                                  &p.released, &p.silentArgs, &p.whatsNew, &p.uninstallKey, &p.displayName, &p.launch})
      w.Text(*t);
    w.Put(static_cast<uint8_t>(p.beta));
    w.Put(static_cast<uint8_t>(p.hasHash));
    w.Raw(p.sha256.data(), p.sha256.size());
    w.List(p.categories);
  }
  w.Put(static_cast<uint32_t>(m_categories.size()));
  for (const Category& c : m_categories) {
    w.Put(static_cast<int32_t>(c.id));
    w.Text(c.name);
    PutOrders(w, c);
  }
  PutOrders(w, m_all);
  w.Text(m_foldedNames);
  w.Text(m_foldedDescriptions);
  w.List(m_nameStarts);
  w.List(m_descriptionStarts);

  std::string& out = w.Out();
  const uint64_t payloadSize = out.size() - kHeaderBytes;
  const uint64_t payloadSum = Checksum(out.data() + kHeaderBytes, payloadSize);
  const uint64_t sourceSize = source.size;
  const uint64_t sourceSum = source.checksum;
  const uint32_t reserved = 0;
  char* h = out.data();
  std::memcpy(h, kMagic, 8);
  std::memcpy(h + 8, &kFormat, 4);
  std::memcpy(h + 12, &reserved, 4);
  std::memcpy(h + 16, &payloadSize, 8);
  std::memcpy(h + 24, &payloadSum, 8);
  std::memcpy(h + 32, &sourceSize, 8);
  std::memcpy(h + 40, &sourceSum, 8);
  return out;
}

std::shared_ptr<const Catalogue> Catalogue::FromSnapshot(const std::string& snapshot, const SourceMark& source,
                                                         const std::wstring& baseUrl) {
  if (snapshot.size() < kHeaderBytes) return nullptr;
  const char* h = snapshot.data();
  uint32_t format = 0;
  uint64_t payloadSize = 0, payloadSum = 0, sourceSize = 0, sourceSum = 0;
  std::memcpy(&format, h + 8, 4);
  std::memcpy(&payloadSize, h + 16, 8);
  std::memcpy(&payloadSum, h + 24, 8);
  std::memcpy(&sourceSize, h + 32, 8);
  std::memcpy(&sourceSum, h + 40, 8);
  if (std::memcmp(h, kMagic, 8) != 0 || format != kFormat || payloadSize != snapshot.size() - kHeaderBytes ||
      sourceSize != source.size || sourceSum != source.checksum)
    return nullptr;
  if (Checksum(h + kHeaderBytes, payloadSize) != payloadSum) return nullptr;

  Reader r(h + kHeaderBytes, payloadSize);
  std::wstring site;
  r.Text(site);
  if (!r.Ok() || site != baseUrl) return nullptr;
  auto cat = std::make_shared<Catalogue>();
  uint32_t count = r.Get<uint32_t>();
  // Every package takes well over 64 bytes: a count beyond that is no count of this payload.
  if (!r.Ok() || count > payloadSize / 64) return nullptr;
  cat->m_packages.resize(count);
  for (Package& p : cat->m_packages) {
    p.key = r.Get<int32_t>();
    p.softId = r.Get<int32_t>();
    p.score = r.Get<int32_t>();
    p.size = r.Get<int64_t>();
    for (std::wstring* t : {&p.name, &p.downloadUrl, &p.description, &p.iconPath, &p.iconUrl, &p.version, &p.released,
                            &p.silentArgs, &p.whatsNew, &p.uninstallKey, &p.displayName, &p.launch})
      r.Text(*t);
    p.beta = r.Get<uint8_t>() != 0;
    p.hasHash = r.Get<uint8_t>() != 0;
    r.Raw(p.sha256.data(), p.sha256.size());
    r.List(p.categories);
    if (!r.Ok()) return nullptr;
  }
  uint32_t categories = r.Get<uint32_t>();
  if (!r.Ok() || categories > payloadSize / 16) return nullptr;
  cat->m_categories.resize(categories);
  for (Category& c : cat->m_categories) {
    c.id = r.Get<int32_t>();
    r.Text(c.name);
    if (!GetOrders(r, c, count)) return nullptr;
  }
  if (!GetOrders(r, cat->m_all, count) || cat->m_all.byFeed.size() != count) return nullptr;
  r.Text(cat->m_foldedNames);
  r.Text(cat->m_foldedDescriptions);
  r.List(cat->m_nameStarts);
  r.List(cat->m_descriptionStarts);
  if (!r.Ok() || !r.AtEnd() || !StartsFit(cat->m_nameStarts, cat->m_foldedNames, count) ||
      !StartsFit(cat->m_descriptionStarts, cat->m_foldedDescriptions, count))
    return nullptr;
  cat->m_all.id = 0;
  cat->IndexKeys();
  return cat;
}

}  // namespace companion
