// On a screen of twice the usual density (run with QT_SCALE_FACTOR=2, as ctest does) every
// window keeps the proportions its designer gave it in twips, and no text is cut off.

#include <gtest/gtest.h>

#include <cmath>

#include "app/start_window.h"
#include "customlist/custom_window.h"
#include "generate/folder_window.h"
#include "platform/form.h"
#include "testing/driving.h"
#include "testing/temp_folder.h"

namespace {

namespace driving = platform::driving;

// Device pixels per logical pixel. It must equal the QT_SCALE_FACTOR the test runs under, or every
// position check fails.
constexpr int kScale = 2;

// Twips become logical pixels at 15 per pixel and are rounded to the nearest before being
// multiplied, so every result is even. For example, 1692 twips gives 112.8, rounded to 113, then
// 226, and 240 twips gives 16, then 32.
int DevicePixels(int twips) { return kScale * static_cast<int>(std::lround(twips / 15.0)); }

// One control to check: its name on the form and where its design puts it.
struct Placed {
  const char* name;
  platform::TwipsRect twips;  // as designed; a label's size follows its text instead
};

// Compares each listed control's device rectangle with its designed twips and checks that none of
// its text is clipped; each failure names the control. Sizes are compared only when the width is
// positive, so a label given as two values, such as {720, 240}, is checked for position alone.
void ExpectScaledAndUnclipped(platform::Form& form, const std::vector<Placed>& controls) {
  for (const Placed& control : controls) {
    const driving::PixelRect place = driving::DeviceRect(form, control.name);
    EXPECT_EQ(place.left, DevicePixels(control.twips.left)) << control.name;
    EXPECT_EQ(place.top, DevicePixels(control.twips.top)) << control.name;
    if (control.twips.width > 0) {
      EXPECT_EQ(place.width, DevicePixels(control.twips.width)) << control.name;
      EXPECT_EQ(place.height, DevicePixels(control.twips.height)) << control.name;
    }
    // Clipping is checked for labels too, whose size the twips do not fix.
    EXPECT_FALSE(driving::IsTextClipped(form, control.name)) << control.name;
  }
}

// These rectangles repeat the chooser's design table, so a change there must be made here as well.
TEST(HighDpi, Chooser) {
  ExpectScaledAndUnclipped(app::ShowStartWindow(),
                           {{app::start_controls::kLabel1, {720, 240}},
                            {app::start_controls::kCommand1, {240, 840, 1692, 492}},
                            {app::start_controls::kCommand2, {2760, 840, 1692, 492}},
                            {app::start_controls::kLabel2, {0, 1440}},
                            {app::start_controls::kLabel3, {2640, 1440}}});
}

TEST(HighDpi, GenerationWindow) {
  ExpectScaledAndUnclipped(generate::ShowFolderWindow(),
                           {{generate::folder_controls::kEName, {120, 240, 3252, 288}},
                            {generate::folder_controls::kCommand1, {120, 1800, 972, 372}},
                            {generate::folder_controls::kEDesc, {120, 840, 3252, 288}},
                            {generate::folder_controls::kLabel1, {120, 0}},
                            {generate::folder_controls::kDAuthor, {120, 1440, 3252, 288}},
                            {generate::folder_controls::kLabel2, {120, 600}},
                            {generate::folder_controls::kLabel3, {120, 1200}}});
}

// The editor reads custom.lst from the working directory when it is shown, so the test runs in an
// empty temporary folder.
TEST(HighDpi, ListEditor) {
  const platform::TempFolder folder;
  const platform::WorkingDirectory workingDirectory(folder.path());
  // The list holds every control of the editor's design, in the design's order, including the
  // disabled Emulator box.
  ExpectScaledAndUnclipped(customlist::ShowCustomWindow(),
                           {{customlist::controls::kEmulator[0], {120, 0}},
                            {customlist::controls::kEmu, {120, 240, 4932, 288}},
                            {customlist::controls::kEmulator[1], {120, 600}},
                            {customlist::controls::kDesc, {120, 840, 4932, 288}},
                            {customlist::controls::kEmulator[2], {120, 1200}},
                            {customlist::controls::kEmulator[3], {1320, 1200}},
                            {customlist::controls::kEmulator[4], {2520, 1200}},
                            {customlist::controls::kEmulator[5], {3720, 1200}},
                            {customlist::controls::kRom, {120, 1440, 972, 288}},
                            {customlist::controls::kClone, {1320, 1440, 972, 288}},
                            {customlist::controls::kYear, {2520, 1440, 972, 288}},
                            {customlist::controls::kVer, {3720, 1440, 972, 288}},
                            {customlist::controls::kEmulator[6], {120, 1800}},
                            {customlist::controls::kEmulator[7], {2880, 1800}},
                            {customlist::controls::kManu, {120, 2040, 2532, 288}},
                            {customlist::controls::kCat, {2880, 2040, 2172, 288}},
                            {customlist::controls::kAdd, {480, 2520, 972, 252}},
                            {customlist::controls::kDelete, {2160, 2520, 972, 252}},
                            {customlist::controls::kSave, {3840, 2520, 972, 252}},
                            {customlist::controls::kEmulator[8], {120, 2880}},
                            {customlist::controls::kUserDat, {120, 3120, 4932, 816}}});
}

}  // namespace
