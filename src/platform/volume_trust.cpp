#include "platform/volume_trust.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// Each keeps its inode numbers on disk and sets the change time from the system's clock on
// every change of content or status, a write through a mapping too once the page is written
// back (tmpfs stamps only the first). README gives each one's reason.
constexpr std::array<std::uint64_t, 6> kLinuxMagics = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0xF2F52010,  // f2fs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
};

}  // namespace

bool LinuxFileSystemKeepsStamps(std::uint64_t magic) {
  return std::find(kLinuxMagics.begin(), kLinuxMagics.end(), magic) != kLinuxMagics.end();
}

std::optional<std::chrono::seconds> LinuxMappedWriteLag(
    std::optional<std::int64_t> expireCentiseconds,
    std::optional<std::int64_t> writebackCentiseconds) {
  constexpr std::chrono::seconds kLeast{60};
  if (!expireCentiseconds || !writebackCentiseconds || *writebackCentiseconds <= 0 ||
      *expireCentiseconds < 0) {
    return std::nullopt;
  }
  // Rounded up, so that a lag of a fraction of a second is not lost.
  const std::int64_t centiseconds = *expireCentiseconds + *writebackCentiseconds;
  return std::max(kLeast, std::chrono::seconds((centiseconds + 99) / 100));
}

// NTFS and ReFS keep a change time the system sets and file ids that last; a share's are the
// server's word, and FAT's and exFAT's are none.
bool WindowsFileSystemKeepsStamps(std::string_view fileSystemName, bool remote) {
  return !remote && (fileSystemName == "NTFS" || fileSystemName == "ReFS");
}

}  // namespace platform
