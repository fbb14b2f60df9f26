/*
 * Keeps a list widget in step with the open files, adding, renaming and removing rows by file
 * name. The full name sits in each row's Qt::UserRole, which RowOf and Files read, so RenameFile
 * must change that role together with the text.
 */
#include "ide/shell/files_window.h"

#include <QFileInfo>
#include <QListWidget>
#include <QVBoxLayout>

namespace qb::ide {

TfrmFiles::TfrmFiles(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  lvFiles = new QListWidget(this);
  lvFiles->setObjectName("lvFiles");
  layout->addWidget(lvFiles);
}

// Gives the first matching row, or -1, on which RemoveFile and RenameFile do nothing.
int TfrmFiles::RowOf(const QString& fileName) const {
  for (int i = 0; i < lvFiles->count(); ++i)
    if (lvFiles->item(i)->data(Qt::UserRole).toString().compare(fileName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TfrmFiles::AddFile(const QString& fileName) {
  // Passing the list to the constructor appends the row; no check for an existing one is made.
  auto* item = new QListWidgetItem(fileName, lvFiles);
  item->setData(Qt::UserRole, fileName);
  item->setToolTip(QFileInfo(fileName).fileName());
}

void TfrmFiles::RemoveFile(const QString& fileName) {
  int row = RowOf(fileName);
  // takeItem hands the item over to the caller, so it has to be deleted here.
  if (row >= 0) delete lvFiles->takeItem(row);
}

void TfrmFiles::RenameFile(const QString& oldName, const QString& newName) {
  int row = RowOf(oldName);
  if (row < 0) return;
  QListWidgetItem* item = lvFiles->item(row);
  item->setText(newName);
  item->setData(Qt::UserRole, newName);
  item->setToolTip(QFileInfo(newName).fileName());
}

QStringList TfrmFiles::Files() const {
  QStringList names;
  for (int i = 0; i < lvFiles->count(); ++i) names.append(lvFiles->item(i)->data(Qt::UserRole).toString());
  return names;
}

}  // namespace qb::ide
