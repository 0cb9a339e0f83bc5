#pragma once

#include <string>
#include <string_view>

namespace platform {

struct ReadResult {
  bool missing = false;  // no such file: not an error
  std::string bytes;
  std::string error;  // why it could not be read; empty on success
};

ReadResult ReadWholeFile(const std::string& path);

// Replaces a file's content as one step, from bytes written a piece at a time: they go to a
// new file beside it, which takes its place only once all is written and flushed, so a
// failure leaves the old file byte for byte. A symlink is written through to its target; an
// existing file keeps its permissions. Dropped without commit(), it leaves the old file.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // After a failure, further writes do nothing; commit() tells why.
  void write(std::string_view bytes);
  // Returns why the file was not replaced, or empty text.
  std::string commit();

 private:
  std::string targetPath_;
  std::string tempPath_;
  int fd_ = -1;
  int error_ = 0;
};

// Replaces the file's content as one step: the new bytes are written and flushed beside it
// and only then take its place, so a failure leaves the old file byte for byte. A symlink
// is written through to its target; an existing file keeps its permissions.
// Returns why it failed, or empty text on success.
std::string ReplaceFileContent(const std::string& path, const std::string& bytes);

}  // namespace platform
