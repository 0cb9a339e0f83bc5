#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The volume a file lies on, as much as a cache keyed on file stamps must know of it.
struct Volume {
  std::string name;        // where it is mounted (Linux) or its root (Windows), for the log
  std::string fileSystem;  // as the system names it: "ext4", "fuse.squashfuse", "NTFS"
  // Whether its file system gives each file an identity that lasts, and a change time that the
  // system sets on every change and no program can set back, so that a stamp seen again is
  // the same content. Elsewhere a stamp may come back for other content: FAT and exFAT keep
  // no change time, and FUSE file systems and disc images number their files as they are
  // looked up.
  bool keepsStamps = false;
};

// The decision from what each system says of a volume, apart from asking it, so that both
// systems' decisions are tested on either. Anything not known to keep stamps does not.
// magic: the type statfs gives.
bool LinuxFileSystemKeepsStamps(std::uint64_t magic);
// The name GetVolumeInformation gives ("NTFS"), and whether the volume lies on another machine.
bool WindowsFileSystemKeepsStamps(std::string_view fileSystemName, bool remote);

// How long a write through a shared mapping may go without showing in the file's times, as a
// BitTorrent client's that writes its pieces so: none when nothing bounds it. Linux stamps the
// file at the first write to a clean page, and the page stays writable, unstamped, until it
// is written back; Windows stamps such a write when it pleases. README gives the figures.
std::optional<std::chrono::seconds> MappedWriteLag();
// Linux's from /proc/sys/vm's dirty_expire_centisecs and dirty_writeback_centisecs, apart from
// reading them: a page is written back once it is older than the first, at the next of the
// flusher's wakes that the second sets apart; unbounded when either is unknown or the flusher
// never wakes (0). Never less than a minute, which also covers a clock's tick.
std::optional<std::chrono::seconds> LinuxMappedWriteLag(
    std::optional<std::int64_t> expireCentiseconds,
    std::optional<std::int64_t> writebackCentiseconds);

}  // namespace platform
