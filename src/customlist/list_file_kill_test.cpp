// A save that is killed part-way, as by a crash or the user's task manager, must leave the
// old list or the new one, each whole, and never a mix of them.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "customlist/list_file.h"
#include "testing/fault.h"
#include "testing/temp_folder.h"

namespace customlist {
namespace {

using Entries = std::vector<std::u16string>;

Entries Games(const std::string& prefix, int count) {
  Entries games;
  games.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string game = prefix + std::to_string(i) + "|||||Custom|||";
    games.emplace_back(game.begin(), game.end());
  }
  return games;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int kNewGames = 1'000'000;

// Saves the new list into the working directory, which the child shares with the test.
const platform::ChildAction kSaveNewList("SaveNewList", [] {
  return [newList = Games("new", kNewGames)] { SaveListFile(newList); };
});

TEST(SaveListFileKilled, LeavesTheOldListOrTheNewOneWhole) {
  platform::TempFolder folder;
  platform::WorkingDirectory workingDirectory(folder.path());
  const std::string listPath = folder.file(kListFileName);
  const std::string oldBytes = EncodeListFile(Games("old", 1000));
  const Entries newList = Games("new", kNewGames);
  const std::string newBytes = EncodeListFile(newList);

  std::ofstream(listPath, std::ios::binary) << oldBytes;
  ASSERT_FALSE(platform::RunKilledAfter(kSaveNewList, std::chrono::minutes(5)));
  ASSERT_TRUE(ReadBytes(listPath) == newBytes);

  // A whole save, timed only to spread the kills over the time a save takes here.
  std::ofstream(listPath, std::ios::binary) << oldBytes;
  const auto start = std::chrono::steady_clock::now();
  SaveListFile(newList);
  const auto wholeSave = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  constexpr int kRounds = 12;
  int killed = 0;
  for (int round = 1; round <= kRounds; ++round) {
    std::ofstream(listPath, std::ios::binary) << oldBytes;
    killed += platform::RunKilledAfter(kSaveNewList, wholeSave * round / kRounds);
    const std::string bytes = ReadBytes(listPath);
    EXPECT_TRUE(bytes == oldBytes || bytes == newBytes)
        << "round " << round << ": " << bytes.size() << " bytes, neither list";
  }
  EXPECT_GT(killed, 0) << "no save was killed part-way";
}

}  // namespace
}  // namespace customlist
