/*
 * Picks a label's size from the toolkit's measures, by whether it wraps.
 */
#include "platform/label_fit.h"

namespace platform {

LabelSize FittedLabelSize(bool wraps, int width, const LabelMeasures& measures) {
  if (wraps) return {width, measures.heightOfLines(width)};
  return measures.oneLine();
}

}  // namespace platform
