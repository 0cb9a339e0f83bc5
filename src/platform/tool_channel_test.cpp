#include "platform/tool_channel.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Whatever does not parse is no channel, and the tool runs as from a shell.
TEST(ParseToolChannelTest, TakesTwoDecimalNumbersAndNothingElse) {
  EXPECT_EQ(platform::ParseToolChannel("3,4"), std::pair(3LL, 4LL));
  EXPECT_EQ(platform::ParseToolChannel("1234,0"), std::pair(1234LL, 0LL));
  for (const std::string_view text :
       {"", "3", "3,", ",4", "x,4", "3,y", "-1,4", "3,-4", "3,4,5", " 3,4", "3 ,4", "3,4\n", "+3,4",
        "0x3,4", "99999999999999999999,4"}) {
    EXPECT_FALSE(platform::ParseToolChannel(text)) << text;
  }
}

}  // namespace
