#pragma once

#include <QProgressBar>

#include "platform/form.h"

namespace platform {

// A progress bar without a percentage drawn inside: at the height of a command button there is
// no room for one, and a Windows progress bar shows none either.
class QtProgressBar : public QProgressBar, public ProgressBar {
 public:
  explicit QtProgressBar(QWidget* parent);

  void setProgress(int value, int maximum) override;
};

}  // namespace platform
