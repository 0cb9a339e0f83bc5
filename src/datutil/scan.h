#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datutil/dat.h"
#include "platform/file_identity.h"

namespace datutil {

class HashCache;

struct ScanProgress {
  std::size_t archivesDone = 0;  // games, archives and folders alike
  std::size_t archivesTotal = 0;
  std::uint64_t bytesDone = 0;  // of the files read, as they lie on disk
  std::uint64_t bytesTotal = 0;
};

struct ScanOptions {
  ExtraDigest extraDigest = ExtraDigest::kNone;
  // Called now and then, from the scanning threads, one call at a time: once before any
  // game is read, then as the reading goes on.
  std::function<void(const ScanProgress&)> onProgress;
  // Asked from the scanning threads between games and between the pieces they read; once it
  // says yes, the scan ends soon after, its result incomplete, and nothing of it runs on.
  std::function<bool()> stopRequested;
  // What earlier scans read whole, looked up before a file is read and given what is read;
  // none reads everything.
  HashCache* cache = nullptr;
};

struct ScanResult {
  std::string error;              // the source itself could not be read: nothing is written
  std::vector<Game> games;        // in the dat's order (SortDat)
  std::vector<Finding> findings;  // in a fixed order, whatever order the work finished in
  std::size_t leftOut = 0;  // archives and folders in no game of the dat, and what lies in the
                            // source but cannot be looked at
  std::uint64_t romCount = 0;
  std::uint64_t romBytes = 0;  // uncompressed
  std::uint64_t diskCount = 0;
  std::vector<platform::FileIdentity> filesRead;  // sorted: what a dat must not be written over
};

// Each zip archive directly in source is a game named after the file without its extension;
// each folder directly in it is a game whose files, and the files of its subfolders, are
// its ROMs, but for CHD files, which are its disks. Broken input never stops the scan: it is
// a finding, and the game is left out; so is a game whose name clashes with another's
// (DatNamesClash). Archives are read in parallel on every core.
ScanResult ScanFolder(const std::filesystem::path& source, const ScanOptions& options);

}  // namespace datutil
