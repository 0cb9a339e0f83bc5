/*
 * Drives the real folder dialog: showAndThen queues a zero-delay timer, then calls
 * ShowFolderDialog, whose modal loop runs the timer while the dialog is up. The callback records
 * the dialog's title and parent, then answers it by typing a path and accepting, or by rejecting.
 */
#include "platform/folder_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/form.h"
#include "platform/qt/qt_text.h"
#include "testing/temp_folder.h"

namespace {

// Works the real dialog as a user would once it is up: types a path and confirms, or cancels.
class FolderDialogTest : public testing::Test {
 protected:
  std::u16string showAndThen(const std::function<void(QFileDialog&)>& answer) {
    // The timer can fire only once the dialog's own event loop runs, so by then the dialog is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seenTitle_ = dialog->windowTitle();
      seenParent_ = dialog->parentWidget();
      answer(*dialog);
    });
    return platform::ShowFolderDialog(owner_, u"Select Source Skin");
  }

  static void confirm(QFileDialog& dialog, const std::string& path) {
    // Types into the dialog's own file name box, found by its object name, as a user would.
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(QString::fromStdString(path));
    static_cast<QDialog&>(dialog).accept();  // QFileDialog hides it, but it is the same slot
  }

  platform::TempFolder folder_;
  platform::Form& owner_ = platform::LoadForm(platform::FormDesign{u"Owner", 1500, 1500});
  QString seenTitle_;
  QWidget* seenParent_ = nullptr;
};

TEST_F(FolderDialogTest, ReturnsTheChosenFolderUnchanged) {
  const std::string chosen = folder_.file("Neo Geo \u00e9");
  std::filesystem::create_directory(chosen);
  const std::u16string path = showAndThen([&](QFileDialog& dialog) { confirm(dialog, chosen); });
  EXPECT_EQ(path, platform::FromQString(QString::fromStdString(chosen)));
  EXPECT_EQ(seenTitle_, QStringLiteral("Select Source Skin"));
  EXPECT_EQ(seenParent_, dynamic_cast<QWidget*>(&owner_));
}

TEST_F(FolderDialogTest, CancelGivesEmptyText) {
  EXPECT_EQ(showAndThen([](QFileDialog& dialog) { dialog.reject(); }), u"");
}

TEST_F(FolderDialogTest, AFileCannotBeConfirmed) {
  const std::string file = folder_.file("roms.zip");
  std::ofstream(file) << "zip";
  const std::u16string path = showAndThen([&](QFileDialog& dialog) {
    confirm(dialog, file);
    // In Directory mode a file's path does not close the dialog, so the test rejects it to end
    // exec.
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
  });
  EXPECT_EQ(path, u"");
}

}  // namespace
