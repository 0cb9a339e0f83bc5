#include "platform/process.h"

#include <QProcess>
#include <QStringList>

#include "platform/qt/qt_text.h"

namespace platform {

// The start is detached through a double fork that Qt reaps itself, so no child stays behind
// as a zombie, and a program that cannot be executed is reported as a failed start.
bool StartDetachedProcess(const ProcessStart& start) {
  QStringList arguments;
  for (const std::u16string& argument : start.arguments) arguments.append(ToQString(argument));
  return QProcess::startDetached(ToQString(start.program), arguments,
                                 ToQString(start.workingDirectory));
}

char16_t PathSeparator() { return u'/'; }

}  // namespace platform
