// The Active Comments Editor: creates, edits, renames and deletes the
// active comments of the active project and puts their markers into the
// source of the editor page it was shown for. One window for the
// program's life, not modal, on top of the main window.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "ide/editor/page/editor_page.h"
#include "ide/editor/page/comment_file.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qb::ide {
class IDialogs;
class TIdeProject;
}  // namespace qb::ide

namespace qb::platform {
class TSynCustomHighlighter;
}

namespace qb::ide::comments {

class TPropertyGrid;

// What the window asks of the main window and its project manager.
class IActiveLinksHost {
 public:
  virtual ~IActiveLinksHost() = default;
  virtual TIdeProject* ActiveProject() = 0;
  virtual editor::TfrmEditor* ActivePage() = 0;
  virtual IDialogs& Dialogs() = 0;
  virtual void AddFileToProject(TIdeProject& project, const std::string& fileName) = 0;
  // The file leaves the project's lists; it stays on disk and its page
  // stays open.
  virtual void RemoveFileFromProject(TIdeProject& project, const std::string& fileName) = 0;
  virtual void SaveProject(TIdeProject& project) = 0;
  // The main window's Add Existing File into the project's group
  // "Image Files" or "Other Files".
  virtual void AddExistingFile(TIdeProject& project, const std::string& group) = 0;
};

class TfrmActiveLinks : public QWidget {
  Q_OBJECT
 public:
  TfrmActiveLinks(IActiveLinksHost& host, QWidget* parent = nullptr);
  ~TfrmActiveLinks() override;

  // --- controls ---
  QGroupBox* SelectGroup = nullptr;  // "Select Active Comment:"
  QComboBox* AdvComboBox1 = nullptr;
  QLineEdit* NewNameEdit = nullptr;  // over the combo while a new comment is named
  QPushButton* AddFileBtn = nullptr;
  QPushButton* AddImageBtn = nullptr;
  TPropertyGrid* Inspector = nullptr;
  QPushButton* NewBtn = nullptr;
  QPushButton* RenameBtn = nullptr;
  QPushButton* DeleteBtn = nullptr;
  QGroupBox* RenameBox = nullptr;
  QLineEdit* RenameEdit = nullptr;
  QPushButton* RenameCancelBtn = nullptr;
  QPushButton* RenameOkBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* SlideBtn = nullptr;  // ">" / "<"
  editor::TSynEdit* XmlView = nullptr;
  QTimer GrowTimer, ShrinkTimer;

  // --- state ---
  std::string CurrentPath;  // the loaded comment file
  bool Changed = false;
  // The lines of the XML view (the file as it will be written).
  const std::vector<std::string>& XmlLines() const { return FLines; }
  editor::TfrmEditor* Page() const { return FPage; }

  // Shows the window for the active page (when a project is open).
  void ShowFor();
  void FormShow();
  void LoadLinks2CB();
  void AdvComboBox1Change();
  // Selects the last entry of the combo and loads it.
  void SelectLastComment();
  // The choices of "Image" and "File" again from the project's image and
  // other files (files were added to the project).
  void RefreshImageCB();
  void RefreshFileCB();
  bool FillInspectorFromXML(const std::string& path);
  void InspectorEdit(const QString& caption, const QString& value);
  void RemoveEvent4ActiveComment(const std::string& path, const std::string& attribute);
  void ResetEvents();
  static bool DoesCommentExists(const std::string& name, const editor::TfrmEditor& page);

  void NewClick();
  void NewNameChanged(const QString& text);
  void SaveButtonClick();
  void ShowRenameBox();
  void RenameBtnClick();
  void DeleteClick();
  void AddImageBtnClick();
  void AddFileBtnClick();
  void SlideClick();
  void SlideTimerTick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string ProjectFolder() const;
  std::string SelectedName() const;
  std::string SelectedPath() const;
  void SetLines(std::vector<std::string> lines);
  void FillInspector(const TActiveComment& comment);
  void EnableEditing(bool on);
  void InsertMarker(const std::string& name);
  bool ReplaceMarkerLine(int line, const std::string& text);
  void RemoveCommentFromSource(const std::string& name);
  void AfterSourceChange();
  void AskToSave();
  // False, with a message, for a comment file there that could not be read:
  // it is never written over.
  bool MayWriteOver(const std::string& path);
  QStringList ImageChoices() const;
  QStringList FileChoices() const;

  IActiveLinksHost& FHost;
  QPointer<editor::TfrmEditor> FPage;
  std::vector<std::string> FLines;
  std::unique_ptr<platform::TSynCustomHighlighter> FHighlighter;
  bool FFilling = false;
};

}  // namespace qb::ide::comments
