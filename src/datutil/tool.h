#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datutil/stop_request.h"

namespace datutil {

// Where the tool's messages go: standard output and standard error, UTF-8.
struct Console {
  std::function<void(std::string_view)> writeOutput;
  std::function<void(std::string_view)> writeError;
  bool errorIsTerminal = false;  // then the scan shows a progress line there
  // Sends one line to DatDesk over the channel, when DatDesk started the tool with one; a
  // droppable line may be left out while the channel is full.
  std::function<void(std::string_view line, bool droppable)> report;
};

// A stopped run ends with the status that its stop request carries: 128 + the signal on
// Linux, platform::kStoppedOnWindows on Windows.
enum ExitStatus : int {
  kDatWritten = 0,
  kDatWrittenWithProblems = 1,  // something was left out, and the log says what; or the log
                                // could not be written, and standard error says so
  kNothingWritten = 2,  // bad switches, unreadable source, output not writable, or another run
                        // writing the same dat
};

// The log of the last run, in the working directory.
inline constexpr char kLogFileName[] = "datutil.log";

// The whole tool: parses the arguments (after the program's name, UTF-8), scans the source,
// writes the dat in place of the old one only once it is whole, and writes the log.
// Returns the exit status; after a stop, nothing of the run is left running.
int RunDatutil(const std::vector<std::string>& arguments, const Console& console,
               const StopRequest& stop);

}  // namespace datutil
