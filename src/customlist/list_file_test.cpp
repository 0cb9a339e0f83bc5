/*
 * Tests the list file from bytes up to the working directory. Parameterized cases give
 * DecodeListFile raw bytes and expect exact entries. Committed fixtures written by both builds
 * must decode to the same entries, and this build's encoding must match its own fixture byte for
 * byte. ListFileTest runs each case in a temporary folder that is also the working directory, so
 * the code under test finds kListFileName there. Those cases check saving and loading together:
 * cleaning, batching, a single 8-bit form, an empty list, a missing file and a folder in the
 * file's place.
 */
#include "customlist/list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "testing/eight_bit_fixture.h"
#include "testing/temp_folder.h"

namespace customlist {
namespace {

using Entries = std::vector<std::u16string>;

struct DecodeCase {
  const char* name;
  std::string bytes;
  Entries entries;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodeCase& testCase, std::ostream* out) { *out << testCase.name; }

class DecodeListFileTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeListFileTest, Decodes) {
  EXPECT_EQ(DecodeListFile(GetParam().bytes), GetParam().entries);
}

// The last argument names each instantiated test after the case's name field, so the names must be
// unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeListFileTest,
    testing::Values(DecodeCase{"Empty", "", {}},
                    DecodeCase{"CrLf", "\"a|\"\r\n\"b|\"\r\n", {u"a|", u"b|"}},
                    DecodeCase{"LoneCr", "\"a|\"\r\"b|\"\r", {u"a|", u"b|"}},
                    DecodeCase{"LoneLfJoinsLine", "\"a\nb|\"\r\n", {u"ab|"}},
                    DecodeCase{"NoFinalCrLf", "\"a|\"\r\n\"b|\"", {u"a|", u"b|"}},
                    DecodeCase{"BlankLine", "\"a|\"\r\n\r\n\"b|\"\r\n", {u"a|", u"", u"b|"}},
                    DecodeCase{"TwoQuotes", "\"\"\r\n", {u""}},
                    DecodeCase{"TabAndQuoteInside", "\"a\tb\"c|\"\r\n", {u"abc|"}},
                    DecodeCase{"BarInField",
                               "\"rom|Game|1999|Maker|Inc.|parent|Custom|Puzzle|0.1|\"\r\n",
                               {u"rom|Game|1999|Maker|Inc.|parent|Custom|Puzzle|0.1|"}},
                    DecodeCase{"ShortLine", "\"rom|Game\"\r\n", {u"rom|Game"}},
                    DecodeCase{
                        "NulKept", std::string("\"a\0b\"\r\n", 7), {std::u16string(u"a\0b", 3)}},
                    DecodeCase{"Utf8", "\"Caf\xC3\xA9 \xE2\x82\xAC|\"\r\n", {u"Café €|"}},
                    DecodeCase{"Windows1252",
                               "\"Caf\xE9 \x80\x81|\"\r\n\"\x93q\x94\"\r\n",
                               {u"Café €\u0081|", u"“q”"}},
                    DecodeCase{"ByteOrderMark", "\xEF\xBB\xBF\"a|\"\r\n", {u"a|"}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(EncodeListFileTest, QuotesEachEntryAndEndsItWithCrLf) {
  // Encoding keeps the quotes inside an entry: "Cafe \"q\"" is written as is, inside the outer
  // pair. Only decoding removes quotes.
  EXPECT_EQ(EncodeListFile({u"a|", u"", u"Cafe \"q\""}), "\"a|\"\r\n\"\"\r\n\"Cafe \"q\"\"\r\n");
  // An empty list gives no bytes at all, not even a byte order mark.
  EXPECT_EQ(EncodeListFile({}), "");
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists as the two builds write them, committed byte for byte: the Windows build writes the
// ANSI code page (Windows-1252 here), the Linux build UTF-8. Either build reads both.
const Entries kFixtureEntries = {
    u"pacman|Pac-Man|1980|Namco|pacman|Custom|Maze|0.36|",
    u"café|Pokémon Stadium|1999|Müller & Söhne||Custom|Jeu d’aventure|€ 0.1|",
    u"",
    u"oeuvre|«Œuvre» – Spiel™|1985|Señor García|café|MAME|Puzzle • Rätsel|1.0|",
};

std::string ReadFixture(const std::string& name) {
  // LIST_FIXTURE_FOLDER names the folder that holds the committed fixtures.
  const std::string bytes = ReadBytes(std::string(LIST_FIXTURE_FOLDER) + "/" + name);
  // A fixture that cannot be read comes back as empty bytes. Checking for that here reports the
  // fixture by name instead of as a mismatch of entries.
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

TEST(ListFileAcrossPlatformsTest, EitherBuildReadsWhatEitherWrote) {
  for (const char* name : {"custom_windows1252.lst", "custom_utf8.lst"}) {
    SCOPED_TRACE(name);
    // One decoder must give the same four entries from both the Windows-1252 and the UTF-8
    // fixture, so it has to tell the two forms apart for each file.
    EXPECT_EQ(DecodeListFile(ReadFixture(name)), kFixtureEntries);
  }
}

TEST(ListFileAcrossPlatformsTest, WritesAsThisBuildDoes) {
  // LIST_FIXTURE_WRITTEN names the fixture that this build's encoder is expected to reproduce.
  EXPECT_TRUE(EncodeListFile(kFixtureEntries) == ReadFixture(LIST_FIXTURE_WRITTEN));
}

class ListFileTest : public testing::Test {
 protected:
  platform::TempFolder folder_;
  // Members are built in declaration order, so folder_ exists before its path becomes the working
  // directory.
  platform::WorkingDirectory workingDirectory_{folder_.path()};
};

// Everything survives but TAB and double quotes, which loading removes.
TEST_F(ListFileTest, SaveThenLoadGivesEntriesBack) {
  const Entries saved = {u"rom|Game|1999|Maker|rom|Custom|Puzzle|0.1|", u"", u"Caf\u00E9\t\"x\"|"};
  EXPECT_EQ(SaveListFile(saved), "");
  // The saved bytes still hold the TAB and the quotes. The é is written in this build's 8-bit
  // form, given by platform::kEightBit.eAcute.
  EXPECT_EQ(ReadBytes(folder_.file("custom.lst")),
            "\"rom|Game|1999|Maker|rom|Custom|Puzzle|0.1|\"\r\n\"\"\r\n\"Caf" +
                platform::kEightBit.eAcute + "\t\"x\"|\"\r\n");

  const LoadResult loaded = LoadListFile();
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.entries, (Entries{saved[0], u"", u"Caf\u00E9x|"}));
}

// Long enough that loading hands the entries on in several batches and saving writes the
// file in several pieces; both must keep every entry in its place.
TEST_F(ListFileTest, LongListRoundTripsInOrder) {
  Entries saved;
  std::string written;
  // 30000 entries against batches of 4096 give seven full batches and one of 1328. The i % 50 é's
  // vary each line's length.
  for (int i = 0; i < 30000; ++i) {
    saved.push_back(u"game" + std::u16string(i % 50, u'\u00E9') + u"|");
    written += "\"game";
    for (int letter = 0; letter < i % 50; ++letter) written += platform::kEightBit.eAcute;
    written += "|\"\r\n";
  }
  EXPECT_EQ(SaveListFile(saved), "");
  EXPECT_TRUE(ReadBytes(folder_.file("custom.lst")) == written);

  std::vector<size_t> batchSizes;
  Entries loaded;
  EXPECT_EQ(LoadListFileInBatches([&](Entries batch) {
              batchSizes.push_back(batch.size());
              std::move(batch.begin(), batch.end(), std::back_inserter(loaded));
            }),
            "");
  // More than one batch shows the batched path was taken, not a single hand-over.
  EXPECT_GT(batchSizes.size(), 1u);
  EXPECT_EQ(loaded, saved);
}

// A list is written in one 8-bit form: one entry that a code page lacks, after many that it
// holds, must not leave a file that is half in one form and half in another.
TEST_F(ListFileTest, EntryBeyondTheCodePageKeepsEveryEntryIntact) {
  // 5000 entries that a code page can hold come first, and one it cannot hold comes last. The
  // encoder looks at every entry before any is written, so all 5001 must load back unchanged.
  Entries saved(5000, u"Caf\u00E9|");
  saved.push_back(u"\u30C9\u30F3\u30AD\u30FC|");
  EXPECT_EQ(SaveListFile(saved), "");
  EXPECT_EQ(LoadListFile().entries, saved);
}

TEST_F(ListFileTest, SavingEmptyListLeavesEmptyFile) {
  EXPECT_EQ(SaveListFile({u"a|"}), "");
  // Saving an empty list replaces the earlier one-entry file with a file of zero bytes.
  EXPECT_EQ(SaveListFile({}), "");
  EXPECT_EQ(ReadBytes(folder_.file("custom.lst")), "");
  EXPECT_EQ(LoadListFile().entries, Entries{});
}

TEST_F(ListFileTest, MissingFileLoadsAsEmptyListWithoutError) {
  // With no file at all, loading gives no entries and empty error text.
  const LoadResult loaded = LoadListFile();
  EXPECT_EQ(loaded.entries, Entries{});
  EXPECT_EQ(loaded.error, "");
}

TEST_F(ListFileTest, FolderInPlaceOfFileGivesReasons) {
  // A folder at the list's name makes loading return the platform's "Is a directory" text. Saving
  // refuses to replace it and returns the same text.
  std::filesystem::create_directory(folder_.file("custom.lst"));
  const LoadResult loaded = LoadListFile();
  EXPECT_EQ(loaded.entries, Entries{});
  EXPECT_EQ(loaded.error, "Is a directory");
  EXPECT_EQ(SaveListFile({u"a|"}), "Is a directory");
}

}  // namespace
}  // namespace customlist
