#include "testing/driving.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/message_box.h"

namespace {

namespace driving = platform::driving;

bool answered = false;

void CALLBACK ShowBox(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  answered = platform::ShowMessageBox(u"Stopped.", platform::MessageButtons::Ok) ==
             platform::MessageAnswer::Ok;
}

// The condition turns true in a message that comes later, after a message box that comes up
// meanwhile has been answered.
TEST(WaitUntil, RunsEventsUntilTheConditionHoldsAnsweringMessageBoxes) {
  answered = false;
  SetTimer(nullptr, 0, 50, &ShowBox);
  EXPECT_TRUE(driving::WaitUntil([] { return answered; }));
  ASSERT_EQ(driving::TakeShownMessageBoxes().size(), 1u);
}

}  // namespace
