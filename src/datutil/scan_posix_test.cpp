#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datutil/scan.h"
#include "datutil/scan_fixture.h"
#include "platform/fault.h"
#include "platform/non_regular_files.h"

// What only POSIX file systems hold: permissions that stop reads, FIFOs, sockets and devices.
namespace datutil {
namespace {

namespace fs = std::filesystem;
using testing::GameNames;
using testing::ScanTest;
using testing::WriteArchive;
using testing::WriteFile;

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
  EXPECT_EQ(result.findings.size(), 3u);
}

TEST_F(ScanTest, SpecialFilesAreSkippedWithoutOpeningThem) {
  // Opening a FIFO for reading would wait for a writer: the scan would hang.
  ASSERT_TRUE(platform::MakeFifo((source() / "fifo.zip").string()));
  ASSERT_TRUE(platform::MakeFifo((source() / "game" / "fifo").string()) ||
              (fs::create_directory(source() / "game"),
               platform::MakeFifo((source() / "game" / "fifo").string())));
  ASSERT_TRUE(platform::MakeSocket((source() / "s.zip").string()));
  WriteFile(source() / "game" / "rom", "abc");
  fs::create_symlink("/dev/null", source() / "device.zip");
  fs::create_symlink("/dev/zero", source() / "game" / "zero");
  const ScanResult result = ScanFolder(source(), {.extraDigest = ExtraDigest::kSha1});
  ASSERT_EQ(GameNames(result), (std::vector<std::string>{"game"}));
  ASSERT_EQ(result.games[0].roms.size(), 1u);
  std::set<std::string> skipped;
  for (const Finding& finding : result.findings) {
    EXPECT_TRUE(finding.skipped);
    skipped.insert(fs::path(finding.path).filename().string());
  }
  EXPECT_EQ(skipped, (std::set<std::string>{"device.zip", "fifo", "fifo.zip", "s.zip", "zero"}));
}

}  // namespace
}  // namespace datutil
