#include "datutil/scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "datutil/deflate.h"
#include "datutil/zip_reader.h"
#include "platform/digest.h"
#include "platform/folder.h"
#include "platform/name_text.h"
#include "platform/random_access_file.h"

namespace datutil {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadBufferSize = std::size_t{256} * 1024;
// Bytes a thread reads before it tells the progress, so that a long member shows moving.
constexpr std::uint64_t kProgressStep = std::uint64_t{16} * 1024 * 1024;

std::string PathText(const fs::path& path) { return platform::Utf8FromFileName(path); }

Finding MakeFinding(const fs::path& path, std::string message, bool skipped) {
  return {PathText(path), std::move(message), skipped};
}

// A folder of a folder game, known by the folder it lies in: a walk down thousands of levels
// keeps each name once, never the whole path at every level.
struct FolderNode {
  std::size_t parent = 0;  // kGameFolder for the game's own folder
  fs::path name;
};

constexpr std::size_t kGameFolder = static_cast<std::size_t>(-1);

// A file of a folder game, found before the scan starts.
struct FolderFile {
  std::size_t folder = 0;  // in Job::folders
  fs::path name;
  std::string romName;
  std::uint64_t bytes = 0;  // measured only for a caller that follows the progress
};

// One game to read: an archive, or a folder whose files were found beforehand.
struct Job {
  fs::path path;
  std::string gameName;
  bool isArchive = false;
  std::uint64_t bytes = 0;  // on disk: the archive, or the folder's files together; measured
                            // only for a caller that follows the progress
  std::vector<FolderNode> folders;  // of a folder game: its own first
  std::vector<FolderFile> files;
  std::vector<Finding> findings;
  bool broken = false;  // already found unfit to be a game
};

struct Outcome {
  std::optional<Game> game;
  std::vector<Finding> findings;
  std::vector<platform::FileIdentity> filesRead;
};

// The path of a folder of a folder game, or of an entry in it, for the log only.
fs::path PathInGame(const Job& job, std::size_t folder, const fs::path& name = {}) {
  std::vector<const fs::path*> way;  // from the folder up to the game's own, left out
  for (std::size_t at = folder; job.folders[at].parent != kGameFolder;
       at = job.folders[at].parent) {
    way.push_back(&job.folders[at].name);
  }
  fs::path path = job.path;
  for (auto below = way.rbegin(); below != way.rend(); ++below) path /= **below;
  return name.empty() ? path : path / name;
}

// Compared in the platform's own characters, which on Windows are wide.
bool IsZipName(const fs::path& path) {
  const fs::path extension = path.extension();
  const std::string_view zip = ".zip";
  return extension.native().size() == zip.size() &&
         std::equal(zip.begin(), zip.end(), extension.native().begin(), [](char expected, auto c) {
           const auto lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
           return lower == static_cast<decltype(lower)>(expected);
         });
}

constexpr const char* kSpecialFile = "not a regular file: not opened";

using Kind = platform::Folder::Kind;

// Lists a folder game's files, its subfolders' too, depth first through the folders held
// open on the way down. A folder that a link leads back into would repeat for ever: it is
// known by its identity among the folders open above it. Anything in the game that is not
// read whole leaves the game out, so that the dat never holds a game missing a file.
class GameWalk {
 public:
  GameWalk(Job& job, bool measure) : job_(job), measure_(measure) {}

  void walk(const platform::Folder& source, const fs::path& name) {
    enter(source, name, kGameFolder, 0);
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next == level.entries.size()) {
        above_.erase(level.folder->identity());
        prefix_.resize(level.prefixSize);
        levels_.pop_back();
        continue;
      }
      const platform::Folder::Entry& entry = level.entries[level.next++];
      take(level, entry);
    }
  }

 private:
  struct Level {
    std::unique_ptr<platform::Folder> folder;
    std::vector<platform::Folder::Entry> entries;
    std::size_t next = 0;
    std::size_t node = 0;        // in Job::folders
    std::size_t prefixSize = 0;  // of the ROM names' prefix above this folder
  };

  void take(const Level& level, const platform::Folder::Entry& entry) {
    switch (entry.kind) {
      case Kind::kFolder: {
        const std::size_t prefixSize = prefix_.size();
        prefix_ += PathText(entry.name) + "/";
        if (!enter(*level.folder, entry.name, level.node, prefixSize)) prefix_.resize(prefixSize);
        break;
      }
      case Kind::kFile:
        job_.files.push_back({level.node, entry.name, prefix_ + PathText(entry.name),
                              measure_ ? level.folder->fileSize(entry.name) : 0});
        break;
      case Kind::kOther:
        leaveOut(PathInGame(job_, level.node, entry.name), kSpecialFile);
        break;
      case Kind::kUnreachable:
        leaveOut(PathInGame(job_, level.node, entry.name), "cannot follow: " + entry.error);
        break;
    }
  }

  // Returns whether the folder was opened and listed, to be walked next. Adding its level
  // moves the levels above, so nothing of the parent's is used after that.
  bool enter(const platform::Folder& parent, const fs::path& name, std::size_t parentNode,
             std::size_t prefixSize) {
    job_.folders.push_back({parentNode, name});
    const std::size_t node = job_.folders.size() - 1;
    std::string error;
    Level level{parent.openFolder(name, error)};
    if (!level.folder) {
      leaveOut(PathInGame(job_, node), "cannot read folder: " + error);
      return false;
    }
    if (above_.contains(level.folder->identity())) {
      leaveOut(PathInGame(job_, node), "a link leads back into a folder it lies in");
      return false;
    }
    if (!level.folder->list(level.entries, error)) {
      leaveOut(PathInGame(job_, node), "cannot read folder: " + error);
      return false;
    }
    above_.insert(level.folder->identity());
    level.node = node;
    level.prefixSize = prefixSize;
    levels_.push_back(std::move(level));
    return true;
  }

  void leaveOut(const fs::path& path, std::string why) {
    job_.findings.push_back(MakeFinding(path, std::move(why), true));
    job_.broken = true;
  }

  Job& job_;
  const bool measure_;
  std::vector<Level> levels_;
  std::set<platform::FileIdentity> above_;
  std::string prefix_;  // the ROM names' prefix: the folders below the game's, each with '/'
};

// Sorts what lies directly in source into games and findings.
std::string PlanScan(const fs::path& source, bool measure, std::vector<Job>& jobs,
                     std::vector<Finding>& findings) {
  std::string error;
  const auto folder = platform::Folder::Open(source, error);
  std::vector<platform::Folder::Entry> entries;
  if (!folder || !folder->list(entries, error)) {
    return "cannot read the source folder " + PathText(source) + ": " + error;
  }
  for (const platform::Folder::Entry& entry : entries) {
    const fs::path path = source / entry.name;
    if (entry.kind == Kind::kFolder) {
      Job job{path, PathText(entry.name)};
      GameWalk(job, measure).walk(*folder, entry.name);
      for (const FolderFile& file : job.files) job.bytes += file.bytes;
      jobs.push_back(std::move(job));
    } else if (entry.kind == Kind::kFile && IsZipName(entry.name)) {
      jobs.push_back({path, PathText(fs::path(entry.name).stem()), true,
                      measure ? folder->fileSize(entry.name) : 0});
    } else if (entry.kind == Kind::kFile) {
      findings.push_back(
          MakeFinding(path, "neither a zip archive nor a folder: not a game", false));
    } else if (entry.kind == Kind::kOther) {
      findings.push_back(MakeFinding(path, kSpecialFile, true));
    } else {
      findings.push_back(MakeFinding(path, "cannot follow: " + entry.error, true));
    }
  }
  return {};
}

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

// Tells the caller's progress function, one call at a time; the first tells the totals.
class ProgressReporter {
 public:
  ProgressReporter(const std::function<void(const ScanProgress&)>& onProgress,
                   const std::vector<Job>& jobs)
      : onProgress_(onProgress) {
    progress_.archivesTotal = jobs.size();
    for (const Job& job : jobs) progress_.bytesTotal += job.bytes;
    if (onProgress_) onProgress_(progress_);
  }

  void add(std::uint64_t bytes, bool jobDone) {
    if (!onProgress_) return;
    const std::lock_guard lock(mutex_);
    progress_.bytesDone = std::min(progress_.bytesDone + bytes, progress_.bytesTotal);
    if (jobDone) ++progress_.archivesDone;
    onProgress_(progress_);
  }

 private:
  const std::function<void(const ScanProgress&)>& onProgress_;
  std::mutex mutex_;
  ScanProgress progress_;
};

// Thrown from within the reading of a game when the caller asks the scan to stop.
struct ScanStopped {};

// What one thread reads with: fixed buffers, reused for every game it takes.
class Reader {
 public:
  // watchForDisk tells, as the scan goes on, whether it still wants to know that a read
  // waited for the disk.
  Reader(const ScanOptions& options, ProgressReporter& progress,
         const std::atomic<bool>& watchForDisk)
      : extraDigest_(options.extraDigest),
        stopRequested_(options.stopRequested),
        progress_(progress),
        watchForDisk_(watchForDisk) {}

  Outcome read(const Job& job) {
    Outcome outcome;
    outcome.findings = job.findings;
    reported_ = 0;
    pending_ = 0;
    if (!job.broken) {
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

  // Whether a game this thread read came, in part, from the disk rather than the cache.
  bool waitedOnDisk() const { return waitedOnDisk_; }

 private:
  std::unique_ptr<platform::Digest> extraDigest() const {
    if (extraDigest_ == ExtraDigest::kNone) return nullptr;
    return std::make_unique<platform::Digest>(extraDigest_ == ExtraDigest::kSha1
                                                  ? platform::DigestKind::kSha1
                                                  : platform::DigestKind::kMd5);
  }

  void finishDigest(std::unique_ptr<platform::Digest> digest, Rom& rom) const {
    if (!digest) return;
    (extraDigest_ == ExtraDigest::kSha1 ? rom.sha1 : rom.md5) = digest->finishHex();
  }

  void readBytes(std::uint64_t bytes) {
    if (stopRequested_ && stopRequested_()) throw ScanStopped();
    pending_ += bytes;
    if (pending_ < kProgressStep) return;
    progress_.add(pending_, false);
    reported_ += pending_;
    pending_ = 0;
  }

  bool readArchive(const Job& job, Game& game, Outcome& outcome) {
    std::vector<Finding>& findings = outcome.findings;
    std::string error;
    const auto archive = platform::RandomAccessFile::Open(job.path, error);
    if (!archive) {
      findings.push_back(MakeFinding(job.path, "cannot open: " + error, true));
      return false;
    }
    outcome.filesRead.push_back(archive->identity());
    if (watchForDisk_) archive->noticeDiskWaits();
    const ZipDirectory directory = ReadZipDirectory(*archive);
    waitedOnDisk_ = waitedOnDisk_ || archive->waitedOnDisk();
    if (!directory.error.empty()) {
      findings.push_back(MakeFinding(job.path, directory.error, true));
      return false;
    }
    game.roms.reserve(directory.members.size());
    for (const ZipMember& member : directory.members) {
      if (member.isFolder) continue;
      error = checkMember(*archive, member, game);
      if (!error.empty()) {
        findings.push_back(MakeFinding(job.path, "\"" + member.name + "\": " + error, true));
        return false;
      }
    }
    return true;
  }

  // Without a further digest, the directory's size and CRC-32 serve as they are.
  std::string checkMember(platform::RandomAccessFile& archive, const ZipMember& member,
                          Game& game) {
    if (member.encrypted) return "encrypted: cannot be read";
    if (member.method != 0 && member.method != 8) {
      return "compression method " + std::to_string(member.method) + " is not supported";
    }
    Rom rom{member.name, member.size, member.crc32};
    if (extraDigest_ != ExtraDigest::kNone) {
      auto digest = extraDigest();
      // Progress counts bytes as they lie in the archive.
      const double onDisk = member.size == 0 ? 0
                                             : static_cast<double>(member.compressedSize) /
                                                   static_cast<double>(member.size);
      std::string error =
          ReadZipMember(archive, member, zip_, [&](std::span<const std::byte> bytes) {
            digest->update(bytes);
            readBytes(static_cast<std::uint64_t>(static_cast<double>(bytes.size()) * onDisk));
          });
      if (!error.empty()) return error;
      finishDigest(std::move(digest), rom);
    }
    game.roms.push_back(std::move(rom));
    return {};
  }

  bool readFolder(const Job& job, Game& game, Outcome& outcome) {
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
      Rom rom{file.romName};
      if (opened) {
        outcome.filesRead.push_back(opened->identity());
        if (watchForDisk_) opened->noticeDiskWaits();
        error = hashFile(*opened, rom);
        waitedOnDisk_ = waitedOnDisk_ || opened->waitedOnDisk();
      }
      if (!error.empty()) {
        outcome.findings.push_back(
            MakeFinding(PathInGame(job, file.folder, file.name), "cannot read: " + error, true));
        return false;
      }
      game.roms.push_back(std::move(rom));
    }
    return true;
  }

  std::string hashFile(platform::RandomAccessFile& file, Rom& rom) {
    std::string error;
    buffer_.resize(kReadBufferSize);  // once per thread, and only when folders are read
    auto digest = extraDigest();
    std::uint32_t crc = 0;
    while (true) {
      const std::int64_t count = file.readAt(rom.size, buffer_, error);
      if (count < 0) return error;
      if (count == 0) break;
      const auto piece = std::span(buffer_).first(static_cast<std::size_t>(count));
      crc = Crc32(crc, piece);
      if (digest) digest->update(piece);
      rom.size += piece.size();
      readBytes(piece.size());
    }
    rom.crc32 = crc;
    finishDigest(std::move(digest), rom);
    return {};
  }

  ExtraDigest extraDigest_;
  const std::function<bool()>& stopRequested_;
  ProgressReporter& progress_;
  const std::atomic<bool>& watchForDisk_;
  ZipReadBuffers zip_;
  std::vector<std::byte> buffer_;
  std::uint64_t pending_ = 0;
  std::uint64_t reported_ = 0;
  bool waitedOnDisk_ = false;
};

// Of games whose names clash, the first in the dat's order is kept: names that differ in
// case by byte order, one name from an archive and a folder the archive, and two spellings
// that decode to one name the file name first in byte order.
void LeaveOutClashingNames(const std::vector<Job>& jobs, std::vector<Outcome>& outcomes) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (outcomes[i].game) order.push_back(i);
  }
  const auto first = [&](std::size_t a, std::size_t b) {
    const std::string& nameA = jobs[a].gameName;
    const std::string& nameB = jobs[b].gameName;
    if (nameA != nameB) return DatNameLess(nameA, nameB);
    if (jobs[a].isArchive != jobs[b].isArchive) return jobs[a].isArchive;
    return jobs[a].path.native() < jobs[b].path.native();
  };
  std::sort(order.begin(), order.end(), first);
  std::size_t kept = 0;
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::size_t i = order[at];
    if (at == 0 || !DatNamesClash(jobs[i].gameName, jobs[kept].gameName)) {
      kept = i;
      continue;
    }
    outcomes[i].game.reset();
    outcomes[i].findings.push_back(MakeFinding(jobs[i].path,
                                               "the game name \"" + jobs[i].gameName +
                                                   "\" clashes with that of " +
                                                   PathText(jobs[kept].path) + ", which is kept",
                                               true));
  }
}

// A dat may hold two ROMs of one name in a game, as an archive may: they stay, and the log
// says so, since a reader of the dat may take them for one.
void NoteRepeatedRomNames(const Job& job, const Game& game, std::vector<Finding>& findings) {
  std::vector<std::string_view> names;
  for (const Rom& rom : game.roms) names.push_back(rom.name);
  std::sort(names.begin(), names.end(), DatNameLess);
  for (std::size_t at = 1; at < names.size(); ++at) {
    if (!DatNamesClash(names[at - 1], names[at])) continue;
    if (at >= 2 && DatNamesClash(names[at - 2], names[at])) continue;  // said once a name
    findings.push_back(MakeFinding(
        job.path, "more than one ROM named \"" + std::string(names[at]) + "\": all kept", false));
  }
}

// Each thread takes the next game not yet taken; its outcome lands in that game's own slot,
// so the result never depends on which thread finishes first. There is one thread a core while
// the games come from the system's cache. Once a read waits for the disk in a scan that
// computes no further digest, more threads join: such a scan waits on the disk, not on the
// processor, and a disk serves many reads in flight faster than one a core.
class ReadingThreads {
 public:
  ReadingThreads(const std::vector<Job>& jobs, const ScanOptions& options)
      : jobs_(jobs),
        options_(options),
        outcomes_(jobs.size()),
        progress_(options.onProgress, jobs),
        watchForDisk_(options.extraDigest == ExtraDigest::kNone) {}

  std::vector<Outcome> run() {
    startUpTo(std::max(1u, std::thread::hardware_concurrency()) - 1);
    work();
    joinAll();
    return std::move(outcomes_);
  }

 private:
  static constexpr std::size_t kThreadsWhileWaitingOnDisk = 32;

  void work() {
    Reader reader(options_, progress_, watchForDisk_);
    for (std::size_t index = next_++; index < jobs_.size(); index = next_++) {
      if (options_.stopRequested && options_.stopRequested()) return;
      try {
        outcomes_[index] = reader.read(jobs_[index]);
      } catch (const ScanStopped&) {
        return;
      } catch (const std::exception& exception) {
        outcomes_[index] = {std::nullopt, {MakeFinding(jobs_[index].path, exception.what(), true)}};
      }
      if (reader.waitedOnDisk() && watchForDisk_.exchange(false)) {
        startUpTo(kThreadsWhileWaitingOnDisk - 1);
      }
    }
  }

  // Starts threads until there are count beside the calling one, and no more than games.
  void startUpTo(std::size_t count) {
    const std::lock_guard lock(mutex_);
    try {
      while (started_ < count && started_ + 1 < jobs_.size()) {
        threads_.emplace_back([this] { work(); });
        ++started_;
      }
    } catch (const std::system_error&) {
      // More threads only make the scan faster; the ones running finish it.
    }
  }

  // Threads may start others while they run, so joining goes on until none is left.
  void joinAll() {
    while (true) {
      std::vector<std::thread> running;
      {
        const std::lock_guard lock(mutex_);
        running.swap(threads_);
      }
      if (running.empty()) return;
      for (std::thread& thread : running) thread.join();
    }
  }

  const std::vector<Job>& jobs_;
  const ScanOptions& options_;
  std::vector<Outcome> outcomes_;
  ProgressReporter progress_;
  // Until threads are added for the disk, and only in a scan that may add them.
  std::atomic<bool> watchForDisk_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::size_t started_ = 0;  // beside the calling thread
};

}  // namespace

ScanResult ScanFolder(const std::filesystem::path& source, const ScanOptions& options) {
  ScanResult result;
  std::vector<Job> jobs;
  result.error = PlanScan(source, static_cast<bool>(options.onProgress), jobs, result.findings);
  if (!result.error.empty()) return result;
  for (const Finding& finding : result.findings) result.leftOut += finding.skipped ? 1 : 0;
  // A scan holds every game until the dat is written, so on a large collection spare room in
  // its vectors is much of its memory.
  jobs.shrink_to_fit();
  std::vector<Outcome> outcomes = ReadingThreads(jobs, options).run();
  LeaveOutClashingNames(jobs, outcomes);
  result.games.reserve(jobs.size());
  result.filesRead.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    Outcome& outcome = outcomes[i];
    result.leftOut += outcome.game ? 0 : 1;
    if (outcome.game) {
      NoteRepeatedRomNames(jobs[i], *outcome.game, outcome.findings);
      result.games.push_back(std::move(*outcome.game));
    }
    for (Finding& finding : outcome.findings) result.findings.push_back(std::move(finding));
    result.filesRead.insert(result.filesRead.end(), outcome.filesRead.begin(),
                            outcome.filesRead.end());
  }
  SortDat(result.games);
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return DatNameLess(a.path, b.path); });
  std::sort(result.filesRead.begin(), result.filesRead.end());
  for (const Game& game : result.games) {
    result.romCount += game.roms.size();
    for (const Rom& rom : game.roms) result.romBytes += rom.size;
  }
  return result;
}

}  // namespace datutil
