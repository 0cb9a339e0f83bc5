#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/file_fixture.h"
#include "platform/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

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

TEST(ReadWholeFileTest, UnreadableFileGivesReason) {
  if (IsSuperuser()) GTEST_SKIP() << "root reads any file";
  TempFolder folder;
  WriteBytes(folder.file("list"), "x");
  chmod(folder.file("list").c_str(), 0);
  const ReadResult read = ReadWholeFile(folder.file("list"));
  EXPECT_FALSE(read.missing);
  EXPECT_EQ(read.error, "Permission denied");
}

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

}  // namespace
}  // namespace platform
