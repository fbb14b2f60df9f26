// What the main window's Edit menu keeps: the find, replace and go-to-line
// dialogs with the replace prompt, find in files with its results window,
// the Bookmarks window, the Macro Editor with the macro recorder, and the
// pages it has set up (replace prompt, bookmark tracking, saved state).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <string>

#include "ide/editor/tools/search/bookmarks_window.h"
#include "ide/editor/tools/search/find_in_files_ui.h"
#include "ide/editor/tools/search/search_dialogs.h"

namespace qb::ide {

class TfrmMain;

class TEditTools : public QObject {
  Q_OBJECT
 public:
  explicit TEditTools(TfrmMain& main);
  ~TEditTools() override;

  editor::TfrmSearch* frmSearch = nullptr;
  editor::TfrmReplace* frmReplace = nullptr;
  editor::TfrmGotoLine* frmGotoLine = nullptr;
  editor::TfrmReplaceDlg* frmReplaceDlg = nullptr;
  editor::TfrmFindInFiles* frmFindInFiles = nullptr;
  editor::TfrmFindResults* frmFindResults = nullptr;
  editor::TfrmBookmarks* frmBookmarks = nullptr;
  editor::TfrmMacroEditor* frmMacroEditor = nullptr;
  editor::TMacroRecorder MacroRecorder;

  // The option files of the search dialogs in the per-user folder.
  std::string SearchOptionsFile, ReplaceOptionsFile, FindInFilesFile;
  // The enabled state of the Edit, Bookmarks, Macros and Navigation
  // commands (the main window's timer runs it too).
  void UpdateActions();
  // A page the main window shows for the first time gets the replace
  // prompt, bookmark tracking, its bookmark marks and its saved state.
  void SetUpPage(editor::TfrmEditor* page);
  bool IsSetUp(editor::TfrmEditor* page) const { return pages_.contains(page); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfrmMain& main_;
  QSet<editor::TfrmEditor*> pages_;
};

}  // namespace qb::ide
