#include "datutil/game_reader.h"

#include <algorithm>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>

#include "datutil/chd_header.h"
#include "datutil/deflate.h"
#include "platform/folder.h"

namespace datutil {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadBufferSize = std::size_t{256} * 1024;
// Bytes a thread reads before it tells the progress, so that a long member shows moving.
constexpr std::uint64_t kProgressStep = std::uint64_t{16} * 1024 * 1024;

// The folders from a folder game's own down to the one whose file is read, held open. The
// files come in the walk's order, so each folder is opened once as the reading goes down.
class OpenFolders {
 public:
  explicit OpenFolders(const Job& job) : job_(job) {}

  const platform::Folder* open(std::size_t node, std::string& error) {
    std::vector<std::size_t> down;  // from the game's own folder to node
    for (std::size_t at = node; at != kGameFolder; at = job_.folders[at].parent) {
      down.push_back(at);
    }
    std::reverse(down.begin(), down.end());
    std::size_t same = 0;
    while (same < open_.size() && same < down.size() && open_[same].first == down[same]) ++same;
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(same), open_.end());
    for (std::size_t depth = same; depth < down.size(); ++depth) {
      auto folder = depth == 0
                        ? platform::Folder::Open(job_.path, error)
                        : open_.back().second->openFolder(job_.folders[down[depth]].name, error);
      if (!folder) return nullptr;
      open_.emplace_back(down[depth], std::move(folder));
    }
    return open_.back().second.get();
  }

 private:
  const Job& job_;
  std::vector<std::pair<std::size_t, std::unique_ptr<platform::Folder>>> open_;
};

// The members that are not folders, as the cache knows them, their digests still to come.
std::vector<CachedMember> CachedMembersOf(const ZipDirectory& directory) {
  std::vector<CachedMember> members;
  members.reserve(directory.members.size());
  for (const ZipMember& member : directory.members) {
    if (!member.isFolder) {
      members.push_back({member.name, member.size, member.crc32, member.localHeaderOffset, {}});
    }
  }
  return members;
}

}  // namespace

GameReader::GameReader(const ScanOptions& options, ProgressReporter& progress,
                       const std::atomic<bool>& watchForDisk)
    : extraDigest_(options.extraDigest),
      stopRequested_(options.stopRequested),
      cache_(options.cache),
      progress_(progress),
      watchForDisk_(watchForDisk) {}

Outcome GameReader::read(const Job& job) {
  Outcome outcome;
  outcome.findings = job.findings;
  reported_ = 0;
  pending_ = 0;
  if (!job.leftOut) {
    Game game{job.gameName, {}};
    const bool whole =
        job.isArchive ? readArchive(job, game, outcome) : readFolder(job, game, outcome);
    if (whole && game.roms.empty()) {
      outcome.findings.push_back(MakeFinding(job.path,
                                             job.isArchive ? "empty archive: a game without ROMs"
                                                           : "empty folder: a game without ROMs",
                                             false));
    }
    if (whole) outcome.game = std::move(game);
  }
  progress_.add(job.bytes > reported_ ? job.bytes - reported_ : 0, true);
  return outcome;
}

std::unique_ptr<platform::Digest> GameReader::extraDigest() const {
  if (extraDigest_ == ExtraDigest::kNone) return nullptr;
  return std::make_unique<platform::Digest>(extraDigest_ == ExtraDigest::kSha1
                                                ? platform::DigestKind::kSha1
                                                : platform::DigestKind::kMd5);
}

void GameReader::finishDigest(std::unique_ptr<platform::Digest> digest, Rom& rom) const {
  if (digest) digestOf(rom) = digest->finishHex();
}

std::string& GameReader::digestOf(Rom& rom) const {
  return extraDigest_ == ExtraDigest::kMd5 ? rom.md5 : rom.sha1;
}

void GameReader::readBytes(std::uint64_t bytes) {
  if (stopRequested_ && stopRequested_()) throw ScanStopped();
  pending_ += bytes;
  if (pending_ < kProgressStep) return;
  progress_.add(pending_, false);
  reported_ += pending_;
  pending_ = 0;
}

bool GameReader::readArchive(const Job& job, Game& game, Outcome& outcome) {
  if (job.isSevenZip) return readSevenZip(job, game, outcome);
  std::vector<Finding>& findings = outcome.findings;
  std::string error;
  const auto archive = platform::RandomAccessFile::Open(job.path, error);
  if (!archive) {
    findings.push_back(MakeFinding(job.path, "cannot open: " + error, true));
    return false;
  }
  outcome.filesRead.push_back(archive->identity());
  if (cache_ != nullptr) cache_->saw(archive->stamp());
  if (watchForDisk_) archive->noticeDiskWaits();
  const ZipDirectory directory = ReadZipDirectory(*archive);
  waitedOnDisk_ = waitedOnDisk_ || archive->waitedOnDisk();
  if (!directory.error.empty()) {
    findings.push_back(MakeFinding(job.path, directory.error, true));
    return false;
  }
  game.roms.reserve(directory.members.size());
  std::optional<std::vector<CachedMember>> cached;
  if (keepsMembersOf(*archive)) cached = CachedMembersOf(directory);
  if (cached && takeMembersFromCache(*archive, *cached, game)) return true;
  for (const ZipMember& member : directory.members) {
    if (member.isFolder) continue;
    error = checkMember(*archive, member, game);
    if (!error.empty()) {
      findings.push_back(MakeFinding(job.path, "\"" + member.name + "\": " + error, true));
      return false;
    }
  }
  if (cached) recordMembers(*archive, std::move(*cached), game);
  return true;
}

// Only a further digest makes an archive's members worth keeping: without one, the directory,
// read anyway, holds all the dat needs.
bool GameReader::keepsMembersOf(const platform::RandomAccessFile& archive) const {
  return cache_ != nullptr && extraDigest_ != ExtraDigest::kNone && cache_->serves(archive);
}

// A cached archive was read whole and found sound, so its members need no reading again.
bool GameReader::takeMembersFromCache(const platform::RandomAccessFile& archive,
                                      const std::vector<CachedMember>& members, Game& game) {
  std::optional<std::vector<std::string>> digests =
      cache_->memberDigests(archive.stamp(), extraDigest_, members);
  if (!digests) return false;
  auto digest = digests->begin();
  for (const CachedMember& member : members) {
    Rom rom{member.name, member.size, member.crc32};
    digestOf(rom) = std::move(*digest++);
    game.roms.push_back(std::move(rom));
  }
  return true;
}

// The members as taken for a lookup, with the digests the game's ROMs now hold.
void GameReader::recordMembers(const platform::RandomAccessFile& archive,
                               std::vector<CachedMember> members, Game& game) const {
  auto rom = game.roms.begin();
  for (CachedMember& member : members) member.digest = digestOf(*rom++);
  cache_->recordArchive(archive.stamp(), extraDigest_, std::move(members));
}

// Without a further digest, the directory's size and CRC-32 serve as they are.
std::string GameReader::checkMember(platform::RandomAccessFile& archive, const ZipMember& member,
                                    Game& game) {
  if (std::string why = WhyUnreadable(member); !why.empty()) return why;
  Rom rom{member.name, member.size, member.crc32};
  if (extraDigest_ != ExtraDigest::kNone) {
    auto digest = extraDigest();
    // Progress counts bytes as they lie in the archive.
    const double onDisk = member.size == 0 ? 0
                                           : static_cast<double>(member.compressedSize) /
                                                 static_cast<double>(member.size);
    std::string error = ReadZipMember(archive, member, zip_, [&](std::span<const std::byte> bytes) {
      digest->update(bytes);
      readBytes(static_cast<std::uint64_t>(static_cast<double>(bytes.size()) * onDisk));
    });
    if (!error.empty()) return error;
    finishDigest(std::move(digest), rom);
  }
  game.roms.push_back(std::move(rom));
  return {};
}

// A 7z member's place in the header's list tells its data from another's, as a zip member's
// offset does. Only where the header holds every CRC-32, by which the cache tells that the
// archive still holds what it recorded.
std::optional<std::vector<CachedMember>> GameReader::cachedMembersOf(
    const platform::RandomAccessFile& file, const SevenZipArchive& archive) const {
  if (!archive.error.empty() || !keepsMembersOf(file)) return std::nullopt;
  std::vector<CachedMember> members;
  members.reserve(archive.members.size());
  for (std::size_t i = 0; i < archive.members.size(); ++i) {
    const SevenZipMember& member = archive.members[i];
    if (!member.crcKnown) return std::nullopt;
    if (!member.isDirectory) members.push_back({member.name, member.size, member.crc32, i, {}});
  }
  return members;
}

// Whatever stops the reading of a 7z game leaves that game out, with the archive named: memory
// runs short only on an archive that asks for more than it may have, and the rest is a reason.
bool GameReader::readSevenZip(const Job& job, Game& game, Outcome& outcome) {
  std::string why;
  try {
    return readSevenZipGame(job, game, outcome);
  } catch (const std::bad_alloc&) {
    why = "too large for the memory at hand: not read";
  } catch (const std::length_error&) {
    why = "too large for the memory at hand: not read";
  } catch (const std::exception& exception) {
    why = exception.what();
  }
  game.roms.clear();
  outcome.findings.push_back(MakeFinding(job.path, why, true));
  return false;
}

// Sizes and CRC-32s come from the header, which holds them for every file 7-Zip writes; the
// folders are decoded for a further digest, or for a CRC-32 the header lacks.
bool GameReader::readSevenZipGame(const Job& job, Game& game, Outcome& outcome) {
  std::vector<Finding>& findings = outcome.findings;
  std::string error;
  const auto file = platform::RandomAccessFile::Open(job.path, error);
  if (!file) {
    findings.push_back(MakeFinding(job.path, "cannot open: " + error, true));
    return false;
  }
  outcome.filesRead.push_back(file->identity());
  if (cache_ != nullptr) cache_->saw(file->stamp());
  if (watchForDisk_) file->noticeDiskWaits();
  SevenZipArchive archive = ReadSevenZipArchive(*file, PathText(job.path.filename()), sevenZip_);
  waitedOnDisk_ = waitedOnDisk_ || file->waitedOnDisk();
  game.roms.reserve(archive.members.size());
  std::optional<std::vector<CachedMember>> cached = cachedMembersOf(*file, archive);
  if (cached && takeMembersFromCache(*file, *cached, game)) return true;
  std::vector<std::string> digests;
  if (archive.error.empty()) archive.error = decodeSevenZip(*file, archive, digests);
  waitedOnDisk_ = waitedOnDisk_ || file->waitedOnDisk();
  if (!archive.error.empty()) {
    findings.push_back(MakeFinding(job.path, archive.error, true));
    return false;
  }
  for (std::size_t i = 0; i < archive.members.size(); ++i) {
    const SevenZipMember& member = archive.members[i];
    if (member.isDirectory) continue;
    Rom rom{member.name, member.size, member.crc32};
    if (!digests.empty()) digestOf(rom) = std::move(digests[i]);
    game.roms.push_back(std::move(rom));
  }
  if (cached) recordMembers(*file, std::move(*cached), game);
  return true;
}

// Decodes the folders that a further digest or a missing CRC-32 needs, folder after folder,
// each member's digest taken on the way; digests then holds one a member.
std::string GameReader::decodeSevenZip(platform::RandomAccessFile& file, SevenZipArchive& archive,
                                       std::vector<std::string>& digests) {
  const bool wantDigests = extraDigest_ != ExtraDigest::kNone;
  std::vector<bool> needed(archive.streams.folders.size(), wantDigests);
  for (const SevenZipMember& member : archive.members) {
    if (member.folder != kNoFolder && !member.crcKnown) needed[member.folder] = true;
  }
  if (wantDigests) {
    digests.assign(archive.members.size(), extraDigest()->finishHex());  // the empty files'
  }
  for (std::size_t folder = 0; folder < needed.size(); ++folder) {
    if (!needed[folder]) continue;
    const SevenZipFolder& place = archive.streams.folders[folder];
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < place.packedInputs.size(); ++i) {
      packed += archive.streams.packSizes[place.firstPackStream + i];
    }
    // Progress counts bytes as they lie in the archive.
    const double onDisk = place.unpackSize() == 0 ? 0
                                                  : static_cast<double>(packed) /
                                                        static_cast<double>(place.unpackSize());
    const SevenZipMember* current = nullptr;
    std::unique_ptr<platform::Digest> digest;
    const auto finish = [&] {
      if (current != nullptr && digest) {
        digests[static_cast<std::size_t>(current - archive.members.data())] = digest->finishHex();
      }
    };
    std::string error = ReadSevenZipFolder(
        file, archive, folder, sevenZip_,
        [&](const SevenZipMember& member, std::span<const std::byte> bytes) {
          if (&member != current) {
            finish();
            current = &member;
            digest = extraDigest();
          }
          if (digest) digest->update(bytes);
          readBytes(static_cast<std::uint64_t>(static_cast<double>(bytes.size()) * onDisk));
        });
    if (!error.empty()) return error;
    finish();
  }
  return {};
}

bool GameReader::readFolder(const Job& job, Game& game, Outcome& outcome) {
  OpenFolders folders(job);
  game.roms.reserve(job.files.size());
  for (const FolderFile& file : job.files) {
    std::string error;
    const platform::Folder* folder = folders.open(file.folder, error);
    if (!folder) {
      outcome.findings.push_back(
          MakeFinding(PathInGame(job, file.folder), "cannot read folder: " + error, true));
      return false;
    }
    const auto opened = platform::RandomAccessFile::OpenIn(*folder, file.name, error);
    if (!opened) {
      outcome.findings.push_back(
          MakeFinding(PathInGame(job, file.folder, file.name), "cannot read: " + error, true));
      return false;
    }
    outcome.filesRead.push_back(opened->identity());
    error =
        file.isDisk ? readDisk(*opened, job, file, game, outcome) : readRom(*opened, file, game);
    if (!error.empty()) {
      outcome.findings.push_back(MakeFinding(PathInGame(job, file.folder, file.name), error, true));
      return false;
    }
  }
  return true;
}

std::string GameReader::readRom(platform::RandomAccessFile& file, const FolderFile& folderFile,
                                Game& game) {
  Rom rom{folderFile.datName};
  HashCache* cache = cache_ != nullptr && cache_->serves(file) ? cache_ : nullptr;
  const std::optional<CachedFile> cached =
      cache ? cache->file(file.stamp(), extraDigest_) : std::nullopt;
  if (cached) {
    rom.size = file.size();
    rom.crc32 = cached->crc32;
    digestOf(rom) = cached->digest;
    game.roms.push_back(std::move(rom));
    return {};
  }
  if (watchForDisk_) file.noticeDiskWaits();
  const std::string error = hashFile(file, rom);
  waitedOnDisk_ = waitedOnDisk_ || file.waitedOnDisk();
  if (!error.empty()) return "cannot read: " + error;
  if (cache) cache->recordFile(file.stamp(), extraDigest_, {rom.crc32, digestOf(rom)});
  game.roms.push_back(std::move(rom));
  return {};
}

// A disk is known by the SHA-1 in its header: its body is never read.
std::string GameReader::readDisk(platform::RandomAccessFile& file, const Job& job,
                                 const FolderFile& folderFile, Game& game, Outcome& outcome) {
  ChdHeader header = ReadChdHeader(file);
  if (!header.error.empty()) return header.error;
  if (header.sha1.empty()) {
    outcome.findings.push_back(MakeFinding(
        PathInGame(job, folderFile.folder, folderFile.name),
        "a CHD whose header holds no SHA-1, as a blank disk's: listed by its name alone", false));
  }
  game.roms.push_back({.name = folderFile.datName, .isDisk = true, .sha1 = std::move(header.sha1)});
  return {};
}

std::string GameReader::hashFile(platform::RandomAccessFile& file, Rom& rom) {
  std::string error;
  buffer_.resize(kReadBufferSize);  // once per thread, and only when folders are read
  auto digest = extraDigest();
  std::uint32_t crc = 0;
  // Read to the size it had when opened, and no further: a file that grows or shrinks on the
  // way is no longer the one its stamp describes, and fails the read.
  do {
    const std::int64_t count = file.readAt(rom.size, buffer_, error);
    if (count < 0) return error;
    const auto piece = std::span(buffer_).first(static_cast<std::size_t>(count));
    crc = Crc32(crc, piece);
    if (digest) digest->update(piece);
    rom.size += piece.size();
    readBytes(piece.size());
  } while (rom.size < file.size());
  rom.crc32 = crc;
  finishDigest(std::move(digest), rom);
  return {};
}

}  // namespace datutil
