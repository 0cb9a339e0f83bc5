#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

// What a started tool does while the window follows it. Both come in the event loop, never
// from another thread.
struct ToolRunEvents {
  // The lines the tool wrote over the channel since the last event, oldest first, without their
  // "\n"; a line longer than the channel's longest (4 KB) is cut there, and what the tool wrote
  // after its last "\n" comes as a line when it ends. Each event brings at most one slice of what
  // the channel holds, so that a tool flooding it cannot keep the event loop from the user's input.
  std::function<void(const std::vector<std::string>& lines)> onReports;
  // Once, after the last report: the exit status, or 128 + the signal that ended it on Linux.
  // It comes when the process ends, whoever else holds the channel: what the channel holds
  // then is read at once, and anything written later is dropped.
  std::function<void(int exitStatus)> onEnd;
};

// A tool started with a channel. Dropping it stops following the run: no event comes after
// that, and the tool runs on to its end and is reaped. The channel closes, and the tool's
// further reports fail.
class ToolRun {
 public:
  virtual ~ToolRun() = default;
  // The tool's process id, by which its dat's lock and its log name it.
  virtual long long processId() const = 0;
  // Writes "stop\n" over the channel: DatDesk's own tool stops as it does on a signal.
  virtual void requestStop() = 0;
  // Ends the process the platform's way: SIGTERM on Linux, TerminateProcess with status 1 on
  // Windows, as Task Manager ends a program.
  virtual void terminate() = 0;
  // Ends the tool at once, in a way it cannot ignore: SIGKILL to its process group on Linux,
  // where it runs in a session of its own, and TerminateProcess on Windows.
  virtual void kill() = 0;
};

// Starts the program without waiting for it, in the working directory given: on Windows with
// the command line exactly as built, at normal priority, its console window minimized; on
// Linux with the arguments, in a session of its own. The channel, named as
// toolrun/channel_name.h says, is the only change to the environment. On Windows, DatDesk's own
// tool, known by its version resource, is started with the wide command line; any other program
// only when the ANSI code page holds the line, since it would get other text. Returns null when the
// program could not be started.
std::unique_ptr<ToolRun> StartToolRun(const ProcessStart& start, ToolRunEvents events);

}  // namespace platform
