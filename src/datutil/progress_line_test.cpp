/*
 * Tests the progress text and how ProgressLine writes it: each show starts with a carriage return
 * so the terminal rewrites one line, and finish writes a newline.
 */
#include "datutil/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace datutil {
namespace {

using std::chrono::milliseconds;

TEST(ProgressText, SaysArchivesDoneSpeedAndTimeLeft) {
  // With nothing read and no time elapsed, only the archive count appears, with no speed or time
  // left.
  EXPECT_EQ(ProgressText({0, 10, 0, 100}, milliseconds(0)), "0/10 archives");
  // 50,000,000 bytes in 2 s is 25.0 MB/s, and the 100,000,000 bytes left take 4 s at that speed,
  // shown as 0:04.
  EXPECT_EQ(ProgressText({5, 10, 50'000'000, 150'000'000}, milliseconds(2000)),
            "5/10 archives, 25.0 MB/s, 0:04 left");
  EXPECT_EQ(ProgressText({1, 1000, 1'000'000, 181'000'000}, milliseconds(1000)),
            "1/1000 archives, 1.0 MB/s, 3:00 left");
}

TEST(ProgressLine, RewritesOneLineAndEndsItOnFinish) {
  std::vector<std::string> written;
  ProgressLine line([&](std::string_view text) { written.emplace_back(text); });
  line.show({0, 10, 0, 0});
  line.show({10, 10, 0, 0});  // the last always shows
  line.finish();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], "\r0/10 archives");
  EXPECT_EQ(written[1], "\r10/10 archives");
  EXPECT_EQ(written[2], "\n");
}

}  // namespace
}  // namespace datutil
