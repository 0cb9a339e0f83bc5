// Reading a hash cache from arbitrary bytes. Besides not crashing or allocating beyond what the
// bytes hold, the reader takes a file whole or not at all, and what it took is written back as
// a cache that reads again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "datutil/hash_cache.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fixed moment, so that an input does the same on every replay.
  const datutil::HashCache::Clock::time_point scanStart{std::chrono::hours(24 * 365 * 56)};
  datutil::HashCache cache(scanStart);
  const bool taken = cache.merge(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::Require(taken || cache.size() == 0, "a refused file gives no entry");
  if (!taken) return 0;
  datutil::HashCache reread(scanStart);
  fuzz::Require(reread.merge(cache.bytes()), "what was taken is written back as a cache");
  fuzz::Require(reread.size() <= cache.size(), "nothing is made up on the way");
  return 0;
}
