/*
 * Tests DatText: valid printable UTF-8 comes back unchanged, controls become their pictures, and
 * what cannot be written becomes U+FFFD. Crc32Hex always gives eight lowercase digits.
 */
#include "datutil/dat_text.h"

#include <gtest/gtest.h>

#include <string>

namespace datutil {
namespace {

TEST(DatText, KeepsValidTextAndPrintableCharactersAsTheyAre) {
  // The empty string and the replacement character itself pass through unchanged too.
  for (const std::string text :
       {"", "plain", "\"q\" \\ (p) & <x> 'a'", "caf\xC3\xA9", "\xE2\x98\x83", "\xF0\x9F\x8E\xAE",
        "\xEF\xBF\xBD", "\xEF\xBF\xBC"}) {
    EXPECT_EQ(DatText(text), text);
  }
}

TEST(DatText, WritesControlCharactersAsPicturesAndTheUnwritableAsReplacement) {
  // An invalid sequence is replaced a byte at a time, because DecodeAt moves past its first byte
  // only. So a three-byte surrogate gives three replacements, each continuation byte being invalid
  // alone.
  const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {std::string("a\0b", 3),
       "a\xE2\x90\x80"
       "b"},  // NUL: U+2400
      {"\t\n\r", "\xE2\x90\x89\xE2\x90\x8A\xE2\x90\x8D"},
      {"\x1F\x7F", "\xE2\x90\x9F\xE2\x90\xA1"},                      // U+241F, and DEL as U+2421
      {"\xC2\x80\xC2\x9F", kReplacement + kReplacement},             // C1 controls
      {"\xEF\xBF\xBE\xEF\xBF\xBF", kReplacement + kReplacement},     // U+FFFE, U+FFFF
      {"\xE9t\xE9", kReplacement + "t" + kReplacement},              // Latin-1, not UTF-8
      {"\xC0\xAF", kReplacement + kReplacement},                     // overlong '/'
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // a surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      {"end\xE2\x98", "end" + kReplacement + kReplacement},  // cut short
      {"\xFF"
       "a",
       kReplacement + "a"},
  };
  // The input is streamed so a failing case is named.
  for (const auto& replaced : cases) EXPECT_EQ(DatText(replaced.in), replaced.out) << replaced.in;
}

TEST(Crc32Hex, WritesEightLowercaseDigits) {
  EXPECT_EQ(Crc32Hex(0), "00000000");
  // Leading zeros are kept: 0xABCDEF fills six digits from the right, and the two on the left stay
  // '0'.
  EXPECT_EQ(Crc32Hex(0xABCDEF), "00abcdef");
  EXPECT_EQ(Crc32Hex(0xFFFFFFFF), "ffffffff");
}

}  // namespace
}  // namespace datutil
