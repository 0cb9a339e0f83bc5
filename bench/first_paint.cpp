/*
 * Installs an event filter whose first Paint arms a zero-delay single-shot timer. When the timer
 * fires, the report runs, stdout is flushed and the process exits.
 */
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
  explicit PaintWatcher(std::function<void()> report) : report_(std::move(report)) {
    afterPaint_.setSingleShot(true);
    connect(&afterPaint_, &QTimer::timeout, this, [this] {
      report_();
      std::fflush(stdout);
      // _exit skips stdio flushing, hence the fflush before it.
      _exit(0);
    });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // While the timer is armed, further paints do not restart it.
    if (event->type() == QEvent::Paint && !afterPaint_.isActive()) afterPaint_.start(0);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> report_;
  QTimer afterPaint_;  // runs once the paint pass that set it off is over
};

}  // namespace

void ReportWhenPainted(QWidget& widget, std::function<void()> report) {
  widget.installEventFilter(new PaintWatcher(std::move(report)));
}

}  // namespace bench
