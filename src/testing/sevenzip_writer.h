#pragma once

#include <cstddef>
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
  std::optional<std::uint32_t> attributes;   // Windows' attributes, written when given
};

// How the one folder holding every file's data is packed: as it is, or in LZMA2's stored
// chunks, which any LZMA2 decoder must read.
enum class SevenZipPacking { kCopy, kLzma2Stored };

// A 7z archive's bytes, one solid folder and a plain header. A header given is written in
// place of the one the entries make, for hostile headers.
std::string BuildSevenZip(const std::vector<SevenZipTestEntry>& entries, SevenZipPacking packing,
                          const std::optional<std::string>& header = std::nullopt);

// The same archive with its header packed after the data, as 7-Zip writes it by default, here
// in LZMA2's stored chunks, and only the header that tells where it lies left plain. The
// header's bytes start 3 bytes past kSevenZipStartSize plus the packed data's size.
std::string BuildSevenZipWithPackedHeader(const std::vector<SevenZipTestEntry>& entries,
                                          SevenZipPacking packing,
                                          const std::optional<std::string>& header = std::nullopt);

// A header listing files empty files without names, padded with zeros to size bytes: a hostile
// header of millions of files that packs to a few kilobytes.
std::string SevenZipHeaderOfEmptyFiles(std::uint64_t files, std::size_t size);

// The header the entries make, with their data packed as said before it in the archive.
std::string SevenZipHeaderOf(const std::vector<SevenZipTestEntry>& entries,
                             SevenZipPacking packing);

// The format's variable-length number.
std::string SevenZipNumber(std::uint64_t value);

}  // namespace datutil::testing
