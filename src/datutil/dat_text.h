#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace datutil {

// A name as the dat holds it: valid UTF-8 that both formats can carry and every reader takes
// back as it was written. Control characters have no place in either format (XML 1.0 cannot
// hold most of them even as references), so C0 controls and DEL become their Unicode control
// pictures (U+2400 to U+241F, U+2421), which still show which one stood there; C1 controls,
// the noncharacters U+FFFE and U+FFFF, and bytes that are not UTF-8 become U+FFFD.
std::string DatText(std::string_view utf8);

// A CRC-32 as both formats write it: eight lowercase hex digits.
std::string Crc32Hex(std::uint32_t crc32);

}  // namespace datutil
