/*
 * Checks and adopts descriptors handed to the tool as a channel's ends, then writes and reads
 * them, waiting with poll when the pipe is non-blocking and retrying calls a signal interrupted.
 */
#include "platform/tool_channel_ends.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/tool_channel.h"

namespace platform {

namespace channel_ends {
namespace {

int Descriptor(long long end) { return static_cast<int>(end); }

// DatDesk may have made its pipe non-blocking, which the tool shares: then it waits here.
bool WaitFor(int descriptor, short event) {
  pollfd waited{descriptor, event, 0};
  while (poll(&waited, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

bool TakeEnd(long long end) {
  // Only a descriptor above the standard streams that fits in an int is taken: 3 passes, while 2
  // or 2^31 do not.
  if (end <= STDERR_FILENO || end > 0x7fffffff) return false;
  struct stat status {};
  if (fstat(Descriptor(end), &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
  const int flags = fcntl(Descriptor(end), F_GETFD);
  // Marking it close-on-exec keeps it from passing into programs the tool executes.
  return flags >= 0 && fcntl(Descriptor(end), F_SETFD, flags | FD_CLOEXEC) == 0;
}

void RemoveVariable(const char* name) { unsetenv(name); }

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

bool WriteAll(long long end, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(Descriptor(end), bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EAGAIN) {
      if (!WaitFor(Descriptor(end), POLLOUT)) return false;
    } else if (count == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

long long ReadSome(long long end, std::span<char> buffer) {
  while (true) {
    const ssize_t count = read(Descriptor(end), buffer.data(), buffer.size());
    // Zero is end of file, kept apart from -1 for failure.
    if (count >= 0) return count;
    if (errno == EAGAIN) {
      if (!WaitFor(Descriptor(end), POLLIN)) return -1;
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

}  // namespace channel_ends
}  // namespace platform
