#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// Caps the size of files this process writes while it lives, so a write fails part-way
// as on a full disk. The application already ignores the signal that would end it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes);
  // Restores the previous limit; Windows has none to restore.
  ~FileSizeLimit();  // NOLINT(performance-trivially-destructible)
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long previousLimit_ = 0;
};

// Whether FileSizeLimit takes effect: Windows has no per-process cap on file sizes.
bool CanLimitFileSize();

// Runs the action in a child process and, unless it has ended by then, ends it with SIGKILL
// once the delay has passed, as a crash or a kill from outside would. Returns whether the
// child was killed before the action was done.
bool RunKilledAfter(const std::function<void()>& action, std::chrono::microseconds delay);

// The superuser is not stopped by permissions, so tests of them cannot fail for it.
bool IsSuperuser();

// Whether taking write permission away from a folder stops this process writing into it: not
// for the superuser, and not on Windows, where a folder's read-only flag only marks it.
bool ReadOnlyFoldersStopWrites();

// Special files in place of a list, which must be neither read nor replaced. Each returns
// whether it could be made: Windows has neither in a folder, and a user without the right, or
// a container that forbids it, may not make a device node.
bool MakeFifo(const std::string& path);
// A character device with the numbers of /dev/null, so that a write to it would harm nothing.
bool MakeNullDevice(const std::string& path);
// A symlink to one of the system's devices, such as "/dev/zero".
bool LinkToSystemDevice(const std::string& path, const std::string& device);

}  // namespace platform
