/*
 * Counts this process's children from /proc on Linux, keeping running ones and zombies apart, and
 * polls until none is running or ten seconds pass; pause and resume send SIGSTOP and SIGCONT.
 */
#include "testing/child_processes.h"

#include <signal.h>
#include <sys/types.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

ChildProcesses OwnChildren() {
  // /proc/self links to this process's own id, which is the parent field that each child's stat
  // holds.
  const std::string self = fs::read_symlink("/proc/self").string();
  ChildProcesses children;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ignored)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Only numbered entries are processes; one that ended after the listing has no stat left to
    // read and is skipped.
    if (!std::isdigit(entry.path().filename().string()[0]) || !std::getline(stat, line)) continue;
    // The command name in parentheses may hold blanks and parentheses of its own.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    char state = '\0';
    std::string parent;
    fields >> state >> parent;
    if (parent != self) continue;
    // A zombie (state Z) has ended but is not yet reaped.
    ++(state == 'Z' ? children.unreaped : children.running);
  }
  return children;
}

}  // namespace

ChildProcesses OwnChildrenOnceEnded() {
  ChildProcesses children = OwnChildren();
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       children.running > 0 && std::chrono::steady_clock::now() < deadline;
       children = OwnChildren()) {
    std::this_thread::sleep_for(kPollInterval);
  }
  return children;
}

void PauseProcess(long long processId) { kill(static_cast<pid_t>(processId), SIGSTOP); }

void ResumeProcess(long long processId) { kill(static_cast<pid_t>(processId), SIGCONT); }

}  // namespace platform
