#include "platform/eight_bit.h"

#include "platform/win32/code_page.h"

namespace platform {

// Text goes out in the ANSI code page, as Windows programs expect. Text that the code page
// cannot hold, or whose code page bytes would read back as UTF-8, goes out as UTF-8 instead,
// so reading gives back exactly what was written.
std::string EightBitFromText(std::u16string_view text) {
  std::string ansi = win32::AnsiFromText(text);
  if (TextFromEightBit(ansi) == text) return ansi;
  return win32::Utf8FromText(text);
}

// Bytes that are strict UTF-8 are read as UTF-8, so lists written on Linux load intact; any
// others are in the ANSI code page.
std::u16string TextFromEightBit(std::string_view bytes) {
  if (std::optional<std::u16string> text = win32::TextFromUtf8(bytes)) return *std::move(text);
  return win32::TextFromAnsi(bytes);
}

}  // namespace platform
