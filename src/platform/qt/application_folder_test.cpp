#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include "testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Started through a link in a folder of its own, as the package starts DatDesk from a user's
// DatDesk folder.
class ApplicationFolderTest : public testing::Test {
 protected:
  ApplicationFolderTest() {
    fs::create_directory(linkFolder_);
    fs::create_symlink(APPLICATION_FOLDER_PROBE_PATH, linkFolder_ + "/datdesk");
  }

  // Starts the probe by `program` from `workingDirectory` through the shell, which hands the
  // path on as the program's argv[0] just as typed; returns the folder the probe reports.
  std::string folderReportedWhenStartedBy(const std::string& program,
                                          const std::string& workingDirectory) const {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QString::fromStdString(linkFolder_));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    probe.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && exec \"$2\""), QStringLiteral("sh"),
         QString::fromStdString(workingDirectory), QString::fromStdString(program)});
    probe.waitForFinished(-1);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    return probe.readAllStandardOutput().toStdString();
  }

  TempFolder temp_;
  const std::string linkFolder_ = temp_.file("my DatDesk");
};

TEST_F(ApplicationFolderTest, IsTheFolderOfThePathStartedByNotWhereTheLinkLeads) {
  struct Case {
    std::string program;
    std::string workingDirectory;
  };
  const Case cases[] = {
      {linkFolder_ + "/datdesk", "/"},
      {"./datdesk", linkFolder_},
      {"my DatDesk/datdesk", temp_.path()},
      {"../my DatDesk/datdesk", linkFolder_},
  };
  for (const Case& start : cases) {
    EXPECT_EQ(folderReportedWhenStartedBy(start.program, start.workingDirectory), linkFolder_)
        << start.program << " from " << start.workingDirectory;
  }
}

// A bare name found on the PATH names no folder: the executable's own is taken.
TEST_F(ApplicationFolderTest, StartedByBareNameIsTheExecutablesFolder) {
  EXPECT_EQ(folderReportedWhenStartedBy("datdesk", temp_.path()),
            fs::canonical(APPLICATION_FOLDER_PROBE_PATH).parent_path().string());
}

}  // namespace
}  // namespace platform
