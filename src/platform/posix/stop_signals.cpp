#include "platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace platform {

// The signals are blocked in every thread and taken by one thread waiting for them, not by a
// handler: whatever onStop does then runs as ordinary code.
void CatchStopSignals(std::function<void(int exitStatus)> onStop) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, signal);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::thread([stopSignals, onStop = std::move(onStop)] {
    while (true) {
      int signal = 0;
      if (sigwait(&stopSignals, &signal) == 0) onStop(128 + signal);
    }
  }).detach();
}

}  // namespace platform
