#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What DatDesk's dat tool tells DatDesk over the channel: one line a report, UTF-8, ended by
// "\n", led by the word of its kind. The last field of a line, a name or a reason, runs to the
// end of the line. Both sides use these types: a kind without its encoding, its decoding or a
// receiver's handling does not build.
namespace toolrun {

// The version of the channel that this tool speaks.
inline constexpr long long kChannelVersion = 2;

// The longest line either side sends over the channel, without its "\n": a report or a request.
// Encode makes none longer; DatDesk cuts a longer report there, and the tool passes over a longer
// request.
inline constexpr std::size_t kLongestLine = 4096;

// First of all: the tool speaks the channel, and names its run (toolrun/run_id.h).
struct Hello {
  static constexpr std::string_view kWord = "datutil";
  long long version = kChannelVersion;
  std::string runId;
};

// Once the sources are counted: archives and game folders to scan.
struct Total {
  static constexpr std::string_view kWord = "total";
  long long sources = 0;
};

// As the sources finish, a few times a second, and the last one always.
struct Done {
  static constexpr std::string_view kWord = "done";
  long long sources = 0;
};

// Just before Written: how many disks (CHD files of MAME's games) the dat lists.
struct Disks {
  static constexpr std::string_view kWord = "disks";
  long long count = 0;
};

// The dat, as -o named it, written (exit status 0, or 1 when games were left out).
struct Written {
  static constexpr std::string_view kWord = "written";
  long long games = 0;
  long long roms = 0;
  long long leftOut = 0;
  std::string datName;
};

// Nothing written (exit status 2), and why, as standard error says it.
struct NotWritten {
  static constexpr std::string_view kWord = "not-written";
  std::string why;
};

// Just before NotWritten, when another run holds the dat's lock: that run's process id and run
// id, and the dat as -o named it.
struct HeldElsewhere {
  static constexpr std::string_view kWord = "held-elsewhere";
  long long processId = 0;
  std::string runId;
  std::string datName;
};

// Stopped by a signal or a request; nothing written.
struct Stopped {
  static constexpr std::string_view kWord = "stopped";
};

// After Written: the log could not be written (exit status 1).
struct LogNotWritten {
  static constexpr std::string_view kWord = "log-not-written";
  std::string why;
};

using Report = std::variant<Hello, Total, Done, Disks, Written, NotWritten, HeldElsewhere, Stopped,
                            LogNotWritten>;

// The report's line, without its "\n"; none for a report that Decode would not give back from
// it: a line break in a name or a reason, which would end the line early, a line longer than
// kLongestLine, a negative count, a run id not as RunIdOf writes it.
std::optional<std::string> Encode(const Report& report);

// The report a line holds, without its "\n"; none for a line that is no report this side knows:
// an unknown word, a count that is not decimal digits, a field missing or too many.
std::optional<Report> Decode(std::string_view line);

}  // namespace toolrun
