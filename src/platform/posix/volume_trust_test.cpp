#include "platform/posix/volume_trust.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// A bind mount shares its device with what it shows, and an overlay's files carry their
// layers' devices: each is named by the mount the file was reached through.
TEST(MountInInfoTest, NamesTheMountOfThatIdWhereItSits) {
  const std::string mountInfo =
      "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "40 22 259:2 /srv/roms /mnt/bound rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "51 22 0:51 / /mnt/over rw,relatime shared:7 master:3 - overlay overlay rw,lowerdir=/l\n"
      "60 22 0:60 / /media/fat\\040image\\134x rw,nosuid - fuse.fusefat /dev/loop0 rw\n"
      "70 22 0:70 / /mnt/cut rw,relatime\n"
      "700 22 0:71 / /mnt/seven\\hundred rw - tmpfs tmpfs rw\n";
  struct Case {
    std::uint64_t id;
    std::string point;
    std::string fileSystem;
  };
  const Case cases[] = {
      {22, "/", "ext4"},
      {40, "/mnt/bound", "ext4"},
      {51, "/mnt/over", "overlay"},
      {60, "/media/fat image\\x", "fuse.fusefat"},
      {700, "/mnt/seven\\hundred", "tmpfs"},
      {70, "", ""},  // a line cut short
      {7, "", ""},   // not listed
  };
  for (const Case& c : cases) {
    const Mount mount = MountInInfo(mountInfo, c.id);
    EXPECT_EQ(mount.point, c.point) << c.id;
    EXPECT_EQ(mount.fileSystem, c.fileSystem) << c.id;
  }
}

}  // namespace
}  // namespace platform
