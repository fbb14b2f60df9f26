// The editor page TfrmEditor: one open file, shown in the editor control
// with the highlighter its extension chooses (or as a picture), with its
// line marks in the gutter and line colours, the background parse that
// hands fold regions to the control 400 ms after the last change, and the
// code explorer tree that the main window docks.
#pragma once

#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/model/symbol.h"
#include "ide/editor/explorer/code_explorer.h"
#include "ide/editor/parse/asm_routines.h"
#include "ide/editor/page/page_marks.h"
#include "ide/editor/page/page_parser.h"
#include "ide/editor/page/page_text.h"
#include "ide/editor/control/syn_edit_search.h"
#include "ide/editor/control/synchro_edit.h"
#include "ide/editor/view/plugins/pair_highlighter.h"
#include "ide/editor/view/plugins/synchro_painter.h"
#include "ide/editor/view/plugins/underliner.h"
#include "ide/editor/view/syn_edit_view.h"

class QKeyEvent;
class QShowEvent;

namespace qb::platform {
class TSynCustomHighlighter;
}

namespace qb::ide {
class IEditorPageHost;
}

namespace qb::ide::editor {

// The gutter picture of an index of the page's image list (14 x 14).
const QPixmap& DebuggerImage(int index);

// The Active Comments editor and the project manager as a page reaches
// them; each call does nothing while it is not assigned.
struct TActiveCommentHooks {
  // The editor window: created when missing, shown, its add-file button.
  std::function<void()> CreateEditor;
  std::function<void()> ShowEditor;
  std::function<void()> AddFile;
  std::function<void()> AddImage;
  // The editor's document remembers the caret row / is set inactive.
  std::function<void(int row)> RememberRow;
  std::function<void()> SetDocumentInactive;
  // Empties the "Image" or "File" entry of a comment file and reloads it.
  std::function<void(const std::string& path, const std::string& attribute)> RemoveEvent;
  std::function<void()> ResetEvents;
  // Reloads the editor's list of comments.
  std::function<void()> ReloadList;
  // Selects the last of the project's comments and loads it.
  std::function<void()> SelectLastComment;
  // Project manager: the group node of the project is selected, the main
  // window's Add Existing File runs, the node is unselected.
  std::function<void(const std::string& group)> AddExistingFileToGroup;
  // Project manager: the file joins the project node of the focused node.
  std::function<void(const std::string& fileName)> AddFileToProject;
};

// The replace dialog as the page's replace prompt.
class IReplacePrompt {
 public:
  virtual ~IReplacePrompt() = default;
  virtual QSize PromptSize() const = 0;
  // Shown modally in prompt mode with the text, its top-left corner at the
  // given screen point, which receives its final place. The answer: 100
  // replace, 101 replace all, 102 skip, anything else cancel.
  virtual int Execute(const std::string& text, QPoint& topLeft) = 0;
};

// The per-page options the main window applies (also when they change).
struct TPageOptions {
  int ExternalChangeMode = 0;
  int CommentStyle = 0;
  bool CodeFolding = true;
  bool IndentGuides = true;
};

class TfrmEditor : public QWidget {
  Q_OBJECT
 public:
  // A page for a file: an image extension (any case) gives a picture page;
  // any other file is loaded when it exists, else the page is empty and
  // modified. Load errors are shown through the host's dialogs.
  TfrmEditor(IEditorPageHost& host, const std::string& fileName, uint8_t editorType = 0,
             QWidget* parent = nullptr);
  ~TfrmEditor() override;

  // --- parts ---
  TSynEdit* SrcEditor = nullptr;
  TCodeExplorer* tvCodeExplorer = nullptr;  // owned by the page, docked by the main window
  QLabel* JvImage1 = nullptr;
  QTimer Timer1;

  // --- state ---
  std::string FileName;
  std::string ShortName;
  uint8_t EditorType = 0;
  bool IsPicture = false;
  // The file holds NUL bytes: it is no text the page can write back, so the
  // page is read-only and never saved over it.
  bool NotText = false;
  TFileStamp FileStamp;
  int ExternalChangeMode = 0;  // 0 prompt, 1 reload without prompt, 2 ignore
  bool Parsed = false;
  bool Parsing = false;
  int SkippedTicks = 0;
  int ErrorCount = 0;
  TSymbol ErrorSymbol;
  std::string ModuleName;
  int ModuleEndLine = 0;
  uint8_t NewFileFlag = 0;
  std::string CreationName;
  // The message of the last failed load or save.
  std::string LastError;

  TPageMarks& Marks() { return *marks_; }
  TEditorLines& BreakpointMarks() { return marks_->BreakpointMarks; }
  TBookmarkList& Bookmarks() { return marks_->Bookmarks; }
  TEditorLines& CollapsedLines() { return marks_->CollapsedLines; }
  TEditorLines& CodeLines() { return *marks_->CodeLines; }
  // The main window hands a new list when debugging starts and stops.
  void SetCodeLines(std::unique_ptr<TEditorLines> lines);
  int ErrorLine() const { return marks_->ErrorLine; }
  int ExecutionLine() const { return marks_->ExecutionLine; }
  THighlighterKind HighlighterKind() const { return highlighterKind_; }
  const TCommentStyle& CommentStyle() const { return commentStyle_; }
  TPageParser* Parser() const { return parser_.get(); }
  // Gives the page its background parser (the page owns it). The fold
  // regions of the parser it replaces leave the control first (collapsed
  // ones are remembered by their start line), and the new parser parses
  // the text at the next tick (a pending tick starts its delay again).
  void SetParser(std::unique_ptr<TPageParser> parser);

  // --- callbacks ---
  std::function<TProcessor*()> OnGetProcessor;
  std::function<void(TCustomSynEdit&)> OnTextChanged;
  std::function<void(TCustomSynEdit&)> OnParsed;
  std::function<void(TSynEditMark*, bool placed)> OnBookmarkChanged;
  std::function<void(const std::string&)> OnOpenFile;
  std::function<void(QTreeView*)> OnExplorerFilled;
  std::function<void(const std::string& word)> OnCtrlClick;
  std::function<void(TDisplayCoord position, int x, int y)> OnHover;
  std::function<void(int first, int delta)> OnBreakpointLinesChanged;
  std::function<void(int first, int delta)> OnBookmarkLinesChanged;
  // The caret, the insert mode, the modified state or the incremental
  // search changed (what a status bar shows).
  std::function<void()> OnStatusChanged;

  // --- files ---
  // True on failure (the page keeps its text or picture; LastError says why).
  bool LoadFromFile(const std::string& fileName);
  bool SaveToFile(const std::string& fileName);
  void SetFileName(const std::string& fileName);
  bool IsModified() const;
  // The file on disk against FileStamp (taken at the last load or save):
  // a new stamp asks whether to load it (mode 0; mode 1 reloads without a
  // question unless the page has unsaved changes), a file that is gone is
  // reported once; mode 2 ignores both.
  void CheckExternalChange();
  // True when the file exists with another stamp than FileStamp: a save
  // would write over a version the page was never shown nor asked about.
  bool FileChangedOnDisk() const;
  bool EmptyRefresh() { return false; }

  // The main window's per-page settings: external-change mode, comment
  // style, folding, and for a page with a highlighter the eight BASIC fold
  // definitions.
  void ApplyOptions(const TPageOptions& options);

  // --- commands ---
  void SetCommentStyle(int style) { commentStyle_.Set(style); }
  void CommentCode();
  void UncommentCode();
  void IndentCode();
  void OutdentCode();
  // On the pair the pair highlighter last showed (PairHighlighter); nothing
  // without one, with a selection or with an empty text.
  void SelectDelimitedBlock();
  void GotoMatchingDelimiter();
  // The pair highlighter serving SrcEditor.
  TPairHighlighter PairHighlighter;
  bool HighlightKeywordPairs = false;
  bool HighlightBracketPairs = false;
  bool SynchroCaseSensitive = false;
  // Stored and passed to the pair highlighter.
  void SetHighlightKeywordPairs(bool on);
  void SetHighlightBracketPairs(bool on);
  // Stored and passed to the synchronized editing of SrcEditor.
  void SetSynchroCaseSensitive(bool on);
  // Synchronized editing of SrcEditor (Ctrl+Shift+J) and its painting.
  std::unique_ptr<TSynEditSynchro> SynEditSynchroPlugin1;
  TSynchroPainter* SynchroPainter = nullptr;  // owned by SrcEditor

  // --- marks (rows are display rows) ---
  void AddBreakpointMark(int row, bool enabled);
  void ToggleBreakpointMark(int row);
  void ToggleBreakpointEnabled(int row);
  void ClearBreakpointMarks();
  int BreakpointLineOf(int line) const { return marks_->BreakpointLineOf(line); }
  int CodeLineOf(int line) const { return marks_->CodeLineOf(line); }
  void AddBookmark(int line, int number, bool placeMark, const std::string& comment, const std::string& file);
  void RemoveBookmark(int line);
  void SetErrorLine(int line);
  void SetExecutionLine(int line);

  // --- token tests at (column, display row) ---
  bool IsCommentAt(TDisplayCoord position) const;
  bool IsWebLinkAt(TDisplayCoord position) const;
  bool IsImageLinkAt(TDisplayCoord position) const;
  bool IsActiveCommentAt(TDisplayCoord position) const;
  // The same for the character left of the caret.
  bool IsWebLinkBeforeCaret() const;
  bool IsImageLinkBeforeCaret() const;
  bool IsActiveCommentBeforeCaret() const;
  // The 0-based line of the active comment "ac:" + name as the explorer
  // lists it; -1 when there is none.
  int ActiveCommentLine(const std::string& name) const;
  // Routines of an ".asm" or ".lst" page, found by the parse tick.
  TAsmContainer AsmRoutines;

  // --- links and words under the mouse (the last mouse position the
  // editor reported, in viewport pixels) ---
  bool WebLinkUnderMouse(std::string& link) const;
  bool ImageLinkUnderMouse(std::string& link) const;
  bool ActiveCommentUnderMouse(std::string& token, TDisplayCoord& position) const;
  bool IsInterruptKeywordAt(TDisplayCoord position) const;
  bool IsInterruptKeywordBeforeCaret() const;
  bool IsCommentAtCaret() const;
  std::string WordUnderMouse() const;
  std::string GetWordAtCaret() const;
  // The picture of an "img://" link in the active project's image list;
  // empty when there is none.
  std::string ResolveImageLink(const std::string& link) const;
  // The file of an active comment: the active project's folder + name +
  // ".xml"; empty without a project and for a name that would leave the
  // project folder.
  std::string ActiveCommentFile(const std::string& name) const;

  // --- keyboard ---
  bool IncrementalSearch = false;
  std::string IncrementalText;
  // The editor's help type ("keyword") and help keyword, read by the help.
  std::string HelpType;
  std::string HelpKeyword;
  void SetIncrementalSearch(bool on);
  // The column of the match found from the caret's row down; 0 for none.
  int FindIncrementalNext(const std::string& text);
  // The incremental-search message and whether it is shown.
  const std::string& SearchMessage() const { return searchMessage_; }
  bool SearchMessageVisible() const;
  QLabel* AdvSmartMessageBox1 = nullptr;  // created when first needed
  // The Ctrl+/ line-comment toggle of the caret's line.
  void ToggleLineComment();
  // The editor's key events; true when the page consumed the key.
  bool SrcEditorKeyDown(QKeyEvent* event);
  bool SrcEditorKeyPress(char key);
  void SrcEditorKeyUp(QKeyEvent* event);

  // --- replace prompt ---
  int ReplacePromptLeft = 0;
  int ReplacePromptTop = 0;
  bool ReplaceBackwards = false;
  TSynReplaceAction LastReplaceAction = raCancel;
  // The main window's replace dialog in prompt mode (not owned; none:
  // every replacement is cancelled).
  IReplacePrompt* ReplacePrompt = nullptr;
  void SrcEditorReplaceText(const std::string& search, const std::string& replacement, int line, int column,
                            TSynReplaceAction& action);

  // --- mouse ---
  // The underliner serving SrcEditor (yellow); its record names the word a
  // Ctrl+click hands on.
  TUnderliner Underliner;
  QLabel* ImagePreview = nullptr;  // frameless window, owned by the page
  QTimer activeImageTimer;
  void SrcEditorMouseMove(QPoint position, Qt::KeyboardModifiers modifiers);
  void SrcEditorClick(QPoint position, Qt::KeyboardModifiers modifiers);
  void SrcEditorDblClick(QPoint position);
  void SrcEditorMouseDown(Qt::MouseButton button, QPoint position);
  void SrcEditorMouseCursor(Qt::CursorShape& cursor);
  void activeImageTimerTimer();

  // --- active comments and the floating button ---
  QToolButton* AdvGlowButton1 = nullptr;
  TActiveCommentHooks ActiveComments;
  // After a full ".qbas" parse tick: the button for the active comment or
  // the interrupt keyword left of the caret.
  void PlaceFloatingButton();
  void AdvGlowButton1Click();
  void CreateActiveComment(const std::string& name);
  void Search4MouseMoveEvent(const std::string& token, TDisplayCoord position);
  void Search4LeftClickEvent(const std::string& token);
  void Search4RightClickEvent(const std::string& token);
  void Search4MousedblClickEvent(const std::string& token);

  // --- drag and drop ---
  // The library manager's part of a drop of one of its nodes (the node's
  // library joins the project).
  std::function<void()> OnLibraryDragDrop;
  bool SrcEditorDragOver(const QMimeData* data) const;
  void SrcEditorDragDrop(const QMimeData* data, QPoint position);
  void SrcEditorDropFiles(int x, int y, const std::vector<std::string>& files);

  // --- background parse ---
  // The tick (also called directly: page activation, external reload).
  void Timer1Timer();
  // The editor got the focus: collapsed start lines go to the control.
  void SrcEditorEnter();

 private:
  void SetupEditor();
  void ChooseHighlighter(const std::string& fileName);
  void SrcEditorChange();
  void ParserMessage(const TErrorStructure& message);
  bool LoadPicture(const std::string& fileName);
  bool AttributeNamedAt(TDisplayCoord position, const char* name) const;
  void ReloadLines();

  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void SetupInput();
  void ShowSearchMessage(bool notFound);
  void HideSearchMessage();
  void HideFloatingButton();
  void SetupSynchro();
  bool SynchroMouse(QMouseEvent* mouse, bool press);
  bool TokenUnderMouse(const char* attribute, std::string& token, TDisplayCoord& position, int& start) const;
  void ShowPreview(const std::string& picture, QPoint at);
  void RunActiveCommentEvent(const std::string& token, const char* eventName, bool leftClick);
  // A comment file that cannot be read: said in the dialogs, nothing opened.
  void ShowActiveCommentError(const std::string& file, const std::string& problem);
  // False with an error shown when a file cannot be read.
  bool ReadDroppedFiles(const std::vector<std::string>& files, std::vector<std::vector<std::string>>& lines);

  IEditorPageHost& host_;
  bool loading_ = false;
  // Set while CheckExternalChange asks: a timer tick in its question waits.
  bool checkingExternal_ = false;
  bool quietBookmarks_ = false;
  std::unique_ptr<TPageMarks> marks_;
  std::unique_ptr<TPageParser> parser_;
  std::unique_ptr<platform::TSynCustomHighlighter> highlighter_;
  THighlighterKind highlighterKind_ = THighlighterKind::None;
  TCommentStyle commentStyle_;
  QStackedWidget* stack_ = nullptr;
  std::unique_ptr<TCodeExplorer> explorer_;
  QPixmap picture_;
  bool firstError_ = false;
  // Input state.
  bool savedReadOnly_ = false;
  std::string searchMessage_;
  QTimer searchMessageTimer_;
  TSynEditSearch SynEditSearch1;
  QPoint mouse_;
  bool mouseInside_ = false;
  bool suppressContextMenu_ = false;
  Qt::CursorShape linkCursor_ = Qt::IBeamCursor;
  bool linkCursorSet_ = false;
  Qt::KeyboardModifiers mouseModifiers_;
  bool pressed_ = false;
  bool pressedOnSymbol_ = false;
};

}  // namespace qb::ide::editor
