#pragma once

// What the test driver keeps of the message boxes it answers, on every backend: the answers set
// for boxes to come and the boxes shown since they were last taken (see driving.h).

#include <cstddef>

#include "testing/driving.h"

namespace platform::driving {

// Records a box that came up, its buttons' captions as the box shows them, and returns the
// index of the button to press: the one of the next answer set, without access keys' "&", or
// else the first.
std::size_t RecordAndChooseAnswer(ShownMessageBox box);

}  // namespace platform::driving
