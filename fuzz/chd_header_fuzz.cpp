// Reading a CHD's header from arbitrary bytes. Besides not crashing, the reader must take only
// a header whose tag, version and length agree with each other and with the bytes there are,
// and hand out a SHA-1 only as 40 lowercase hex digits of the bytes at that version's place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "datutil/chd_header.h"
#include "fuzz_support.h"

namespace {

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The SHA-1's offset for a version and header length the reader may take; 0 for any other.
std::size_t Sha1Offset(std::uint32_t version, std::uint32_t length) {
  if (version == 3 && length == 120) return 80;
  if (version == 4 && length == 108) return 48;
  if (version == 5 && length == 124) return 84;
  return 0;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  std::string hex;
  for (std::size_t at = 0; at < size; ++at) {
    hex += "0123456789abcdef"[bytes[at] >> 4];
    hex += "0123456789abcdef"[bytes[at] & 15];
  }
  return hex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const datutil::ChdHeader header = datutil::ParseChdHeader(std::as_bytes(std::span(data, size)));
  fuzz::Require(header.error.empty() || header.sha1.empty(), "a refused header gives no SHA-1");
  if (!header.error.empty()) return 0;
  fuzz::Require(size >= 16 && std::string(reinterpret_cast<const char*>(data), 8) == "MComprHD",
                "a header taken starts with the tag");
  const std::uint32_t length = BigEndian32(data + 8);
  const std::size_t offset = Sha1Offset(BigEndian32(data + 12), length);
  fuzz::Require(offset != 0, "a header taken is of a known version and its length");
  fuzz::Require(size >= length, "a header taken lies whole in the bytes");
  const std::string sha1 = Hex(data + offset, 20);
  fuzz::Require(header.sha1 == (sha1 == std::string(40, '0') ? "" : sha1),
                "the SHA-1 is the one at the version's place, or none when that is all zeros");
  return 0;
}
