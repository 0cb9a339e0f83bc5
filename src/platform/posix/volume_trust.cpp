#include "platform/posix/volume_trust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {
namespace {

// mountinfo writes a space, tab, newline or backslash in a path as three octal digits.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] == '\\' && at + 3 < field.size()) {
      const std::string digits = field.substr(at + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        text += static_cast<char>(std::stoi(digits, nullptr, 8));
        at += 3;
        continue;
      }
    }
    text += field[at];
  }
  return text;
}

std::string MountInfoText() {
  std::ifstream mounts("/proc/self/mountinfo");
  return {std::istreambuf_iterator<char>(mounts), std::istreambuf_iterator<char>()};
}

// The mount the file was opened through, by the id mountinfo lists it under: a bind mount or
// an overlay is then named where it sits, which no device number tells (an overlay's files
// carry their layer's), and a volume mounted twice is named where the file was reached.
bool MountIdOfOpenFile(int fd, std::uint64_t& mountId) {
  struct statx status {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0 ||
      (status.stx_mask & STATX_MNT_ID) == 0) {
    return false;
  }
  mountId = status.stx_mnt_id;
  return true;
}

}  // namespace

// Its lines read "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE
// OPTIONS".
Mount MountInInfo(std::string_view mountInfo, std::uint64_t mountId) {
  std::istringstream lines{std::string(mountInfo)};
  const std::string wanted = std::to_string(mountId);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, mountPoint, field;
    if (!(fields >> id >> parent >> numbers >> root >> mountPoint) || id != wanted) continue;
    while (fields >> field && field != "-") {
    }
    std::string type;
    if (!(fields >> type)) continue;
    return {Unescaped(mountPoint), type};
  }
  return {};
}

Volume VolumeOfOpenFile(int fd) {
  Volume volume;
  struct statfs system {};
  struct stat status {};
  if (fstatfs(fd, &system) != 0 || fstat(fd, &status) != 0) return volume;
  volume.keepsStamps = LinuxFileSystemKeepsStamps(static_cast<std::uint64_t>(system.f_type));
  if (std::uint64_t mountId = 0; MountIdOfOpenFile(fd, mountId)) {
    const Mount mount = MountInInfo(MountInfoText(), mountId);
    volume.name = mount.point;
    volume.fileSystem = mount.fileSystem;
  }
  if (volume.name.empty()) {
    volume.name = "device " + std::to_string(major(status.st_dev)) + ":" +
                  std::to_string(minor(status.st_dev));
  }
  if (volume.fileSystem.empty()) {
    char magic[24];
    std::snprintf(magic, sizeof magic, "type 0x%lx", static_cast<unsigned long>(system.f_type));
    volume.fileSystem = magic;
  }
  return volume;
}

std::optional<std::chrono::seconds> MappedWriteLag() {
  const auto centiseconds = [](const char* path) -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    if (std::ifstream setting(path); setting >> value) return value;
    return std::nullopt;
  };
  return LinuxMappedWriteLag(centiseconds("/proc/sys/vm/dirty_expire_centisecs"),
                             centiseconds("/proc/sys/vm/dirty_writeback_centisecs"));
}

}  // namespace platform
