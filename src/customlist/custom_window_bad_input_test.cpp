// Hostile list files through the real editor window: each must open without a crash and
// show what the rules of the list file give, with a message only when it cannot be read.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "customlist/custom_window.h"
#include "platform/form.h"
#include "testing/driving.h"
#include "testing/fault.h"
#include "testing/file_fixture.h"
#include "testing/non_regular_files.h"
#include "testing/temp_folder.h"

namespace {

using namespace customlist::controls;

namespace driving = platform::driving;
namespace fs = std::filesystem;
using Items = std::vector<std::u16string>;

// How the case puts "custom.lst" in place.
using MakeList = std::function<void(const std::string& path)>;

struct BadInput {
  const char* name;
  MakeList make;
  std::function<Items()> items;
  std::u16string message;   // empty when none may be shown
  bool unreadable = false;  // kept from being read while the window opens
};

void PrintTo(const BadInput& badInput, std::ostream* out) { *out << badInput.name; }

MakeList FileHolding(std::function<std::string()> bytes) {
  return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes(); };
}

MakeList FileHolding(std::string bytes) {
  return FileHolding([bytes] { return bytes; });
}

std::function<Items()> Giving(Items items) {
  return [items] { return items; };
}

const std::string kGame = "pacman|Pac-Man|1980|Namco|pacman|Custom|Maze|0.36|";

std::string FiftyMegabyteLine() {
  std::string line = "\"";
  while (line.size() < 50'000'000) line += kGame;
  return line + "\"\r\n";
}

std::u16string FiftyMegabyteEntry() {
  std::u16string entry;
  while (entry.size() + 1 < 50'000'000) entry += std::u16string(kGame.begin(), kGame.end());
  return entry;
}

std::string Game(int number) { return "g" + std::to_string(number) + "|||||Custom|||"; }

std::string MillionLines() {
  std::string bytes;
  for (int i = 0; i < 1'000'000; ++i) bytes += "\"" + Game(i) + "\"\r\n";
  return bytes;
}

Items MillionEntries() {
  Items entries;
  entries.reserve(1'000'000);
  for (int i = 0; i < 1'000'000; ++i) {
    const std::string game = Game(i);
    entries.emplace_back(game.begin(), game.end());
  }
  return entries;
}

std::string RandomBinary() {
  std::mt19937 random(5);
  std::string bytes(1 << 20, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Windows-1252 as Windows reads it, written out here by hand: 0x80 to 0x9F from this table,
// every other byte the code point of its value.
char16_t FromWindows1252(unsigned char byte) {
  static constexpr std::array<char16_t, 32> k80To9F = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return byte >= 0x80 && byte <= 0x9F ? k80To9F[byte - 0x80] : byte;
}

// Random bytes are no UTF-8, so they are read as Windows-1252; lines end at CR or CR LF,
// and LF, TAB and double quotes are dropped.
Items RandomBinaryEntries() {
  const std::string bytes = RandomBinary();
  Items entries;
  std::u16string line;
  bool lineEnded = true;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    lineEnded = byte == '\r';
    if (lineEnded) {
      entries.push_back(std::move(line));
      line.clear();
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (byte != '\n' && byte != '\t' && byte != '"') {
      line += FromWindows1252(static_cast<unsigned char>(byte));
    }
  }
  if (!lineEnded) entries.push_back(std::move(line));
  return entries;
}

// Unreadable even for the superuser.
void MakeLinkLoop(const std::string& path) { fs::create_symlink(fs::path(path).filename(), path); }

// No program writes to it: opened in the ordinary way, it would wait for good.
void MakeFifo(const std::string& path) { ASSERT_TRUE(platform::MakeFifo(path)); }

MakeList LinkTo(const std::string& target) {
  return [target](const std::string& path) { fs::create_symlink(target, path); };
}

void MakeDevice(const std::string& path) { ASSERT_TRUE(platform::MakeNullDevice(path)); }

// A disk image saved under the list's name, just above the 1 GiB that is loaded. Sparse, so
// it takes no disk.
void MakeListAboveTheLimit(const std::string& path) {
  std::ofstream{path};
  fs::resize_file(path, (std::uintmax_t{1} << 30) + 1);
}

const std::u16string kNotRegularFile = u"Could not read custom.lst: not a regular file";

std::vector<BadInput> BadInputs() {
  std::vector<BadInput> badInputs = {
      {"Empty", FileHolding(""), Giving({}), u""},
      {"NulBytes", FileHolding(std::string("\"a\0b|\"\r\n\0\r\n", 11)),
       Giving({std::u16string(u"a\0b|", 4), std::u16string(1, u'\0')}), u""},
      {"InvalidUtf8", FileHolding("\"\xC3\x28 Caf\xC3\xA9|\"\r\n"), Giving({u"Ã( CafÃ©|"}), u""},
      {"Windows1252", FileHolding("\"Caf\xE9 \x80 \x93q\x94|\"\r\n"), Giving({u"Café € “q”|"}),
       u""},
      // Characters of the private use area, which a toolkit might take for its own marks.
      {"PrivateUse", FileHolding("\"\xEE\x80\x80\xEE\x80\x81 \xEE\x80\x80|\"\r\n"),
       Giving({u"\uE000\uE001 \uE000|"}), u""},
      {"CrOnly", FileHolding("\"a|\"\r\"b|\"\r"), Giving({u"a|", u"b|"}), u""},
      {"LfOnly", FileHolding("\"a|\"\n\"b|\"\n"), Giving({u"a|b|"}), u""},
      {"NoFinalLineEnd", FileHolding("\"a|\"\r\n\"b|\""), Giving({u"a|", u"b|"}), u""},
      {"FiftyMegabyteLine", FileHolding(FiftyMegabyteLine),
       [] { return Items{FiftyMegabyteEntry()}; }, u""},
      {"MillionLines", FileHolding(MillionLines), MillionEntries, u""},
      {"RandomBinary", FileHolding(RandomBinary), RandomBinaryEntries, u""},
      {"Folder", [](const std::string& path) { fs::create_directory(path); }, Giving({}),
       u"Could not read custom.lst: Is a directory"},
      {"Unreadable", FileHolding("\"a|\"\r\n"), Giving({}),
       u"Could not read custom.lst: Permission denied", true},
      {"AboveTheLimit", MakeListAboveTheLimit, Giving({}),
       u"Could not read custom.lst: file too large"},
  };
  // Made where the platform can (see CanMakeLinkLoops and FoldersHoldSpecialFiles).
  if (platform::CanMakeLinkLoops()) {
    badInputs.push_back({"SymlinkLoop", MakeLinkLoop, Giving({}),
                         u"Could not read custom.lst: Too many levels of symbolic links"});
  }
  if (platform::FoldersHoldSpecialFiles()) {
    badInputs.push_back({"Fifo", MakeFifo, Giving({}), kNotRegularFile});
    // Endless zeros behind a length of 0.
    badInputs.push_back({"LinkToDevZero", LinkTo("/dev/zero"), Giving({}), kNotRegularFile});
    // A node of the test's own where this process may make one. A process that may not gets,
    // under a name that says so, a link to the system's null device, which it cannot replace.
    if (platform::CanMakeDeviceNodes()) {
      badInputs.push_back({"Device", MakeDevice, Giving({}), kNotRegularFile});
    } else {
      badInputs.push_back({"LinkToDevNull", LinkTo("/dev/null"), Giving({}), kNotRegularFile});
    }
  }
  return badInputs;
}

class BadListFileTest : public testing::TestWithParam<BadInput> {
 protected:
  platform::TempFolder folder_;
  platform::WorkingDirectory workingDirectory_{folder_.path()};
};

TEST_P(BadListFileTest, OpensShowingWhatTheRulesGive) {
  const BadInput& badInput = GetParam();
  if (badInput.unreadable && platform::IsSuperuser()) {
    GTEST_SKIP() << "the superuser reads any file";
  }
  const std::string path = folder_.file("custom.lst");
  badInput.make(path);
  const platform::FileKind kind = platform::KindOf(path);
  std::optional<platform::UnreadableFile> unreadable;
  if (badInput.unreadable) unreadable.emplace(path);
  platform::Form* window = nullptr;
  driving::AnswerMessageBoxes([&] { window = &customlist::ShowCustomWindow(); });

  // Compared as a whole, not with EXPECT_EQ, so that a failure does not print a million items.
  EXPECT_TRUE(driving::Items(*window, kUserDat) == badInput.items());
  std::vector<std::u16string> messages;
  for (const driving::ShownMessageBox& shown : driving::TakeShownMessageBoxes()) {
    messages.push_back(shown.text);
  }
  EXPECT_EQ(messages, badInput.message.empty() ? Items{} : Items{badInput.message});
  unreadable.reset();
  EXPECT_TRUE(platform::KindOf(path) == kind) << "loading changed what custom.lst is";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadListFileTest, testing::ValuesIn(BadInputs()),
                         [](const testing::TestParamInfo<BadInput>& info) {
                           return info.param.name;
                         });

}  // namespace
