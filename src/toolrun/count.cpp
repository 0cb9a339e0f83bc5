/*
 * Reads the whole text as a long long with from_chars, rejecting empty text, trailing characters,
 * '+', overflow and negative numbers.
 */
#include "toolrun/count.h"

#include <charconv>
#include <system_error>

namespace toolrun {

std::optional<long long> ParseCount(std::string_view text) {
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

}  // namespace toolrun
