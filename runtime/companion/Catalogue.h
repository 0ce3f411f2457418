// The catalogue as the feed describes it: packages and categories, read once from the feed's
// JSON and never changed afterwards, with the indexes that the list queries page through.
//
// The packages are kept compactly: a small fixed record each, and their texts once, in UTF-8,
// in one arena; a query turns the few records it answers with into wide text. The same blocks
// make the catalogue's snapshot as they stand, and a snapshot read back is used in place.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace companion {

// A read-only run of values that a catalogue holds.
template <typename T>
class Span {
 public:
  Span() = default;
  Span(const T* data, size_t size) : m_data(data), m_size(size) {}
  template <typename Container>
  explicit Span(const Container& c) : m_data(c.data()), m_size(c.size()) {}
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_size; }
  const T* data() const { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const T& operator[](size_t i) const { return m_data[i]; }

 private:
  const T* m_data = nullptr;
  size_t m_size = 0;
};

// The texts of a package, in the order the arena keeps them.
enum PackageText : int {
  kTextName,
  kTextUrl,  // as the feed gives it: absolute, or a path on the site
  kTextDescription,
  kTextIcon,  // the icon's path on the site, or empty
  kTextVersion,
  kTextReleased,  // "YYYY-MM-DD"
  kTextSilentArgs,
  kTextWhatsNew,
  kTextUninstallKey,  // the uninstall registry's subkey name that marks it installed,
  kTextDisplayName,   // or its display name; both case-folded
  kTextLaunch,        // the program to open, relative to its install folder
  kTextCount
};

// A package's fixed part; its texts, category ids and installer hash follow one another in the
// text arena from `texts` on (each text as its length in bytes, seven bits a byte, then the
// bytes; then the number of categories the same way and their ids, four bytes each; then the
// hash's 32 bytes when there is one).
struct PackageRecord {
  int64_t size;
  int32_t key;
  int32_t softId;
  uint32_t texts;
  uint8_t score;
  uint8_t flags;  // kPackage* below
  uint16_t reserved;
};
static_assert(sizeof(PackageRecord) == 24);
constexpr uint8_t kPackageBeta = 1, kPackageHasHash = 2, kPackageSiteUrl = 4;

class Catalogue;
class JsonStream;

// One package of a catalogue, read from its record as asked; valid as long as the catalogue.
class Package {
 public:
  Package(const Catalogue& catalogue, const PackageRecord& record) : m_catalogue(&catalogue), m_record(&record) {}

  int Key() const { return m_record->key; }
  int SoftId() const { return m_record->softId; }
  int Score() const { return m_record->score; }
  int64_t Size() const { return m_record->size; }
  bool Beta() const { return (m_record->flags & kPackageBeta) != 0; }
  bool HasHash() const { return (m_record->flags & kPackageHasHash) != 0; }
  std::array<uint8_t, 32> Sha256() const;
  std::vector<int> Categories() const;

  std::string_view Utf8(PackageText which) const;
  std::wstring Text(PackageText which) const;
  // A text as a record's field holds it (the download URL absolute, the icon as its local path),
  // written straight into the field.
  void Copy(PackageText which, wchar_t* field, size_t room) const;
  template <size_t N>
  void Copy(PackageText which, wchar_t (&field)[N]) const {
    Copy(which, field, N);
  }
  std::wstring Name() const { return Text(kTextName); }
  std::wstring DownloadUrl() const;  // absolute
  std::wstring Description() const { return Text(kTextDescription); }
  std::wstring IconPath() const;  // "\icons\file.png" under the executable's folder, or empty
  std::wstring IconUrl() const;   // where the icon is fetched from, or empty
  std::wstring Version() const { return Text(kTextVersion); }
  std::wstring Released() const { return Text(kTextReleased); }
  std::wstring SilentArgs() const { return Text(kTextSilentArgs); }
  std::wstring WhatsNew() const { return Text(kTextWhatsNew); }
  std::wstring UninstallKey() const { return Text(kTextUninstallKey); }
  std::wstring DisplayName() const { return Text(kTextDisplayName); }
  std::wstring Launch() const { return Text(kTextLaunch); }

 private:
  // Where the arena's part of this package starts and ends.
  const char* Begin() const;
  const char* AfterTexts() const;

  const Catalogue* m_catalogue;
  const PackageRecord* m_record;
};

// The packages of a catalogue in feed order.
class PackageList {
 public:
  class Iterator {
   public:
    Iterator(const Catalogue& c, const PackageRecord* r) : m_catalogue(&c), m_record(r) {}
    Package operator*() const { return Package(*m_catalogue, *m_record); }
    Iterator& operator++() {
      ++m_record;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return m_record != o.m_record; }

   private:
    const Catalogue* m_catalogue;
    const PackageRecord* m_record;
  };
  PackageList(const Catalogue& c, Span<PackageRecord> records) : m_catalogue(&c), m_records(records) {}
  size_t size() const { return m_records.size(); }
  bool empty() const { return m_records.empty(); }
  Package operator[](size_t i) const { return Package(*m_catalogue, m_records[i]); }
  Iterator begin() const { return Iterator(*m_catalogue, m_records.begin()); }
  Iterator end() const { return Iterator(*m_catalogue, m_records.end()); }

 private:
  const Catalogue* m_catalogue;
  Span<PackageRecord> m_records;
};

struct Category {
  int id = 0;
  std::wstring name;
  // Package indexes in feed order and in the three sort orders.
  Span<int> byFeed, byScore, byName, byDate;
};

// The code that keyword search reads the case-folded names and descriptions in (Search.cpp).
struct SearchCode {
  static constexpr uint32_t kNoRank = 0xFFFFFFFFu;
  // The units that occur in the blocks, most frequent first.
  static std::vector<uint16_t> UnitsOf(const std::wstring& names, const std::wstring& descriptions);
  // Each unit's place among units, kNoRank for the others; empty when units repeats one.
  static std::vector<uint32_t> Ranks(Span<uint16_t> units);
  // Appends text in the code; false when one of its units has no place.
  static bool Encode(const std::vector<uint32_t>& rank, std::wstring_view text, std::string& out);
  static size_t CodeBytes(uint32_t rank);

  // Which texts hold a pair of units one after the other: for each pair that occurs (its two
  // ranks, the first in the high half), where its list lies in the postings block, how long it
  // is, and how many of its texts are names. A list holds package * 2 + (0 for the name, 1 for the description),
  // ascending, each as its distance from the one before (the first from -1), seven bits a byte.
  struct Pair {
    uint32_t key;
    uint32_t offset;
    uint32_t bytes;
    uint32_t count;
    uint32_t names;
  };
  static void IndexPairs(Span<char> names, Span<uint32_t> nameStarts, Span<char> descriptions,
                         Span<uint32_t> descriptionStarts, std::vector<Pair>& pairs, std::string& postings);
};

class Catalogue {
 public:
  Catalogue() = default;
  Catalogue(const Catalogue&) = delete;  // its views point into its own blocks
  Catalogue& operator=(const Catalogue&) = delete;

  // Reads a feed; null with the reason in error when the feed as a whole is unusable. Single
  // packages that are unusable are left out, each with a log line. Relative URLs in the feed are
  // relative to baseUrl.
  static std::shared_ptr<const Catalogue> Parse(const std::string& json, const std::wstring& baseUrl,
                                                std::string* error);
  // The same, with the feed's text handed over block by block by read (which fills up to n
  // bytes and answers how many, 0 at the end); sizeHint is the text's expected size.
  using Source = std::function<size_t(char* out, size_t n)>;
  static std::shared_ptr<const Catalogue> Parse(const Source& read, size_t sizeHint, const std::wstring& baseUrl,
                                                std::string* error);

  PackageList Packages() const { return PackageList(*this, m_records); }
  const std::vector<Category>& Categories() const { return m_categories; }
  // Index of the package with this software id, key or installer hash, or -1.
  int FindBySoftId(int softId) const;
  int FindByKey(int key) const;
  int FindByHash(const std::array<uint8_t, 32>& hash) const;
  // Category by id (id 0: every package), or null.
  const Category* FindCategory(int id) const;
  // The package indexes of a category in a sort order (1 score, 2 name, 4 release date, other:
  // feed order).
  Span<int> Sorted(const Category& category, int sort) const;
  // Packages whose name (first) or description contains the keyword, case-insensitively.
  std::vector<int> Search(const std::wstring& keyword) const;
  const std::wstring& BaseUrl() const { return m_baseUrl; }

  // The catalogue as a binary snapshot of the feed source that it was read from, with its
  // indexes, so that a later start needs no JSON parse.
  // The size and checksum of a feed source, which tie a snapshot to the source it was made from.
  struct SourceMark {
    uint64_t size = 0;
    uint64_t checksum = 0;
  };
  // The mark of a source handed over in blocks: every block but the last a multiple of 8 bytes.
  class SourceMarker {
   public:
    explicit SourceMarker(uint64_t size);
    void Add(const char* data, size_t n);
    SourceMark Mark() const;

   private:
    uint64_t m_size, m_hash;
    std::string m_tail;
  };
  static SourceMark MarkOf(const std::string& source);
  // Hands the snapshot over in pieces to write; false when write refused one.
  bool WriteSnapshot(const SourceMark& source, const std::function<bool(const char*, size_t)>& write) const;
  std::string Snapshot(const SourceMark& source, const std::wstring& baseUrl) const;
  std::string Snapshot(const std::string& source, const std::wstring& baseUrl) const {
    return Snapshot(MarkOf(source), baseUrl);
  }
  // The catalogue of a snapshot (which it keeps and reads in place), or null when the snapshot
  // is not whole, is of another format, or was made from another source or for another site.
  static std::shared_ptr<const Catalogue> FromSnapshot(std::string snapshot, const SourceMark& source,
                                                       const std::wstring& baseUrl);
  static std::shared_ptr<const Catalogue> FromSnapshot(std::string snapshot, const std::string& source,
                                                       const std::wstring& baseUrl) {
    return FromSnapshot(std::move(snapshot), MarkOf(source), baseUrl);
  }

  // Lookup entries, sorted by what they look up.
  struct IdEntry {
    int32_t id;
    int32_t index;
  };
  struct HashEntry {
    uint8_t hash[32];
    int32_t index;
  };

 private:
  friend class Package;
  friend class FeedBuilder;
  friend class SnapshotReader;

  // What a catalogue read from a feed holds; one read from a snapshot holds the snapshot instead.
  struct Blocks {
    std::vector<PackageRecord> records;
    std::string texts;
    std::vector<uint16_t> searchUnits;
    std::string searchNames, searchDescriptions;
    std::vector<uint32_t> nameStarts, descriptionStarts;
    std::vector<SearchCode::Pair> pairs;
    std::string postings;
    std::vector<int> orders;  // every category's four orders, one after another
    std::vector<IdEntry> bySoftId, byKey;
    std::vector<HashEntry> byHash;
  };
  static std::shared_ptr<const Catalogue> Parse(JsonStream& json, size_t sizeHint, const std::wstring& baseUrl,
                                                std::string* error);
  void ViewBlocks();

  void SetSite(const std::wstring& baseUrl);

  std::wstring m_baseUrl;
  std::wstring m_sitePrefix;  // the site with one slash after it
  Blocks m_blocks;
  std::string m_snapshot;
  Span<PackageRecord> m_records;
  Span<char> m_texts;
  // Case-folded names and descriptions in the search code, each text followed by a zero, in one
  // block apiece so that a keyword search runs over contiguous memory; where each package's text
  // starts; the code's units, and each unit's place among them.
  Span<char> m_searchNames, m_searchDescriptions;
  Span<uint32_t> m_nameStarts, m_descriptionStarts;
  Span<uint16_t> m_searchUnits;
  std::vector<uint32_t> m_searchRank;
  Span<SearchCode::Pair> m_pairs;
  Span<char> m_postings;
  Span<int> m_orders;
  Span<IdEntry> m_bySoftId, m_byKey;
  Span<HashEntry> m_byHash;
  std::vector<Category> m_categories;
  Category m_all;  // id 0, every package
};

// The highest package key a feed may use; keys above it name programs outside the catalogue.
constexpr int kMaxCatalogueKey = 999999;

}  // namespace companion
