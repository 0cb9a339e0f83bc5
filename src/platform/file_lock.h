#pragma once

#include <optional>
#include <string>

namespace platform {

// Who holds a lock, as its lock file names it.
struct LockHolder {
  long long processId = 0;
  std::string runId;  // empty in a lock file that an earlier version left, which held no run id
};

// Keeps other processes from writing a file while this one does: a hidden lock file beside it,
// named after it, that holds the holder's process id and run id. The system lets go of the lock
// when the process ends, however it ends, so a killed holder never blocks the next one; only a lock
// file without its lock may stay behind, and the next holder takes it over. The lock never writes
// to, truncates or removes a file that is not a lock file: a link, a folder, a special file, a file
// with further names or other content at the lock's name is in the way, and no lock is taken.
class FileLock {
 public:
  // Takes the lock of the file at path (named as platform/file.h names files) at once, or not at
  // all: held elsewhere, something in the way, or refused by the system, which failure() words.
  // Once taken, the lock file names this process and the run id given.
  FileLock(const std::string& path, const std::string& runId);
  // Lets go and removes the lock file.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Another process holds the lock: who, as that one wrote it, or none if it has not yet
  // written it.
  bool heldElsewhere() const { return heldElsewhere_; }
  const std::optional<LockHolder>& holder() const { return holder_; }
  // What stands at the lock's name that is not a lock file ("a symbolic link", "a folder"...),
  // or empty text.
  const std::string& inTheWay() const { return inTheWay_; }
  // Why the system gave no lock (no such folder, no right to make the file, a file system
  // without locks), or empty text. A lock file that this one made for it is gone again.
  const std::string& failure() const { return failure_; }
  // The lock file's name, beside the file.
  const std::string& lockPath() const { return lockPath_; }

 private:
  std::string lockPath_;
  bool heldElsewhere_ = false;
  std::optional<LockHolder> holder_;
  std::string inTheWay_;
  std::string failure_;
  int fd_ = -1;  // the lock file's, while the lock is held; on Windows, its handle's
};

// What a lock file holds: the process id in decimal, a blank and the run id.
std::string LockContent(const std::string& runId);
// The holder a lock file names: its content as LockContent writes it, or a process id alone, as
// earlier versions wrote it; none for anything else, and for nothing, as while its holder starts.
std::optional<LockHolder> HolderIn(const std::string& content);
// Whether a file that holds this is one that a lock left: a holder, or nothing.
bool LooksLikeLockContent(const std::string& content);

}  // namespace platform
