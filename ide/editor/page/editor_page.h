// The editor page TfrmEditor: one open file, shown in the editor control
// with the highlighter its extension chooses (or as a picture), with its
// line marks in the gutter and line colours, the background parse that
// hands fold regions to the control 400 ms after the last change, and the
// code explorer tree that the main window docks.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "compiler/model/symbol.h"
#include "ide/editor/explorer/code_explorer.h"
#include "ide/editor/parse/asm_routines.h"
#include "ide/editor/page/page_marks.h"
#include "ide/editor/page/page_parser.h"
#include "ide/editor/page/page_text.h"
#include "ide/editor/view/syn_edit_view.h"

namespace qb::platform {
class TSynCustomHighlighter;
}

namespace qb::ide {
class IEditorPageHost;
}

namespace qb::ide::editor {

// The gutter picture of an index of the page's image list (14 x 14).
const QPixmap& DebuggerImage(int index);

// The pair the pair-highlighter plug-in last showed: element A at
// (ColumnA, RowA), element B at (ColumnB, RowB) with its text; RowA 0 when
// no pair is shown.
struct TShownPair {
  int RowA = 0, ColumnA = 0;
  int RowB = 0, ColumnB = 0;
  std::string TextB;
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
  // Gives the page its background parser (the page owns it).
  void SetParser(std::unique_ptr<TPageParser> parser) { parser_ = std::move(parser); }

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

  // --- files ---
  // True on failure (the page keeps its text or picture; LastError says why).
  bool LoadFromFile(const std::string& fileName);
  bool SaveToFile(const std::string& fileName);
  void SetFileName(const std::string& fileName);
  bool IsModified() const;
  void CheckExternalChange();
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
  // On the pair last shown (LastPair); nothing without one, with a
  // selection or with an empty text.
  void SelectDelimitedBlock();
  void GotoMatchingDelimiter();
  TShownPair LastPair;
  bool HighlightKeywordPairs = false;
  bool HighlightBracketPairs = false;
  bool SynchroCaseSensitive = false;
  // Stored for the pair-highlighter and synchronized-edit plug-ins.
  void SetHighlightKeywordPairs(bool on) { HighlightKeywordPairs = on; }
  void SetHighlightBracketPairs(bool on) { HighlightBracketPairs = on; }
  void SetSynchroCaseSensitive(bool on) { SynchroCaseSensitive = on; }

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

  IEditorPageHost& host_;
  bool loading_ = false;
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
};

}  // namespace qb::ide::editor
