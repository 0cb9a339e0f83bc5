#include "platform/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

struct RandomAccessFile::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() { close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int fd;
};

RandomAccessFile::RandomAccessFile(std::unique_ptr<Handle> handle, std::uint64_t size)
    : handle_(std::move(handle)), size_(size) {}

RandomAccessFile::~RandomAccessFile() = default;

std::unique_ptr<RandomAccessFile> RandomAccessFile::Open(const std::filesystem::path& path,
                                                         std::string& error) {
  // Non-blocking, so that a FIFO put in the file's place cannot hold the open; what was
  // opened is then checked, not the name.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  auto handle = std::make_unique<Handle>(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return nullptr;
  }
  return std::unique_ptr<RandomAccessFile>(
      new RandomAccessFile(std::move(handle), static_cast<std::uint64_t>(status.st_size)));
}

std::int64_t RandomAccessFile::readAt(std::uint64_t offset, std::span<std::byte> buffer,
                                      std::string& error) {
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t count = pread(handle_->fd, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(offset + done));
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
