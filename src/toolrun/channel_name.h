#pragma once

#include <optional>
#include <string>
#include <string_view>

// How DatDesk names the channel to the tool it starts: in one environment variable, whose value
// is "<report>,<request>", two decimal numbers, file descriptors on Linux and inherited handle
// values on Windows. The tool writes report lines to the first and reads requests from the
// second.
namespace toolrun {

inline constexpr char kChannelVariable[] = "DATDESK_CHANNEL";

struct ChannelEnds {
  long long report = -1;
  long long request = -1;
  bool operator==(const ChannelEnds&) const = default;
};

std::string FormatChannelName(const ChannelEnds& ends);

// Two numbers, not negative, and nothing else; none otherwise.
std::optional<ChannelEnds> ParseChannelName(std::string_view text);

}  // namespace toolrun
