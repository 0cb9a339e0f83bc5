#include "testing/child_processes.h"

#include <windows.h>
// Needs the types of windows.h.
#include <tlhelp32.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

ULONGLONG StartTime(HANDLE process) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// A process names its parent by id only, and an ended parent's id is given again: Wine gives
// the id of the process that started its desktop to a later test. So a child must also have
// started after this process.
bool IsOwnChild(const PROCESSENTRY32W& entry) {
  if (entry.th32ParentProcessID != GetCurrentProcessId()) return false;
  const HANDLE child = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
  if (!child) return false;
  const bool startedLater = StartTime(child) >= StartTime(GetCurrentProcess());
  CloseHandle(child);
  return startedLater;
}

int RunningChildren() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  int running = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL found = Process32FirstW(snapshot, &entry); found;
       found = Process32NextW(snapshot, &entry)) {
    if (IsOwnChild(entry)) ++running;
  }
  CloseHandle(snapshot);
  return running;
}

// Suspends or resumes each thread of the process.
void ForEachThread(long long processId, DWORD(WINAPI* change)(HANDLE thread)) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL found = Thread32First(snapshot, &entry); found;
       found = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != static_cast<DWORD>(processId)) continue;
    if (const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
      change(thread);
      CloseHandle(thread);
    }
  }
  CloseHandle(snapshot);
}

}  // namespace

void PauseProcess(long long processId) { ForEachThread(processId, SuspendThread); }

void ResumeProcess(long long processId) { ForEachThread(processId, ResumeThread); }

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
