#include "platform/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "platform/application.h"
#include "platform/qt/qt_text.h"

namespace platform {

MessageAnswer ShowMessageBox(const std::u16string& text, MessageButtons buttons) {
  QMessageBox box(
      QMessageBox::NoIcon, QString::fromUtf16(kApplicationTitle), ToQString(text),
      buttons == MessageButtons::Ok ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  // Message boxes here carry no pictures at all, on their buttons neither.
  for (QAbstractButton* button : box.buttons()) button->setIcon({});
  return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

}  // namespace platform
