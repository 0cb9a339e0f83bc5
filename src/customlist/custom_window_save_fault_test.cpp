// Saves that a POSIX system makes fail part-way or refuses, through the real editor window: the
// saved list and the window must come out whole. Windows has no per-process cap on file sizes,
// and there a folder's read-only flag only marks it, so these run on the Linux build only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "customlist/custom_window.h"
#include "platform/form.h"
#include "testing/driving.h"
#include "testing/fault.h"
#include "testing/temp_folder.h"

namespace {

using namespace customlist::controls;

namespace driving = platform::driving;
using Items = std::vector<std::u16string>;

class CustomWindowSaveFault : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.file("custom.lst"), std::ios::binary) << kSavedList;
    driving::AnswerMessageBoxes([&] { window_ = &customlist::ShowCustomWindow(); });
    for (int i = 0; i < 200; ++i) driving::Click(*window_, kAdd);
    itemsBefore_ = driving::Items(*window_, kUserDat);
  }

  void expectNothingLost(std::u16string_view reason) {
    std::ifstream file(folder_.file("custom.lst"), std::ios::binary);
    std::ostringstream saved;
    saved << file.rdbuf();
    EXPECT_EQ(saved.str(), kSavedList);
    EXPECT_EQ(driving::Items(*window_, kUserDat), itemsBefore_);
    const auto shown = driving::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Could not save custom.lst: " + std::u16string(reason));
    EXPECT_EQ(shown[0].buttons, (Items{u"OK"}));
    EXPECT_FALSE(shown[0].hasIcon);
  }

  static constexpr char kSavedList[] = "\"saved|||||Custom|||\"\r\n";
  platform::TempFolder folder_;
  platform::WorkingDirectory workingDirectory_{folder_.path()};
  platform::Form* window_ = nullptr;
  Items itemsBefore_;
};

TEST_F(CustomWindowSaveFault, WriteFailingPartWay) {
  {
    platform::FileSizeLimit limit(1000);  // the list needs about 3000 bytes
    driving::Click(*window_, kSave);
  }
  expectNothingLost(u"File too large");
}

// scripts/test runs the tests as an ordinary user, whom permissions stop.
TEST_F(CustomWindowSaveFault, FolderIsReadOnly) {
  if (platform::IsSuperuser()) GTEST_SKIP() << "the superuser writes into any folder";
  std::filesystem::permissions(
      folder_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  driving::Click(*window_, kSave);
  expectNothingLost(u"Permission denied");
}

}  // namespace
