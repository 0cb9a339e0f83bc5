#pragma once

// What the file tests of every platform share: a folder to work in, and the files as bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "testing/temp_folder.h"

namespace platform {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What stands at a path, and where its links lead: a special file must be left as it was.
struct FileKind {
  std::filesystem::file_type itself;
  std::filesystem::file_type followed;
  bool operator==(const FileKind&) const = default;
};

// A link loop or a missing file is a kind too.
inline FileKind KindOf(const std::string& path) {
  std::error_code error;
  return {std::filesystem::symlink_status(path, error).type(),
          std::filesystem::status(path, error).type()};
}

class ReplaceFileContentTest : public testing::Test {
 protected:
  TempFolder folder_;
  const std::string target_ = folder_.file("custom.lst");
};

// Each fault must leave the old file byte for byte and no temporary file behind.
class ReplaceFileContentFaultTest : public ReplaceFileContentTest {
 protected:
  void SetUp() override { WriteBytes(target_, kOldContent); }

  void ExpectOldFileUntouched() {
    EXPECT_EQ(ReadBytes(target_), kOldContent);
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
  }

  static constexpr char kOldContent[] = "\"old|\"\r\n";
  const std::string newContent_ = std::string(1 << 20, 'n');
};

}  // namespace platform
