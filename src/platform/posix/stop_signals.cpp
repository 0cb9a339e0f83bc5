#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace platform {
namespace {

// The handler only writes the signal's number to this pipe, which is safe in any thread at any
// moment; a thread of its own reads it and calls onStop as ordinary code.
int stopPipe[2] = {-1, -1};

void OnStopSignal(int signal) {
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = write(stopPipe[1], &number, 1);
  errno = savedErrno;
}

void ReadStopSignals(const std::function<void(int signal)>& onStop) {
  while (true) {
    unsigned char number = 0;
    const ssize_t count = read(stopPipe[0], &number, 1);
    if (count == 1) {
      onStop(number);
    } else if (count < 0 && errno != EINTR) {
      return;
    }
  }
}

}  // namespace

// A signal that whoever started the tool set to be ignored stays ignored, as nohup and a shell's
// background jobs ask.
void CatchStopSignals(std::function<void(int signal)> onStop) {
  if (pipe2(stopPipe, O_CLOEXEC) != 0) return;
  std::thread([onStop = std::move(onStop)] { ReadStopSignals(onStop); }).detach();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
}

}  // namespace platform
