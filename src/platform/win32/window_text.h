#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/code_page.h"

namespace platform {

// The whole text of a window: a caption, a control's contents, a button's caption.
inline std::u16string WindowText(HWND window) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)), u'\0');
  const int copied = GetWindowTextW(window, win32::Wide(text), static_cast<int>(text.size()) + 1);
  text.resize(static_cast<size_t>(copied));
  return text;
}

}  // namespace platform
