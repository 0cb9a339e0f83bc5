#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_identity.h"

namespace platform {

class RandomAccessFile;

// An open folder, through which what lies in it is listed and opened by name alone, so a
// walk down many levels never resolves a long path again and reaches files whose path is
// longer than the system takes at once. On Linux it holds the folder open; on Windows it
// keeps the full path in its long form.
class Folder {
 public:
  // What an entry is after following links: a link that loops or leads nowhere is
  // unreachable, and a FIFO, socket or device is another kind.
  enum class Kind { kFolder, kFile, kOther, kUnreachable };
  struct Entry {
    std::filesystem::path name;
    Kind kind = Kind::kOther;
    std::string error;  // why it is unreachable
  };

  // Return null and set error when it cannot be opened, or is no folder.
  static std::unique_ptr<Folder> Open(const std::filesystem::path& path, std::string& error);
  std::unique_ptr<Folder> openFolder(const std::filesystem::path& name, std::string& error) const;
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Everything in it but "." and "..", in the file system's order; false with error set when
  // it cannot be read to the end.
  bool list(std::vector<Entry>& entries, std::string& error) const;
  // Of a file in it, following links; 0 when it cannot be looked at.
  std::uint64_t fileSize(const std::filesystem::path& name) const;
  FileIdentity identity() const { return identity_; }

  struct Handle;  // the platform's own, for RandomAccessFile::OpenIn

 private:
  Folder(std::unique_ptr<Handle> handle, FileIdentity identity);
  friend class RandomAccessFile;
  std::unique_ptr<Handle> handle_;
  FileIdentity identity_;
};

}  // namespace platform
