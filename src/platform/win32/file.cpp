#include "platform/file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/hidden_name.h"
#include "platform/win32/code_page.h"
#include "platform/win32/error_text.h"

namespace platform {
namespace {

// Each call moves at most this much, well inside what a DWORD count holds.
constexpr DWORD kChunkBytes = 1 << 30;

bool HasAttribute(const std::string& path, DWORD attribute) {
  const DWORD attributes = GetFileAttributesW(win32::Wide(win32::WidePath(path)));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

bool IsFolder(const std::string& path) { return HasAttribute(path, FILE_ATTRIBUTE_DIRECTORY); }

// The C runtime's wording for the common failures, as the Linux build gives them; the
// system's own for the rest; empty text for no failure.
std::string ErrorText(DWORD error, const std::string& path) {
  if (error == 0) return {};
  if (error == ERROR_ACCESS_DENIED && IsFolder(path)) return std::strerror(EISDIR);
  static constexpr struct {
    DWORD error;
    int number;
  } kCommon[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},   {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_ACCESS_DENIED, EACCES},    {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_LOCK_VIOLATION, EACCES},   {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
  };
  for (const auto& common : kCommon) {
    if (common.error == error) return std::strerror(common.number);
  }
  return win32::SystemErrorText(error);
}

// Only a regular file is read or replaced: a handle of a disk file that is no folder. Consoles,
// pipes and devices such as NUL are of other types; a volume, though of the disk type, tells
// nothing about itself as a file.
std::string RefusalOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
    return kNotRegularFile;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::strerror(EISDIR);
  return {};
}

// Reads to the end straight into bytes, sized from the file's length. It reads at most one
// byte beyond maxBytes, which is enough to tell that the file is too large also where it grows
// while it is read.
std::string ReadRegularFile(HANDLE file, const std::string& path, std::uint64_t maxBytes,
                            std::string& bytes) {
  if (std::string refusal = RefusalOf(file); !refusal.empty()) return refusal;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return ErrorText(GetLastError(), path);
  const auto expected = static_cast<std::uint64_t>(size.QuadPart);
  if (expected > maxBytes) return kFileTooLarge;
  const std::uint64_t bound = maxBytes + 1;
  // One byte beyond the length, so the end shows without growing.
  bytes.resize(std::min<std::uint64_t>(expected + 1, bound));
  size_t used = 0;
  while (used <= maxBytes) {
    if (used == bytes.size()) bytes.resize(std::min<std::uint64_t>(bytes.size() * 2, bound));
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size() - used, kChunkBytes));
    if (!ReadFile(file, bytes.data() + used, wanted, &count, nullptr)) {
      return ErrorText(GetLastError(), path);
    }
    if (count == 0) {
      bytes.resize(used);
      return {};
    }
    used += count;
  }
  return kFileTooLarge;
}

// Opened for no access at all and with the flag that lets folders open too, which reads
// nothing and waits for nothing, only to see what is there. Checked again just before the
// move, since the file can change while the new one is written. A missing file is created;
// what is there but cannot be looked at, such as a busy pipe, is not replaced. The move
// replaces a link itself, so a link to be replaced is looked at, not what it leads to.
std::string RefusalToReplace(const std::string& path, LinkAtPath linkAtPath) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                      (linkAtPath == LinkAtPath::kReplaced ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const HANDLE file = CreateFileW(win32::Wide(win32::WidePath(path)), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return missing ? std::string() : ErrorText(error, path);
  }
  std::string refusal = RefusalOf(file);
  CloseHandle(file);
  return refusal;
}

DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size(), kChunkBytes));
    if (!WriteFile(file, bytes.data(), wanted, &count, nullptr)) return GetLastError();
    bytes.remove_prefix(count);
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct TempFile {
  std::string path;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

// Beside the target, so that the replacement stays within one volume, and short enough for any
// name the target may have.
DWORD CreateTempBeside(const std::string& target, TempFile& temp) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(target);
  const std::string name = target.substr(folder.size());
  while (true) {
    temp.path = folder;
    temp.path +=
        HiddenNameBeside(kHiddenMark, name, ReplacementTail(GetCurrentProcessId(), counter++));
    temp.handle = CreateFileW(win32::Wide(win32::WidePath(temp.path)), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (temp.handle != INVALID_HANDLE_VALUE) return 0;
    if (GetLastError() != ERROR_FILE_EXISTS) return GetLastError();
  }
}

HANDLE Handle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The new file takes the old one's attributes, such as hidden, and then its place in one step,
// written through to the disk before the call returns. The attributes grant no access, so a
// volume that will not take one is no reason to keep the old content.
DWORD PutInPlace(const std::string& temp, const std::string& target) {
  constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const std::u16string wideTemp = win32::WidePath(temp);
  const std::u16string wideTarget = win32::WidePath(target);
  const DWORD attributes = GetFileAttributesW(win32::Wide(wideTarget));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0) {
    SetFileAttributesW(win32::Wide(wideTemp), attributes & kKeptAttributes);
  }
  if (MoveFileExW(win32::Wide(wideTemp), win32::Wide(wideTarget),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return GetLastError();
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  ReadResult result;
  const HANDLE file =
      CreateFileW(win32::Wide(win32::WidePath(path)), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      result.missing = true;
    } else {
      result.error = ErrorText(error, path);
    }
    return result;
  }
  result.error = ReadRegularFile(file, path, maxBytes, result.bytes);
  if (!result.error.empty()) result.bytes = std::string();
  CloseHandle(file);
  return result;
}

// The temporary file's handle is kept as a C runtime descriptor, the form the class holds it in
// on every platform.
FileReplacement::FileReplacement(const std::string& path, LinkAtPath linkAtPath, NewFileMode)
    : targetPath_(path), linkAtPath_(linkAtPath) {
  error_ = RefusalToReplace(path, linkAtPath);
  // Windows refuses to replace a read-only file; Wine would let the move through.
  if (error_.empty() && HasAttribute(path, FILE_ATTRIBUTE_READONLY)) {
    error_ = ErrorText(ERROR_ACCESS_DENIED, path);
  }
  if (!error_.empty()) return;
  TempFile temp;
  error_ = ErrorText(CreateTempBeside(path, temp), path);
  if (!error_.empty()) return;
  tempPath_ = std::move(temp.path);
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(temp.handle), _O_BINARY);
}

FileReplacement::~FileReplacement() {
  if (fd_ < 0) return;
  _close(fd_);
  DeleteFileW(win32::Wide(win32::WidePath(tempPath_)));
}

void FileReplacement::write(std::string_view bytes) {
  if (error_.empty()) error_ = ErrorText(WriteAll(Handle(fd_), bytes), targetPath_);
}

std::string FileReplacement::commit() {
  if (fd_ < 0) return error_;
  std::string error = error_;
  if (error.empty() && !FlushFileBuffers(Handle(fd_))) {
    error = ErrorText(GetLastError(), targetPath_);
  }
  // Closing the descriptor closes its handle.
  _close(std::exchange(fd_, -1));
  if (error.empty()) error = RefusalToReplace(targetPath_, linkAtPath_);
  if (error.empty()) error = ErrorText(PutInPlace(tempPath_, targetPath_), targetPath_);
  if (!error.empty()) {
    DeleteFileW(win32::Wide(win32::WidePath(tempPath_)));
    return error;
  }
  return {};
}

}  // namespace platform
