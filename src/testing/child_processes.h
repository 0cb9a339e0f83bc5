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

}  // namespace platform
