#include "datutil/hash_cache_file.h"

#include <system_error>

#include "platform/cache_folder.h"
#include "platform/file.h"

namespace datutil {
namespace {

// The platform's file functions take paths as the bytes of a name on Linux, UTF-8 on Windows.
std::string PlatformPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace

std::filesystem::path HashCacheFile() {
  const std::filesystem::path folder = platform::UserCacheFolder();
  if (folder.empty()) return {};
  return folder / "datutil.cache";
}

void LoadHashCache(const std::filesystem::path& file, HashCache& cache) {
  const platform::ReadResult read = platform::ReadWholeFile(PlatformPath(file), kMaxHashCacheBytes);
  if (read.error.empty() && !read.missing) cache.merge(read.bytes);
}

std::string SaveHashCache(const std::filesystem::path& file, HashCache& cache) {
  if (!cache.changed()) return {};
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return error.message();
  LoadHashCache(file, cache);
  return platform::ReplaceFileContent(PlatformPath(file), cache.bytes());
}

}  // namespace datutil
