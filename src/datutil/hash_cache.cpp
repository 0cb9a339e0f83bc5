#include "datutil/hash_cache.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <span>
#include <tuple>
#include <utility>

#include "datutil/deflate.h"

// An entry in the file: the stamp (volume, the two halves of the id, size, modification and
// change time: 6 x 8 bytes), whether it is an archive (1 byte), the digest asked for (1 byte:
// 0 none, 1 SHA-1, 2 MD5), when it was last used (8 bytes, seconds since 1970); then a folder
// file's CRC-32 (4 bytes) and digest (1 byte of length, the hex), or an archive's count of
// members (4 bytes) and each member's name (2 bytes of length, the name), size (8), CRC-32
// (4), local header's offset (8) and digest (1 byte of length, the hex).
namespace datutil {
namespace {

constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kMinMemberSize = 2 + 8 + 4 + 8 + 1;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// Entries read or written between two looks for a stop: a whole cache takes a second or so.
constexpr std::uint64_t kEntriesBetweenStopChecks = 4096;

std::int64_t SinceEpoch(HashCache::Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

std::size_t HexLength(ExtraDigest digest) {
  switch (digest) {
    case ExtraDigest::kSha1:
      return 40;
    case ExtraDigest::kMd5:
      return 32;
    case ExtraDigest::kNone:
      break;
  }
  return 0;
}

bool IsDigestOf(std::string_view hex, ExtraDigest digest) {
  return hex.size() == HexLength(digest) && std::all_of(hex.begin(), hex.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

class Writer {
 public:
  explicit Writer(std::string& bytes) : bytes_(bytes) {}
  void number(std::uint64_t value, int size) {
    for (int at = 0; at < size; ++at) bytes_ += static_cast<char>(value >> (8 * at));
  }
  void text(std::string_view text, int lengthSize) {
    number(text.size(), lengthSize);
    bytes_ += text;
  }

 private:
  std::string& bytes_;
};

// Every read is checked against what is left, so that no length in the file can lead a read
// past its end or ask for more memory than the file holds.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  bool number(std::uint64_t& value, int size) {
    if (rest_.size() < static_cast<std::size_t>(size)) return false;
    value = 0;
    for (int at = size - 1; at >= 0; --at) {
      value = value << 8 | static_cast<unsigned char>(rest_[static_cast<std::size_t>(at)]);
    }
    rest_.remove_prefix(static_cast<std::size_t>(size));
    return true;
  }
  bool text(std::string& text, int lengthSize) {
    std::uint64_t length = 0;
    if (!number(length, lengthSize) || length > rest_.size()) return false;
    text = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
  }
  std::size_t left() const { return rest_.size(); }
  void skip(std::size_t size) { rest_.remove_prefix(std::min(size, rest_.size())); }

 private:
  std::string_view rest_;
};

void WriteStamp(Writer& writer, const platform::FileStamp& stamp) {
  for (const std::uint64_t field :
       {stamp.volume, stamp.id[0], stamp.id[1], stamp.size,
        static_cast<std::uint64_t>(stamp.modified), static_cast<std::uint64_t>(stamp.changed)}) {
    writer.number(field, 8);
  }
}

bool ReadStamp(Reader& reader, platform::FileStamp& stamp) {
  std::uint64_t modified = 0;
  std::uint64_t changed = 0;
  const bool read = reader.number(stamp.volume, 8) && reader.number(stamp.id[0], 8) &&
                    reader.number(stamp.id[1], 8) && reader.number(stamp.size, 8) &&
                    reader.number(modified, 8) && reader.number(changed, 8);
  stamp.modified = static_cast<std::int64_t>(modified);
  stamp.changed = static_cast<std::int64_t>(changed);
  return read;
}

bool ReadMember(Reader& reader, ExtraDigest digest, CachedMember& member) {
  std::uint64_t crc = 0;
  const bool read = reader.text(member.name, 2) && reader.number(member.size, 8) &&
                    reader.number(crc, 4) && reader.number(member.position, 8) &&
                    reader.text(member.digest, 1);
  member.crc32 = static_cast<std::uint32_t>(crc);
  return read && IsDigestOf(member.digest, digest);
}

std::uint32_t Crc32Of(std::string_view bytes) {
  return Crc32(0, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Every DatDesk has a cache of its own: a new version may read the same files otherwise.
std::uint32_t DatDeskVersionMark() { return Crc32Of("DatDesk " DATDESK_VERSION); }

// The body of a whole cache of this version, or nothing.
std::optional<std::string_view> BodyOf(std::string_view bytes, std::uint64_t& count) {
  Reader header(bytes.substr(0, kHeaderSize));
  if (bytes.size() < kHeaderSize || !bytes.starts_with(kHashCacheMagic)) {
    return std::nullopt;
  }
  header.skip(kHashCacheMagic.size());
  std::uint64_t version = 0;
  std::uint64_t length = 0;
  std::uint64_t crc = 0;
  std::uint64_t datDeskVersion = 0;
  header.number(version, 4);
  header.number(count, 4);
  header.number(length, 8);
  header.number(crc, 4);
  header.number(datDeskVersion, 4);
  const std::string_view body = bytes.substr(kHeaderSize);
  if (version != kVersion || datDeskVersion != DatDeskVersionMark() || length != body.size() ||
      crc != Crc32Of(body)) {
    return std::nullopt;
  }
  return body;
}

}  // namespace

std::size_t HashCache::KeyHash::operator()(const Key& key) const {
  std::size_t hash = std::hash<std::uint64_t>()(key.stamp.id[0]);
  for (const std::uint64_t field :
       {key.stamp.id[1], key.stamp.volume, key.stamp.size,
        static_cast<std::uint64_t>(key.stamp.modified ^ key.stamp.changed),
        static_cast<std::uint64_t>(key.digest) * 2 + (key.isArchive ? 1 : 0)}) {
    hash = hash * 1'099'511'628'211ULL ^ std::hash<std::uint64_t>()(field);
  }
  return hash;
}

// A margin longer than the time since 1970 leaves every change racy, without overflow.
HashCache::HashCache(Clock::time_point scanStart, Clock::duration racyMargin,
                     std::function<bool()> stopRequested)
    : scanStartSeconds_(SinceEpoch(scanStart) / kNanosecondsPerSecond),
      settledBeforeNanoseconds_(
          std::chrono::duration_cast<std::chrono::nanoseconds>(racyMargin).count() >=
                  SinceEpoch(scanStart)
              ? std::numeric_limits<std::int64_t>::min()
              : SinceEpoch(scanStart) -
                    std::chrono::duration_cast<std::chrono::nanoseconds>(racyMargin).count()),
      stopRequested_(std::move(stopRequested)) {}

bool HashCache::serves(const platform::RandomAccessFile& file) {
  const std::lock_guard lock(mutex_);
  const auto [known, added] = volumesServed_.try_emplace(file.stamp().volume, false);
  if (added) {
    platform::Volume volume = file.volume();
    known->second = volume.keepsStamps;
    if (!volume.keepsStamps) volumesNotServed_.push_back(std::move(volume));
  }
  return known->second;
}

std::vector<platform::Volume> HashCache::volumesNotServed() const {
  const std::lock_guard lock(mutex_);
  // Met in whichever order the reading threads take the files, and one volume may be met by
  // more than one device: an overlay's files carry their layers'.
  std::vector<platform::Volume> volumes = volumesNotServed_;
  const auto key = [](const platform::Volume& volume) {
    return std::tie(volume.name, volume.fileSystem);
  };
  std::sort(volumes.begin(), volumes.end(),
            [&key](const auto& a, const auto& b) { return key(a) < key(b); });
  volumes.erase(std::unique(volumes.begin(), volumes.end(),
                            [&key](const auto& a, const auto& b) { return key(a) == key(b); }),
                volumes.end());
  return volumes;
}

bool HashCache::stopped(std::uint64_t done) const {
  return done % kEntriesBetweenStopChecks == 0 && stopRequested_ && stopRequested_();
}

bool HashCache::racy(const platform::FileStamp& stamp) const {
  return stamp.modified >= settledBeforeNanoseconds_ || stamp.changed >= settledBeforeNanoseconds_;
}

HashCache::Entry* HashCache::find(const Key& key) {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

// Whatever the run asks of the file, its entries of every kind are kept.
void HashCache::markSeen(const platform::FileStamp& stamp) {
  if (entries_.empty()) return;
  for (const bool isArchive : {false, true}) {
    for (const ExtraDigest digest : {ExtraDigest::kNone, ExtraDigest::kSha1, ExtraDigest::kMd5}) {
      if (Entry* entry = find({stamp, isArchive, digest})) entry->kept = true;
    }
  }
}

void HashCache::saw(const platform::FileStamp& stamp) {
  const std::lock_guard lock(mutex_);
  markSeen(stamp);
}

void HashCache::markUsed(Entry& entry) {
  entry.lastUsed = scanStartSeconds_;
  ++hits_;
  changed_ = true;
}

std::optional<CachedFile> HashCache::file(const platform::FileStamp& stamp, ExtraDigest digest) {
  const std::lock_guard lock(mutex_);
  markSeen(stamp);
  Entry* entry = find({stamp, false, digest});
  if (entry == nullptr) return std::nullopt;
  markUsed(*entry);
  return entry->file;
}

std::optional<std::vector<std::string>> HashCache::memberDigests(
    const platform::FileStamp& stamp, ExtraDigest digest,
    const std::vector<CachedMember>& directory) {
  const std::lock_guard lock(mutex_);
  markSeen(stamp);
  Entry* entry = find({stamp, true, digest});
  if (entry == nullptr || entry->members.size() != directory.size()) return std::nullopt;
  std::vector<std::string> digests;
  digests.reserve(directory.size());
  for (std::size_t at = 0; at < directory.size(); ++at) {
    const CachedMember& cached = entry->members[at];
    const CachedMember& member = directory[at];
    if (cached.name != member.name || cached.size != member.size || cached.crc32 != member.crc32 ||
        cached.position != member.position) {
      return std::nullopt;
    }
    digests.push_back(cached.digest);
  }
  markUsed(*entry);
  return digests;
}

void HashCache::record(const Key& key, Entry entry) {
  if (racy(key.stamp)) return;
  entry.lastUsed = scanStartSeconds_;
  const std::lock_guard lock(mutex_);
  entries_.insert_or_assign(key, std::move(entry));
  changed_ = true;
}

void HashCache::recordFile(const platform::FileStamp& stamp, ExtraDigest digest, CachedFile file) {
  record({stamp, false, digest}, {0, std::move(file), {}});
}

void HashCache::recordArchive(const platform::FileStamp& stamp, ExtraDigest digest,
                              std::vector<CachedMember> members) {
  // A name longer than the file's field takes is none that a zip archive holds.
  const bool fits = std::all_of(members.begin(), members.end(), [](const CachedMember& member) {
    return member.name.size() <= 0xFFFF;
  });
  if (fits) record({stamp, true, digest}, {0, {}, std::move(members)});
}

bool HashCache::changed() const {
  if (changed_) return true;
  const std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const auto& held) { return !held.second.kept; });
}

std::size_t HashCache::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

bool HashCache::readEntries(std::string_view body, std::uint64_t count, bool take, Saved saved) {
  Reader reader(body);
  for (std::uint64_t at = 0; at < count; ++at) {
    if (stopped(at)) return false;
    Key key;
    Entry entry;
    std::uint64_t isArchive = 0;
    std::uint64_t digest = 0;
    std::uint64_t lastUsed = 0;
    if (!ReadStamp(reader, key.stamp) || !reader.number(isArchive, 1) ||
        !reader.number(digest, 1) || !reader.number(lastUsed, 8) || isArchive > 1 || digest > 2) {
      return false;
    }
    key.isArchive = isArchive == 1;
    key.digest = static_cast<ExtraDigest>(digest);
    entry.lastUsed = std::min(static_cast<std::int64_t>(lastUsed), scanStartSeconds_);
    entry.kept = saved == Saved::kMeanwhile;
    if (key.isArchive) {
      std::uint64_t members = 0;
      if (!reader.number(members, 4) || members > reader.left() / kMinMemberSize) return false;
      entry.members.resize(members);
      for (CachedMember& member : entry.members) {
        if (!ReadMember(reader, key.digest, member)) return false;
      }
    } else {
      std::uint64_t crc = 0;
      if (!reader.number(crc, 4) || !reader.text(entry.file.digest, 1) ||
          !IsDigestOf(entry.file.digest, key.digest)) {
        return false;
      }
      entry.file.crc32 = static_cast<std::uint32_t>(crc);
    }
    if (take) entries_.try_emplace(key, std::move(entry));
  }
  return reader.left() == 0;
}

// Read twice, first only to check it whole, so that a full cache is never held twice.
bool HashCache::merge(std::string_view bytes, Saved saved) {
  std::uint64_t count = 0;
  const std::optional<std::string_view> body = BodyOf(bytes, count);
  if (!body || !readEntries(*body, count, false, saved)) return false;
  const std::lock_guard lock(mutex_);
  // Room for a whole file at once, but never a rehash of a full cache, which no stop breaks.
  if (entries_.empty()) entries_.reserve(count);
  return readEntries(*body, count, true, saved);
}

std::string HashCache::bytes(std::size_t maxBytes) const {
  if (stopped(0)) return {};
  const std::lock_guard lock(mutex_);
  const std::int64_t unusedSince =
      scanStartSeconds_ -
      std::chrono::duration_cast<std::chrono::seconds>(kHashCacheUnusedFor).count();
  std::vector<const std::pair<const Key, Entry>*> kept;
  for (const auto& held : entries_) {
    if (held.second.kept && held.second.lastUsed >= unusedSince) kept.push_back(&held);
  }
  if (stopped(0)) return {};
  std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
    return a->second.lastUsed > b->second.lastUsed;
  });
  std::string body;
  std::string encoded;
  std::uint64_t count = 0;
  for (const auto* held : kept) {
    if (stopped(count)) return {};
    const auto& [key, entry] = *held;
    encoded.clear();
    Writer writer(encoded);
    WriteStamp(writer, key.stamp);
    writer.number(key.isArchive ? 1 : 0, 1);
    writer.number(static_cast<std::uint64_t>(key.digest), 1);
    writer.number(static_cast<std::uint64_t>(entry.lastUsed), 8);
    if (key.isArchive) {
      writer.number(entry.members.size(), 4);
      for (const CachedMember& member : entry.members) {
        writer.text(member.name, 2);
        writer.number(member.size, 8);
        writer.number(member.crc32, 4);
        writer.number(member.position, 8);
        writer.text(member.digest, 1);
      }
    } else {
      writer.number(entry.file.crc32, 4);
      writer.text(entry.file.digest, 1);
    }
    // The most recently used first: what does not fit is what was used longest ago.
    if (kHeaderSize + body.size() + encoded.size() > maxBytes) break;
    body += encoded;
    ++count;
  }
  std::string bytes(kHashCacheMagic);
  Writer header(bytes);
  header.number(kVersion, 4);
  header.number(count, 4);
  header.number(body.size(), 8);
  header.number(Crc32Of(body), 4);
  header.number(DatDeskVersionMark(), 4);
  return bytes + body;
}

}  // namespace datutil
