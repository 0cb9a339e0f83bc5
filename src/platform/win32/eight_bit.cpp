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

void EightBitEncoder::take(std::u16string_view piece) {
  const std::string ansi = win32::AnsiFromText(piece);
  if (win32::TextFromAnsi(ansi) != piece) {
    codePageLacksSome_ = true;
    return;
  }
  const std::optional<std::u16string> readAsUtf8 = win32::TextFromUtf8(ansi);
  if (!readAsUtf8) {
    codePageBytesAllUtf8_ = false;
  } else if (*readAsUtf8 != piece) {
    codePageBytesReadOtherwise_ = true;
  }
}

// Lines are joined by ASCII, so the whole is UTF-8 exactly when every piece is.
void EightBitEncoder::append(std::u16string_view piece, std::string& bytes) const {
  const bool utf8 = codePageLacksSome_ || (codePageBytesAllUtf8_ && codePageBytesReadOtherwise_);
  bytes += utf8 ? win32::Utf8FromText(piece) : win32::AnsiFromText(piece);
}

// Bytes that are not UTF-8 are in the ANSI code page, which is Windows-1252 in western
// locales.
struct EightBitDecoder::Windows1252 {};

EightBitDecoder::EightBitDecoder(std::string_view wholeBytes) {
  if (!win32::IsUtf8(wholeBytes)) windows1252_ = std::make_unique<Windows1252>();
}

EightBitDecoder::~EightBitDecoder() = default;

std::u16string EightBitDecoder::decode(std::string_view piece) {
  if (windows1252_) return win32::TextFromAnsi(piece);
  return win32::TextFromUtf8(piece).value_or(std::u16string());
}

}  // namespace platform
