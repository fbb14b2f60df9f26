/*
 * Shows two source texts side by side and lets the user copy differing lines from one pane to the
 * other and save the results. Colouring, navigation and copying all rest on one alignment: line N
 * of both panes belongs to record N - 1 of FDiff. Refresh sets up that alignment by running the
 * compare hook and padding the panes with empty lines. An edit that makes the line counts differ
 * sets FChanged, and the copy keys are then refused until a refresh or a new load. FCopying marks
 * text changes made by the form itself, so that they do not count as user edits.
 */
#include "designer/workspace/merge_editor.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QMessageBox>

#include <algorithm>
#include <filesystem>

#include "designer/core/project_pnra.h"
#include "ide/editor/highlighters/c_highlighter.h"
#include "ide/editor/view/syn_edit_view.h"
#include "platform/paths.h"

namespace qb::designer {

using ide::editor::TSynEdit;

namespace {

// Takes off one empty last line at most: "a", "", "" gives "a", "", so a real blank line at the
// end of the text survives.
std::vector<std::string> PaneLines(const TSynEdit* editor) {
  std::vector<std::string> lines;
  const auto& list = editor->Lines();
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  // The final line end shows as an empty last line; it is no line of the
  // text.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Ends every line, the last one too, with CR LF. This mirrors PaneLines, which drops the empty
// last line that the final line end produces.
std::string PaneText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The built-in colours of the C highlighter in the merge panes (keywords
// blue, comments green, strings dark red, preprocessor lines grey).
void ApplyDefaultScheme(ide::TSynCppSyn& highlighter) {
  // The colour values hold blue in the high byte and red in the low one: 0xFF0000 is blue, and
  // 0x1515A3 is red A3 with green and blue 15. Attributes whose name is not in the table keep
  // their colour.
  static const std::pair<const char*, platform::TColor> kColors[] = {
      {"Comment", 0x008000}, {"Reserved Word", 0xFF0000}, {"String", 0x1515A3}, {"Character", 0x1515A3},
      {"Preprocessor", 0x808080}, {"Number", 0x000000}, {"Identifier", 0x000000}, {"Symbol", 0x000000}};
  for (int i = 0; i < highlighter.AttrCount(); ++i) {
    auto* attribute = highlighter.Attribute(i);
    for (const auto& [name, color] : kColors)
      if (attribute->Name() == name) attribute->SetForeground(color);
  }
}

}  // namespace

// Builds the two columns, each with a file name box above its editor. ShowWarning starts as a
// message box and can be replaced, since it is a plain callback.
TfrmMergeEdits::TfrmMergeEdits(QWidget* parent) : QWidget(parent) {
  setObjectName("frmMergeEdits");
  setWindowTitle("Merge Source");
  // The highlighter must exist before SetupEditor runs, which hands its raw pointer to both
  // editors.
  FHighlighter = std::make_unique<ide::TSynCppSyn>();
  ApplyDefaultScheme(*FHighlighter);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  AdvEdit1 = new QLineEdit("File1", this);
  AdvEdit1->setObjectName("AdvEdit1");
  AdvEdit1->setReadOnly(true);
  AdvEdit2 = new QLineEdit("File2", this);
  AdvEdit2->setObjectName("AdvEdit2");
  AdvEdit2->setReadOnly(true);
  LeftSynEdit = new TSynEdit(this);
  LeftSynEdit->setObjectName("LeftSynEdit");
  RightSynEdit = new TSynEdit(this);
  RightSynEdit->setObjectName("RightSynEdit");
  grid->addWidget(AdvEdit1, 0, 0);
  grid->addWidget(AdvEdit2, 0, 1);
  grid->addWidget(LeftSynEdit, 1, 0);
  grid->addWidget(RightSynEdit, 1, 1);
  // The left editor and the first edit box take half of the width.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  SetupEditor(LeftSynEdit);
  SetupEditor(RightSynEdit);
  FActive = LeftSynEdit;
  ShowWarning = [this](const QString& text) { QMessageBox::warning(this, "Warning", text); };
}

// The callbacks capture this form, so they are taken off first; nothing that happens while the
// editors are deleted can then call back into it.
TfrmMergeEdits::~TfrmMergeEdits() {
  OnStateChanged = nullptr;
  for (TSynEdit* ed : {LeftSynEdit, RightSynEdit}) {
    ed->removeEventFilter(this);
    ed->OnChange = nullptr;
    ed->OnStatusChange = nullptr;
    ed->OnScroll = nullptr;
    ed->OnCommandProcessed = nullptr;
  }
  // The editors go before the highlighter they use.
  delete LeftSynEdit;
  // Left to the QWidget base, the editors would be deleted only after the members, when
  // FHighlighter is already gone.
  delete RightSynEdit;
}

// Wires one editor to the form. Both editors get the same handlers, so scrolling or running a
// command in either one moves the other along.
void TfrmMergeEdits::SetupEditor(TSynEdit* editor) {
  editor->SetHighlighter(FHighlighter.get());
  editor->installEventFilter(this);
  editor->OnChange = [this](ide::editor::TCustomSynEdit&) { EditorChanged(); };
  editor->OnScroll = [this](TSynEdit& ed, Qt::Orientation) { Synchronise(&ed); };
  editor->OnStatusChange = [this](ide::editor::TCustomSynEdit&, ide::editor::TSynStatusChanges) {
    if (OnStateChanged) OnStateChanged();
  };
  editor->OnCommandProcessed = [this, editor](ide::editor::TCustomSynEdit&, ide::editor::TSynEditorCommand, char,
                                               void*) { Synchronise(editor); };
  // Works per display row, so the row is first turned into its text line. Returning false leaves
  // the editor's own colours for lines without a difference.
  editor->OnSpecialLineColors = [this](TSynEdit& ed, int row, platform::TColor&, platform::TColor& background) {
    const TChangeKind kind = LineKind(ed.RowToLine(row));
    if (kind == ckNone) return false;
    background = kKindColors[kind];
    return true;
  };
  // Modified lines are marked character by character over their colour.
  editor->OnPaint = [this](TSynEdit& ed, ide::editor::TSynCanvas& canvas) { PaintRuns(ed, *canvas.Painter); };
}

// Gives the character runs of a modified line for one pane, with line counted from 1. Both texts
// are read at the same line number, which is right only while the panes are aligned. For "abc"
// against "abd" each pane gets an equal run at 0 of length 2 and a modified run at 2 of length 1.
std::vector<TCharRun> TfrmMergeEdits::LineRuns(const TSynEdit* editor, int line) const {
  if (LineKind(line) != ckModify) return {};
  if (line > LeftSynEdit->Lines().Count() || line > RightSynEdit->Lines().Count()) return {};
  return CharRuns(LeftSynEdit->Lines().Get(line - 1), RightSynEdit->Lines().Get(line - 1), editor == RightSynEdit);
}

void TfrmMergeEdits::PaintRuns(TSynEdit& ed, QPainter& painter) {
  if (!FDiff || !FDiff->HasDifferences()) return;
  // The last row is capped at the number of display rows, so that a short text does not lead to
  // lines past its end.
  const int lastRow = std::min(ed.TopLine() + ed.VisibleRows(), ed.DisplayRowCount());
  painter.save();
  // Only the text area right of the gutter.
  painter.setClipRect(QRect(ed.GutterExtent(), 0, ed.viewport()->width() - ed.GutterExtent(), ed.viewport()->height()),
                      Qt::IntersectClip);
  painter.setPen(Qt::NoPen);
  for (int row = ed.TopLine(); row <= lastRow; ++row) {
    const int line = ed.RowToLine(row);
    for (const TCharRun& run : LineRuns(&ed, line)) {
      // Runs count from 0 and editor columns from 1: a run with Start 2 and Length 1 is painted
      // from column 3 up to column 4.
      const QPoint from = ed.RowColumnToPixels(ed.BufferToDisplayPos({run.Start + 1, line}));
      const QPoint to = ed.RowColumnToPixels(ed.BufferToDisplayPos({run.Start + run.Length + 1, line}));
      QColor color = ed.ToQColor(RunColor(run.Kind));
      // The colour is partly transparent because it is laid over the line; an opaque one would
      // hide what is beneath it.
      color.setAlpha(96);
      painter.fillRect(QRect(from.x(), from.y(), to.x() - from.x(), ed.LineHeight()), color);
    }
  }
  painter.restore();
}

// Maps a line counted from 1 to its record counted from 0. Lines outside the records, such as the
// empty last line of a pane, count as unchanged.
TChangeKind TfrmMergeEdits::LineKind(int line) const {
  if (!FDiff || !FDiff->HasDifferences()) return ckNone;
  if (line < 1 || line > FDiff->Count()) return ckNone;
  return FDiff->Record(line - 1).Kind;
}

bool TfrmMergeEdits::Modified() const { return LeftSynEdit->Modified() || RightSynEdit->Modified(); }

// Loads both panes and starts them as unmodified with an empty undo list, so undo cannot go back
// past the load. A missing file counts as read and gives an empty pane that can be edited.
void TfrmMergeEdits::LoadFiles(const std::string& left, const std::string& right) {
  for (auto [editor, file] : {std::pair{LeftSynEdit, &left}, std::pair{RightSynEdit, &right}}) {
    std::string bytes;
    platform::TReadError unread;
    // A file there that could not be read is shown as nothing and never
    // written over: its pane is read-only, and the user is told why.
    const bool read = platform::ReadFileBytes(platform::NormalizePath(*file), bytes, kMaxDesignerFileBytes, &unread) ||
                      unread.Failure == platform::TReadFailure::Missing;
    // Keeps EditorChanged from comparing the new text of one pane with the old text of the other,
    // which could set FChanged.
    FCopying = true;
    editor->Lines().SetText(bytes);
    editor->SetReadOnly(!read);
    FCopying = false;
    editor->ClearUndo();
    editor->SetModified(false);
    if (!read && ShowWarning) ShowWarning(QString::fromLocal8Bit(platform::ReadErrorText(unread)));
  }
  FLeftFile = left;
  FRightFile = right;
  AdvEdit1->setText(QString::fromLocal8Bit(left.c_str()));
  AdvEdit2->setText(QString::fromLocal8Bit(right.c_str()));
  FChanged = false;
}

void TfrmMergeEdits::EditorChanged() {
  if (FCopying) return;
  // Unequal counts mean that a line number no longer names the same row in both panes. The flag is
  // not taken back here when the counts become equal again; Refresh and LoadFiles clear it.
  if (LeftSynEdit->Lines().Count() != RightSynEdit->Lines().Count()) FChanged = true;
  if (OnStateChanged) OnStateChanged();
  LeftSynEdit->viewport()->update();
  RightSynEdit->viewport()->update();
}

void TfrmMergeEdits::Synchronise(TSynEdit* from) {
  // Moving the other pane can raise its own scroll event, which leads back here; the flag ends
  // that loop.
  if (FSyncing) return;
  FSyncing = true;
  TSynEdit* other = from == LeftSynEdit ? RightSynEdit : LeftSynEdit;
  other->SetTopLine(from->TopLine());
  other->SetLeftChar(from->LeftChar());
  FSyncing = false;
}

// Puts both carets at the start of a line counted from 1, held to each pane's own line count, and
// scrolls both panes to the same top line.
void TfrmMergeEdits::PlaceBoth(int line, TSynEdit* editor) {
  for (TSynEdit* ed : {LeftSynEdit, RightSynEdit}) {
    ed->SetCaretXY({1, std::min(line, ed->Lines().Count())});
    ed->ClearSelection();
  }
  const int visible = std::max(1, editor->VisibleRows());
  // A line near or below the view's bottom: both panes move down by half
  // a view.
  if (line - 1 > editor->TopLine() + visible - 4) {
    const int top = editor->TopLine() + visible / 2;
    LeftSynEdit->SetTopLine(top);
    RightSynEdit->SetTopLine(top);
  }
  // Tested after the step above, since in a very low view half a view can already pass the line.
  if (line < editor->TopLine()) {
    LeftSynEdit->SetTopLine(line);
    RightSynEdit->SetTopLine(line);
  }
  if (editor->isVisible()) editor->setFocus();
}

void TfrmMergeEdits::GoToFirstDifference(TSynEdit* editor) {
  // Without a given editor, the pane that has the focus or was last active is used; FActive still
  // knows it when a button or menu has taken the focus.
  if (!editor) editor = RightSynEdit->hasFocus() || FActive == RightSynEdit ? RightSynEdit : LeftSynEdit;
  if (!FDiff || FDiff->Count() == 0 || editor->Lines().Count() <= 1) return;
  const int n = std::min(editor->Lines().Count(), FDiff->Count());
  for (int i = 0; i < n; ++i)
    if (FDiff->Record(i).Kind != ckNone) {
      PlaceBoth(i + 1, editor);
      return;
    }
}

void TfrmMergeEdits::GoToNextDifference(TSynEdit* editor) {
  if (!editor) editor = RightSynEdit->hasFocus() || FActive == RightSynEdit ? RightSynEdit : LeftSynEdit;
  if (!FDiff) return;
  const int n = FDiff->Count();
  int index = editor->CaretY() - 1;
  if (editor->CaretY() >= editor->Lines().Count() || index >= n) return;
  const TChangeKind kind = FDiff->Record(index).Kind;
  while (index < n && FDiff->Record(index).Kind == kind) ++index;
  while (index < n && FDiff->Record(index).Kind == ckNone) ++index;
  if (index < n) PlaceBoth(index + 1, editor);
}

void TfrmMergeEdits::GoToPreviousDifference(TSynEdit* editor) {
  if (!editor) editor = RightSynEdit->hasFocus() || FActive == RightSynEdit ? RightSynEdit : LeftSynEdit;
  if (!FDiff || editor->CaretY() <= 1) return;
  // The caret may stand below the last record, so the search starts at the last record at the
  // latest.
  int index = std::min(editor->CaretY() - 1, FDiff->Count() - 1);
  if (index < 0) return;
  const TChangeKind kind = FDiff->Record(index).Kind;
  while (index >= 0 && FDiff->Record(index).Kind == kind) --index;
  while (index >= 0 && FDiff->Record(index).Kind == ckNone) --index;
  if (index < 0) return;
  // The backward search arrives at the last line of the block. A modify block is followed up to
  // its first line; for the other kinds the caret stays on that last line.
  if (FDiff->Record(index).Kind == ckModify)
    while (index > 0 && FDiff->Record(index - 1).Kind == ckModify) --index;
  PlaceBoth(index + 1, editor);
  TSynEdit* other = editor == LeftSynEdit ? RightSynEdit : LeftSynEdit;
  other->SetLeftChar(editor->LeftChar());
}

// Copies from the source's caret line down to the end of its run of one kind, or just that line
// with singleLine. Lines of the same block above the caret are not included. The copied records
// become ckNone, so they lose their colour and navigation passes over them.
void TfrmMergeEdits::CopyBlock(TSynEdit* target, TSynEdit* source, bool singleLine) {
  if (!FDiff || !target || !source) return;
  const int first = source->CaretY() - 1;
  if (first < 0 || first >= FDiff->Count()) return;
  const TChangeKind kind = FDiff->Record(first).Kind;
  if (kind == ckNone) return;
  FCopying = true;
  int last = first;
  FDiff->SetKind(first, ckNone);
  if (!singleLine)
    while (last + 1 < FDiff->Count() && FDiff->Record(last + 1).Kind == kind) FDiff->SetKind(++last, ckNone);
  // The same lines of both panes: the source's lines replace the target's.
  std::string text;
  for (int line = first; line <= last && line < source->Lines().Count(); ++line) {
    if (line > first) text += "\r\n";
    text += source->Lines().Get(line);
  }
  const int targetLast = std::min(last, target->Lines().Count() - 1);
  target->SetCaretXY({1, first + 1});
  target->SetBlockBegin({1, first + 1});
  target->SetBlockEnd({static_cast<int>(target->Lines().Get(targetLast).size()) + 1, targetLast + 1});
  target->SetSelText(text);
  target->ClearSelection();
  source->ClearSelection();
  target->SetModified(true);
  FCopying = false;
  // EditorChanged returned early during the copy, so the repaint that shows the cleared records is
  // requested here.
  LeftSynEdit->viewport()->update();
  RightSynEdit->viewport()->update();
}

void TfrmMergeEdits::CopyAllDifferences(bool toRight) {
  if (!FDiff) return;
  TSynEdit* source = toRight ? LeftSynEdit : RightSynEdit;
  TSynEdit* target = toRight ? RightSynEdit : LeftSynEdit;
  for (int i = 0; i < FDiff->Count(); ++i) {
    if (FDiff->Record(i).Kind == ckNone) continue;
    // CopyBlock takes its line from the source's caret, so the caret is moved to each differing
    // record in turn.
    source->SetCaretXY({1, i + 1});
    CopyBlock(target, source, true);
  }
}

void TfrmMergeEdits::Refresh() {
  if (!FChanged || !FCompareHook || !FDiff) return;
  const std::vector<std::string> left = PaneLines(LeftSynEdit), right = PaneLines(RightSynEdit);
  // The hook must leave FDiff describing exactly these two vectors, because the loop below uses
  // the record indexes on them unchecked.
  FCompareHook(left, right);
  std::vector<std::string> newLeft, newRight;
  for (const auto& rec : FDiff->Records()) {
    // For an add, Index1 is only a position and may equal left.size(), so it must not be read; an
    // empty line fills the gap. Left "a", "c" against right "a", "b", "c" turns the left pane into
    // "a", "", "c". A delete does the same on the right.
    newLeft.push_back(rec.Kind == ckAdd ? std::string() : left[rec.Index1]);
    newRight.push_back(rec.Kind == ckDelete ? std::string() : right[rec.Index2]);
  }
  FCopying = true;
  LeftSynEdit->ReplaceAllText(PaneText(newLeft));
  RightSynEdit->ReplaceAllText(PaneText(newRight));
  FCopying = false;
  LeftSynEdit->SetModified(false);
  RightSynEdit->SetModified(false);
  LeftSynEdit->viewport()->update();
  RightSynEdit->viewport()->update();
  FChanged = false;
}

// Writes each modified pane back to its file. Read-only panes are passed over, as their file could
// not be read, and a file that no longer exists is not created again.
void TfrmMergeEdits::SaveFiles() {
  for (auto [editor, file] : {std::pair{RightSynEdit, &FRightFile}, std::pair{LeftSynEdit, &FLeftFile}}) {
    std::error_code ec;
    if (!editor->Modified() || editor->GetReadOnly() || !std::filesystem::exists(platform::NormalizePath(*file), ec))
      continue;
    // A file that cannot be written stays modified in its editor.
    if (!platform::WriteFileReplacing(platform::NormalizePath(*file), PaneText(PaneLines(editor)))) continue;
    editor->SetModified(false);
    if (FSavedHook) FSavedHook(*file);
  }
}

// Guards the copy keys: with the panes out of step, CopyBlock would replace lines that do not
// belong together.
bool TfrmMergeEdits::CopyAllowed() {
  if (!FChanged) return true;
  if (ShowWarning) ShowWarning("Source changed, can not merge. Refresh compare before continuing ");
  return false;
}

// Notes the pane in use on focus or click and lets that event go on. The keys handled below are
// consumed even when their action finds nothing to do, so the editor does not act on them as well.
bool TfrmMergeEdits::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) &&
      (watched == LeftSynEdit || watched == RightSynEdit)) {
    FActive = static_cast<TSynEdit*>(watched);
    if (OnStateChanged) OnStateChanged();
  }
  if (event->type() != QEvent::KeyPress || (watched != LeftSynEdit && watched != RightSynEdit))
    return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  auto* editor = static_cast<TSynEdit*>(watched);
  const auto mods = key->modifiers();
  const bool alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier;
  if (key->key() == Qt::Key_F5 && !alt && !ctrl) {
    Refresh();
  } else if (ctrl && !alt && (key->key() == Qt::Key_W || key->key() == Qt::Key_F8)) {
    SaveFiles();
  } else if (alt && key->key() == Qt::Key_Down) {
    GoToNextDifference(editor);
  } else if (alt && key->key() == Qt::Key_Up) {
    GoToPreviousDifference(editor);
  } else if (alt && key->key() == Qt::Key_Left) {
    // The arrow gives the direction of the copy, here from right to left; holding Ctrl too limits
    // it to the caret's line.
    if (CopyAllowed()) CopyBlock(LeftSynEdit, RightSynEdit, ctrl);
  } else if (alt && key->key() == Qt::Key_Right) {
    if (CopyAllowed()) CopyBlock(RightSynEdit, LeftSynEdit, ctrl);
  } else {
    return QWidget::eventFilter(watched, event);
  }
  return true;
}

}  // namespace qb::designer
