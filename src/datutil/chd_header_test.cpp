/*
 * Tests ParseChdHeader against built headers. Header makes a tagged start of a given version,
 * length and size, and the With helpers zero its SHA-1 or change one tag byte. Each case gives the
 * hex SHA-1 expected, or a phrase the error must contain.
 */
#include "datutil/chd_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace datutil {
namespace {

// A header whose every byte after the version is its own offset, so that a SHA-1 taken from
// the wrong place reads differently from the one expected.
std::vector<std::byte> Header(std::uint32_t version, std::uint32_t length, std::size_t size) {
  // Bytes start zeroed, and from 16 on each holds its own offset's low byte: byte 84 is 0x54, so
  // Sha1At(84) begins "5455".
  std::vector<std::byte> bytes(size);
  for (std::size_t at = 16; at < size; ++at) bytes[at] = std::byte(at);
  const std::string tag = "MComprHD";
  // The tag and fields are written only where size allows, so the 12-byte case keeps its tag but
  // has no version, and is refused as truncated.
  for (std::size_t at = 0; at < tag.size() && at < size; ++at) bytes[at] = std::byte(tag[at]);
  for (std::size_t at = 0; at < 4; ++at) {
    // The shift 24 - 8 * at writes the most significant byte first, as BigEndian32 reads it.
    if (8 + at < size) bytes[8 + at] = std::byte(length >> (24 - 8 * at));
    if (12 + at < size) bytes[12 + at] = std::byte(version >> (24 - 8 * at));
  }
  return bytes;
}

// The hex of the 20 bytes at offset in a Header().
std::string Sha1At(std::size_t offset) {
  std::string hex;
  for (std::size_t at = offset; at < offset + 20; ++at) {
    // The hex of each offset itself, matching Header's fill while offsets stay below 256, as 84 +
    // 20 does.
    hex += "0123456789abcdef"[at >> 4];
    hex += "0123456789abcdef"[at & 15];
  }
  return hex;
}

std::vector<std::byte> WithZeroSha1(std::vector<std::byte> bytes, std::size_t offset) {
  for (std::size_t at = offset; at < offset + 20; ++at) bytes[at] = std::byte{0};
  return bytes;
}

std::vector<std::byte> WithTagByte(std::vector<std::byte> bytes, char letter) {
  // Byte 7 is the tag's last letter, so 'd' makes the tag differ by case only, and the
  // byte-for-byte compare must refuse it.
  bytes[7] = std::byte(letter);
  return bytes;
}

TEST(ParseChdHeader, TakesTheSha1EachVersionKeepsAndRefusesWhatItCannotRead) {
  const struct {
    const char* what;
    std::vector<std::byte> start;
    std::string sha1;
    // Matched with find, so only a part of the message must appear.
    const char* error;  // a phrase of the reason; empty when read
  } cases[] = {
      {"version 3: the raw data's", Header(3, 120, 120), Sha1At(80), ""},
      {"version 4: data and metadata", Header(4, 108, 108), Sha1At(48), ""},
      {"version 5: data and metadata", Header(5, 124, 124), Sha1At(84), ""},
      {"the body after the header", Header(4, 108, 124), Sha1At(48), ""},
      {"no SHA-1, as a blank disk's", WithZeroSha1(Header(5, 124, 124), 84), "", ""},
      {"a tag in another case", WithTagByte(Header(5, 124, 124), 'd'), "", "no MComprHD tag"},
      {"no tag at all", std::vector<std::byte>(124), "", "no MComprHD tag"},
      {"an empty file", {}, "", "no MComprHD tag"},
      {"an older version", Header(2, 80, 124), "", "CHD version 2 is not supported"},
      {"a newer version", Header(6, 124, 124), "", "CHD version 6 is not supported"},
      {"a length too short for its version", Header(5, 120, 124), "",
       "version 5 with a header of 120 bytes, not 124"},
      {"another version's length", Header(4, 124, 124), "",
       "version 4 with a header of 124 bytes, not 108"},
      {"cut inside the header", Header(5, 124, 100), "", "truncated CHD"},
      {"cut before the version", Header(5, 124, 12), "", "truncated CHD"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const ChdHeader header = ParseChdHeader(test.start);
    EXPECT_EQ(header.sha1, test.sha1);
    // An empty phrase means the header was read: the error must be empty too, and in the
    // zero-SHA-1 case so is sha1.
    if (*test.error == '\0') {
      EXPECT_EQ(header.error, "");
    } else {
      EXPECT_NE(header.error.find(test.error), std::string::npos) << header.error;
    }
  }
}

}  // namespace
}  // namespace datutil
