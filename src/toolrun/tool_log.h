#pragma once

#include <string>
#include <string_view>

// The log DatDesk's tool writes in its working directory. Its opening lines name the run that
// wrote it, so that DatDesk can tell whether the log it would show is that of the run it shows.
namespace toolrun {

inline constexpr char kLogFileName[] = "datutil.log";

// The first line: the dat as -o named it, UTF-8.
std::string LogDatLine(std::string_view datName);
// The second line: the run's process id, as the refused runs name it to the user.
std::string LogProcessLine(long long processId);
// The third line: the run's id (toolrun/run_id.h), by which DatDesk knows the log.
std::string LogRunLine(std::string_view runId);

}  // namespace toolrun
