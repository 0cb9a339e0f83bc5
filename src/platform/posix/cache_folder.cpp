#include "platform/cache_folder.h"

#include <cstdlib>

namespace platform {
namespace {

// The XDG base directory rules take only absolute paths; any other is ignored.
std::filesystem::path AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

}  // namespace

std::filesystem::path UserCacheFolder() {
  if (auto chosen = AbsoluteFromEnvironment("DATDESK_CACHE_FOLDER"); !chosen.empty()) {
    return chosen;
  }
  if (auto cache = AbsoluteFromEnvironment("XDG_CACHE_HOME"); !cache.empty()) {
    return cache / "datdesk";
  }
  if (auto home = AbsoluteFromEnvironment("HOME"); !home.empty()) {
    return home / ".cache" / "datdesk";
  }
  return {};
}

}  // namespace platform
