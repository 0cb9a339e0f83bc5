#include "platform/fault.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace platform {

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previousLimit_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previousLimit_;
  setrlimit(RLIMIT_FSIZE, &limit);
}

bool CanLimitFileSize() { return true; }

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
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool IsSuperuser() { return geteuid() == 0; }

bool ReadOnlyFoldersStopWrites() { return !IsSuperuser(); }

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

bool MakeNullDevice(const std::string& path) {
  struct stat null {};
  return stat("/dev/null", &null) == 0 && mknod(path.c_str(), S_IFCHR | 0600, null.st_rdev) == 0;
}

bool LinkToSystemDevice(const std::string& path, const std::string& device) {
  return symlink(device.c_str(), path.c_str()) == 0;
}

}  // namespace platform
