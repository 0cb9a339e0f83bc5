/*
 * Runs the platform tests. A run started as a fault child does its action and exits first;
 * otherwise the application is made, and after each test the leftover forms are unloaded and the
 * recorded message boxes are cleared.
 */
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/form.h"
#include "testing/driving.h"
#include "testing/fault.h"

namespace {

// Each test starts with no window left over from the one before.
class UnloadFormsAfterEachTest : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    for (platform::Form* form : platform::LoadedForms()) form->unload();
    // Runs the events the unloads caused, so that message boxes they show are recorded and then
    // discarded.
    platform::driving::ProcessEvents();
    platform::driving::TakeShownMessageBoxes();
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A child started by RunKilledAfter ends inside this call, before any application or test state
  // exists.
  platform::RunChildActionIfAsked(argc, argv);
  platform::Application application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new UnloadFormsAfterEachTest);
  return RUN_ALL_TESTS();
}
