#include "datutil/scan.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "datutil/zip_reader.h"
#include "platform/digest.h"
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

// A file of a folder game, found before the scan starts.
struct FolderFile {
  fs::path path;
  std::string romName;
};

// One game to read: an archive, or a folder whose files were found beforehand.
struct Job {
  fs::path path;
  std::string gameName;
  bool isArchive = false;
  std::uint64_t bytes = 0;  // on disk: the archive, or the folder's files together; measured
                            // only for a caller that follows the progress
  std::vector<FolderFile> files;
  std::vector<Finding> findings;
  bool broken = false;  // already found unfit to be a game
};

struct Outcome {
  std::optional<Game> game;
  std::vector<Finding> findings;
};

enum class EntryKind { kFolder, kFile, kOther, kUnreachable };

// Follows links, so a link to an archive or a folder counts as one; a link that loops or
// leads nowhere is unreachable. The type the folder's listing gave serves where it is known,
// so only a link costs a look at what it leads to.
EntryKind KindOf(const fs::directory_entry& entry, std::string& error) {
  std::error_code code;
  const bool isLink = entry.is_symlink(code);
  const bool isFolder = !code && entry.is_directory(code);
  const bool isFile = !code && !isFolder && entry.is_regular_file(code);
  if (code) {
    error = code.message();
    return EntryKind::kUnreachable;
  }
  if (isLink && !fs::exists(entry.status(code))) {
    error = code ? code.message() : "leads nowhere";
    return EntryKind::kUnreachable;
  }
  if (isFolder) return EntryKind::kFolder;
  if (isFile) return EntryKind::kFile;
  return EntryKind::kOther;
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

constexpr const char* kSpecialFile = "not a regular file: skipped without opening it";

// Lists a folder game's files, its subfolders' too. A folder that a link leads back into
// would repeat for ever, so the folders on the way down are kept to compare with.
void WalkFolder(const fs::path& folder, const std::string& prefix, std::vector<fs::path>& way,
                Job& job) {
  std::error_code code;
  const fs::path real = fs::canonical(folder, code);
  if (code || std::find(way.begin(), way.end(), real) != way.end()) {
    job.findings.push_back(MakeFinding(folder,
                                       code ? "cannot read folder: " + code.message()
                                            : "a link leads back into a folder it lies in",
                                       true));
    job.broken = true;
    return;
  }
  fs::directory_iterator entries(folder, code);
  if (code) {
    job.findings.push_back(MakeFinding(folder, "cannot read folder: " + code.message(), true));
    job.broken = true;
    return;
  }
  way.push_back(real);
  for (; entries != fs::directory_iterator(); entries.increment(code)) {
    const fs::directory_entry& entry = *entries;
    const std::string romName = prefix + PathText(entry.path().filename());
    std::string error;
    switch (KindOf(entry, error)) {
      case EntryKind::kFolder:
        WalkFolder(entry.path(), romName + "/", way, job);
        break;
      case EntryKind::kFile:
        job.files.push_back({entry.path(), romName});
        break;
      case EntryKind::kOther:
        job.findings.push_back(MakeFinding(entry.path(), kSpecialFile, true));
        break;
      case EntryKind::kUnreachable:
        job.findings.push_back(MakeFinding(entry.path(), "cannot follow: " + error, true));
        job.broken = true;
        break;
    }
  }
  way.pop_back();
  if (code) {
    job.findings.push_back(MakeFinding(folder, "cannot read folder: " + code.message(), true));
    job.broken = true;
  }
}

// Sorts what lies directly in source into games and findings.
std::string PlanScan(const fs::path& source, std::vector<Job>& jobs,
                     std::vector<Finding>& findings) {
  std::error_code code;
  fs::directory_iterator entries(source, code);
  if (code) return "cannot read the source folder " + PathText(source) + ": " + code.message();
  for (; entries != fs::directory_iterator(); entries.increment(code)) {
    const fs::directory_entry& entry = *entries;
    std::string error;
    const EntryKind kind = KindOf(entry, error);
    if (kind == EntryKind::kFolder) {
      Job job{entry.path(), PathText(entry.path().filename())};
      std::vector<fs::path> way;
      WalkFolder(entry.path(), "", way, job);
      jobs.push_back(std::move(job));
    } else if (kind == EntryKind::kFile && IsZipName(entry.path())) {
      jobs.push_back({entry.path(), PathText(entry.path().stem()), true});
    } else if (kind == EntryKind::kFile) {
      findings.push_back(
          MakeFinding(entry.path(), "neither a zip archive nor a folder: not a game", false));
    } else if (kind == EntryKind::kOther) {
      findings.push_back(MakeFinding(entry.path(), kSpecialFile, true));
    } else {
      findings.push_back(MakeFinding(entry.path(), "cannot follow: " + error, true));
    }
  }
  if (code) return "cannot read the source folder " + PathText(source) + ": " + code.message();
  return {};
}

std::uint64_t SizeOf(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Only a caller that follows the progress needs the sizes, which cost a look at every file.
void MeasureSizes(std::vector<Job>& jobs) {
  for (Job& job : jobs) {
    job.bytes = job.isArchive ? SizeOf(job.path) : 0;
    for (const FolderFile& file : job.files) job.bytes += SizeOf(file.path);
  }
}

// Tells the caller's progress function, one call at a time.
class ProgressReporter {
 public:
  ProgressReporter(const std::function<void(const ScanProgress&)>& onProgress,
                   const std::vector<Job>& jobs)
      : onProgress_(onProgress) {
    progress_.archivesTotal = jobs.size();
    for (const Job& job : jobs) progress_.bytesTotal += job.bytes;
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

// What one thread reads with: fixed buffers, reused for every game it takes.
class Reader {
 public:
  Reader(ExtraDigest extraDigest, ProgressReporter& progress)
      : extraDigest_(extraDigest), progress_(progress) {}

  Outcome read(const Job& job) {
    Outcome outcome;
    outcome.findings = job.findings;
    reported_ = 0;
    pending_ = 0;
    if (!job.broken) {
      Game game{job.gameName, {}};
      const bool whole = job.isArchive ? readArchive(job, game, outcome.findings)
                                       : readFolder(job, game, outcome.findings);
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
    pending_ += bytes;
    if (pending_ < kProgressStep) return;
    progress_.add(pending_, false);
    reported_ += pending_;
    pending_ = 0;
  }

  bool readArchive(const Job& job, Game& game, std::vector<Finding>& findings) {
    std::string error;
    const auto archive = platform::RandomAccessFile::Open(job.path, error);
    if (!archive) {
      findings.push_back(MakeFinding(job.path, "cannot open: " + error, true));
      return false;
    }
    const ZipDirectory directory = ReadZipDirectory(*archive);
    if (!directory.error.empty()) {
      findings.push_back(MakeFinding(job.path, directory.error, true));
      return false;
    }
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

  bool readFolder(const Job& job, Game& game, std::vector<Finding>& findings) {
    for (const FolderFile& file : job.files) {
      Rom rom{file.romName};
      const std::string error = hashFile(file.path, rom);
      if (!error.empty()) {
        findings.push_back(MakeFinding(file.path, "cannot read: " + error, true));
        return false;
      }
      game.roms.push_back(std::move(rom));
    }
    return true;
  }

  std::string hashFile(const fs::path& path, Rom& rom) {
    std::string error;
    const auto file = platform::RandomAccessFile::Open(path, error);
    if (!file) return error;
    buffer_.resize(kReadBufferSize);  // once per thread, and only when folders are read
    auto digest = extraDigest();
    uLong crc = crc32(0, nullptr, 0);
    while (true) {
      const std::int64_t count = file->readAt(rom.size, buffer_, error);
      if (count < 0) return error;
      if (count == 0) break;
      const auto piece = std::span(buffer_).first(static_cast<std::size_t>(count));
      crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(count));
      if (digest) digest->update(piece);
      rom.size += piece.size();
      readBytes(piece.size());
    }
    rom.crc32 = static_cast<std::uint32_t>(crc);
    finishDigest(std::move(digest), rom);
    return {};
  }

  ExtraDigest extraDigest_;
  ProgressReporter& progress_;
  ZipReadBuffers zip_;
  std::vector<std::byte> buffer_;
  std::uint64_t pending_ = 0;
  std::uint64_t reported_ = 0;
};

// Each thread takes the next game not yet taken; its outcome lands in that game's own slot,
// so the result never depends on which thread finishes first.
std::vector<Outcome> ReadAll(const std::vector<Job>& jobs, const ScanOptions& options) {
  std::vector<Outcome> outcomes(jobs.size());
  ProgressReporter progress(options.onProgress, jobs);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    Reader reader(options.extraDigest, progress);
    for (std::size_t index = next++; index < jobs.size(); index = next++) {
      try {
        outcomes[index] = reader.read(jobs[index]);
      } catch (const std::exception& exception) {
        outcomes[index] = {std::nullopt, {MakeFinding(jobs[index].path, exception.what(), true)}};
      }
    }
  };
  const std::size_t threadCount =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < threadCount; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return outcomes;
}

}  // namespace

ScanResult ScanFolder(const std::filesystem::path& source, const ScanOptions& options) {
  ScanResult result;
  std::vector<Job> jobs;
  result.error = PlanScan(source, jobs, result.findings);
  if (!result.error.empty()) return result;
  if (options.onProgress) MeasureSizes(jobs);
  for (Outcome& outcome : ReadAll(jobs, options)) {
    if (outcome.game) result.games.push_back(std::move(*outcome.game));
    for (Finding& finding : outcome.findings) result.findings.push_back(std::move(finding));
  }
  SortDat(result.games);
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return DatNameLess(a.path, b.path); });
  for (const Game& game : result.games) {
    result.romCount += game.roms.size();
    for (const Rom& rom : game.roms) result.romBytes += rom.size;
  }
  return result;
}

}  // namespace datutil
