#include "platform/qt/display_required.h"

#include <QByteArrayView>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// A warning of the toolkit's platform layer, as it would have been logged.
struct HeldWarning {
  QtMsgType type;
  const char* category;
  QString message;
};

QtMessageHandler& PreviousHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

std::vector<HeldWarning>& HeldWarnings() {
  static std::vector<HeldWarning> warnings;
  return warnings;
}

bool IsPlatformCategory(const char* category) {
  return category != nullptr && QByteArrayView(category).startsWith("qt.qpa.");
}

// Without a platform chosen and without a display named, the toolkit's warning would only
// say that it could not connect to a display of no name.
QString WhatFailed(const QString& fatalMessage) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  const QString& toolkitWords =
      HeldWarnings().empty() ? fatalMessage : HeldWarnings().front().message;
  return toolkitWords.section(u'\n', 0, 0).trimmed();
}

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "DatDesk needs a graphical display: %s\n",
                 qUtf8Printable(WhatFailed(message)));
    std::fflush(stderr);
    // Nothing is open yet that would need closing.
    std::_Exit(1);
  }
  if (IsPlatformCategory(context.category)) {
    HeldWarnings().push_back({type, context.category, message});
    return;
  }
  PreviousHandler()(type, context, message);
}

}  // namespace

DisplayRequired::DisplayRequired() { PreviousHandler() = qInstallMessageHandler(HandleMessage); }

DisplayRequired::~DisplayRequired() {
  qInstallMessageHandler(PreviousHandler());
  for (const HeldWarning& warning : HeldWarnings()) {
    const QMessageLogContext context(nullptr, 0, nullptr, warning.category);
    PreviousHandler()(warning.type, context, warning.message);
  }
  HeldWarnings().clear();
}

}  // namespace platform
