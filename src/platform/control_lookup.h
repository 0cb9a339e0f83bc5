#pragma once

#include <string_view>

namespace platform {

// Code reaches a form's controls by the names their design gave them; a name that no control of
// the kind asked for has is a fault of that code, thrown as std::out_of_range.
[[noreturn]] void ThrowNoSuchControl(std::string_view kind, std::string_view name);

// The control found, or the fault of asking for it: "no list box names", say.
template <class Found>
Found& FoundOrThrow(Found* found, std::string_view kind, std::string_view name) {
  if (!found) ThrowNoSuchControl(kind, name);
  return *found;
}

// The control of this name in a form's map of owned controls, or nullptr.
template <class Controls>
auto* FindControl(const Controls& controls, std::string_view name) {
  auto found = controls.find(name);
  return found == controls.end() ? nullptr : found->second.get();
}

}  // namespace platform
