/*
 * Keeps the first stop request's exit status and wakes every thread waiting on the condition. Work
 * runs on a detached thread while the caller waits for it to finish or for a stop, and any
 * exception from the work is thrown again to the caller. WorkEnd is shared, so whichever thread
 * goes last still holds it.
 */
#include "datutil/stop_request.h"

#include <exception>
#include <memory>
#include <thread>
#include <utility>

namespace datutil {
namespace {

// What the working thread leaves, held by both threads, since either may be the last to go.
struct WorkEnd {
  bool done = false;
  std::exception_ptr exception;
};

}  // namespace

void StopRequest::request(int exitStatus) {
  {
    const std::lock_guard lock(mutex_);
    int expected = kNotRequested;
    // The exchange succeeds only while the status is still kNotRequested, so after 143 then 130
    // the status stays 143.
    exitStatus_.compare_exchange_strong(expected, exitStatus);
  }
  changed_.notify_all();
}

bool StopRequest::runUnlessStopped(std::function<void()> work) {
  const auto end = std::make_shared<WorkEnd>();
  std::thread([this, end, work = std::move(work)] {
    std::exception_ptr exception;
    try {
      work();
    } catch (...) {
      exception = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      end->done = true;
      end->exception = exception;
    }
    changed_.notify_all();
  }).detach();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return end->done || requested(); });
  if (end->exception) std::rethrow_exception(end->exception);
  // False means a stop ended the wait first; the detached work goes on running.
  return end->done;
}

}  // namespace datutil
