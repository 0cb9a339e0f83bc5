#pragma once

#include <cmath>

namespace platform {

// Layouts are in twips; the toolkit's device-independent pixels are 1/96 inch, and it
// scales those itself on screens of higher density.
inline int TwipsToPixels(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

}  // namespace platform
