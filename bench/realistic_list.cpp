/*
 * Builds a fixed, repeatable set of list entries from nothing but each game's index: every field
 * is picked from small word tables with modular arithmetic, so the same count always yields the
 * same lines. RealisticEntries puts eight fields together per game and encodes them with
 * EncodeListRecord. Utf16Bytes then gives the size of that text.
 */
#include "realistic_list.h"

#include <array>
#include <string_view>

#include "customlist/list_record.h"

namespace bench {
namespace {

// ROM names are spelled with these, one syllable per base-16 digit of the game's number plus one.
constexpr std::array<std::u16string_view, 16> kSyllables = {
    u"pac",  u"gal", u"xe",  u"vi", u"sf",  u"mar", u"io", u"don",
    u"kong", u"tur", u"rob", u"ak", u"zan", u"ko",  u"ra", u"ny"};
constexpr std::array<std::u16string_view, 12> kTitleWords = {
    u"Super",   u"Street", u"Fighter", u"Dragon",  u"Galaxy",   u"Ninja",
    u"Thunder", u"Turbo",  u"Legend",  u"Blaster", u"Warriors", u"Quest"};
// Only games with game % 8 == 3 take their title from here. That is one in eight, and it brings
// accented and CJK text into the list.
constexpr std::array<std::u16string_view, 8> kForeignTitles = {u"Pok\u00e9mon Puzzle",
                                                               u"\u014ckami Den",
                                                               u"\u00dcber Racer",
                                                               u"Caf\u00e9 Ma\u00f1ana",
                                                               u"\u30d5\u30a1\u30df\u30b9\u30bf",
                                                               u"\u8857\u982d\u9738\u738b",
                                                               u"Stra\u00dfenk\u00e4mpfer",
                                                               u"Ni\u00f1os \u2013 Edici\u00f3n"};
constexpr std::array<std::u16string_view, 12> kMakers = {u"Namco",
                                                         u"Capcom",
                                                         u"Sega",
                                                         u"Konami",
                                                         u"Taito",
                                                         u"SNK",
                                                         u"Data East",
                                                         u"Irem",
                                                         u"Jaleco",
                                                         u"Nichibutsu",
                                                         u"T\u00f6kai Denshi",
                                                         u"Cave (AMI license)"};
constexpr std::array<std::u16string_view, 8> kCategories = {
    u"Maze",          u"Shooter / Vertical", u"Fighter / 2D",   u"Platform",
    u"Puzzle / Drop", u"Sports / Soccer",    u"Driving / Race", u"Beat 'em Up"};

template <size_t Size>
std::u16string_view Pick(const std::array<std::u16string_view, Size>& words, size_t seed) {
  // The seed wraps around the table, so any seed is valid: seed 19 on a 16-word table picks index
  // 3.
  return words[seed % Size];
}

std::u16string RomName(size_t game) {
  std::u16string rom;
  // Starts at game + 1 so that game 0 still runs the loop once. Digits are taken least significant
  // first: game 0 gives "gal", and game 16 (rest 17, then 1) gives "galgal".
  for (size_t rest = game + 1; rest > 0; rest /= kSyllables.size()) {
    rom += Pick(kSyllables, rest);
  }
  return rom;
}

std::u16string Title(size_t game) {
  // Game 3 takes the first foreign title and game 11 the second, since game / 8 walks through the
  // table.
  if (game % 8 == 3) return std::u16string(Pick(kForeignTitles, game / 8));
  std::u16string title(Pick(kTitleWords, game));
  title += u' ';
  // The second word's index moves only every seven games: game 0 gives "Super Dragon", and since 0
  // % 3 == 0 it becomes "Super Dragon II".
  title += Pick(kTitleWords, game / 7 + 3);
  if (game % 3 == 0) title += u" II";
  return title;
}

}  // namespace

std::vector<std::u16string> RealisticEntries(size_t count) {
  std::vector<std::u16string> entries;
  entries.reserve(count);
  for (size_t game = 0; game < count; ++game) {
    const std::u16string rom = RomName(game);
    // Every fourth game is a clone of the game before it.
    const std::u16string parent = game % 4 == 1 ? RomName(game - 1) : rom;
    // The decade digit is 7 to 9 from game % 3, and the last digit is game % 10. Game 14 gives
    // "1994".
    const std::u16string year =
        std::u16string(u"19") + char16_t(u'7' + game % 3) + char16_t(u'0' + game % 10);
    // The first digit is 1 to 9 from game % 9, and the second is game / 9 % 10. Game 14 gives
    // "0.61".
    const std::u16string version =
        u"0." + std::u16string(1, char16_t(u'1' + game % 9)) + char16_t(u'0' + game / 9 % 10);
    // The fields go in record order: ROM, title, year, maker, parent, emulator, category, version.
    // The maker changes every three games and the category every five.
    entries.push_back(customlist::EncodeListRecord(
        {rom, Title(game), year, std::u16string(Pick(kMakers, game / 3)), parent, u"Custom",
         std::u16string(Pick(kCategories, game / 5)), version}));
  }
  return entries;
}

size_t Utf16Bytes(const std::vector<std::u16string>& entries) {
  size_t units = 0;
  for (const std::u16string& entry : entries) units += entry.size();
  // Counts code units, not characters, at two bytes each: three entries of 40 units come to 240
  // bytes.
  return units * sizeof(char16_t);
}

}  // namespace bench
