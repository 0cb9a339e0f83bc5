#include "platform/eight_bit.h"

#include <iconv.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace platform {
namespace {

// UTF-8 is converted here rather than by iconv: lists are mostly ASCII, which this passes on
// eight bytes at a time, and a line at a time, where iconv's cost per call would dominate.

constexpr uint64_t kHighBits = 0x8080808080808080;

// How many bytes from the start are ASCII, found eight at a time.
size_t AsciiPrefix(std::string_view bytes) {
  size_t done = 0;
  for (uint64_t eight = 0; done + 8 <= bytes.size(); done += 8) {
    std::memcpy(&eight, bytes.data() + done, 8);
    if (eight & kHighBits) break;
  }
  while (done < bytes.size() && static_cast<unsigned char>(bytes[done]) < 0x80) ++done;
  return done;
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The length of the strict UTF-8 sequence at the start of rest, or 0 if there is none: no
// overlong forms, no surrogates, nothing above U+10FFFF, nothing cut off.
size_t SequenceLength(std::string_view rest) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return 0;
  }
  if (rest.size() < length || !InRange(byte(1), secondLow, secondHigh)) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!InRange(byte(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

bool IsStrictUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(AsciiPrefix(bytes));
    if (bytes.empty()) return true;
    const size_t length = SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

// Decodes bytes already known to be strict UTF-8.
void AppendFromUtf8(std::string_view bytes, std::u16string& text) {
  while (!bytes.empty()) {
    const size_t ascii = AsciiPrefix(bytes);
    text.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ascii));
    bytes.remove_prefix(ascii);
    if (bytes.empty()) return;
    const size_t length = SequenceLength(bytes);
    const auto byte = [&](size_t i) { return static_cast<char32_t>(bytes[i] & 0x3F); };
    const char32_t lead = static_cast<unsigned char>(bytes[0]);
    char32_t code = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t i = 1; i < length; ++i) code = (code << 6) | byte(i);
    if (code < 0x10000) {
      text.push_back(static_cast<char16_t>(code));
    } else {
      code -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
    bytes.remove_prefix(length);
  }
}

// Copies the ASCII units at the start of text as bytes, eight at a time while it can, and
// returns how many it copied. Eight units are two 64-bit words whose four lanes each are
// packed into four bytes.
size_t NarrowAscii(std::u16string_view text, char* out) {
  constexpr uint64_t kNonAscii = 0xFF80FF80FF80FF80;
  const auto pack = [](uint64_t lanes) {
    lanes = (lanes | (lanes >> 8)) & 0x0000FFFF0000FFFF;
    return (lanes | (lanes >> 16)) & 0xFFFFFFFF;
  };
  size_t done = 0;
#ifdef __SSE2__
  // Sixteen at a time where the processor packs them in one step.
  const __m128i nonAscii = _mm_set1_epi16(static_cast<int16_t>(0xFF80));
  for (; done + 16 <= text.size(); done += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + done));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + done + 8));
    const __m128i outside = _mm_and_si128(_mm_or_si128(low, high), nonAscii);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(low, high));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (uint64_t low = 0, high = 0; done + 8 <= text.size(); done += 8) {
      std::memcpy(&low, text.data() + done, 8);
      std::memcpy(&high, text.data() + done + 4, 8);
      if ((low | high) & kNonAscii) break;
      const uint64_t packed = pack(low) | (pack(high) << 32);
      std::memcpy(out + done, &packed, 8);
    }
  }
  for (; done < text.size() && text[done] < 0x80; ++done) out[done] = static_cast<char>(text[done]);
  return done;
}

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

// Works through the input a window at a time, into a fixed buffer: the output grows by
// appending instead of being sized for the worst case, and sanitizers, which check all of the
// input that each call is given, stay linear. A byte that the converter rejects stands for
// the C1 control of the same value: glibc leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined
// in Windows-1252, and Windows maps them so.
void AppendFromWindows1252(iconv_t converter, std::string_view input, std::u16string& output) {
  std::array<char16_t, kWindowBytes / sizeof(char16_t)> buffer;
  // iconv's signature lacks const, but it only reads the input.
  char* inputNext = const_cast<char*>(input.data());
  const char* const inputEnd = input.data() + input.size();
  while (inputNext != inputEnd) {
    size_t windowLeft = std::min<size_t>(inputEnd - inputNext, kWindowBytes);
    char* bufferNext = reinterpret_cast<char*>(buffer.data());
    size_t bufferLeft = sizeof(buffer);
    const size_t result = iconv(converter, &inputNext, &windowLeft, &bufferNext, &bufferLeft);
    const int error = errno;
    output.append(buffer.data(), (sizeof(buffer) - bufferLeft) / sizeof(char16_t));
    if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
    output.push_back(static_cast<unsigned char>(*inputNext));
    ++inputNext;
  }
}

}  // namespace

struct EightBitDecoder::Windows1252 {
  Converter converter = OpenConverter(kUtf16, "WINDOWS-1252");
};

EightBitDecoder::EightBitDecoder(std::string_view wholeBytes) {
  if (!IsStrictUtf8(wholeBytes)) windows1252_ = std::make_unique<Windows1252>();
}

EightBitDecoder::~EightBitDecoder() = default;

std::u16string EightBitDecoder::decode(std::string_view piece) {
  std::u16string text;
  // Never more units than bytes; a line is decoded into its final string at once.
  text.reserve(piece.size());
  if (windows1252_) {
    AppendFromWindows1252(windows1252_->converter.get(), piece, text);
  } else {
    AppendFromUtf8(piece, text);
  }
  return text;
}

// Sized for the longest form first, three bytes a unit, so that the bytes go straight into
// place; cheaper than counting them.
void AppendEightBit(std::u16string_view text, std::string& bytes) {
  const size_t start = bytes.size();
  bytes.resize(start + text.size() * 3);
  char* out = bytes.data() + start;
  const auto put = [&out](char32_t byte) { *out++ = static_cast<char>(byte); };
  size_t i = 0;
  while (i < text.size()) {
    const size_t ascii = NarrowAscii(text.substr(i), out);
    out += ascii;
    i += ascii;
    if (i == text.size()) break;
    const char32_t unit = text[i++];
    if (unit < 0x800) {
      put(0xC0 | (unit >> 6));
      put(0x80 | (unit & 0x3F));
    } else if (unit < 0xD800 || unit > 0xDFFF) {
      put(0xE0 | (unit >> 12));
      put(0x80 | ((unit >> 6) & 0x3F));
      put(0x80 | (unit & 0x3F));
    } else if (unit < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put('?');  // an unpaired surrogate has no UTF-8 form
    }
  }
  bytes.resize(static_cast<size_t>(out - bytes.data()));
}

std::string EightBitFromText(std::u16string_view text) {
  std::string bytes;
  AppendEightBit(text, bytes);
  return bytes;
}

std::u16string TextFromEightBit(std::string_view bytes) {
  return EightBitDecoder(bytes).decode(bytes);
}

}  // namespace platform
