/*
 * Runs code under set conditions: a scoped cap on the size of files the process may write, a child
 * that is killed after a delay, and a superuser check.
 */
#include "platform/fault.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace platform {

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previousLimit_ = limit.rlim_cur;
  // Only the soft limit changes; the hard limit is passed back unchanged.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previousLimit_;
  setrlimit(RLIMIT_FSIZE, &limit);
}

bool RunKilledAfter(const std::function<void()>& action, std::chrono::microseconds delay) {
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    action();
    // Straight out, so that nothing the test process set up runs again in the child.
    _exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + delay;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // True only when the child died of SIGKILL; one that exited before the deadline gives false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool IsSuperuser() { return geteuid() == 0; }

}  // namespace platform
