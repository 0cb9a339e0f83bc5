#include <zlib.h>

#include <new>

#include "datutil/deflate.h"
#include "datutil/raw_deflate_stream.h"

namespace datutil {

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::byte> bytes) {
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

struct WholeInflater::Impl {
  RawDeflateStream inflater;
};

WholeInflater::WholeInflater() : impl_(std::make_unique<Impl>()) {}
WholeInflater::~WholeInflater() = default;

// The reader holds whole streams to a few megabytes, well inside zlib's 32-bit counts.
WholeInflate WholeInflater::inflate(std::span<const std::byte> input, std::span<std::byte> output,
                                    std::size_t& produced) {
  z_stream& stream = impl_->inflater.stream;
  inflateReset(&stream);
  // zlib takes a pointer to input it does not change as one to change.
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  const int result = ::inflate(&stream, Z_FINISH);
  produced = output.size() - stream.avail_out;
  if (result == Z_STREAM_END) return WholeInflate::kDone;
  if (result == Z_DATA_ERROR) return WholeInflate::kDamaged;
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  return stream.avail_out == 0 ? WholeInflate::kTooLarge : WholeInflate::kEndsEarly;
}

}  // namespace datutil
