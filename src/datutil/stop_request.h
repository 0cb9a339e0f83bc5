#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace datutil {

// A request to end the run before its end: from a signal, or from DatDesk over a channel of its
// own. The run polls it and ends at the next point where it leaves nothing behind: the old dat
// whole and no hidden file beside it. It lives until the process ends, since work left running
// after a stop still tells it when it is done.
class StopRequest {
 public:
  // From any thread but a signal handler; the first request's status is the one kept.
  void request(int exitStatus);
  bool requested() const { return exitStatus_.load() != kNotRequested; }
  int exitStatus() const { return exitStatus_.load(); }

  // Runs work on a thread of its own and waits until it is done or a stop is requested,
  // whichever comes first. Returns whether the work was done; when a stop came first, the
  // work runs on, and whatever it holds must be its own until the process ends. An exception
  // from the work is thrown again here.
  bool runUnlessStopped(std::function<void()> work);

 private:
  static constexpr int kNotRequested = -1;
  std::atomic<int> exitStatus_{kNotRequested};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace datutil
