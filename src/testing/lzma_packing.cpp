/*
 * Packs bytes with the LZMA SDK's one-call encoder, through a malloc-backed allocator, into the
 * five property bytes and the stream that LzmaPacked holds, and turns any encoder failure into an
 * exception.
 */
#include "testing/lzma_packing.h"

#include <LzmaEnc.h>

#include <cstdlib>
#include <stdexcept>

namespace datutil::testing {
namespace {

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }
ISzAlloc kAllocator = {Allocate, Free};

}  // namespace

LzmaPacked PackLzma(const std::string& data, std::uint32_t dictionary, bool endMarker) {
  CLzmaEncProps properties;
  LzmaEncProps_Init(&properties);
  properties.dictSize = dictionary;
  properties.numThreads = 1;
  // The stream buffer gets half again the input plus 1024 bytes, e.g. 2524 for 1000; a buffer too
  // small fails the encode, which then throws.
  LzmaPacked packed{std::string(LZMA_PROPS_SIZE, '\0'),
                    std::string(data.size() + data.size() / 2 + 1024, '\0')};
  SizeT streamSize = packed.stream.size();
  SizeT propertiesSize = packed.properties.size();
  const SRes result =
      LzmaEncode(reinterpret_cast<Byte*>(packed.stream.data()), &streamSize,
                 reinterpret_cast<const Byte*>(data.data()), data.size(), &properties,
                 reinterpret_cast<Byte*>(packed.properties.data()), &propertiesSize,
                 endMarker ? 1 : 0, nullptr, &kAllocator, &kAllocator);
  if (result != SZ_OK) throw std::runtime_error("the LZMA SDK's encoder failed");
  // streamSize now holds the bytes written, so the spare room is cut off.
  packed.stream.resize(streamSize);
  return packed;
}

}  // namespace datutil::testing
