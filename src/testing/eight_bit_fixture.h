#pragma once

#include <string>

namespace platform {

// Letters as this platform's 8-bit text holds them, written out by hand, so that a test of what
// is written need not ask the conversion that wrote it: UTF-8 on Linux; on Windows the ANSI
// code page of Wine's default locale, Windows-1252.
struct EightBitLetters {
  std::string eAcute;   // é
  std::string uUmlaut;  // ü
  std::string euro;     // €
};

#ifdef _WIN32
inline const EightBitLetters kEightBit{"\xE9", "\xFC", "\x80"};
#else
inline const EightBitLetters kEightBit{"\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC"};
#endif

}  // namespace platform
