/*
 * Tests for hidden names. Short names stay whole. Long names are cut to the limit, never within a
 * UTF-8 character, and a digest keeps them apart. Process ids are read back only from a
 * replacement's tail and only for the file that the replacement belongs to.
 */
#include "platform/hidden_name.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(HiddenNameBeside, KeepsAShortNameWhole) {
  EXPECT_EQ(HiddenNameBeside(".", "pacman.dat", ".lock"), ".pacman.dat.lock");
}

TEST(HiddenNameBeside, CutsALongNameToTheLimitAndKeepsTwoLongNamesApart) {
  // Each name is 255 bytes before the mark and tail are added, so it must be cut. The two names
  // differ only after the cut, and the digest keeps them apart.
  const std::string common(250, 'a');
  const std::string first = HiddenNameBeside(".", common + "1.dat", ".12345.0.tmp");
  const std::string second = HiddenNameBeside(".", common + "2.dat", ".12345.0.tmp");
  EXPECT_EQ(first.size(), kMaxFileNameBytes);
  EXPECT_EQ(first.substr(0, 5), ".aaaa");
  EXPECT_EQ(first.substr(first.size() - 12), ".12345.0.tmp");
  EXPECT_NE(first, second);
  // The same input gives the same name each time.
  EXPECT_EQ(first, HiddenNameBeside(".", common + "1.dat", ".12345.0.tmp"));
}

TEST(HiddenNameBeside, NeverCutsWithinAUtf8Character) {
  std::string name;
  while (name.size() < 300) name += "\xc3\xa9";  // é, two bytes
  // The mark's length changes where the cut falls. With "." and ".lock" the room is 232, on a lead
  // byte; with "~." it is 231, a continuation byte, so the cut backs up to 230.
  for (const std::string mark : {".", "~."}) {
    const std::string hidden = HiddenNameBeside(mark, name, ".lock");
    EXPECT_LE(hidden.size(), kMaxFileNameBytes);
    // Starting at 1 skips the tilde in the mark "~.". No other tilde appears before the digest.
    const std::size_t digest = hidden.find('~', 1);
    ASSERT_NE(digest, std::string::npos);
    EXPECT_EQ((digest - mark.size()) % 2, 0u) << mark;
  }
}

// A killed run's hidden file is told by its writer, even where a long name was cut short.
TEST(ReplacementWriter, ReadsTheProcessFromTheTailOfAReplacementsHiddenName) {
  EXPECT_EQ(ReplacementWriter(HiddenNameBeside(".", "x.cache", ReplacementTail(4321, 7))), 4321u);
  // A 300-byte name is cut short, yet its tail with the nine-digit id 987654321 is read back.
  EXPECT_EQ(ReplacementWriter(
                HiddenNameBeside("~", std::string(300, 'a'), ReplacementTail(987654321, 0))),
            987654321u);
  // None of these names has the form ".PID.N.tmp": no ".tmp", a single number, a letter, an empty
  // number, or a process id of ten digits.
  for (const char* other : {".x.cache", ".x.cache.tmp", ".x.12.tmp", ".x.a.1.tmp", ".x..1.tmp",
                            ".x.1234567890.1.tmp"}) {
    EXPECT_EQ(ReplacementWriter(other), 0u) << other;
  }
}

// Only the hidden files of that one file's replacements are its own: the tidying beside a dat
// removes nothing of another dat's, nor any file of the user's that merely looks alike.
TEST(ReplacementWriterOf, TellsTheReplacementsOfOneFileFromEveryOtherName) {
  const std::string longName = std::string(300, 'a') + ".dat";
  struct Case {
    std::string hidden;
    std::string mark;
    std::string name;
    unsigned long writer;
  };
  // The first four names are real replacements. The rest fail in turn on the mark, a shorter or
  // longer name, an extra leading part, a missing mark, a single number, a lock file's tail, or a
  // long name followed by one more byte.
  const Case cases[] = {
      {".pacman.dat.4321.7.tmp", ".", "pacman.dat", 4321},
      {"~pacman.dat.4321.0.tmp", "~", "pacman.dat", 4321},
      {".datutil.log.99.3.tmp", ".", "datutil.log", 99},
      {HiddenNameBeside(".", longName, ReplacementTail(555, 12)), ".", longName, 555},
      {".pacman.dat.4321.7.tmp", "~", "pacman.dat", 0},
      {".pacman.dat.4321.7.tmp", ".", "man.dat", 0},
      {".pacman.dat.4321.7.tmp", ".", "pacman", 0},
      {".pac.pacman.dat.4321.7.tmp", ".", "pacman.dat", 0},
      {"pacman.dat.4321.7.tmp", ".", "pacman.dat", 0},
      {".pacman.dat.4321.tmp", ".", "pacman.dat", 0},
      {".pacman.dat.lock", ".", "pacman.dat", 0},
      {HiddenNameBeside(".", longName, ReplacementTail(555, 12)), ".", longName + "x", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplacementWriterOf(c.hidden, c.mark, c.name), c.writer) << c.hidden << " " << c.name;
  }
}

}  // namespace
}  // namespace platform
