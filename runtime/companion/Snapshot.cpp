// The catalogue's binary snapshot: what a good read of a feed produced, written beside the
// cached feed so that the next start takes its first data from it without parsing the JSON.
//
// Layout (little-endian): a header of magic, format, payload size, payload checksum, and the
// size and checksum of the feed source it was made from; then the payload: a table of where
// each block lies, and the catalogue's blocks as the catalogue holds them, each at a multiple
// of eight bytes. A snapshot read back is used in place. One whose header, checksum, source or
// blocks do not hold together is ignored, and the feed is read as JSON.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "runtime/companion/Catalogue.h"

namespace companion {

namespace {

constexpr char kMagic[8] = {'V', 'D', 'C', 'A', 'T', 'S', 'N', 'P'};
constexpr uint32_t kFormat = 5;
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8 + 8 + 8;

enum Block {
  kSite,
  kRecords,
  kTexts,
  kSearchUnits,
  kSearchNames,
  kSearchDescriptions,
  kPairs,
  kPostings,
  kNameStarts,
  kDescriptionStarts,
  kOrders,
  kBySoftId,
  kByKey,
  kByHash,
  kCategoryTable,  // int32: count; the whole catalogue's orders' start; per category id, start, size,
                   // and its name's start and length in kCategoryNames
  kCategoryNames,
  kBlockCount
};
constexpr size_t kTableBytes = 8 + kBlockCount * 16;

size_t Padded(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

uint64_t Step(uint64_t h, const char* word) {
  uint64_t w;
  std::memcpy(&w, word, 8);
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// A fast checksum of a run of bytes, eight at a time (this guards against a torn or stale file,
// not against an attacker: the snapshot sits beside the cached feed it stands for). The bytes
// may come in pieces; each piece but the last a multiple of eight bytes long.
class Checksum {
 public:
  explicit Checksum(uint64_t size) : m_h(0x243F6A8885A308D3ull ^ size) {}
  void Add(const char* data, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) m_h = Step(m_h, data + i);
    m_tail = 0;
    std::memcpy(&m_tail, data + i, n - i);
  }
  uint64_t Value() const {
    uint64_t h = (m_h ^ m_tail) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
  }

 private:
  uint64_t m_h;
  uint64_t m_tail = 0;
};

struct Piece {
  const void* data;
  size_t size;
};

}  // namespace

Catalogue::SourceMarker::SourceMarker(uint64_t size) : m_size(size), m_hash(0x243F6A8885A308D3ull ^ size) {}

void Catalogue::SourceMarker::Add(const char* data, size_t n) {
  // Words are taken whole; the bytes of an unfinished one wait for the next piece.
  if (!m_tail.empty()) {
    size_t take = std::min(8 - m_tail.size(), n);
    m_tail.append(data, take);
    data += take;
    n -= take;
    if (m_tail.size() < 8) return;
    m_hash = Step(m_hash, m_tail.data());
    m_tail.clear();
  }
  size_t i = 0;
  for (; i + 8 <= n; i += 8) m_hash = Step(m_hash, data + i);
  m_tail.assign(data + i, n - i);
}

Catalogue::SourceMark Catalogue::SourceMarker::Mark() const {
  uint64_t tail = 0;
  std::memcpy(&tail, m_tail.data(), m_tail.size());
  uint64_t h = (m_hash ^ tail) * 0x9E3779B97F4A7C15ull;
  return SourceMark{m_size, h ^ (h >> 32)};
}

Catalogue::SourceMark Catalogue::MarkOf(const std::string& source) {
  Checksum sum(source.size());
  sum.Add(source.data(), source.size());
  return SourceMark{source.size(), sum.Value()};
}

bool Catalogue::WriteSnapshot(const SourceMark& source, const std::function<bool(const char*, size_t)>& write) const {
  // The small blocks are made here; the large ones go out from where the catalogue holds them.
  std::vector<int32_t> table = {static_cast<int32_t>(m_categories.size()),
                                static_cast<int32_t>(m_all.byFeed.data() - m_orders.data())};
  std::wstring names;
  for (const Category& c : m_categories) {
    table.insert(table.end(),
                 {c.id, static_cast<int32_t>(c.byFeed.data() - m_orders.data()), static_cast<int32_t>(c.byFeed.size()),
                  static_cast<int32_t>(names.size()), static_cast<int32_t>(c.name.size())});
    names += c.name;
  }
  Piece blocks[kBlockCount] = {
      {m_baseUrl.data(), m_baseUrl.size() * sizeof(wchar_t)},
      {m_records.data(), m_records.size() * sizeof(PackageRecord)},
      {m_texts.data(), m_texts.size()},
      {m_searchUnits.data(), m_searchUnits.size() * sizeof(uint16_t)},
      {m_searchNames.data(), m_searchNames.size()},
      {m_searchDescriptions.data(), m_searchDescriptions.size()},
      {m_pairs.data(), m_pairs.size() * sizeof(SearchCode::Pair)},
      {m_postings.data(), m_postings.size()},
      {m_nameStarts.data(), m_nameStarts.size() * sizeof(uint32_t)},
      {m_descriptionStarts.data(), m_descriptionStarts.size() * sizeof(uint32_t)},
      {m_orders.data(), m_orders.size() * sizeof(int)},
      {m_bySoftId.data(), m_bySoftId.size() * sizeof(IdEntry)},
      {m_byKey.data(), m_byKey.size() * sizeof(IdEntry)},
      {m_byHash.data(), m_byHash.size() * sizeof(HashEntry)},
      {table.data(), table.size() * sizeof(int32_t)},
      {names.data(), names.size() * sizeof(wchar_t)},
  };
  std::string head(kTableBytes, '\0');
  uint32_t count = kBlockCount;
  std::memcpy(&head[0], &count, 4);
  uint64_t at = kTableBytes;
  for (size_t i = 0; i < kBlockCount; ++i) {
    uint64_t size = blocks[i].size;
    std::memcpy(&head[8 + i * 16], &at, 8);
    std::memcpy(&head[8 + i * 16 + 8], &size, 8);
    at += Padded(blocks[i].size);
  }
  const uint64_t payloadSize = at;
  static const char kZeros[8] = {};
  // Every piece, in the order written: the table, then each block and its padding.
  auto each = [&](const std::function<bool(const char*, size_t)>& take) {
    if (!take(head.data(), head.size())) return false;
    for (const Piece& b : blocks) {
      if (b.size && !take(static_cast<const char*>(b.data), b.size)) return false;
      if (Padded(b.size) != b.size && !take(kZeros, Padded(b.size) - b.size)) return false;
    }
    return true;
  };
  // The checksum first, in pieces whose sizes are multiples of eight (a block's bytes and its
  // padding are joined where the block's end is not).
  Checksum sum(payloadSize);
  std::string carry;
  each([&](const char* data, size_t n) {
    if (!carry.empty()) {
      size_t need = 8 - carry.size();
      size_t take = std::min(need, n);
      carry.append(data, take);
      data += take;
      n -= take;
      if (carry.size() < 8) return true;
      sum.Add(carry.data(), 8);
      carry.clear();
    }
    size_t whole = n & ~static_cast<size_t>(7);
    sum.Add(data, whole);
    carry.assign(data + whole, n - whole);
    return true;
  });
  sum.Add(carry.data(), carry.size());
  char header[kHeaderBytes] = {};
  const uint32_t reserved = 0;
  const uint64_t payloadSum = sum.Value();
  std::memcpy(header, kMagic, 8);
  std::memcpy(header + 8, &kFormat, 4);
  std::memcpy(header + 12, &reserved, 4);
  std::memcpy(header + 16, &payloadSize, 8);
  std::memcpy(header + 24, &payloadSum, 8);
  std::memcpy(header + 32, &source.size, 8);
  std::memcpy(header + 40, &source.checksum, 8);
  return write(header, kHeaderBytes) && each(write);
}

std::string Catalogue::Snapshot(const SourceMark& source, const std::wstring& baseUrl) const {
  (void)baseUrl;  // the catalogue's own site goes in
  std::string out;
  WriteSnapshot(source, [&](const char* data, size_t n) {
    out.append(data, n);
    return true;
  });
  return out;
}

namespace {

// Reads a length of the text arena without passing end; false when it would.
bool GetLength(const char*& p, const char* end, size_t& n) {
  n = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (p >= end) return false;
    unsigned char b = static_cast<unsigned char>(*p++);
    n |= static_cast<size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

// Each start lies inside its block, in order, and each text ends with a zero.
bool StartsFit(Span<uint32_t> starts, Span<char> block, size_t packages) {
  if (starts.size() != packages || (packages > 0 && (block.empty() || block[block.size() - 1] != '\0'))) return false;
  for (size_t i = 0; i < starts.size(); ++i)
    if (starts[i] >= block.size() || (i > 0 && starts[i] <= starts[i - 1]) || (i > 0 && block[starts[i] - 1] != '\0'))
      return false;
  return true;
}

}  // namespace

// Checks a snapshot's blocks and points the catalogue at them.
class SnapshotReader {
 public:
  static bool Read(Catalogue& cat, const std::wstring& baseUrl) {
    const std::string& s = cat.m_snapshot;
    const char* payload = s.data() + kHeaderBytes;
    const size_t size = s.size() - kHeaderBytes;
    uint32_t count = 0;
    if (size < kTableBytes) return false;
    std::memcpy(&count, payload, 4);
    if (count != kBlockCount) return false;
    const char* at[kBlockCount];
    size_t bytes[kBlockCount];
    for (size_t i = 0; i < kBlockCount; ++i) {
      uint64_t offset, n;
      std::memcpy(&offset, payload + 8 + i * 16, 8);
      std::memcpy(&n, payload + 8 + i * 16 + 8, 8);
      if (offset % 8 || offset > size || n > size - offset) return false;
      at[i] = payload + offset;
      bytes[i] = static_cast<size_t>(n);
    }
    auto view = [&](auto& span, Block b) {
      using T = std::remove_const_t<std::remove_reference_t<decltype(*span.data())>>;
      if (bytes[b] % sizeof(T)) return false;
      span = Span<T>(reinterpret_cast<const T*>(at[b]), bytes[b] / sizeof(T));
      return true;
    };
    Span<wchar_t> site, names;
    Span<int32_t> table;
    if (!view(site, kSite) || std::wstring(site.begin(), site.end()) != baseUrl) return false;
    if (!view(cat.m_records, kRecords) || !view(cat.m_texts, kTexts) || !view(cat.m_searchUnits, kSearchUnits) ||
        !view(cat.m_searchNames, kSearchNames) || !view(cat.m_searchDescriptions, kSearchDescriptions) ||
        !view(cat.m_pairs, kPairs) || !view(cat.m_postings, kPostings) || !view(cat.m_nameStarts, kNameStarts) ||
        !view(cat.m_descriptionStarts, kDescriptionStarts) || !view(cat.m_orders, kOrders) ||
        !view(cat.m_bySoftId, kBySoftId) || !view(cat.m_byKey, kByKey) || !view(cat.m_byHash, kByHash) ||
        !view(table, kCategoryTable) || !view(names, kCategoryNames))
      return false;
    const size_t packages = cat.m_records.size();
    // Every package's part of the arena lies inside it.
    const char* textEnd = cat.m_texts.end();
    for (const PackageRecord& r : cat.m_records) {
      if (r.texts >= cat.m_texts.size()) return false;
      const char* p = cat.m_texts.data() + r.texts;
      size_t n;
      for (int i = 0; i <= kTextCount; ++i) {
        if (!GetLength(p, textEnd, n)) return false;
        const size_t each = i == kTextCount ? sizeof(int) : 1;  // the category ids take four bytes
        if (n > static_cast<size_t>(textEnd - p) / each) return false;
        n *= each;
        p += n;
      }
      if ((r.flags & kPackageHasHash) && textEnd - p < 32) return false;
    }
    if (!StartsFit(cat.m_nameStarts, cat.m_searchNames, packages) ||
        !StartsFit(cat.m_descriptionStarts, cat.m_searchDescriptions, packages))
      return false;
    cat.m_searchRank = SearchCode::Ranks(cat.m_searchUnits);
    if (cat.m_searchRank.empty()) return false;
    // The pairs in order, each list inside the postings.
    for (size_t i = 0; i < cat.m_pairs.size(); ++i) {
      const SearchCode::Pair& e = cat.m_pairs[i];
      if ((i > 0 && e.key <= cat.m_pairs[i - 1].key) || e.offset > cat.m_postings.size() ||
          e.bytes > cat.m_postings.size() - e.offset || e.count > e.bytes || e.names > e.count)
        return false;
    }
    for (int p : cat.m_orders)
      if (p < 0 || static_cast<size_t>(p) >= packages) return false;
    for (Span<Catalogue::IdEntry> index : {cat.m_bySoftId, cat.m_byKey}) {
      if (index.size() != packages) return false;
      for (size_t i = 0; i < index.size(); ++i)
        if (index[i].index < 0 || static_cast<size_t>(index[i].index) >= packages ||
            (i > 0 && index[i].id <= index[i - 1].id))
          return false;
    }
    for (size_t i = 0; i < cat.m_byHash.size(); ++i)
      if (cat.m_byHash[i].index < 0 || static_cast<size_t>(cat.m_byHash[i].index) >= packages ||
          (i > 0 && std::memcmp(cat.m_byHash[i - 1].hash, cat.m_byHash[i].hash, 32) > 0))
        return false;
    // The categories and where their orders lie.
    if (table.size() < 2 || table[0] < 0 || static_cast<size_t>(table[0]) != (table.size() - 2) / 5 ||
        (table.size() - 2) % 5)
      return false;
    auto place = [&](Category& c, int32_t start, int32_t n) {
      if (start < 0 || n < 0 || static_cast<size_t>(start) > cat.m_orders.size() ||
          static_cast<size_t>(n) > (cat.m_orders.size() - static_cast<size_t>(start)) / 4)
        return false;
      const int* o = cat.m_orders.data() + start;
      c.byFeed = Span<int>(o, n);
      c.byScore = Span<int>(o + n, n);
      c.byName = Span<int>(o + 2 * n, n);
      c.byDate = Span<int>(o + 3 * n, n);
      return true;
    };
    cat.m_all.id = 0;
    if (!place(cat.m_all, table[1], static_cast<int32_t>(packages))) return false;
    for (int32_t i = 0; i < table[0]; ++i) {
      const int32_t* e = table.data() + 2 + i * 5;
      Category c;
      c.id = e[0];
      if (!place(c, e[1], e[2]) || e[3] < 0 || e[4] < 0 || static_cast<size_t>(e[3]) > names.size() ||
          static_cast<size_t>(e[4]) > names.size() - static_cast<size_t>(e[3]))
        return false;
      c.name.assign(names.data() + e[3], static_cast<size_t>(e[4]));
      cat.m_categories.push_back(std::move(c));
    }
    cat.SetSite(baseUrl);
    return true;
  }
};

std::shared_ptr<const Catalogue> Catalogue::FromSnapshot(std::string snapshot, const SourceMark& source,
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
  Checksum sum(payloadSize);
  sum.Add(h + kHeaderBytes, payloadSize);
  if (sum.Value() != payloadSum) return nullptr;
  auto cat = std::make_shared<Catalogue>();
  cat->m_snapshot = std::move(snapshot);
  if (!SnapshotReader::Read(*cat, baseUrl)) return nullptr;
  return cat;
}

}  // namespace companion
