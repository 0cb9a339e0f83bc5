#pragma once

// What the fuzz targets share: turning the fuzzer's bytes into text, and ending the run
// when a promise of the code under test is broken.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A broken promise aborts, so that libFuzzer keeps the input and a replay of it fails.
inline void Require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// Every pair of bytes is one UTF-16 unit, little end first, so that any unit can occur,
// unpaired surrogates included. An odd last byte is dropped.
inline std::u16string UnitsFrom(const std::uint8_t* data, std::size_t size) {
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return units;
}

// Splits at every separator into exactly count parts: missing parts are empty, and the last
// part keeps the rest, separators included.
inline std::vector<std::u16string> SplitInto(std::u16string_view text, char16_t separator,
                                             std::size_t count) {
  std::vector<std::u16string> parts;
  while (parts.size() + 1 < count) {
    const std::size_t end = text.find(separator);
    if (end == std::u16string_view::npos) break;
    parts.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  parts.emplace_back(text);
  parts.resize(count);
  return parts;
}

}  // namespace fuzz
