#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datutil/stop_request.h"
#include "toolrun/report.h"

namespace datutil {

// Where the tool's messages go: standard output and standard error, UTF-8.
struct Console {
  std::function<void(std::string_view)> writeOutput;
  std::function<void(std::string_view)> writeError;
  bool errorIsTerminal = false;  // then the scan shows a progress line there
  // Sends one report to DatDesk over the channel, when DatDesk started the tool with one; a
  // droppable one may be left out while the channel is full.
  std::function<void(const toolrun::Report& report, bool droppable)> report;
};

// The whole tool: parses the arguments (after the program's name, UTF-8), scans the source,
// writes the dat in place of the old one only once it is whole, and writes the log.
// Returns the exit status (toolrun/exit_status.h), that of the stop request after a stop; then
// nothing of the run is left running.
int RunDatutil(const std::vector<std::string>& arguments, const Console& console,
               const StopRequest& stop);

}  // namespace datutil
