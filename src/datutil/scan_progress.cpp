/*
 * Counts a scan's progress for the caller's function: the constructor sums the jobs' bytes and
 * reports the totals once, then each add grows the counts under a lock and reports again.
 */
#include "datutil/scan_progress.h"

#include <algorithm>

namespace datutil {

ProgressReporter::ProgressReporter(const std::function<void(const ScanProgress&)>& onProgress,
                                   const std::vector<Job>& jobs)
    : onProgress_(onProgress) {
  progress_.archivesTotal = jobs.size();
  for (const Job& job : jobs) progress_.bytesTotal += job.bytes;
  if (onProgress_) onProgress_(progress_);
}

void ProgressReporter::add(std::uint64_t bytes, bool jobDone) {
  if (!onProgress_) return;
  const std::lock_guard lock(mutex_);
  // Capped at the total, so bytesDone never passes bytesTotal.
  progress_.bytesDone = std::min(progress_.bytesDone + bytes, progress_.bytesTotal);
  if (jobDone) ++progress_.archivesDone;
  onProgress_(progress_);
}

}  // namespace datutil
