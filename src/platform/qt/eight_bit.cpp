#include "platform/eight_bit.h"

#include <iconv.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <type_traits>

namespace platform {
namespace {

QByteArrayView BytesView(std::string_view bytes) {
  return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

QStringView TextView(std::u16string_view text) {
  return {text.data(), static_cast<qsizetype>(text.size())};
}

// Decodes straight into the string instead of through a QString, which would be one more
// copy of every line. Stateless, as each piece ends at a line end; the initial byte order
// mark is kept, as it is text the file holds, which Qt would otherwise drop from each piece.
void AppendFromUtf8(std::string_view bytes, std::u16string& text) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  const size_t start = text.size();
  text.resize(start + static_cast<size_t>(decoder.requiredSpace(BytesView(bytes).size())));
  auto* const out = reinterpret_cast<QChar*>(text.data() + start);
  const QChar* const end = decoder.appendToBuffer(out, BytesView(bytes));
  text.resize(start + static_cast<size_t>(end - out));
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

// The encoder writes straight into the string. It puts U+FFFD for an unpaired surrogate,
// which has no UTF-8 form; toUtf8 puts '?', which Windows-1252 can also hold, so the rare
// text with one is converted again that way.
void AppendUtf8(std::u16string_view text, std::string& bytes) {
  QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const size_t start = bytes.size();
  bytes.resize(start + static_cast<size_t>(encoder.requiredSpace(TextView(text).size())));
  char* const out = bytes.data() + start;
  const char* const end = encoder.appendToBuffer(out, TextView(text));
  bytes.resize(start + static_cast<size_t>(end - out));
  if (!encoder.hasError()) return;
  const QByteArray withStandIns = TextView(text).toUtf8();
  bytes.replace(start, std::string::npos, withStandIns.constData(),
                static_cast<size_t>(withStandIns.size()));
}

}  // namespace

struct EightBitDecoder::Windows1252 {
  Converter converter = OpenConverter(kUtf16, "WINDOWS-1252");
};

// Qt's check is strict: overlong forms, surrogates, code points above U+10FFFF and
// sequences cut off at the end all fail it.
EightBitDecoder::EightBitDecoder(std::string_view wholeBytes) {
  if (!BytesView(wholeBytes).isValidUtf8()) windows1252_ = std::make_unique<Windows1252>();
}

EightBitDecoder::~EightBitDecoder() = default;

std::u16string EightBitDecoder::decode(std::string_view piece) {
  std::u16string text;
  if (windows1252_) {
    // Never more units than bytes; a line is decoded into its final string at once.
    text.reserve(piece.size());
    AppendFromWindows1252(windows1252_->converter.get(), piece, text);
  } else {
    AppendFromUtf8(piece, text);
  }
  return text;
}

// UTF-8 holds every character, so nothing needs settling before the first piece goes out.
void EightBitEncoder::take(std::u16string_view /*piece*/) {}

void EightBitEncoder::append(std::u16string_view piece, std::string& bytes) const {
  AppendUtf8(piece, bytes);
}

std::string EightBitFromText(std::u16string_view text) {
  std::string bytes;
  AppendUtf8(text, bytes);
  return bytes;
}

std::u16string TextFromEightBit(std::string_view bytes) {
  return EightBitDecoder(bytes).decode(bytes);
}

}  // namespace platform
