/*
 * Wraps an open folder descriptor together with the device and inode of what was opened. Open
 * opens a folder by path. openFolder opens a name relative to this folder's descriptor, so a walk
 * goes down through what it has already opened rather than through paths. list reads the entries
 * through a copy of the descriptor and sorts each by the type readdir gives, looking up only links
 * and types the file system does not report. fileSize looks up a name relative to the same
 * descriptor.
 */
#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/folder_handle.h"
#include "platform/posix/identity_from_status.h"

namespace platform {
namespace {

// O_DIRECTORY makes the open fail for anything that is not a folder. O_CLOEXEC keeps the
// descriptor out of child processes.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

// A walk holds one descriptor a level: thousands of levels need more than the usual soft
// limit of 1,024, and the process may raise it up to the hard limit on its own.
void AllowAllDescriptors() {
  // The static runs the lambda once per process; failing to raise the limit is ignored.
  static const bool raised = [] {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }();
  (void)raised;
}

std::unique_ptr<Folder::Handle> OpenChecked(int fd, std::string& error, struct stat& status) {
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // The descriptor is owned before fstat, so a failed fstat closes it when the handle is dropped.
  auto handle = std::make_unique<Folder::Handle>(fd);
  if (fstat(fd, &status) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return handle;
}

Folder::Entry EntryOf(int folder, const dirent& item) {
  Folder::Entry entry{item.d_name};
  switch (item.d_type) {
    case DT_DIR:
      entry.kind = Folder::Kind::kFolder;
      return entry;
    case DT_REG:
      entry.kind = Folder::Kind::kFile;
      return entry;
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    default:
      // Any other type keeps the kind an Entry starts with.
      return entry;
  }
  // Only a link, or a file system that does not say, costs a look at what it leads to.
  struct stat status {};
  // Flags of 0 follow a link. ENOENT then means a dangling link. A target that is neither folder
  // nor file keeps the starting kind.
  if (fstatat(folder, item.d_name, &status, 0) != 0) {
    entry.kind = Folder::Kind::kUnreachable;
    entry.error = errno == ENOENT ? "leads nowhere" : std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    entry.kind = Folder::Kind::kFolder;
  } else if (S_ISREG(status.st_mode)) {
    entry.kind = Folder::Kind::kFile;
  }
  return entry;
}

}  // namespace

Folder::Folder(std::unique_ptr<Handle> handle, FileIdentity identity)
    : handle_(std::move(handle)), identity_(identity) {}

Folder::~Folder() = default;

std::unique_ptr<Folder> Folder::Open(const std::filesystem::path& path, std::string& error) {
  AllowAllDescriptors();
  struct stat status {};
  auto handle = OpenChecked(open(path.c_str(), kFolderFlags), error, status);
  if (!handle) return nullptr;
  return std::unique_ptr<Folder>(new Folder(std::move(handle), IdentityFromStatus(status)));
}

std::unique_ptr<Folder> Folder::openFolder(const std::filesystem::path& name,
                                           std::string& error) const {
  struct stat status {};
  auto handle = OpenChecked(openat(handle_->fd, name.c_str(), kFolderFlags), error, status);
  if (!handle) return nullptr;
  return std::unique_ptr<Folder>(new Folder(std::move(handle), IdentityFromStatus(status)));
}

bool Folder::list(std::vector<Entry>& entries, std::string& error) const {
  // closedir closes the descriptor it was given, so the copy is the one given, and the folder
  // keeps its own.
  const int fd = dup(handle_->fd);
  DIR* const folder = fd < 0 ? nullptr : fdopendir(fd);
  if (!folder) {
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  rewinddir(folder);  // the copy shares its position with the folder's own descriptor
  while (true) {
    // readdir returns null both at the end and on error; errno is cleared so that only an error
    // leaves it set.
    errno = 0;
    const dirent* const item = readdir(folder);
    if (!item) break;
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back(EntryOf(handle_->fd, *item));
  }
  // Saved before closedir, which may change errno.
  const int readError = errno;
  closedir(folder);
  if (readError != 0) error = std::strerror(readError);
  return readError == 0;
}

std::uint64_t Folder::fileSize(const std::filesystem::path& name) const {
  struct stat status {};
  // Follows links, and a failed lookup gives 0, the same as an empty file.
  if (fstatat(handle_->fd, name.c_str(), &status, 0) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace platform
