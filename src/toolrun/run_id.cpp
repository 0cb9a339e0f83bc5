/*
 * Writes each random byte as two lowercase hex digits, high nibble first, and accepts back only
 * text of exactly that length and alphabet.
 */
#include "toolrun/run_id.h"

#include <algorithm>

namespace toolrun {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

}  // namespace

std::string RunIdOf(const std::array<unsigned char, kRunIdBytes>& randomBytes) {
  std::string id;
  for (const unsigned char byte : randomBytes) {
    id += kHexDigits[byte >> 4];
    id += kHexDigits[byte & 0x0F];
  }
  return id;
}

bool IsRunId(std::string_view text) {
  // Capitals are refused, so each id has just one spelling.
  return text.size() == 2 * kRunIdBytes && std::all_of(text.begin(), text.end(), [](char digit) {
           return kHexDigits.find(digit) != std::string_view::npos;
         });
}

}  // namespace toolrun
