#include "testing/driving.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "platform/message_box.h"

namespace {

namespace driving = platform::driving;

// The condition turns true in an event that comes later, after a message box that comes up
// meanwhile has been answered.
TEST(WaitUntil, RunsEventsUntilTheConditionHoldsAnsweringMessageBoxes) {
  bool answered = false;
  QTimer::singleShot(50, [&answered] {
    answered = platform::ShowMessageBox(u"Stopped.", platform::MessageButtons::Ok) ==
               platform::MessageAnswer::Ok;
  });
  EXPECT_TRUE(driving::WaitUntil([&answered] { return answered; }));
  ASSERT_EQ(driving::TakeShownMessageBoxes().size(), 1u);
}

}  // namespace
