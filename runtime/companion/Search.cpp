// Keyword search: the case-folded names and descriptions in a compact code of their own, built
// once, and a scan over that code.
//
// The code gives each UTF-16 unit that occurs in the texts a place by how often it occurs: the
// 127 most frequent take one byte (0x01 to 0x7F), the next 3072 two (a lead byte from 0xC0 to
// 0xEF and one from 0x80 to 0xBF), the others three (a lead from 0xF0, two from 0x80 to 0xBF). A
// lead or single byte only ever starts a unit, so a keyword in the same code is found exactly
// where its units occur, and a keyword with a unit that no text has is known to match nothing.
// Frequent units are most of any text, so the scan reads about half of what UTF-16 would take.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/companion/Catalogue.h"
#include "runtime/companion/Text.h"

namespace companion {

namespace {

constexpr uint32_t kOneByte = 127, kTwoBytes = 127 + 48 * 64;

// Appends the code of the unit at place rank.
void PutCode(std::string& out, uint32_t rank) {
  if (rank < kOneByte) {
    out += static_cast<char>(rank + 1);
  } else if (rank < kTwoBytes) {
    uint32_t r = rank - kOneByte;
    out += static_cast<char>(0xC0 + (r >> 6));
    out += static_cast<char>(0x80 + (r & 63));
  } else {
    uint32_t r = rank - kTwoBytes;
    out += static_cast<char>(0xF0 + (r >> 12));
    out += static_cast<char>(0x80 + ((r >> 6) & 63));
    out += static_cast<char>(0x80 + (r & 63));
  }
}

// True when key's bytes between its first and last sit at text[j + 1, j + kn - 1).
inline bool MiddleMatches(const char* text, size_t j, const char* key, size_t kn) {
  size_t k = 1;
  for (; k + 8 <= kn - 1; k += 8) {
    uint64_t x, y;
    std::memcpy(&x, text + j + k, 8);
    std::memcpy(&y, key + k, 8);
    if (x != y) return false;
  }
  for (; k + 1 < kn; ++k)
    if (text[j + k] != key[k]) return false;
  return true;
}

// A scan of one block for a key: the packages whose text holds it, each reported once, in block
// order. Candidates are where the key's first and last bytes both sit, many places at a time; the
// bytes between are compared at each. After a hit the scan goes on at the next package's text.
template <typename Found>
struct BlockScan {
  BlockScan(Span<char> block, Span<uint32_t> s, const std::string& key, Found& f)
      : text(block.data()), n(block.size()), kn(key.size()), k(key.data()), starts(s), found(f) {}

  // Reports the package of a hit at j; answers where to go on, or n when done.
  size_t Hit(size_t j) {
    while (package + 1 < starts.size() && starts[package + 1] <= j) ++package;
    found(static_cast<int>(package));
    if (package + 1 >= starts.size()) return n;
    return starts[++package];
  }
  // The candidates of the places [i, i + width), one bit each; answers where to go on.
  size_t Candidates(size_t i, uint32_t mask, size_t width) {
    size_t next = i + width;
    while (mask) {
      size_t j = i + static_cast<size_t>(__builtin_ctz(mask));
      mask &= mask - 1;
      if (!MiddleMatches(text, j, k, kn)) continue;
      next = Hit(j);
      if (next >= n) return n;
      // Candidates before the next package's text are of the package just reported.
      size_t skip = next - i;
      if (skip >= width) return next;
      mask &= ~((1u << skip) - 1);
      next = i + width;
    }
    return next;
  }
  // The places from i on, one at a time.
  void Tail(size_t i) {
    for (; i + kn <= n; ++i)
      if (text[i] == k[0] && text[i + kn - 1] == k[kn - 1] && MiddleMatches(text, i, k, kn)) {
        size_t next = Hit(i);
        if (next >= n) return;
        i = next - 1;
      }
  }

  const char* text;
  size_t n, kn;
  const char* k;
  Span<uint32_t> starts;
  Found& found;
  size_t package = 0;
};

// 32 places at a time with SSE2, which every system that runs the program has; answers where
// the places left for Tail begin.
template <typename Scan>
__attribute__((target("sse2"))) size_t ScanSse2(Scan& s) {
  const __m128i first = _mm_set1_epi8(s.k[0]);
  const __m128i final = _mm_set1_epi8(s.k[s.kn - 1]);
  const size_t off = s.kn - 1;
  size_t i = 0;
  while (i + 32 + off <= s.n) {
    const char* p = s.text + i;
    __m128i a = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), first),
                              _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + off)), final));
    __m128i b = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), first),
                              _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 + off)), final));
    uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(a)) | static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
    i = mask ? s.Candidates(i, mask, 32) : i + 32;
  }
  return i;
}

template <typename Found>
void FindInBlock(Span<char> block, Span<uint32_t> starts, const std::string& key, Found found) {
  if (key.empty() || block.size() < key.size() || starts.empty()) return;
  BlockScan<Found> scan(block, starts, key, found);
  size_t i = ScanSse2(scan);
  if (i < block.size()) scan.Tail(i);
}

}  // namespace

std::vector<uint16_t> SearchCode::UnitsOf(const std::wstring& names, const std::wstring& descriptions) {
  std::vector<uint32_t> counts(65536, 0);
  for (const std::wstring* block : {&names, &descriptions})
    for (wchar_t c : *block) ++counts[static_cast<uint16_t>(c)];
  counts[0] = 0;  // the zero after each text is no unit of it
  std::vector<uint16_t> units;
  for (uint32_t u = 1; u < 65536; ++u)
    if (counts[u]) units.push_back(static_cast<uint16_t>(u));
  std::stable_sort(units.begin(), units.end(), [&](uint16_t a, uint16_t b) { return counts[a] > counts[b]; });
  return units;
}

size_t SearchCode::CodeBytes(uint32_t rank) { return rank < kOneByte ? 1 : rank < kTwoBytes ? 2 : 3; }

std::vector<uint32_t> SearchCode::Ranks(Span<uint16_t> units) {
  std::vector<uint32_t> rank(65536, kNoRank);
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == 0 || rank[units[i]] != kNoRank) return {};
    rank[units[i]] = static_cast<uint32_t>(i);
  }
  return rank;
}

bool SearchCode::Encode(const std::vector<uint32_t>& rank, std::wstring_view text, std::string& out) {
  for (wchar_t c : text) {
    uint32_t r = rank[static_cast<uint16_t>(c)];
    if (r == kNoRank) return false;
    PutCode(out, r);
  }
  return true;
}

namespace {

// The rank of the unit whose code starts at p (inside a text, before its zero); p moves past it.
uint32_t NextRank(const unsigned char*& p) {
  unsigned c = *p++;
  if (c < 0x80) return c - 1;
  if (c < 0xF0) {
    unsigned r = ((c - 0xC0) << 6) | (*p++ - 0x80u);
    return kOneByte + r;
  }
  unsigned r = (c - 0xF0) << 12;
  r |= (*p++ - 0x80u) << 6;
  r |= *p++ - 0x80u;
  return kTwoBytes + r;
}

// A pair's list while the index is built.
struct PairList {
  std::string bytes;
  int64_t last = -1;
  uint32_t count = 0;
  uint32_t names = 0;
};

void PutLength(std::string& out, uint64_t n) {
  while (n >= 0x80) {
    out += static_cast<char>(0x80 | (n & 0x7F));
    n >>= 7;
  }
  out += static_cast<char>(n);
}

// The packages of one pair's list, bounded by its bytes and by the number of packages.
template <typename Each>
void ForEachPosting(const char* p, const char* end, size_t packages, Each each) {
  int64_t v = -1;
  while (p < end) {
    uint64_t d = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
      unsigned char b = static_cast<unsigned char>(*p++);
      d |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    v += static_cast<int64_t>(d);
    if (d == 0 || v < 0 || static_cast<uint64_t>(v) >= packages * 2) return;
    each(static_cast<size_t>(v));
  }
}

// Whether the text of one package in a block holds key.
bool TextHolds(Span<char> block, Span<uint32_t> starts, size_t package, const std::string& key) {
  size_t begin = starts[package];
  size_t end = package + 1 < starts.size() ? starts[package + 1] - 1 : block.size() - 1;
  if (end < begin || end - begin < key.size()) return false;
  const char* t = block.data() + begin;
  const size_t last = end - begin - key.size();
  for (size_t i = 0; i <= last; ++i)
    if (t[i] == key[0] && std::memcmp(t + i, key.data(), key.size()) == 0) return true;
  return false;
}

}  // namespace

void SearchCode::IndexPairs(Span<char> names, Span<uint32_t> nameStarts, Span<char> descriptions,
                            Span<uint32_t> descriptionStarts, std::vector<Pair>& pairs, std::string& postings) {
  // Lists by pair key, in a table of open addressing.
  std::vector<PairList> lists;
  std::vector<uint32_t> keys, slots(1024, 0);  // slot: list index + 1
  auto listOf = [&](uint32_t key) -> PairList& {
    if ((lists.size() + 1) * 2 > slots.size()) {
      slots.assign(slots.size() * 2, 0);
      for (size_t i = 0; i < keys.size(); ++i) {
        size_t s = (keys[i] * 2654435761u) & (slots.size() - 1);
        while (slots[s]) s = (s + 1) & (slots.size() - 1);
        slots[s] = static_cast<uint32_t>(i + 1);
      }
    }
    size_t s = (key * 2654435761u) & (slots.size() - 1);
    for (; slots[s]; s = (s + 1) & (slots.size() - 1))
      if (keys[slots[s] - 1] == key) return lists[slots[s] - 1];
    keys.push_back(key);
    lists.emplace_back();
    slots[s] = static_cast<uint32_t>(lists.size());
    return lists.back();
  };
  const size_t packages = nameStarts.size();
  for (size_t p = 0; p < packages; ++p)
    for (int field = 0; field < 2; ++field) {
      Span<char> block = field ? descriptions : names;
      const unsigned char* t =
          reinterpret_cast<const unsigned char*>(block.data()) + (field ? descriptionStarts[p] : nameStarts[p]);
      if (!*t) continue;
      const int64_t v = static_cast<int64_t>(p) * 2 + field;
      uint32_t previous = NextRank(t);
      while (*t) {
        uint32_t rank = NextRank(t);
        PairList& list = listOf(previous << 16 | rank);
        previous = rank;
        if (list.last == v) continue;  // a pair twice in one text is listed once
        PutLength(list.bytes, static_cast<uint64_t>(v - list.last));
        list.last = v;
        ++list.count;
        list.names += field == 0;
      }
    }
  std::vector<uint32_t> order(lists.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  size_t total = 0;
  for (const PairList& l : lists) total += l.bytes.size();
  postings.clear();
  postings.reserve(total);
  pairs.clear();
  pairs.reserve(lists.size());
  for (uint32_t i : order) {
    pairs.push_back({keys[i], static_cast<uint32_t>(postings.size()), static_cast<uint32_t>(lists[i].bytes.size()),
                     lists[i].count, lists[i].names});
    postings += lists[i].bytes;
    std::string().swap(lists[i].bytes);
  }
}

std::vector<int> Catalogue::Search(const std::wstring& keyword) const {
  std::vector<int> found;
  std::wstring folded = FoldCase(keyword);
  if (folded.empty() || folded.find(L'\0') != std::wstring::npos) return found;
  std::string key;
  // A unit that no name or description has: nothing matches.
  if (!SearchCode::Encode(m_searchRank, folded, key)) return found;
  const size_t packages = m_records.size();

  // A keyword of two units or more: the texts that hold its rarest pair (and its next rarest)
  // are the only ones that can hold it. Those of a two-unit keyword hold it; others are read
  // again one by one, which pays only while they are few: when even the rarest pair is in half
  // of the texts, or the candidates are more than an eighth of them, one scan over every text is
  // cheaper.
  bool inNames = true, inDescriptions = true;  // whether texts of the kind can hold the keyword
  size_t most = packages;                      // how many packages can match at most
  if (folded.size() >= 2) {
    const SearchCode::Pair* rarest[2] = {nullptr, nullptr};
    for (size_t i = 0; i + 1 < folded.size(); ++i) {
      uint32_t pair =
          m_searchRank[static_cast<uint16_t>(folded[i])] << 16 | m_searchRank[static_cast<uint16_t>(folded[i + 1])];
      auto it = std::lower_bound(m_pairs.begin(), m_pairs.end(), pair,
                                 [](const SearchCode::Pair& e, uint32_t k) { return e.key < k; });
      if (it == m_pairs.end() || it->key != pair) return found;  // no text holds this pair
      most = std::min<size_t>(most, it->count);
      if (it->names == 0) inNames = false;
      if (it->names == it->count) inDescriptions = false;
      if (!rarest[0] || it->count < rarest[0]->count) {
        rarest[1] = rarest[0] == it ? rarest[1] : rarest[0];
        rarest[0] = it;
      } else if (it != rarest[0] && (!rarest[1] || it->count < rarest[1]->count)) {
        rarest[1] = it;
      }
    }
    const bool exact = folded.size() == 2;
    if (exact || rarest[0]->count <= packages / 2) {
      auto list = [&](const SearchCode::Pair* e) {
        std::vector<uint32_t> out;
        out.reserve(e->count);
        const char* p = m_postings.data() + std::min<size_t>(e->offset, m_postings.size());
        const char* end = p + std::min<size_t>(e->bytes, m_postings.end() - p);
        ForEachPosting(p, end, packages, [&](size_t v) { out.push_back(static_cast<uint32_t>(v)); });
        return out;
      };
      std::vector<uint32_t> candidates = list(rarest[0]);
      if (!exact && rarest[1]) {
        std::vector<uint32_t> other = list(rarest[1]), both;
        std::set_intersection(candidates.begin(), candidates.end(), other.begin(), other.end(),
                              std::back_inserter(both));
        candidates.swap(both);
      }
      if (exact || candidates.size() <= packages / 8) {
        std::vector<int> described;
        int lastName = -1;
        for (uint32_t v : candidates) {
          const size_t p = v / 2;
          const bool description = v & 1;
          if (!exact && !TextHolds(description ? m_searchDescriptions : m_searchNames,
                                   description ? m_descriptionStarts : m_nameStarts, p, key))
            continue;
          if (!description) {
            found.push_back(static_cast<int>(p));
            lastName = static_cast<int>(p);
          } else if (lastName != static_cast<int>(p)) {
            described.push_back(static_cast<int>(p));
          }
        }
        found.insert(found.end(), described.begin(), described.end());
        return found;  // name matches first, each group in feed order
      }
    }
  }

  // Names first; a description's match counts when its package's name did not match (the name
  // matches are in feed order, so they are walked along).
  // A kind of text without one of the keyword's pairs is not read at all.
  found.reserve(most);
  if (inNames) FindInBlock(m_searchNames, m_nameStarts, key, [&](int p) { found.push_back(p); });
  const size_t names = found.size();
  size_t at = 0;
  if (inDescriptions)
    FindInBlock(m_searchDescriptions, m_descriptionStarts, key, [&](int p) {
      while (at < names && found[at] < p) ++at;
      if (at == names || found[at] != p) found.push_back(p);
    });
  return found;  // name matches first, each group in feed order
}

}  // namespace companion
