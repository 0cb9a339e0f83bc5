#include "platform/special_files.h"

namespace platform {

// Windows keeps pipes and sockets out of the file system.
bool MakeFifo(const std::string&) { return false; }
bool MakeSocket(const std::string&) { return false; }

}  // namespace platform
