/*
 * Checks the on-disk side of the hash cache: how each source's file is named, how saves by two
 * runs combine, what a stop leaves behind, and how a save tidies its folder. The tests build
 * HashCache objects against one fixed scan start and record entries stamped an hour before it.
 * They then call LoadHashCache and SaveHashCache on temporary folders and check the files that
 * result.
 */
#include "datutil/hash_cache_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "testing/temp_folder.h"

namespace datutil {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const HashCache::Clock::time_point kScanStart = HashCache::Clock::now();

platform::FileStamp OldStamp(std::uint64_t inode) {
  // An hour before the scan start puts both times well outside kRacyMargin, so recordFile keeps
  // the entry instead of skipping it as possibly still changing.
  const std::int64_t hourAgo =
      std::chrono::duration_cast<std::chrono::nanoseconds>((kScanStart - 1h).time_since_epoch())
          .count();
  return {.volume = 7, .id = {inode, 0}, .size = 3, .modified = hourAgo, .changed = hourAgo};
}

std::size_t FilesIn(const std::string& folder) {
  std::size_t count = 0;
  // Counts hidden entries too, so a replacement's leftover hidden file would make the count
  // nonzero.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(HashCacheFileTest, EachSourceHasAFileOfItsOwn) {
  const fs::path folder = "cache";
  const fs::path games = HashCacheFileIn(folder, fs::absolute("games"));
  EXPECT_EQ(games.parent_path(), folder);
  EXPECT_EQ(HashCacheFileIn(folder, "games"), games);
  // A trailing separator leaves an empty filename, which HashCacheFileIn drops by taking the
  // parent path, so this gives the same digest as "games".
  EXPECT_EQ(HashCacheFileIn(folder, fs::absolute("games") / ""), games);
  EXPECT_EQ(HashCacheFileIn(folder, fs::absolute("x") / ".." / "games"), games);
  EXPECT_NE(HashCacheFileIn(folder, fs::absolute("games2")), games);
}

// Two runs on one source at once: the one that saves last keeps what the other saved.
TEST(HashCacheFileTest, SavingTakesInWhatAnotherRunSavedMeanwhile) {
  const platform::TempFolder temp;
  const fs::path file = HashCacheFileIn(temp.file("cache"), "games");
  HashCache first(kScanStart, kRacyMargin);
  HashCache second(kScanStart, kRacyMargin);
  // Both runs load before either saves, so neither starts out holding the other's entry.
  ASSERT_EQ(LoadHashCache(file, first), "");
  ASSERT_EQ(LoadHashCache(file, second), "");
  second.recordFile(OldStamp(1), ExtraDigest::kNone, {1, ""});
  ASSERT_EQ(SaveHashCache(file, second), "");
  first.recordFile(OldStamp(2), ExtraDigest::kNone, {2, ""});
  // This save first merges the file that second wrote, as Saved::kMeanwhile, so entry 1 is kept
  // alongside entry 2.
  ASSERT_EQ(SaveHashCache(file, first), "");
  HashCache reread(kScanStart, kRacyMargin);
  ASSERT_EQ(LoadHashCache(file, reread), "");
  EXPECT_TRUE(reread.file(OldStamp(1), ExtraDigest::kNone));
  EXPECT_TRUE(reread.file(OldStamp(2), ExtraDigest::kNone));
}

TEST(HashCacheFileTest, AStopBeforeTheCacheTookItsPlaceWritesNothing) {
  const platform::TempFolder temp;
  const fs::path file = HashCacheFileIn(temp.path(), "games");
  HashCache cache(kScanStart, kRacyMargin);
  cache.recordFile(OldStamp(1), ExtraDigest::kNone, {1, ""});
  // The stop is already true, so SaveHashCache returns its stopped note before any replacement
  // file is made.
  EXPECT_NE(SaveHashCache(file, cache, [] { return true; }), "");
  EXPECT_EQ(FilesIn(temp.path()), 0u) << "neither the cache nor its hidden file";
}

// Other sources' files go when no run wrote them for the cache's time, and the oldest first
// while the folder passes its bound; the saved one stays whatever its size. A file that does
// not start as a cache is someone else's, whatever its name, and stays.
TEST(HashCacheFileTest, SavingKeepsTheFolderWithinItsBound) {
  const platform::TempFolder temp;
  const auto made = [&](const std::string& name, std::uint64_t size, std::chrono::seconds age,
                        std::string_view start = kHashCacheMagic) {
    std::string path = temp.file(name);
    std::ofstream(path) << start;
    fs::resize_file(path, size);  // sparse: it takes no room
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return path;
  };
  const std::uint64_t half = kMaxHashCacheFolderBytes / 2;
  // Older than kHashCacheUnusedFor and not the saved file, so TidyFolder removes it at once.
  const std::string unused = made("datutil-0.cache", 32, kHashCacheUnusedFor + 24h);
  // The cache files come to two halves plus the saved file and 32 bytes, which passes the bound.
  // Removing this one, the oldest, brings the total back within it, so the newer half stays.
  const std::string oldest = made("datutil-1.cache", half, 48h);
  const std::string newer = made("datutil-2.cache", half, 24h);
  const std::string olderVersion = made("datutil.cache", 32, 1h);
  // Kept because its name lacks the cache prefix and suffix, whatever its age.
  const std::string notTheCaches = made("other.bin", half, kHashCacheUnusedFor + 48h);
  const std::string someoneElses =
      made("datutil-3.cache", 32, kHashCacheUnusedFor + 48h, "someone else's");
  HashCache cache(kScanStart, kRacyMargin);
  cache.recordFile(OldStamp(1), ExtraDigest::kNone, {1, ""});
  const fs::path file = HashCacheFileIn(temp.path(), "games");
  ASSERT_EQ(SaveHashCache(file, cache), "");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(unused));
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_TRUE(fs::exists(newer));
  EXPECT_TRUE(fs::exists(olderVersion)) << "within the bound, and written within its time";
  EXPECT_TRUE(fs::exists(notTheCaches));
  EXPECT_TRUE(fs::exists(someoneElses));
}

}  // namespace
}  // namespace datutil
