/*
 * Keeps announced label texts in one function-local list: RecordAnnouncement appends each in
 * order, and TakeAnnouncements hands them all out.
 */
#include "testing/announcement_record.h"

#include <utility>
#include <vector>

#include "testing/driving.h"

namespace platform::driving {
namespace {

std::vector<std::u16string>& Announced() {
  static std::vector<std::u16string> announced;
  return announced;
}

}  // namespace

void RecordAnnouncement(std::u16string text) { Announced().push_back(std::move(text)); }

std::vector<std::u16string> TakeAnnouncements() {
  std::vector<std::u16string> announced;
  // Swapping leaves the shared list empty, so each text is handed out only once.
  announced.swap(Announced());
  return announced;
}

}  // namespace platform::driving
