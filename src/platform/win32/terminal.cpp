#include "platform/terminal.h"

#include <windows.h>

#include <string>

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
  const int size = static_cast<int>(utf8.size());
  DWORD written = 0;
  if (!IsConsole(handle)) {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(size), &written, nullptr);
    return;
  }
  std::wstring wide(
      static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace platform
