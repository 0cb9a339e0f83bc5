#include "platform/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "platform/application.h"
#include "platform/qt/qt_text.h"

namespace platform {

namespace {

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return QMessageBox::Ok;
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

MessageAnswer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    default:
      return MessageAnswer::Cancel;
  }
}

}  // namespace

MessageAnswer ShowMessageBox(const std::u16string& text, MessageButtons buttons) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(kApplicationTitle), ToQString(text),
                  ButtonsOf(buttons));
  box.setTextFormat(Qt::PlainText);
  // The first button is the default, as in a Windows message box.
  box.setDefaultButton(buttons == MessageButtons::YesNoCancel ? QMessageBox::Yes : QMessageBox::Ok);
  // Message boxes here carry no pictures at all, on their buttons neither.
  for (QAbstractButton* button : box.buttons()) button->setIcon({});
  return AnswerOf(box.exec());
}

}  // namespace platform
