/*
 * Identifies a file by the device and inode numbers that stat reports, following links, or gives
 * nothing when stat fails; NameOneFile compares two paths only as written.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

#include "platform/posix/identity_from_status.h"

namespace platform {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityFromStatus(status);
}

bool NameOneFile(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

}  // namespace platform
