#include "first_paint.h"

#include <unistd.h>

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace bench {
namespace {

class PaintWatcher : public QObject {
 public:
  explicit PaintWatcher(std::function<void()> report) : report_(std::move(report)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QTimer::singleShot(0, this, [this] {
        report_();
        std::fflush(stdout);
        _exit(0);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> report_;
  bool painted_ = false;
};

}  // namespace

void ReportWhenPainted(QWidget& widget, std::function<void()> report) {
  widget.installEventFilter(new PaintWatcher(std::move(report)));
}

}  // namespace bench
