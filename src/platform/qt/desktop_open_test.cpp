/*
 * Tests ShowInFileManager and OpenWithSystem against a script named xdg-open put first on the
 * PATH, with the session bus pointed at a path nothing in the test creates, so both fall back to
 * xdg-open; the arguments the script records show what was asked.
 */
#include "platform/desktop_open.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "testing/driving.h"
#include "testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Without a session bus, as on a desktop whose file manager offers no interface, both go to
// a stand-in xdg-open first on the PATH, which records its arguments.
class DesktopOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(openerFolder_);
    const std::string opener = openerFolder_ + "/xdg-open";
    // The script writes to a .part file and then renames it, so the recorded file appears only
    // once complete and openerWasAsked never reads half a list.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$0.part\"\nmv \"$0.part\" \""
                          << recorded_ << "\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    setenv("PATH", (openerFolder_ + ":" + path_).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_.file("no-bus")).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", path_.c_str(), 1); }

  std::string openerWasAsked() const {
    // Polls up to 3000 times, 10 ms apart, about 30 seconds in all, processing pending events
    // between tries.
    for (int tries = 0; tries < 3000 && !fs::exists(recorded_); ++tries) {
      driving::ProcessEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(recorded_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempFolder folder_;
  const std::string path_ = getenv("PATH");
  const std::string openerFolder_ = folder_.file("opener");
  const std::string recorded_ = folder_.file("asked.txt");
};

TEST_F(DesktopOpenTest, TheFileManagerIsAskedForTheFolder) {
  EXPECT_TRUE(ShowInFileManager(u"/home/user/Dat Desk/Neo Geo.dat"));
  EXPECT_EQ(openerWasAsked(), "/home/user/Dat Desk\n");
}

TEST_F(DesktopOpenTest, TheSystemIsAskedToOpenTheFile) {
  EXPECT_TRUE(OpenWithSystem(u"/home/user/Dat Desk/datutil.log"));
  EXPECT_EQ(openerWasAsked(), "/home/user/Dat Desk/datutil.log\n");
}

TEST_F(DesktopOpenTest, WithoutAnOpenerNothingIsOpened) {
  // With only the temporary folder on the PATH, no xdg-open is found, so startDetached fails and
  // both calls return false.
  setenv("PATH", folder_.path().c_str(), 1);
  EXPECT_FALSE(ShowInFileManager(u"/home/user/Neo Geo.dat"));
  EXPECT_FALSE(OpenWithSystem(u"/home/user/datutil.log"));
}

}  // namespace
}  // namespace platform
