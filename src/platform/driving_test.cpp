/*
 * Loads one form holding eleven controls of four kinds. It then checks driving::IsTextClipped on
 * each control against whether its rectangle leaves room for its text.
 */
#include "platform/driving.h"

#include <gtest/gtest.h>

#include "platform/form.h"
#include "platform/form_design.h"

namespace {

namespace driving = platform::driving;
using platform::ControlKind;

// The clipping check that the layout tests lean on, shown failing on controls made too small
// for their text and passing on the same text given room.
TEST(IsTextClipped, FailsOnEachKindOfControlTooSmallForItsText) {
  // Most failing cases share their kind and text with a passing case, so the rectangle decides.
  // For CutLabel, the halved width decides.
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
    // Rows are added after LoadForm, and only where a case gives one.
    if (!control.row.empty()) form.listBox(control.name).addItem(control.row);
  }
  // CutLabel is loaded with the same rectangle size as Label. Only this halving, done before the
  // form is shown, makes it clipped.
  driving::HalveWidth(form, "CutLabel");
  form.show();
  // Events are processed before any control is measured, so the checks see the form as shown.
  driving::ProcessEvents();

  for (const auto& control : cases) {
    EXPECT_EQ(driving::IsTextClipped(form, control.name), control.clipped) << control.name;
  }
  form.unload();
  driving::ProcessEvents();
}

}  // namespace
