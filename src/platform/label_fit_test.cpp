#include "platform/label_fit.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A text 300 pixels long on one line of 20, wrapping into as many lines as the width needs.
constexpr int kTextWidth = 300;
constexpr int kLineHeight = 20;

const LabelMeasures kMeasures{
    [] {
      return LabelSize{kTextWidth, kLineHeight};
    },
    [](int width) { return kLineHeight * ((kTextWidth + width - 1) / width); },
};

TEST(LabelFitTest, AWrappingLabelKeepsItsWidthAndOtherLabelsTakeTheirOneLine) {
  const struct {
    const char* what;
    bool wraps;
    int width;
    LabelSize fitted;
  } cases[] = {
      {"one line, narrower than its text", false, 100, {kTextWidth, kLineHeight}},
      {"one line, wider than its text", false, 500, {kTextWidth, kLineHeight}},
      {"wrapping onto three lines", true, 100, {100, 3 * kLineHeight}},
      {"wrapping, wider than its text", true, 500, {500, kLineHeight}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FittedLabelSize(test.wraps, test.width, kMeasures), test.fitted) << test.what;
  }
}

}  // namespace
}  // namespace platform
