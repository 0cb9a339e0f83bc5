/*
 * Throws std::out_of_range with the message "no KIND NAME" for a control lookup that found
 * nothing.
 */
#include "platform/control_lookup.h"

#include <stdexcept>
#include <string>

namespace platform {

void ThrowNoSuchControl(std::string_view kind, std::string_view name) {
  throw std::out_of_range("no " + std::string(kind) + " " + std::string(name));
}

}  // namespace platform
