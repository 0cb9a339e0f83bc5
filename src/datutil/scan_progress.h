#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "datutil/scan.h"
#include "datutil/scan_job.h"

namespace datutil {

// Tells the caller's progress function, one call at a time; the first tells the totals.
class ProgressReporter {
 public:
  ProgressReporter(const std::function<void(const ScanProgress&)>& onProgress,
                   const std::vector<Job>& jobs);

  // Bytes read since the last call, and whether a job is done with them; from any thread.
  void add(std::uint64_t bytes, bool jobDone);

 private:
  const std::function<void(const ScanProgress&)>& onProgress_;
  std::mutex mutex_;
  ScanProgress progress_;
};

}  // namespace datutil
