#pragma once

#include <functional>

namespace platform {

// Catches the system's requests to stop: SIGINT, SIGTERM and SIGHUP on Linux, unless they were
// set to be ignored; Ctrl+C, Ctrl+Break and the closing of the console window on Windows.
// onStop is then called with the signal's number on Linux, and 0 on Windows, whose requests
// carry none, on a thread of its own and never within a signal handler, so it may lock and
// notify. Until the call, a stop signal ends the process as the system does by default. Closing
// the console gives the process a few seconds more, in which it must end itself.
void CatchStopSignals(std::function<void(int signal)> onStop);

}  // namespace platform
