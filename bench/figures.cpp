#include "figures.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace bench {
namespace {

std::map<std::pair<std::string, size_t>, std::vector<double>>& Samples() {
  static std::map<std::pair<std::string, size_t>, std::vector<double>> samples;
  return samples;
}

}  // namespace

void Record(const std::string& figure, size_t entries, double value) {
  Samples()[{figure, entries}].push_back(value);
}

double Median(const std::string& figure, size_t entries) {
  auto found = Samples().find({figure, entries});
  if (found == Samples().end() || found->second.empty()) return 0;
  std::vector<double> values = found->second;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace bench
