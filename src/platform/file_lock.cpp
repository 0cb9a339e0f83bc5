#include "platform/file_lock.h"

#include <algorithm>

namespace platform {

bool LooksLikeLockContent(const std::string& content) {
  return std::all_of(content.begin(), content.end(),
                     [](char character) { return character >= '0' && character <= '9'; });
}

}  // namespace platform
