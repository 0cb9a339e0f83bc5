#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fault.h"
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

mode_t PermissionsOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(umask(mask)) {}
  ~Umask() { umask(previous_); }

 private:
  mode_t previous_;
};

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

TEST(ReadWholeFileTest, MissingFileIsNoError) {
  TempFolder folder;
  const ReadResult read = ReadWholeFile(folder.file("list"));
  EXPECT_TRUE(read.missing);
  EXPECT_EQ(read.error, "");
}

TEST(ReadWholeFileTest, FolderGivesReason) {
  TempFolder folder;
  fs::create_directory(folder.file("list"));
  const ReadResult read = ReadWholeFile(folder.file("list"));
  EXPECT_FALSE(read.missing);
  EXPECT_EQ(read.error, "Is a directory");
}

TEST(ReadWholeFileTest, UnreadableFileGivesReason) {
  if (IsSuperuser()) GTEST_SKIP() << "root reads any file";
  TempFolder folder;
  WriteBytes(folder.file("list"), "x");
  chmod(folder.file("list").c_str(), 0);
  const ReadResult read = ReadWholeFile(folder.file("list"));
  EXPECT_FALSE(read.missing);
  EXPECT_EQ(read.error, "Permission denied");
}

class ReplaceFileContentTest : public testing::Test {
 protected:
  TempFolder folder_;
  const std::string target_ = folder_.file("custom.lst");
};

TEST_F(ReplaceFileContentTest, NewFileTakesModeFromUmask) {
  const Umask mask(022);
  EXPECT_EQ(ReplaceFileContent(target_, "\"a|\"\r\n"), "");
  EXPECT_EQ(ReadBytes(target_), "\"a|\"\r\n");
  EXPECT_EQ(PermissionsOf(target_), 0644u);
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
}

TEST_F(ReplaceFileContentTest, ReplacesLongerFileAndKeepsItsPermissions) {
  WriteBytes(target_, "a longer old content\r\n");
  chmod(target_.c_str(), 0604);
  EXPECT_EQ(ReplaceFileContent(target_, "new"), "");
  EXPECT_EQ(ReadBytes(target_), "new");
  EXPECT_EQ(PermissionsOf(target_), 0604u);
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
}

// Relative links name paths from their own folder, not from the working directory.
TEST_F(ReplaceFileContentTest, WritesThroughChainOfSymlinks) {
  fs::create_directory(folder_.file("lists"));
  const std::string real = folder_.file("lists/real.lst");
  WriteBytes(real, "old");
  chmod(real.c_str(), 0640);
  fs::create_symlink("lists/real.lst", folder_.file("middle"));
  fs::create_symlink("middle", target_);

  EXPECT_EQ(ReplaceFileContent(target_, "new"), "");
  EXPECT_EQ(fs::read_symlink(target_), "middle");
  EXPECT_EQ(fs::read_symlink(folder_.file("middle")), "lists/real.lst");
  EXPECT_EQ(ReadBytes(real), "new");
  EXPECT_EQ(PermissionsOf(real), 0640u);
  EXPECT_EQ(NamesIn(folder_.file("lists")), std::vector<std::string>{"real.lst"});
}

TEST_F(ReplaceFileContentTest, DanglingSymlinkCreatesItsTarget) {
  fs::create_directory(folder_.file("lists"));
  fs::create_symlink(folder_.file("lists/new.lst"), target_);
  EXPECT_EQ(ReplaceFileContent(target_, "new"), "");
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(ReadBytes(folder_.file("lists/new.lst")), "new");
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
  const std::string newContent_ = std::string(1 << 20, 'n');
};

TEST_F(ReplaceFileContentFaultTest, ReadOnlyFolder) {
  if (IsSuperuser()) GTEST_SKIP() << "root writes into any folder";
  chmod(folder_.path().c_str(), 0555);
  EXPECT_EQ(ReplaceFileContent(target_, newContent_), "Permission denied");
  ExpectOldFileUntouched();
}

TEST_F(ReplaceFileContentFaultTest, WriteFailsPartWay) {
  std::string reason;
  {
    const FileSizeLimit limit(4096);
    reason = ReplaceFileContent(target_, newContent_);
  }
  EXPECT_EQ(reason, "File too large");
  ExpectOldFileUntouched();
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

// Later pieces after a failed one must not land in the file either.
TEST_F(ReplaceFileContentFaultTest, WriteFailsPartWayThroughPieces) {
  std::string reason;
  {
    const FileSizeLimit limit(4096);
    FileReplacement replacement(target_);
    replacement.write(newContent_);
    replacement.write("tail");
    reason = replacement.commit();
  }
  EXPECT_EQ(reason, "File too large");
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
