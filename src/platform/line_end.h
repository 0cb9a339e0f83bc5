#pragma once

#include <string_view>

namespace platform {

// How this platform's text files end a line.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

}  // namespace platform
