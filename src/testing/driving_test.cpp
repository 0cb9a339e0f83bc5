/*
 * Checks the driving helpers against real forms built from designs: tab order and access keys
 * around a hidden button, what a progress bar reports, which text changes are announced, and
 * whether the clipping check tells cut text from text with room. Each test loads and shows a form,
 * drives it, and ends with unload followed by ProcessEvents, so the deferred unload runs before
 * the next test.
 */
#include "testing/driving.h"

#include <gtest/gtest.h>

#include "platform/form.h"
#include "platform/form_design.h"

namespace {

namespace driving = platform::driving;
using driving::Key;
using platform::ControlKind;

// A form of the kinds the generation window shows while a tool runs: a bar, a status line,
// and a button that stays hidden until the run ends.
platform::FormDesign RunDesign() {
  // The "Open" button sits at the same left and top as "Bar", so it takes the bar's place once
  // shown; "Status" has no size, as a label sizes itself to its text.
  platform::FormDesign design{u"Run", 4152, 2940};
  design.controls = {
      {"Name", ControlKind::TextBox, u"", {120, 240, 3252, 288}, 0},
      {"Start", ControlKind::CommandButton, u"&Start", {120, 1800, 972, 372}, 1},
      {"Bar", ControlKind::ProgressBar, u"Progress", {1212, 1800, 1320, 372}, 2},
      {"Open", ControlKind::CommandButton, u"Open &Folder", {1212, 1800, 1080, 372}, 3},
      {"Status", ControlKind::Label, u"", {120, 2280, 0, 0}, 4},
  };
  // Hidden from the start, which the hidden-control test relies on.
  design.controls[3].visible = false;
  return design;
}

// Records the focused control before each Tab, so the list starts where focus already is and has
// exactly count entries.
std::vector<std::string> TabStops(platform::Form& form, int count) {
  std::vector<std::string> stops;
  for (int i = 0; i < count; ++i) {
    stops.push_back(driving::FocusedControl(form));
    driving::PressKey(form, Key::Tab);
  }
  return stops;
}

TEST(HiddenControl, IsLeftOutOfTheTabOrderAndItsAccessKeyUntilShownAgain) {
  platform::Form& form = platform::LoadForm(RunDesign());
  int opened = 0;
  form.control("Open").onClick([&opened] { ++opened; });
  form.show();
  using Stops = std::vector<std::string>;

  EXPECT_FALSE(driving::IsVisible(form, "Open"));
  // Three stops wrap from Start back to Name: neither the bar nor the hidden "Open" is a stop.
  EXPECT_EQ(TabStops(form, 3), (Stops{"Name", "Start", "Name"}));
  // 'f' is the access key of "Open &Folder"; while the button is hidden, pressing it must not
  // click.
  driving::PressAccessKey(form, 'f');
  EXPECT_EQ(opened, 0);

  form.control("Open").setVisible(true);
  EXPECT_TRUE(driving::IsVisible(form, "Open"));
  // The earlier three Tabs went Name, Start, Name, Start, so focus now starts on Start, and "Open"
  // joins the order after it.
  EXPECT_EQ(TabStops(form, 4), (Stops{"Start", "Open", "Name", "Start"}));
  driving::PressAccessKey(form, 'f');
  EXPECT_EQ(opened, 1);

  // Hidden while it has the focus, it hands the focus on, so the keyboard keeps working.
  form.control("Open").setFocus();
  form.control("Open").setVisible(false);
  // Focus moves to the next stop after "Open", which wraps round to "Name".
  EXPECT_EQ(driving::FocusedControl(form), "Name");
  form.unload();
  driving::ProcessEvents();
}

TEST(ProgressBar, ShowsTheProgressSetOrMovesWithoutAnEndAndIsNamedByItsText) {
  platform::Form& form = platform::LoadForm(RunDesign());
  form.show();
  EXPECT_EQ(driving::AccessibleName(form, "Bar"), u"Progress");
  EXPECT_EQ(form.control("Bar").text(), u"Progress");
  // Before any setProgress call the bar reports 0 of 100.
  EXPECT_EQ(driving::ProgressOf(form, "Bar"), (driving::Progress{0, 100}));

  // A value past the maximum is shown as full (9 of 8 gives 8 of 8); a maximum of 0 means no end
  // is known, so 5 of 0 shows 0 of 0; the last case shows a known end coming back.
  const struct {
    int value;
    int maximum;
    driving::Progress shown;
  } cases[] = {
      {3, 8, {3, 8}},   {8, 8, {8, 8}}, {9, 8, {8, 8}},  // past the end: full
      {5, 0, {0, 0}},                                    // no end known: busy
      {0, 11, {0, 11}},                                  // and back to a known end
  };
  for (const auto& set : cases) {
    form.progressBar("Bar").setProgress(set.value, set.maximum);
    EXPECT_EQ(driving::ProgressOf(form, "Bar"), set.shown) << set.value << " of " << set.maximum;
  }
  form.control("Bar").setVisible(false);
  EXPECT_FALSE(driving::IsVisible(form, "Bar"));
  form.unload();
  driving::ProcessEvents();
}

TEST(Label, AnnouncesEachNewTextOnceShown) {
  platform::Form& form = platform::LoadForm(RunDesign());
  // Set before the form is shown, so this text must never be announced.
  form.control("Status").setText(u"not yet on screen");
  form.show();
  driving::ProcessEvents();
  // Discards anything announced while the form came up, so the check below sees only the two
  // changes.
  driving::TakeAnnouncements();

  form.control("Status").setText(u"Scanning: 1 of 3");
  form.control("Status").setText(u"Written: sega.dat: 3 games, 5 ROMs");
  form.control("Start").setText(u"&Again");  // a button's caption is no announcement
  EXPECT_EQ(
      driving::TakeAnnouncements(),
      (std::vector<std::u16string>{u"Scanning: 1 of 3", u"Written: sega.dat: 3 games, 5 ROMs"}));
  // The previous call handed out every announcement, so nothing is left.
  EXPECT_TRUE(driving::TakeAnnouncements().empty());
  form.unload();
  driving::ProcessEvents();
}

// The clipping check that the layout tests lean on, shown failing on controls made too small
// for their text and passing on the same text given room.
TEST(IsTextClipped, FailsOnEachKindOfControlTooSmallForItsText) {
  // The same texts appear with and without room: for example, "Choose Folder for Dat Creation"
  // fits a 1692 by 492 button on two lines, but is cut at 200 twips high.
  const struct {
    const char* name;
    ControlKind kind;
    std::u16string text;
    platform::TwipsRect rect;
    std::u16string row;  // the list box's one entry
    bool clipped;
  } cases[] = {
      {"Label", ControlKind::Label, u"Game Category", {120, 120, 0, 0}, u"", false},
      {"CutLabel", ControlKind::Label, u"Game Category", {120, 480, 0, 0}, u"", true},
      {"Button", ControlKind::CommandButton, u"&Add", {120, 840, 972, 372}, u"", false},
      {"TwoLineButton",
       ControlKind::CommandButton,
       u"Choose Folder for Dat Creation",
       {1200, 840, 1692, 492},
       u"",
       false},
      {"NarrowButton", ControlKind::CommandButton, u"Generate", {120, 1440, 300, 372}, u"", true},
      {"LowButton",
       ControlKind::CommandButton,
       u"Choose Folder for Dat Creation",
       {1200, 1440, 972, 200},
       u"",
       true},
      {"List", ControlKind::ListBox, u"", {120, 2040, 4932, 816}, u"sf2|Street Fighter II", false},
      {"NarrowList",
       ControlKind::ListBox,
       u"",
       {120, 3000, 900, 816},
       u"sf2|Street Fighter II",
       true},
      {"LowList", ControlKind::ListBox, u"", {1200, 3000, 2000, 90}, u"sf2", true},
      {"Box", ControlKind::TextBox, u"Capcom", {120, 4000, 2000, 288}, u"", false},
      {"LowBox", ControlKind::TextBox, u"Capcom", {2400, 4000, 2000, 90}, u"", true},
  };
  platform::FormDesign design{u"Clipping", 5200, 4500};
  for (const auto& control : cases) {
    design.controls.push_back({control.name, control.kind, control.text, control.rect});
  }
  platform::Form& form = platform::LoadForm(design);
  for (const auto& control : cases) {
    // Only the list boxes have a row; the others are skipped because their row text is empty.
    if (!control.row.empty()) form.listBox(control.name).addItem(control.row);
  }
  // Halved before showing: a label sizes itself to its text, so "Label", with the same text, stays
  // whole.
  driving::HalveWidth(form, "CutLabel");
  form.show();
  driving::ProcessEvents();

  for (const auto& control : cases) {
    EXPECT_EQ(driving::IsTextClipped(form, control.name), control.clipped) << control.name;
  }
  form.unload();
  driving::ProcessEvents();
}

}  // namespace
