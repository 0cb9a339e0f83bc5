#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// Conversions between the toolkit-free text and the code pages of the Windows interfaces.
// Text holds UTF-16, which is what the wide interfaces take as wchar_t.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// Characters the system's ANSI code page lacks become its default character, "?".
std::string AnsiFromText(std::u16string_view text);
std::u16string TextFromAnsi(std::string_view bytes);
// The code page of the original IBM PC, which zip archives use for names not marked UTF-8.
std::u16string TextFromCodePage437(std::string_view bytes);

// An unpaired surrogate, which NTFS names may hold, becomes U+FFFD.
std::string Utf8FromText(std::u16string_view text);
bool IsUtf8(std::string_view bytes);
// None when the bytes are not strict UTF-8.
std::optional<std::u16string> TextFromUtf8(std::string_view bytes);
// Bytes that are not UTF-8 become U+FFFD.
std::u16string TextFromUtf8Replacing(std::string_view bytes);
// Paths come as UTF-8 and go to the wide interfaces as they are, whatever the ANSI code page
// holds; text that is no UTF-8 names no file, and becomes empty.
std::u16string WidePath(std::string_view utf8Path);

// Text as the wide interfaces take it: to read, or for them to write into its characters.
inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline wchar_t* Wide(std::u16string& text) { return reinterpret_cast<wchar_t*>(text.data()); }

// What the wide interfaces give back, as text.
inline std::u16string_view TextOf(std::wstring_view wide) {
  return {reinterpret_cast<const char16_t*>(wide.data()), wide.size()};
}

}  // namespace platform::win32
