/*
 * Fills a byte span from getrandom, retrying on EINTR and throwing std::system_error on any other
 * failure.
 */
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace platform {

void FillWithRandomBytes(std::span<unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = getrandom(bytes.data(), bytes.size(), 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    // A short read leaves the rest of the span for the next call.
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

}  // namespace platform
