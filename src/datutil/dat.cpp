/*
 * Orders and compares dat names without regard to ASCII case, and sorts a dat into that order.
 * Only A to Z fold; every other byte compares as unsigned char.
 */
#include "datutil/dat.h"

#include <algorithm>

namespace datutil {
namespace {

unsigned char AsciiLower(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
}

}  // namespace

bool DatNameLess(std::string_view a, std::string_view b) {
  const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return AsciiLower(x) == AsciiLower(y);
  });
  // The first folded byte that differs decides: "_x" before "a", as '_' (0x5F) < 'a' (0x61),
  // though 'A' is 0x41.
  if (inA != a.end() && inB != b.end()) return AsciiLower(*inA) < AsciiLower(*inB);
  // One name is a folded prefix of the other, so the shorter comes first: "a" before "A1".
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // equal but for case: byte order, as unsigned char
}

bool DatNamesClash(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

void SortDat(std::vector<Game>& games) {
  const auto romsThenDisks = [](const Rom& x, const Rom& y) {
    // True only when y alone is a disk, so a game's disks follow all its ROMs.
    if (x.isDisk != y.isDisk) return y.isDisk;
    return DatNameLess(x.name, y.name);
  };
  for (Game& game : games) std::sort(game.roms.begin(), game.roms.end(), romsThenDisks);
  std::sort(games.begin(), games.end(),
            [](const Game& x, const Game& y) { return DatNameLess(x.name, y.name); });
}

}  // namespace datutil
