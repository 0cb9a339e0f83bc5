/*
 * Makes a scratch directory under the system temp folder that is removed, with everything in it,
 * when the object goes, and a WorkingDirectory that moves the process into a folder and back when
 * it goes. Folder names join the process id with a counter shared by every TempFolder in the
 * process.
 */
#include "platform/temp_folder.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>


namespace platform {

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = (std::filesystem::temp_directory_path() / "datdesk-").string() +
                             std::to_string(GetCurrentProcessId()) + "-";
  // A name already taken, such as one left by an earlier process with the same id, moves on to the
  // next counter value; any other failure throws.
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

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  // This throws when the path cannot be entered, and the destructor then never runs.
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace platform
