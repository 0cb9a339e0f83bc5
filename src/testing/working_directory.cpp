/*
 * Switches the process's current directory for the object's lifetime and, on destruction, goes
 * back to the previous one, ignoring any failure.
 */
#include <filesystem>

#include "testing/temp_folder.h"

namespace platform {

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace platform
