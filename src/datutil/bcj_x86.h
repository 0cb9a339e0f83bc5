#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace datutil {

// Undoes the x86 branch filter (BCJ) that 7-Zip lays over executable code before compressing
// it: the filter turned the relative targets of CALL and JMP (E8, E9) into absolute ones, which
// repeat more and so compress better.
class BcjX86Decoder {
 public:
  // Converts data in place, which continues the stream from where the last call ended, and
  // returns how many bytes are final. The rest, at most four bytes at the end that may begin
  // an instruction, must be passed again at the front of the next call; at the stream's end
  // they stand as they are.
  std::size_t convert(std::span<std::byte> data);

 private:
  std::uint32_t position_ = 0;  // of data's first byte in the stream, as the filter counts
  std::uint32_t prevMask_ = 0;  // which of the three bytes before data held E8 or E9
};

}  // namespace datutil
