// Reading a hash cache from arbitrary entries. The input is a count of entries (4 bytes, little
// end first) and a body; the target puts the header of this DatDesk's caches before them, with
// the body's length and CRC-32, so that every input reaches what the checksum guards: the
// entries' flags, counts and lengths. Besides not crashing or allocating beyond what the bytes
// hold, the reader takes a file whole or not at all, and what it took is written back as a
// cache that reads again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "datutil/deflate.h"
#include "datutil/hash_cache.h"
#include "fuzz_support.h"

namespace {

// Any margin: the entries fuzzed are not recorded by this run, only read and written back.
constexpr std::chrono::minutes kRacyMargin{1};

void Put(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int byte = 0; byte < size; ++byte) {
    bytes[at + static_cast<std::size_t>(byte)] = static_cast<char>(value >> (8 * byte));
  }
}

// The header of an empty cache of this DatDesk's, given the count, the body and its checksum.
std::string WholeCache(std::string_view count, std::string_view body,
                       datutil::HashCache::Clock::time_point scanStart) {
  std::string bytes = datutil::HashCache(scanStart, kRacyMargin).bytes();
  bytes.replace(12, 4, count);
  Put(bytes, 16, body.size(), 8);
  Put(bytes, 24, datutil::Crc32(0, std::as_bytes(std::span(body.data(), body.size()))), 4);
  return bytes.append(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // A fixed moment, so that an input does the same on every replay.
  const datutil::HashCache::Clock::time_point scanStart{std::chrono::hours(24 * 365 * 56)};
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  datutil::HashCache cache(scanStart, kRacyMargin);
  const bool taken = cache.merge(WholeCache(input.substr(0, 4), input.substr(4), scanStart));
  fuzz::Require(taken || cache.size() == 0, "a refused file gives no entry");
  if (!taken) return 0;
  datutil::HashCache reread(scanStart, kRacyMargin);
  fuzz::Require(reread.merge(cache.bytes()), "what was taken is written back as a cache");
  fuzz::Require(reread.size() <= cache.size(), "nothing is made up on the way");
  return 0;
}
