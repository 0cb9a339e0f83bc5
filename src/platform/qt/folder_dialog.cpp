/*
 * Asks the user for a folder with the toolkit's dialog, window-modal to the owner form, and
 * returns its path with native separators, or empty text when cancelled or nothing is chosen.
 */
#include "platform/folder_dialog.h"

#include <QDir>
#include <QFileDialog>

#include "platform/qt/form.h"
#include "platform/qt/qt_text.h"

namespace platform {

std::u16string ShowFolderDialog(Form& owner, const std::u16string& title) {
  QFileDialog dialog(static_cast<QtForm*>(&owner), ToQString(title));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setWindowModality(Qt::WindowModal);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return FromQString(QDir::toNativeSeparators(chosen.first()));
}

}  // namespace platform
