/*
 * Keeps two process-wide lists in function-local statics: answers queued by
 * AnswerNextMessageBoxWith, taken one per box in order, and the boxes recorded, which
 * TakeShownMessageBoxes hands over and empties.
 */
#include "testing/message_box_answers.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace platform::driving {
namespace {

std::deque<std::u16string>& Answers() {
  static std::deque<std::u16string> answers;
  return answers;
}

std::vector<ShownMessageBox>& Shown() {
  static std::vector<ShownMessageBox> shown;
  return shown;
}

}  // namespace

std::size_t RecordAndChooseAnswer(ShownMessageBox box) {
  std::u16string answer;
  if (!Answers().empty()) {
    // Each box uses up one answer, whether or not it names a button.
    answer = std::move(Answers().front());
    Answers().pop_front();
  }
  // Captions lose their '&' before matching and before the box is recorded, so "&Yes" matches the
  // answer "Yes" and is kept as "Yes".
  for (std::u16string& button : box.buttons) std::erase(button, u'&');
  const auto chosen = std::find(box.buttons.begin(), box.buttons.end(), answer);
  const std::size_t index =
      chosen == box.buttons.end() ? 0 : static_cast<std::size_t>(chosen - box.buttons.begin());
  Shown().push_back(std::move(box));
  return index;
}

void AnswerNextMessageBoxWith(std::u16string button) { Answers().push_back(std::move(button)); }

std::vector<ShownMessageBox> TakeShownMessageBoxes() {
  std::vector<ShownMessageBox> shown;
  shown.swap(Shown());
  return shown;
}

}  // namespace platform::driving
