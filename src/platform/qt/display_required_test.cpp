#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <map>
#include <string>

namespace platform {
namespace {

// A display number no X server holds: none has left its lock file for it.
std::string UnheldDisplay() {
  int number = 100;
  while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
  return ":" + std::to_string(number);
}

struct Ending {
  QProcess::ExitStatus status;
  int code;
  std::string error;
};

// Starts DatDesk as built where the environment names no platform, and sets the variables given.
Ending StartDatDesk(const std::map<QString, QString>& variables) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    environment.remove(QString::fromLatin1(name));
  }
  for (const auto& [name, value] : variables) environment.insert(name, value);
  QProcess datdesk;
  datdesk.setProcessEnvironment(environment);
  datdesk.start(QStringLiteral(DATDESK_EXE_PATH), {});
  datdesk.waitForFinished(-1);
  return {datdesk.exitStatus(), datdesk.exitCode(), datdesk.readAllStandardError().toStdString()};
}

// Without a display DatDesk ends as a program that was refused, not as one that crashed: a
// status of 1 and one line that says what failed, whichever way the display is missing.
TEST(DisplayRequiredTest, WithoutADisplayDatDeskSaysWhatFailedAndEndsWithStatus1) {
  const std::string display = UnheldDisplay();
  struct Case {
    std::map<QString, QString> variables;
    std::string whatFailed;  // a part of the line
  };
  const Case cases[] = {
      {{}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {{{QStringLiteral("DISPLAY"), QString::fromStdString(display)}}, display},
      {{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}, "display"},
      {{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform")}},
       "no-such-platform"},
  };
  const std::string lead = "DatDesk needs a graphical display: ";
  for (const Case& start : cases) {
    const Ending ending = StartDatDesk(start.variables);
    const std::string with = start.variables.empty()
                                 ? "nothing set"
                                 : start.variables.begin()->first.toStdString() + "=" +
                                       start.variables.begin()->second.toStdString();
    EXPECT_EQ(ending.status, QProcess::NormalExit) << with;
    EXPECT_EQ(ending.code, 1) << with;
    EXPECT_EQ(ending.error.rfind(lead, 0), 0u) << with << ": " << ending.error;
    EXPECT_EQ(ending.error.find('\n'), ending.error.size() - 1) << with << ": " << ending.error;
    EXPECT_NE(ending.error.find(start.whatFailed), std::string::npos)
        << with << ": " << ending.error;
  }
}

}  // namespace
}  // namespace platform
