#include "platform/volume_trust.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// Each keeps its inode numbers on disk (tmpfs in memory, for as long as it is mounted) and
// sets the change time from the system's clock on every change of content or status. README
// gives each one's reason.
constexpr std::array<std::uint64_t, 7> kLinuxMagics = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0xF2F52010,  // f2fs
    0x01021994,  // tmpfs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
};

}  // namespace

bool LinuxFileSystemKeepsStamps(std::uint64_t magic) {
  return std::find(kLinuxMagics.begin(), kLinuxMagics.end(), magic) != kLinuxMagics.end();
}

// NTFS and ReFS keep a change time the system sets and file ids that last; a share's are the
// server's word, and FAT's and exFAT's are none.
bool WindowsFileSystemKeepsStamps(std::string_view fileSystemName, bool remote) {
  return !remote && (fileSystemName == "NTFS" || fileSystemName == "ReFS");
}

}  // namespace platform
