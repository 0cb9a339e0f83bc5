#include "platform/posix/tool_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/eight_bit.h"

namespace platform::posix {
namespace {

// Where the tool finds the channel's ends.
constexpr int kToolReportFd = 3;
constexpr int kToolRequestFd = 4;
// Above the standard streams and the tool's ends, so that no move in the child overwrites one.
constexpr int kLowestSpareFd = 10;

struct Pipe {
  Fd read;
  Fd write;
};

Pipe MakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  return {Fd(ends[0]), Fd(ends[1])};
}

// Our environment with the channel named in it, in place of any value it held before.
std::vector<std::string> ToolEnvironment() {
  const std::string prefix = std::string(ChannelVariable()) + "=";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*entry);
  }
  environment.push_back(prefix + ChannelValue(kToolReportFd, kToolRequestFd));
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Started as QProcess::startDetached starts a program: found on the PATH when its name has no
// "/", in a session of its own, so that the terminal's Ctrl+C and hangup
// do not reach it, with the signals' default actions and none blocked. Only the standard
// streams and the channel's ends pass to it. Returns 0 when it could not be executed.
pid_t Spawn(const ProcessStart& start, int reportFd, int requestFd) {
  std::vector<std::string> arguments;
  for (const std::u16string& argument : start.arguments) {
    arguments.push_back(EightBitFromText(argument));
  }
  const std::string& program = arguments.front();
  std::vector<std::string> environment = ToolEnvironment();
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, reportFd, kToolReportFd);
  posix_spawn_file_actions_adddup2(&actions, requestFd, kToolRequestFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kToolRequestFd + 1);
  if (!start.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions,
                                         EightBitFromText(start.workingDirectory).c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int failure =
      posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failure == 0 ? pid : 0;
}

ProcessEnd EndOf(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return {.exitCode = info.si_status};
  return {.signal = info.si_status};
}

}  // namespace

void Fd::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

std::optional<ProcessEnd> ToolChild::reap() {
  siginfo_t info{};
  if (reaped_ || waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) != 0 ||
      info.si_pid == 0) {
    return std::nullopt;
  }
  reaped_ = true;
  return EndOf(info);
}

// pidfd calls go through the system call itself: the C library's header here declares its
// wrappers for C alone.
void ToolChild::signal(int signal) {
  syscall(SYS_pidfd_send_signal, pidfd_.get(), signal, nullptr, 0);
}

// The child leads its own session and group. Until it is reaped, its id cannot name another
// group, so this reaches only the child and what it started that stayed in its group.
void ToolChild::killGroup() {
  if (!reaped_) ::kill(-pid_, SIGKILL);
}

std::optional<StartedTool> StartTool(const ProcessStart& start) {
  if (start.arguments.empty()) return std::nullopt;
  Pipe reports = MakePipe();
  Pipe requests = MakePipe();
  if (!reports.read || !requests.read) return std::nullopt;
  const Fd toolReportEnd(fcntl(reports.write.get(), F_DUPFD_CLOEXEC, kLowestSpareFd));
  const Fd toolRequestEnd(fcntl(requests.read.get(), F_DUPFD_CLOEXEC, kLowestSpareFd));
  if (!toolReportEnd || !toolRequestEnd) return std::nullopt;
  const pid_t pid = Spawn(start, toolReportEnd.get(), toolRequestEnd.get());
  if (pid == 0) return std::nullopt;
  Fd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  // Without a pidfd the end could not be learnt without waiting; the child, already started,
  // is then reaped as soon as it ends, and the start counts as failed.
  if (!pidfd) {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  fcntl(reports.read.get(), F_SETFL, O_NONBLOCK);
  fcntl(requests.write.get(), F_SETFL, O_NONBLOCK);
  return StartedTool{std::make_shared<ToolChild>(pid, std::move(pidfd)), std::move(reports.read),
                     std::move(requests.write)};
}

PosixToolProcess::PosixToolProcess(StartedTool tool)
    : child_(std::move(tool.child)),
      reports_(std::move(tool.reports)),
      requests_(std::move(tool.requests)) {}

long long PosixToolProcess::processId() const { return child_->pid(); }

void PosixToolProcess::writeRequest(std::string_view bytes) {
  if (!requests_) return;
  // The tool may have closed its end: the write then fails, and the signal it raises is
  // taken here rather than ending DatDesk.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  if (write(requests_.get(), bytes.data(), bytes.size()) < 0 && errno == EPIPE) {
    const timespec now{};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void PosixToolProcess::terminate(int /*exitCode*/) { child_->signal(SIGTERM); }

void PosixToolProcess::kill(int /*exitCode*/) { child_->killGroup(); }

void PosixToolProcess::closeChannel() {
  reports_.reset();
  requests_.reset();
}

bool PosixToolProcess::readReports(std::size_t limit, std::string& bytes) {
  const std::size_t had = bytes.size();
  bytes.resize(had + limit);
  std::size_t got = 0;
  bool open = true;
  while (got < limit) {
    const ssize_t count = read(reports_.get(), bytes.data() + had + got, limit - got);
    if (count <= 0) {
      open = count < 0 && (errno == EAGAIN || errno == EINTR);
      break;
    }
    got += static_cast<std::size_t>(count);
  }
  bytes.resize(had + got);
  return open;
}

// Everything the tool wrote before it ended is in the pipe by now; what a program it left
// behind writes after this is not read.
std::string PosixToolProcess::readWaitingReports() {
  std::string bytes;
  int waiting = 0;
  if (reports_ && ioctl(reports_.get(), FIONREAD, &waiting) == 0 && waiting > 0) {
    readReports(static_cast<std::size_t>(waiting), bytes);
  }
  return bytes;
}

}  // namespace platform::posix
