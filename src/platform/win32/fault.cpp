#include "platform/fault.h"

namespace platform {

// Windows has no per-process cap on file sizes; CanLimitFileSize() tells tests so.
FileSizeLimit::FileSizeLimit(std::size_t) {}

FileSizeLimit::~FileSizeLimit() = default;

bool CanLimitFileSize() { return false; }

// Tests run with the rights of an ordinary user.
bool IsSuperuser() { return false; }

bool ReadOnlyFoldersStopWrites() { return false; }

// A folder on Windows holds files and folders only: pipes and devices have names of their own.
bool MakeFifo(const std::string&) { return false; }

bool MakeNullDevice(const std::string&) { return false; }

bool LinkToSystemDevice(const std::string&, const std::string&) { return false; }

}  // namespace platform
