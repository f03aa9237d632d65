// The open-file dialog: Qt's own, set up from the request, modal to the
// active window.
#include "platform/open_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/text_conversion.h"
#include "platform/window_kit.h"

std::string get_file(const OpenFileRequest& request) {
  QStringList filters;
  for (const FileFilter& f : request.filters)
    filters << to_qstring(f.description) + QStringLiteral(" (") + to_qstring(f.pattern) + QStringLiteral(")");

  // Qt's own dialog, not the platform's: the same everywhere, and a test can
  // reach it as the active modal widget.
  QFileDialog dialog(active_window(), to_qstring(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  if (request.selected_filter >= 1 && request.selected_filter <= filters.size())
    dialog.selectNameFilter(filters[request.selected_filter - 1]);
  dialog.setDirectory(QDir(to_qstring(request.initial_folder)).absolutePath());

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString chosen = dialog.selectedFiles().first();
  if (!request.keep_current_dir) QDir::setCurrent(QFileInfo(chosen).absolutePath());
  return from_qstring(chosen);
}
