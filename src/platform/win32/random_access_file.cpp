#include "platform/random_access_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/error_text.h"
#include "platform/win32/folder_handle.h"
#include "platform/win32/identity_from_information.h"

namespace platform {

struct RandomAccessFile::Handle {
  explicit Handle(HANDLE file) : file(file) {}
  ~Handle() { CloseHandle(file); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE file;
};

RandomAccessFile::RandomAccessFile(std::unique_ptr<Handle> handle, std::uint64_t size,
                                   FileIdentity identity)
    : handle_(std::move(handle)), size_(size), identity_(identity) {}

RandomAccessFile::~RandomAccessFile() = default;

std::unique_ptr<RandomAccessFile> RandomAccessFile::Open(const std::filesystem::path& path,
                                                         std::string& error) {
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
  const std::uint64_t size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return std::unique_ptr<RandomAccessFile>(
      new RandomAccessFile(std::move(handle), size, IdentityFromInformation(information)));
}

std::unique_ptr<RandomAccessFile> RandomAccessFile::OpenIn(const Folder& folder,
                                                           const std::filesystem::path& name,
                                                           std::string& error) {
  return Open(folder.handle_->path + L"\\" + name.wstring(), error);
}

std::int64_t RandomAccessFile::readAt(std::uint64_t offset, std::span<std::byte> buffer,
                                      std::string& error) {
  size_t done = 0;
  while (done < buffer.size()) {
    const std::uint64_t at = offset + done;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size() - done, 1u << 30));
    DWORD count = 0;
    if (!ReadFile(handle_->file, buffer.data() + done, want, &count, &position)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      error = win32::SystemErrorText(code);
      return -1;
    }
    if (count == 0) break;
    done += count;
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace platform
