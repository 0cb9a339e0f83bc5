#include "platform/name_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace platform {
namespace {

using ByteTable = std::array<std::string, 256>;

// Each byte's character as UTF-8, asked of iconv once, so that the many short names of a scan
// cost a lookup a byte. A byte the code page leaves undefined stands for the C1 control of the
// same value: glibc leaves five of Windows-1252's undefined, and Windows maps them so.
ByteTable TableFromIconv(const char* codePage) {
  iconv_t converter = iconv_open("UTF-8", codePage);
  if (reinterpret_cast<std::intptr_t>(converter) == -1) {
    throw std::system_error(errno, std::generic_category(), "iconv_open");
  }
  ByteTable table;
  for (size_t byte = 0; byte < table.size(); ++byte) {
    char input = static_cast<char>(byte);
    std::array<char, 8> output{};
    char* inputNext = &input;
    size_t inputLeft = 1;
    char* outputNext = output.data();
    size_t outputLeft = output.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inputNext, &inputLeft, &outputNext, &outputLeft) ==
        static_cast<size_t>(-1)) {
      const char32_t c1 = static_cast<char32_t>(byte);
      table[byte] = {static_cast<char>(0xC0 | (c1 >> 6)), static_cast<char>(0x80 | (c1 & 0x3F))};
      continue;
    }
    table[byte].assign(output.data(), outputNext);
  }
  iconv_close(converter);
  return table;
}

std::string Convert(const ByteTable& table, std::string_view bytes) {
  // Most names are ASCII, which both code pages share with UTF-8.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) {
    return std::string(bytes);
  }
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) text += table[static_cast<unsigned char>(byte)];
  return text;
}

}  // namespace

std::string Utf8FromCodePage437(std::string_view bytes) {
  static const ByteTable table = TableFromIconv("CP437");
  return Convert(table, bytes);
}

std::string Utf8FromFileName(const std::filesystem::path& name) {
  const std::string& bytes = name.native();
  if (IsValidUtf8(bytes)) return bytes;
  static const ByteTable table = TableFromIconv("WINDOWS-1252");
  return Convert(table, bytes);
}

}  // namespace platform
