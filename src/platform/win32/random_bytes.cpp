/*
 * Fills a buffer from the system's preferred random generator, and throws std::system_error if
 * BCryptGenRandom fails.
 */
#include "platform/random_bytes.h"

#include <windows.h>
// bcrypt.h needs windows.h first.
#include <bcrypt.h>

#include <system_error>

namespace platform {

void FillWithRandomBytes(std::span<unsigned char> bytes) {
  const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // A negative NTSTATUS is an error. Success and informational codes are zero or positive.
  if (status < 0) {
    throw std::system_error(static_cast<int>(status), std::system_category(), "BCryptGenRandom");
  }
}

}  // namespace platform
