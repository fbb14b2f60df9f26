// The Bookmarks window (one row per bookmark of the open sources, the model
// the project's bookmarks file is saved from), the Add/Edit bookmark
// dialog, and the Macro Editor list with the keyboard-macro recorder.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/control/syn_edit.h"
#include "ide/editor/tools/search/search_core.h"
#include "ide/editor/tools/search/search_dialogs.h"

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class QToolBar;
class QTreeWidget;

namespace qb::ide {
class IDialogs;
}

namespace qb::ide::editor {

class TfrmAddBookmarkDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddBookmarkDlg(QWidget* parent = nullptr);
  QSpinBox* AdvSpinEdit1 = nullptr;  // "&Line:"
  QLineEdit* AdvEdit1 = nullptr;     // "&Comment:"

 protected:
  void showEvent(QShowEvent* event) override;
};

class TfrmBookmarks : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmBookmarks(QWidget* parent = nullptr);

  QToolBar* AdvToolBar1 = nullptr;
  QTreeWidget* ListView1 = nullptr;
  // The rows' records; every change goes through the window's routines,
  // which show it.
  const TBookmarkRows& Rows() const { return rows_; }
  // The dialog of Edit Bookmark and how it runs.
  TfrmAddBookmarkDlg* Dialog = nullptr;
  TDialogRunner Runner;
  // An edit moved a bookmark: file, old line, new line.
  std::function<void(const TBookMark&, int oldLine)> OnBookmarkMoved;

  // Add, Remove, Edit, Goto and Remove All of the main window.
  void SetActions(QAction* add, QAction* remove, QAction* edit, QAction* go, QAction* removeAll);

  bool AddBookmark(int line, int number, bool suppress, const std::string& comment, const std::string& fileName);
  bool AddLoaded(const TBookMark& mark);
  // The rows of a bookmarks file, shown at once (one refill of the list).
  int AddLoadedRows(const std::vector<TBookMark>& marks);
  void ClearBookmarks();
  // Through the dialog; false when nothing changed.
  bool EditSelectedBookmark(int line, const std::string& fileName);
  void RemoveBookmark(int line, const std::string& fileName);
  void RemoveSelectedBookmark();
  void RemoveFileBookmarks(const std::string& fileName);
  // The file took another name; its rows follow.
  void RenameFileBookmarks(const std::string& fileName, const std::string& newName);
  void RemoveRow(int index);
  void ShiftLines(const std::string& fileName, int first, int delta);
  // -1 without a selected row.
  int SelectedRow() const;
  void SelectRow(int index);
  void ListView1ColumnClick(int column);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refill(int select);
  TBookmarkRows rows_;
  QAction* goto_ = nullptr;
  QAction* remove_ = nullptr;
  int sortColumn_ = 0;
  bool ascending_ = false;
};

// Records the editor commands of one editor control and plays them back.
class TMacroRecorder : public TSynHookedCommandHandler {
 public:
  ~TMacroRecorder() override;
  // 1 while recording.
  int Tag = 0;
  std::string FileName;
  // False when the file cannot be written; `reason` then says why.
  bool StartRecording(TCustomSynEdit& editor, std::string& reason);
  // Writes the recording to FileName; false on failure.
  bool StopRecording();
  // Plays FileName's steps in one undo block; false with `error` when the
  // file cannot be read.
  bool Play(TCustomSynEdit& editor, std::string& error);
  // The editor being recorded went away.
  void Forget(TCustomSynEdit* editor);
  TCustomSynEdit* RecordedEditor() const { return editor_; }

  void HookedCommand(TCustomSynEdit& sender, bool afterProcessing, bool& handled, TSynEditorCommand& command,
                     char& ch, void* data, void* handlerData) override;

 private:
  TCustomSynEdit* editor_ = nullptr;
  std::vector<TMacroStep> steps_;
  bool playing_ = false;
};

class TfrmMacroEditor : public QWidget {
  Q_OBJECT
 public:
  TfrmMacroEditor(IDialogs& dialogs, QWidget* parent = nullptr);

  QToolBar* AdvToolBar1 = nullptr;
  QListWidget* JvListView1 = nullptr;
  // The folder that holds "Macros/"; ends with "/".
  std::string BaseFolder;

  // Start, Stop, Play, New and Delete of the main window.
  void SetActions(QAction* start, QAction* stop, QAction* play, QAction* add, QAction* remove);
  void LoadMacroList();
  std::vector<std::string> Names() const;
  std::string MacroFile(const std::string& name) const;
  // -1 without a selected row.
  int SelectedRow() const;
  std::string SelectedName() const;
  void AddMacro(const std::string& name);
  void RemoveSelected();
  // The in-place edit of a row ended with `text`.
  void JvListView1Edited(QListWidgetItem* item, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  IDialogs& dialogs_;
  QAction* delete_ = nullptr;
  bool filling_ = false;
};

}  // namespace qb::ide::editor
