#include "platform/desktop_open.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Opening a real file would bring up Wine's own programs; the refusals are what can be checked.
TEST(DesktopOpenTest, NothingIsOpenedForAFileThatDoesNotExist) {
  TempFolder folder;
  const std::u16string missing = fs::path(folder.file("missing.log")).make_preferred().u16string();
  EXPECT_FALSE(ShowInFileManager(missing));
  EXPECT_FALSE(OpenWithSystem(missing));
}

}  // namespace
}  // namespace platform
