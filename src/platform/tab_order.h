#pragma once

#include <vector>

#include "platform/form_design.h"

namespace platform {

// The form's controls by their tab index, as the designer numbered them; controls of one index
// keep the order in which the design lists them. Labels and progress bars are in it too: they
// take no focus, but a backend may place them by it.
std::vector<const ControlDesign*> InTabOrder(const FormDesign& design);

}  // namespace platform
