// The main window's Edit menu: clipboard and undo, find, find next and
// previous, replace with its prompt, find in files, incremental search, go to
// line, delimiters, indenting, commenting, case changes and folding; the
// bookmark commands with the Bookmarks window; keyboard macros with the Macro
// Editor; the back and forward navigation through which jumps go; and the
// files that keep caret, folds and bookmarks between runs.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/editor/parse/no_emit_compiler.h"
#include "ide/editor/tools/insight/explorer_groups.h"
#include "ide/editor/tools/insight/routine_tools.h"
#include "ide/editor/tools/search/html_export.h"
#include "ide/editor/tools/search/state_files.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/editor_state.h"
#include "ide/shell/main_window.h"
#include "ide/shell/project_window_state.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_files.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide {

namespace fs = std::filesystem;
using editor::TfrmEditor;
using editor::TSynEdit;

namespace {

// The caret's buffer line and the text of a buffer line.
int CaretLineOf(const TSynEdit& ed) { return ed.RowToLine(ed.GetCaretXY().Line); }
std::string LineOf(TSynEdit& ed, int line) {
  return line >= 1 && line <= ed.Lines().Count() ? ed.Lines().Get(line - 1) : std::string();
}

// The guard before SrcEditor is used: a null page, a picture page and a page without an editor all
// fail it, so callers need no separate null check.
bool IsTextPage(const TfrmEditor* page) { return page && !page->IsPicture && page->SrcEditor; }

// When ExecEditDialog is set it takes over completely, including the activation below. The
// dialog's result goes back unchanged, because one caller tests for more than Accepted (Find In
// Files loops on kFindRetry).
int RunDialog(TfrmMain& main, QDialog& dialog) {
  if (main.ExecEditDialog) return main.ExecEditDialog(dialog);
  int result = dialog.exec();
  // The window's shortcuts work only while it is active; without a window
  // manager nobody gives it back when the dialog closes.
  main.activateWindow();
  return result;
}

// The search engines every page's editor is given for a search.
editor::TSynEditSearch& PlainEngine() {
  // One engine is shared by all pages. It is static because an editor is handed a bare pointer to
  // it, which must stay valid after the search that set it has ended.
  static editor::TSynEditSearch engine;
  return engine;
}
editor::TSynEditRegexSearch& RegexEngine() {
  static editor::TSynEditRegexSearch engine;
  return engine;
}

// Must run before Search. The choice of engine is what makes a search a regular expression one;
// the option bits passed to Search are the same for both. The cast gives both branches of the
// conditional one pointer type.
void ChooseEngine(TSynEdit& ed, bool regex) {
  ed.SetSearchEngine(regex ? static_cast<editor::TSynEditSearchCustom*>(&RegexEngine()) : &PlainEngine());
}

// The text Find, Replace and Find In Files start with: the selection, else
// the word at the caret.
std::string PresetText(const TSynEdit& ed) {
  std::string text = ed.GetSelText();
  return text.empty() ? ed.WordAtCursor() : text;
}

// After a search: the caret to the selection's start (backwards) or end.
void CaretToSelectionEdge(TSynEdit& ed, bool backwards) {
  ed.SetCaretXY(backwards ? ed.GetBlockBegin() : ed.GetBlockEnd());
}

// Runs a search; the number found, -1 when the engine refused the text
// (an error shown).
int Search(IDialogs& dialogs, TSynEdit& ed, const std::string& text, const std::string& replacement,
           uint8_t options, int* replaced = nullptr) {
  // The count of replacements is passed on only when the search ran to its end, so after a refused
  // text the caller's variable keeps its starting value. Callers test for exactly 0 before they
  // report "not found"; -1 has already shown its own error here.
  int done = 0;
  try {
    int found = ed.SearchReplaceCounted(text, replacement, options, done);
    if (replaced) *replaced = done;
    return found;
  } catch (const std::exception& e) {
    dialogs.ShowError("Invalid search text", platform::AnsiToQString(text), QString::fromLocal8Bit(e.what()));
    return -1;
  }
}

// A bookmark into a page: its own entry, and the editor's mark on the row
// that shows the line (collapsed regions above it hide rows).
void PlaceBookmark(TfrmEditor& page, int line, int number, const std::string& comment, const std::string& file) {
  // A line that already has an entry is left alone. This makes repeated calls harmless, as when
  // ApplyBookmarkMarks goes over the same rows again, but a caller that changes an existing
  // bookmark has to remove the old entry first.
  if (page.Bookmarks().HasLine(line)) return;
  // While this property is true the OnBookmarkChanged handler from SetUpPage returns at once.
  // Without it, the mark set below would be taken for one set by a key and be entered in the
  // page's list and the Bookmarks window a second time.
  page.setProperty("addingBookmark", true);
  page.AddBookmark(line, number, false, comment, file);
  page.SrcEditor->SetBookMark(number, 1, page.SrcEditor->LineToRow(line));
  page.setProperty("addingBookmark", false);
}

void ReportNotFound(IDialogs& dialogs, const std::string& text) {
  QString message = "'" + platform::AnsiToQString(text) + "' was not found";
  dialogs.ShowError("Text not found.", message, message);
}

}  // namespace

// ---- the tools -------------------------------------------------------------------

TEditTools::TEditTools(TfrmMain& main) : QObject(&main), main_(main) {
  setObjectName("EditTools");
  frmSearch = new editor::TfrmSearch(&main);
  frmReplace = new editor::TfrmReplace(&main);
  frmGotoLine = new editor::TfrmGotoLine(&main);
  frmReplaceDlg = new editor::TfrmReplaceDlg(&main);
  frmReplaceDlg->Runner = [&main](QDialog& d) { return RunDialog(main, d); };
  frmFindInFiles = new editor::TfrmFindInFiles(main.Dialogs(), &main);
  frmFindResults = new editor::TfrmFindResults(main.Dialogs(), &main);
  frmFindResults->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  frmFindResults->resize(640, 420);
  frmFindInFiles->Results = frmFindResults;
  frmBookmarks = new editor::TfrmBookmarks;
  frmBookmarks->Runner = [&main](QDialog& d) { return RunDialog(main, d); };
  frmMacroEditor = new editor::TfrmMacroEditor(main.Dialogs());
  // File names are joined to the folder by plain concatenation, so it has to end with a separator.
  const std::string config = main.ConfigFolder();
  SearchOptionsFile = config + "searchoptions.ini";
  ReplaceOptionsFile = config + "replaceoptions.ini";
  FindInFilesFile = config + "findinfiles.ini";
  // Options are read once here. They are written back after an accepted dialog and once more in
  // the destructor, which also keeps changes made without an accepted dialog, such as those Find
  // Next makes.
  frmSearch->RestoreOptions(SearchOptionsFile);
  frmReplace->RestoreOptions(ReplaceOptionsFile);
  frmFindInFiles->RestoreOptions(FindInFilesFile);
  // The per-user folder holds "Macros/".
  frmMacroEditor->BaseFolder = config;
  frmMacroEditor->LoadMacroList();
  // The results window closes with the main window.
  main.installEventFilter(this);
}

// The three dialogs must still exist at this point, since their options are read from them.
// Deleting the results window also takes it off its parent's list of children, so Qt does not
// delete it a second time with the main window.
TEditTools::~TEditTools() {
  frmSearch->StoreOptions(SearchOptionsFile);
  frmReplace->StoreOptions(ReplaceOptionsFile);
  frmFindInFiles->StoreOptions(FindInFilesFile);
  // The results window's worker ends before the window goes.
  delete frmFindResults;
}

// Works out each command's state anew from the active page, the selected rows, the recorder and
// the navigation lists, and keeps nothing between calls. It can therefore be called at any time
// after a change, and it also runs from the window's regular checks.
void TEditTools::UpdateActions() {
  TfrmEditor* page = main_.GetActiveEditor();
  const bool text = IsTextPage(page);
  // Stays null for a picture page or no page, and the conditions below that start from it then
  // come out false.
  TSynEdit* ed = text ? page->SrcEditor : nullptr;
  const bool selection = ed && ed->HasSelection();
  const bool writable = ed && !ed->GetReadOnly();
  // An unknown action name is skipped. An action already in the wanted state is not touched, which
  // matters because this runs often and each real change makes the menus and toolbars update.
  auto set = [this](const char* name, bool enabled) {
    if (QAction* a = main_.Action(name); a && a->isEnabled() != enabled) a->setEnabled(enabled);
  };
  set("actUndo", ed && ed->CanUndo());
  set("actRedo", ed && ed->CanRedo());
  set("actCut", selection && writable);
  set("actCopy", selection);
  set("actPaste", ed && ed->Clipboard && ed->CanPaste(*ed->Clipboard));
  for (const char* name : {"actSelectAll", "actFind", "actFindNext", "actFindPrevious", "actReplace",
                           "actIncrementalSearch", "actGoto", "actDoGotoDelimer", "ActSelectDelimiter",
                           "actIndentCode", "actOutdentCode", "actDoCommentCode", "actDoUncommentCode", "actCodeToHtml"})
    set(name, text);
  set("actFindInterface", page != nullptr);
  // The same two conditions that changeCase tests again before it replaces the text.
  for (const char* name : {"actDoUpperCase", "actDoLowerCase", "actDoTitleCase"}) set(name, selection && writable);
  // Folding needs the keyboard focus in the editor, not just an open text page, so these two go
  // grey while a dock or another window has it.
  const bool focused = ed && ed->hasFocus();
  set("actFoldRegion", focused);
  set("actUnfoldRegion", focused);
  set("actAddBookmark", text);
  // A selected row is not enough: some page must be open too, though it need not be the page the
  // bookmark belongs to.
  const bool row = page && frmBookmarks->SelectedRow() >= 0;
  for (const char* name : {"actEditBookmark", "actRemoveBookmark", "actGotoBookmark"}) set(name, row);
  set("actRemoveAll", frmBookmarks->Rows().Count() > 0);
  // Tag is 1 from the start of a recording until it is stopped, fails to start or its page closes.
  // While it is 1, New, Start, Play and Delete are off; Start and Play would otherwise set the
  // recorder's FileName to another macro in the middle of a recording.
  const bool recording = MacroRecorder.Tag == 1;
  const bool macro = frmMacroEditor->SelectedRow() >= 0;
  set("actNewMacro", !recording);
  set("actStartRecordingMacro", macro && !recording);
  set("actStopRecordingMacro", recording);
  set("actPlayMacro", macro && !recording);
  set("actDeleteMacro", macro && !recording);
  set("actNavigateBack", !main_.NavigationBack().empty());
  set("actNavigateForward", !main_.FNavigationForward.empty());
}

// Safe to call repeatedly: pages_ remembers which pages were done, and the page-change handler,
// the regular check and the jump methods all call it without asking. Picture pages are remembered
// and watched too but get no editor hooks.
void TEditTools::SetUpPage(TfrmEditor* page) {
  if (!page || pages_.contains(page)) return;
  pages_.insert(page);
  page->installEventFilter(this);
  // Forgetting the page matters because a later page can be created at the same address and would
  // then be taken for one already set up. Only the pointer's value is used, as the derived parts
  // of the object are gone when destroyed is sent.
  connect(page, &QObject::destroyed, this, [this, page] {
    pages_.remove(page);
  });
  if (!IsTextPage(page)) return;
  page->ReplacePrompt = frmReplaceDlg;
  const std::string file = page->FileName;
  // Lines inserted or removed in the text move the bookmarks below them, both in the window's rows
  // and in the rows kept for projects that are not active. The file name is read from the page at
  // each call, so a page saved under a new name still finds its rows.
  page->OnBookmarkLinesChanged = [this, page](int first, int delta) {
    frmBookmarks->ShiftLines(page->FileName, first, delta);
    if (main_.FProjectManager) ShiftKeptBookmarks(main_.FProjectManager->Group(), page->FileName, first, delta);
  };
  // A bookmark the editor's keys set or clear enters or leaves the page's
  // own list as well as the Bookmarks window: Add Bookmark then hands out
  // only numbers no key has taken.
  page->OnBookmarkChanged = [this, page](editor::TSynEditMark* mark, bool placed) {
    // Commands that set this property update the page's list and the window themselves; what
    // passes here is a change made from the editor.
    if (!mark || page->property("addingBookmark").toBool()) return;
    if (placed) {
      // A bookmark set by a key has no dialog to ask for a comment, so the text of its line serves
      // as one.
      const std::string text = LineOf(*page->SrcEditor, mark->Line);
      page->AddBookmark(mark->Line, mark->BookmarkNumber, false, text, page->FileName);
      main_.AddBookmarkRow(*page, mark->Line, mark->BookmarkNumber, text);
    } else {
      if (const editor::TBookMark* own = page->Bookmarks().ObjectOfLine(mark->Line);
          own && own->Number == mark->BookmarkNumber)
        page->RemoveBookmark(mark->Line);
      main_.RemoveBookmarkRow(*page, mark->Line);
    }
  };
  // The Bookmarks window may hold rows for this file from before the page was opened, for example
  // loaded with the project. They become marks here, and then the saved caret and folds are
  // fetched. Because both happen once per page, a caret set before this call can be overwritten.
  main_.ApplyBookmarkMarks(page);
  main_.LoadEditorState(page);
}

// Watches the main window and the pages set up by SetUpPage. It acts on events but passes them all
// on to the base class, so nothing is held back from its receiver.
bool TEditTools::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &main_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) {
    // The search is told to stop before its window is hidden, so it does not go on working for a
    // window nobody sees.
    frmFindResults->SetStopRequested(true);
    frmFindResults->hide();
  }
  // A page that closes keeps its caret and folds and leaves the Bookmarks
  // window (the main window marks it "closing" first).
  if (event->type() == QEvent::DynamicPropertyChange) {
    auto* page = qobject_cast<TfrmEditor*>(watched);
    auto* change = static_cast<QDynamicPropertyChangeEvent*>(event);
    // The test for pages_ makes the clean-up run once: the page is taken out of the set first, and
    // setting "closing" again then does nothing.
    if (page && change->propertyName() == "closing" && page->property("closing").toBool() &&
        pages_.contains(page)) {
      pages_.remove(page);
      // A recording into this page's editor ends with it. Tag goes back to 0 as well, since
      // UpdateActions reads Tag and would otherwise leave Start, Play and New switched off.
      if (MacroRecorder.RecordedEditor() == page->SrcEditor) {
        MacroRecorder.StopRecording();
        MacroRecorder.Tag = 0;
      }
      // A page whose file is not on disk, such as a new one never saved, leaves no state behind.
      if (IsTextPage(page) && platform::FileNameExists(QPath(page->FileName))) main_.SaveEditorState(page);
      frmBookmarks->RemoveFileBookmarks(page->FileName);
      UpdateActions();
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- the window's side ----------------------------------------------------------------

void TfrmMain::CreateEditTools() {
  // Set before anything is bound, because the commands below and the bookmark methods reach the
  // dialogs, the recorder and the Bookmarks window through this member.
  FEditTools = new TEditTools(*this);
  TEditTools& t = *FEditTools;
  // The docks keep their places; their contents become the real windows.
  auto dock = [this](const char* name, QWidget* content) {
    if (QDockWidget* d = Panel(name)) {
      // The old content is fetched before setWidget, after which widget() would return the new
      // one. QDockWidget does not delete the widget it gives up, so that is done here.
      QWidget* old = d->widget();
      d->setWidget(content);
      content->installEventFilter(this);
      delete old;
    }
  };
  dock("Bookmarks", t.frmBookmarks);
  dock("Macros", t.frmMacroEditor);
  // The windows' toolbars show pictures only.
  const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
      {"actAddBookmark", QStyle::SP_FileDialogNewFolder}, {"actRemoveBookmark", QStyle::SP_DialogDiscardButton},
      {"actEditBookmark", QStyle::SP_FileDialogDetailedView}, {"actGotoBookmark", QStyle::SP_ArrowForward},
      {"actRemoveAll", QStyle::SP_TrashIcon}, {"actStartRecordingMacro", QStyle::SP_DialogYesButton},
      {"actStopRecordingMacro", QStyle::SP_MediaStop}, {"actPlayMacro", QStyle::SP_MediaPlay},
      {"actNewMacro", QStyle::SP_FileIcon}, {"actDeleteMacro", QStyle::SP_DialogCancelButton}};
  // An action that already has a picture keeps it; the style's standard icons only fill gaps.
  for (const auto& [name, pixmap] : icons)
    if (QAction* a = Action(name); a && a->icon().isNull()) a->setIcon(style()->standardIcon(pixmap));
  t.frmBookmarks->SetActions(Action("actAddBookmark"), Action("actRemoveBookmark"), Action("actEditBookmark"),
                             Action("actGotoBookmark"), Action("actRemoveAll"));
  t.frmMacroEditor->SetActions(Action("actStartRecordingMacro"), Action("actStopRecordingMacro"),
                               Action("actPlayMacro"), Action("actNewMacro"), Action("actDeleteMacro"));
  t.frmFindResults->SetToolbarActions(Action("actFindInFiles"), Action("actFindInFilesAgain"));
  // A search result is selected in the text but not marked as an error line, hence the false.
  t.frmFindResults->OnOpenResult = [this](const std::string& file, int line, int column, int length) {
    SelectSourceText(file, line, false, length, column);
  };
  t.frmBookmarks->OnBookmarkMoved = [this](const editor::TBookMark& mark, int oldLine) {
    // The page's entry and the editor's mark follow the edited row.
    TfrmEditor* page = FindEditorByFileName(QPath(mark.FileName));
    // With the file not open there is no mark or page entry to move, and the changed row in the
    // window is all there is.
    if (!IsTextPage(page)) return;
    page->setProperty("addingBookmark", true);
    // The old entry has to go before PlaceBookmark runs. If only the comment was edited, old and
    // new line are the same, and PlaceBookmark would find the line taken and leave the old comment
    // in place.
    page->RemoveBookmark(oldLine);
    page->SrcEditor->ClearBookMark(mark.Number);
    page->setProperty("addingBookmark", false);
    PlaceBookmark(*page, mark.Line, mark.Number, mark.Comment, mark.FileName);
  };
  connect(t.frmBookmarks->ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { FEditTools->UpdateActions(); });
  connect(t.frmMacroEditor->JvListView1, &QListWidget::itemSelectionChanged, this,
          [this] { FEditTools->UpdateActions(); });

  auto page = [this]() -> TfrmEditor* {
    TfrmEditor* p = GetActiveEditor();
    return IsTextPage(p) ? p : nullptr;
  };
  // Wraps a command that needs a text page. The page is looked up each time the action fires, not
  // when it is bound, and without one nothing happens. The lambda holds copies of page and run
  // because it outlives this function. Afterwards the action states are brought up to date.
  auto withEditor = [this, page](const char* name, std::function<void(TfrmEditor&, TSynEdit&)> run) {
    Bind(name, [this, page, run] {
      if (TfrmEditor* p = page()) {
        run(*p, *p->SrcEditor);
        FEditTools->UpdateActions();
        UpdatePageActions();
      }
    });
  };

  // ---- clipboard and undo ----
  withEditor("actUndo", [](TfrmEditor&, TSynEdit& ed) { ed.Undo(); });
  withEditor("actRedo", [](TfrmEditor&, TSynEdit& ed) { ed.Redo(); });
  // The editor's clipboard can be absent, so cut, copy and paste each test the pointer before
  // using it.
  withEditor("actCut", [](TfrmEditor&, TSynEdit& ed) {
    if (ed.Clipboard) ed.CutToClipboard(*ed.Clipboard);
  });
  withEditor("actCopy", [](TfrmEditor&, TSynEdit& ed) {
    if (ed.Clipboard) ed.CopyToClipboard(*ed.Clipboard);
  });
  withEditor("actPaste", [](TfrmEditor&, TSynEdit& ed) {
    if (ed.Clipboard) ed.PasteFromClipboard(*ed.Clipboard);
  });
  // Replacing the selection with empty text deletes it. Nothing is deleted without a selection,
  // and the read-only test keeps the command from changing a protected text.
  withEditor("actDelete", [](TfrmEditor&, TSynEdit& ed) {
    if (ed.HasSelection() && !ed.GetReadOnly()) ed.SetSelText("");
  });
  withEditor("actSelectAll", [](TfrmEditor&, TSynEdit& ed) { ed.SelectAll(); });

  // ---- find and replace ----
  withEditor("actFind", [this](TfrmEditor&, TSynEdit& ed) {
    editor::TfrmSearch& dlg = *FEditTools->frmSearch;
    dlg.SetSearchText(PresetText(ed));
    if (RunDialog(*this, dlg) != QDialog::Accepted) return;
    // Options are stored only after the dialog was accepted, so a cancelled one returns before
    // this.
    dlg.StoreOptions(FEditTools->SearchOptionsFile);
    ChooseEngine(ed, dlg.RegularExpression());
    const std::string text = dlg.SearchText();
    const bool backwards = dlg.Options & editor::ssoBackwards;
    // Three outcomes: a match needs nothing more here, 0 reports the text as not found, and -1 was
    // already reported by Search.
    if (Search(*FDialogs, ed, text, "", dlg.Options) == 0) {
      CaretToSelectionEdge(ed, backwards);
      ReportNotFound(*FDialogs, text);
    }
  });
  // Shared by Find Next and Find Previous. It takes text and options from the Find dialog without
  // showing it, and unlike Find it says nothing when no further match exists.
  auto searchAgain = [this](TfrmEditor& p, TSynEdit& ed, bool previous) {
    editor::TfrmSearch& dlg = *FEditTools->frmSearch;
    // During an incremental search the two directions differ. Previous puts the caret at the start
    // of the match and stays in the mode; Next, further down, leaves the mode and carries its text
    // over into an ordinary search.
    if (p.IncrementalSearch && previous) {
      const std::string text = p.IncrementalText;
      ed.SetCaretXY(ed.GetBlockBegin());
      p.FindIncrementalNext(text);
      return;
    }
    std::string text = dlg.SearchText();
    if (p.IncrementalSearch) {
      text = p.IncrementalText;
      p.SetIncrementalSearch(false);
    }
    // A repeated search has to go on from the caret. With the entire-scope bit still set it would
    // begin at the edge of the text and find the same match each time. The complement is an int,
    // so it is cast back to the options' byte.
    dlg.Options &= static_cast<uint8_t>(~editor::ssoEntireScope);
    if (previous) dlg.Options |= editor::ssoBackwards;
    // If the dialog has no text, the first entry of its history is searched for.
    if (text.empty() && !dlg.History().empty()) text = dlg.History().front();
    ChooseEngine(ed, dlg.RegularExpression());
    const bool backwards = dlg.Options & editor::ssoBackwards;
    // The search goes on from the far side of the last match in its
    // direction, so a change of direction does not find that match again.
    if (ed.HasSelection()) {
      // For a match from column 5 to 8 the search goes on from 8 forwards and from 5 backwards.
      // The block itself is passed on unchanged, so only the caret moves and the match stays
      // selected until the search decides.
      editor::TBufferCoord from = backwards ? ed.GetBlockBegin() : ed.GetBlockEnd();
      ed.SetCaretAndBlock(from, ed.GetBlockBegin(), ed.GetBlockEnd());
    }
    if (Search(*FDialogs, ed, text, "", dlg.Options) == 0) {
      if (previous) {
        // Nothing further was found going back: caret and both block ends are set to the start of
        // the last match, which removes the selection.
        editor::TBufferCoord start = ed.GetBlockBegin();
        ed.SetCaretAndBlock(start, start, start);
      } else {
        CaretToSelectionEdge(ed, backwards);
      }
    }
  };
  withEditor("actFindNext", [searchAgain](TfrmEditor& p, TSynEdit& ed) { searchAgain(p, ed, false); });
  withEditor("actFindPrevious", [searchAgain](TfrmEditor& p, TSynEdit& ed) { searchAgain(p, ed, true); });
  withEditor("actReplace", [this](TfrmEditor& p, TSynEdit& ed) {
    editor::TfrmReplace& dlg = *FEditTools->frmReplace;
    dlg.SetSearchText(PresetText(ed));
    // The caret's position goes through three systems, from buffer to display column and row, then
    // to pixels in the viewport, then to the screen. The dialog is put one line height lower, so
    // that the caret's own line stays visible above it.
    QPoint caret = ed.viewport()->mapToGlobal(ed.RowColumnToPixels(ed.BufferToDisplayPos(ed.GetCaretXY())));
    dlg.move(caret.x(), caret.y() + ed.LineHeight());
    if (RunDialog(*this, dlg) != QDialog::Accepted) return;
    dlg.StoreOptions(FEditTools->ReplaceOptionsFile);
    ChooseEngine(ed, dlg.RegularExpression());
    const std::string text = dlg.SearchText(), replacement = dlg.ReplaceText();
    const bool backwards = dlg.Options & editor::ssoBackwards;
    // Both fields are set before the search because the page's prompt comes up while it runs.
    // Resetting the last action to raCancel keeps a Replace All from an earlier run from being
    // taken for this one's answer in the test below.
    p.ReplaceBackwards = backwards;
    p.LastReplaceAction = editor::raCancel;
    int replaced = 0;
    int found = Search(*FDialogs, ed, text, replacement, dlg.Options, &replaced);
    if (found > 0) {
      if (p.LastReplaceAction == editor::raReplaceAll) {
        // After the last replaced text, or at its start going backwards.
        editor::TBufferCoord at = ed.GetCaretXY();
        // Going backwards the caret is moved from the end of the new text to its start by
        // subtracting the length. With "abcd" ending at column 9 it goes to 9 - 4 = 5. A
        // replacement with a line break is left out, since its length says nothing about the
        // column on its last line.
        if (backwards && replacement.find_first_of("\r\n") == std::string::npos)
          at.Char = std::max(1, at.Char - static_cast<int>(replacement.size()));
        ed.SetCaretXY(at);
      }
      FEditTools->frmReplaceDlg->ShowSummaryAt(
          "Search finished.", QString("Found %1, replaced %2 instances.").arg(found).arg(replaced), false,
          p.ReplacePromptTop, p.ReplacePromptLeft);
    } else if (found == 0) {
      ReportNotFound(*FDialogs, text);
    }
    CaretToSelectionEdge(ed, backwards);
  });
  withEditor("actIncrementalSearch", [](TfrmEditor& p, TSynEdit&) { p.SetIncrementalSearch(!p.IncrementalSearch); });

  // ---- find in files ----
  auto runFindInFiles = [this] {
    editor::TfrmFindInFiles& dlg = *FEditTools->frmFindInFiles;
    editor::TfrmFindResults& results = *FEditTools->frmFindResults;
    results.SearchText = dlg.TextToFind();
    editor::TFindJob job;
    // Choice 0 searches the active page's file, choice 1 the files of all open pages, and any
    // other value lets the dialog build the job from its folder settings. Without an active page
    // choice 0 returns before the results window is shown.
    switch (dlg.WhereToSearch()) {
      case 0: {
        TfrmEditor* p = GetActiveEditor();
        if (!p) return;
        job.Settings = dlg.Settings();
        job.Files.push_back(p->FileName);
        break;
      }
      case 1:
        job.Settings = dlg.Settings();
        for (const TOpenEditor& e : std::as_const(FOpenEditors)) job.Files.push_back(e.Page->FileName);
        break;
      default: job = dlg.FolderJob(); break;
    }
    // The first time it shows, the window stands over the editor's lower
    // part.
    if (!results.property("placed").toBool()) {
      results.setProperty("placed", true);
      // For a main window at 100, 50 with a size of 1200 by 800, the results go to 400, 450. The
      // property makes this happen once, so a place the user gives the window later is kept.
      const QRect frame = geometry();
      results.move(frame.left() + frame.width() / 4, frame.top() + frame.height() / 2);
    }
    results.show();
    // The job is moved into the search and must not be used after this line. The callback may run
    // after this function has ended; it refers to the results window itself, not to a local. The
    // first result becomes current only if the search was not stopped.
    results.StartSearch(std::move(job), [&results](bool stopped) {
      if (!stopped && results.ResultCount() > 0) results.SearchResults->setCurrentItem(results.SearchResults->topLevelItem(0));
    });
  };
  Bind("actFindInFiles", [this, runFindInFiles] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    editor::TfrmFindInFiles& dlg = *FEditTools->frmFindInFiles;
    if (TfrmEditor* p = GetActiveEditor(); IsTextPage(p)) dlg.SetTextToFind(PresetText(*p->SrcEditor));
    FEditTools->frmFindResults->ClearResults();
    QApplication::restoreOverrideCursor();
    // kFindRetry asks for the dialog again. It is the same object each time, so what was typed is
    // still in it, and the loop ends with any other result.
    int result;
    do {
      result = RunDialog(*this, dlg);
    } while (result == editor::kFindRetry);
    if (result != QDialog::Accepted) return;
    dlg.StoreOptions(FEditTools->FindInFilesFile);
    runFindInFiles();
  });
  // Runs the search with whatever the dialog holds at the moment, without showing it. Old results
  // are cleared first, as the command with the dialog does.
  Bind("actFindInFilesAgain", [this, runFindInFiles] {
    FEditTools->frmFindResults->ClearResults();
    runFindInFiles();
  });

  // ---- go to line, delimiters, indenting, comments, case, folding ----
  withEditor("actGoto", [this](TfrmEditor& p, TSynEdit& ed) {
    editor::TfrmGotoLine& dlg = *FEditTools->frmGotoLine;
    dlg.SetMaximum(ed.Lines().Count());
    if (RunDialog(*this, dlg) != QDialog::Accepted) return;
    // The place left is recorded before the jump, so that Navigate Back returns to it. Mind the
    // order of the fields: a navigation point is file, column, line, while GotoFilePosition takes
    // file, line, column.
    PushNavigationPoint({p.FileName, ed.GetCaretXY().Char, CaretLineOf(ed)}, true);
    GotoFilePosition(p.FileName, dlg.Line(), 1);
  });
  withEditor("actDoGotoDelimer", [](TfrmEditor& p, TSynEdit& ed) {
    p.GotoMatchingDelimiter();
    ed.setFocus();
    ed.ScrollCaretIntoViewEx(false);
  });
  withEditor("ActSelectDelimiter", [](TfrmEditor& p, TSynEdit&) { p.SelectDelimitedBlock(); });
  for (const char* name : {"actIndentCode", "actIncreaseIndent"})
    withEditor(name, [](TfrmEditor& p, TSynEdit&) { p.IndentCode(); });
  for (const char* name : {"actOutdentCode", "actDecreaseIndent"})
    withEditor(name, [](TfrmEditor& p, TSynEdit&) { p.OutdentCode(); });
  withEditor("actDoCommentCode", [](TfrmEditor& p, TSynEdit&) { p.CommentCode(); });
  withEditor("actDoUncommentCode", [](TfrmEditor& p, TSynEdit&) { p.UncommentCode(); });
  // The undo block makes the change of case one step for Undo. The conversion works on the whole
  // selected text at once, line breaks included.
  auto changeCase = [](TSynEdit& ed, std::string (*convert)(std::string_view)) {
    if (ed.GetReadOnly() || !ed.HasSelection()) return;
    std::string text = ed.GetSelText();
    ed.BeginUndoBlock();
    ed.SetSelText(convert(text));
    ed.EndUndoBlock();
  };
  withEditor("actDoUpperCase", [changeCase](TfrmEditor&, TSynEdit& ed) { changeCase(ed, editor::AsciiUpperCase); });
  withEditor("actDoLowerCase", [changeCase](TfrmEditor&, TSynEdit& ed) { changeCase(ed, editor::AsciiLowerCase); });
  withEditor("actDoTitleCase", [changeCase](TfrmEditor&, TSynEdit& ed) { changeCase(ed, editor::AsciiTitleCase); });
  // Works on the first usable region in the editor's list that contains the caret's line. If that
  // region is already in the wanted state nothing changes, and no other region is tried because
  // the loop ends either way.
  auto fold = [](TSynEdit& ed, bool collapse) {
    const int line = CaretLineOf(ed);
    for (editor::TFoldRegion* r : ed.FoldRegions()) {
      if (!r->IsUsable() || line < r->StartLine || line > r->EndLine) continue;
      if (r->Collapsed != collapse) {
        editor::TBufferCoord caret = ed.GetCaretXY();
        const int caretLine = ed.RowToLine(caret.Line);
        r->Collapsed = collapse;
        // The caret keeps its line, or goes to the region's first line
        // when the region hides it.
        const int target = collapse && caretLine > r->StartLine ? r->StartLine : caretLine;
        // LineToRow is asked after the change, so the row fits the new folding.
        ed.SetCaretXY({collapse && caretLine > r->StartLine ? 1 : caret.Char, ed.LineToRow(target)});
        ed.viewport()->update();
      }
      break;
    }
  };
  Bind("actFoldRegion", [this, page, fold] {
    if (TfrmEditor* p = page()) fold(*p->SrcEditor, true);
  });
  Bind("actUnfoldRegion", [this, page, fold] {
    if (TfrmEditor* p = page()) fold(*p->SrcEditor, false);
  });

  // Find Interface/Implementation: from a routine's body to its declaration
  // in the module's interface, and back.
  withEditor("actFindInterface", [this](TfrmEditor& p, TSynEdit& ed) {
    // A page without a parser or a code explorer has no routine list to search, and the command
    // then does nothing.
    editor::TNoEmitCompilerQPQB* parser = p.Parser() ? p.Parser()->Compiler() : nullptr;
    if (!parser || !p.tvCodeExplorer) return;
    std::vector<TSymbol*> routines, declarations;
    for (const insight::TExplorerGroup& g : insight::ExplorerGroupsOf(p.tvCodeExplorer->model()))
      if (platform::AnsiSameText(g.Text, "Functions"))
        for (const insight::TExplorerNode& n : g.Nodes) routines.push_back(n.Symbol);
    if (const qb::TMyHashedStringList* list = parser->InterfaceRoutines.get())
      for (int32_t i = 0; i < list->Count(); ++i) declarations.push_back(static_cast<TSymbol*>(list->Objects(i)));
    // The bodies come from the explorer's "Functions" group and the declarations from the parser's
    // interface list, which may be missing and then leaves that side empty. The caret's buffer
    // line decides where the jump starts from.
    const insight::TPartnerJump jump = insight::FindPartnerJump(routines, declarations, CaretLineOf(ed));
    if (!jump.Found) return;
    // The parse names files without folder: the page's own, or a unit
    // found in the project's search paths.
    std::string file = jump.FileName;
    // An empty name, or one equal to the page's own with folders left off, means this page. Any
    // other relative name is looked up in the active project's search paths. An absolute name, or
    // one not found there, is used as it stands.
    if (file.empty() || platform::AnsiSameText(platform::ExtractFileName(file), platform::ExtractFileName(p.FileName)))
      file = p.FileName;
    else if (std::string found = file; GetActiveProject() && !fs::path(file).is_absolute() &&
                                       GetActiveProject()->FindInSearchPaths(found, false) && !found.empty())
      file = found;
    GotoFilePosition(file, jump.Line, 1);
  });

  // Export Code To HTML: the page's text with its highlighter's colours,
  // beside the source with the extension ".html", then opened.
  withEditor("actCodeToHtml", [this](TfrmEditor& p, TSynEdit& ed) {
    // Left out because the page's own file would usually be the target: replacing the extension of
    // an ".html" file with ".html" gives the same name, and the export would overwrite its source.
    if (p.HighlighterKind() == editor::THighlighterKind::Html) return;
    std::vector<std::string> lines;
    for (int i = 0; i < ed.Lines().Count(); ++i) lines.push_back(ed.Lines().Get(i));
    const std::string html = editor::ExportToHtml(ed.Highlighter(), lines, p.FileName);
    // For example "/work/demo.txt" is exported to "/work/demo.html", replacing a file of that name
    // if there is one.
    const std::string target = fs::path(p.FileName).replace_extension(".html").string();
    QString reason;
    if (!platform::WriteBytesReplacing(QPath(target), QByteArray::fromStdString(html), &reason)) {
      FDialogs->ShowError("Export failed", "Can not write \"" + QPath(target) + "\"", reason);
      return;
    }
    if (platform::FileNameExists(QPath(target))) OpenFile(QPath(target));
  });

  // ---- bookmarks ----
  withEditor("actAddBookmark", [this](TfrmEditor& p, TSynEdit& ed) {
    editor::TfrmAddBookmarkDlg& dlg = *FEditTools->frmBookmarks->Dialog;
    // Every line, the last one too, can take a bookmark.
    dlg.AdvSpinEdit1->setMaximum(std::max(1, ed.Lines().Count()));
    dlg.AdvSpinEdit1->setValue(CaretLineOf(ed));
    dlg.AdvEdit1->setText(platform::AnsiToQString(LineOf(ed, CaretLineOf(ed))));
    if (RunDialog(*this, dlg) != QDialog::Accepted) return;
    // The page's list holds the numbers in use, counted per file and not over the whole Bookmarks
    // window. A negative answer means that none is free, and nothing has been changed yet at that
    // point.
    std::vector<int> used;
    for (int i = 0; i < p.Bookmarks().Count(); ++i) used.push_back(p.Bookmarks().Object(i)->Number);
    const int number = editor::FreeBookmarkNumber(used);
    if (number < 0) {
      FDialogs->ShowError("Bookmark not added", "All ten bookmarks of this file are in use.", "");
      return;
    }
    // The user may have chosen another line in the dialog, so the line is read back from it and
    // not taken from the caret.
    const int line = dlg.AdvSpinEdit1->value();
    const std::string comment = platform::QStringToAnsi(dlg.AdvEdit1->text());
    PlaceBookmark(p, line, number, comment, p.FileName);
    AddBookmarkRow(p, line, number, comment);
  });
  auto selectedRow = [this]() -> const editor::TBookMark* {
    // The result points into the window's own rows. It is null without a selection and must not be
    // used after a row was added or removed.
    int row = FEditTools->frmBookmarks->SelectedRow();
    return row < 0 ? nullptr : &FEditTools->frmBookmarks->Rows().Row(row);
  };
  Bind("actEditBookmark", [this, selectedRow] {
    const editor::TBookMark* mark = selectedRow();
    TfrmEditor* p = mark ? FindEditorByFileName(QPath(mark->FileName)) : nullptr;
    if (!IsTextPage(p)) return;
    // The dialog changes the window's row; the page's entry and the editor's mark follow through
    // OnBookmarkMoved, set above.
    FEditTools->frmBookmarks->EditSelectedBookmark(CaretLineOf(*p->SrcEditor), mark->FileName);
  });
  Bind("actRemoveBookmark", [this, selectedRow] {
    const editor::TBookMark* mark = selectedRow();
    TfrmEditor* p = mark ? FindEditorByFileName(QPath(mark->FileName)) : nullptr;
    if (!IsTextPage(p)) return;
    // The page's side goes first because mark points at the selected row, which
    // RemoveSelectedBookmark takes away. The property keeps the cleared mark from reaching the
    // OnBookmarkChanged handler, which would remove the row while it is still needed here.
    p->setProperty("addingBookmark", true);
    p->SrcEditor->ClearBookMark(mark->Number);
    p->RemoveBookmark(mark->Line);
    p->setProperty("addingBookmark", false);
    FEditTools->frmBookmarks->RemoveSelectedBookmark();
    FEditTools->UpdateActions();
  });
  Bind("actGotoBookmark", [this, selectedRow] {
    const editor::TBookMark* mark = selectedRow();
    if (!mark) return;
    // A copy, because the jump may open a file, and the rows the pointer leads into may change on
    // the way.
    const editor::TBookMark target = *mark;
    if (TfrmEditor* p = GetActiveEditor(); IsTextPage(p))
      PushNavigationPoint({p->FileName, p->SrcEditor->GetCaretXY().Char, CaretLineOf(*p->SrcEditor)}, true);
    GotoFilePosition(target.FileName, target.Line, 1);
  });
  Bind("actRemoveAll", [this] {
    editor::TfrmBookmarks& window = *FEditTools->frmBookmarks;
    // Rows of files that are not open go too, so the command always ends
    // with an empty window.
    while (window.Rows().Count() > 0) {
      // Copied before its row is removed, as the file, line and number are still needed for the
      // page. Taking row 0 away in each pass is also what ends the loop.
      const editor::TBookMark mark = window.Rows().Row(0);
      window.RemoveRow(0);
      if (TfrmEditor* p = FindEditorByFileName(QPath(mark.FileName)); IsTextPage(p)) {
        p->setProperty("addingBookmark", true);
        p->RemoveBookmark(mark.Line);
        p->SrcEditor->ClearBookMark(mark.Number);
        p->setProperty("addingBookmark", false);
      }
    }
    FEditTools->UpdateActions();
  });

  // ---- macros ----
  Bind("actNewMacro", [this] {
    editor::TfrmMacroEditor& list = *FEditTools->frmMacroEditor;
    list.AddMacro(editor::NewMacroName(list.Names()));
    // The new macro is appended and becomes the current row, so that Start Recording applies to it
    // without another click.
    list.JvListView1->setCurrentRow(list.JvListView1->count() - 1);
    FEditTools->UpdateActions();
  });
  Bind("actStartRecordingMacro", [this] {
    editor::TfrmMacroEditor& list = *FEditTools->frmMacroEditor;
    editor::TMacroRecorder& recorder = FEditTools->MacroRecorder;
    TfrmEditor* p = GetActiveEditor();
    if (list.SelectedRow() < 0 || !IsTextPage(p)) return;
    recorder.FileName = list.MacroFile(list.SelectedName());
    // Set ahead of StartRecording and taken back if that fails, so Tag is 1 afterwards only for a
    // recording that really runs.
    recorder.Tag = 1;
    std::string reason;
    if (!recorder.StartRecording(*p->SrcEditor, reason)) {
      // Nothing would be kept of the recording: it does not start, and the
      // user hears why.
      recorder.Tag = 0;
      FDialogs->ShowError("Macro not recorded", "Can not write \"" + QPath(recorder.FileName) + "\"",
                          QString::fromLocal8Bit(reason.c_str()));
    }
    // The keys to be recorded are typed in the editor, while the command may have been given from
    // the Macros dock.
    p->SrcEditor->setFocus();
    FEditTools->UpdateActions();
  });
  Bind("actStopRecordingMacro", [this] {
    editor::TMacroRecorder& recorder = FEditTools->MacroRecorder;
    // StopRecording is called only while Tag says a recording runs. If it returns false, the
    // macro's file could not be written. Tag is cleared in both cases, so the commands become
    // available again.
    if (recorder.Tag == 1 && !recorder.StopRecording())
      FDialogs->ShowError("Macro not saved", "Can not write \"" + QPath(recorder.FileName) + "\"", "");
    recorder.Tag = 0;
    FEditTools->UpdateActions();
  });
  Bind("actPlayMacro", [this] {
    editor::TfrmMacroEditor& list = *FEditTools->frmMacroEditor;
    TfrmEditor* p = GetActiveEditor();
    if (list.SelectedRow() < 0 || !IsTextPage(p)) return;
    editor::TMacroRecorder& recorder = FEditTools->MacroRecorder;
    // Playing uses the same recorder and the same FileName as recording, which is why the two must
    // not overlap.
    recorder.FileName = list.MacroFile(list.SelectedName());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    p->SrcEditor->setFocus();
    std::string error;
    bool played = recorder.Play(*p->SrcEditor, error);
    // The wait cursor is taken off before the error is shown, or it would stay over the message
    // box.
    QApplication::restoreOverrideCursor();
    if (!played) FDialogs->ShowError("Macro not played", TextForWindow(error), "");
    FEditTools->UpdateActions();
    UpdatePageActions();
  });
  Bind("actDeleteMacro", [this] {
    editor::TfrmMacroEditor& list = *FEditTools->frmMacroEditor;
    if (list.SelectedRow() < 0) return;
    const QString name = "\"" + QPath(list.SelectedName()) + "\"";
    if (FDialogs->ConfirmYesNo("Delete " + name + "?", "Do you want to delete " + name + "?",
                               "You are trying to delete existing macro. If you choose \"Yes\", the macro will be "
                               "permanently deleted. Choose \"No\" to keep the macro.") != idYes)
      return;
    // This overload does not throw, and a file that is not there is no error to it, so the macro
    // leaves the list in any case. The name is read from the selection, so the file has to go
    // before the row.
    std::error_code error;
    fs::remove(list.MacroFile(list.SelectedName()), error);
    list.RemoveSelected();
    FEditTools->UpdateActions();
  });

  // ---- navigation ----
  auto here = [this]() -> std::optional<TNavigationDesc> {
    // No value when the active page is not a text page; the navigation commands then move without
    // recording a place to return to.
    TfrmEditor* p = GetActiveEditor();
    if (!IsTextPage(p)) return std::nullopt;
    return TNavigationDesc{p->FileName, p->SrcEditor->GetCaretXY().Char, CaretLineOf(*p->SrcEditor)};
  };
  Bind("actNavigateBack", [this, here] {
    // The point is taken off one list and the present place put on the other. With A and B in the
    // back list and the caret at C, Back goes to B, leaves A and puts C in the forward list.
    // Forward then returns to C and puts B back.
    if (FNavigationBack.empty()) return;
    TNavigationDesc point = FNavigationBack.back();
    FNavigationBack.pop_back();
    if (auto current = here()) FNavigationForward.push_back(*current);
    GotoFilePosition(point.FileName, point.Line, point.Column);
    FEditTools->UpdateActions();
  });
  Bind("actNavigateForward", [this, here] {
    if (FNavigationForward.empty()) return;
    TNavigationDesc point = FNavigationForward.back();
    FNavigationForward.pop_back();
    if (auto current = here()) FNavigationBack.push_back(*current);
    GotoFilePosition(point.FileName, point.Line, point.Column);
    FEditTools->UpdateActions();
  });

  // A project's bookmarks load when it becomes active and are written when
  // it is saved; its folder joins the find-in-files paths. Only the active
  // project's file is written: the window holds that project's entries.
  auto activated = FProjectManager->OnActiveProjectChanged;
  // The handler that was there before is kept and called first. LoadBookmarks empties the window,
  // so whatever the earlier handler does with the former project's rows has to happen before it.
  // With no project left, the call just empties the window.
  FProjectManager->OnActiveProjectChanged = [this, activated](TIdeProject* project) {
    if (activated) activated(project);
    if (project)
      FEditTools->frmFindInFiles->AddSearchPath(fs::path(project->FileName).parent_path().string() + "/");
    LoadBookmarks();
  };
  auto saved = FProjectManager->OnAfterSave;
  FProjectManager->OnAfterSave = [this, saved](TIdeProject* project) {
    if (saved) saved(project);
    if (project && project == GetActiveProject())
      SaveBookmarks(editor::ProjectSideFile(project->FileName, ".bmk"));
  };
  auto closing = FProjectManager->OnCloseOneProject;
  FProjectManager->OnCloseOneProject = [this, closing](TIdeProject* project) {
    // Remembered in order to see whether the close changed the active project. Closing a project
    // in the background leaves the window's rows alone; a change of active project, or none left,
    // loads them anew.
    TIdeProject* before = GetActiveProject();
    if (closing) closing(project);
    if (GetActiveProject() != before || !GetActiveProject()) LoadBookmarks();
    // The forward places are dropped with any project that closes, while the list for going back
    // is kept.
    FNavigationForward.clear();
  };

  // The pages: set up when first shown; the commands' states follow the
  // window's timer and the page changes.
  auto pageChanged = EditorContainer->OnPageChanged;
  // Goes over all open pages and not just the one shown, which costs little because SetUpPage
  // skips those already done.
  EditorContainer->OnPageChanged = [this, pageChanged](QWidget* w) {
    if (pageChanged) pageChanged(w);
    for (const TOpenEditor& e : std::as_const(FOpenEditors)) FEditTools->SetUpPage(e.Page);
    FEditTools->UpdateActions();
  };
  // Catches pages that were opened without a page change and keeps the action states current when
  // caret, selection or focus changed without a command.
  OutputFileChecks.push_back([this] {
    for (const TOpenEditor& e : std::as_const(FOpenEditors)) FEditTools->SetUpPage(e.Page);
    FEditTools->UpdateActions();
  });
  FEditTools->UpdateActions();
}

void TfrmMain::PushNavigationPoint(const TNavigationDesc& point, bool toBack) {
  (toBack ? FNavigationBack : FNavigationForward).push_back(point);
}

void TfrmMain::GotoFilePosition(const std::string& fileName, int line, int column) {
  // Jumps work only while this is exactly 1; with any other value the method returns without
  // touching a page.
  if (FNavigationEnabled != 1) return;
  std::string name = fileName;
  // An empty name stands for the active page's file.
  if (name.empty()) {
    TfrmEditor* active = GetActiveEditor();
    if (!active) return;
    name = active->FileName;
  }
  TfrmEditor* p = FindEditorByFileName(QPath(name));
  // A file that is not open is opened if it exists. OpenFile returns 0 on success, and the new
  // page is then taken to be the active one. If that fails, p stays null and the test below ends
  // the jump.
  if (!p && platform::FileNameExists(QPath(name)) && OpenFile(QPath(name)) == 0) p = GetActiveEditor();
  if (!IsTextPage(p)) return;
  if (p != GetActiveEditor()) ActivateEditor(FOpenEditors[IndexOfEditor(QPath(p->FileName))].Name, false);
  // Has to come before the caret moves. For a page not yet set up this loads the saved caret,
  // which would otherwise replace the place just jumped to.
  FEditTools->SetUpPage(p);
  TSynEdit& ed = *p->SrcEditor;
  ed.GotoLineAndCenter(line);
  // The line was reached above; this changes the column alone. The row is read back from the caret
  // because with folded regions above, row and buffer line differ. A column of 0 or less becomes
  // 1.
  ed.SetCaretXY({std::max(1, column), ed.GetCaretXY().Line});
  ed.setFocus();
  ed.ScrollCaretIntoViewEx(false);
  FEditTools->UpdateActions();
}

// Like GotoFilePosition, but it selects length characters from the column and can mark the line as
// an error. It records no navigation point itself.
void TfrmMain::SelectSourceText(const std::string& fileName, int line, bool markLine, int length, int column) {
  if (FNavigationEnabled != 1) return;
  std::string name = fileName;
  if (name.empty()) {
    TfrmEditor* active = GetActiveEditor();
    if (!active) return;
    name = active->FileName;
  }
  TfrmEditor* p = FindEditorByFileName(QPath(name));
  if (!p && platform::FileNameExists(QPath(name)) && OpenFile(QPath(name)) == 0) p = FindEditorByFileName(QPath(name));
  if (!IsTextPage(p)) return;
  TSynEdit& ed = *p->SrcEditor;
  ed.ClearSelection();
  if (markLine) p->SetErrorLine(line);
  if (p != GetActiveEditor()) ActivateEditor(FOpenEditors[IndexOfEditor(QPath(p->FileName))].Name, false);
  // As in GotoFilePosition, set up before the caret moves, since the setup may restore a saved
  // caret.
  FEditTools->SetUpPage(p);
  ed.GotoLineAndCenter(line);
  const int row = ed.GetCaretXY().Line;
  // Measured on the line the caret really reached, which need not be the one asked for if that
  // lies outside the text.
  const int lineLength = static_cast<int>(LineOf(ed, CaretLineOf(ed)).size());
  // On a line of 10 characters, column 5 with length 3 selects from 5 to 8 and leaves the caret at
  // 8. Column 40 is cut to 10 and column 0 raised to 1. On an empty line the start is always 1,
  // and a negative length selects nothing.
  const int from = std::min(std::max(1, column), std::max(1, lineLength));
  const editor::TBufferCoord start{from, row}, end{from + std::max(0, length), row};
  ed.SetCaretAndBlock(end, start, end);
  ed.setFocus();
  ed.ScrollCaretIntoViewEx(false);
}

// ---- bookmarks and state files --------------------------------------------------

int TfrmMain::SaveBookmarks(const std::string& fileName, const std::vector<editor::TBookMark>* rows) {
  // Returns -1 when there was nothing to attempt, and 0 otherwise, even after an error was shown,
  // so the result does not tell whether the file was written. When rows is given, it is written in
  // place of the window's rows.
  if (!FEditTools || fileName.empty()) return -1;
  std::error_code error;
  fs::path folder = fs::path(fileName).parent_path();
  // A name without a folder passes this test and is written relative to the current directory.
  if (!folder.empty() && !fs::is_directory(folder, error)) {
    FDialogs->ShowError("Bookmarks not saved",
                        "Could not save bookmarks. Project directory renamed or does not exists.", "");
    return 0;
  }
  if (!editor::SaveBookmarkFile(fileName, rows ? *rows : FEditTools->frmBookmarks->Rows().Rows()))
    FDialogs->ShowError("Bookmarks not saved", "Could not save bookmarks to \"" + QPath(fileName) + "\".",
                        "The file could not be written; it is left as it was.");
  return 0;
}

int TfrmMain::LoadBookmarks() {
  // Returns 0 when the active project has bookmarks to show and -1 in all other cases. The window
  // is emptied before the project is looked up, so no rows of a former project remain if there is
  // none now.
  if (!FEditTools) return -1;
  editor::TfrmBookmarks& window = *FEditTools->frmBookmarks;
  window.ClearBookmarks();
  TIdeProject* project = GetActiveProject();
  if (!project) return -1;
  // A project that was active before: its rows as they were when it gave
  // way (its file was not written since).
  if (const TKeptProjectWindows* kept = KeptWindowsOf(project); kept && kept->Bookmarks) {
    // Kept rows are preferred to the file because they can be newer than it. The marks are then
    // set in pages already open; pages opened later get theirs from SetUpPage.
    window.AddLoadedRows(kept->Bookmarks->Rows());
    for (const TOpenEditor& e : std::as_const(FOpenEditors)) ApplyBookmarkMarks(e.Page);
    FEditTools->UpdateActions();
    return kept->Bookmarks->Count() > 0 ? 0 : -1;
  }
  auto loaded = editor::LoadBookmarkFile(editor::ProjectSideFile(project->FileName, ".bmk"));
  if (!loaded.Exists) return -1;
  // Rows that could be read are shown even if the file also reported an error, and the message
  // comes after them.
  window.AddLoadedRows(loaded.Items);
  if (!loaded.Error.empty())
    FDialogs->ShowError("Bookmarks not loaded", TextForWindow(loaded.Error), "");
  for (const TOpenEditor& e : std::as_const(FOpenEditors)) ApplyBookmarkMarks(e.Page);
  FEditTools->UpdateActions();
  return loaded.Items.empty() ? -1 : 0;
}

// Each bookmark row lives in one place: with the kept rows if the file belongs to a project that
// is not active, else in the Bookmarks window. Removal makes the same choice, so both must go on
// asking KeptBookmarksOfFile.
void TfrmMain::AddBookmarkRow(const TfrmEditor& page, int line, int number, const std::string& comment) {
  if (editor::TBookmarkRows* kept = KeptBookmarksOfFile(page.FileName))
    kept->Add(line, number, comment, page.FileName);
  else
    FEditTools->frmBookmarks->AddBookmark(line, number, false, comment, page.FileName);
}

void TfrmMain::RemoveBookmarkRow(const TfrmEditor& page, int line) {
  if (editor::TBookmarkRows* kept = KeptBookmarksOfFile(page.FileName))
    kept->Remove(line, page.FileName);
  else
    FEditTools->frmBookmarks->RemoveBookmark(line, page.FileName);
}

// Null means that the Bookmarks window is in charge, which covers files of the active project and
// files of no project. Otherwise the result points into the project's kept data and is meant for
// use at once, not for keeping.
editor::TBookmarkRows* TfrmMain::KeptBookmarksOfFile(const std::string& fileName) {
  if (TIdeProject* p = ProjectOfFile(fileName); p && p != GetActiveProject()) {
    // The second argument asks for the entry to be made if there is none, which the dereference
    // relies on.
    TKeptProjectWindows& kept = *KeptWindowsOf(p, true);
    if (!kept.Bookmarks) {
      // Never active yet: its rows are those of its file, read as the
      // active project's are, a damaged file said so before its rows are
      // written back at the close.
      kept.Bookmarks.emplace();
      const auto loaded = editor::LoadBookmarkFile(editor::ProjectSideFile(p->FileName, ".bmk"));
      kept.Bookmarks->AddLoadedRows(loaded.Items);
      if (!loaded.Error.empty()) FDialogs->ShowError("Bookmarks not loaded", TextForWindow(loaded.Error), "");
    }
    return &*kept.Bookmarks;
  }
  return nullptr;
}

void TfrmMain::ApplyBookmarkMarks(TfrmEditor* page) {
  if (!FEditTools || !IsTextPage(page)) return;
  // Rows are matched by file name with the folder left off, so a row whose path is written
  // differently from the page's still finds it. Rows already placed are skipped by PlaceBookmark,
  // so this can run after each load.
  const std::string shortName = fs::path(page->FileName).filename().string();
  for (const editor::TBookMark& m : FEditTools->frmBookmarks->Rows().Rows())
    if (platform::AnsiSameText(fs::path(m.FileName).filename().string(), shortName))
      PlaceBookmark(*page, m.Line, m.Number, m.Comment, m.FileName);
  page->SrcEditor->viewport()->update();
}

void TfrmMain::SaveEditorState(TfrmEditor* page) {
  if (!IsTextPage(page)) return;
  TSynEdit& ed = *page->SrcEditor;
  editor::TEditorState state;
  // The buffer line is stored, not the row, so the number stays right whatever is folded when the
  // file is opened again. Folded regions are likewise stored by the line they start on.
  state.Line = CaretLineOf(ed);
  state.Column = ed.GetCaretXY().Char;
  for (const editor::TFoldRegion* r : ed.FoldRegions())
    if (r->Collapsed) state.FoldedLines.push_back(r->StartLine);
  editor::SaveEditorStateFile(page->FileName, state);
}

void TfrmMain::LoadEditorState(TfrmEditor* page) {
  if (!IsTextPage(page)) return;
  editor::TEditorState state;
  if (!editor::LoadEditorStateFile(page->FileName, state)) return;
  TSynEdit& ed = *page->SrcEditor;
  const int line = std::clamp(state.Line, 1, std::max(1, ed.Lines().Count()));
  ed.SetCaretXY({std::max(1, state.Column), ed.LineToRow(line)});
  // The lines are only noted in the page's list here; this method collapses no region itself. A
  // line already listed is not added twice.
  for (int folded : state.FoldedLines)
    if (!page->CollapsedLines().HasLine(folded)) page->CollapsedLines().AddLine(folded);
}

}  // namespace qb::ide
