#pragma once

#include <span>

namespace platform {

// Fills the bytes from the system's random source, which is seeded once the system has started
// and cannot be guessed from outside; throws std::system_error where the system gives none.
void FillWithRandomBytes(std::span<unsigned char> bytes);

}  // namespace platform
