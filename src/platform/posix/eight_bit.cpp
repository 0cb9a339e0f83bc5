#include "platform/eight_bit.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>
#include <type_traits>

namespace platform {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct ConverterCloser {
  void operator()(iconv_t converter) const { iconv_close(converter); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, ConverterCloser>;

constexpr size_t kWindowBytes = 4096;

Converter OpenConverter(const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  if (reinterpret_cast<std::intptr_t>(converter) == -1) {
    throw std::system_error(errno, std::generic_category(), "iconv_open");
  }
  return Converter(converter);
}

// Works through the input a window at a time, into a fixed buffer: the output grows by appending
// instead of being sized for the worst case, and sanitizers, which check all of the input that
// each call is given, stay linear. Input that the converter rejects goes to onRejected, which
// appends a stand-in and returns how many input bytes it stands for, or 0 to give up; then
// this returns false.
template <typename Output, typename OnRejected>
bool Convert(const char* to, const char* from, std::string_view input, Output& output,
             OnRejected onRejected) {
  using Unit = typename Output::value_type;
  Converter converter = OpenConverter(to, from);
  std::array<Unit, kWindowBytes / sizeof(Unit)> buffer;
  // iconv's signature lacks const, but it only reads the input.
  char* inputNext = const_cast<char*>(input.data());
  const char* const inputEnd = input.data() + input.size();
  while (inputNext != inputEnd) {
    size_t windowLeft = std::min<size_t>(inputEnd - inputNext, kWindowBytes);
    char* bufferNext = reinterpret_cast<char*>(buffer.data());
    size_t bufferLeft = sizeof(buffer);
    const size_t result = iconv(converter.get(), &inputNext, &windowLeft, &bufferNext, &bufferLeft);
    const int error = errno;
    output.append(buffer.data(), (sizeof(buffer) - bufferLeft) / sizeof(Unit));
    if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
    // A sequence that the window cut in two is whole in the next one.
    if (error == EINVAL && inputNext + windowLeft != inputEnd) continue;
    const size_t replaced = onRejected(std::string_view(inputNext, inputEnd - inputNext), output);
    if (replaced == 0) return false;
    inputNext += replaced;
  }
  return true;
}

std::string_view BytesOf(std::u16string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

}  // namespace

std::string EightBitFromText(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  // An unpaired surrogate has no UTF-8 form.
  Convert("UTF-8", kUtf16, BytesOf(text), bytes, [](std::string_view, std::string& output) {
    output.push_back('?');
    return sizeof(char16_t);
  });
  return bytes;
}

std::u16string TextFromEightBit(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  // glibc's UTF-8 decoder refuses overlong forms, surrogates and anything above U+10FFFF, so
  // what it accepts in full is strict UTF-8.
  const bool isUtf8 = Convert(kUtf16, "UTF-8", bytes, text,
                              [](std::string_view, std::u16string&) { return size_t{0}; });
  if (isUtf8) return text;
  text.clear();
  Convert(kUtf16, "WINDOWS-1252", bytes, text, [](std::string_view rest, std::u16string& output) {
    // glibc leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; Windows maps each to the C1
    // control of the same value.
    output.push_back(static_cast<unsigned char>(rest.front()));
    return size_t{1};
  });
  return text;
}

}  // namespace platform
