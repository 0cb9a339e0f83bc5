/*
 * Passes what the backend hands it through ReportLines to the receiver's onReports, and at the end
 * delivers the last lines and the tail, closes the channel and calls onEnd. A receiver may destroy
 * the run inside onReports, so each delivery says whether the run still exists, and nothing
 * touches members once it does not.
 */
#include "platform/run_follower.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolrun/exit_status.h"
#include "toolrun/request.h"

namespace platform {

RunFollower::RunFollower(std::unique_ptr<ToolProcess> process, ToolRunEvents events)
    : process_(std::move(process)), events_(std::move(events)) {}

RunFollower::~RunFollower() { *alive_ = false; }

long long RunFollower::processId() const { return process_->processId(); }

// Once the run has ended, its process may be gone and its id taken by another: nothing more is
// sent to it.
void RunFollower::requestStop() {
  if (!ended_) process_->writeRequest(std::string(toolrun::kStopRequest) + "\n");
}

void RunFollower::terminate() {
  if (!ended_) process_->terminate(toolrun::kEndedFromOutsideOnWindows);
}

void RunFollower::kill() {
  if (!ended_) process_->kill(toolrun::kEndedFromOutsideOnWindows);
}

bool RunFollower::report(std::string_view bytes) { return deliver(bytes, false); }

void RunFollower::end(std::string_view rest, ProcessEnd processEnd) {
  if (!deliver(rest, true)) return;
  ended_ = true;
  process_->closeChannel();
  if (!events_.onEnd) return;
  // Signal 15 gives 143 in the tests.
  events_.onEnd(processEnd.signal == 0 ? processEnd.exitCode
                                       : toolrun::StoppedBySignal(processEnd.signal));
}

bool RunFollower::deliver(std::string_view bytes, bool last) {
  std::vector<std::string> lines = lines_.add(bytes);
  if (last) {
    if (std::optional<std::string> tail = lines_.finish()) lines.push_back(std::move(*tail));
  }
  if (lines.empty() || !events_.onReports) return true;
  // The copy outlives the run, so the flag the destructor clears can still be read after onReports
  // has destroyed it.
  const std::shared_ptr<bool> alive = alive_;
  events_.onReports(lines);
  return *alive;
}

}  // namespace platform
