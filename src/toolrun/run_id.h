#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// A run of DatDesk's dat tool names itself by an id it makes at random when it starts, in its
// first report, its log and its dat's lock. A process id names a process only while it runs and
// is soon given again, so it could name an earlier run of the same dat, or an unrelated
// process; 128 random bits name one run only.
namespace toolrun {

inline constexpr std::size_t kRunIdBytes = 16;

// The id of a run: its random bytes as 32 lowercase hex digits.
std::string RunIdOf(const std::array<unsigned char, kRunIdBytes>& randomBytes);

// Whether the text is a run id as RunIdOf writes it, and nothing else.
bool IsRunId(std::string_view text);

}  // namespace toolrun
