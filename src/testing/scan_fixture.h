#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datutil/scan.h"
#include "testing/temp_folder.h"
#include "testing/zip_writer.h"

namespace datutil::testing {

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteArchive(const std::filesystem::path& path, std::vector<ZipEntry> entries) {
  ZipLayout layout;
  layout.entries = std::move(entries);
  WriteFile(path, BuildZip(layout));
}

// A version 5 CHD header, as long as that version's, whose SHA-1 is the byte given 20 times
// (zero: a header that holds none). The body is never read, so none follows.
inline std::string ChdHeaderBytes(char sha1Byte) {
  std::string header = std::string("MComprHD") + std::string("\0\0\0\x7c\0\0\0\x05", 8);
  header.resize(124, '\x5a');
  header.replace(84, 20, 20, sha1Byte);
  return header;
}

inline std::vector<std::string> GameNames(const ScanResult& result) {
  std::vector<std::string> names;
  for (const Game& game : result.games) names.push_back(game.name);
  return names;
}

// A game's disks as the dat lists them: each one's name and SHA-1.
inline std::vector<std::pair<std::string, std::string>> DisksOf(const Game& game) {
  std::vector<std::pair<std::string, std::string>> disks;
  for (const Rom& rom : game.roms) {
    if (rom.isDisk) disks.emplace_back(rom.name, rom.sha1);
  }
  return disks;
}

// A game made broken, beside good ones: the scan leaves out the broken game only, and says
// why, with or without reading the members.
struct BrokenCase {
  const char* what;
  std::function<void(const std::filesystem::path&)> make;  // makes the broken game there
  const char* reason;                                      // a phrase of each finding's message
  bool onlyWhenReadingMembers = false;
};

inline void ExpectLeftOut(const BrokenCase& test) {
  for (const ExtraDigest extra : {ExtraDigest::kNone, ExtraDigest::kSha1}) {
    SCOPED_TRACE(test.what + std::string(extra == ExtraDigest::kNone ? "" : " with -x"));
    platform::TempFolder scratch;
    const std::filesystem::path folder = scratch.path();
    WriteArchive(folder / "good.zip", {{.name = "g", .data = "abc"}});
    WriteFile(folder / "good folder" / "g", "abc");
    test.make(folder / "broken");
    const ScanResult result = ScanFolder(folder, {.extraDigest = extra});
    ASSERT_EQ(result.error, "");
    if (extra == ExtraDigest::kNone && test.onlyWhenReadingMembers) {
      EXPECT_EQ(result.games.size(), 3u);
      continue;
    }
    EXPECT_EQ(GameNames(result), (std::vector<std::string>{"good", "good folder"}));
    ASSERT_FALSE(result.findings.empty());
    for (const Finding& finding : result.findings) {
      EXPECT_TRUE(finding.leftOut) << finding.path << ": " << finding.message;
      EXPECT_NE(finding.path.find("broken"), std::string::npos) << finding.path;
      EXPECT_NE(finding.message.find(test.reason), std::string::npos) << finding.message;
    }
  }
}

// A scratch folder to scan.
class ScanTest : public ::testing::Test {
 protected:
  std::filesystem::path source() const { return folder_.path(); }

  platform::TempFolder folder_;
};

}  // namespace datutil::testing
