#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The platform's 8-bit text. On Linux that is UTF-8; text read from files that is not
// valid UTF-8 is taken as Windows-1252, the code page lists written on Windows are in.
std::string EightBitFromText(std::u16string_view text);
std::u16string TextFromEightBit(std::string_view bytes);

// Appends the 8-bit form of text, as EightBitFromText gives it.
void AppendEightBit(std::u16string_view text, std::string& bytes);

// Decodes a file's bytes a piece at a time, each piece as TextFromEightBit would decode it
// within the whole: how the bytes are read is settled once, from all of them. Pieces must be
// cut at line ends, which no 8-bit encoding here puts inside a character.
class EightBitDecoder {
 public:
  explicit EightBitDecoder(std::string_view wholeBytes);
  ~EightBitDecoder();
  EightBitDecoder(const EightBitDecoder&) = delete;
  EightBitDecoder& operator=(const EightBitDecoder&) = delete;

  std::u16string decode(std::string_view piece);

 private:
  struct Windows1252;
  std::unique_ptr<Windows1252> windows1252_;  // only for bytes that are not UTF-8
};

}  // namespace platform
