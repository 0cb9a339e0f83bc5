#include "platform/fault.h"

namespace platform {

// Windows has no per-process cap on file sizes; CanLimitFileSize() tells tests so.
FileSizeLimit::FileSizeLimit(std::size_t) {}

FileSizeLimit::~FileSizeLimit() = default;

bool CanLimitFileSize() { return false; }

// Tests run with the rights of an ordinary user; permissions on folders are not what stops
// writes on Windows anyway.
bool IsSuperuser() { return false; }

}  // namespace platform
