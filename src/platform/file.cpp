#include "platform/file.h"

namespace platform {

// The one-shot form of FileReplacement, the same on every platform.
std::string ReplaceFileContent(const std::string& path, const std::string& bytes,
                               LinkAtPath linkAtPath) {
  FileReplacement replacement(path, linkAtPath);
  replacement.write(bytes);
  return replacement.commit();
}

}  // namespace platform
