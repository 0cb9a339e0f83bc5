#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// Windows' wide characters are UTF-16 code units, as the program's text is.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* WideOf(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string TextOf(const wchar_t* text, size_t length) {
  return {reinterpret_cast<const char16_t*>(text), length};
}

// The whole text of a window: a caption, a control's contents, a button's caption.
inline std::u16string WindowText(HWND window) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)), u'\0');
  const int copied = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()),
                                    static_cast<int>(text.size()) + 1);
  text.resize(static_cast<size_t>(copied));
  return text;
}

}  // namespace platform
