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

std::int64_t RandomAccessFile::readAt(std::uint64_t offset, std::span<std::byte> buffer,
                                      std::string& error) {
  size_t done = 0;
  while (done < buffer.size()) {
    const auto rest = buffer.subspan(done);
    const auto at = static_cast<off_t>(offset + done);
    // Takes what the page cache holds without waiting for the disk, while that is asked for.
    const bool tryCached = noticeDiskWaits_ && !waitedOnDisk_ && readsCanSkipWaiting;
    iovec piece{rest.data(), rest.size()};
    const ssize_t count = tryCached ? preadv2(handle_->fd, &piece, 1, at, RWF_NOWAIT)
                                    : pread(handle_->fd, rest.data(), rest.size(), at);
    if (count < 0 && tryCached && errno == EAGAIN) {
      waitedOnDisk_ = true;  // the rest comes from the disk
      continue;
    }
    if (count < 0 && tryCached && errno == EOPNOTSUPP) {
      readsCanSkipWaiting = false;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = std::strerror(errno);
      return -1;
    }
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace platform
