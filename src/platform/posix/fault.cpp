#include "platform/fault.h"

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previousLimit_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previousLimit_;
  setrlimit(RLIMIT_FSIZE, &limit);
}

bool CanLimitFileSize() { return true; }

bool IsSuperuser() { return geteuid() == 0; }

bool ReadOnlyFoldersStopWrites() { return !IsSuperuser(); }

}  // namespace platform
