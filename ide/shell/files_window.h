// The Files window: one row per open file, its full name; rows come and go
// with the editor pages.
#pragma once

#include <QWidget>

class QListWidget;

namespace qb::ide {

class TfrmFiles : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmFiles(QWidget* parent = nullptr);
  void AddFile(const QString& fileName);
  // The row of a file (name compared without regard to case).
  void RemoveFile(const QString& fileName);
  void RenameFile(const QString& oldName, const QString& newName);
  QStringList Files() const;
  QListWidget* lvFiles = nullptr;

 private:
  int RowOf(const QString& fileName) const;
};

}  // namespace qb::ide
