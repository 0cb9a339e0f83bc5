#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildRun {
  double seconds = 0;        // from the start of the process to its end
  std::string output;        // what it printed
  double peakKilobytes = 0;  // its peak resident memory
};

// Runs a program to its end; throws if it cannot be started or does not end well.
ChildRun RunChild(const std::vector<std::string>& arguments);

}  // namespace bench
