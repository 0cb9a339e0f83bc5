#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "datutil/hash_cache.h"

namespace datutil {

// The folder as a whole keeps within this bound: a source's file may take kMaxHashCacheBytes,
// and the files written longest ago go first.
inline constexpr std::uint64_t kMaxHashCacheFolderBytes = std::uint64_t{256} << 20;

// Each source folder has a file of its own in the user's cache folder
// (platform/cache_folder.h), "datutil-" and 32 hex digits of the SHA-1 of the source's full
// path, so that a run reads and writes only what it may use, whatever else was scanned before.
// Empty when the platform names no cache folder.
std::filesystem::path HashCacheFile(const std::filesystem::path& source);
// The same, in the folder given.
std::filesystem::path HashCacheFileIn(const std::filesystem::path& folder,
                                      const std::filesystem::path& source);

// The racy margin of a run's cache: the longer of kRacyMargin and the time the system may take
// to stamp a write through a shared mapping (platform::MappedWriteLag), so that a file such a
// write may still be changing is read whole and not recorded; where nothing bounds that time,
// no file is recorded. DATDESK_TEST_RACY_MARGIN, a count of seconds, sets it in its place: the
// tests, whose files are made a moment before the runs, need not wait a minute for them.
std::chrono::nanoseconds RunRacyMargin();

// Reads at most the cache's bound: a missing, unreadable, truncated or foreign file, or one
// whose reading a stop cut short, leaves the cache as it was. Returns what the log notes when
// the file or its folder is another user's or others may write it, which is then neither read
// nor written; else empty text.
std::string LoadHashCache(const std::filesystem::path& file, HashCache& cache,
                          const std::function<bool()>& stopRequested = {});

// Takes in what other runs saved there meanwhile, then replaces the file as one step, so that
// no run ever leaves half a file, and a link at its name is replaced, never followed. A cache
// that neither recorded nor used anything is not written; nor is one whose stop came before
// it took its place. Then removes what runs that died while saving left, and the files of
// other sources that no run wrote for the cache's time or that pass the folder's bound: only
// files that start as a cache does, so that a folder shared with others loses nothing else.
// Returns why it was not written, or empty text.
std::string SaveHashCache(const std::filesystem::path& file, HashCache& cache,
                          const std::function<bool()>& stopRequested = {});

}  // namespace datutil
