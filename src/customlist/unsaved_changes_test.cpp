/*
 * Checks UnsavedChanges against the list it tracks. EditedList holds the entries and makes the
 * same calls the editor does: markSaved when built and on save, and removing before each erase.
 * The first test runs named edits on {a, b, c} and expects a known answer. The second runs seeded
 * random edits and compares the answer with a whole-list comparison after every step.
 */
#include "customlist/unsaved_changes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using customlist::UnsavedChanges;
using Entries = std::vector<std::u16string>;

// The list as the editor changes it, telling the changes what it does.
class EditedList {
 public:
  explicit EditedList(Entries saved) : entries_(std::move(saved)) { changes_.markSaved(count()); }

  void append(std::u16string entry) { entries_.push_back(std::move(entry)); }
  void remove(int index) {
    // removing is called while the entry is still at index, because both the index and the entry
    // it receives refer to the list before the erase.
    changes_.removing(index, entries_[static_cast<size_t>(index)]);
    entries_.erase(entries_.begin() + index);
  }
  void save() { changes_.markSaved(count()); }
  bool differs() const {
    return changes_.differ(count(),
                           [this](int index) { return entries_[static_cast<size_t>(index)]; });
  }

  int count() const { return static_cast<int>(entries_.size()); }

 private:
  Entries entries_;
  UnsavedChanges changes_;
};

TEST(UnsavedChangesTest, ComparesTheListWithTheSavedOne) {
  const struct {
    const char* what;
    std::function<void(EditedList&)> edit;
    bool differs;
  } cases[] = {
      {"nothing done", [](EditedList&) {}, false},
      {"one entry added", [](EditedList& list) { list.append(u"d"); }, true},
      {"added, then deleted",
       [](EditedList& list) {
         list.append(u"d");
         // Index 3 is beyond the three remaining saved entries, so removing ignores it and the
         // list is as saved again.
         list.remove(3);
       },
       false},
      {"the last deleted and added back",
       [](EditedList& list) {
         list.remove(2);
         // The removed place 2 holds "c" again, and count is back to 3, so differ finds no change.
         list.append(u"c");
       },
       false},
      {"a middle one moved to the end",
       [](EditedList& list) {
         // Removing "b" records place 1. The list becomes a, c, b, and place 1 now holds "c", not
         // the saved "b".
         list.remove(1);
         list.append(u"b");
       },
       true},
      {"the last two deleted and added back in turn",
       [](EditedList& list) {
         list.remove(1);
         // The second remove(1) takes "c". Saved place 1 is already recorded, so index 1 maps to
         // place 2, giving {1: b, 2: c}.
         list.remove(1);
         list.append(u"b");
         list.append(u"c");
       },
       false},
      {"the last two swapped",
       [](EditedList& list) {
         list.remove(1);
         list.remove(1);
         list.append(u"c");
         list.append(u"b");
       },
       true},
      {"one deleted", [](EditedList& list) { list.remove(0); }, true},
      {"changed, then saved",
       [](EditedList& list) {
         list.remove(0);
         list.save();
       },
       false},
  };
  for (const auto& each : cases) {
    EditedList list({u"a", u"b", u"c"});
    each.edit(list);
    EXPECT_EQ(list.differs(), each.differs) << each.what;
  }
}

// Any run of edits, against comparing the whole list; few distinct entries make equal lists
// reached by different edits, and repeated entries, common.
TEST(UnsavedChangesTest, AgreesWithAWholeComparisonOverRandomEdits) {
  // A fixed seed repeats the same runs, so a reported run and step can be replayed.
  std::mt19937 random(7);
  const Entries values = {u"a", u"b", u"c"};
  for (int run = 0; run < 300; ++run) {
    Entries saved;
    // Saved lists have 0 to 5 entries drawn from three values.
    for (int i = static_cast<int>(random() % 6); i > 0; --i) saved.push_back(values[random() % 3]);
    EditedList list(saved);
    Entries model = saved;
    for (int step = 0; step < 12; ++step) {
      // Values 0 to 2 remove, 3 to 5 append and 6 saves. A remove on an empty list falls through
      // to an append.
      const unsigned action = random() % 7;
      if (action < 3 && !model.empty()) {
        const auto index = static_cast<int>(random() % model.size());
        list.remove(index);
        model.erase(model.begin() + index);
      } else if (action < 6) {
        const std::u16string& entry = values[random() % 3];
        list.append(entry);
        model.push_back(entry);
      } else {
        list.save();
        saved = model;
      }
      // ASSERT stops the test at the first step where the two answers disagree.
      ASSERT_EQ(list.differs(), model != saved) << "run " << run << ", step " << step;
    }
  }
}

}  // namespace
