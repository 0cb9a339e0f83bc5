#include "platform/cache_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Sets or clears a variable for the test's span, then puts back what was there.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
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
    EXPECT_EQ(UserCacheFolder(), test.folder);
  }
}

}  // namespace
}  // namespace platform
