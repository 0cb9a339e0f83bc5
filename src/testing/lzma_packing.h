#pragma once

#include <cstdint>
#include <string>

namespace datutil::testing {

// Data packed by the LZMA SDK's encoder as 7-Zip packs a folder with LZMA: the coder's five
// bytes of properties, and the stream.
struct LzmaPacked {
  std::string properties;
  std::string stream;
};

// endMarker ends the stream with the marker 7-Zip writes with -m0=LZMA:eos.
LzmaPacked PackLzma(const std::string& data, std::uint32_t dictionary, bool endMarker = false);

}  // namespace datutil::testing
