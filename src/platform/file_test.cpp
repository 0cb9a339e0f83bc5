/*
 * Tests for whole-file reads and file replacement. Reads are checked at the byte limit, on a
 * sparse file too large for a 32-bit length, on a missing file or folder, and on a folder.
 * Replacement is checked for creating and replacing a file, for writes in pieces, for a
 * replacement dropped before commit, and for a folder standing at the target's name. After each
 * replacement, no temporary file may remain beside the target.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/file_fixture.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// One TiB, far above any file written here, so the limit never decides these reads.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

std::string ManyBytes() {
  std::string bytes;
  // The literal holds a NUL, so its length of 5 is given; 200000 pieces make 1,000,000 bytes, with
  // NUL, CR, LF and 0xFF among them.
  for (int i = 0; i < 200000; ++i) bytes.append("a\0\r\n\xFF", 5);
  return bytes;
}

// A file of exactly the limit is read whole; one byte more and it is not read at all.
TEST(ReadWholeFileTest, ReadsEveryByteUpToTheLimit) {
  const std::string many = ManyBytes();
  // Each case is a file content, a read limit and the expected error: exactly at the limit passes,
  // one byte over is refused, and an empty file passes even a limit of 0.
  const struct {
    std::string bytes;
    std::uint64_t limit;
    std::string error;
  } cases[] = {
      {many, many.size(), ""},
      {many, many.size() - 1, kFileTooLarge},
      {"", 0, ""},
      {"x", 0, kFileTooLarge},
  };
  TempFolder folder;
  for (const auto& [bytes, limit, error] : cases) {
    SCOPED_TRACE(testing::Message() << bytes.size() << " bytes, limit " << limit);
    WriteBytes(folder.file("list"), bytes);
    const ReadResult read = ReadWholeFile(folder.file("list"), limit);
    EXPECT_FALSE(read.missing);
    EXPECT_EQ(read.error, error);
    // On a refusal the bytes must be empty, not the part read up to the limit.
    EXPECT_TRUE(read.bytes == (error.empty() ? bytes : ""));
  }
}

// A disk image saved under the list's name, refused by its length without a byte read: above
// 4 GiB, where a length cut to 32 bits would pass. The file is sparse, so it takes no disk.
TEST(ReadWholeFileTest, HugeFileIsRefusedByItsLength) {
  TempFolder folder;
  WriteBytes(folder.file("list"), "");
  // resize_file extends the file without writing. The length is 4 GiB + 1000 bytes; cut to 32 bits
  // it would be 1000, well under the 1 GiB limit.
  fs::resize_file(folder.file("list"), (std::uint64_t{4} << 30) + 1000);
  const ReadResult read = ReadWholeFile(folder.file("list"), std::uint64_t{1} << 30);
  EXPECT_EQ(read.error, kFileTooLarge);
  EXPECT_EQ(read.bytes, "");
}

TEST(ReadWholeFileTest, MissingFileOrFolderIsNoError) {
  TempFolder folder;
  // Both a missing file and a missing folder on the way count as missing, not as an error.
  for (const std::string& path : {folder.file("list"), folder.file("none/list")}) {
    const ReadResult read = ReadWholeFile(path, kNoLimit);
    EXPECT_TRUE(read.missing) << path;
    EXPECT_EQ(read.error, "") << path;
  }
}

TEST(ReadWholeFileTest, FolderGivesReason) {
  TempFolder folder;
  fs::create_directory(folder.file("list"));
  const ReadResult read = ReadWholeFile(folder.file("list"), kNoLimit);
  EXPECT_FALSE(read.missing);
  // The error is the system's own message text.
  EXPECT_EQ(read.error, "Is a directory");
}

TEST_F(ReplaceFileContentTest, CreatesThenReplacesEvenWithNothing) {
  // Longer, then shorter, then empty content: each read shows no old bytes left at the end, and
  // empty content still replaces the file.
  for (const std::string content : {"a longer first content\r\n", "new", ""}) {
    EXPECT_EQ(ReplaceFileContent(target_, content), "");
    EXPECT_EQ(ReadBytes(target_), content);
    // Only the target remains, so no temporary file is left behind.
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
  }
}

TEST_F(ReplaceFileContentTest, PiecesMakeTheFileInOrder) {
  FileReplacement replacement(target_);
  for (const char* piece : {"\"a|\"\r\n", "", "\"b|\"\r\n"}) replacement.write(piece);
  // The pieces go only to the file beside the target until commit.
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
  // The folder and what it holds stay as they were, and no temporary file is left.
  EXPECT_EQ(ReplaceFileContent(target_, "new"), "Is a directory");
  EXPECT_EQ(ReadBytes(target_ + "/inside"), "old");
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
}

}  // namespace
}  // namespace platform
