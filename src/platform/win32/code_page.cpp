/*
 * Converts between UTF-16 text and the byte encodings of the Windows interfaces; each public
 * function picks a code page and flags and hands them to one of two helpers. Both helpers ask the
 * system twice, first for the size of the result and then to fill a buffer of exactly that size.
 * Every count passes through LengthOf, since the system takes counts as int.
 */
#include "platform/win32/code_page.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace platform::win32 {
namespace {

// A size above INT_MAX, such as 3 000 000 000 bytes, throws instead of wrapping to a negative
// count.
int LengthOf(size_t size) {
  if (size > INT_MAX) throw std::length_error("text too long to convert");
  return static_cast<int>(size);
}

// No best-fit replacements: a character the code page lacks must not turn into a look-alike.
std::string ToCodePage(UINT codePage, DWORD flags, std::u16string_view text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = LengthOf(text.size());
  std::string bytes(
      WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(codePage, flags, wide, length, bytes.data(), LengthOf(bytes.size()), nullptr,
                      nullptr);
  return bytes;
}

// Returns none when a flag asks to reject invalid input and the input is invalid.
std::optional<std::u16string> FromCodePage(UINT codePage, DWORD flags, std::string_view bytes) {
  // This check comes before the size query so that empty input gives empty text, not the none that
  // a zero count means below.
  if (bytes.empty()) return std::u16string();
  const int length = LengthOf(bytes.size());
  const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::u16string text(needed, u'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), length, Wide(text), needed);
  return text;
}

}  // namespace

std::string AnsiFromText(std::u16string_view text) {
  return ToCodePage(CP_ACP, WC_NO_BEST_FIT_CHARS, text);
}

std::u16string TextFromAnsi(std::string_view bytes) {
  return FromCodePage(CP_ACP, 0, bytes).value_or(std::u16string());
}

std::u16string TextFromCodePage437(std::string_view bytes) {
  return FromCodePage(437, 0, bytes).value_or(std::u16string());
}

std::string Utf8FromText(std::u16string_view text) { return ToCodePage(CP_UTF8, 0, text); }

bool IsUtf8(std::string_view bytes) {
  // This is only a size query with strict flags, so a nonzero count means the bytes are valid
  // UTF-8. Empty bytes count as valid without asking, since the query would report 0 for them.
  return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                              LengthOf(bytes.size()), nullptr, 0) != 0;
}

std::optional<std::u16string> TextFromUtf8(std::string_view bytes) {
  return FromCodePage(CP_UTF8, MB_ERR_INVALID_CHARS, bytes);
}

std::u16string TextFromUtf8Replacing(std::string_view bytes) {
  return FromCodePage(CP_UTF8, 0, bytes).value_or(std::u16string());
}

std::u16string WidePath(std::string_view utf8Path) {
  return TextFromUtf8(utf8Path).value_or(std::u16string());
}

}  // namespace platform::win32
