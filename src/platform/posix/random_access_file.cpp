#include "platform/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/posix/folder_handle.h"
#include "platform/posix/identity_from_status.h"
#include "platform/posix/volume_trust.h"

namespace platform {
namespace {

// Returns the open descriptor, or -1 with error set.
int OpenRegular(int folder, const std::filesystem::path& path, struct stat& status,
                std::string& error) {
  // Non-blocking, so that a FIFO put in the file's place cannot hold the open; what was
  // opened is then checked, not the name.
  const int fd = openat(folder, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &status) != 0) {
    error = std::strerror(errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "not a regular file";
    close(fd);
    return -1;
  }
  return fd;
}

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp StampFromStatus(const struct stat& status) {
  FileStamp stamp;
  stamp.volume = static_cast<std::uint64_t>(status.st_dev);
  stamp.id = {static_cast<std::uint64_t>(status.st_ino), 0};
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  stamp.modified = Nanoseconds(status.st_mtim);
  stamp.changed = Nanoseconds(status.st_ctim);
  return stamp;
}

// Cleared once a file system says it cannot read without waiting, so that every later read
// goes straight to pread.
std::atomic<bool> readsCanSkipWaiting{true};

}  // namespace

struct RandomAccessFile::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() { close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int fd;
};

RandomAccessFile::RandomAccessFile(std::unique_ptr<Handle> handle, FileIdentity identity,
                                   const FileStamp& stamp)
    : handle_(std::move(handle)), identity_(identity), stamp_(stamp) {}

RandomAccessFile::~RandomAccessFile() = default;

std::unique_ptr<RandomAccessFile> RandomAccessFile::Open(const std::filesystem::path& path,
                                                         std::string& error) {
  struct stat status {};
  const int fd = OpenRegular(AT_FDCWD, path, status, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<RandomAccessFile>(new RandomAccessFile(
      std::make_unique<Handle>(fd), IdentityFromStatus(status), StampFromStatus(status)));
}

std::unique_ptr<RandomAccessFile> RandomAccessFile::OpenIn(const Folder& folder,
                                                           const std::filesystem::path& name,
                                                           std::string& error) {
  struct stat status {};
  const int fd = OpenRegular(folder.handle_->fd, name, status, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<RandomAccessFile>(new RandomAccessFile(
      std::make_unique<Handle>(fd), IdentityFromStatus(status), StampFromStatus(status)));
}

Volume RandomAccessFile::volume() const { return VolumeOfOpenFile(handle_->fd); }

std::int64_t RandomAccessFile::readSome(std::uint64_t offset, std::span<std::byte> buffer,
                                        std::string& error) {
  while (true) {
    const auto at = static_cast<off_t>(offset);
    // Takes what the page cache holds without waiting for the disk, while that is asked for.
    const bool tryCached = noticeDiskWaits_ && !waitedOnDisk_ && readsCanSkipWaiting;
    iovec piece{buffer.data(), buffer.size()};
    const ssize_t count = tryCached ? preadv2(handle_->fd, &piece, 1, at, RWF_NOWAIT)
                                    : pread(handle_->fd, buffer.data(), buffer.size(), at);
    if (count >= 0) return count;
    if (tryCached && errno == EAGAIN) {
      waitedOnDisk_ = true;  // the rest comes from the disk
    } else if (tryCached && errno == EOPNOTSUPP) {
      readsCanSkipWaiting = false;
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      return -1;
    }
  }
}

}  // namespace platform
