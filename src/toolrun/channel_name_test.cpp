/*
 * Checks that parsing takes exactly two plain decimal counts around one comma and round-trips a
 * formatted name. It also checks that signs, blanks, extra separators, hex and overlong numbers
 * are rejected.
 */
#include "toolrun/channel_name.h"

#include <gtest/gtest.h>

namespace toolrun {
namespace {

TEST(ChannelNameTest, TakesTwoDecimalNumbersAndNothingElse) {
  EXPECT_EQ(ParseChannelName("3,4"), (ChannelEnds{3, 4}));
  EXPECT_EQ(ParseChannelName("1234,0"), (ChannelEnds{1234, 0}));
  EXPECT_EQ(ParseChannelName(FormatChannelName({10, 11})), (ChannelEnds{10, 11}));
  for (const char* text : {"", "3", "3,", ",4", "x,4", "3,y", "3;4", "-1,4", "3,-4", "3,4,5",
                           " 3,4", "3 ,4", "3,4\n", "+3,4", "0x3,4", "99999999999999999999,4"}) {
    EXPECT_FALSE(ParseChannelName(text)) << text;
  }
}

}  // namespace
}  // namespace toolrun
