/*
 * Builds the log's opening lines, each a fixed label, a colon and a blank, followed by the value
 * unchanged.
 */
#include "toolrun/tool_log.h"

namespace toolrun {

std::string LogDatLine(std::string_view datName) { return "dat: " + std::string(datName); }

std::string LogProcessLine(long long processId) { return "process: " + std::to_string(processId); }

std::string LogRunLine(std::string_view runId) { return "run: " + std::string(runId); }

}  // namespace toolrun
