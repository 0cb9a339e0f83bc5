#include "datutil/stop_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace datutil {
namespace {

TEST(StopRequestTest, WaitsForWorkThatEnds) {
  StopRequest stop;
  int result = 0;
  EXPECT_TRUE(stop.runUnlessStopped([&] { result = 42; }));
  EXPECT_EQ(result, 42);
  EXPECT_FALSE(stop.requested());
}

// The work left running holds its own state, as the scan does.
TEST(StopRequestTest, AStopEndsTheWaitWhileTheWorkRunsOn) {
  static StopRequest stop;  // outlives the work left running
  const auto release = std::make_shared<std::atomic<bool>>(false);
  std::thread requester([] { stop.request(143); });
  EXPECT_FALSE(stop.runUnlessStopped([release] {
    while (!release->load()) std::this_thread::yield();
  }));
  requester.join();
  release->store(true);
  stop.request(130);
  EXPECT_TRUE(stop.requested());
  EXPECT_EQ(stop.exitStatus(), 143) << "the first request counts";
}

TEST(StopRequestTest, AnExceptionFromTheWorkComesBack) {
  StopRequest stop;
  EXPECT_THROW(stop.runUnlessStopped([] { throw std::runtime_error("out of memory"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace datutil
