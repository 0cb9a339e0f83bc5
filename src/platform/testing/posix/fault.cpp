#include "testing/fault.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

// The child is forked with the action made ready, so it starts at once.
bool RunKilledAfter(const ChildAction& action, std::chrono::microseconds delay) {
  const ChildAction::Run run = action.prepare();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    run();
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

void RunChildActionIfAsked(int, char**) {}

UnreadableFile::UnreadableFile(const std::string& path) : path_(path) {
  std::filesystem::permissions(path_, std::filesystem::perms::none);
}

UnreadableFile::~UnreadableFile() {
  std::error_code ignored;
  std::filesystem::permissions(
      path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ignored);
}

bool CanMakeLinkLoops() { return true; }

bool IsSuperuser() {
  // The powers to read, search and write past permissions: CAP_DAC_OVERRIDE and
  // CAP_DAC_READ_SEARCH, bits 1 and 2 of the effective set.
  constexpr unsigned long long kPastPermissions = (1ULL << 1) | (1ULL << 2);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) & kPastPermissions) != 0;
    }
  }
  return geteuid() == 0;
}

}  // namespace platform
