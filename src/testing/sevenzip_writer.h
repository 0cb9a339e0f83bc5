#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datutil::testing {

// A file or folder of a 7z archive made for a test.
struct SevenZipTestEntry {
  std::string name;  // UTF-8
  std::string data;
  bool isFolder = false;
  std::optional<std::uint32_t> declaredCrc;  // in place of the data's own
};

// How the one folder holding every file's data is packed: as it is, or in LZMA2's stored
// chunks, which any LZMA2 decoder must read.
enum class SevenZipPacking { kCopy, kLzma2Stored };

// A 7z archive's bytes, one solid folder and a plain header. A header given is written in
// place of the one the entries make, for hostile headers.
std::string BuildSevenZip(const std::vector<SevenZipTestEntry>& entries, SevenZipPacking packing,
                          const std::optional<std::string>& header = std::nullopt);

// The header the entries make, with their data packed as said before it in the archive.
std::string SevenZipHeaderOf(const std::vector<SevenZipTestEntry>& entries,
                             SevenZipPacking packing);

// The format's variable-length number.
std::string SevenZipNumber(std::uint64_t value);

}  // namespace datutil::testing
