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
  ~FileSizeLimit();  // restores the previous limit
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long previousLimit_ = 0;
};

// Runs the action in a child process and, unless it has ended by then, ends it with SIGKILL
// once the delay has passed, as a crash or a kill from outside would. Returns whether the
// child was killed before the action was done.
bool RunKilledAfter(const std::function<void()>& action, std::chrono::microseconds delay);

// Whether this process passes over file permissions, as the superuser does, so that tests of
// them cannot fail for it. A superuser's process that has given up that power is stopped by
// them like any other.
bool IsSuperuser();

}  // namespace platform
