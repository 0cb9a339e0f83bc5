#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The entries of a list box, in order. They sit in blocks of a bounded number of entries,
// each block's texts end to end in one string: removing an entry moves only the rest of its
// block, finding one searches the blocks' starts, and the texts cost little beyond their
// own size, so a list of a million entries stays small and quick to change.
class EntryStore {
 public:
  size_t size() const { return size_; }
  // Valid until the store changes.
  std::u16string_view operator[](size_t index) const;
  // Every entry, first to last, without searching for each.
  void forEach(const std::function<void(std::u16string_view)>& visit) const;
  void append(std::u16string_view entry);
  void erase(size_t index);

 private:
  struct Block {
    std::u16string texts;
    std::vector<size_t> ends;  // where each entry's text ends in texts
  };

  std::pair<size_t, size_t> locate(size_t index) const;  // block and place in it

  std::vector<Block> blocks_;
  std::vector<size_t> firstIndices_;  // the index of each block's first entry
  size_t size_ = 0;
};

}  // namespace platform
