#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/application.h"
#include "platform/form.h"
#include "testing/driving.h"
#include "testing/fault.h"

namespace {

// Each test starts with no window left over from the one before.
class UnloadFormsAfterEachTest : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    for (platform::Form* form : platform::LoadedForms()) form->unload();
    platform::driving::ProcessEvents();
    platform::driving::TakeShownMessageBoxes();
  }
};

}  // namespace

int main(int argc, char** argv) {
  platform::RunChildActionIfAsked(argc, argv);
#ifndef _WIN32
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Reasons for failures come from the C library in the user's language; tests read English.
  setenv("LC_ALL", "C.UTF-8", 1);
#endif
  platform::Application application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new UnloadFormsAfterEachTest);
  return RUN_ALL_TESTS();
}
