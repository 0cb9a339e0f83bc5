#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace datutil {

// The CRC-32 of bytes, continuing from crc (0 to start).
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::byte> bytes);

enum class WholeInflate {
  kDone,
  kDamaged,    // not a sound deflate stream
  kEndsEarly,  // the input ends inside the stream
  kTooLarge,   // the stream gives more than the output holds
};

// Inflates deflate streams held whole in memory. On Linux libdeflate does it, about twice as
// fast as zlib's streaming; it cannot tell a stream that ends early from a damaged one. On
// Windows, where no build of libdeflate is packaged, zlib does it.
class WholeInflater {
 public:
  WholeInflater();
  ~WholeInflater();
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // Inflates the whole raw deflate stream in input into output; produced tells how many bytes
  // of output it filled.
  WholeInflate inflate(std::span<const std::byte> input, std::span<std::byte> output,
                       std::size_t& produced);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace datutil
