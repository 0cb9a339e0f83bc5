#include "datutil/hash_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "datutil/deflate.h"

namespace datutil {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
constexpr const char* kMd5 = "900150983cd24fb0d6963f7d28e17f72";

const HashCache::Clock::time_point kScanStart = HashCache::Clock::now();

std::int64_t NanosecondsBefore(std::chrono::nanoseconds before) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             (kScanStart - before).time_since_epoch())
      .count();
}

// A file last changed well before the scan.
platform::FileStamp OldStamp(std::uint64_t inode) {
  return {.volume = 7,
          .id = {inode, 0},
          .size = 3,
          .modified = NanosecondsBefore(1h),
          .changed = NanosecondsBefore(1h)};
}

CachedMember Member(const std::string& name, std::uint32_t crc, std::uint64_t position) {
  return {name, 3, crc, position, {}};
}

const std::vector<CachedMember> kDirectory = {Member("a.bin", 1, 0), Member("b.bin", 2, 80)};

// A cache holding a folder file, its SHA-1 and MD5 forms, and an archive.
std::string SavedCache() {
  HashCache cache(kScanStart, kRacyMargin);
  cache.recordFile(OldStamp(1), ExtraDigest::kNone, {0x352441c2, ""});
  cache.recordFile(OldStamp(1), ExtraDigest::kSha1, {0x352441c2, kSha1});
  cache.recordFile(OldStamp(2), ExtraDigest::kMd5, {5, kMd5});
  cache.recordArchive(OldStamp(3), ExtraDigest::kSha1,
                      {{"a.bin", 3, 1, 0, kSha1}, {"b.bin", 3, 2, 80, std::string(40, '0')}});
  return cache.bytes();
}

TEST(HashCacheTest, WhatWasSavedIsFoundByItsWholeStampAndDigestKind) {
  HashCache cache(kScanStart + 1h, kRacyMargin);
  ASSERT_TRUE(cache.merge(SavedCache()));
  EXPECT_EQ(cache.size(), 4u);
  const auto sha1 = cache.file(OldStamp(1), ExtraDigest::kSha1);
  ASSERT_TRUE(sha1);
  EXPECT_EQ(sha1->crc32, 0x352441c2u);
  EXPECT_EQ(sha1->digest, kSha1);
  EXPECT_EQ(cache.file(OldStamp(1), ExtraDigest::kNone)->digest, "");
  EXPECT_EQ(cache.file(OldStamp(2), ExtraDigest::kMd5)->digest, kMd5);
  EXPECT_FALSE(cache.file(OldStamp(2), ExtraDigest::kSha1));
  EXPECT_FALSE(cache.file(OldStamp(3), ExtraDigest::kSha1)) << "an archive is no folder file";
  const auto members = cache.memberDigests(OldStamp(3), ExtraDigest::kSha1, kDirectory);
  ASSERT_TRUE(members);
  EXPECT_EQ(*members, (std::vector<std::string>{kSha1, std::string(40, '0')}));
  EXPECT_EQ(cache.hits(), 4u);
}

// A file put in the place of another, or changed in any way its stamp shows, is read again.
TEST(HashCacheTest, AnyChangeToTheStampMisses) {
  HashCache cache(kScanStart, kRacyMargin);
  ASSERT_TRUE(cache.merge(SavedCache()));
  const std::vector<std::pair<const char*, void (*)(platform::FileStamp&)>> changes = {
      {"another volume", [](platform::FileStamp& s) { ++s.volume; }},
      {"another file", [](platform::FileStamp& s) { ++s.id[0]; }},
      {"the id's high half (ReFS)", [](platform::FileStamp& s) { ++s.id[1]; }},
      {"another size", [](platform::FileStamp& s) { ++s.size; }},
      {"written a nanosecond later", [](platform::FileStamp& s) { ++s.modified; }},
      {"replaced with its time set back (touch -r)", [](platform::FileStamp& s) { ++s.changed; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    platform::FileStamp file = OldStamp(1);
    change(file);
    EXPECT_FALSE(cache.file(file, ExtraDigest::kSha1));
    platform::FileStamp archive = OldStamp(3);
    change(archive);
    EXPECT_FALSE(cache.memberDigests(archive, ExtraDigest::kSha1, kDirectory));
  }
  EXPECT_EQ(cache.hits(), 0u);
}

TEST(HashCacheTest, AnArchiveWhoseDirectorySaysOtherwiseMisses) {
  HashCache cache(kScanStart, kRacyMargin);
  ASSERT_TRUE(cache.merge(SavedCache()));
  const std::vector<std::pair<const char*, std::vector<CachedMember>>> directories = {
      {"another CRC-32", {Member("a.bin", 1, 0), Member("b.bin", 9, 80)}},
      {"another name", {Member("a.bin", 1, 0), Member("c.bin", 2, 80)}},
      {"another place", {Member("a.bin", 1, 0), Member("b.bin", 2, 81)}},
      {"a member more", {Member("a.bin", 1, 0), Member("b.bin", 2, 80), Member("c", 3, 99)}},
      {"a member less", {Member("a.bin", 1, 0)}},
  };
  for (const auto& [what, directory] : directories) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(cache.memberDigests(OldStamp(3), ExtraDigest::kSha1, directory));
  }
}

// Within the margin of the scan's start, or after it, a file may change again without its
// stamp showing it: in the same tick of its clock, or through a mapping not yet written back.
TEST(HashCacheTest, AFileChangedWithinTheMarginOfTheScansStartIsNotRecorded) {
  struct Case {
    const char* what;
    std::chrono::nanoseconds margin;
    std::chrono::nanoseconds modifiedBefore;
    std::chrono::nanoseconds changedBefore;
    bool recorded;
  };
  const auto unbounded = std::chrono::nanoseconds::max();
  const std::vector<Case> cases = {
      {"written in the margin", kRacyMargin, 1s, 1h, false},
      {"its status changed in the margin", kRacyMargin, 1h, 1999ms, false},
      {"written after the start", kRacyMargin, -1s, 1h, false},
      {"written just before the margin", kRacyMargin, 2001ms, 2001ms, true},
      {"changed in a writeback's margin", 60s, 1h, 59s, false},
      {"changed before a writeback's margin", 60s, 61s, 61s, true},
      {"changed a year ago, where nothing bounds the margin", unbounded, 24h * 365, 24h * 365,
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    HashCache cache(kScanStart, test.margin);
    platform::FileStamp stamp = OldStamp(1);
    stamp.modified = NanosecondsBefore(test.modifiedBefore);
    stamp.changed = NanosecondsBefore(test.changedBefore);
    cache.recordFile(stamp, ExtraDigest::kNone, {1, ""});
    cache.recordArchive(stamp, ExtraDigest::kSha1, {});
    EXPECT_EQ(cache.size(), test.recorded ? 2u : 0u);
  }
}

void PutCrcOfBody(std::string& bytes) {
  const std::string_view body = std::string_view(bytes).substr(32);
  const std::uint32_t crc = Crc32(0, std::as_bytes(std::span(body.data(), body.size())));
  for (int at = 0; at < 4; ++at) bytes[24 + at] = static_cast<char>(crc >> (8 * at));
}

void PutCount(std::string& bytes, std::uint32_t count) {
  for (int at = 0; at < 4; ++at) bytes[12 + at] = static_cast<char>(count >> (8 * at));
}

// A damaged file is no cache at all: no entry of it is taken, since no entry of it can be
// trusted.
TEST(HashCacheTest, ATruncatedCorruptOrForeignFileIsIgnoredWhole) {
  const std::string saved = SavedCache();
  for (std::size_t length = 0; length < saved.size(); ++length) {
    HashCache cache(kScanStart, kRacyMargin);
    EXPECT_FALSE(cache.merge(saved.substr(0, length))) << length;
    EXPECT_EQ(cache.size(), 0u);
  }
  for (std::size_t at = 0; at < saved.size(); ++at) {
    std::string damaged = saved;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    HashCache cache(kScanStart, kRacyMargin);
    EXPECT_FALSE(cache.merge(damaged)) << at;
    EXPECT_EQ(cache.size(), 0u);
  }
  std::string longer = saved + "x";
  EXPECT_FALSE(HashCache(kScanStart, kRacyMargin).merge(longer));
}

// A cache of one archive entry, whose fields lie at known places: after the header and the
// stamp, whether it is an archive at 80, the digest's kind at 81, the count of members at 90,
// and the first member's digest's length after its name, size, CRC-32 and offset.
std::string OneArchiveCache() {
  HashCache cache(kScanStart, kRacyMargin);
  cache.recordArchive(OldStamp(3), ExtraDigest::kSha1, {{"a.bin", 3, 1, 0, kSha1}});
  return cache.bytes();
}

std::string WithBodyByte(std::string bytes, std::size_t at, char value) {
  bytes[at] = value;
  PutCrcOfBody(bytes);
  return bytes;
}

// With its checksum made to agree, a hostile file still cannot make the reader read past its
// end, allocate from its lengths, or hand out a digest that is not one.
TEST(HashCacheTest, AHostileFileWithAGoodChecksumIsIgnoredWhole) {
  const std::string saved = SavedCache();
  const std::string archive = OneArchiveCache();
  constexpr std::size_t kDigestLength = 94 + 2 + 5 + 8 + 4 + 8;
  ASSERT_EQ(archive[kDigestLength], 40);
  const std::vector<std::pair<const char*, std::string>> hostile = {
      {"an archive's flag that is neither yes nor no", WithBodyByte(archive, 80, 2)},
      {"a digest's kind that is none known", WithBodyByte(archive, 81, 3)},
      {"more members than the file holds", WithBodyByte(archive, 93, 0x7F)},
      {"a digest whose length is not its kind's", WithBodyByte(archive, 81, 2)},
      {"a digest's length past the end", WithBodyByte(archive, kDigestLength, 41)},
      {"a digest's length short of it", WithBodyByte(archive, kDigestLength, 39)},
      {"more entries than it holds",
       [&] {
         std::string bytes = saved;
         PutCount(bytes, 0xFFFFFFFF);
         return bytes;
       }()},
      {"fewer entries than it holds",
       [&] {
         std::string bytes = saved;
         PutCount(bytes, 1);
         return bytes;
       }()},
      {"a digest that is not hex",
       [&] {
         std::string bytes = saved;
         bytes.replace(bytes.find(kMd5), 1, "G");
         PutCrcOfBody(bytes);
         return bytes;
       }()},
      {"another version of the format",
       [&] {
         std::string bytes = saved;
         bytes[8] = 1;
         return bytes;
       }()},
      {"written by another DatDesk",
       [&] {
         std::string bytes = saved;
         bytes[28] = static_cast<char>(bytes[28] ^ 1);
         return bytes;
       }()},
  };
  for (const auto& [what, bytes] : hostile) {
    SCOPED_TRACE(what);
    HashCache cache(kScanStart, kRacyMargin);
    EXPECT_FALSE(cache.merge(bytes));
    EXPECT_EQ(cache.size(), 0u);
  }
}

// A new DatDesk may read the same files otherwise: the header names the one that wrote it.
TEST(HashCacheTest, TheHeaderNamesTheDatDeskThatWroteIt) {
  const std::string saved = SavedCache();
  std::uint32_t mark = 0;
  for (int at = 3; at >= 0; --at) {
    mark = mark << 8 | static_cast<unsigned char>(saved[28 + static_cast<std::size_t>(at)]);
  }
  const std::string_view version = "DatDesk " DATDESK_VERSION;
  EXPECT_EQ(mark, Crc32(0, std::as_bytes(std::span(version.data(), version.size()))));
}

// A clock set wrong when a cache was written cannot keep its entries for ever.
TEST(HashCacheTest, ALastUseInTheFutureCountsAsNow) {
  HashCache future(kScanStart + 24h * 365, kRacyMargin);
  future.recordFile(OldStamp(1), ExtraDigest::kNone, {1, ""});
  HashCache now(kScanStart, kRacyMargin);
  ASSERT_TRUE(now.merge(future.bytes()));
  now.saw(OldStamp(1));
  HashCache later(kScanStart + kHashCacheUnusedFor + 1s, kRacyMargin);
  ASSERT_TRUE(later.merge(now.bytes()));
  later.saw(OldStamp(1));
  HashCache reread(kScanStart + kHashCacheUnusedFor + 1s, kRacyMargin);
  ASSERT_TRUE(reread.merge(later.bytes()));
  EXPECT_EQ(reread.size(), 0u) << "kept as if last used a year from now";
}

TEST(HashCacheTest, AStoppedCacheTakesAndGivesNothing) {
  HashCache stopped(kScanStart + 1h, kRacyMargin, [] { return true; });
  EXPECT_FALSE(stopped.merge(SavedCache()));
  EXPECT_EQ(stopped.size(), 0u);
  stopped.recordFile(OldStamp(1), ExtraDigest::kNone, {1, ""});
  EXPECT_EQ(stopped.bytes(), "");
}

TEST(HashCacheTest, MergingKeepsTheNewerEntryAndTakesTheOthers) {
  HashCache mine(kScanStart + 1h, kRacyMargin);
  mine.recordFile(OldStamp(1), ExtraDigest::kSha1, {9, std::string(40, 'f')});
  ASSERT_TRUE(mine.merge(SavedCache()));
  EXPECT_EQ(mine.size(), 4u);
  EXPECT_EQ(mine.file(OldStamp(1), ExtraDigest::kSha1)->crc32, 9u);
}

// A cache that neither served nor learnt anything, and holds only files the scan saw, needs
// no writing.
TEST(HashCacheTest, OnlyUseOrARecordChangesTheCache) {
  HashCache cache(kScanStart + 1h, kRacyMargin);
  ASSERT_TRUE(cache.merge(SavedCache()));
  for (const std::uint64_t inode : {2, 3}) cache.saw(OldStamp(inode));
  EXPECT_FALSE(cache.file(OldStamp(1), ExtraDigest::kMd5));
  EXPECT_FALSE(cache.file(OldStamp(9), ExtraDigest::kNone));
  EXPECT_FALSE(cache.changed());
  EXPECT_TRUE(cache.file(OldStamp(1), ExtraDigest::kNone));
  EXPECT_TRUE(cache.changed());
  HashCache recording(kScanStart, kRacyMargin);
  recording.recordFile(OldStamp(1), ExtraDigest::kNone, {1, ""});
  EXPECT_TRUE(recording.changed());
}

// What no run has used for the bound's time is dropped when the cache is saved.
TEST(HashCacheTest, EntriesUnusedForTheBoundsTimeAreDropped) {
  HashCache later(kScanStart + kHashCacheUnusedFor + 1s, kRacyMargin);
  ASSERT_TRUE(later.merge(SavedCache()));
  for (const std::uint64_t inode : {1, 3}) later.saw(OldStamp(inode));
  ASSERT_TRUE(later.file(OldStamp(2), ExtraDigest::kMd5));  // used again: kept
  HashCache reread(kScanStart + kHashCacheUnusedFor + 2s, kRacyMargin);
  ASSERT_TRUE(reread.merge(later.bytes()));
  EXPECT_EQ(reread.size(), 1u);
  EXPECT_TRUE(reread.file(OldStamp(2), ExtraDigest::kMd5));
}

// Over the cap in bytes, the entries used longest ago go first.
TEST(HashCacheTest, OverTheCapTheEntriesUsedLongestAgoAreDropped) {
  HashCache first(kScanStart, kRacyMargin);
  first.recordFile(OldStamp(1), ExtraDigest::kNone, {1, ""});
  HashCache second(kScanStart + 1h, kRacyMargin);
  ASSERT_TRUE(second.merge(first.bytes()));
  second.saw(OldStamp(1));
  second.recordFile(OldStamp(2), ExtraDigest::kNone, {2, ""});
  second.recordFile(OldStamp(3), ExtraDigest::kNone, {3, ""});
  const std::size_t entryBytes = (second.bytes().size() - 32) / 3;
  HashCache reread(kScanStart + 1h, kRacyMargin);
  ASSERT_TRUE(reread.merge(second.bytes(32 + 2 * entryBytes)));
  EXPECT_EQ(reread.size(), 2u);
  EXPECT_FALSE(reread.file(OldStamp(1), ExtraDigest::kNone));
}

// A folder that shrank keeps no entries of the files it lost: what the run saved before is
// kept only for the files it saw, in any way and of any digest; what other runs saved while it
// ran, as they saw it.
TEST(HashCacheTest, EntriesOfFilesTheScanDidNotSeeAreDropped) {
  HashCache cache(kScanStart + 1h, kRacyMargin);
  ASSERT_TRUE(cache.merge(SavedCache()));
  EXPECT_TRUE(cache.changed()) << "it holds entries the scan did not see";
  EXPECT_FALSE(cache.file(OldStamp(1), ExtraDigest::kMd5));  // seen, though asked another digest
  cache.saw(OldStamp(3));
  HashCache meanwhile(kScanStart, kRacyMargin);
  meanwhile.recordFile(OldStamp(4), ExtraDigest::kNone, {4, ""});
  ASSERT_TRUE(cache.merge(meanwhile.bytes(), HashCache::Saved::kMeanwhile));
  HashCache reread(kScanStart + 1h, kRacyMargin);
  ASSERT_TRUE(reread.merge(cache.bytes()));
  EXPECT_EQ(reread.size(), 4u);
  EXPECT_TRUE(reread.file(OldStamp(1), ExtraDigest::kNone));
  EXPECT_TRUE(reread.file(OldStamp(1), ExtraDigest::kSha1));
  EXPECT_FALSE(reread.file(OldStamp(2), ExtraDigest::kMd5)) << "a file the scan did not see";
  EXPECT_TRUE(reread.memberDigests(OldStamp(3), ExtraDigest::kSha1, kDirectory));
  EXPECT_TRUE(reread.file(OldStamp(4), ExtraDigest::kNone));
}

}  // namespace
}  // namespace datutil
