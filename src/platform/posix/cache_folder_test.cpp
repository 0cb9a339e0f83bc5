/*
 * Tests where the cache folder is looked for, and that the folders made for it are private. Each
 * environment case is set through a scoped Variable, so the process's environment is the same
 * after each case as before. The umask test restores the mask right after the call, before any
 * assertion can return.
 */
#include "platform/cache_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace platform {
namespace {

// Sets or clears a variable for the test's span, then puts back what was there.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    // A null getenv means unset; old_ then stays empty, so the destructor unsets rather than
    // restores.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Variable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(CacheFolderTest, TheFirstAbsolutePlaceTheEnvironmentNamesIsTaken) {
  struct Case {
    const char* chosen;
    const char* xdg;
    const char* home;
    const char* folder;
  };
  const std::vector<Case> cases = {
      {nullptr, "/x", "/h", "/x/datdesk"},
      {nullptr, nullptr, "/h", "/h/.cache/datdesk"},
      {nullptr, "relative", "/h", "/h/.cache/datdesk"},  // XDG takes absolute paths only
      {nullptr, "", "/h", "/h/.cache/datdesk"},
      {"/c", "/x", "/h", "/c"},
      {"relative", "/x", "/h", "/x/datdesk"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.folder);
    const Variable chosen("DATDESK_CACHE_FOLDER", test.chosen);
    const Variable xdg("XDG_CACHE_HOME", test.xdg);
    const Variable home("HOME", test.home);
    // An empty expected path means no variable gave an absolute place.
    EXPECT_EQ(UserCacheFolder(), test.folder);
  }
}

// Whatever the umask, each folder made down to the cache's is its user's alone.
TEST(CacheFolderTest, EachFolderMadeIsPrivateWhateverTheUmask) {
  for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{0}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    const TempFolder temp;
    // A mask of 0777 would otherwise leave the made folders with no permissions at all.
    const mode_t old = umask(mask);
    const PrivateFolder taken = TakePrivateFolder(temp.file("above/cache"));
    umask(old);
    ASSERT_EQ(taken.error, "");
    for (const char* made : {"above", "above/cache"}) {
      struct stat status {};
      ASSERT_EQ(stat(temp.file(made).c_str(), &status), 0);
      // 07777 keeps the permission, setuid, setgid and sticky bits, so any extra bit also fails.
      EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
  }
}

}  // namespace
}  // namespace platform
