#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Paths are the bytes that name the file on Linux, and UTF-8 on Windows, where they reach the
// system's wide interfaces as they are, whatever the ANSI code page holds.
namespace platform {

// Why a FIFO, socket or device was neither read nor replaced.
inline constexpr char kNotRegularFile[] = "not a regular file";
// Why a file above the reader's limit was not read.
inline constexpr char kFileTooLarge[] = "file too large";

struct ReadResult {
  bool missing = false;  // no such file: not an error
  std::string bytes;
  std::string error;  // why it could not be read; empty on success
};

// Reads only a regular file, after following links, and only up to maxBytes: anything else
// is refused without a byte read, checked on what was opened so that nothing can be swapped
// in between, and opening never waits, not even on a FIFO. The limit holds also where the
// size is not known beforehand, as for the files of /proc that report none.
ReadResult ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

// What a symbolic link at a path to replace means: the file it leads to is replaced, as for a
// file the user keeps elsewhere and links to, or the link itself is, never followed, as for a
// file of the program's own that nobody should make it write elsewhere.
enum class LinkAtPath { kFollowed, kReplaced };

// The mode of a file made where none was: as any other (0666 less the umask on Linux), or for
// its user alone (0600), as what only its user may change, like a cache. On Windows a new
// file takes its folder's access list either way.
enum class NewFileMode { kUsual, kPrivate };

// Replaces a file's content as one step, from bytes written a piece at a time: they go to a
// new file beside it, which takes its place only once all is written and flushed, so a
// failure leaves the old file byte for byte. A symlink is written through to its target
// unless it is to be replaced itself; an existing file keeps its permissions, but for a
// private one, which stays its user's alone whatever the old file allowed. Dropped without
// commit(), it leaves the old file.
// Only a regular file is ever replaced: a FIFO, socket or device in its place, or at the end
// of its link, stays as it is, and nothing is written.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path, LinkAtPath linkAtPath = LinkAtPath::kFollowed,
                           NewFileMode newFileMode = NewFileMode::kUsual);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // After a failure, further writes do nothing; commit() tells why.
  void write(std::string_view bytes);
  // Returns why the file was not replaced, or empty text.
  std::string commit();

 private:
  std::string targetPath_;
  LinkAtPath linkAtPath_;
  NewFileMode newFileMode_ = NewFileMode::kUsual;
  std::string tempPath_;
  int fd_ = -1;
  std::string error_;  // why it failed; empty while all goes well
};

// Replaces the file's content as one step: the new bytes are written and flushed beside it
// and only then take its place, so a failure leaves the old file byte for byte. A symlink
// is written through to its target; an existing file keeps its permissions.
// Returns why it failed, or empty text on success.
std::string ReplaceFileContent(const std::string& path, const std::string& bytes,
                               LinkAtPath linkAtPath = LinkAtPath::kFollowed);

}  // namespace platform
