#include "platform/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_fixture.h"

namespace platform {
namespace {

TEST_F(ReplaceFileContentTest, KeepsHiddenAttribute) {
  WriteBytes(target_, "old");
  SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ReplaceFileContent(target_, "new"), "");
  EXPECT_EQ(ReadBytes(target_), "new");
  EXPECT_EQ(GetFileAttributesA(target_.c_str()) & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
}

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

TEST_F(ReplaceFileContentTest, MissingFolderGivesReason) {
  EXPECT_EQ(ReplaceFileContent(folder_.file("none/custom.lst"), "new"),
            "No such file or directory");
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
