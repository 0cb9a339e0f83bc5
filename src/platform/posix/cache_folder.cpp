#include "platform/cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The XDG base directory rules take only absolute paths; any other is ignored.
std::filesystem::path AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// Why what the status describes is not the user's alone, or empty text.
std::string NotOwn(const struct stat& status) {
  if (status.st_uid != geteuid()) return "owned by another user";
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by others";
  return {};
}

// Each folder down to the given one that is missing is made for its user alone, whatever the
// umask: one above the cache that others could write would let them put another in its place.
int MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    if (mkdir(made.c_str(), 0700) == 0) {
      chmod(made.c_str(), 0700);
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  return 0;
}

// A piece at a time, so that a stop is seen between them, and the memory is touched only as
// it is filled.
std::string ReadAll(int fd, std::uint64_t size, std::uint64_t maxBytes,
                    const std::function<bool()>& stopRequested, std::string& bytes) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  if (size > maxBytes) return "too large";
  bytes.reserve(size);
  while (bytes.size() < size) {
    if (stopRequested && stopRequested()) return kStoppedReading;
    const std::size_t used = bytes.size();
    bytes.resize(used + std::min<std::uint64_t>(kPiece, size - used));
    const ssize_t count = read(fd, bytes.data() + used, bytes.size() - used);
    if (count < 0 && errno == EINTR) {
      bytes.resize(used);
      continue;
    }
    if (count < 0) return std::strerror(errno);
    bytes.resize(used + static_cast<std::size_t>(count));
    if (count == 0) break;
  }
  return {};
}

}  // namespace

std::filesystem::path UserCacheFolder() {
  if (auto chosen = AbsoluteFromEnvironment("DATDESK_CACHE_FOLDER"); !chosen.empty()) {
    return chosen;
  }
  if (auto cache = AbsoluteFromEnvironment("XDG_CACHE_HOME"); !cache.empty()) {
    return cache / "datdesk";
  }
  if (auto home = AbsoluteFromEnvironment("HOME"); !home.empty()) {
    return home / ".cache" / "datdesk";
  }
  return {};
}

PrivateFolder TakePrivateFolder(const std::filesystem::path& folder) {
  PrivateFolder taken;
  if (const int error = MakeFolders(folder); error != 0) {
    taken.error = std::strerror(error);
    return taken;
  }
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) {
    taken.error = std::strerror(errno);
    return taken;
  }
  if (!S_ISDIR(status.st_mode)) {
    taken.error = std::strerror(ENOTDIR);
    return taken;
  }
  taken.notOwn = NotOwn(status);
  // Made by an older DatDesk as any folder is, or by the user: what it holds is theirs.
  if (taken.notOwn.empty() && (status.st_mode & 077) != 0) chmod(folder.c_str(), 0700);
  return taken;
}

PrivateFileRead ReadPrivateFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                const std::function<bool()>& stopRequested) {
  PrivateFileRead read;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    read.missing = errno == ENOENT;
    if (!read.missing) read.error = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
    return read;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    read.error = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    read.error = "not a regular file";
  } else if (read.notOwn = NotOwn(status); read.notOwn.empty()) {
    read.error = ReadAll(fd, static_cast<std::uint64_t>(status.st_size), maxBytes, stopRequested,
                         read.bytes);
  }
  close(fd);
  if (!read.error.empty()) read.bytes.clear();
  return read;
}

std::vector<FolderFileFacts> FilesInFolder(const std::filesystem::path& folder) {
  std::vector<FolderFileFacts> files;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return files;
  const int fd = dirfd(listing);
  while (const dirent* item = readdir(listing)) {
    struct stat status {};
    if (fstatat(fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
      continue;
    }
    files.push_back({item->d_name, static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec)});
  }
  closedir(listing);
  return files;
}

std::string FileStartIn(const std::filesystem::path& folder, const std::string& name,
                        std::size_t size) {
  std::string start(size, '\0');
  const int fd =
      open((folder / name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t count = pread(fd, start.data(), size, 0);
  close(fd);
  start.resize(count < 0 ? 0 : static_cast<std::size_t>(count));
  return start;
}

bool RemoveFileIn(const std::filesystem::path& folder, const std::string& name) {
  return unlink((folder / name).c_str()) == 0 || errno == ENOENT;
}

bool ProcessRuns(unsigned long processId) {
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

}  // namespace platform
