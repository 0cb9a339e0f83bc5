#pragma once

#include <string>

namespace platform {

// For tests: files that are not regular files, which must be neither read nor replaced.

// Whether a folder here can hold them at all: not on Windows.
bool FoldersHoldSpecialFiles();

// Each returns whether it could be made: a user without the right, or a container that
// forbids it, may not make a device node.
bool MakeFifo(const std::string& path);
bool MakeSocket(const std::string& path);
// Whether this process may make device nodes here, as the superuser mostly may.
bool CanMakeDeviceNodes();
// A character device with the numbers of /dev/null, so that a write to it would harm nothing.
bool MakeNullDevice(const std::string& path);
// A symlink to one of the system's devices, such as "/dev/zero".
bool LinkToSystemDevice(const std::string& path, const std::string& device);

}  // namespace platform
