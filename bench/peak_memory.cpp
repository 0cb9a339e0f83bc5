/*
 * Scans /proc/self/status word by word for VmHWM: and reads the number after it; gives 0 if it is
 * absent.
 */
#include "peak_memory.h"

#include <fstream>
#include <string>

namespace bench {

size_t PeakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    if (field == "VmHWM:") {
      size_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return 0;
}

}  // namespace bench
