// The least a Qt Widgets program does to show a window: what DatDesk's start-up is held to.
#include <QApplication>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(320, 200);
  window.show();
  bench::ReportWhenPainted(window, [] {});
  return QApplication::exec();
}
