/*
 * Formats the scan's progress and redraws it on one console line. ProgressText builds "done/total
 * archives", adding a speed and a time left when bytes and time allow. ProgressLine::show redraws
 * at most every 200 ms, except when all archives are done, rewriting the line after a carriage
 * return. It measures elapsed time from start_ and keeps the last drawn length so a shorter line
 * blanks out the rest. finish ends the line with a line break once anything has been shown.
 */
#include "datutil/progress_line.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace datutil {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// Minutes and seconds with no hours: 125 gives "2:05" and 3725 gives "62:05".
std::string Duration(std::uint64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

}  // namespace

std::string ProgressText(const ScanProgress& progress, std::chrono::milliseconds elapsed) {
  std::string text = std::to_string(progress.archivesDone) + "/" +
                     std::to_string(progress.archivesTotal) + " archives";
  // Without elapsed time or any bytes done there is no speed to divide by, so only the count is
  // shown.
  if (elapsed.count() <= 0 || progress.bytesDone == 0) return text;
  // Example: 50,000,000 bytes in 2000 ms give 25,000,000 B/s, shown as "25.0 MB/s" in decimal
  // megabytes.
  const double bytesPerSecond =
      static_cast<double>(progress.bytesDone) * 1000.0 / static_cast<double>(elapsed.count());
  char speed[32];
  std::snprintf(speed, sizeof speed, ", %.1f MB/s", bytesPerSecond / 1e6);
  text += speed;
  // The estimate is skipped when the total is below what is done, which would wrap the unsigned
  // subtraction. Example: 100e6 total, 50e6 done at 25e6 B/s gives 2 s, shown as "0:02 left".
  if (progress.bytesTotal >= progress.bytesDone) {
    const double secondsLeft =
        static_cast<double>(progress.bytesTotal - progress.bytesDone) / bytesPerSecond;
    text += ", " + Duration(static_cast<std::uint64_t>(std::llround(secondsLeft))) + " left";
  }
  return text;
}

ProgressLine::ProgressLine(std::function<void(std::string_view)> write)
    : write_(std::move(write)) {}

void ProgressLine::show(const ScanProgress& progress) {
  const auto now = std::chrono::steady_clock::now();
  // The final state is always drawn, however soon after the last redraw.
  const bool last = progress.archivesDone == progress.archivesTotal;
  if (!last && now - lastShown_ < kRedrawInterval) return;
  lastShown_ = now;
  std::string line =
      ProgressText(progress, std::chrono::duration_cast<std::chrono::milliseconds>(now - start_));
  const std::size_t length = line.size();
  // Blanks over what is left of a longer line before; not every console knows erase codes.
  if (length < shownLength_) line.append(shownLength_ - length, ' ');
  // The unpadded length is kept, so the padding does not grow from one line to the next.
  shownLength_ = length;
  write_("\r" + line);
}

void ProgressLine::finish() {
  // The line break is written only if a line was drawn. Resetting shownLength_ lets the next show
  // start a fresh line with no padding.
  if (shownLength_ > 0) write_("\n");
  shownLength_ = 0;
}

}  // namespace datutil
