/*
 * Tests how reading and replacing a file behave on POSIX. Special files (FIFOs, sockets, devices
 * and links to them) are neither read nor replaced, and their folder keeps the same names. Other
 * tests cover a /proc file whose length says nothing, a FIFO swapped in during a replacement, the
 * mode a new file gets from the umask, a kept mode, writing through chains of links, and replacing
 * a link itself. The fault tests check that a read-only folder, or a size limit hit part way
 * through, leaves the old file untouched.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/fault.h"
#include "testing/file_fixture.h"
#include "testing/non_regular_files.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Ignores a failed stat: status starts zeroed, so a missing file gives 0. The mask 07777 keeps the
// permission, setuid, setgid and sticky bits and drops the file type.
mode_t PermissionsOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Sets the process-wide mask for its own lifetime; umask returns the previous mask, which the
// destructor puts back.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(umask(mask)) {}
  ~Umask() { umask(previous_); }

 private:
  mode_t previous_;
};

// Makes the special file at path; returns false where this process may not.
using MakeSpecial = std::function<bool(const std::string& path)>;

// The target is stored as given, so a relative one is resolved from the link's own folder.
// create_symlink throws on failure, so this maker never returns false.
MakeSpecial LinkTo(const std::string& target) {
  return [target](const std::string& path) {
    fs::create_symlink(target, path);
    return true;
  };
}

// The link's target is only the FIFO's file name, so it resolves within the same folder:
// custom.lst leads to custom.lst.fifo. No link is made when the FIFO could not be.
bool MakeLinkToFifo(const std::string& path) {
  return MakeFifo(path + ".fifo") && LinkTo(fs::path(path).filename().string() + ".fifo")(path);
}

// Judging by the table, kind holds two types: what the name itself is, then what it leads to,
// which is the same for anything but a link.
struct SpecialFile {
  const char* name;
  MakeSpecial make;
  FileKind kind;
};

// Lets gtest print a case by its name.
void PrintTo(const SpecialFile& file, std::ostream* out) { *out << file.name; }

const SpecialFile kSpecialFiles[] = {
    // Opened for reading in the ordinary way, a FIFO without a writer waits for good.
    {"Fifo", MakeFifo, {fs::file_type::fifo, fs::file_type::fifo}},
    {"LinkToFifo", MakeLinkToFifo, {fs::file_type::symlink, fs::file_type::fifo}},
    {"Socket", MakeSocket, {fs::file_type::socket, fs::file_type::socket}},
    // Endless zeros, with a length of 0.
    {"LinkToDevZero", LinkTo("/dev/zero"), {fs::file_type::symlink, fs::file_type::character}},
    {"DeviceNode", MakeNullDevice, {fs::file_type::character, fs::file_type::character}},
    {"LinkToDevNull", LinkTo("/dev/null"), {fs::file_type::symlink, fs::file_type::character}},
};

class SpecialFileTest : public testing::TestWithParam<SpecialFile> {
 protected:
  // The kind is checked first, so that a case that did not make what it claims fails here rather
  // than passing the tests for the wrong reason.
  void SetUp() override {
    if (!GetParam().make(path_)) GTEST_SKIP() << "this process may not make such a file";
    ASSERT_EQ(KindOf(path_), GetParam().kind);
    namesBefore_ = NamesIn(folder_.path());
  }

  // The names are compared as well as the kind, so a temporary file left behind, or one removed,
  // fails the test.
  void expectLeftAsItWas() {
    EXPECT_EQ(KindOf(path_), GetParam().kind);
    EXPECT_EQ(NamesIn(folder_.path()), namesBefore_);
  }

  TempFolder folder_;
  // Needs folder_ to be built first, which the order of declaration ensures.
  const std::string path_ = folder_.file("custom.lst");
  std::vector<std::string> namesBefore_;
};

TEST_P(SpecialFileTest, IsNotRead) {
  // 1 << 20 is a 1 MiB limit, far above anything these files should give.
  const ReadResult read = ReadWholeFile(path_, 1 << 20);
  EXPECT_FALSE(read.missing);
  EXPECT_EQ(read.error, kNotRegularFile);
  EXPECT_EQ(read.bytes, "");
  expectLeftAsItWas();
}

TEST_P(SpecialFileTest, IsNotReplaced) {
  EXPECT_EQ(ReplaceFileContent(path_, "new"), kNotRegularFile);
  expectLeftAsItWas();
}

// gtest takes each case's name as the test's name, so every name must be a distinct identifier.
INSTANTIATE_TEST_SUITE_P(Cases, SpecialFileTest, testing::ValuesIn(kSpecialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& info) {
                           return info.param.name;
                         });

// The files of /proc give 0 as their length and are read until they end: the limit must still
// hold while reading.
TEST(ReadWholeFileTest, LimitHoldsWhereTheLengthSaysNothing) {
  const std::string path = "/proc/self/cmdline";
  ASSERT_EQ(fs::file_size(path), 0u);
  const ReadResult whole = ReadWholeFile(path, 1 << 20);
  ASSERT_EQ(whole.error, "");
  ASSERT_GT(whole.bytes.size(), 1u);
  // The limit counts bytes inclusively: for a 20-byte read, a limit of 19 fails with no bytes and
  // a limit of 20 gives all of them.
  const ReadResult cut = ReadWholeFile(path, whole.bytes.size() - 1);
  EXPECT_EQ(cut.error, kFileTooLarge);
  EXPECT_EQ(cut.bytes, "");
  EXPECT_EQ(ReadWholeFile(path, whole.bytes.size()).bytes, whole.bytes);
}

// Swapped in while the new content was written, a FIFO still stays.
TEST_F(ReplaceFileContentTest, FifoPutInPlaceMeanwhileStays) {
  WriteBytes(target_, "old");
  FileReplacement replacement(target_);
  // The new content is written before the FIFO replaces the old file, so commit meets the FIFO
  // only when it puts the content in place.
  replacement.write("new");
  fs::remove(target_);
  ASSERT_TRUE(MakeFifo(target_));
  EXPECT_EQ(replacement.commit(), kNotRegularFile);
  EXPECT_TRUE(fs::is_fifo(target_));
  // Only the FIFO's name is left, so no temporary file is left behind.
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
}

TEST(ReadWholeFileTest, UnreadableFileGivesReason) {
  // Root ignores the permission bits, so chmod 0 would not stop the read.
  if (IsSuperuser()) GTEST_SKIP() << "root reads any file";
  TempFolder folder;
  WriteBytes(folder.file("list"), "x");
  chmod(folder.file("list").c_str(), 0);
  const ReadResult read = ReadWholeFile(folder.file("list"), 1 << 20);
  EXPECT_FALSE(read.missing);
  EXPECT_EQ(read.error, "Permission denied");
}

TEST_F(ReplaceFileContentTest, NewFileTakesModeFromUmask) {
  // With mask 022, the expected 0644 lacks the write bits for group and others.
  const Umask mask(022);
  // The quotes, the bar and CR LF must come back byte for byte, with no translation of line
  // endings.
  EXPECT_EQ(ReplaceFileContent(target_, "\"a|\"\r\n"), "");
  EXPECT_EQ(ReadBytes(target_), "\"a|\"\r\n");
  EXPECT_EQ(PermissionsOf(target_), 0644u);
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"custom.lst"});
}

TEST_F(ReplaceFileContentTest, ReplacesLongerFileAndKeepsItsPermissions) {
  // The old content is longer than the new, so a leftover tail after "new" would show that the
  // file was not cut.
  WriteBytes(target_, "a longer old content\r\n");
  // 0604 is an unusual mode, so no default could match it by chance.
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
  // Makes the chain custom.lst to middle to lists/real.lst. Both links are relative.
  fs::create_symlink("middle", target_);

  EXPECT_EQ(ReplaceFileContent(target_, "new"), "");
  EXPECT_EQ(fs::read_symlink(target_), "middle");
  EXPECT_EQ(fs::read_symlink(folder_.file("middle")), "lists/real.lst");
  EXPECT_EQ(ReadBytes(real), "new");
  EXPECT_EQ(PermissionsOf(real), 0640u);
  // The links keep their targets, the real file keeps its mode 0640, and no stray name appears
  // beside it.
  EXPECT_EQ(NamesIn(folder_.file("lists")), std::vector<std::string>{"real.lst"});
}

TEST_F(ReplaceFileContentTest, DanglingSymlinkCreatesItsTarget) {
  fs::create_directory(folder_.file("lists"));
  // The link is absolute and its target does not exist yet.
  fs::create_symlink(folder_.file("lists/new.lst"), target_);
  EXPECT_EQ(ReplaceFileContent(target_, "new"), "");
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(ReadBytes(folder_.file("lists/new.lst")), "new");
}

// A file of the program's own: whatever a link at its name leads to, a file, a FIFO or
// nothing, stays as it was, and the new file takes the link's place with the mode of a new one.
TEST_F(ReplaceFileContentTest, ReplacesALinkItselfWhenAsked) {
  const std::string precious = folder_.file("precious.conf");
  WriteBytes(precious, "keep");
  // 0600 is given to both targets, so a new file that took a target's mode would show.
  chmod(precious.c_str(), 0600);
  const std::string fifo = folder_.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The three cases are a link to a file, a link to a FIFO, and a link to nothing.
  for (const std::string& leadsTo : {precious, fifo, folder_.file("nowhere")}) {
    fs::remove(target_);
    fs::create_symlink(leadsTo, target_);
    EXPECT_EQ(ReplaceFileContent(target_, "new", LinkAtPath::kReplaced), "") << leadsTo;
    EXPECT_FALSE(fs::is_symlink(target_)) << leadsTo;
    EXPECT_EQ(ReadBytes(target_), "new") << leadsTo;
    EXPECT_NE(PermissionsOf(target_), 0600u) << leadsTo;
  }
  EXPECT_EQ(ReadBytes(precious), "keep");
  // The dangling link was replaced rather than followed, so its target was never made.
  EXPECT_FALSE(fs::exists(folder_.file("nowhere")));
}

TEST_F(ReplaceFileContentFaultTest, ReadOnlyFolder) {
  if (IsSuperuser()) GTEST_SKIP() << "root writes into any folder";
  // 0555 takes write permission on the folder from everyone, so nothing new can be made in it.
  chmod(folder_.path().c_str(), 0555);
  EXPECT_EQ(ReplaceFileContent(target_, newContent_), "Permission denied");
  ExpectOldFileUntouched();
}

TEST_F(ReplaceFileContentFaultTest, WriteFailsPartWay) {
  std::string reason;
  {
    const FileSizeLimit limit(4096);
    // The call sits in its own block, so the limit is lifted before the checks read any files.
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
    // This piece is written after the first has already failed.
    replacement.write("tail");
    reason = replacement.commit();
  }
  EXPECT_EQ(reason, "File too large");
  ExpectOldFileUntouched();
}

}  // namespace
}  // namespace platform
