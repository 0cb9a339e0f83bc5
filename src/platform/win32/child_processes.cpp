#include "platform/child_processes.h"

#include <windows.h>
// Needs the types of windows.h.
#include <tlhelp32.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

int RunningChildren() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  int running = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL found = Process32FirstW(snapshot, &entry); found;
       found = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == GetCurrentProcessId()) ++running;
  }
  CloseHandle(snapshot);
  return running;
}

}  // namespace

// The snapshot lists only processes that run, so none is ever counted as unreaped.
ChildProcesses OwnChildrenOnceEnded() {
  ChildProcesses children{.running = RunningChildren()};
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       children.running > 0 && std::chrono::steady_clock::now() < deadline;
       children.running = RunningChildren()) {
    std::this_thread::sleep_for(kPollInterval);
  }
  return children;
}

}  // namespace platform
