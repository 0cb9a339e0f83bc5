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

}  // namespace platform
