#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/process.h"
#include "platform/tool_process.h"

namespace platform::posix {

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
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// The tool's process, known by its pidfd, until it is reaped; whoever watches for its end
// shares it with the run, which may be dropped first.
class ToolChild {
 public:
  ToolChild(pid_t pid, Fd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}

  pid_t pid() const { return pid_; }
  // Readable once the process has ended.
  int pidfd() const { return pidfd_.get(); }
  // Reaps the process when it has ended, and tells how it ended.
  std::optional<ProcessEnd> reap();
  void signal(int signal);
  // SIGKILL to the process group the tool leads.
  void killGroup();

 private:
  pid_t pid_;
  Fd pidfd_;
  bool reaped_ = false;
};

// A tool just started, and DatDesk's ends of its channel, neither of which blocks.
struct StartedTool {
  std::shared_ptr<ToolChild> child;
  Fd reports;
  Fd requests;
};

// Starts the tool as StartToolRun says: in a session of its own, with the channel's ends.
// Nothing when it could not be started.
std::optional<StartedTool> StartTool(const ProcessStart& start);

// A started tool for RunFollower; the backend reads the channel and learns the end through it.
class PosixToolProcess : public ToolProcess {
 public:
  explicit PosixToolProcess(StartedTool tool);

  long long processId() const override;
  void writeRequest(std::string_view bytes) override;
  void terminate(int exitCode) override;
  void kill(int exitCode) override;
  void closeChannel() override;

  const std::shared_ptr<ToolChild>& child() const { return child_; }
  int reportsFd() const { return reports_.get(); }
  // Appends up to limit bytes of what the channel holds now; false once the tool's end is
  // closed.
  bool readReports(std::size_t limit, std::string& bytes);
  // All the channel holds now, without waiting for more.
  std::string readWaitingReports();

 private:
  std::shared_ptr<ToolChild> child_;
  Fd reports_;
  Fd requests_;
};

}  // namespace platform::posix
