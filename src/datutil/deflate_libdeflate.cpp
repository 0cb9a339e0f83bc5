/*
 * Implements Crc32 and WholeInflater over libdeflate. Impl owns one decompressor for the
 * inflater's whole life. Each inflate call decompresses one whole raw deflate stream in a single
 * library call.
 */
#include "datutil/deflate.h"

#include <libdeflate.h>

#include <new>

namespace datutil {

// Uses the processor's carry-less multiply where it has one.
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::byte> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

struct WholeInflater::Impl {
  // A failed allocation throws, so a constructed inflater always holds a decompressor to free.
  Impl() : decompressor(libdeflate_alloc_decompressor()) {
    if (decompressor == nullptr) throw std::bad_alloc();
  }
  ~Impl() { libdeflate_free_decompressor(decompressor); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  libdeflate_decompressor* decompressor;
};

WholeInflater::WholeInflater() : impl_(std::make_unique<Impl>()) {}
WholeInflater::~WholeInflater() = default;

WholeInflate WholeInflater::inflate(std::span<const std::byte> input, std::span<std::byte> output,
                                    std::size_t& produced) {
  std::size_t consumed = 0;
  produced = 0;
  switch (libdeflate_deflate_decompress_ex(impl_->decompressor, input.data(), input.size(),
                                           output.data(), output.size(), &consumed, &produced)) {
    case LIBDEFLATE_SUCCESS:
      return WholeInflate::kDone;
    // The output is too small for the stream.
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return WholeInflate::kTooLarge;
    // Every other result, a stream that ends early among them, is reported as damaged, since the
    // library tells the two apart no better.
    default:
      return WholeInflate::kDamaged;
  }
}

}  // namespace datutil
