#pragma once

#include <atomic>

namespace datutil {

// A request to end the run before its end: from a signal, or from DatDesk over the channel.
// The run polls it, the scan too, and ends at the next point where it leaves nothing behind:
// the old dat whole and no hidden file beside it.
class StopRequest {
 public:
  // From any thread but a signal handler; the first request's status is the one kept.
  void request(int exitStatus) {
    int expected = kNotRequested;
    exitStatus_.compare_exchange_strong(expected, exitStatus);
  }
  bool requested() const { return exitStatus_.load() != kNotRequested; }
  int exitStatus() const { return exitStatus_.load(); }

 private:
  static constexpr int kNotRequested = -1;
  std::atomic<int> exitStatus_{kNotRequested};
};

}  // namespace datutil
