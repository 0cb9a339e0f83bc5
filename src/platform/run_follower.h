#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/report_lines.h"
#include "platform/tool_process.h"
#include "platform/tool_run.h"

namespace platform {

// Follows a started tool for the window, the same on every system: the backend reads the
// channel and learns the process's end, each in its own way, and hands both here in the event
// loop; this cuts the reports into lines and delivers them, then the end, and stops delivering
// once the receiver drops the run.
class RunFollower final : public ToolRun {
 public:
  // What one turn of the event loop reads of the channel at most: a pipe's usual capacity, which
  // takes a few milliseconds to handle, so that typing and clicks wait no longer than that.
  static constexpr std::size_t kSliceBytes = std::size_t{64} << 10;

  RunFollower(std::unique_ptr<ToolProcess> process, ToolRunEvents events);
  ~RunFollower() override;
  RunFollower(const RunFollower&) = delete;
  RunFollower& operator=(const RunFollower&) = delete;

  long long processId() const override;
  void requestStop() override;
  void terminate() override;
  void kill() override;

  // What the backend read of the channel in one turn, at most a slice. Returns whether the run
  // still exists: the receiver may drop it while it takes the reports.
  bool report(std::string_view bytes);
  // Once, when the process has ended: rest is what the channel held then. The reports come
  // first, with what the tool wrote after its last "\n", then the end.
  void end(std::string_view rest, ProcessEnd processEnd);

 private:
  // Returns whether the run still exists afterwards.
  bool deliver(std::string_view bytes, bool last);

  std::unique_ptr<ToolProcess> process_;
  ToolRunEvents events_;
  ReportLines lines_;
  bool ended_ = false;
  // Whether this run still exists after an event was delivered: the receiver may drop it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
