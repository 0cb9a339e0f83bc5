#pragma once

#include <string>

namespace platform {

struct ReadResult {
  bool missing = false;  // no such file: not an error
  std::string bytes;
  std::string error;  // why it could not be read; empty on success
};

ReadResult ReadWholeFile(const std::string& path);

// Replaces the file's content as one step: the new bytes are written and flushed beside it
// and only then take its place, so a failure leaves the old file byte for byte. A symlink
// is written through to its target; an existing file keeps its permissions.
// Returns why it failed, or empty text on success.
std::string ReplaceFileContent(const std::string& path, const std::string& bytes);

}  // namespace platform
