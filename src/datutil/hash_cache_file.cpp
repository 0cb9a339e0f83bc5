#include "datutil/hash_cache_file.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/cache_folder.h"
#include "platform/digest.h"
#include "platform/file.h"
#include "platform/hidden_name.h"
#include "platform/left_replacements.h"
#include "platform/volume_trust.h"

namespace datutil {
namespace {

namespace fs = std::filesystem;

// The cache is written in pieces of this size, with a look for a stop between them.
constexpr std::size_t kWriteStep = std::size_t{1} << 20;

constexpr std::string_view kFilePrefix = "datutil";  // an older DatDesk's "datutil.cache" too
constexpr std::string_view kFileSuffix = ".cache";
constexpr char kStoppedBeforeWritten[] = "stopped before it was written";

// The platform's file functions take paths as the bytes of a name on Linux, UTF-8 on Windows.
std::string PlatformPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// The process that writes a cache through a hidden file beside it ("." or "~", the cache's
// name, then the replacement's tail); zero for any other name.
unsigned long WriterOfTempFile(std::string_view name) {
  if (name.size() < 2 || (name[0] != '.' && name[0] != '~') ||
      !name.substr(1).starts_with(kFilePrefix)) {
    return 0;
  }
  return platform::ReplacementWriter(name);
}

// By its name and by how it starts: a folder named by DATDESK_CACHE_FOLDER may hold others'.
bool IsCacheFile(const fs::path& folder, const std::string& name) {
  return name.starts_with(kFilePrefix) && name.ends_with(kFileSuffix) &&
         platform::FileStartIn(folder, name, kHashCacheMagic.size()) == kHashCacheMagic;
}

// What a killed run left goes at once; of the sources' files, those no run wrote for the
// cache's time, then the ones written longest ago while the folder passes its bound.
void TidyFolder(const fs::path& folder, const std::string& kept) {
  std::vector<platform::FolderFileFacts> files = platform::FilesInFolder(folder);
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::int64_t unusedSince = now - kHashCacheUnusedFor.count();
  std::uint64_t total = 0;
  std::vector<platform::FolderFileFacts> others;
  for (platform::FolderFileFacts& file : files) {
    const unsigned long writer = WriterOfTempFile(file.name);
    const bool leftByADeadRun = platform::LeftByAGoneRun(writer);
    const bool isCache = IsCacheFile(folder, file.name);
    const bool unused = isCache && file.name != kept && file.modified < unusedSince;
    if (leftByADeadRun || unused) {
      platform::RemoveFileIn(folder, file.name);
    } else if (isCache) {
      total += file.size;
      if (file.name != kept) others.push_back(std::move(file));
    }
  }
  std::sort(others.begin(), others.end(),
            [](const auto& a, const auto& b) { return a.modified < b.modified; });
  for (const platform::FolderFileFacts& file : others) {
    if (total <= kMaxHashCacheFolderBytes) break;
    if (platform::RemoveFileIn(folder, file.name)) total -= file.size;
  }
}

std::string NotOwnNote(const fs::path& path, const std::string& why, bool isFolder) {
  return std::string(isFolder ? "the hash cache's folder " : "the hash cache ") +
         PlatformPath(path) + " is " + why + ": it is neither read nor written";
}

// Takes in what the cache file holds, where its folder and it are the user's alone; else
// returns the note that says whose they are.
std::string MergeSaved(const fs::path& file, const platform::PrivateFolder& folder,
                       HashCache& cache, HashCache::Saved saved,
                       const std::function<bool()>& stopRequested) {
  if (!folder.notOwn.empty()) return NotOwnNote(file.parent_path(), folder.notOwn, true);
  const platform::PrivateFileRead read =
      platform::ReadPrivateFile(file, kMaxHashCacheBytes, stopRequested);
  if (!read.notOwn.empty()) return NotOwnNote(file, read.notOwn, false);
  if (read.error.empty() && !read.missing) cache.merge(read.bytes, saved);
  return {};
}

}  // namespace

std::chrono::nanoseconds RunRacyMargin() {
  if (const char* seconds = std::getenv("DATDESK_TEST_RACY_MARGIN")) {
    return std::chrono::seconds(std::max(0LL, std::strtoll(seconds, nullptr, 10)));
  }
  const std::optional<std::chrono::seconds> lag = platform::MappedWriteLag();
  if (!lag) return std::chrono::nanoseconds::max();
  return std::max<std::chrono::nanoseconds>(kRacyMargin, *lag);
}

fs::path HashCacheFileIn(const fs::path& folder, const fs::path& source) {
  fs::path full = fs::absolute(source).lexically_normal();
  if (!full.has_filename() && full.has_parent_path()) full = full.parent_path();
  const std::string text = PlatformPath(full);
  platform::Digest digest(platform::DigestKind::kSha1);
  digest.update(std::as_bytes(std::span(text.data(), text.size())));
  return folder / (std::string(kFilePrefix) + "-" + digest.finishHex().substr(0, 32) +
                   std::string(kFileSuffix));
}

fs::path HashCacheFile(const fs::path& source) {
  const fs::path folder = platform::UserCacheFolder();
  if (folder.empty()) return {};
  return HashCacheFileIn(folder, source);
}

std::string LoadHashCache(const fs::path& file, HashCache& cache,
                          const std::function<bool()>& stopRequested) {
  return MergeSaved(file, platform::TakePrivateFolder(file.parent_path()), cache,
                    HashCache::Saved::kBeforeTheRun, stopRequested);
}

std::string SaveHashCache(const fs::path& file, HashCache& cache,
                          const std::function<bool()>& stopRequested) {
  if (!cache.changed()) return {};
  const auto stopped = [&stopRequested] { return stopRequested && stopRequested(); };
  const platform::PrivateFolder folder = platform::TakePrivateFolder(file.parent_path());
  if (folder.notOwn.empty() && !folder.error.empty()) return folder.error;
  if (std::string note =
          MergeSaved(file, folder, cache, HashCache::Saved::kMeanwhile, stopRequested);
      !note.empty()) {
    return note;
  }
  const std::string bytes = cache.bytes();
  if (bytes.empty() || stopped()) return kStoppedBeforeWritten;
  platform::FileReplacement replacement(PlatformPath(file), platform::LinkAtPath::kReplaced,
                                        platform::NewFileMode::kPrivate);
  for (std::size_t at = 0; at < bytes.size() && !stopped(); at += kWriteStep) {
    replacement.write(std::string_view(bytes).substr(at, kWriteStep));
  }
  // Dropped without its commit, the replacement removes its hidden file.
  if (stopped()) return kStoppedBeforeWritten;
  if (std::string error = replacement.commit(); !error.empty()) return error;
  TidyFolder(file.parent_path(), PlatformPath(file.filename()));
  return {};
}

}  // namespace datutil
