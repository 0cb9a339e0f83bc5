#include "platform/fault.h"

namespace platform {

// Windows has no per-process cap on file sizes; CanLimitFileSize() tells tests so.
FileSizeLimit::FileSizeLimit(std::size_t) {}

FileSizeLimit::~FileSizeLimit() = default;

bool CanLimitFileSize() { return false; }

// Tests run with the rights of an ordinary user.
bool IsSuperuser() { return false; }

bool ReadOnlyFoldersStopWrites() { return false; }

}  // namespace platform
