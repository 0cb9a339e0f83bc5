/*
 * Fills a buffer by calling readSome until it holds every byte wanted, up to the size the file had
 * when opened; a read that reaches that size then checks with one more read that the file ends
 * there.
 */
#include "platform/random_access_file.h"

#include <algorithm>

namespace platform {

std::int64_t RandomAccessFile::readAt(std::uint64_t offset, std::span<std::byte> buffer,
                                      std::string& error) {
  if (offset > size()) return 0;
  // Clipped to the opened size: with size 2000, offset 1990 and a 64-byte buffer, only 10 bytes
  // are read.
  const auto wanted = buffer.first(
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size() - offset)));
  std::size_t done = 0;
  while (done < wanted.size()) {
    const std::int64_t count = readSome(offset + done, wanted.subspan(done), error);
    if (count < 0) return -1;
    if (count == 0) {
      error = "ends early: read " + std::to_string(offset + done) + " of " +
              std::to_string(size()) + " bytes";
      return -1;
    }
    done += static_cast<std::size_t>(count);
  }
  if (offset + done == size() && !endsAtItsSize(error)) return -1;
  return static_cast<std::int64_t>(done);
}

bool RandomAccessFile::endsAtItsSize(std::string& error) {
  std::byte beyond{};
  const std::int64_t count = readSome(size(), std::span(&beyond, 1), error);
  if (count < 0) return false;
  if (count == 0) return true;
  error = "goes on past the " + std::to_string(size()) + " bytes it had when opened";
  return false;
}

}  // namespace platform
