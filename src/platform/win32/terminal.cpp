#include "platform/terminal.h"

#include <windows.h>

#include <string>

#include "platform/win32/code_page.h"

namespace platform {
namespace {

HANDLE StandardError() { return GetStdHandle(STD_ERROR_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

bool StandardErrorIsTerminal() { return IsConsole(StandardError()); }

// A console shows wide text as it is, whatever its code page; a file or pipe gets the bytes.
void WriteStandardError(std::string_view utf8) {
  const HANDLE handle = StandardError();
  if (utf8.empty() || handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!IsConsole(handle)) {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    return;
  }
  const std::u16string text = win32::TextFromUtf8Replacing(utf8);
  WriteConsoleW(handle, win32::Wide(text), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace platform
