#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/hidden_name.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string LockPathBeside(const std::string& path) {
  const fs::path target = path;
  return (target.parent_path() / HiddenNameBeside(".", target.filename().string(), ".lock"))
      .string();
}

// The holder writes its id just after taking the lock: it may not be there yet.
std::string ReadHolder(int fd) {
  char text[32];
  const ssize_t count = pread(fd, text, sizeof text - 1, 0);
  return count > 0 ? std::string(text, static_cast<std::size_t>(count)) : std::string();
}

// A holder removes the lock file before it lets go, so a lock taken on a file that another
// process has just removed, or replaced since, guards nothing.
bool StillInPlace(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Only for the message of a process that finds the lock held: a failure costs that name, not
// the lock.
bool WriteHolder(int fd) {
  const std::string id = std::to_string(getpid());
  return ftruncate(fd, 0) == 0 && pwrite(fd, id.data(), id.size(), 0) > 0;
}

}  // namespace

FileLock::FileLock(const std::string& path) : lockPath_(LockPathBeside(path)) {
  while (true) {
    const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      heldElsewhere_ = errno == EWOULDBLOCK;
      if (heldElsewhere_) holder_ = ReadHolder(fd);
      close(fd);
      return;
    }
    if (StillInPlace(fd, lockPath_)) {
      fd_ = fd;
      break;
    }
    close(fd);
  }
  WriteHolder(fd_);
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  unlink(lockPath_.c_str());
  close(fd_);
}

}  // namespace platform
