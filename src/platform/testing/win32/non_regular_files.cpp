#include "testing/non_regular_files.h"

namespace platform {

// A folder on Windows holds files and folders only: pipes and devices have names of their own.
bool FoldersHoldSpecialFiles() { return false; }
bool MakeFifo(const std::string&) { return false; }
bool MakeSocket(const std::string&) { return false; }
bool CanMakeDeviceNodes() { return false; }
bool MakeNullDevice(const std::string&) { return false; }
bool LinkToSystemDevice(const std::string&, const std::string&) { return false; }

}  // namespace platform
