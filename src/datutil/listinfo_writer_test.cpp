/*
 * Checks ListInfoValue's quoting and ListInfoDat's whole layout against exact expected text. One
 * test covers the characters that force quotes and how they are escaped; the others cover header
 * order, empty and hashed entries, blank lines between blocks, the chosen line end and the empty
 * cases.
 */
#include "datutil/listinfo_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace datutil {
namespace {

// Punctuation other than blank, '"', '\' and the parentheses stays bare, as do UTF-8 bytes. An
// opening or closing parenthesis alone is enough to force quotes.
TEST(ListInfoValue, QuotesWhateverWouldNotReadBackAsThatOneToken) {
  const struct {
    std::string value, written;
  } cases[] = {
      {"pacman", "pacman"},
      {"a.b-c_d+e'f&g<h>", "a.b-c_d+e'f&g<h>"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"", R"("")"},
      {"a b", R"("a b")"},
      {"(Europe)", "\"(Europe)\""},
      {"x)", "\"x)\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {R"(\")", R"("\\\"")"},
      {"tab\there", "tab\xE2\x90\x89here"},  // no blank once the tab is a picture
  };
  // Each case compares the written form exactly, escapes included.
  for (const auto& value : cases) EXPECT_EQ(ListInfoValue(value.value), value.written);
}

// Builds a header in which only the given field is set.
DatHeader HeaderOf(HeaderField field, const std::string& value) {
  DatHeader header;
  header[field] = value;
  return header;
}

// Fields are set out of order (comment, name, author), yet they come out in field order. Author is
// set to empty text and is still written, as "".
TEST(ListInfoDat, WritesGivenHeaderFieldsInOrderThenOneBlockAGameRomsBeforeDisks) {
  DatHeader header;
  header[HeaderField::kComment] = "last";
  header[HeaderField::kName] = "My Emu";
  header[HeaderField::kAuthor] = "";
  // The games cover a ROM path with a blank, which gets quoted, a disk with a hash and one
  // without, a game with no entries, which still gets its name and description, and ROMs carrying
  // a sha1 or an md5.
  std::vector<Game> games = {
      {"pacman", {{"pacman.6e", 4096, 0xc1e6ab10}, {"sub/x y.bin", 0, 0}}},
      {"kinst",
       {{"u10", 1, 0x1},
        {.name = "kinst", .isDisk = true, .sha1 = "0123456789abcdef0123456789abcdef01234567"},
        {.name = "blank (1)", .isDisk = true}}},
      {"empty", {}},
      {"hashed",
       {{.name = "a", .size = 1, .crc32 = 0x1, .sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {.name = "b", .size = 2, .crc32 = 0x2, .md5 = "d41d8cd98f00b204e9800998ecf8427e"}}},
  };
  // Each game block after the first, and the first after the header, is preceded by one empty
  // line.
  EXPECT_EQ(ListInfoDat(header, games, "\n"),
            "clrmamepro (\n"
            "\tname \"My Emu\"\n"
            "\tauthor \"\"\n"
            "\tcomment last\n"
            ")\n"
            "\n"
            "game (\n"
            "\tname pacman\n"
            "\tdescription pacman\n"
            "\trom ( name pacman.6e size 4096 crc c1e6ab10 )\n"
            "\trom ( name \"sub/x y.bin\" size 0 crc 00000000 )\n"
            ")\n"
            "\n"
            "game (\n"
            "\tname kinst\n"
            "\tdescription kinst\n"
            "\trom ( name u10 size 1 crc 00000001 )\n"
            "\tdisk ( name kinst sha1 0123456789abcdef0123456789abcdef01234567 )\n"
            "\tdisk ( name \"blank (1)\" )\n"
            ")\n"
            "\n"
            "game (\n"
            "\tname empty\n"
            "\tdescription empty\n"
            ")\n"
            "\n"
            "game (\n"
            "\tname hashed\n"
            "\tdescription hashed\n"
            "\trom ( name a size 1 crc 00000001 sha1 da39a3ee5e6b4b0d3255bfef95601890afd80709 )\n"
            "\trom ( name b size 2 crc 00000002 md5 d41d8cd98f00b204e9800998ecf8427e )\n"
            ")\n");
}

TEST(ListInfoDat, WritesNoHeaderBlockWithoutHeaderFieldsAndEndsLinesAsTold) {
  // The largest 64-bit size is printed in full decimal, and an all-ones CRC as ffffffff.
  const std::vector<Game> games = {{"g", {{"r", 18446744073709551615ULL, 0xffffffff}}}};
  // With no header fields set, the output starts straight with the game, and "\r\n" ends every
  // line.
  EXPECT_EQ(ListInfoDat({}, games, "\r\n"),
            "game (\r\n\tname g\r\n\tdescription g\r\n"
            "\trom ( name r size 18446744073709551615 crc ffffffff )\r\n)\r\n");
  // No header and no games give empty text.
  EXPECT_EQ(ListInfoDat({}, {}, "\n"), "");
  // A header with no games ends at its closing parenthesis, with no extra blank line.
  EXPECT_EQ(ListInfoDat(HeaderOf(HeaderField::kUrl, "u"), {}, "\n"), "clrmamepro (\n\turl u\n)\n");
}

}  // namespace
}  // namespace datutil
