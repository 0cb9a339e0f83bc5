/*
 * Collects samples under a figure name and entry count, gives their median, and prints one line
 * per target. Both print functions count misses in a shared counter, so PrintVerdict reflects only
 * lines printed before it is called.
 */
#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace bench {
namespace {

// Built on first call, so Record works whichever static initializer runs first.
std::map<std::pair<std::string, size_t>, std::vector<double>>& Samples() {
  static std::map<std::pair<std::string, size_t>, std::vector<double>> samples;
  return samples;
}

// Never reset; it counts every miss since the process started.
int misses = 0;

}  // namespace

void Record(const std::string& figure, size_t entries, double value) {
  Samples()[{figure, entries}].push_back(value);
}

double Median(const std::string& figure, size_t entries) {
  auto found = Samples().find({figure, entries});
  if (found == Samples().end() || found->second.empty()) return 0;
  // Sorts a copy, so the recorded order is kept. For {3, 1, 4, 2} the sorted values are 1 2 3 4,
  // middle is 2, and the median is (2 + 3) / 2 = 2.5.
  std::vector<double> values = found->second;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintTarget(const std::string& what, const std::string& figures, double ratio, double target,
                 const char* unit) {
  std::printf("%-34s %-46s %8.2f%s", what.c_str(), figures.c_str(), ratio, unit);
  if (target == 0) {
    std::printf("\n");
    return;
  }
  // A ratio of 0, as Median gives with no samples, never meets a target.
  const bool meets = ratio > 0 && ratio <= target;
  if (!meets) ++misses;
  std::printf("  target <= %g%s  %s\n", target, unit, meets ? "meets" : "MISSES");
}

void PrintAddedAtMost(const std::string& what, const std::string& figures, double added,
                      double bound, const char* unit) {
  const bool meets = added <= bound;
  if (!meets) ++misses;
  std::printf("%-34s %-46s %8.2f%s  target <= %g%s  %s\n", what.c_str(), figures.c_str(), added,
              unit, bound, unit, meets ? "meets" : "MISSES");
}

int PrintVerdict() {
  std::printf("%s\n", misses == 0 ? "All targets met." : "Some targets missed.");
  return misses == 0 ? 0 : 1;
}

}  // namespace bench
