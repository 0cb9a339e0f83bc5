#include "datutil/bcj_x86.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace datutil {
namespace {

std::vector<std::byte> Bytes(const std::vector<int>& values) {
  std::vector<std::byte> bytes;
  for (const int value : values) bytes.push_back(static_cast<std::byte>(value));
  return bytes;
}

// A CALL at position 16 to absolute 0x10000 was stored as the filter made it; undone, its
// operand is relative to the end of the instruction again: 0x10000 - (16 + 5).
TEST(BcjX86Test, TurnsAbsoluteCallTargetsBackIntoRelativeOnes) {
  std::vector<std::byte> data =
      Bytes({0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,
             0x90, 0x90, 0x90, 0xE8, 0x00, 0x00, 0x01, 0x00, 0x90, 0x90, 0x90, 0x90, 0x90});
  BcjX86Decoder decoder;
  EXPECT_EQ(decoder.convert(data), data.size() - 4);
  const std::uint32_t relative = 0x10000 - (16 + 5);
  EXPECT_EQ(data[17], static_cast<std::byte>(relative & 0xFF));
  EXPECT_EQ(data[18], static_cast<std::byte>(relative >> 8 & 0xFF));
  EXPECT_EQ(data[19], std::byte{0x00});
  EXPECT_EQ(data[20], std::byte{0x00});
}

// The stream's result does not depend on where it is cut between calls.
TEST(BcjX86Test, GivesTheSameBytesWhereverTheInputIsCut) {
  std::vector<std::byte> whole;
  for (int i = 0; i < 4000; ++i) {
    whole.push_back(static_cast<std::byte>(i % 7 == 0 ? 0xE8 : i % 11 == 0 ? 0xE9 : (i * 37) % 3));
  }
  std::vector<std::byte> expected = whole;
  BcjX86Decoder once;
  once.convert(expected);
  for (const std::size_t piece : {5, 9, 64, 1000}) {
    BcjX86Decoder decoder;
    std::vector<std::byte> data = whole;
    std::size_t done = 0;
    while (data.size() - done >= 5) {
      const std::size_t end = std::min(data.size(), done + piece + 4);
      done += decoder.convert(std::span(data).subspan(done, end - done));
    }
    EXPECT_EQ(data, expected) << piece;
  }
}

}  // namespace
}  // namespace datutil
