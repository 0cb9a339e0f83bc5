#pragma once

namespace platform {

struct ChildProcesses {
  int running = 0;
  // Ended, but still held by this process: zombies on Linux. Windows frees an ended process
  // once its handles are closed, which the start does at once.
  int unreaped = 0;
};

// This process's children, once those that run have ended or a few seconds have passed: a
// child left unreaped only shows as such once it has ended.
ChildProcesses OwnChildrenOnceEnded();

// Holds a running process still until it is resumed, as a debugger does: SIGSTOP and SIGCONT on
// Linux, each of its threads suspended and resumed on Windows.
void PauseProcess(long long processId);
void ResumeProcess(long long processId);

}  // namespace platform
