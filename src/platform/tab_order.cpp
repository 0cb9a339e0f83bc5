/*
 * A stable sort of pointers into design.controls by tabIndex keeps the listed order on ties; the
 * pointers stay valid while those controls do.
 */
#include "platform/tab_order.h"

#include <algorithm>

namespace platform {

std::vector<const ControlDesign*> InTabOrder(const FormDesign& design) {
  std::vector<const ControlDesign*> ordered;
  for (const ControlDesign& control : design.controls) ordered.push_back(&control);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto* a, const auto* b) { return a->tabIndex < b->tabIndex; });
  return ordered;
}

}  // namespace platform
