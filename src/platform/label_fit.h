#pragma once

#include <functional>

namespace platform {

struct LabelSize {
  int width = 0;
  int height = 0;
  bool operator==(const LabelSize&) const = default;
};

// How the toolkit that draws a label measures its text.
struct LabelMeasures {
  std::function<LabelSize()> oneLine;
  std::function<int(int width)> heightOfLines;  // wrapped at word breaks within the width
};

// The size a label takes whenever its text is set: a wrapping label keeps its width and takes
// the height of its lines; any other takes the size of its one line, narrower or wider.
LabelSize FittedLabelSize(bool wraps, int width, const LabelMeasures& measures);

}  // namespace platform
