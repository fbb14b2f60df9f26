#include "ide/shell/file_dialogs.h"

#include <QFileDialog>

namespace qb::ide {

QStringList TQtFileDialogs::QtFilters(const QString& filter) {
  QStringList pieces = filter.split('|');
  QStringList result;
  for (int i = 0; i + 1 < pieces.size(); i += 2) {
    QString caption = pieces[i];
    QString patterns = pieces[i + 1];
    patterns.replace(';', ' ');
    // Qt reads the patterns from the parentheses of the caption.
    if (!caption.contains('(')) caption += " (" + patterns + ")";
    if (patterns == "*.*") caption.replace("(*.*)", "(*)");
    result.append(caption);
  }
  return result;
}

namespace {

TFileDialogResult Run(QFileDialog& dialog, const QStringList& filters, int filterIndex) {
  dialog.setNameFilters(filters);
  if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters[filterIndex - 1]);
  TFileDialogResult result;
  if (dialog.exec() != QDialog::Accepted) return result;
  result.Accepted = true;
  result.FileNames = dialog.selectedFiles();
  result.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (result.FilterIndex < 1) result.FilterIndex = 1;
  return result;
}

}  // namespace

TFileDialogResult TQtFileDialogs::OpenFiles(const QString& filter, int filterIndex, const QString& initialFolder) {
  QFileDialog dialog(FParent, "Open", initialFolder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  return Run(dialog, QtFilters(filter), filterIndex);
}

TFileDialogResult TQtFileDialogs::SaveFile(const QString& fileName, const QString& filter, int filterIndex,
                                           const QString& initialFolder) {
  QFileDialog dialog(FParent, "Save As", initialFolder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.selectFile(fileName);
  return Run(dialog, QtFilters(filter), filterIndex);
}

}  // namespace qb::ide
