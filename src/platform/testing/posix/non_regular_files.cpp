/*
 * Makes FIFOs, Unix sockets, character devices and symbolic links for tests on POSIX systems; each
 * maker reports failure by returning false.
 */
#include "testing/non_regular_files.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "testing/temp_folder.h"

namespace platform {

bool FoldersHoldSpecialFiles() { return true; }

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

// The socket's file stays once the socket is closed; nobody listens on it.
bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the terminating NUL as well, which memcpy copies.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return bound;
}

bool MakeNullDevice(const std::string& path) {
  // The new node takes /dev/null's device number, so it opens the same device; making one usually
  // needs privilege, which CanMakeDeviceNodes tries once in a folder removed afterwards.
  struct stat null {};
  return stat("/dev/null", &null) == 0 && mknod(path.c_str(), S_IFCHR | 0600, null.st_rdev) == 0;
}

bool CanMakeDeviceNodes() {
  const TempFolder folder;
  return MakeNullDevice(folder.file("null"));
}

bool LinkToSystemDevice(const std::string& path, const std::string& device) {
  return symlink(device.c_str(), path.c_str()) == 0;
}

}  // namespace platform
