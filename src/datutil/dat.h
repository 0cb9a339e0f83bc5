#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datutil {

// One file of a game. Names are UTF-8, with '/' between the folders inside the game.
// A disk, a hard disc or CD image kept as a CHD file, is known by its name and the SHA-1 its
// header holds alone. Disks are held among the ROMs, so that the many games without one cost
// nothing more.
struct Rom {
  std::string name;  // a disk's is the file's path in the game, without ".chd"
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  bool isDisk = false;
  // Lowercase hex; empty unless asked for, and for a disk whose header holds none, as a blank
  // disk's.
  std::string sha1;
  std::string md5;  // lowercase hex; empty unless asked for
};

struct Game {
  std::string name;       // UTF-8
  std::vector<Rom> roms;  // in the dat's order (SortDat): the ROMs, then the disks
};

// Which further digest every ROM carries, beside its size and CRC-32.
enum class ExtraDigest { kNone, kSha1, kMd5 };

// One line of the log about one file.
struct Finding {
  std::string path;  // UTF-8, the file or folder it concerns
  std::string message;
  // True when something that could have been a game or a ROM was left out of the dat.
  bool leftOut = false;
};

// The dat's order: without regard to ASCII case, byte order breaking ties, so the same
// folder always gives the same dat, whatever the platform or the file system's order.
bool DatNameLess(std::string_view a, std::string_view b);

// Names equal without regard to ASCII case, which a dat's reader takes for one name, and which
// the dat's order puts side by side. No Unicode folding: only ASCII letters fold.
bool DatNamesClash(std::string_view a, std::string_view b);

// Puts the games, and the ROMs and disks within each game, in the dat's order: a game's ROMs
// come before its disks.
void SortDat(std::vector<Game>& games);

}  // namespace datutil
