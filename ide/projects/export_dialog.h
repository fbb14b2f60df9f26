// The Export Project dialog: the project file and a destination folder;
// "Export Project" saves the active project and copies the project's folder
// there (see project_export.h), refusing blank fields, a missing project
// and a destination inside the project folder, and asking once before
// files at the destination are replaced.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace qb::ide {

class IDialogs;
class TIdeProject;

class TfrmExportProject : public QDialog {
  Q_OBJECT
 public:
  TfrmExportProject(IDialogs& dialogs, QWidget* parent = nullptr);

  // The project the dialog opens with (its file fills the project field).
  std::function<TIdeProject*()> ActiveProject;
  // Saves the active project before the copy; false stops the export.
  std::function<bool(TIdeProject&)> OnSaveProject;
  // The folder browser and the project field's file button: the chosen
  // name, empty when cancelled. By default the platform's dialogs.
  std::function<QString(const QString& startFolder)> OnBrowseFolder;
  std::function<QString(const QString& filter, const QString& startFile)> OnBrowseProject;
  // The IDE folder, the compiler folder of the copied project.
  std::string CompilerFolder;

  // Saves the active project when it is the one named and copies it; true
  // when the export succeeded (a failure has been reported).
  bool ExportProject(const std::string& projectFile, const std::string& destination);

  QLineEdit* AdvFileNameEdit2 = nullptr;  // the project file
  QToolButton* ProjectButton = nullptr;
  QLineEdit* AdvEditBtn1 = nullptr;  // the destination folder
  QToolButton* BrowseButton = nullptr;
  QPushButton* AdvGlowButton2 = nullptr;  // "Export Project"
  QPushButton* AdvGlowButton3 = nullptr;  // "Cancel"

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void AdvGlowButton2Click();
  IDialogs& FDialogs;
  QString FFilter;
};

}  // namespace qb::ide
