#pragma once

// The label texts that the test driver heard announced to assistive tools, on every backend;
// TakeAnnouncements() in driving.h hands them out.

#include <string>

namespace platform::driving {

void RecordAnnouncement(std::u16string text);

}  // namespace platform::driving
