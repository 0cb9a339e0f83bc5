#pragma once

#include <string_view>

namespace toolrun {

// The one request DatDesk sends its tool, a line of its own: stop as on SIGTERM (Linux) or
// Ctrl+C (Windows). The tool passes over any other line.
inline constexpr std::string_view kStopRequest = "stop";

}  // namespace toolrun
