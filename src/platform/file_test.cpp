#include "platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_fixture.h"
#include "platform/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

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

TEST_F(ReplaceFileContentTest, CreatesThenReplacesEvenWithNothing) {
  for (const std::string content : {"a longer first content\r\n", "new", ""}) {
    EXPECT_EQ(ReplaceFileContent(target_, content), "");
    EXPECT_EQ(ReadBytes(target_), content);
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
  }
}

TEST_F(ReplaceFileContentTest, PiecesMakeTheFileInOrder) {
  FileReplacement replacement(target_);
  for (const char* piece : {"\"a|\"\r\n", "", "\"b|\"\r\n"}) replacement.write(piece);
  EXPECT_EQ(ReadBytes(target_), "") << "nothing is in place before the commit";
  EXPECT_EQ(replacement.commit(), "");
  EXPECT_EQ(ReadBytes(target_), "\"a|\"\r\n\"b|\"\r\n");
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
}

TEST_F(ReplaceFileContentFaultTest, DroppedWithoutCommit) {
  {
    FileReplacement replacement(target_);
    replacement.write(newContent_);
  }
  ExpectOldFileUntouched();
}

TEST_F(ReplaceFileContentTest, FolderInPlaceOfFileStays) {
  fs::create_directory(target_);
  WriteBytes(target_ + "/inside", "old");
  EXPECT_EQ(ReplaceFileContent(target_, "new"), "Is a directory");
  EXPECT_EQ(ReadBytes(target_ + "/inside"), "old");
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
}

}  // namespace
}  // namespace platform
