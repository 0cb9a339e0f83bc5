#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "datutil/dat.h"
#include "platform/file_stamp.h"
#include "platform/random_access_file.h"
#include "platform/volume_trust.h"

namespace datutil {

// What a folder game's file gave when it was last read whole.
struct CachedFile {
  std::uint32_t crc32 = 0;
  std::string digest;  // lowercase hex, of the kind asked for; empty without -x
};

// A member's further digest as -x found it, known by what the archive's directory says of it,
// which is all a scan takes from an archive not read again: its name, size, CRC-32, and where
// its data lies (a zip member's local header offset; in another format whatever tells one
// member's data from another's).
struct CachedMember {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t position = 0;
  std::string digest;  // lowercase hex; none in a directory looked up
};

// The bound on the cache: entries no run has used for this long are dropped, and of the rest
// only the most recently used that fit in kMaxHashCacheBytes are kept.
inline constexpr std::chrono::seconds kHashCacheUnusedFor{std::chrono::hours(24 * 60)};
inline constexpr std::size_t kMaxHashCacheBytes = std::size_t{64} << 20;

// A file whose modification or status change lies this close to the start of the scan that
// read it, or after it, may change again within the same tick of its clock without its stamp
// showing it (ext2 and ext3 with small inodes keep whole seconds), so it is not recorded. A
// run's margin is longer still where the system stamps writes through a mapping late
// (hash_cache_file.h).
inline constexpr std::chrono::seconds kRacyMargin{2};

// How every cache file starts, by which a file in the cache folder is known as one.
inline constexpr std::string_view kHashCacheMagic = "DatDskHC";

// What earlier scans read whole, by the stamp of the file they read: so a scan of an unchanged
// folder reads only the stamps. Lookups and records may come from any thread.
//
// The file is a header of 32 bytes (the magic "DatDskHC", the format's version, the count of
// entries, the length of the body, the CRC-32 of the body, and the CRC-32 of the DatDesk
// version that wrote it), then the entries (see hash_cache.cpp); all numbers little-endian.
// Anything else, truncated, foreign or of another DatDesk, is no cache: reading it gives an
// empty one.
class HashCache {
 public:
  using Clock = std::chrono::system_clock;

  // scanStart: when the scan that looks up and records started, so that files changed within
  // racyMargin of it, or after it, are not recorded; entries used are marked as used at that
  // time. Once stopRequested says yes, merge() takes nothing and bytes() gives none.
  HashCache(Clock::time_point scanStart, Clock::duration racyMargin,
            std::function<bool()> stopRequested = {});

  // Whether lookups and records may serve the volume the file lies on: only one whose file
  // system keeps stamps (platform/volume_trust.h), asked once a volume. Elsewhere a stamp seen
  // before may be another file's, and even an archive whose directory is unchanged may hold
  // other data, which only reading it shows.
  bool serves(const platform::RandomAccessFile& file);
  // The volumes that serves() refused, each once, in the order of their names.
  std::vector<platform::Volume> volumesNotServed() const;

  // A file the scan found, whose entries for other digests, or as an archive read with -x,
  // are kept though it asks for none of them. Lookups and records count as seeing the file.
  void saw(const platform::FileStamp& stamp);
  std::optional<CachedFile> file(const platform::FileStamp& stamp, ExtraDigest digest);
  // The digests of an archive's members in the directory's order, when this very archive was
  // read whole before and its directory, the members that are not folders, still says the
  // same of each.
  std::optional<std::vector<std::string>> memberDigests(const platform::FileStamp& stamp,
                                                        ExtraDigest digest,
                                                        const std::vector<CachedMember>& directory);
  void recordFile(const platform::FileStamp& stamp, ExtraDigest digest, CachedFile file);
  // The members that are not folders, in directory order, with their digests.
  void recordArchive(const platform::FileStamp& stamp, ExtraDigest digest,
                     std::vector<CachedMember> members);

  // Folder files and archives that lookups found.
  std::uint64_t hits() const { return hits_; }
  // Whether anything was recorded or used since the cache was made, or it holds entries of
  // files the scan did not see: if not, the file on disk needs no writing.
  bool changed() const;
  std::size_t size() const;

  // Whose entries a merge takes: the run's own, saved before it, which it keeps only for the
  // files it sees, so that the files of a folder that shrank go; or what other runs on the
  // same source saved while it ran, which it keeps as they saw them.
  enum class Saved { kBeforeTheRun, kMeanwhile };
  // Takes the entries of a saved cache that this one lacks; bytes that are not a whole cache
  // of this version are ignored. A last use later than the scan's start counts as at the
  // start, so that no clock set wrong keeps an entry for ever. Returns whether they were one.
  bool merge(std::string_view bytes, Saved saved = Saved::kBeforeTheRun);
  // The file's bytes, within the bound, of the entries kept; empty when a stop came while they
  // were made.
  std::string bytes(std::size_t maxBytes = kMaxHashCacheBytes) const;

 private:
  struct Key {
    platform::FileStamp stamp;
    bool isArchive = false;
    ExtraDigest digest = ExtraDigest::kNone;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    std::int64_t lastUsed = 0;  // seconds since 1970
    CachedFile file;
    std::vector<CachedMember> members;
    bool kept = true;  // false for one saved before the run until the run sees its file
  };

  bool racy(const platform::FileStamp& stamp) const;
  bool stopped(std::uint64_t done) const;
  // Reads count entries of a whole cache's body, taking those it lacks when take says so;
  // false when they are not all whole, or at a stop.
  bool readEntries(std::string_view body, std::uint64_t count, bool take, Saved saved);
  Entry* find(const Key& key);
  void markSeen(const platform::FileStamp& stamp);
  void markUsed(Entry& entry);
  void record(const Key& key, Entry entry);

  std::int64_t scanStartSeconds_ = 0;
  std::int64_t settledBeforeNanoseconds_ = 0;  // a change later than this is racy
  std::function<bool()> stopRequested_;
  mutable std::mutex mutex_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::unordered_map<std::uint64_t, bool> volumesServed_;  // by FileStamp::volume
  std::vector<platform::Volume> volumesNotServed_;
  std::atomic<std::uint64_t> hits_{0};
  std::atomic<bool> changed_{false};
};

}  // namespace datutil
