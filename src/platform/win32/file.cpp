#include "platform/file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// Each call moves at most this much, well inside what a DWORD count holds.
constexpr DWORD kChunkBytes = 1 << 30;

bool HasAttribute(const std::string& path, DWORD attribute) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

bool IsFolder(const std::string& path) { return HasAttribute(path, FILE_ATTRIBUTE_DIRECTORY); }

// The C runtime's wording for the common failures, as the Linux build gives them; the
// system's own for the rest.
std::string ErrorText(DWORD error, const std::string& path) {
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
  char* message = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string text = length > 0 ? std::string(message, length) : "error " + std::to_string(error);
  LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

// Reads to the end straight into bytes, sized from the file's length. Returns the error of a
// failed read, or 0.
DWORD ReadAll(HANDLE file, std::string& bytes) {
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  // One byte beyond the length, so the end shows without growing.
  bytes.resize(static_cast<size_t>(size.QuadPart) + 1);
  size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size() - used, kChunkBytes));
    if (!ReadFile(file, bytes.data() + used, wanted, &count, nullptr)) return GetLastError();
    if (count == 0) break;
    used += count;
  }
  bytes.resize(used);
  return 0;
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

// Beside the target, so that the replacement stays within one volume.
DWORD CreateTempBeside(const std::string& target, TempFile& temp) {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = FolderOf(target) + "~" + target.substr(FolderOf(target).size()) + "." +
                             std::to_string(GetCurrentProcessId()) + ".";
  while (true) {
    temp.path = prefix + std::to_string(counter++) + ".tmp";
    temp.handle = CreateFileA(temp.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (temp.handle != INVALID_HANDLE_VALUE) return 0;
    if (GetLastError() != ERROR_FILE_EXISTS) return GetLastError();
  }
}

HANDLE Handle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The new file takes the old one's attributes, such as hidden, and then its place in one step,
// written through to the disk before the call returns.
DWORD PutInPlace(const std::string& temp, const std::string& target) {
  constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0 &&
      !SetFileAttributesA(temp.c_str(), attributes & kKeptAttributes)) {
    return GetLastError();
  }
  if (MoveFileExA(temp.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return GetLastError();
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path) {
  ReadResult result;
  const HANDLE file = CreateFileA(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      result.missing = true;
    } else {
      result.error = ErrorText(error, path);
    }
    return result;
  }
  if (const DWORD error = ReadAll(file, result.bytes)) {
    result.bytes.clear();
    result.error = ErrorText(error, path);
  }
  CloseHandle(file);
  return result;
}

// The temporary file's handle is kept as a C runtime descriptor, the form the class holds it in
// on every platform.
FileReplacement::FileReplacement(const std::string& path) : targetPath_(path) {
  // Windows refuses to replace a read-only file; Wine would let the move through.
  if (IsFolder(path) || HasAttribute(path, FILE_ATTRIBUTE_READONLY)) {
    error_ = ERROR_ACCESS_DENIED;
    return;
  }
  TempFile temp;
  error_ = static_cast<int>(CreateTempBeside(path, temp));
  if (error_ != 0) return;
  tempPath_ = std::move(temp.path);
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(temp.handle), _O_BINARY);
}

FileReplacement::~FileReplacement() {
  if (fd_ < 0) return;
  _close(fd_);
  DeleteFileA(tempPath_.c_str());
}

void FileReplacement::write(std::string_view bytes) {
  if (error_ == 0) error_ = static_cast<int>(WriteAll(Handle(fd_), bytes));
}

std::string FileReplacement::commit() {
  if (fd_ < 0) return ErrorText(static_cast<DWORD>(error_), targetPath_);
  const HANDLE file = Handle(fd_);
  DWORD error = static_cast<DWORD>(error_);
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  // Closing the descriptor closes its handle.
  _close(std::exchange(fd_, -1));
  if (error == 0) error = PutInPlace(tempPath_, targetPath_);
  if (error != 0) {
    DeleteFileA(tempPath_.c_str());
    return ErrorText(error, targetPath_);
  }
  return {};
}

}  // namespace platform
