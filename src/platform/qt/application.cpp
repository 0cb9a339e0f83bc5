#include "platform/application.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <csignal>

#include "platform/process.h"
#include "platform/qt/display_required.h"
#include "platform/qt/form_accessible.h"
#include "platform/qt/qt_text.h"

namespace platform {
namespace {

std::u16string& StartedFolder() {
  static std::u16string folder;
  return folder;
}

// The folder of the path the program was started by, made absolute against the working
// directory it was started in, as Windows takes it: started through a link in a user's
// DatDesk folder, that folder is where the tool and the dats are, not the folder the link
// leads to. A bare name was looked up on the PATH and names no folder; then the executable's
// own folder is taken.
QString FolderStartedFrom(const char* program) {
  const QString path = QFile::decodeName(program);
  if (!path.contains(u'/')) return QCoreApplication::applicationDirPath();
  return QFileInfo(QDir::current(), path).absolutePath();
}

}  // namespace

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
  {
    const DisplayRequired displayRequired;
    toolkit_ = std::make_unique<Toolkit>(argc, argv);
  }
  // Installed after the toolkit's own widget interfaces, so that it is asked before them.
  QAccessible::installFactory(AccessibleForm);
  // The program ends when its last form unloads; the forms keep that count themselves.
  toolkit_->app.setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QString::fromUtf16(kApplicationTitle));
  StartedFolder() = FromQString(FolderStartedFrom(argv[0]));
}

Application::~Application() = default;

int Application::run() { return toolkit_->app.exec(); }

std::u16string ApplicationFolder() { return StartedFolder(); }

}  // namespace platform
