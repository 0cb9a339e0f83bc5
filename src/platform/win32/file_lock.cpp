#include "platform/file_lock.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "platform/hidden_name.h"
#include "platform/win32/code_page.h"

namespace platform {
namespace {

std::string LockPathBeside(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/:");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameStart) + HiddenNameBeside("~", path.substr(nameStart), ".lock");
}

// Paths come as UTF-8 and go to the wide interface as they are; text that is no UTF-8 names
// no file.
std::u16string WidePath(const std::string& path) {
  return win32::TextFromUtf8(path).value_or(std::u16string());
}

// The holder shares its lock file for reading only, so a second writer is refused, and a reader
// must share writing and deletion with it.
std::string ReadHolder(const std::string& lockPath) {
  const HANDLE file = CreateFileW(win32::Wide(WidePath(lockPath)), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char text[32];
  DWORD count = 0;
  const bool read = ReadFile(file, text, sizeof text - 1, &count, nullptr) != 0;
  CloseHandle(file);
  return read ? std::string(text, count) : std::string();
}

}  // namespace

// The lock is the lock file opened without sharing its writing: the system closes it when the
// process ends, however it ends, and deletes it on that close.
FileLock::FileLock(const std::string& path) : lockPath_(LockPathBeside(path)) {
  const HANDLE file =
      CreateFileW(win32::Wide(WidePath(lockPath_)), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    heldElsewhere_ = GetLastError() == ERROR_SHARING_VIOLATION;
    if (heldElsewhere_) holder_ = ReadHolder(lockPath_);
    return;
  }
  // Only for the message of a process that finds the lock held.
  const std::string id = std::to_string(GetCurrentProcessId());
  DWORD written = 0;
  SetEndOfFile(file);
  WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
}

// Closing the descriptor closes its handle, and with that the lock file goes.
FileLock::~FileLock() {
  if (fd_ >= 0) _close(fd_);
}

}  // namespace platform
