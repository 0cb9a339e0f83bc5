/*
 * Draws a push button's frame through the style with its caption removed, then draws the caption
 * itself, word-wrapped, into captionRoom.
 */
#include "platform/qt/command_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform {

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

QRect CommandButton::captionRoom() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  const QRect insideFrame = rect().adjusted(1, 1, -1, -1);
  const QRect needed = fontMetrics().boundingRect(room, kCaptionFlags, text());
  // When the wrapped caption is taller than the style's content rectangle, the room grows to the
  // whole button less one pixel on each side, giving up the style's padding.
  if (needed.height() > room.height()) {
    room.setTop(insideFrame.top());
    room.setBottom(insideFrame.bottom());
  }
  return room;
}

void CommandButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  painter.drawItemText(captionRoom(), kCaptionFlags, palette(), isEnabled(), text(),
                       QPalette::ButtonText);
}

}  // namespace platform
