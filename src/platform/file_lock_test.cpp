#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/file_fixture.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

// Two holders in one process are kept apart as two processes are: each takes the file anew.
TEST(FileLockTest, OneHolderAtATimeNamedByItsProcessAndNoFileLeft) {
  TempFolder folder;
  const std::string dat = folder.file("x.dat");
  std::optional<FileLock> first(std::in_place, dat);
  EXPECT_FALSE(first->heldElsewhere());
  ASSERT_EQ(NamesIn(folder.path()).size(), 1u);
  {
    const FileLock second(dat);
    EXPECT_TRUE(second.heldElsewhere());
    EXPECT_FALSE(second.holder().empty());
    EXPECT_EQ(second.holder().find_first_not_of("0123456789"), std::string::npos)
        << second.holder();
  }
  EXPECT_EQ(NamesIn(folder.path()).size(), 1u) << "a refused run leaves the holder's file";
  first.reset();
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{});
  const FileLock third(dat);
  EXPECT_FALSE(third.heldElsewhere());
}

// Without a lock the file must not be written, so the system's refusal is the lock's answer.
TEST(FileLockTest, NoFolderIsNoLockAndSaysWhy) {
  TempFolder folder;
  const FileLock lock(folder.file("none/x.dat"));
  EXPECT_FALSE(lock.heldElsewhere());
  EXPECT_EQ(lock.inTheWay(), "");
  EXPECT_FALSE(lock.failure().empty());
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
