#include "platform/stop_signals.h"

#include <windows.h>

#include <utility>

namespace platform {
namespace {

std::function<void(int signal)>& StopHandler() {
  static std::function<void(int signal)> onStop;
  return onStop;
}

// Windows calls this on a thread of its own. Once it returns from the closing of the console,
// Windows ends the process at once, so it waits there for the run to end itself.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  StopHandler()(0);
  if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void CatchStopSignals(std::function<void(int signal)> onStop) {
  StopHandler() = std::move(onStop);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace platform
