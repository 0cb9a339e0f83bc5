#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "datutil/scan.h"
#include "testing/fault.h"
#include "testing/non_regular_files.h"
#include "testing/page_cache.h"
#include "testing/scan_fixture.h"

// What only POSIX file systems hold: permissions that stop reads, FIFOs, sockets, devices,
// symbolic links made by any user, names that differ only in case or are not UTF-8, and
// paths longer than the system takes at once.
namespace datutil {
namespace {

namespace fs = std::filesystem;
using testing::DisksOf;
using testing::GameNames;
using testing::ScanTest;
using testing::WriteArchive;
using testing::WriteFile;
using testing::ZipEntry;

// Each finding's file name, with what its message must say.
void ExpectFindings(const ScanResult& result, const std::map<std::string, std::string>& reasons) {
  std::map<std::string, std::string> found;
  for (const Finding& finding : result.findings) {
    EXPECT_TRUE(finding.leftOut) << finding.path;
    const std::string name = fs::path(finding.path).filename().string();
    found[name] = finding.message;
    const auto reason = reasons.find(name);
    if (reason == reasons.end()) continue;
    EXPECT_NE(finding.message.find(reason->second), std::string::npos)
        << finding.path << ": " << finding.message;
  }
  EXPECT_EQ(found.size(), reasons.size());
  for (const auto& [name, reason] : reasons) EXPECT_TRUE(found.contains(name)) << name;
}

TEST_F(ScanTest, ASourceThatCannotBeReadIsAnErrorNamingWhy) {
  for (const auto& [name, why] :
       {std::pair{"missing", "No such file or directory"}, std::pair{"file", "Not a directory"}}) {
    const fs::path path = source() / name;
    if (std::string(name) == "file") WriteFile(path, "");
    EXPECT_EQ(ScanFolder(path, {}).error,
              "cannot read the source folder " + path.string() + ": " + why);
  }
}

TEST_F(ScanTest, UnreadableFilesAndFoldersAreLeftOut) {
  if (platform::IsSuperuser()) GTEST_SKIP() << "permissions do not stop the superuser";
  WriteArchive(source() / "locked.zip", {{.name = "a", .data = "abc"}});
  WriteFile(source() / "locked file" / "rom", "abc");
  WriteFile(source() / "locked folder" / "inner" / "rom", "abc");
  WriteFile(source() / "open" / "rom", "abc");
  fs::permissions(source() / "locked.zip", fs::perms::none);
  fs::permissions(source() / "locked file" / "rom", fs::perms::none);
  fs::permissions(source() / "locked folder" / "inner", fs::perms::none);
  const ScanResult result = ScanFolder(source(), {});
  EXPECT_EQ(GameNames(result), (std::vector<std::string>{"open"}));
  ExpectFindings(result, {{"locked.zip", "cannot open: Permission denied"},
                          {"rom", "cannot read: Permission denied"},
                          {"inner", "cannot read folder: Permission denied"}});
}

// A special file in a game folder leaves the game out, as an unreadable file does: the dat
// never holds a game without one of its files.
TEST_F(ScanTest, SpecialFilesAreLeftOutWithoutOpeningThem) {
  // Opening a FIFO for reading would wait for a writer: the scan would hang.
  ASSERT_TRUE(platform::MakeFifo((source() / "fifo.zip").string()));
  ASSERT_TRUE(platform::MakeSocket((source() / "s.zip").string()));
  fs::create_symlink("/dev/null", source() / "device.zip");
  WriteFile(source() / "with fifo" / "rom", "abc");
  ASSERT_TRUE(platform::MakeFifo((source() / "with fifo" / "fifo").string()));
  WriteFile(source() / "with device" / "rom", "abc");
  fs::create_symlink("/dev/zero", source() / "with device" / "zero");
  WriteFile(source() / "good" / "rom", "abc");
  const ScanResult result = ScanFolder(source(), {.extraDigest = ExtraDigest::kSha1});
  EXPECT_EQ(GameNames(result), (std::vector<std::string>{"good"}));
  ExpectFindings(result, {{"device.zip", "not a regular file"},
                          {"fifo", "not a regular file"},
                          {"fifo.zip", "not a regular file"},
                          {"s.zip", "not a regular file"},
                          {"zero", "not a regular file"}});
}

TEST_F(ScanTest, BrokenLinksLeaveTheirGameOut) {
  const testing::BrokenCase cases[] = {
      {"link loop",
       [](const fs::path& at) {
         fs::create_symlink(at.string() + "-b.zip", at.string() + ".zip");
         fs::create_symlink(at.string() + ".zip", at.string() + "-b.zip");
       },
       "cannot follow: Too many levels of symbolic links"},
      {"folder linking back into itself",
       [](const fs::path& at) {
         WriteFile(at / "inner" / "rom.bin", "abc");
         fs::create_directory_symlink("..", at / "inner" / "up");
       },
       "a link leads back into a folder it lies in"},
      {"link loop inside a folder game",
       [](const fs::path& at) {
         WriteFile(at / "rom.bin", "abc");
         fs::create_symlink(at / "y", at / "x");
         fs::create_symlink(at / "x", at / "y");
       },
       "cannot follow: Too many levels of symbolic links"},
      {"link leading nowhere in a folder game",
       [](const fs::path& at) {
         WriteFile(at / "rom.bin", "abc");
         fs::create_symlink(at / "gone", at / "dangling");
       },
       "cannot follow: leads nowhere"},
  };
  for (const testing::BrokenCase& test : cases) testing::ExpectLeftOut(test);
}

// Names equal but for ASCII case, or spelled in Windows-1252 and in UTF-8, are one name: the
// first in byte order is kept.
TEST_F(ScanTest, NamesThatClashOnlyOnLinuxAreOneGame) {
  WriteArchive(source() / "A.ZIP", {{.name = "upper", .data = "abc"}});
  WriteArchive(source() / "a.zip", {{.name = "lower", .data = "abc"}});
  WriteArchive(source() / "\xc3\xa9t\xc3\xa9.zip", {{.name = "utf-8", .data = "abc"}});
  WriteFile(source() / "\xe9t\xe9" / "windows-1252", "abc");
  const ScanResult result = ScanFolder(source(), {});
  ASSERT_EQ(GameNames(result), (std::vector<std::string>{"A", "\xc3\xa9t\xc3\xa9"}));
  EXPECT_EQ(result.games[0].roms.at(0).name, "upper");
  EXPECT_EQ(result.games[1].roms.at(0).name, "utf-8");
  ExpectFindings(result,
                 {{"a.zip", "clashes with that of " + (source() / "A.ZIP").string()},
                  {"\xc3\xa9t\xc3\xa9",
                   "clashes with that of " + (source() / "\xc3\xa9t\xc3\xa9.zip").string()}});
}

// Two disks of one name but for case stay, as two such ROMs of an archive do, and are noted.
TEST_F(ScanTest, DisksOfOneNameButForCaseStayAndAreNoted) {
  WriteFile(source() / "kinst" / "hd.chd", testing::ChdHeaderBytes('\x11'));
  WriteFile(source() / "kinst" / "HD.CHD", testing::ChdHeaderBytes('\x22'));
  const ScanResult result = ScanFolder(source(), {});
  ASSERT_EQ(GameNames(result), (std::vector<std::string>{"kinst"}));
  EXPECT_EQ(DisksOf(result.games[0]).size(), 2u);
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_FALSE(result.findings[0].leftOut);
  EXPECT_EQ(result.findings[0].message, "more than one disk named \"hd\": all kept");
}

// A chain of folders, each named "d", with a ROM at the bottom, made and removed a level at a
// time from the folder made current, since the whole path is longer than the system takes.
class DeepFolders {
 public:
  DeepFolders(const fs::path& top, int levels) : top_(top), levels_(levels) {
    const fs::path start = fs::current_path();
    fs::current_path(top_);
    for (int level = 0; level < levels_; ++level) {
      fs::create_directory("d");
      fs::current_path("d");
    }
    std::ofstream("rom.bin", std::ios::binary) << "abc";
    fs::current_path(start);
  }

  ~DeepFolders() {
    const fs::path start = fs::current_path();
    fs::current_path(top_);
    for (int level = 0; level < levels_; ++level) fs::current_path("d");
    fs::remove("rom.bin");
    for (int level = 0; level < levels_; ++level) {
      fs::current_path("..");
      fs::remove("d");
    }
    fs::current_path(start);
  }

  DeepFolders(const DeepFolders&) = delete;
  DeepFolders& operator=(const DeepFolders&) = delete;

 private:
  fs::path top_;
  int levels_;
};

TEST_F(ScanTest, ARomThousandsOfFoldersDownIsInTheDat) {
  constexpr int kLevels = 3000;  // 6,000 bytes of path, past Linux's 4,096
  fs::create_directory(source() / "deep");
  const DeepFolders folders(source() / "deep", kLevels);
  const ScanResult result = ScanFolder(source(), {.extraDigest = ExtraDigest::kSha1});
  ASSERT_EQ(GameNames(result), (std::vector<std::string>{"deep"}));
  EXPECT_TRUE(result.findings.empty());
  ASSERT_EQ(result.games[0].roms.size(), 1u);
  std::string name;
  for (int i = 0; i < kLevels; ++i) name += "d/";
  EXPECT_EQ(result.games[0].roms[0].name, name + "rom.bin");
  EXPECT_EQ(result.games[0].roms[0].sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Every game and finding in order, as the dat and the log would show them.
std::string Described(const ScanResult& result) {
  std::string text;
  for (const Game& game : result.games) {
    text += game.name + ":";
    for (const Rom& rom : game.roms) {
      text += " " + rom.name + "/" + std::to_string(rom.size) + "/" + std::to_string(rom.crc32);
    }
    text += "\n";
  }
  for (const Finding& finding : result.findings)
    text += finding.path + ": " + finding.message + "\n";
  return text;
}

// Reads that wait for the disk bring more reading threads in; what they find must land in
// the same places as when every game comes from the cache.
TEST_F(ScanTest, ScanFromTheDiskFindsWhatAScanFromTheCacheFinds) {
  std::vector<fs::path> files;
  for (int i = 0; i < 120; ++i) {
    const std::string name = "game" + std::to_string(i);
    std::vector<ZipEntry> roms;
    for (int r = 0; r <= i % 3; ++r) {
      roms.push_back({.name = "rom" + std::to_string(r), .data = std::string(100 + i, 'a' + r)});
    }
    files.push_back(source() / (name + ".zip"));
    WriteArchive(files.back(), roms);
    if (i % 10 == 0) {
      files.push_back(source() / (name + " folder") / "rom");
      WriteFile(files.back(), name);
    }
    if (i % 25 == 0) {
      files.push_back(source() / (name + " broken.zip"));
      WriteFile(files.back(), "not an archive");
    }
  }
  const std::string fromCache = Described(ScanFolder(source(), {}));
  for (const fs::path& file : files) platform::DropFromPageCache(file);
  EXPECT_EQ(Described(ScanFolder(source(), {})), fromCache);
}

}  // namespace
}  // namespace datutil
