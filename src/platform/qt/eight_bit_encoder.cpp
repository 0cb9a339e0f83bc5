#include "platform/eight_bit.h"

namespace platform {

// UTF-8 holds every character, so nothing needs settling before the first piece goes out.
void EightBitEncoder::take(std::u16string_view /*piece*/) {}

void EightBitEncoder::append(std::u16string_view piece, std::string& bytes) const {
  AppendEightBit(piece, bytes);
}

}  // namespace platform
