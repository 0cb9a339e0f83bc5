#pragma once

#include <string_view>

namespace platform {

// A started tool as each system holds it: its process and DatDesk's ends of its channel. What
// the run does with them is the same everywhere, in RunFollower.
class ToolProcess {
 public:
  virtual ~ToolProcess() = default;
  virtual long long processId() const = 0;
  // Writes the bytes over the channel to the tool; a tool that closed its end misses them.
  virtual void writeRequest(std::string_view bytes) = 0;
  // As ToolRun's terminate() and kill() say.
  virtual void terminate() = 0;
  virtual void kill() = 0;
  // The run has ended: the channel closes, and nothing is read or written over it again.
  virtual void closeChannel() = 0;
};

}  // namespace platform
