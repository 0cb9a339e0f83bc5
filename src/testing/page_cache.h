#pragma once

#include <filesystem>

namespace platform {

// Drops a file's bytes from the system's cache, so that the next read waits for the disk, as
// on the first scan after a restart. Linux only. Throws std::system_error on failure.
void DropFromPageCache(const std::filesystem::path& file);

}  // namespace platform
