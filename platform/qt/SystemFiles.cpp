/*
 * Opens the folder that holds a given file in the desktop's file manager and logs the outcome.
 */
#include "platform/ui/SystemFiles.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/core/Diagnostics.h"

namespace platform::ui {

bool OpenFolderOf(const std::string& filePath) {
  // A relative path is resolved against the working directory; the file itself need not exist.
  const QString folder = QFileInfo(QString::fromStdString(filePath)).absolutePath();
  const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  Report(LogLevel::Info, std::string("files: ") + (opened ? "opened the folder " : "no file manager for the folder ") +
                             folder.toStdString());
  return opened;
}

}  // namespace platform::ui
