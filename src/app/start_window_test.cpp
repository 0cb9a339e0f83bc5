/*
 * Checks the chooser as designed: its window style, its 96 dpi layout converted from twips at 15
 * per pixel, its fonts, its unclipped text and its initial focus. It also checks that picking
 * either choice, or closing the window, leaves the right forms loaded and ends the run when the
 * last one closes.
 */
#include "app/start_window.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/form.h"
#include "testing/driving.h"
#include "testing/temp_folder.h"

namespace {

using namespace app::start_controls;

using platform::driving::PixelRect;

TEST(StartWindow, IsAFixedToolWindowLaidOutAt96Dpi) {
  platform::Form& start = app::ShowStartWindow();
  const platform::driving::WindowTraits traits = platform::driving::Traits(start);
  EXPECT_EQ(traits.caption, u"Choose Your Editor");
  EXPECT_EQ(traits.clientWidth, 329);  // 4932 x 2400 twips
  EXPECT_EQ(traits.clientHeight, 160);
  EXPECT_TRUE(traits.toolWindow);
  EXPECT_FALSE(traits.resizable);
  EXPECT_FALSE(traits.systemMenu);
  EXPECT_FALSE(traits.closeButton);
  EXPECT_FALSE(traits.minimizeButton);
  EXPECT_FALSE(traits.maximizeButton);
  EXPECT_FALSE(traits.inTaskbar);
  EXPECT_FALSE(traits.hasMenuBar);

  // At 15 twips per pixel, 240 and 840 give 16 and 56, while 1692 and 492 give 112.8 and 32.8,
  // rounded to 113 and 33.
  EXPECT_EQ(platform::driving::ControlRect(start, kCommand1), (PixelRect{16, 56, 113, 33}));
  EXPECT_EQ(platform::driving::ControlRect(start, kCommand2), (PixelRect{184, 56, 113, 33}));
  const struct {
    const char* name;
    int left, top;
  } labels[] = {{kLabel1, 48, 16}, {kLabel2, 0, 96}, {kLabel3, 176, 96}};
  for (const auto& label : labels) {
    const PixelRect place = platform::driving::ControlRect(start, label.name);
    EXPECT_EQ(place.left, label.left) << label.name;
    EXPECT_EQ(place.top, label.top) << label.name;
  }
}

TEST(StartWindow, UsesItsFontsAndClipsNoText) {
  platform::Form& start = app::ShowStartWindow();
  // Label1 is left out here because it uses the other font, checked just below.
  for (const char* name : {kCommand1, kCommand2, kLabel2, kLabel3}) {
    EXPECT_EQ(platform::driving::FontFamily(start, name), u"Arial") << name;
    EXPECT_DOUBLE_EQ(platform::driving::FontPoints(start, name), 7.8) << name;
  }
  EXPECT_EQ(platform::driving::FontFamily(start, kLabel1), u"MS Sans Serif");
  EXPECT_DOUBLE_EQ(platform::driving::FontPoints(start, kLabel1), 13.8);
  for (const char* name : {kLabel1, kCommand1, kCommand2, kLabel2, kLabel3}) {
    EXPECT_FALSE(platform::driving::IsTextClipped(start, name)) << name;
  }
}

// Neither button is the default, and Tab from the first choice must reach the second.
TEST(StartWindow, StartsWithFocusOnTheAutomaticChoiceAndNoDefaultButton) {
  platform::Form& start = app::ShowStartWindow();
  EXPECT_EQ(platform::driving::FocusedControl(start), kCommand1);
  EXPECT_FALSE(platform::driving::IsDefaultButton(start, kCommand1));
  EXPECT_FALSE(platform::driving::IsDefaultButton(start, kCommand2));
  platform::driving::PressKey(start, platform::driving::Key::Tab);
  EXPECT_EQ(platform::driving::FocusedControl(start), kCommand2);
}

// One choice: the button to click and the caption of the window it must leave open.
struct Choice {
  const char* button;
  const char16_t* workWindowCaption;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Choice& testCase, std::ostream* out) { *out << testCase.button; }

class StartWindowChoice : public testing::TestWithParam<Choice> {
 protected:
  // The editor reads its list from the working directory; keep it away from the real one.
  platform::TempFolder folder_;
  platform::WorkingDirectory workingDirectory_{folder_.path()};
};

// After the click and pending events, only the chosen window remains, with no message shown.
// Closing that window inside the event loop must end the loop and leave no form loaded.
TEST_P(StartWindowChoice, LeavesOnlyTheChosenWindowWhoseCloseEndsTheRun) {
  platform::Form& start = app::ShowStartWindow();
  platform::driving::Click(start, GetParam().button);
  platform::driving::ProcessEvents();

  const std::vector<platform::Form*> left = platform::LoadedForms();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(platform::driving::Traits(*left.front()).caption, GetParam().workWindowCaption);
  EXPECT_TRUE(platform::driving::TakeShownMessageBoxes().empty());

  EXPECT_TRUE(
      platform::driving::RunEventLoop([&] { platform::driving::RequestClose(*left.front()); }));
  EXPECT_TRUE(platform::LoadedForms().empty());
}

// Runs the test once per button, with PrintTo naming each case by its button.
INSTANTIATE_TEST_SUITE_P(BothChoices, StartWindowChoice,
                         testing::Values(Choice{kCommand1, u"Generate From Folder"},
                                         Choice{kCommand2, u"Manual Dat Creation"}));

// Closing the chooser directly must also end the event loop with nothing left loaded.
TEST(StartWindow, ClosedWithoutAChoiceEndsTheRun) {
  platform::Form& start = app::ShowStartWindow();
  EXPECT_TRUE(platform::driving::RunEventLoop([&] { platform::driving::RequestClose(start); }));
  EXPECT_TRUE(platform::LoadedForms().empty());
}

}  // namespace
