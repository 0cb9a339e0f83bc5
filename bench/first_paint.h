#pragma once

#include <functional>

class QWidget;

namespace bench {

// Runs report once the widget has been painted for the first time, after the rest of that
// paint pass, then ends the process at once: what is measured is the way to the first
// picture, not the way out.
void ReportWhenPainted(QWidget& widget, std::function<void()> report);

}  // namespace bench
