#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "datutil/scan.h"
#include "datutil/scan_job.h"
#include "datutil/scan_progress.h"

namespace datutil {

// Each thread takes the next game not yet taken; its outcome lands in that game's own slot,
// so the result never depends on which thread finishes first. There is one thread a core while
// the games come from the system's cache. Once a read waits for the disk in a scan that
// computes no further digest, more threads join: such a scan waits on the disk, not on the
// processor, and a disk serves many reads in flight faster than one a core.
class ReadingThreads {
 public:
  ReadingThreads(const std::vector<Job>& jobs, const ScanOptions& options);

  // The outcome of each job, in the jobs' order; after a stop, those not read are empty.
  std::vector<Outcome> run();

 private:
  void work();
  void startUpTo(std::size_t count);
  void joinAll();

  const std::vector<Job>& jobs_;
  const ScanOptions& options_;
  std::vector<Outcome> outcomes_;
  ProgressReporter progress_;
  // Until threads are added for the disk, and only in a scan that may add them.
  std::atomic<bool> watchForDisk_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::size_t started_ = 0;  // beside the calling thread
};

}  // namespace datutil
