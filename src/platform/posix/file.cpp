#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/hidden_name.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The kernel's own limit on symlinks followed in one lookup.
constexpr int kMaxLinkHops = 40;

// Why a call failed, or empty text when it did not.
std::string ErrorText(int error) { return error == 0 ? std::string() : std::strerror(error); }

// Only a regular file is read or replaced. A folder keeps the reason its reading or renaming
// over it gives.
std::string RefusalOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return ErrorText(EISDIR);
  if (!S_ISREG(status.st_mode)) return kNotRegularFile;
  return {};
}

// Reads to the end straight into bytes, sized from the file's length so that a regular file
// needs no growing. It reads at most one byte beyond maxBytes, which is enough to tell that
// the file is too large also where the length says nothing (the files of /proc report 0), or
// where the file grows while it is read.
std::string ReadRegularFile(int fd, std::uint64_t maxBytes, std::string& bytes) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return ErrorText(errno);
  if (std::string refusal = RefusalOf(status); !refusal.empty()) return refusal;
  const auto expected = static_cast<std::uint64_t>(status.st_size);
  if (expected > maxBytes) return kFileTooLarge;
  const std::uint64_t bound = maxBytes + 1;
  // One byte beyond the length, so the end shows without growing.
  bytes.resize(std::min<std::uint64_t>(std::max<std::uint64_t>(expected + 1, 4096), bound));
  size_t used = 0;
  while (used <= maxBytes) {
    if (used == bytes.size()) bytes.resize(std::min<std::uint64_t>(bytes.size() * 2, bound));
    const ssize_t count = read(fd, bytes.data() + used, bytes.size() - used);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return ErrorText(errno);
    if (count == 0) {
      bytes.resize(used);
      return {};
    }
    used += static_cast<size_t>(count);
  }
  return kFileTooLarge;
}

// Checked again just before the rename, since the file can change while the new one is
// written. A missing file is created; a path that cannot be examined fails later with the
// real reason.
// A link that is itself replaced is no refusal: the rename puts the file in its place.
std::string RefusalToReplace(const fs::path& target, LinkAtPath linkAtPath) {
  struct stat status {};
  if (lstat(target.c_str(), &status) != 0) return {};
  if (S_ISLNK(status.st_mode) && linkAtPath == LinkAtPath::kReplaced) return {};
  return RefusalOf(status);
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

// Beside the target, so that the rename stays within one file system; hidden, and short
// enough for any name the target may have.
int CreateTempBeside(const fs::path& target, NewFileMode mode, TempFile& temp) {
  static std::atomic<unsigned> counter{0};
  const std::string name = target.filename().string();
  while (true) {
    temp.path = (target.parent_path() /
                 HiddenNameBeside(kHiddenMark, name,
                                  ReplacementTail(static_cast<unsigned long>(getpid()), counter++)))
                    .string();
    temp.fd = open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   mode == NewFileMode::kPrivate ? 0600 : 0666);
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

// A new file keeps the mode that creation gave it, 0666 less the umask; so does one that
// replaces a link. A volume that keeps no modes refuses to change one (FAT: ENOSYS under
// fusefat, EPERM on Linux's vfat), and gives every file the same: the new file may then take
// the old one's place as it is, as long as it opens it to nobody the old one was closed to.
int TakePermissionsOf(const fs::path& target, int fd) {
  struct stat status {};
  if (lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const mode_t wanted = status.st_mode & 07777;
  if (fchmod(fd, wanted) == 0) return 0;
  const int error = errno;
  struct stat made {};
  if (fstat(fd, &made) == 0 && (made.st_mode & 0777 & ~wanted) == 0) return 0;
  return error;
}

// The mode is set before the flush so that the flush covers it too. A private file keeps the
// mode it was made with. The descriptor is closed whatever fails; the first failure is
// returned.
int FinishAndClose(int fd, const fs::path& target, NewFileMode mode) {
  int error = mode == NewFileMode::kPrivate ? 0 : TakePermissionsOf(target, fd);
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

// Opening a FIFO waits for a writer unless it is opened without blocking; the check on what
// was opened then refuses it. Nor may a terminal opened here become the process's own.
ReadResult ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  ReadResult result;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      result.missing = true;
    } else if (errno == ENXIO || errno == ENODEV) {
      // A socket, or a device without its driver: never a regular file.
      result.error = kNotRegularFile;
    } else {
      result.error = ErrorText(errno);
    }
    return result;
  }
  result.error = ReadRegularFile(fd, maxBytes, result.bytes);
  if (!result.error.empty()) result.bytes = std::string();
  close(fd);
  return result;
}

FileReplacement::FileReplacement(const std::string& path, LinkAtPath linkAtPath,
                                 NewFileMode newFileMode)
    : linkAtPath_(linkAtPath), newFileMode_(newFileMode) {
  fs::path target = path;
  if (linkAtPath == LinkAtPath::kFollowed) error_ = ErrorText(FindFinalTarget(path, target));
  if (error_.empty()) error_ = RefusalToReplace(target, linkAtPath);
  if (!error_.empty()) return;
  targetPath_ = target.string();
  TempFile temp;
  error_ = ErrorText(CreateTempBeside(target, newFileMode, temp));
  tempPath_ = std::move(temp.path);
  fd_ = temp.fd;
}

FileReplacement::~FileReplacement() {
  if (fd_ < 0) return;
  close(fd_);
  unlink(tempPath_.c_str());
}

void FileReplacement::write(std::string_view bytes) {
  if (error_.empty()) error_ = ErrorText(WriteAll(fd_, bytes));
}

std::string FileReplacement::commit() {
  if (fd_ < 0) return error_;
  const fs::path target = targetPath_;
  const int fd = std::exchange(fd_, -1);
  std::string error = error_;
  if (error.empty()) {
    error = ErrorText(FinishAndClose(fd, target, newFileMode_));
  } else {
    close(fd);
  }
  if (error.empty()) error = RefusalToReplace(target, linkAtPath_);
  if (error.empty() && rename(tempPath_.c_str(), target.c_str()) != 0) error = ErrorText(errno);
  if (!error.empty()) {
    unlink(tempPath_.c_str());
    return error;
  }
  SyncFolder(target.parent_path());
  return {};
}

}  // namespace platform
