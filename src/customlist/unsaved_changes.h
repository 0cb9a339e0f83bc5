#pragma once

#include <functional>
#include <map>
#include <string>

namespace customlist {

// Tells whether the editor's list differs from the list last loaded or saved, without a
// second copy of the list. Entries are only ever appended or removed, so the list is always
// the saved entries that remain, in their order, followed by entries appended since: keeping
// the saved entries that were removed is enough to tell.
class UnsavedChanges {
 public:
  // The list of this many entries is now the one last loaded or saved.
  void markSaved(int count);
  // Told before the entry at this index of the list leaves it.
  void removing(int index, std::u16string entry);
  // Whether the list, of this many entries read through itemAt, differs from the saved one.
  bool differ(int count, const std::function<std::u16string(int)>& itemAt) const;

 private:
  int savedRemaining() const { return savedCount_ - static_cast<int>(removedSaved_.size()); }

  int savedCount_ = 0;
  std::map<int, std::u16string> removedSaved_;  // by their place in the saved list
};

}  // namespace customlist
