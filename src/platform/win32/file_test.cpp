#include "platform/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReadWholeFileTest, ReadsEveryByte) {
  TempFolder folder;
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.append("a\0\r\n\xFF", 5);
  WriteBytes(folder.file("list"), bytes);

  const ReadResult read = ReadWholeFile(folder.file("list"));
  EXPECT_FALSE(read.missing);
  EXPECT_EQ(read.error, "");
  EXPECT_TRUE(read.bytes == bytes);
}

TEST(ReadWholeFileTest, MissingFileOrFolderIsNoError) {
  TempFolder folder;
  for (const std::string& path : {folder.file("list"), folder.file("none/list")}) {
    const ReadResult read = ReadWholeFile(path);
    EXPECT_TRUE(read.missing) << path;
    EXPECT_EQ(read.error, "") << path;
  }
}

TEST(ReadWholeFileTest, FolderGivesReason) {
  TempFolder folder;
  fs::create_directory(folder.file("list"));
  const ReadResult read = ReadWholeFile(folder.file("list"));
  EXPECT_FALSE(read.missing);
  EXPECT_EQ(read.error, "Is a directory");
}

class ReplaceFileContentTest : public testing::Test {
 protected:
  TempFolder folder_;
  const std::string target_ = folder_.file("custom.lst");
};

TEST_F(ReplaceFileContentTest, CreatesThenReplacesEvenWithNothing) {
  for (const std::string content : {"a longer first content\r\n", "new", ""}) {
    EXPECT_EQ(ReplaceFileContent(target_, content), "");
    EXPECT_EQ(ReadBytes(target_), content);
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
  }
}

TEST_F(ReplaceFileContentTest, KeepsHiddenAttribute) {
  WriteBytes(target_, "old");
  SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ReplaceFileContent(target_, "new"), "");
  EXPECT_EQ(ReadBytes(target_), "new");
  EXPECT_EQ(GetFileAttributesA(target_.c_str()) & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
}

// Each fault must leave the old file byte for byte and no temporary file behind.
class ReplaceFileContentFaultTest : public ReplaceFileContentTest {
 protected:
  void SetUp() override { WriteBytes(target_, kOldContent); }

  void ExpectOldFileUntouched() {
    EXPECT_EQ(ReadBytes(target_), kOldContent);
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
  }

  static constexpr char kOldContent[] = "\"old|\"\r\n";
  const std::string newContent_ = std::string(4096, 'n');
};

TEST_F(ReplaceFileContentFaultTest, ReadOnlyFile) {
  SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ReplaceFileContent(target_, newContent_), "Permission denied");
  ExpectOldFileUntouched();
}

// Another program holds the list open, as an editor that locks what it shows does.
TEST_F(ReplaceFileContentFaultTest, FileLockedByAnotherProgram) {
  const HANDLE held = CreateFileA(target_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string reason = ReplaceFileContent(target_, newContent_);
  CloseHandle(held);
  EXPECT_EQ(reason, "Permission denied");
  ExpectOldFileUntouched();
}

TEST_F(ReplaceFileContentTest, FolderInPlaceOfFileStays) {
  fs::create_directory(target_);
  WriteBytes(target_ + "/inside", "old");
  EXPECT_EQ(ReplaceFileContent(target_, "new"), "Is a directory");
  EXPECT_EQ(ReadBytes(target_ + "/inside"), "old");
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
}

TEST_F(ReplaceFileContentTest, MissingFolderGivesReason) {
  EXPECT_EQ(ReplaceFileContent(folder_.file("none/custom.lst"), "new"),
            "No such file or directory");
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
