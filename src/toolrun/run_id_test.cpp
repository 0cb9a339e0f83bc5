/*
 * Checks one known byte pattern and its acceptance. It also checks texts that are empty, too
 * short, too long, capitalised, off-alphabet or led by a blank.
 */
#include "toolrun/run_id.h"

#include <gtest/gtest.h>

namespace toolrun {
namespace {

TEST(RunIdTest, ThirtyTwoLowercaseHexDigitsAndNothingElse) {
  std::array<unsigned char, kRunIdBytes> bytes{};
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // at * 17 gives 0x00, 0x11, up to 0xff, so every hex digit appears in both the high and the
    // low place.
    bytes[at] = static_cast<unsigned char>(at * 17);
  }
  EXPECT_EQ(RunIdOf(bytes), "00112233445566778899aabbccddeeff");
  EXPECT_TRUE(IsRunId(RunIdOf(bytes)));
  EXPECT_EQ(RunIdOf({}), std::string(32, '0'));
  for (const char* text : {"", "0011223344556677", "00112233445566778899aabbccddeeff0",
                           "00112233445566778899AABBCCDDEEFF", "00112233445566778899aabbccddeefg",
                           " 0112233445566778899aabbccddeeff", "4242"}) {
    EXPECT_FALSE(IsRunId(text)) << text;
  }
}

}  // namespace
}  // namespace toolrun
