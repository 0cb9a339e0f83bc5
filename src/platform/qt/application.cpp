#include "platform/application.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <csignal>

#include "platform/qt/form_accessible.h"

namespace platform {

void InitCommonControls() {}

struct Application::Toolkit {
  Toolkit(int& argc, char** argv) : app(argc, argv) {}
  QApplication app;
};

Application::Application(int& argc, char** argv) {
  // A failed write past the file-size limit must come back as an error to report, not
  // end the program with the user's unsaved list.
  std::signal(SIGXFSZ, SIG_IGN);
  // Windows draws "MS Sans Serif" with Microsoft Sans Serif, whose metrics are Arial's.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                              QStringLiteral("Liberation Sans")});
  toolkit_ = std::make_unique<Toolkit>(argc, argv);
  // Installed after the toolkit's own widget interfaces, so that it is asked before them.
  QAccessible::installFactory(AccessibleForm);
  // The program ends when its last form unloads; the forms keep that count themselves.
  toolkit_->app.setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QString::fromUtf16(kApplicationTitle));
}

Application::~Application() = default;

int Application::run() { return toolkit_->app.exec(); }

}  // namespace platform
