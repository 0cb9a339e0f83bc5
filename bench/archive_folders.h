#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

struct ArchiveFolder {
  std::string path;
  std::size_t archives = 0;
  std::size_t roms = 0;
  std::uint64_t romBytes = 0;      // uncompressed
  std::uint64_t archiveBytes = 0;  // on disk
};

// At least 1,000 archives holding about 1 GB of ROM-like data that deflates to about a
// third, made once per run.
const ArchiveFolder& FolderOfArchives();

// 300 7z archives of three ROM-like members of 60 kB each, made by 7-Zip's 7zz with its
// defaults (solid LZMA2), made once per run.
const ArchiveFolder& FolderOfSevenZipArchives();

// 100,000 archives of one to four small ROMs each (1 to 8 kB), as a collection of early
// consoles' games is, made once per run.
const ArchiveFolder& FolderOfSmallArchives();

// One archive holding one member of 2 GB, made once per run.
const ArchiveFolder& FolderWithHugeMember();

// One folder game holding one small ROM 3,000 folders down, its path past Linux's 4,096 bytes,
// made once per run.
const ArchiveFolder& FolderWithDeepRom();

// One folder game holding 300 small ROMs side by side, made once per run: the work that the
// deep folder's walk is held against.
const ArchiveFolder& FolderWithFlatRoms();

// Five folder games of one ROM of 64 kB each, made once per run: a small scan, which a full
// cache of other sources must not slow.
const ArchiveFolder& FolderOfFiveRoms();

// One 7z archive, "empty files.7z", whose header of 16 MiB lists 16.7 million empty files
// without names, made once per run: a hostile archive of a few kilobytes once its header is
// packed, here 16 MiB in LZMA2's stored chunks.
const ArchiveFolder& FolderWithManyEmptyFiles();

// Eight folder games of one disc image of 4 GB each, 32 GB together, made once per run. The
// images are sparse: they take no room on the disk, and read as zeros at the speed of memory.
const ArchiveFolder& FolderOfDiscImages();

}  // namespace bench
