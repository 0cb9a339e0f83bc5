#include "platform/qt/progress_bar.h"

#include <algorithm>

namespace platform {

// It starts empty, out of 100, as a Windows progress bar does.
QtProgressBar::QtProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(0, 100);
  setValue(0);
}

// A range of 0 to 0 is the toolkit's busy bar. A value past the end would be ignored, so it
// fills the bar instead.
void QtProgressBar::setProgress(int value, int maximum) {
  setRange(0, std::max(maximum, 0));
  setValue(maximum > 0 ? std::clamp(value, 0, maximum) : 0);
}

}  // namespace platform
