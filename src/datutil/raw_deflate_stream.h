#pragma once

#include <zlib.h>

#include <new>

namespace datutil {

// A zlib stream that inflates raw deflate data, without zlib's own header, as zip members and
// 7z folders hold it; ended with its owner.
struct RawDeflateStream {
  RawDeflateStream() {
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~RawDeflateStream() { inflateEnd(&stream); }
  RawDeflateStream(const RawDeflateStream&) = delete;
  RawDeflateStream& operator=(const RawDeflateStream&) = delete;

  z_stream stream{};
};

}  // namespace datutil
