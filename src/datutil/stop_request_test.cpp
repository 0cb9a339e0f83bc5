#include "datutil/stop_request.h"

#include <gtest/gtest.h>

#include <thread>

namespace datutil {
namespace {

// A signal and a stop over the channel may come together: the run ends with the first.
TEST(StopRequestTest, TheFirstRequestCounts) {
  StopRequest stop;
  EXPECT_FALSE(stop.requested());
  std::thread requester([&] { stop.request(143); });
  requester.join();
  stop.request(130);
  EXPECT_TRUE(stop.requested());
  EXPECT_EQ(stop.exitStatus(), 143);
}

}  // namespace
}  // namespace datutil
