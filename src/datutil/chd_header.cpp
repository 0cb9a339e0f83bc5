/*
 * Reads a CHD header from a file's first bytes. It checks the tag, then reads the big-endian
 * header length and version at offsets 8 and 12 and matches them against the known layouts. It
 * returns the SHA-1 at that layout's offset as lowercase hex. Every refusal is a message in error
 * with sha1 empty. ReadChdHeader reads up to kLongestChdHeader bytes at offset 0 and passes what
 * it got to ParseChdHeader.
 */
#include "datutil/chd_header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace datutil {
namespace {

constexpr std::string_view kTag = "MComprHD";
constexpr std::size_t kSha1Size = 20;

// Where each version keeps the SHA-1 that dats list: of data and metadata combined, but for
// version 3, which has only the raw data's.
struct ChdLayout {
  std::uint32_t version;
  std::uint32_t headerLength;
  std::size_t sha1Offset;
};
// A file's length must equal its version's length exactly, and each SHA-1 ends inside it: 80 + 20
// = 100 ≤ 120, 48 + 20 = 68 ≤ 108, 84 + 20 = 104 ≤ 124.
constexpr std::array<ChdLayout, 3> kLayouts = {{{3, 120, 80}, {4, 108, 48}, {5, 124, 84}}};

// Most significant byte first; bytes must hold at least four, which the 16-byte check in
// ParseChdHeader ensures for offsets 8 and 12.
std::uint32_t BigEndian32(std::span<const std::byte> bytes) {
  std::uint32_t value = 0;
  for (const std::byte byte : bytes.first(4))
    value = value << 8 | std::to_integer<std::uint32_t>(byte);
  return value;
}

std::string Hex(std::span<const std::byte> bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  for (const std::byte byte : bytes) {
    hex += kDigits[std::to_integer<std::size_t>(byte >> 4)];
    hex += kDigits[std::to_integer<std::size_t>(byte & std::byte{0x0f})];
  }
  return hex;
}

}  // namespace

ChdHeader ParseChdHeader(std::span<const std::byte> start) {
  const bool tagged =
      start.size() >= kTag.size() &&
      std::equal(kTag.begin(), kTag.end(), start.begin(),
                 [](char expected, std::byte byte) { return std::byte(expected) == byte; });
  if (!tagged) return {"not a CHD: no MComprHD tag at its start", {}};
  // The length and version fill bytes 8 to 15, so 16 bytes must be there before either is read.
  if (start.size() < 16) return {"truncated CHD: shorter than its header", {}};
  const std::uint32_t headerLength = BigEndian32(start.subspan(8));
  const std::uint32_t version = BigEndian32(start.subspan(12));
  const auto layout = std::find_if(kLayouts.begin(), kLayouts.end(), [&](const ChdLayout& known) {
    return known.version == version;
  });
  if (layout == kLayouts.end()) {
    return {"CHD version " + std::to_string(version) + " is not supported (only 3, 4 and 5)", {}};
  }
  if (headerLength != layout->headerLength) {
    return {"CHD version " + std::to_string(version) + " with a header of " +
                std::to_string(headerLength) + " bytes, not " +
                std::to_string(layout->headerLength),
            {}};
  }
  // Compared only once the length matches a layout, so the SHA-1 subspan below always lies inside
  // start.
  if (start.size() < headerLength) return {"truncated CHD: shorter than its header", {}};
  const auto sha1 = start.subspan(layout->sha1Offset, kSha1Size);
  // All zeros gives neither error nor sha1, so the caller lists such a disk by name alone.
  if (std::all_of(sha1.begin(), sha1.end(), [](std::byte byte) { return byte == std::byte{0}; })) {
    return {};
  }
  return {{}, Hex(sha1)};
}

ChdHeader ReadChdHeader(platform::RandomAccessFile& file) {
  std::array<std::byte, kLongestChdHeader> start{};
  std::string error;
  // Fewer bytes come only at the end of the file.
  const std::int64_t count = file.readAt(0, start, error);
  // A negative count is a failure with error set; otherwise only the bytes read are parsed, so a
  // short file is judged on what it holds.
  if (count < 0) return {"cannot read: " + error, {}};
  return ParseChdHeader(std::span(start).first(static_cast<std::size_t>(count)));
}

}  // namespace datutil
