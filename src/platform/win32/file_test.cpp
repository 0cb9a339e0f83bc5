#include "platform/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/file_fixture.h"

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

// Server ends of a new named pipe, each waiting for one client to connect.
class NamedPipe {
 public:
  explicit NamedPipe(int instances) {
    for (int i = 0; i < instances; ++i) {
      servers_.push_back(CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX,
                                          PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                          4096, 4096, 0, nullptr));
    }
  }
  ~NamedPipe() {
    for (const HANDLE server : servers_) CloseHandle(server);
  }
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  const std::string& name() const { return name_; }
  bool made() const {
    return std::none_of(servers_.begin(), servers_.end(),
                        [](HANDLE server) { return server == INVALID_HANDLE_VALUE; });
  }

 private:
  std::string name_ = "\\\\.\\pipe\\datdesk-test-" + std::to_string(GetCurrentProcessId());
  std::vector<HANDLE> servers_;
};

// A folder on Windows holds no pipes or devices, but a path still leads to them: "NUL" does
// from any folder, and a dat named after an emulator called "NUL" is "NUL.dat", the device
// too before Windows 11. Reading one would wait for a writer or never end; replacing one must
// not be tried.
TEST(SpecialFileTest, PipeAndDeviceAreNeitherReadNorReplaced) {
  const NamedPipe pipe(2);  // one for the read, one for the replacement
  ASSERT_TRUE(pipe.made());
  for (const std::string& path : {std::string("NUL"), pipe.name()}) {
    SCOPED_TRACE(path);
    const ReadResult read = ReadWholeFile(path, 1 << 20);
    EXPECT_FALSE(read.missing);
    EXPECT_EQ(read.error, kNotRegularFile);
    EXPECT_EQ(read.bytes, "");
    EXPECT_EQ(ReplaceFileContent(path, "new"), kNotRegularFile);
  }
}

TEST_F(ReplaceFileContentTest, MissingFolderGivesReason) {
  EXPECT_EQ(ReplaceFileContent(folder_.file("none/custom.lst"), "new"),
            "No such file or directory");
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
