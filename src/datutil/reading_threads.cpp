#include "datutil/reading_threads.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "datutil/game_reader.h"

namespace datutil {
namespace {

constexpr std::size_t kThreadsWhileWaitingOnDisk = 32;

}  // namespace

ReadingThreads::ReadingThreads(const std::vector<Job>& jobs, const ScanOptions& options)
    : jobs_(jobs),
      options_(options),
      outcomes_(jobs.size()),
      progress_(options.onProgress, jobs),
      watchForDisk_(options.extraDigest == ExtraDigest::kNone) {}

std::vector<Outcome> ReadingThreads::run() {
  startUpTo(std::max(1u, std::thread::hardware_concurrency()) - 1);
  work();
  joinAll();
  return std::move(outcomes_);
}

void ReadingThreads::work() {
  GameReader reader(options_, progress_, watchForDisk_);
  for (std::size_t index = next_++; index < jobs_.size(); index = next_++) {
    if (options_.stopRequested && options_.stopRequested()) return;
    try {
      outcomes_[index] = reader.read(jobs_[index]);
    } catch (const ScanStopped&) {
      return;
    } catch (const std::exception& exception) {
      outcomes_[index] = {std::nullopt, {MakeFinding(jobs_[index].path, exception.what(), true)}};
    }
    if (reader.waitedOnDisk() && watchForDisk_.exchange(false)) {
      startUpTo(kThreadsWhileWaitingOnDisk - 1);
    }
  }
}

// Starts threads until there are count beside the calling one, and no more than games.
void ReadingThreads::startUpTo(std::size_t count) {
  const std::lock_guard lock(mutex_);
  try {
    while (started_ < count && started_ + 1 < jobs_.size()) {
      threads_.emplace_back([this] { work(); });
      ++started_;
    }
  } catch (const std::system_error&) {
    // More threads only make the scan faster; the ones running finish it.
  }
}

// Threads may start others while they run, so joining goes on until none is left.
void ReadingThreads::joinAll() {
  while (true) {
    std::vector<std::thread> running;
    {
      const std::lock_guard lock(mutex_);
      running.swap(threads_);
    }
    if (running.empty()) return;
    for (std::thread& thread : running) thread.join();
  }
}

}  // namespace datutil
