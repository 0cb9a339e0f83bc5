#include "platform/qt/entry_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::EntryStore;

// Entries of different lengths, some empty, so that a wrong offset shows as a wrong text.
std::u16string EntryNumber(size_t number) {
  return std::u16string(number % 5, u'x') + u'|' + std::u16string(1, char16_t(u'A' + number % 26));
}

// Read both ways, by index and in one pass, which must agree.
std::vector<std::u16string> Contents(const EntryStore& store) {
  std::vector<std::u16string> contents;
  for (size_t i = 0; i < store.size(); ++i) contents.emplace_back(store[i]);
  std::vector<std::u16string> visited;
  store.forEach([&visited](std::u16string_view entry) { visited.emplace_back(entry); });
  EXPECT_EQ(visited, contents);
  return contents;
}

class EntryStoreTest : public testing::Test {
 protected:
  void append(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      expected_.push_back(EntryNumber(expected_.size() * 7 + i));
      store_.append(expected_.back());
    }
  }
  void erase(size_t index) {
    store_.erase(index);
    expected_.erase(expected_.begin() + static_cast<std::ptrdiff_t>(index));
  }

  EntryStore store_;
  std::vector<std::u16string> expected_;
};

TEST_F(EntryStoreTest, KeepsOrderAcrossManyBlocks) {
  append(5000);
  EXPECT_EQ(Contents(store_), expected_);
}

// Removals at block edges, in the middle, at both ends, and enough from one place to empty
// a whole block, with appends in between that must land after everything else.
TEST_F(EntryStoreTest, RemovesAnywhereAndAppendsAfter) {
  append(3000);
  for (size_t index : {size_t{0}, size_t{1023}, size_t{1024}, size_t{1500}}) erase(index);
  erase(store_.size() - 1);
  ASSERT_EQ(Contents(store_), expected_);
  for (int i = 0; i < 2100; ++i) erase(10);  // empties the blocks after the first whole
  append(50);
  ASSERT_EQ(Contents(store_), expected_);
  while (store_.size() > 0) erase(store_.size() / 2);
  append(3);
  EXPECT_EQ(Contents(store_), expected_);
}

}  // namespace
