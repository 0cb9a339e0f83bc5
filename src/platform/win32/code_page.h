#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// Conversions between the toolkit-free text and the code pages of the Windows interfaces.
// Text holds UTF-16, which is what the wide interfaces take as wchar_t.

// Characters the system's ANSI code page lacks become its default character, "?".
std::string AnsiFromText(std::u16string_view text);
std::u16string TextFromAnsi(std::string_view bytes);

std::string Utf8FromText(std::u16string_view text);
bool IsUtf8(std::string_view bytes);
// None when the bytes are not strict UTF-8.
std::optional<std::u16string> TextFromUtf8(std::string_view bytes);

inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace platform::win32
