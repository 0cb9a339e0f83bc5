// The least a Qt Widgets program does to show a window: what DatDesk's start-up is held to.
// With the argument "text" the window shows one line of text, so that the toolkit loads a font
// as every window with words on it must; without it, the window is empty.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <string_view>

#include "first_paint.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(320, 200);
  if (argc > 1 && std::string_view(argv[1]) == "text") new QLabel("A bare window", &window);
  window.show();
  bench::ReportWhenPainted(window, [] {});
  return QApplication::exec();
}
