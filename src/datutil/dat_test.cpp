#include "datutil/dat.h"

#include <gtest/gtest.h>

namespace datutil {
namespace {

TEST(DatOrderTest, IgnoresAsciiCaseAndBreaksTiesByBytes) {
  std::vector<Game> games = {{"b", {}}, {"B", {}},        {"a2", {}}, {"A1", {}},
                             {"a", {}}, {"\xC3\xA9", {}}, {"_x", {}}};
  games[0].roms = {{"Z.bin"}, {"y.bin"}, {"dir/a.bin"}, {"DIR/b.bin"}};
  SortDat(games);
  std::vector<std::string> names;
  for (const Game& game : games) names.push_back(game.name);
  // '_' sorts after the letters' lower case would, as 'a' > '_'; bytes above 0x7F come last.
  EXPECT_EQ(names, (std::vector<std::string>{"_x", "a", "A1", "a2", "B", "b", "\xC3\xA9"}));
  std::vector<std::string> roms;
  for (const Rom& rom : games[5].roms) roms.push_back(rom.name);
  EXPECT_EQ(roms, (std::vector<std::string>{"dir/a.bin", "DIR/b.bin", "y.bin", "Z.bin"}));
}

}  // namespace
}  // namespace datutil
