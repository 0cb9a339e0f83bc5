#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/file_identity.h"
#include "platform/file_stamp.h"
#include "platform/volume_trust.h"

namespace platform {

class Folder;

// A regular file opened for reading at any offset. Opening never blocks and never reads
// from anything but a regular file (a FIFO, socket or device is refused), checked on what
// was opened, so the file cannot be swapped between a check and the open.
class RandomAccessFile {
 public:
  // Returns null and sets error when the file cannot be opened or is not a regular file.
  static std::unique_ptr<RandomAccessFile> Open(const std::filesystem::path& path,
                                                std::string& error);
  // The same for a file in an open folder, named without a path.
  static std::unique_ptr<RandomAccessFile> OpenIn(const Folder& folder,
                                                  const std::filesystem::path& name,
                                                  std::string& error);
  ~RandomAccessFile();
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  std::uint64_t size() const { return stamp_.size; }
  FileIdentity identity() const { return identity_; }
  // As it was when opened.
  const FileStamp& stamp() const { return stamp_; }
  // The volume it lies on, asked of the system at each call.
  Volume volume() const;
  // Reads buffer.size() bytes at offset, fewer only where the buffer reaches past the size the
  // file had when opened; returns how many, or -1 with error set. The system may give a read
  // fewer bytes than asked, or say the end is near when it is not, as some FUSE volumes do:
  // reads go on to the opened size, and a file that ends before it ("read 48 of 2000 bytes")
  // or, at a read that reaches it, goes on past it, is an error, as a failed read is.
  std::int64_t readAt(std::uint64_t offset, std::span<std::byte> buffer, std::string& error);
  // From now on, each read first takes what the system's cache holds, so that waitedOnDisk
  // can tell whether the rest had to come from the disk. Linux tells; elsewhere this does
  // nothing and waitedOnDisk stays false.
  void noticeDiskWaits() { noticeDiskWaits_ = true; }
  bool waitedOnDisk() const { return waitedOnDisk_; }

 private:
  struct Handle;
  RandomAccessFile(std::unique_ptr<Handle> handle, FileIdentity identity, const FileStamp& stamp);
  // One read of the system's, which may be short anywhere: returns how many bytes it gave, 0 at
  // the end as the system sees it, or -1 with error set.
  std::int64_t readSome(std::uint64_t offset, std::span<std::byte> buffer, std::string& error);
  // Whether the file ends where it did when opened; sets error when it goes on.
  bool endsAtItsSize(std::string& error);
  std::unique_ptr<Handle> handle_;
  FileIdentity identity_;
  FileStamp stamp_;
  bool noticeDiskWaits_ = false;
  bool waitedOnDisk_ = false;
};

}  // namespace platform
