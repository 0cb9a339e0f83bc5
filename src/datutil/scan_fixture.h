/*
 * Helpers for scan tests that write files and zip archives into the scratch folder each ScanTest
 * gets, creating parent folders first. They also list a result's game names in the dat's order.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datutil/scan.h"
#include "datutil/zip_writer.h"
#include "platform/temp_folder.h"

namespace datutil::testing {

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, so the file is whole
  // once WriteFile returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteArchive(const std::filesystem::path& path, std::vector<ZipEntry> entries) {
  ZipLayout layout;
  layout.entries = std::move(entries);
  WriteFile(path, BuildZip(layout));
}

inline std::vector<std::string> GameNames(const ScanResult& result) {
  std::vector<std::string> names;
  for (const Game& game : result.games) names.push_back(game.name);
  return names;
}

// A scratch folder to scan.
class ScanTest : public ::testing::Test {
 protected:
  std::filesystem::path source() const { return folder_.path(); }

  platform::TempFolder folder_;
};

}  // namespace datutil::testing
