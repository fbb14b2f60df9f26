/*
 * Exports a chosen project into a destination folder. The button handler checks the two text
 * fields and passes them to ExportProject, which asks before replacing files, saves the project if
 * it is the active one and then has the folder copied. The dialog closes only when that succeeds,
 * so after an error the entries can be corrected. The pickers, the active project and the save
 * step are reached through callbacks.
 */
#include "ide/projects/export_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/projects/project.h"
#include "ide/projects/project_export.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide {


TfrmExportProject::TfrmExportProject(IDialogs& dialogs, QWidget* parent) : QDialog(parent), FDialogs(dialogs) {
  setObjectName("frmExportProject");
  setWindowTitle("Export Project");
  auto* layout = new QVBoxLayout(this);
  auto* projectRow = new QHBoxLayout;
  AdvFileNameEdit2 = new QLineEdit(this);
  AdvFileNameEdit2->setObjectName("AdvFileNameEdit2");
  ProjectButton = new QToolButton(this);
  ProjectButton->setText("...");
  projectRow->addWidget(AdvFileNameEdit2);
  projectRow->addWidget(ProjectButton);
  layout->addLayout(projectRow);
  layout->addWidget(new QLabel("Select destination folder:", this));
  auto* folderRow = new QHBoxLayout;
  AdvEditBtn1 = new QLineEdit(this);
  AdvEditBtn1->setObjectName("AdvEditBtn1");
  BrowseButton = new QToolButton(this);
  BrowseButton->setText("...");
  folderRow->addWidget(AdvEditBtn1);
  folderRow->addWidget(BrowseButton);
  layout->addLayout(folderRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  AdvGlowButton2 = new QPushButton("Export Project", this);
  AdvGlowButton2->setObjectName("AdvGlowButton2");
  AdvGlowButton3 = new QPushButton("Cancel", this);
  AdvGlowButton3->setObjectName("AdvGlowButton3");
  buttons->addWidget(AdvGlowButton2);
  buttons->addWidget(AdvGlowButton3);
  layout->addLayout(buttons);
  resize(520, 150);

  // The pickers are held in replaceable callbacks. Both Qt dialogs return an empty string on
  // cancel, and the click handlers then leave the field as it was.
  OnBrowseFolder = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, "Browse for folder", start);
  };
  // Filters are written with "|" between their parts, while Qt separates filters with ";;". So
  // "quorBasic Project (*.qbpav)|*.qbpav" reaches Qt as two filters, the caption with its pattern
  // and the bare "*.qbpav".
  OnBrowseProject = [this](const QString& filter, const QString& start) {
    return QFileDialog::getOpenFileName(this, QString(), start, QString(filter).replace('|', ";;"));
  };
  connect(BrowseButton, &QToolButton::clicked, this, [this] {
    const QString folder = OnBrowseFolder ? OnBrowseFolder(AdvEditBtn1->text()) : QString();
    if (!folder.isEmpty()) AdvEditBtn1->setText(folder);
  });
  connect(ProjectButton, &QToolButton::clicked, this, [this] {
    // The filter follows the extension of the active project's file.
    TIdeProject* project = ActiveProject ? ActiveProject() : nullptr;
    if (project) {
      // mid(1) drops the leading dot: ".qbpav" becomes "qbpav" and the filter "Project
      // Files(*.qbpav)|*.qbpav". Without an active project FFilter keeps the value it already had.
      const QString ext = QPath(platform::ExtractFileExt(project->FileName)).mid(1);
      FFilter = "Project Files(*." + ext + ")|*." + ext;
    }
    const QString file = OnBrowseProject ? OnBrowseProject(FFilter, AdvFileNameEdit2->text()) : QString();
    if (!file.isEmpty()) AdvFileNameEdit2->setText(file);
  });
  connect(AdvGlowButton2, &QPushButton::clicked, this, [this] { AdvGlowButton2Click(); });
  connect(AdvGlowButton3, &QPushButton::clicked, this, &QDialog::reject);
}

// Each show resets the filter and fills in the active project's file. With no active project the
// earlier text stays, and the destination is kept in either case.
void TfrmExportProject::showEvent(QShowEvent* event) {
  FFilter = "quorBasic Project (*.qbpav)|*.qbpav";
  if (TIdeProject* project = ActiveProject ? ActiveProject() : nullptr) {
    AdvFileNameEdit2->setText(QPath(project->FileName));
    // With the cursor at the end, a long path scrolls so that its file name is visible.
    AdvFileNameEdit2->setCursorPosition(int(AdvFileNameEdit2->text().size()));
  }
  QDialog::showEvent(event);
}

// Each failed check returns before accept(), so the dialog stays open with its texts. Surrounding
// blanks are trimmed first, so a field holding only spaces counts as empty.
void TfrmExportProject::AdvGlowButton2Click() {
  const QString projectText = AdvFileNameEdit2->text().trimmed();
  const QString destination = AdvEditBtn1->text().trimmed();
  if (projectText.isEmpty() || destination.isEmpty()) {
    FDialogs.ShowError("Invalid path.", "Source/destination path can not be left blank.",
                       "Source/destination path can not be left blank.");
    return;
  }
  const std::string projectFile = Path8(projectText);
  // Only an existing regular file passes; the name of a folder is refused like a missing file.
  if (platform::FileNameKind(projectText) != platform::TFileNameKind::RegularFile) {
    FDialogs.ShowError("Project does not exists or project name is not valid.", "Please, select a valid project.", "");
    return;
  }
  if (!ExportProject(projectFile, Path8(destination))) return;
  // Closes the dialog before the success message, so the message does not appear on top of it.
  accept();
  FDialogs.ShowInfo("Project successfully exported!",
                    "You have successfully exported the project. All files from the project are now copied to \"" +
                        destination + "\"",
                    "");
}

// Uses only its two arguments and not the text fields. Each false return has already been reported
// or was the user's own choice, except for a refused save, which shows no message here.
bool TfrmExportProject::ExportProject(const std::string& projectFile, const std::string& destination) {
  const QString target = QPath(destination);
  // A destination within the project folder would make the copy part of what is being copied, as
  // with a project in "/work/blink" exported to "/work/blink/out".
  if (DestinationInsideProject(projectFile, destination)) {
    FDialogs.ShowError("Invalid path.", "Destination folder can not be inside the project folder.",
                       "Folder \"" + target + "\" lies inside the folder of " +
                           QPath(platform::ExtractFileName(projectFile)) + ".");
    return false;
  }
  // The question appears only if files would be replaced. Any answer other than Yes, such as
  // closing the box, exports nothing.
  if (ExportReplacesFiles(projectFile, destination) &&
      FDialogs.ConfirmYesNo("Replace files?",
                            "Folder \"" + target + "\" already holds files of the project. Do you want to replace them?",
                            "Choose \"Yes\" to replace the files at the destination with those of the project. "
                            "Choose \"No\" to keep them and export nothing.") != idYes)
    return false;
  std::string error;
  // Captures error by reference, so it shows the text written by whichever step failed. It returns
  // false so that a caller can report and leave in one statement.
  auto failed = [&] {
    FDialogs.ShowError("Project export failed.", "Failed to export project to \"" + target + "\"",
                       TextForWindow(error));
    return false;
  };
  // Comes before the save, so an unusable destination ends the export before the project is
  // written.
  if (!PrepareExportDestination(destination, error)) return failed();
  TIdeProject* active = ActiveProject ? ActiveProject() : nullptr;
  // The export works from the files on disk, so the active project is saved first to include its
  // unsaved edits. Any other project is exported as it was last stored. If the save fails the
  // export stops, as it would copy an outdated state.
  if (active && platform::AnsiSameText(active->FileName, projectFile) && OnSaveProject && !OnSaveProject(*active))
    return false;
  if (!ExportProjectFolder(projectFile, destination, CompilerFolder, error)) return failed();
  return true;
}

}  // namespace qb::ide
