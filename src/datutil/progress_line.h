#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "datutil/scan.h"

namespace datutil {

// What the progress line says: archives done of all, the speed, and the time left.
std::string ProgressText(const ScanProgress& progress, std::chrono::milliseconds elapsed);

// Rewrites one line in place on a terminal, a few times a second at most.
class ProgressLine {
 public:
  explicit ProgressLine(std::function<void(std::string_view)> write);

  void show(const ScanProgress& progress);
  // Ends the line, so that what follows starts on a line of its own.
  void finish();

 private:
  std::function<void(std::string_view)> write_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastShown_;
  std::size_t shownLength_ = 0;
};

}  // namespace datutil
