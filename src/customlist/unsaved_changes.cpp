#include "customlist/unsaved_changes.h"

namespace customlist {

void UnsavedChanges::markSaved(int count) {
  savedCount_ = count;
  removedSaved_.clear();
}

void UnsavedChanges::removing(int index, std::u16string entry) {
  if (index >= savedRemaining()) return;  // appended since the save
  // The saved place of the index-th remaining saved entry: each removed place before it
  // pushes it one further.
  int savedPlace = index;
  for (const auto& removed : removedSaved_) {
    if (removed.first > savedPlace) break;
    ++savedPlace;
  }
  removedSaved_.emplace(savedPlace, std::move(entry));
}

bool UnsavedChanges::differ(int count, const std::function<std::u16string(int)>& itemAt) const {
  if (count != savedCount_) return true;
  if (removedSaved_.empty()) return false;  // nothing removed, so nothing appended either
  // Up to the first removed place the list is as saved. From there on each place must hold
  // the saved entry again: a removed one, or one that remains, now that many places earlier.
  auto removed = removedSaved_.begin();
  int removedBefore = 0;
  for (int place = removed->first; place < savedCount_; ++place) {
    const bool wasRemoved = removed != removedSaved_.end() && removed->first == place;
    const std::u16string saved = wasRemoved ? removed->second : itemAt(place - removedBefore);
    if (itemAt(place) != saved) return true;
    if (wasRemoved) {
      ++removed;
      ++removedBefore;
    }
  }
  return false;
}

}  // namespace customlist
