#include "datutil/bcj_x86.h"

#include <array>

namespace datutil {
namespace {

constexpr std::size_t kInstructionSize = 5;  // the opcode and a 32-bit operand
// For each pattern of E8 or E9 bytes among the three before an opcode: whether the operand may
// be converted, and which of its bytes decides it.
constexpr std::array<bool, 8> kMaskAllowed = {true, true, true, false, true, false, false, false};
constexpr std::array<unsigned, 8> kMaskByte = {0, 1, 2, 2, 3, 3, 3, 3};

// The filter converts only operands whose highest byte is 0x00 or 0xFF: near targets.
bool IsNearByte(std::uint8_t byte) { return byte == 0x00 || byte == 0xFF; }

std::uint8_t At(std::span<std::byte> data, std::size_t at) {
  return std::to_integer<std::uint8_t>(data[at]);
}

}  // namespace

std::size_t BcjX86Decoder::convert(std::span<std::byte> data) {
  if (data.size() < kInstructionSize) return 0;
  const std::size_t limit = data.size() - (kInstructionSize - 1);
  const std::uint32_t next = position_ + static_cast<std::uint32_t>(kInstructionSize);
  std::uint32_t mask = prevMask_ & 7;
  std::size_t lastOpcode = static_cast<std::size_t>(-1);  // as if just before data
  std::size_t at = 0;
  while (true) {
    while (at < limit && (At(data, at) & 0xFE) != 0xE8) ++at;
    if (at >= limit) break;
    const std::size_t distance = at - lastOpcode;
    if (distance > 3) {
      mask = 0;
    } else {
      mask = (mask << (distance - 1)) & 7;
      if (mask != 0 && (!kMaskAllowed[mask] || IsNearByte(At(data, at + 4 - kMaskByte[mask])))) {
        lastOpcode = at;
        mask = ((mask << 1) & 7) | 1;
        ++at;
        continue;
      }
    }
    lastOpcode = at;
    if (!IsNearByte(At(data, at + 4))) {
      mask = ((mask << 1) & 7) | 1;
      ++at;
      continue;
    }
    std::uint32_t source = static_cast<std::uint32_t>(At(data, at + 1)) |
                           static_cast<std::uint32_t>(At(data, at + 2)) << 8 |
                           static_cast<std::uint32_t>(At(data, at + 3)) << 16 |
                           static_cast<std::uint32_t>(At(data, at + 4)) << 24;
    std::uint32_t target = 0;
    while (true) {
      target = source - (next + static_cast<std::uint32_t>(at));
      if (mask == 0) break;
      const unsigned shift = kMaskByte[mask] * 8;
      if (!IsNearByte(static_cast<std::uint8_t>(target >> (24 - shift)))) break;
      source = target ^ ((std::uint32_t{1} << (32 - shift)) - 1);
    }
    data[at + 4] = static_cast<std::byte>(~(((target >> 24) & 1) - 1));
    data[at + 3] = static_cast<std::byte>(target >> 16);
    data[at + 2] = static_cast<std::byte>(target >> 8);
    data[at + 1] = static_cast<std::byte>(target);
    at += kInstructionSize;
  }
  const std::size_t distance = at - lastOpcode;
  prevMask_ = distance > 3 ? 0 : (mask << (distance - 1)) & 7;
  position_ += static_cast<std::uint32_t>(at);
  return at;
}

}  // namespace datutil
