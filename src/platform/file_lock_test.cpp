#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process_id.h"
#include "testing/file_fixture.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

constexpr char kFirstRun[] = "0123456789abcdef0123456789abcdef";
constexpr char kThirdRun[] = "fedcba9876543210fedcba9876543210";

// Two holders in one process are kept apart as two processes are: each takes the file anew.
TEST(FileLockTest, OneHolderAtATimeNamedByItsProcessAndRunAndNoFileLeft) {
  TempFolder folder;
  const std::string dat = folder.file("x.dat");
  std::optional<FileLock> first(std::in_place, dat, kFirstRun);
  EXPECT_FALSE(first->heldElsewhere());
  ASSERT_EQ(NamesIn(folder.path()).size(), 1u);
  {
    const FileLock second(dat, kThirdRun);
    EXPECT_TRUE(second.heldElsewhere());
    ASSERT_TRUE(second.holder());
    EXPECT_EQ(second.holder()->processId, static_cast<long long>(CurrentProcessId()));
    EXPECT_EQ(second.holder()->runId, kFirstRun);
  }
  EXPECT_EQ(NamesIn(folder.path()).size(), 1u) << "a refused run leaves the holder's file";
  first.reset();
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{});
  const FileLock third(dat, kThirdRun);
  EXPECT_FALSE(third.heldElsewhere());
}

// Without a lock the file must not be written, so the system's refusal is the lock's answer.
TEST(FileLockTest, NoFolderIsNoLockAndSaysWhy) {
  TempFolder folder;
  const FileLock lock(folder.file("none/x.dat"), kFirstRun);
  EXPECT_FALSE(lock.heldElsewhere());
  EXPECT_EQ(lock.inTheWay(), "");
  EXPECT_FALSE(lock.failure().empty());
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{});
}

// A lock file names its holder whole or not at all; one that an earlier version left, holding
// a process id alone, is still a lock file.
TEST(FileLockTest, ALockFileNamesAProcessAndARunOrAProcessAlone) {
  const std::string run = kFirstRun;
  EXPECT_EQ(HolderIn(LockContent(run))->processId, static_cast<long long>(CurrentProcessId()));
  EXPECT_EQ(HolderIn(LockContent(run))->runId, run);
  EXPECT_EQ(HolderIn("4242")->processId, 4242);
  EXPECT_EQ(HolderIn("4242")->runId, "");
  EXPECT_TRUE(LooksLikeLockContent(""));
  const std::vector<std::string> notHolders = {"",
                                               "4242 " + run.substr(0, 20),
                                               "4242 ",
                                               " " + run,
                                               "4242 " + run + "\n",
                                               "x " + run,
                                               "somebody's file\n",
                                               "4242 " + run + " " + run};
  for (const std::string& content : notHolders) {
    EXPECT_FALSE(HolderIn(content)) << content;
    EXPECT_EQ(LooksLikeLockContent(content), content.empty()) << content;
  }
}

}  // namespace
}  // namespace platform
