#include "platform/win32/volume_trust.h"

#include <string>
#include <vector>

#include "platform/win32/code_page.h"

namespace platform {
namespace {

// The file's full path with its drive letter or its share ("\\?\UNC\server\share\..."), or
// empty text when the system cannot tell.
std::wstring FinalPath(HANDLE file) {
  const DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, VOLUME_NAME_DOS);
  if (length == 0) return {};
  std::wstring path(length, L'\0');
  const DWORD written = GetFinalPathNameByHandleW(file, path.data(), length, VOLUME_NAME_DOS);
  if (written == 0 || written >= length) return {};
  path.resize(written);
  return path;
}

// The root of the volume the path lies on: "\\?\C:\", or a share's.
std::wstring VolumeRoot(const std::wstring& path) {
  std::vector<wchar_t> root(path.size() + 2);
  if (path.empty() ||
      !GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return {};
  }
  return root.data();
}

}  // namespace

// A share is remote whichever file system the server says it has; a path the system cannot
// place is taken as remote, so that it is never trusted.
Volume VolumeOfOpenFile(HANDLE file) {
  Volume volume;
  wchar_t fileSystem[MAX_PATH + 1] = {};
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                     MAX_PATH + 1)) {
    return volume;
  }
  volume.fileSystem = win32::Utf8FromText(win32::TextOf(fileSystem));
  const std::wstring root = VolumeRoot(FinalPath(file));
  const bool remote = root.empty() || root.starts_with(L"\\\\?\\UNC\\") ||
                      GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
  volume.name = win32::Utf8FromText(win32::TextOf(root));
  volume.keepsStamps = WindowsFileSystemKeepsStamps(volume.fileSystem, remote);
  return volume;
}

// Windows promises a file's times only once the handle that wrote it is closed, and for a
// write through a mapped view not even then: no margin covers a file written while it is held
// open or mapped, so the margin is Linux's least. README says so.
std::optional<std::chrono::seconds> MappedWriteLag() { return std::chrono::seconds(60); }

}  // namespace platform
