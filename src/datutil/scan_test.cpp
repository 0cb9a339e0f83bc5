/*
 * Runs ScanFolder end to end on a source folder that each test fills through the fixture. Zip and
 * 7z archives, loose folders and CHD files become games, while stray files, empty games, clashes
 * and damage become findings. Each test writes its inputs and runs one scan, or one scan per extra
 * digest. It then checks the games' order, their ROMs and disks, the totals and the findings. The
 * options steer the rest: extraDigest decides what is hashed beyond CRC-32, onProgress sees the
 * counts and stopRequested cuts a scan short.
 */
#include "datutil/scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "testing/scan_fixture.h"
#include "testing/sevenzip_writer.h"
#include "testing/temp_folder.h"

namespace datutil {
namespace {

namespace fs = std::filesystem;
using testing::BuildSevenZip;
using testing::DisksOf;
using testing::GameNames;
using testing::ScanTest;
using testing::SevenZipPacking;
using testing::WriteArchive;
using testing::WriteFile;
using testing::ZipEntry;
using testing::ZipLayout;

// "abc" and "" have well-known digests.
constexpr const char* kAbcSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
constexpr const char* kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* kEmptySha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
constexpr std::uint32_t kAbcCrc = 0x352441c2;

TEST_F(ScanTest, ArchivesAndFoldersBecomeGamesInTheDatsOrder) {
  // A directory entry such as "dir/" gives no ROM, while "dir/A.bin" keeps its whole path as its
  // name, so zeta has two ROMs, not three.
  WriteArchive(source() / "zeta.zip", {{.name = "b.bin", .data = "abc"},
                                       {.name = "dir/", .data = "", .deflate = false},
                                       {.name = "dir/A.bin", .data = "", .deflate = false}});
  // The upper-case ".ZIP" extension still makes an archive game, named without it.
  WriteArchive(source() / "Alpha.ZIP", {{.name = "rom", .data = "abc", .deflate = false}});
  WriteFile(source() / "middle" / "top.bin", "abc");
  // A loose folder's files at any depth are its ROMs, named by their path below it with forward
  // slashes.
  WriteFile(source() / "middle" / "sub" / "deeper" / "low.bin", "");
  WriteFile(source() / "readme.txt", "not a game");

  const ScanResult result = ScanFolder(source(), {});
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(GameNames(result), (std::vector<std::string>{"Alpha", "middle", "zeta"}));
  const Game& zeta = result.games[2];
  ASSERT_EQ(zeta.roms.size(), 2u);
  EXPECT_EQ(zeta.roms[0].name, "b.bin");
  EXPECT_EQ(zeta.roms[0].size, 3u);
  EXPECT_EQ(zeta.roms[0].crc32, kAbcCrc);
  // With no extra digest asked for, only size and CRC-32 are filled and the SHA-1 stays empty.
  EXPECT_EQ(zeta.roms[0].sha1, "");
  EXPECT_EQ(zeta.roms[1].name, "dir/A.bin");
  const Game& middle = result.games[1];
  ASSERT_EQ(middle.roms.size(), 2u);
  // Within a game the ROMs come in name order: "sub/deeper/low.bin" sorts before "top.bin".
  EXPECT_EQ(middle.roms[0].name, "sub/deeper/low.bin");
  EXPECT_EQ(middle.roms[0].crc32, 0u);
  EXPECT_EQ(middle.roms[1].name, "top.bin");
  EXPECT_EQ(middle.roms[1].crc32, kAbcCrc);
  // Five ROMs: two in zeta, one in Alpha, two in middle; the bytes are 3 + 0 + 3 + 3 + 0 = 9.
  EXPECT_EQ(result.romCount, 5u);
  EXPECT_EQ(result.romBytes, 9u);
  ASSERT_EQ(result.findings.size(), 1u);
  // A top-level file that is no archive is noted but costs no game, so leftOut is false.
  EXPECT_EQ(fs::path(result.findings[0].path).filename(), "readme.txt");
  EXPECT_FALSE(result.findings[0].leftOut);
}

// A 7z archive is a game as a zip is; its members' sizes and CRC-32s come from its header, and
// only a further digest needs its folders decoded.
TEST_F(ScanTest, SevenZipArchivesAreGamesAndDecodedOnlyForAFurtherDigest) {
  const std::vector<testing::SevenZipTestEntry> entries = {
      {"abc", "abc"}, {"dir", "", true}, {"dir/empty", ""}};
  WriteFile(source() / "Packed.7Z", BuildSevenZip(entries, SevenZipPacking::kLzma2Stored));
  // The same archive, its coder said to be PPMd, which the tool does not decode.
  std::string header = testing::SevenZipHeaderOf(entries, SevenZipPacking::kCopy);
  const std::string copyCoder("\x0B\x01\x00\x01\x01\x00", 6);
  // The coder record is swapped by a byte search in the built header, and the entries and their
  // CRC-32s stay as they were, so only decoding can tell the two archives apart.
  header.replace(header.find(copyCoder), copyCoder.size(),
                 std::string("\x0B\x01\x00\x01\x23\x03\x04\x01\x05\x06\x00\x00\x10\x00", 14));
  WriteFile(source() / "ppmd.7z", BuildSevenZip(entries, SevenZipPacking::kCopy, header));
  // Each option runs its own scan of the same two archives.
  for (const ExtraDigest extra : {ExtraDigest::kNone, ExtraDigest::kSha1}) {
    const ScanResult result = ScanFolder(source(), {.extraDigest = extra});
    ASSERT_EQ(result.error, "");
    const bool decoded = extra != ExtraDigest::kNone;
    const std::vector<std::string> listed =
        decoded ? std::vector<std::string>{"Packed"} : std::vector<std::string>{"Packed", "ppmd"};
    EXPECT_EQ(GameNames(result), listed);
    for (const Game& game : result.games) {
      // The "dir" entry is a folder and gives no ROM.
      ASSERT_EQ(game.roms.size(), 2u);
      EXPECT_EQ(game.roms[0].name, "abc");
      EXPECT_EQ(game.roms[0].crc32, kAbcCrc);
      EXPECT_EQ(game.roms[0].sha1, decoded ? kAbcSha1 : "");
      EXPECT_EQ(game.roms[1].name, "dir/empty");
      EXPECT_EQ(game.roms[1].size, 0u);
      // An empty member still gets the SHA-1 of no bytes when decoded.
      EXPECT_EQ(game.roms[1].sha1, decoded ? kEmptySha1 : "");
    }
    // Only the decoding scan meets the unsupported coder, so only it has a finding.
    ASSERT_EQ(result.findings.size(), decoded ? 1u : 0u);
    if (decoded) {
      EXPECT_EQ(result.findings[0].message, "7z method PPMD is not supported");
    }
  }
}

TEST_F(ScanTest, ExtraDigestsOfZippedAndLooseRoms) {
  WriteArchive(source() / "zipped.zip",
               {{.name = "abc", .data = "abc"}, {.name = "empty", .data = ""}});
  WriteFile(source() / "loose" / "abc", "abc");
  // SHA-1 and MD5 are asked for one at a time, and the one not chosen stays empty.
  for (const ExtraDigest extra : {ExtraDigest::kSha1, ExtraDigest::kMd5}) {
    const ScanResult result = ScanFolder(source(), {.extraDigest = extra});
    // One zipped game and one loose folder, so both ways of reading a ROM are hashed.
    ASSERT_EQ(result.games.size(), 2u);
    for (const Game& game : result.games) {
      SCOPED_TRACE(game.name);
      const Rom& abc = game.roms.at(0);
      EXPECT_EQ(abc.crc32, kAbcCrc);
      EXPECT_EQ(abc.sha1, extra == ExtraDigest::kSha1 ? kAbcSha1 : "");
      EXPECT_EQ(abc.md5, extra == ExtraDigest::kMd5 ? kAbcMd5 : "");
    }
    if (extra == ExtraDigest::kSha1) {
      // "loose" sorts before "zipped", so games[1] is the archive and its second ROM is the empty
      // member.
      EXPECT_EQ(result.games[1].roms.at(1).sha1, kEmptySha1);
    }
  }
}

TEST_F(ScanTest, EmptyArchivesAndFoldersAreGamesWithoutRoms) {
  // An archive of no members, one holding only a directory entry, and a folder holding only
  // folders each stay games; each of the three is noted without being left out.
  WriteArchive(source() / "empty.zip", {});
  WriteArchive(source() / "folders only.zip", {{.name = "dir/", .data = "", .deflate = false}});
  fs::create_directories(source() / "nothing" / "inside");
  const ScanResult result = ScanFolder(source(), {});
  EXPECT_EQ(GameNames(result), (std::vector<std::string>{"empty", "folders only", "nothing"}));
  for (const Game& game : result.games) EXPECT_TRUE(game.roms.empty());
  ASSERT_EQ(result.findings.size(), 3u);
  for (const Finding& finding : result.findings) EXPECT_FALSE(finding.leftOut);
}

// Each broken game sits beside a good one. Those that only a POSIX folder can hold are in
// scan_posix_test.cpp.
TEST_F(ScanTest, BrokenGamesAreLeftOutAndTheRestIsScanned) {
  // 100,000 stored bytes put the zip's end record far past the 5,000 bytes the truncated case
  // keeps.
  const std::string data(100000, 'd');
  ZipLayout truncated;
  truncated.entries = {{.name = "a", .data = data, .deflate = false}};
  const testing::BrokenCase cases[] = {
      {"truncated archive",
       [&](const fs::path& at) {
         WriteFile(at.string() + ".zip", testing::BuildZip(truncated).substr(0, 5000));
       },
       "no end of central directory"},
      {"not an archive", [&](const fs::path& at) { WriteFile(at.string() + ".zip", data); },
       "not a zip archive"},
      {"encrypted member",
       [&](const fs::path& at) {
         // One good member does not save the game: the encrypted member leaves the whole archive
         // out.
         WriteArchive(at.string() + ".zip", {{.name = "ok", .data = "ok"},
                                             {.name = "locked", .data = data, .encrypted = true}});
       },
       "\"locked\": encrypted"},
      {"another method",
       [&](const fs::path& at) {
         // The declared method is one the scan does not read, and the expected message repeats its
         // number.
         WriteArchive(at.string() + ".zip", {{.name = "b", .data = data, .declaredMethod = 14}});
       },
       "compression method 14 is not supported"},
      {"CRC disagrees",
       [&](const fs::path& at) {
         // The declared CRC-32, like the declared size below, differs from the stored data, so the
         // damage shows only once the member is read.
         WriteArchive(at.string() + ".zip", {{.name = "c", .data = data, .declaredCrc = 7}});
       },
       "CRC-32 disagrees", true},
      {"size disagrees",
       [&](const fs::path& at) {
         WriteArchive(at.string() + ".zip", {{.name = "s", .data = data, .declaredSize = 99}});
       },
       "inflates to", true},
      {"truncated CHD",
       [&](const fs::path& at) {
         // A CHD header cut to 100 bytes inside a folder game, where CHD files are read as disks.
         WriteFile(at / "disk.chd", testing::ChdHeaderBytes(1).substr(0, 100));
       },
       "truncated CHD"},
  };
  for (const testing::BrokenCase& test : cases) testing::ExpectLeftOut(test);
}

TEST_F(ScanTest, ManyGamesInParallelGiveTheSameResultEachTime) {
  for (int i = 0; i < 40; ++i) {
    const std::string name = "game" + std::to_string(i);
    // Member sizes grow by 5,000 bytes per game, from an empty member in game0 to 195,000 bytes in
    // game39, so the games take unequal work.
    WriteArchive(source() / (name + ".zip"), {{.name = "r", .data = std::string(i * 5000, 'x')}});
    // Each loose text file adds a finding, whose order the second scan must repeat.
    WriteFile(source() / ("loose" + std::to_string(i) + ".txt"), "not a game");
  }
  std::mutex calls;
  std::vector<ScanProgress> seen;
  ScanOptions options{.extraDigest = ExtraDigest::kSha1, .onProgress = [&](const ScanProgress& p) {
                        // One call at a time: a second caller would find the lock taken.
                        ASSERT_TRUE(calls.try_lock());
                        // seen has no other guard, so the lock check is also what keeps these
                        // pushes from overlapping.
                        seen.push_back(p);
                        calls.unlock();
                      }};
  const ScanResult first = ScanFolder(source(), options);
  ASSERT_EQ(first.games.size(), 40u);
  ASSERT_FALSE(seen.empty());
  // The totals come before any game is read, for a caller that shows them at once.
  EXPECT_EQ(seen.front().archivesDone, 0u);
  EXPECT_EQ(seen.front().archivesTotal, 40u);
  // The last report counts all 40 games, and its bytesDone has reached bytesTotal.
  EXPECT_EQ(seen.back().archivesDone, 40u);
  EXPECT_EQ(seen.back().bytesDone, seen.back().bytesTotal);
  // A second scan with no progress function must give the same findings and digests in the same
  // order, whichever way its work was shared out.
  const ScanResult second = ScanFolder(source(), {.extraDigest = ExtraDigest::kSha1});
  ASSERT_EQ(second.findings.size(), first.findings.size());
  for (std::size_t i = 0; i < first.findings.size(); ++i) {
    EXPECT_EQ(second.findings[i].path, first.findings[i].path);
  }
  for (std::size_t i = 0; i < first.games.size(); ++i) {
    EXPECT_EQ(second.games[i].roms.at(0).sha1, first.games[i].roms.at(0).sha1);
  }
  // From Python's hashlib: 5,000 and 195,000 times "x".
  const auto sha1Of = [&](const std::string& name) {
    for (const Game& game : first.games) {
      if (game.name == name) return game.roms.at(0).sha1;
    }
    // A missing game returns a string that no digest equals, so the failure names that game.
    return std::string("no game ") + name;
  };
  EXPECT_EQ(sha1Of("game1"), "c068a1f54d77965b428a7969125313ce29abb93b");
  EXPECT_EQ(sha1Of("game39"), "62216cb6b97203696df187f5ff7dbc3983163d61");
}

// A CHD file in a game folder is a disk, named by its path there without ".chd" and known by
// the SHA-1 in its header; anywhere else it is what any file there is.
TEST_F(ScanTest, ChdFilesInGameFoldersAreDisks) {
  WriteFile(source() / "kinst" / "u10.bin", "abc");
  // The SHA-1 a header carries reads back as the given byte's hex pair 20 times, which is what hex
  // builds.
  WriteFile(source() / "kinst" / "kinst.chd", testing::ChdHeaderBytes('\x11'));
  // The upper-case extension and the subfolder still make a disk, named "sub/Second".
  WriteFile(source() / "kinst" / "sub" / "Second.CHD", testing::ChdHeaderBytes('\xab'));
  // This header gives an empty SHA-1 and a finding, but the disk still stays in the game.
  WriteFile(source() / "kinst" / "blank.chd", testing::ChdHeaderBytes('\0'));
  WriteFile(source() / "disks only" / "hd.chd", testing::ChdHeaderBytes('\x22'));
  // A CHD at the top of the source is a stray file, not a game.
  WriteFile(source() / "loose.chd", testing::ChdHeaderBytes('\x33'));
  // Inside an archive a ".chd" member is an ordinary ROM with a CRC-32.
  WriteArchive(source() / "zipped.zip", {{.name = "inside.chd", .data = "abc"}});
  const auto hex = [](const std::string& pair) {
    std::string repeated;
    for (int i = 0; i < 20; ++i) repeated += pair;
    return repeated;
  };
  // Disks are known by their header alone, so the extra digest changes none of the expectations
  // below.
  for (const ExtraDigest extra : {ExtraDigest::kNone, ExtraDigest::kSha1}) {
    const ScanResult result = ScanFolder(source(), {.extraDigest = extra});
    ASSERT_EQ(GameNames(result), (std::vector<std::string>{"disks only", "kinst", "zipped"}));
    using Disks = std::vector<std::pair<std::string, std::string>>;
    // The ROMs come first, then the disks.
    const Game& kinst = result.games[1];
    // One ROM plus three disks: the disks sit in the same roms list, after the ROMs.
    ASSERT_EQ(kinst.roms.size(), 4u);
    EXPECT_EQ(kinst.roms[0].name, "u10.bin");
    EXPECT_EQ(DisksOf(kinst),
              (Disks{{"blank", ""}, {"kinst", hex("11")}, {"sub/Second", hex("ab")}}));
    const Game& disksOnly = result.games[0];
    EXPECT_EQ(disksOnly.roms.size(), 1u);
    EXPECT_EQ(DisksOf(disksOnly), (Disks{{"hd", hex("22")}}));
    const Game& zipped = result.games[2];
    ASSERT_EQ(zipped.roms.size(), 1u);
    EXPECT_EQ(zipped.roms[0].crc32, kAbcCrc);
    EXPECT_TRUE(DisksOf(zipped).empty());
    // romCount counts u10.bin and inside.chd, and diskCount counts the four CHD files in game
    // folders.
    EXPECT_EQ(result.romCount, 2u);
    EXPECT_EQ(result.diskCount, 4u);
    // The blank disk is noted, the loose file is no game; a game of disks alone is no empty
    // folder.
    ASSERT_EQ(result.findings.size(), 2u);
    EXPECT_EQ(fs::path(result.findings[0].path).filename(), "blank.chd");
    EXPECT_NE(result.findings[0].message.find("no SHA-1"), std::string::npos);
    EXPECT_EQ(fs::path(result.findings[1].path).filename(), "loose.chd");
    for (const Finding& finding : result.findings) EXPECT_FALSE(finding.leftOut);
  }
}

// A real disk is gigabytes: even with -x, only its header is read. A read of the body would
// ask for a stop before each piece it reads, and be stopped.
TEST_F(ScanTest, ADisksBodyIsNeverRead) {
  const fs::path disk = source() / "game" / "huge.chd";
  WriteFile(disk, testing::ChdHeaderBytes('\x44'));
  fs::resize_file(disk, std::uint64_t{1} << 30);  // sparse: nothing more lies on the disk
  std::atomic<int> asked{0};
  const ScanResult result = ScanFolder(
      source(), {.extraDigest = ExtraDigest::kSha1, .stopRequested = [&] { return ++asked > 20; }});
  ASSERT_EQ(GameNames(result), (std::vector<std::string>{"game"}));
  using Disks = std::vector<std::pair<std::string, std::string>>;
  // Forty '4' characters are 20 bytes of 0x44, the byte the header was written with.
  EXPECT_EQ(DisksOf(result.games[0]), (Disks{{"huge", std::string(40, '4')}}));
}

// An archive and a folder of one name: the archive is kept, and the log names both.
TEST_F(ScanTest, OfGamesWhoseNamesClashOneIsKept) {
  WriteArchive(source() / "pac.zip", {{.name = "zipped", .data = "abc"}});
  WriteFile(source() / "pac" / "loose", "abc");
  WriteFile(source() / "Pacman" / "rom", "abc");
  const ScanResult result = ScanFolder(source(), {});
  // Games sort without regard to case here: in plain byte order "Pacman" would come before "pac".
  ASSERT_EQ(GameNames(result), (std::vector<std::string>{"pac", "Pacman"}));
  EXPECT_EQ(result.games[0].roms.at(0).name, "zipped");
  ASSERT_EQ(result.findings.size(), 1u);
  // The folder is the game left out, and the finding holds its path.
  EXPECT_EQ(result.leftOut, 1u);
  const Finding& clash = result.findings[0];
  EXPECT_TRUE(clash.leftOut);
  EXPECT_EQ(fs::path(clash.path).filename(), "pac");
  EXPECT_NE(clash.message.find("clashes with that of " + (source() / "pac.zip").string()),
            std::string::npos)
      << clash.message;
}

// A stop comes in the middle of a long member: the scan ends there, not after the member.
TEST_F(ScanTest, AStopEndsTheScanWithinTheGameItReads) {
  WriteArchive(source() / "long.zip",
               {{.name = "r", .data = std::string(std::size_t{16} << 20, 'x'), .deflate = false}});
  for (int i = 0; i < 20; ++i) {
    WriteArchive(source() / ("short" + std::to_string(i) + ".zip"), {{.name = "r", .data = "a"}});
  }
  std::atomic<int> asked{0};
  const ScanResult result = ScanFolder(
      source(), {.extraDigest = ExtraDigest::kSha1, .stopRequested = [&] { return ++asked > 3; }});
  EXPECT_GT(asked.load(), 3);
  // Fewer than all 21 games and never the long one; games finished before the stop may still be
  // listed.
  EXPECT_LT(result.games.size(), 21u);
  for (const Game& game : result.games) EXPECT_NE(game.name, "long");
}

// A zip may hold two members of one name; a reader of the dat may take them for one.
TEST_F(ScanTest, RomsOfOneNameInAGameStayAndAreNoted) {
  WriteArchive(source() / "twice.zip", {{.name = "x", .data = "abc"},
                                        {.name = "X", .data = "d"},
                                        {.name = "x", .data = ""},
                                        {.name = "y", .data = ""}});
  const ScanResult result = ScanFolder(source(), {});
  ASSERT_EQ(GameNames(result), (std::vector<std::string>{"twice"}));
  // All four members stay as ROMs, and the repeated name is only noted.
  EXPECT_EQ(result.games[0].roms.size(), 4u);
  // Exactly one finding, and it names "x".
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_FALSE(result.findings[0].leftOut);
  EXPECT_NE(result.findings[0].message.find("more than one ROM named \"x\""), std::string::npos)
      << result.findings[0].message;
}

}  // namespace
}  // namespace datutil
