/*
 * Holds list-box entries in blocks of at most 1024, each block's texts joined in one string beside
 * the running end offset of each entry. Appends fill only the last block, while an erase shrinks
 * the block it finds in place and shifts the first-index table that locate() searches, so indices
 * stay contiguous across blocks.
 */
#include "platform/qt/entry_store.h"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

// Small enough that removing moves little, large enough that there are few blocks to search.
constexpr size_t kBlockEntries = 1024;

}  // namespace

// Finds the last block whose first index is at most index: with first indices {0, 1024, 2048},
// index 1500 stops upper_bound at 2048, giving block 1, place 476. Needs index below size(); while
// any block exists the table's first entry stays 0, even after erasing.
std::pair<size_t, size_t> EntryStore::locate(size_t index) const {
  const auto after = std::upper_bound(firstIndices_.begin(), firstIndices_.end(), index);
  const size_t block = static_cast<size_t>(std::distance(firstIndices_.begin(), after)) - 1;
  return {block, index - firstIndices_[block]};
}

std::u16string_view EntryStore::operator[](size_t index) const {
  const auto [block, place] = locate(index);
  const Block& found = blocks_[block];
  const size_t start = place == 0 ? 0 : found.ends[place - 1];
  return std::u16string_view(found.texts).substr(start, found.ends[place] - start);
}

void EntryStore::forEach(const std::function<void(std::u16string_view)>& visit) const {
  for (const Block& block : blocks_) {
    size_t start = 0;
    for (size_t end : block.ends) {
      visit(std::u16string_view(block.texts).substr(start, end - start));
      start = end;
    }
  }
}

void EntryStore::append(std::u16string_view entry) {
  // Blocks left short by erasing are never refilled, so new entries always land after all others.
  if (blocks_.empty() || blocks_.back().ends.size() == kBlockEntries) {
    // A full block grows no more: give back what its string holds in reserve.
    if (!blocks_.empty()) blocks_.back().texts.shrink_to_fit();
    blocks_.emplace_back();
    blocks_.back().ends.reserve(kBlockEntries);
    firstIndices_.push_back(size_);
  }
  Block& last = blocks_.back();
  last.texts += entry;
  last.ends.push_back(last.texts.size());
  ++size_;
}

void EntryStore::erase(size_t index) {
  const auto [block, place] = locate(index);
  Block& found = blocks_[block];
  const size_t start = place == 0 ? 0 : found.ends[place - 1];
  const size_t length = found.ends[place] - start;
  found.texts.erase(start, length);
  found.ends.erase(found.ends.begin() + static_cast<std::ptrdiff_t>(place));
  for (size_t later = place; later < found.ends.size(); ++later) found.ends[later] -= length;
  for (size_t later = block + 1; later < firstIndices_.size(); ++later) --firstIndices_[later];
  if (found.ends.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
    firstIndices_.erase(firstIndices_.begin() + static_cast<std::ptrdiff_t>(block));
  }
  --size_;
}

}  // namespace platform
