#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Samples that the benchmarks take along the way, for the targets to compare at the end.
void Record(const std::string& figure, size_t entries, double value);

// The median of the samples, or 0 when there are none.
double Median(const std::string& figure, size_t entries);

// One line a target: what is measured, the figures it comes from, the ratio, and whether the
// ratio meets the target. A target of 0 shows the ratio only, for comparison.
void PrintTarget(const std::string& what, const std::string& figures, double ratio, double target,
                 const char* unit = "x");

// The same for what a change adds, held to a bound: a figure at or below zero meets it too.
void PrintAddedAtMost(const std::string& what, const std::string& figures, double added,
                      double bound, const char* unit);

// Says whether every target printed was met, and returns the program's exit status for it.
int PrintVerdict();

}  // namespace bench
