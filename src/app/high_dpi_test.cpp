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

constexpr int kScale = 2;

int DevicePixels(int twips) { return kScale * static_cast<int>(std::lround(twips / 15.0)); }

struct Placed {
  const char* name;
  platform::TwipsRect twips;  // as designed; a label's size follows its text instead
};

void ExpectScaledAndUnclipped(platform::Form& form, const std::vector<Placed>& controls) {
  for (const Placed& control : controls) {
    const driving::PixelRect place = driving::DeviceRect(form, control.name);
    EXPECT_EQ(place.left, DevicePixels(control.twips.left)) << control.name;
    EXPECT_EQ(place.top, DevicePixels(control.twips.top)) << control.name;
    if (control.twips.width > 0) {
      EXPECT_EQ(place.width, DevicePixels(control.twips.width)) << control.name;
      EXPECT_EQ(place.height, DevicePixels(control.twips.height)) << control.name;
    }
    EXPECT_FALSE(driving::IsTextClipped(form, control.name)) << control.name;
  }
}

TEST(HighDpi, Chooser) {
  ExpectScaledAndUnclipped(app::ShowStartWindow(), {{"Label1", {720, 240}},
                                                    {"Command1", {240, 840, 1692, 492}},
                                                    {"Command2", {2760, 840, 1692, 492}},
                                                    {"Label2", {0, 1440}},
                                                    {"Label3", {2640, 1440}}});
}

TEST(HighDpi, GenerationWindow) {
  ExpectScaledAndUnclipped(generate::ShowFolderWindow(), {{"EName", {120, 240, 3252, 288}},
                                                          {"Command1", {120, 1800, 972, 372}},
                                                          {"EDesc", {120, 840, 3252, 288}},
                                                          {"Label1", {120, 0}},
                                                          {"DAuthor", {120, 1440, 3252, 288}},
                                                          {"Label2", {120, 600}},
                                                          {"Label3", {120, 1200}}});
}

TEST(HighDpi, ListEditor) {
  const platform::TempFolder folder;
  const platform::WorkingDirectory workingDirectory(folder.path());
  ExpectScaledAndUnclipped(customlist::ShowCustomWindow(),
                           {{"Emulator(0)", {120, 0}},          {"Emu", {120, 240, 4932, 288}},
                            {"Emulator(1)", {120, 600}},        {"Desc", {120, 840, 4932, 288}},
                            {"Emulator(2)", {120, 1200}},       {"Emulator(3)", {1320, 1200}},
                            {"Emulator(4)", {2520, 1200}},      {"Emulator(5)", {3720, 1200}},
                            {"Rom", {120, 1440, 972, 288}},     {"Clone", {1320, 1440, 972, 288}},
                            {"Year", {2520, 1440, 972, 288}},   {"Ver", {3720, 1440, 972, 288}},
                            {"Emulator(6)", {120, 1800}},       {"Emulator(7)", {2880, 1800}},
                            {"Manu", {120, 2040, 2532, 288}},   {"Cat", {2880, 2040, 2172, 288}},
                            {"Add", {480, 2520, 972, 252}},     {"Delete", {2160, 2520, 972, 252}},
                            {"Save", {3840, 2520, 972, 252}},   {"Emulator(8)", {120, 2880}},
                            {"UserDat", {120, 3120, 4932, 816}}});
}

}  // namespace
