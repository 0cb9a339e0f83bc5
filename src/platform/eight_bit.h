#pragma once

#include <string>
#include <string_view>

namespace platform {

// The platform's 8-bit text. On Linux that is UTF-8; text read from files that is not
// valid UTF-8 is taken as Windows-1252, the code page lists written on Windows are in.
// On Windows it is the system's ANSI code page, or UTF-8 for text the code page cannot hold;
// bytes that are valid UTF-8 are read as UTF-8, so lists written on Linux load intact.
std::string EightBitFromText(std::u16string_view text);
std::u16string TextFromEightBit(std::string_view bytes);

}  // namespace platform
