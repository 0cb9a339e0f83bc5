#pragma once

#include <filesystem>
#include <string>

#include "datutil/hash_cache.h"

namespace datutil {

// The hash cache's file in the user's cache folder (platform/cache_folder.h); empty when the
// platform names no such folder.
std::filesystem::path HashCacheFile();

// Reads at most the cache's bound: a missing, unreadable, truncated or foreign file leaves the
// cache as it was.
void LoadHashCache(const std::filesystem::path& file, HashCache& cache);

// Takes in what other runs saved there meanwhile, then replaces the file as one step, so that
// no run ever leaves half a file; a cache that neither recorded nor used anything is not
// written. Returns why it could not be written, or empty text.
std::string SaveHashCache(const std::filesystem::path& file, HashCache& cache);

}  // namespace datutil
