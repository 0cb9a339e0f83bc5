#pragma once

#include <cstddef>

namespace bench {

// The most resident memory this process has held so far (VmHWM), in kB.
size_t PeakResidentKilobytes();

}  // namespace bench
