/*
 * Finds the user's cache folder on Windows and does the file work the cache needs in it: creating
 * the folder, reading one file whole, listing files, reading a file's start, removing a file, and
 * asking whether a process id still runs. Every open passes FILE_FLAG_OPEN_REPARSE_POINT, so a
 * link is opened as itself and never followed. ReadPrivateFile then refuses it, and FilesInFolder
 * leaves it out of the list. Names go in and out as UTF-8 bytes in std::string, so a name from
 * FilesInFolder can be handed straight back to FileStartIn or RemoveFileIn.
 */
#include "platform/cache_folder.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/win32/error_text.h"

namespace platform {
namespace {

// Only an absolute path is taken: a relative one would move with the working directory.
std::filesystem::path AbsoluteFromEnvironment(const wchar_t* name) {
  // With no buffer the call gives the length including the terminating null, and 0 when the
  // variable is not set.
  const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
  if (length == 0) return {};
  std::wstring value(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), length);
  // On success the count leaves out the null and so is less than length. A value that grew between
  // the two calls gives a count of at least length, and it is dropped rather than read cut short.
  if (written == 0 || written >= length) return {};
  value.resize(written);
  std::filesystem::path path(value);
  if (!path.is_absolute()) return {};
  return path;
}

// From 100-nanosecond steps since 1601 to seconds since 1970.
std::int64_t Seconds(FILETIME time) {
  // For example, steps equal to this constant plus 25'000'000 give 2 seconds. The division
  // truncates toward zero for times before 1970.
  constexpr std::int64_t kStepsBefore1970 = 116'444'736'000'000'000;
  const std::int64_t steps = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
  return (steps - kStepsBefore1970) / 10'000'000;
}

// A piece at a time, so that a stop is seen between them.
std::string ReadAll(HANDLE file, std::uint64_t maxBytes, const std::function<bool()>& stopRequested,
                    std::string& bytes) {
  constexpr DWORD kPiece = DWORD{1} << 20;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return win32::SystemErrorText(GetLastError());
  const auto whole = static_cast<std::uint64_t>(size.QuadPart);
  // The limit is checked before anything is reserved, so an oversized file costs no memory.
  if (whole > maxBytes) return "too large";
  bytes.reserve(static_cast<std::size_t>(whole));
  // A file that shrinks while it is read ends the loop on a zero count and returns the shorter
  // bytes with no error.
  while (bytes.size() < whole) {
    if (stopRequested && stopRequested()) return kStoppedReading;
    const std::size_t used = bytes.size();
    // Each piece is at most 1 MiB, so want always fits in a DWORD.
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(kPiece, whole - used));
    bytes.resize(used + want);
    DWORD count = 0;
    if (!ReadFile(file, bytes.data() + used, want, &count, nullptr)) {
      return win32::SystemErrorText(GetLastError());
    }
    bytes.resize(used + count);
    if (count == 0) break;
  }
  return {};
}

}  // namespace

std::filesystem::path UserCacheFolder() {
  // DATDESK_CACHE_FOLDER comes before LOCALAPPDATA\DatDesk. The result is empty when neither
  // variable holds an absolute path.
  if (auto chosen = AbsoluteFromEnvironment(L"DATDESK_CACHE_FOLDER"); !chosen.empty()) {
    return chosen;
  }
  if (auto local = AbsoluteFromEnvironment(L"LOCALAPPDATA"); !local.empty()) {
    return local / L"DatDesk";
  }
  return {};
}

PrivateFolder TakePrivateFolder(const std::filesystem::path& folder) {
  PrivateFolder taken;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A folder that already exists is no error, so only a failure to create it sets the message.
  if (error) taken.error = error.message();
  return taken;
}

// A link (a reparse point) at the name is opened as itself and not read.
PrivateFileRead ReadPrivateFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                const std::function<bool()>& stopRequested) {
  PrivateFileRead read;
  const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A missing file, or a missing folder on its path, is reported as missing and not as an error.
    read.missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    if (!read.missing) read.error = win32::SystemErrorText(code);
    return read;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  // Only a disk file that is neither a directory nor a link is read, so pipes and devices are
  // refused.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
          0) {
    read.error = "not a regular file";
  } else {
    read.error = ReadAll(file, maxBytes, stopRequested, read.bytes);
  }
  CloseHandle(file);
  // No partial bytes come back with an error, and that includes a stop.
  if (!read.error.empty()) read.bytes.clear();
  return read;
}

std::vector<FolderFileFacts> FilesInFolder(const std::filesystem::path& folder) {
  std::vector<FolderFileFacts> files;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder / L"*").wstring().c_str(), &found);
  // A folder that cannot be searched gives the same empty list as an empty folder.
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    const std::u8string name = std::filesystem::path(found.cFileName).u8string();
    // The size is put together from its halves: high 1 and low 0 give 4 GiB.
    files.push_back({std::string(name.begin(), name.end()),
                     static_cast<std::uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow,
                     Seconds(found.ftLastWriteTime)});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

std::string FileStartIn(const std::filesystem::path& folder, const std::string& name,
                        std::size_t size) {
  const std::filesystem::path path =
      folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
  const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // A failed open gives an empty string, the same as an empty file.
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string start(size, '\0');
  DWORD count = 0;
  // This is a single read, which may give fewer than size bytes.
  if (!ReadFile(file, start.data(), static_cast<DWORD>(size), &count, nullptr)) count = 0;
  CloseHandle(file);
  start.resize(count);
  return start;
}

bool RemoveFileIn(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path path =
      folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
  // A file that is already gone counts as removed.
  return DeleteFileW(path.wstring().c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool ProcessRuns(unsigned long processId) {
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  // No process has the id only when the open fails with ERROR_INVALID_PARAMETER. Any other
  // failure, such as access denied, counts as running.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  // An exit code that cannot be read also counts as running.
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace platform
