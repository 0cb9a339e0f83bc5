#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datutil/dat.h"
#include "platform/file_identity.h"

// What the plan of a scan hands to its readers: one job a game, and what reading it gave.
namespace datutil {

// A folder of a folder game, known by the folder it lies in: a walk down thousands of levels
// keeps each name once, never the whole path at every level.
struct FolderNode {
  std::size_t parent = 0;  // kGameFolder for the game's own folder
  std::filesystem::path name;
};

constexpr std::size_t kGameFolder = static_cast<std::size_t>(-1);

// A file of a folder game, found before the scan starts: a ROM, or a disk (a CHD file).
struct FolderFile {
  std::size_t folder = 0;  // in Job::folders
  std::filesystem::path name;
  std::string datName;      // as the dat names it: of a disk, without ".chd"
  std::uint64_t bytes = 0;  // measured only for a caller that follows the progress; none for
                            // a disk, of which only the header is read
  bool isDisk = false;
};

// One game to read: an archive, or a folder whose files were found beforehand.
struct Job {
  std::filesystem::path path;
  std::string gameName;
  bool isArchive = false;
  bool isSevenZip = false;  // of an archive: 7z rather than zip
  std::uint64_t bytes = 0;  // on disk: the archive, or the folder's files together; measured
                            // only for a caller that follows the progress
  std::vector<FolderNode> folders;  // of a folder game: its own first
  std::vector<FolderFile> files;
  std::vector<Finding> findings;
  bool leftOut = false;  // already found unfit to be a game
};

// What reading one job gave: its game, unless it was left out, and what the log says of it.
struct Outcome {
  std::optional<Game> game;
  std::vector<Finding> findings;
  std::vector<platform::FileIdentity> filesRead;
};

// A path as the log and the dat name it: UTF-8.
std::string PathText(const std::filesystem::path& path);

Finding MakeFinding(const std::filesystem::path& path, std::string message, bool leftOut);

// The path of a folder of a folder game, or of an entry in it, for the log only.
std::filesystem::path PathInGame(const Job& job, std::size_t folder,
                                 const std::filesystem::path& name = {});

}  // namespace datutil
