#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Samples that the benchmarks take along the way, for the targets to compare at the end.
void Record(const std::string& figure, size_t entries, double value);

// The median of the samples, or 0 when there are none.
double Median(const std::string& figure, size_t entries);

}  // namespace bench
