#include "platform/file_lock.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "platform/hidden_name.h"
#include "platform/win32/code_page.h"
#include "platform/win32/error_text.h"
#include "platform/win32/identity_from_information.h"

namespace platform {
namespace {

// Longer than any process id and run id a lock file may hold.
constexpr DWORD kLongestLockContent = 64;

std::string LockPathBeside(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/:");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameStart) + HiddenNameBeside("~", path.substr(nameStart), ".lock");
}

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::string ReadContent(HANDLE file) {
  char text[kLongestLockContent];
  DWORD count = 0;
  OVERLAPPED fromStart{};
  const bool read = ReadFile(file, text, sizeof text, &count, &fromStart) != 0;
  return read ? std::string(text, count) : std::string();
}

// The holder shares its lock file for reading only, so a second writer is refused, and a reader
// must share writing and deletion with it.
std::string ReadHolder(const std::string& lockPath) {
  const HANDLE file = CreateFileW(win32::Wide(win32::WidePath(lockPath)), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string holder = ReadContent(file);
  CloseHandle(file);
  return holder;
}

// What is at the lock's name, looked at without reading it and without following a link: why
// it is no lock file, or empty text. A hard link would make the lock write into a file that
// has other names.
std::string NotALockFile(const BY_HANDLE_FILE_INFORMATION& information) {
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "a link";
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder";
  if (information.nNumberOfLinks != 1) return "a file with further names (hard links)";
  if (information.nFileSizeHigh != 0 || information.nFileSizeLow > kLongestLockContent) {
    return "a file that is not a lock";
  }
  return {};
}

bool Examine(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
  return GetFileInformationByHandle(file, &information) != 0;
}

// The lock is the lock file opened without sharing its writing: the system closes it when the
// process ends, however it ends, and deletes it on that close.
HANDLE OpenLock(const std::string& lockPath, DWORD disposition, DWORD flags) {
  return CreateFileW(win32::Wide(win32::WidePath(lockPath)), GENERIC_READ | GENERIC_WRITE | DELETE,
                     FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_HIDDEN | flags, nullptr);
}

// Looks at what is at the lock's name without opening it for anything and without following a
// link. Returns 0, or the error.
DWORD LookAt(const std::string& lockPath, BY_HANDLE_FILE_INFORMATION& information) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE probe =
      CreateFileW(win32::Wide(win32::WidePath(lockPath)), 0, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD error = Examine(probe, information) ? 0 : GetLastError();
  CloseHandle(probe);
  return error;
}

// Opens a lock file that a run left behind and marks it to go with the lock, once it is known to
// be the file looked at and to hold nothing but a holder's name. Returns the handle, or
// INVALID_HANDLE_VALUE with the last error ERROR_SHARING_VIOLATION while a run holds it, or
// ERROR_INVALID_DATA when it is no lock file after all.
HANDLE TakeOver(const std::string& lockPath, const BY_HANDLE_FILE_INFORMATION& looked) {
  const HANDLE file = OpenLock(lockPath, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!Examine(file, opened) ||
      IdentityFromInformation(opened) != IdentityFromInformation(looked) ||
      !NotALockFile(opened).empty() || !LooksLikeLockContent(ReadContent(file))) {
    CloseHandle(file);
    SetLastError(ERROR_INVALID_DATA);
    return INVALID_HANDLE_VALUE;
  }
  FILE_DISPOSITION_INFO goesWithTheLock{TRUE};
  if (!SetFileInformationByHandle(file, FileDispositionInfo, &goesWithTheLock,
                                  sizeof goesWithTheLock)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Only for a process that finds the lock held, to name the holder. The run id comes last, so
// that a reader that comes in the middle of the write finds no run id whole, and takes the lock
// for no other run's.
void WriteHolder(HANDLE file, const std::string& content) {
  DWORD written = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

}  // namespace

// A lock file is made anew wherever it can be. One that is there already, left by a holder
// that ended without closing it (the system crashed), is taken over only once it is known to
// be one. Whatever the system refuses, other than a lock held elsewhere, ends the attempt.
FileLock::FileLock(const std::string& path, const std::string& runId)
    : lockPath_(LockPathBeside(path)) {
  HANDLE file = INVALID_HANDLE_VALUE;
  while (file == INVALID_HANDLE_VALUE) {
    file = OpenLock(lockPath_, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    if (file != INVALID_HANDLE_VALUE) break;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      failure_ = win32::SystemErrorText(GetLastError());
      return;
    }
    BY_HANDLE_FILE_INFORMATION looked{};
    const DWORD lookError = LookAt(lockPath_, looked);
    if (Missing(lookError)) continue;  // its holder has just let go
    if (lookError != 0) {
      failure_ = win32::SystemErrorText(lookError);
      return;
    }
    inTheWay_ = NotALockFile(looked);
    if (!inTheWay_.empty()) return;
    file = TakeOver(lockPath_, looked);
    if (file != INVALID_HANDLE_VALUE || Missing(GetLastError())) continue;
    if (GetLastError() == ERROR_SHARING_VIOLATION) {
      heldElsewhere_ = true;
      holder_ = HolderIn(ReadHolder(lockPath_));
    } else if (GetLastError() == ERROR_INVALID_DATA) {
      inTheWay_ = "a file that is not a lock";
    } else {
      failure_ = win32::SystemErrorText(GetLastError());
    }
    return;
  }
  WriteHolder(file, LockContent(runId));
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
}

// Closing the descriptor closes its handle, and with that the lock file goes.
FileLock::~FileLock() {
  if (fd_ >= 0) _close(fd_);
}

}  // namespace platform
