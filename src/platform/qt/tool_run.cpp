#include "platform/tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/report_lines.h"
#include "toolrun/channel_name.h"
#include "toolrun/request.h"

namespace platform {
namespace {

// Where the tool finds the channel's ends.
constexpr int kToolReportFd = 3;
constexpr int kToolRequestFd = 4;
// Above the standard streams and the tool's ends, so that no move in the child overwrites one.
constexpr int kLowestSpareFd = 10;
// What one turn of the event loop reads of the channel at most: a pipe's usual capacity, which
// takes a few milliseconds to handle, so that typing and clicks wait no longer than that.
constexpr std::size_t kSliceBytes = std::size_t{64} << 10;

// Closes the descriptor it holds when dropped.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

Pipe MakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  return {Fd(ends[0]), Fd(ends[1])};
}

std::string Utf8(const std::u16string& text) {
  return QString::fromStdU16String(text).toStdString();
}

// Our environment with the channel named in it, in place of any value it held before.
std::vector<std::string> ToolEnvironment() {
  const std::string prefix = std::string(toolrun::kChannelVariable) + "=";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*entry);
  }
  environment.push_back(prefix + toolrun::FormatChannelName({kToolReportFd, kToolRequestFd}));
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
  std::string program = Utf8(start.program);
  std::vector<std::string> arguments{program};
  for (const std::u16string& argument : start.arguments) arguments.push_back(Utf8(argument));
  std::vector<std::string> environment = ToolEnvironment();
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, reportFd, kToolReportFd);
  posix_spawn_file_actions_adddup2(&actions, requestFd, kToolRequestFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kToolRequestFd + 1);
  if (!start.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, Utf8(start.workingDirectory).c_str());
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

int StatusOf(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

// Watches one child through its pidfd and reaps it once it ends, whether or not anyone still
// follows the run, so that no zombie is left. It deletes itself after the reaping.
class ChildWatcher : public QObject {
 public:
  ChildWatcher(pid_t pid, Fd pidfd)
      : QObject(QCoreApplication::instance()),
        pid_(pid),
        pidfd_(std::move(pidfd)),
        notifier_(pidfd_.get(), QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, &ChildWatcher::reap);
  }

  void setOnEnd(std::function<void(int exitStatus)> onEnd) { onEnd_ = std::move(onEnd); }
  pid_t pid() const { return pid_; }
  // pidfd calls go through the system call itself: the C library's header here declares its
  // wrappers for C alone.
  void sendSignal(int signal) { syscall(SYS_pidfd_send_signal, pidfd_.get(), signal, nullptr, 0); }
  // The child leads its own session and group. Until it is reaped, its id cannot name another
  // group, so this reaches only the child and what it started that stayed in its group.
  void killGroup() { ::kill(-pid_, SIGKILL); }

 private:
  void reap() {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0) {
      return;
    }
    notifier_.setEnabled(false);
    deleteLater();
    if (onEnd_) std::exchange(onEnd_, {})(StatusOf(info));
  }

  pid_t pid_;
  Fd pidfd_;
  QSocketNotifier notifier_;
  std::function<void(int exitStatus)> onEnd_;
};

class PosixToolRun : public ToolRun {
 public:
  PosixToolRun(Fd reports, Fd requests, ChildWatcher* watcher, ToolRunEvents events)
      : pid_(watcher->pid()),
        reports_(std::move(reports)),
        requests_(std::move(requests)),
        watcher_(watcher),
        events_(std::move(events)),
        reportNotifier_(std::make_unique<QSocketNotifier>(reports_.get(), QSocketNotifier::Read)) {
    QObject::connect(reportNotifier_.get(), &QSocketNotifier::activated, [this] { readReports(); });
    watcher_->setOnEnd([this](int exitStatus) { end(exitStatus); });
  }

  ~PosixToolRun() override {
    *alive_ = false;
    if (watcher_) watcher_->setOnEnd({});
    closeChannel();
  }

  void requestStop() override {
    if (!requests_) return;
    // The tool may have closed its end: the write then fails, and the signal it raises is
    // taken here rather than ending DatDesk.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const std::string stop = std::string(toolrun::kStopRequest) + "\n";
    if (write(requests_.get(), stop.data(), stop.size()) < 0 && errno == EPIPE) {
      const timespec now{};
      sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  void terminate() override {
    if (watcher_) watcher_->sendSignal(SIGTERM);
  }

  void kill() override {
    if (watcher_) watcher_->killGroup();
  }

  long long processId() const override { return pid_; }

 private:
  // Reads up to limit bytes of what is there now into lines; false once the tool's end is
  // closed.
  bool read(std::size_t limit, std::vector<std::string>& lines) {
    buffer_.resize(kSliceBytes);
    while (limit > 0) {
      const ssize_t count = ::read(reports_.get(), buffer_.data(), std::min(limit, kSliceBytes));
      if (count <= 0) return count < 0 && (errno == EAGAIN || errno == EINTR);
      for (std::string& line : lines_.add(std::string_view(buffer_.data(), size_t(count)))) {
        lines.push_back(std::move(line));
      }
      limit -= static_cast<std::size_t>(count);
    }
    return true;
  }

  // One slice; the notifier calls again while more waits.
  void readReports() {
    std::vector<std::string> lines;
    const bool open = read(kSliceBytes, lines);
    const std::shared_ptr<bool> alive = alive_;
    deliver(lines);
    if (!open && *alive) reportNotifier_->setEnabled(false);
  }

  // Everything the tool wrote before it ended is in the pipe by now, and is read at once; what
  // a program it left behind writes after this is not.
  void end(int exitStatus) {
    const std::shared_ptr<bool> alive = alive_;
    std::vector<std::string> lines;
    int waiting = 0;
    if (reports_ && ioctl(reports_.get(), FIONREAD, &waiting) == 0 && waiting > 0) {
      read(static_cast<std::size_t>(waiting), lines);
    }
    if (std::optional<std::string> tail = lines_.finish()) lines.push_back(std::move(*tail));
    deliver(lines);
    if (!*alive) return;
    closeChannel();
    if (events_.onEnd) events_.onEnd(exitStatus);
  }

  void deliver(const std::vector<std::string>& lines) {
    if (!lines.empty() && events_.onReports) events_.onReports(lines);
  }

  // The notifier may be the one whose signal runs now, so it goes once that has returned.
  void closeChannel() {
    if (reportNotifier_) {
      reportNotifier_->setEnabled(false);
      reportNotifier_.release()->deleteLater();
    }
    reports_.reset();
    requests_.reset();
  }

  pid_t pid_;
  Fd reports_;
  Fd requests_;
  QPointer<ChildWatcher> watcher_;
  ToolRunEvents events_;
  ReportLines lines_;
  std::vector<char> buffer_;
  std::unique_ptr<QSocketNotifier> reportNotifier_;
  // Whether this run still exists after an event was delivered: the receiver may drop it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<ToolRun> StartToolRun(const ProcessStart& start, ToolRunEvents events) {
  Pipe reports = MakePipe();
  Pipe requests = MakePipe();
  if (!reports.read || !requests.read) return nullptr;
  const Fd toolReportEnd(fcntl(reports.write.get(), F_DUPFD_CLOEXEC, kLowestSpareFd));
  const Fd toolRequestEnd(fcntl(requests.read.get(), F_DUPFD_CLOEXEC, kLowestSpareFd));
  if (!toolReportEnd || !toolRequestEnd) return nullptr;
  const pid_t pid = Spawn(start, toolReportEnd.get(), toolRequestEnd.get());
  if (pid == 0) return nullptr;
  Fd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  // Without a pidfd the end could not be learnt without waiting; the child, already started,
  // is then reaped as soon as it ends, and the start counts as failed.
  if (!pidfd) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return nullptr;
  }
  fcntl(reports.read.get(), F_SETFL, O_NONBLOCK);
  fcntl(requests.write.get(), F_SETFL, O_NONBLOCK);
  auto* watcher = new ChildWatcher(pid, std::move(pidfd));
  return std::make_unique<PosixToolRun>(std::move(reports.read), std::move(requests.write), watcher,
                                        std::move(events));
}

}  // namespace platform
