#include "platform/tool_run.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/posix/tool_process.h"
#include "platform/run_follower.h"

namespace platform {
namespace {

// Watches one child through its pidfd and reaps it once it ends, whether or not anyone still
// follows the run, so that no zombie is left. It deletes itself after the reaping.
class ChildWatcher : public QObject {
 public:
  explicit ChildWatcher(std::shared_ptr<posix::ToolChild> child)
      : QObject(QCoreApplication::instance()),
        child_(std::move(child)),
        notifier_(child_->pidfd(), QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, &ChildWatcher::reap);
  }

  void setOnEnd(std::function<void(ProcessEnd processEnd)> onEnd) { onEnd_ = std::move(onEnd); }

 private:
  void reap() {
    const std::optional<ProcessEnd> processEnd = child_->reap();
    if (!processEnd) return;
    notifier_.setEnabled(false);
    deleteLater();
    if (onEnd_) std::exchange(onEnd_, {})(*processEnd);
  }

  std::shared_ptr<posix::ToolChild> child_;
  QSocketNotifier notifier_;
  std::function<void(ProcessEnd processEnd)> onEnd_;
};

// Wakes the event loop for the run: when the channel holds reports, and when the process ends.
class NotifiedToolProcess : public posix::PosixToolProcess {
 public:
  explicit NotifiedToolProcess(posix::StartedTool tool)
      : PosixToolProcess(std::move(tool)),
        watcher_(new ChildWatcher(child())),
        reportNotifier_(std::make_unique<QSocketNotifier>(reportsFd(), QSocketNotifier::Read)) {}

  ~NotifiedToolProcess() override {
    if (watcher_) watcher_->setOnEnd({});
    dropNotifier();
  }
  NotifiedToolProcess(const NotifiedToolProcess&) = delete;
  NotifiedToolProcess& operator=(const NotifiedToolProcess&) = delete;

  void follow(RunFollower& follower) {
    QObject::connect(reportNotifier_.get(), &QSocketNotifier::activated,
                     [this, &follower] { readSlice(follower); });
    watcher_->setOnEnd(
        [this, &follower](ProcessEnd end) { follower.end(readWaitingReports(), end); });
  }

  void closeChannel() override {
    dropNotifier();
    PosixToolProcess::closeChannel();
  }

 private:
  // One slice; the notifier calls again while more waits.
  void readSlice(RunFollower& follower) {
    std::string bytes;
    const bool open = readReports(RunFollower::kSliceBytes, bytes);
    if (follower.report(bytes) && !open) reportNotifier_->setEnabled(false);
  }

  // The notifier may be the one whose signal runs now, so it goes once that has returned.
  void dropNotifier() {
    if (!reportNotifier_) return;
    reportNotifier_->setEnabled(false);
    reportNotifier_.release()->deleteLater();
  }

  QPointer<ChildWatcher> watcher_;
  std::unique_ptr<QSocketNotifier> reportNotifier_;
};

}  // namespace

std::unique_ptr<ToolRun> StartToolRun(const ProcessStart& start, ToolRunEvents events) {
  std::optional<posix::StartedTool> tool = posix::StartTool(start);
  if (!tool) return nullptr;
  auto process = std::make_unique<NotifiedToolProcess>(std::move(*tool));
  NotifiedToolProcess& notified = *process;
  auto run = std::make_unique<RunFollower>(std::move(process), std::move(events));
  notified.follow(*run);
  return run;
}

}  // namespace platform
