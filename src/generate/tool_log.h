#pragma once

#include <optional>
#include <string>

namespace generate {

// The run a log should come from, as DatDesk's own tool names it in the log's opening lines:
// "dat: NAME", NAME as -o gave it, then "process: PID" and "run: ID". A process id is given
// again once its process has ended, so the run is known by its id alone.
struct LogOwner {
  std::u16string datName;
  std::string runId;
};

struct LogCheck {
  enum class Kind {
    kMissing,
    kNotRegular,    // a folder, FIFO, socket or device: never opened, as it could keep one waiting
    kOfTheRun,      // the run asked for wrote it
    kOfAnotherRun,  // it names another run, or no run at all
    kRegular,       // no run was asked for: any regular file will do
  };
  Kind kind = Kind::kMissing;
  std::u16string whatItIs;  // for kNotRegular: "a FIFO", "a folder" and so on
};

// Looks at the log without opening anything but a regular file, and then only its first lines.
LogCheck CheckLog(const std::u16string& path, const std::optional<LogOwner>& owner);

}  // namespace generate
