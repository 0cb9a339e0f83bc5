#include "testing/temp_folder.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace platform {

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  // In the ANSI code page, as the file functions of the platform layer take paths.
  char temp[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof(temp), temp);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPath failed");
  const std::string prefix =
      std::string(temp, length) + "datdesk-" + std::to_string(GetCurrentProcessId()) + "-";
  while (true) {
    path_ = prefix + std::to_string(counter++);
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("CreateDirectory failed");
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // A test may have made files read-only; make them writable so everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace platform
