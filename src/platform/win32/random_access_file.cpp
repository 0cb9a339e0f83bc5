/*
 * Opens a disk file for reading by position, and takes at open time its identity and a stamp of
 * id, size and times. Open checks what CreateFileW gave before building the stamp. Any failure
 * writes error text into error and returns null, with the Handle closing what was opened. readSome
 * names its own offset on each call, so no seek or shared position is involved.
 */
#include "platform/random_access_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/error_text.h"
#include "platform/win32/folder_handle.h"
#include "platform/win32/identity_from_information.h"
#include "platform/win32/volume_trust.h"

namespace platform {
namespace {

// From 100-nanosecond steps since 1601 to nanoseconds since 1970.
std::int64_t Nanoseconds(LARGE_INTEGER time) {
  // The steps of the 369 years from 1601 to 1970. A time that many steps plus 10 gives 1000 ns.
  constexpr std::int64_t kStepsBefore1970 = 116'444'736'000'000'000;
  return (time.QuadPart - kStepsBefore1970) * 100;
}

// FILE_ID_INFO and its class, which the headers declare only for Windows 8 and later, the
// build being for Windows 7, where the call refuses the class.
struct FileIdInformation {
  ULONGLONG volumeSerialNumber;
  BYTE fileId[16];
};
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

// The 64-bit file index of the older call is not unique on ReFS, so the 128-bit id is taken
// where the system gives it.
void TakeFileId(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information, FileStamp& stamp) {
  FileIdInformation id{};
  if (GetFileInformationByHandleEx(file, kFileIdInfo, &id, sizeof id)) {
    stamp.volume = id.volumeSerialNumber;
    // The 128-bit id is copied byte for byte into the stamp's id.
    std::memcpy(stamp.id.data(), id.fileId, sizeof id.fileId);
    return;
  }
  const FileIdentity identity = IdentityFromInformation(information);
  stamp.volume = identity.volume;
  // The 64-bit index fills the first id word, and the second is left at zero.
  stamp.id = {identity.index, 0};
}

// Returns false when the times cannot be had.
bool TakeStamp(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information, FileStamp& stamp) {
  FILE_BASIC_INFO times{};
  // On failure the stamp is left unfilled, and the last error stays for Open to report.
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) return false;
  TakeFileId(file, information, stamp);
  // The size comes from the handle information taken in Open, with its high and low halves joined.
  stamp.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  stamp.modified = Nanoseconds(times.LastWriteTime);
  // ChangeTime also moves when only metadata changes, which LastWriteTime does not record.
  stamp.changed = Nanoseconds(times.ChangeTime);
  return true;
}

}  // namespace

// Owns the Win32 handle, so every early return in Open closes it, and so does the file's
// destruction.
struct RandomAccessFile::Handle {
  explicit Handle(HANDLE file) : file(file) {}
  ~Handle() { CloseHandle(file); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE file;
};

RandomAccessFile::RandomAccessFile(std::unique_ptr<Handle> handle, FileIdentity identity,
                                   const FileStamp& stamp)
    : handle_(std::move(handle)), identity_(identity), stamp_(stamp) {}

RandomAccessFile::~RandomAccessFile() = default;

std::unique_ptr<RandomAccessFile> RandomAccessFile::Open(const std::filesystem::path& path,
                                                         std::string& error) {
  // Read-only, sharing only reading, so while this handle is open other opens for writing or
  // deleting fail.
  const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = win32::SystemErrorText(GetLastError());
    return nullptr;
  }
  auto handle = std::make_unique<Handle>(file);
  // What was opened is checked, not the name: a pipe or a console is no file.
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "not a regular file";
    return nullptr;
  }
  FileStamp stamp;
  if (!TakeStamp(file, information, stamp)) {
    error = win32::SystemErrorText(GetLastError());
    return nullptr;
  }
  return std::unique_ptr<RandomAccessFile>(
      new RandomAccessFile(std::move(handle), IdentityFromInformation(information), stamp));
}

std::unique_ptr<RandomAccessFile> RandomAccessFile::OpenIn(const Folder& folder,
                                                           const std::filesystem::path& name,
                                                           std::string& error) {
  // Opens by a full path, made of the folder's stored path, a backslash and the name.
  return Open(folder.handle_->path + L"\\" + name.wstring(), error);
}

Volume RandomAccessFile::volume() const { return VolumeOfOpenFile(handle_->file); }

std::int64_t RandomAccessFile::readSome(std::uint64_t offset, std::span<std::byte> buffer,
                                        std::string& error) {
  // The offset is split into the two 32-bit halves of OVERLAPPED. On this synchronous handle,
  // ReadFile reads at that offset and waits.
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  // ReadFile takes a 32-bit count, so at most 1 GiB is asked for. A 3 GiB buffer gets 1 GiB, and
  // the caller reads again.
  const DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 30));
  DWORD count = 0;
  if (!ReadFile(handle_->file, buffer.data(), want, &count, &position)) {
    const DWORD code = GetLastError();
    // A read at or past the end fails with ERROR_HANDLE_EOF, which is returned as 0 bytes rather
    // than as an error.
    if (code == ERROR_HANDLE_EOF) return 0;
    error = win32::SystemErrorText(code);
    return -1;
  }
  // The count may be fewer than asked for.
  return count;
}

}  // namespace platform
