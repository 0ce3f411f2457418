// The catalogue as the feed describes it: packages and categories, read once from the feed's
// JSON and never changed afterwards, with the indexes that the list queries page through.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace companion {

struct Package {
  int key = 0;
  int softId = 0;
  int score = 0;
  int64_t size = 0;
  std::wstring name;
  std::wstring downloadUrl;  // absolute
  std::wstring description;
  std::wstring iconPath;  // "\icons\file.png" under the executable's folder, or empty
  std::wstring iconUrl;   // where the icon is fetched from, or empty
  std::wstring version;
  std::wstring released;  // "YYYY-MM-DD"
  bool beta = false;
  bool hasHash = false;
  std::array<uint8_t, 32> sha256 = {};
  std::wstring silentArgs;
  std::wstring whatsNew;
  std::wstring uninstallKey;  // the uninstall registry's subkey name that marks it installed,
  std::wstring displayName;   // or its display name; both case-folded
  std::wstring launch;        // the program to open, relative to its install folder
  std::vector<int> categories;
};

struct Category {
  int id = 0;
  std::wstring name;
  // Package indexes in feed order and in the three sort orders.
  std::vector<int> byFeed, byScore, byName, byDate;
};

class Catalogue {
 public:
  // Reads a feed; null with the reason in error when the feed as a whole is unusable. Single
  // packages that are unusable are left out, each with a log line. Relative URLs in the feed are
  // relative to baseUrl.
  static std::shared_ptr<const Catalogue> Parse(const std::string& json, const std::wstring& baseUrl,
                                                std::string* error);

  const std::vector<Package>& Packages() const { return m_packages; }
  const std::vector<Category>& Categories() const { return m_categories; }
  // Index of the package with this software id, key or installer hash, or -1.
  int FindBySoftId(int softId) const;
  int FindByKey(int key) const;
  int FindByHash(const std::array<uint8_t, 32>& hash) const;
  // Category by id (id 0: every package), or null.
  const Category* FindCategory(int id) const;
  // The package indexes of a category in a sort order (1 score, 2 name, 4 release date, other:
  // feed order).
  const std::vector<int>& Sorted(const Category& category, int sort) const;
  // Packages whose name (first) or description contains the keyword, case-insensitively.
  std::vector<int> Search(const std::wstring& keyword) const;

  // The catalogue as a binary snapshot of the feed source that it was read from, with its
  // indexes, so that a later start needs no JSON parse.
  // The size and checksum of a feed source, which tie a snapshot to the source it was made from.
  struct SourceMark {
    uint64_t size = 0;
    uint64_t checksum = 0;
  };
  static SourceMark MarkOf(const std::string& source);
  std::string Snapshot(const SourceMark& source, const std::wstring& baseUrl) const;
  std::string Snapshot(const std::string& source, const std::wstring& baseUrl) const {
    return Snapshot(MarkOf(source), baseUrl);
  }
  // The catalogue of a snapshot, or null when the snapshot is not whole, is of another format,
  // or was made from another source or for another site.
  static std::shared_ptr<const Catalogue> FromSnapshot(const std::string& snapshot, const SourceMark& source,
                                                       const std::wstring& baseUrl);
  static std::shared_ptr<const Catalogue> FromSnapshot(const std::string& snapshot, const std::string& source,
                                                       const std::wstring& baseUrl) {
    return FromSnapshot(snapshot, MarkOf(source), baseUrl);
  }

 private:
  void IndexKeys();

  std::vector<Package> m_packages;
  std::vector<Category> m_categories;
  Category m_all;  // id 0, every package
  std::unordered_map<int, int> m_bySoftId, m_byKey;
  std::unordered_map<std::string, int> m_byHash;
  // Case-folded names and descriptions, each text followed by a zero, in one block apiece so
  // that a keyword search runs over contiguous memory; and where each package's text starts.
  std::wstring m_foldedNames, m_foldedDescriptions;
  std::vector<uint32_t> m_nameStarts, m_descriptionStarts;
};

// The highest package key a feed may use; keys above it name programs outside the catalogue.
constexpr int kMaxCatalogueKey = 999999;

}  // namespace companion
