#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/hidden_name.h"
#include "platform/posix/identity_from_status.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Longer than any process id and run id a lock file may hold.
constexpr std::size_t kLongestLockContent = 64;

std::string LockPathBeside(const std::string& path) {
  const fs::path target = path;
  return (target.parent_path() / HiddenNameBeside(".", target.filename().string(), ".lock"))
      .string();
}

// The holder writes its name just after taking the lock: it may not be there yet.
std::string ReadHolder(int fd) {
  char text[kLongestLockContent];
  const ssize_t count = pread(fd, text, sizeof text, 0);
  return count > 0 ? std::string(text, static_cast<std::size_t>(count)) : std::string();
}

// A holder removes the lock file before it lets go, so a lock taken on a file that another
// process has just removed, or replaced since, guards nothing.
bool StillInPlace(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         IdentityFromStatus(opened) == IdentityFromStatus(named);
}

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (!S_ISREG(mode)) return "not a regular file";
  return {};
}

// Why what was opened at the lock's name is no lock file, or empty text. A hard link would
// make the lock write into a file that has other names; other content is somebody's file.
std::string NotALockFile(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return "a file that cannot be examined";
  if (std::string kind = KindOf(status.st_mode); !kind.empty()) return kind;
  if (status.st_nlink != 1) return "a file with further names (hard links)";
  if (status.st_size > static_cast<off_t>(kLongestLockContent) ||
      !LooksLikeLockContent(ReadHolder(fd))) {
    return "a file that is not a lock";
  }
  return {};
}

// What a name that could not be opened as a file holds: a link (O_NOFOLLOW refuses it), a
// folder, or something else that is in the way.
std::string KindAt(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return {};
  return KindOf(status.st_mode);
}

// Only for a process that finds the lock held, to name the holder: a failure costs that name,
// not the lock. The run id comes last, so that a reader that comes in the middle of the write
// finds no run id whole, and takes the lock for no other run's.
void WriteHolder(int fd, const std::string& content) {
  if (ftruncate(fd, 0) != 0) return;
  [[maybe_unused]] const ssize_t written = pwrite(fd, content.data(), content.size(), 0);
}

}  // namespace

// A lock file is made anew wherever it can be; one that is there already is opened only when it
// is one, never through a link, and without waiting, not even on a FIFO. Whatever the system
// refuses, other than a lock held elsewhere, ends the attempt: a file system without locks (NFS
// without its lock manager says ENOLCK) would otherwise let two runs write one file.
FileLock::FileLock(const std::string& path, const std::string& runId)
    : lockPath_(LockPathBeside(path)) {
  while (true) {
    int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const bool made = fd >= 0;
    if (fd < 0 && errno != EEXIST) {
      failure_ = std::strerror(errno);
      return;
    }
    if (fd < 0) {
      fd = open(lockPath_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;  // its holder has just let go
      if (fd < 0) {
        const int error = errno;
        inTheWay_ = KindAt(lockPath_);
        if (inTheWay_.empty()) failure_ = std::strerror(error);
        return;
      }
      inTheWay_ = NotALockFile(fd);
      if (!inTheWay_.empty()) {
        close(fd);
        return;
      }
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      heldElsewhere_ = errno == EWOULDBLOCK;
      if (heldElsewhere_) {
        holder_ = HolderIn(ReadHolder(fd));
      } else {
        failure_ = std::strerror(errno);
        // A file of somebody else's that took its name meanwhile stays.
        if (made && StillInPlace(fd, lockPath_)) unlink(lockPath_.c_str());
      }
      close(fd);
      return;
    }
    if (StillInPlace(fd, lockPath_)) {
      fd_ = fd;
      break;
    }
    close(fd);
  }
  WriteHolder(fd_, LockContent(runId));
}

// Whatever took the name's place meanwhile is not this lock's to remove.
FileLock::~FileLock() {
  if (fd_ < 0) return;
  if (StillInPlace(fd_, lockPath_)) unlink(lockPath_.c_str());
  close(fd_);
}

}  // namespace platform
