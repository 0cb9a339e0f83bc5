#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datutil/hash_cache.h"
#include "datutil/scan.h"
#include "datutil/scan_job.h"
#include "datutil/scan_progress.h"
#include "datutil/sevenzip_reader.h"
#include "datutil/zip_reader.h"
#include "platform/digest.h"
#include "platform/random_access_file.h"

namespace datutil {

// Thrown from within the reading of a game when the caller asks the scan to stop.
struct ScanStopped {};

// What one thread reads games with: fixed buffers, reused for every game it takes. Reading an
// archive takes its directory's or header's sizes and CRC-32s, and inflates or decodes its members
// only for a further digest, or a CRC-32 that a 7z header lacks; reading a folder game reads each
// file whole, but for a disk's header alone.
class GameReader {
 public:
  // watchForDisk tells, as the scan goes on, whether it still wants to know that a read
  // waited for the disk.
  GameReader(const ScanOptions& options, ProgressReporter& progress,
             const std::atomic<bool>& watchForDisk);

  // Throws ScanStopped once the caller asks the scan to stop.
  Outcome read(const Job& job);

  // Whether a game this thread read came, in part, from the disk rather than the cache.
  bool waitedOnDisk() const { return waitedOnDisk_; }

 private:
  std::unique_ptr<platform::Digest> extraDigest() const;
  void finishDigest(std::unique_ptr<platform::Digest> digest, Rom& rom) const;
  void readBytes(std::uint64_t bytes);
  bool readArchive(const Job& job, Game& game, Outcome& outcome);
  std::string checkMember(platform::RandomAccessFile& archive, const ZipMember& member, Game& game);
  bool readSevenZip(const Job& job, Game& game, Outcome& outcome);
  bool readSevenZipGame(const Job& job, Game& game, Outcome& outcome);
  std::optional<std::vector<CachedMember>> cachedMembersOf(const platform::RandomAccessFile& file,
                                                           const SevenZipArchive& archive) const;
  std::string decodeSevenZip(platform::RandomAccessFile& file, SevenZipArchive& archive,
                             std::vector<std::string>& digests);
  bool readFolder(const Job& job, Game& game, Outcome& outcome);
  std::string readRom(platform::RandomAccessFile& file, const FolderFile& folderFile, Game& game);
  std::string readDisk(platform::RandomAccessFile& file, const Job& job,
                       const FolderFile& folderFile, Game& game, Outcome& outcome);
  std::string hashFile(platform::RandomAccessFile& file, Rom& rom);
  std::string& digestOf(Rom& rom) const;
  bool keepsMembersOf(const platform::RandomAccessFile& archive) const;
  bool takeMembersFromCache(const platform::RandomAccessFile& archive,
                            const std::vector<CachedMember>& members, Game& game);
  void recordMembers(const platform::RandomAccessFile& archive, std::vector<CachedMember> members,
                     Game& game) const;

  ExtraDigest extraDigest_;
  const std::function<bool()>& stopRequested_;
  HashCache* cache_;
  ProgressReporter& progress_;
  const std::atomic<bool>& watchForDisk_;
  ZipReadBuffers zip_;
  SevenZipBuffers sevenZip_;
  std::vector<std::byte> buffer_;
  std::uint64_t pending_ = 0;
  std::uint64_t reported_ = 0;
  bool waitedOnDisk_ = false;
};

}  // namespace datutil
