#pragma once

#include <string>
#include <string_view>

namespace platform {

// How a process ended, as the system tells it.
struct ProcessEnd {
  int exitCode = 0;
  int signal = 0;  // the signal that ended it on Linux; 0 when it exited
};

// The variable that names the channel to the tool, and its value for the numbers by which the
// tool finds the channel's two ends: descriptors on Linux, inherited handles on Windows.
std::string_view ChannelVariable();
std::string ChannelValue(long long reportEnd, long long requestEnd);

// A started tool as each system holds it: its process and DatDesk's ends of its channel. What
// the run does with them is the same everywhere, in RunFollower.
class ToolProcess {
 public:
  virtual ~ToolProcess() = default;
  virtual long long processId() const = 0;
  // Writes the bytes over the channel to the tool; a tool that closed its end misses them.
  virtual void writeRequest(std::string_view bytes) = 0;
  // As ToolRun's terminate() and kill() say. Where the system gives the process an exit code
  // when it ends it (Windows), that code is exitCode.
  virtual void terminate(int exitCode) = 0;
  virtual void kill(int exitCode) = 0;
  // The run has ended: the channel closes, and nothing is read or written over it again.
  virtual void closeChannel() = 0;
};

}  // namespace platform
