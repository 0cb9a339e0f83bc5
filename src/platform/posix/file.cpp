#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The kernel's own limit on symlinks followed in one lookup.
constexpr int kMaxLinkHops = 40;

std::string ErrorText(int error) { return std::strerror(error); }

// Reads to the end straight into bytes, sized from the file's length so that a regular file
// needs no growing. Returns errno of a failed read, or 0.
int ReadAll(int fd, std::string& bytes) {
  struct stat status {};
  const size_t expected = fstat(fd, &status) == 0 ? static_cast<size_t>(status.st_size) : 0;
  // One byte beyond the length, so the end shows without growing.
  bytes.resize(std::max<size_t>(expected + 1, 4096));
  size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t count = read(fd, bytes.data() + used, bytes.size() - used);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) break;
    used += static_cast<size_t>(count);
  }
  bytes.resize(used);
  return 0;
}

// The rename must replace the file that a symlink points to, not the link. A dangling link
// yields the path it names, so that the file is created there. A path that cannot be
// examined is taken as it is: creating the file beside it then fails with the real reason.
int FindFinalTarget(const std::string& path, fs::path& target) {
  target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
    std::error_code error;
    const fs::path linked = fs::read_symlink(target, error);
    if (error) return error.value();
    target = target.parent_path() / linked;
  }
  return ELOOP;
}

struct TempFile {
  std::string path;
  int fd = -1;
};

// Beside the target, so that the rename stays within one file system.
int CreateTempBeside(const fs::path& target, TempFile& temp) {
  static std::atomic<unsigned> counter{0};
  // Built by appending: GCC 12 at -O3 warns wrongly about a text + a temporary string.
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += std::to_string(getpid());
  name += '.';
  const std::string prefix = (target.parent_path() / name).string();
  while (true) {
    temp.path = prefix;
    temp.path += std::to_string(counter++);
    temp.path += ".tmp";
    temp.fd = open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temp.fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return 0;
}

// A new file keeps the mode that creation gave it, 0666 less the umask.
int TakePermissionsOf(const fs::path& target, int fd) {
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) return 0;
  return fchmod(fd, status.st_mode & 07777) == 0 ? 0 : errno;
}

// The mode is set before the flush so that the flush covers it too. The descriptor is closed
// whatever fails; the first failure is returned.
int FinishAndClose(int fd, const fs::path& target, int error) {
  if (error == 0) error = TakePermissionsOf(target, fd);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Makes the rename itself durable. The new content is already on disk and in place by then,
// so a folder that refuses to sync is no reason to report a failure.
void SyncFolder(const fs::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path) {
  ReadResult result;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      result.missing = true;
    } else {
      result.error = ErrorText(errno);
    }
    return result;
  }
  if (const int error = ReadAll(fd, result.bytes)) {
    result.bytes.clear();
    result.error = ErrorText(error);
  }
  close(fd);
  return result;
}

FileReplacement::FileReplacement(const std::string& path) {
  fs::path target;
  error_ = FindFinalTarget(path, target);
  if (error_ != 0) return;
  targetPath_ = target.string();
  TempFile temp;
  error_ = CreateTempBeside(target, temp);
  tempPath_ = std::move(temp.path);
  fd_ = temp.fd;
}

FileReplacement::~FileReplacement() {
  if (fd_ < 0) return;
  close(fd_);
  unlink(tempPath_.c_str());
}

void FileReplacement::write(std::string_view bytes) {
  if (error_ == 0) error_ = WriteAll(fd_, bytes);
}

std::string FileReplacement::commit() {
  if (fd_ < 0) return ErrorText(error_);
  const fs::path target = targetPath_;
  int error = FinishAndClose(std::exchange(fd_, -1), target, error_);
  if (error == 0 && rename(tempPath_.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(tempPath_.c_str());
    return ErrorText(error);
  }
  SyncFolder(target.parent_path());
  return {};
}

}  // namespace platform
