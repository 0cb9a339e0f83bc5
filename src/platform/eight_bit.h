#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The platform's 8-bit text. On Linux that is UTF-8; text read from files that is not
// valid UTF-8 is taken as Windows-1252, the code page lists written on Windows are in.
// On Windows it is the system's ANSI code page, or UTF-8 for text the code page cannot hold;
// bytes that are valid UTF-8 are read as UTF-8, so lists written on Linux load intact.
std::string EightBitFromText(std::u16string_view text);
std::u16string TextFromEightBit(std::string_view bytes);

// Encodes a text given in pieces, such as the lines of a file, in the one form that
// EightBitFromText would give the whole: every piece is taken before any is appended.
class EightBitEncoder {
 public:
  void take(std::u16string_view piece);
  void append(std::u16string_view piece, std::string& bytes) const;

 private:
  // Only Windows has a choice to settle: its code page or UTF-8.
  [[maybe_unused]] bool codePageLacksSome_ = false;
  [[maybe_unused]] bool codePageBytesAllUtf8_ = true;
  [[maybe_unused]] bool codePageBytesReadOtherwise_ = false;
};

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
