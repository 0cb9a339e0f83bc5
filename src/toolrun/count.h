#pragma once

#include <optional>
#include <string_view>

namespace toolrun {

// A count as DatDesk and its tool write it to each other: decimal digits alone. None for any
// other text.
std::optional<long long> ParseCount(std::string_view text);

}  // namespace toolrun
