#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datutil/scan.h"
#include "testing/scan_fixture.h"

// What only Windows has: paths past its limit of 260 characters, which the scan reaches
// through their long form (\\?\C:\...). Wine holds to no such limit, so under Wine the case
// shows that the walk reads whole through the long form. Linux's own limit is tested in
// scan_posix_test.cpp.
namespace datutil {
namespace {

namespace fs = std::filesystem;
using testing::GameNames;
using testing::ScanTest;

TEST_F(ScanTest, ARomPastThePathLimitIsInTheDat) {
  // Made and removed a level at a time: the library's own walks take short paths only.
  std::vector<fs::path> folders{L"\\\\?\\" +
                                fs::absolute(source() / "deep").make_preferred().wstring()};
  std::string romName;
  for (int level = 0; level < 100; ++level) {  // 700 characters of path
    folders.push_back(folders.back() / L"folder");
    romName += "folder/";
  }
  for (const fs::path& folder : folders) fs::create_directory(folder);
  std::ofstream(folders.back() / L"rom.bin", std::ios::binary) << "abc";
  const ScanResult result = ScanFolder(source(), {.extraDigest = ExtraDigest::kSha1});
  fs::remove(folders.back() / L"rom.bin");
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) fs::remove(*folder);
  ASSERT_EQ(GameNames(result), (std::vector<std::string>{"deep"}));
  EXPECT_TRUE(result.findings.empty());
  ASSERT_EQ(result.games[0].roms.size(), 1u);
  EXPECT_EQ(result.games[0].roms[0].name, romName + "rom.bin");
  EXPECT_EQ(result.games[0].roms[0].sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// What the system says of a missing folder is in the user's language; that the source is a
// file is the scan's own words.
TEST_F(ScanTest, ASourceThatCannotBeReadIsAnErrorNamingWhy) {
  const fs::path missing = source() / "missing";
  EXPECT_EQ(ScanFolder(missing, {})
                .error.rfind("cannot read the source folder " + missing.string() + ": ", 0),
            0u);
  testing::WriteFile(source() / "file", "");
  EXPECT_EQ(ScanFolder(source() / "file", {}).error,
            "cannot read the source folder " + (source() / "file").string() + ": not a folder");
}

}  // namespace
}  // namespace datutil
