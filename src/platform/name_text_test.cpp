/*
 * Tests the name conversions against known byte strings: strict UTF-8 acceptance, code page 437
 * decoding and file names.
 */
#include "platform/name_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NameTextTest, StrictUtf8) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  // Failing cases: cut-off sequences, overlong two- and three-byte forms, a surrogate, a code
  // point above U+10FFFF, a stray continuation byte and a byte that leads nothing.
  const Case cases[] = {
      {"plain ascii", true},
      {"caf\xC3\xA9", true},
      {"\xF0\x9F\x8E\xAE", true},
      {"\xC3", false},
      {"\xC0\xAF", false},
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"\x80", false},
      {"\xE2\x99", false},
      {"\xFF", false},
  };
  // The bytes themselves label each failure.
  for (const Case& test : cases) EXPECT_EQ(IsValidUtf8(test.bytes), test.valid) << test.bytes;
}

TEST(NameTextTest, CodePage437) {
  EXPECT_EQ(Utf8FromCodePage437("Game (v1.0)"), "Game (v1.0)");
  EXPECT_EQ(Utf8FromCodePage437("\x80\x81\xE1\x9B\xB0\xFF"),
            "\xC3\x87\xC3\xBC\xC3\x9F\xC2\xA2\xE2\x96\x91\xC2\xA0");  // Ç ü ß ¢ ░ no-break space
}

TEST(NameTextTest, FileNamesAsUtf8) {
  EXPECT_EQ(Utf8FromFileName(std::filesystem::path(u8"caf\u00e9 \u2665")),
            "caf\xC3\xA9 \xE2\x99\xA5");
}

}  // namespace
}  // namespace platform
