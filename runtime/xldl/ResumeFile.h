// The side file next to a temporary download: what a later run needs to resume it (URL,
// size, validators, finished byte ranges). A small UTF-8 text file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Half-open byte ranges [first, second).
typedef std::vector<std::pair<int64_t, int64_t>> ByteRanges;

class ResumeFile {
 public:
  std::wstring url;
  int64_t size = -1;
  std::wstring etag;
  std::wstring lastModified;
  ByteRanges done;  // sorted, non-overlapping, inside [0, size)

  // False (and this record unchanged) when the file is missing or not a valid resume file.
  bool Load(const std::wstring& path);
  // Written to a sibling file first and moved over the old one, so a crash leaves either.
  bool Save(const std::wstring& path) const;

  // The parts of [0, size) not in done.
  ByteRanges Remaining() const;
  int64_t DoneBytes() const;
  // Sorts and merges overlapping or touching ranges, clipped to [0, size).
  static ByteRanges Normalize(ByteRanges ranges, int64_t size);
};
