#include "platform/desktop_open.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "platform/qt/qt_text.h"

namespace platform {
namespace {

constexpr char kFileManagerService[] = "org.freedesktop.FileManager1";

bool OpenWithXdgOpen(const QString& path) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

// A file manager that offers the freedesktop interface runs, or can be started by the bus.
bool FileManagerOffersShowItems(const QDBusConnection& bus) {
  const QDBusConnectionInterface* busInterface = bus.interface();
  if (!busInterface) return false;
  if (busInterface->isServiceRegistered(kFileManagerService)) return true;
  const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kFileManagerService);
}

}  // namespace

// The file manager's answer is awaited in the event loop; if it refuses, the folder is opened
// as the desktop opens any folder, without the file selected.
bool ShowInFileManager(const std::u16string& filePath) {
  const QString file = ToQString(filePath);
  const QString folder = QFileInfo(file).absolutePath();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !FileManagerOffersShowItems(bus)) return OpenWithXdgOpen(folder);
  QDBusMessage showItems = QDBusMessage::createMethodCall(
      kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), kFileManagerService,
      QStringLiteral("ShowItems"));
  showItems << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(showItems));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](auto* finished) {
    if (finished->isError()) OpenWithXdgOpen(folder);
    finished->deleteLater();
  });
  return true;
}

bool OpenWithSystem(const std::u16string& filePath) { return OpenWithXdgOpen(ToQString(filePath)); }

}  // namespace platform
