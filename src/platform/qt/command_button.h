#pragma once

#include <QPushButton>

namespace platform {

// A push button whose caption wraps onto further lines when one is too narrow, as command
// buttons do on Windows, and may use the style's padding when the button was laid out for a
// smaller font than this toolkit's.
class CommandButton : public QPushButton {
 public:
  CommandButton(const QString& caption, QWidget* parent);

  // Where the caption is drawn.
  QRect captionRoom() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
};

}  // namespace platform
