#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace platform {
namespace {

// Tests run from the build folder, which holds them and the stand-in.
TEST(ApplicationFolderTest, IsTheFolderOfTheRunningExecutable) {
  const std::u16string folder = ApplicationFolder();
  EXPECT_FALSE(folder.ends_with(u'\\'));
  EXPECT_TRUE(std::filesystem::exists(
      std::filesystem::path(folder + PathSeparator() + u"platform_tests.exe")));
}

}  // namespace
}  // namespace platform
