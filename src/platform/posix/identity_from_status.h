/*
 * Builds a file identity from a stat result's device and inode, widened to 64 bits.
 */
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/file_identity.h"

namespace platform {

inline FileIdentity IdentityFromStatus(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace platform
