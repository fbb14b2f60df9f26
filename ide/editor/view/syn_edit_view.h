// The editor control on the screen: a QAbstractScrollArea over the Qt-free
// model TCustomSynEdit. It paints the gutter (line numbers, bookmarks,
// modified bars, the folder bar with its plus and minus boxes), the text rows
// in the highlighter's colours with the selection, the collapsed-region
// marker, indent guides, right edge and active line; it scrolls by bars,
// wheel and caret, draws its own caret, turns keys, input-method text, mouse
// clicks and drags into the model's commands, and exchanges text with the
// system clipboard and other editors.
//
// Coordinates: rows and columns are the model's; pixels are viewport
// coordinates. TextLeft = GutterExtent - (LeftChar - 1) * CellWidth + 2.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/control/syn_edit.h"
#include "ide/editor/view/view_colors.h"

class QListWidget;
class QMimeData;
class QPainter;

namespace qb::ide::editor {

class TPaintRows;

// The drawing surface handed to plug-ins, OnPaint and OnGutterPaint.
class TSynCanvas {
 public:
  explicit TSynCanvas(QPainter* painter) : Painter(painter) {}
  QPainter* Painter;
};

enum class TSynGutterBorderStyle : uint8_t { gbsNone, gbsMiddle, gbsRight };
enum class TSynEditCaretType : uint8_t { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
enum class TLineSpacingRule : uint8_t { lsSingle, lsOneAndHalf, lsDouble, lsSpecified };
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TScrollHintFormat : uint8_t { shfTopLineOnly, shfTopToBottom };

// Gutter options. After changing them call TSynEdit::GutterChanged.
struct TSynGutter {
  bool Visible = true;
  bool ShowLineNumbers = true;
  bool AutoSize = true;
  // Line numbers: at least DigitCount digits, more when the line count
  // needs them; LeadingZeros pads with "0"; ZeroStart numbers from 0.
  int DigitCount = 4;
  bool LeadingZeros = false;
  bool ZeroStart = false;
  // Widths: LeftOffset before the numbers (room for the bookmark glyphs),
  // RightOffset after them (the modified bar and the folder bar lie there).
  int LeftOffset = 16;
  int RightOffset = 17;
  // The width when AutoSize is off or no numbers are shown.
  int Width = 30;
  TSynColor Color = syncolor::clBtnFace;
  TSynColor BorderColor = syncolor::clWindow;
  TSynGutterBorderStyle BorderStyle = TSynGutterBorderStyle::gbsMiddle;
  QFont Font = QFont(QStringLiteral("Courier New"), 8);
  TSynColor FontColor = syncolor::clWindowText;
  bool UseFontStyle = true;
  // Only every tenth number is written; other lines get a dash (multiples
  // of 5) or a dot. The caret row always shows its number.
  bool Intens = false;
  bool Gradient = false;
  TSynColor GradientStartColor = syncolor::clWindow;
  TSynColor GradientEndColor = syncolor::clBtnFace;
  int GradientSteps = 48;
  bool ShowLineModified = false;
  TSynColor LineModifiedColor = syncolor::clYellow;
  TSynColor LineNormalColor = syncolor::clGreen;
  TSynColor LeftOffsetColor = syncolor::clNone;
  TSynColor RightOffsetColor = syncolor::clNone;
  Qt::CursorShape Cursor = Qt::ArrowCursor;

  // The digits shown for a text of lineCount lines.
  int DigitsFor(int lineCount) const;
  // The number text of a line (1-based) padded as the options say.
  std::string FormatLineNumber(int line, int digits) const;
};

struct TSynCodeFolding {
  bool Enabled = true;
  bool IndentGuides = true;
  bool CollapsedCodeHint = true;
  TSynColor FolderBarColor = 0xF0F0F0;
  TSynColor FolderBarLinesColor = syncolor::clGray;
};

struct TSynActiveLine {
  bool Visible = true;
  TSynColor Background = syncolor::clNone;
  TSynColor Foreground = syncolor::clNone;
  bool IndicatorVisible = false;
};

struct TSynRightEdge {
  bool Visible = true;
  int Position = 80;
  TSynColor Color = syncolor::clSilver;
  Qt::PenStyle Style = Qt::SolidLine;
  // The line can be dragged with the mouse.
  bool MouseMove = false;
};

struct TSynLineDivider {
  bool Visible = false;
  TSynColor Color = syncolor::clSilver;
  Qt::PenStyle Style = Qt::SolidLine;
};

struct TSynSelectedColor {
  TSynColor Background = syncolor::clHighlight;
  TSynColor Foreground = syncolor::clHighlightText;
};

struct TSynScrollBars {
  TScrollStyle ScrollBars = TScrollStyle::ssBoth;
  TSynColor HintColor = syncolor::clInfoBk;
  TScrollHintFormat HintFormat = TScrollHintFormat::shfTopLineOnly;
};

// The built-in bookmark glyph of a number 0..9 (made on first use).
const QImage& BuiltInBookmarkImage(int index);

class TSynEdit : public QAbstractScrollArea, public TCustomSynEdit {
 public:
  explicit TSynEdit(QWidget* parent = nullptr);
  ~TSynEdit() override;

  // --- options (call the matching ...Changed after editing a struct) ---
  TSynGutter Gutter;
  TSynCodeFolding CodeFolding;
  TSynActiveLine ActiveLine;
  TSynRightEdge RightEdge;
  TSynLineDivider LineDivider;
  TSynSelectedColor SelectedColor;
  TSynScrollBars ScrollBars;
  TSynColor Color = syncolor::clWindow;
  TSynColor FontColor = syncolor::clWindowText;
  bool HideSelection = false;
  bool KeepCaretUnfocused = false;
  TSynEditCaretType InsertCaret = TSynEditCaretType::ctVerticalLine;
  TSynEditCaretType OverwriteCaret = TSynEditCaretType::ctBlock;
  // Repaints and re-measures after the option structs changed.
  void GutterChanged();
  void ViewOptionsChanged();
  TLineSpacingRule LineSpacingRule() const { return lineSpacingRule_; }
  void SetLineSpacing(TLineSpacingRule rule, int specified = 0);

  // --- font and metrics ---
  const QFont& EditorFont() const { return font_; }
  // A proportional font is replaced by a fixed-pitch one of the same size
  // and style.
  void SetEditorFont(const QFont& font);
  int CellHeight() const { return cellHeight_; }
  int TextLeft() const { return GutterExtent() - (LeftChar() - 1) * CellWidth() + 2; }
  int GutterCharWidth() const { return gutterCharWidth_; }

  // --- pixels ---
  QPoint RowColumnToPixels(TDisplayCoord position) const;
  // Columns and rows at least 1; pixels left of or above the text give
  // LeftChar and TopLine.
  TDisplayCoord PixelToPosition(int x, int y) const;
  // Rounds to the nearest column boundary; a y below the last full row
  // gives the last full row.
  TDisplayCoord PixelToNearestPosition(int x, int y) const;
  void PlaceCaretAtPixel(int x, int y);
  // The position of the mouse pointer as the last mouse event over the text
  // area left it; false while the pointer is outside the area.
  bool MouseTextPosition(TDisplayCoord& position) const;
  // Whether Ctrl was held at the last key or mouse event the editor received.
  bool CtrlHeld() const { return (modifiers_ & Qt::ControlModifier) != 0; }

  // --- drawing for plug-ins ---
  // Writes text at a display position as the rows write theirs (same font,
  // same baseline), over a fill when one is given; gives the drawn width.
  int DrawTextAt(QPainter& p, TDisplayCoord position, const std::string& text, const QColor& pen,
                 const QColor* fill) const;
  QColor ToQColor(TSynColor color) const { return Q(color); }
  // Repaints the display rows of one row (all of a wrapped line's rows).
  void InvalidateRow(int row);
  void InvalidateDisplayRow(int displayRow) { InvalidateRows(displayRow, displayRow); }

  // --- scrolling ---
  void ScrollCaretIntoViewEx(bool forceToMiddle);
  // The wheel: rows per notch 3, or a page with Ctrl (half with
  // eoHalfPageScroll).
  void DoMouseWheel(Qt::KeyboardModifiers modifiers, int delta);

  // --- painting ---
  // Paints the clip rectangle (viewport pixels) with the painter.
  void PaintTo(QPainter& painter, const QRect& clip);
  // The whole viewport rendered into an image (the caret included when it
  // is shown).
  QImage RenderToImage();

  // --- mouse ---
  void DoOnGutterClick(Qt::MouseButton button, int x, int y);
  // The popup that shows the lines of a collapsed region; nil until first
  // shown.
  QListWidget* CollapsedHintPopup() const { return hintPopup_; }
  bool CollapsedHintShown() const { return hintShown_; }

  // --- clipboard and drag ---
  // The system clipboard in text and in the control's block format.
  TSynClipboard& SystemClipboard();
  // The MIME type of the block format on the clipboard, and the in-process
  // type that names the source editor of a drag.
  static const QString& BlockMimeType();
  static const QString& DragMimeType();
  // The data of a drag of this editor's selection (text and source).
  QMimeData* CreateDragMimeData() const;
  // The editor named by a drag's data when it still exists; nil otherwise.
  static TSynEdit* DragSource(const QMimeData* data);
  // What a drop at a point does (also used by the drag events): true when
  // text was dropped.
  bool DragOverAt(const QMimeData* data, QPoint position, Qt::KeyboardModifiers modifiers);
  bool DropAt(const QMimeData* data, QPoint position, Qt::KeyboardModifiers modifiers);

  // --- events ---
  // A gutter click outside the folder bar; line is a buffer line, mark the
  // mark under x (nil for none), region always false.
  std::function<void(TSynEdit&, Qt::MouseButton, int x, int y, int line, TSynEditMark* mark, bool region)>
      OnGutterClick;
  // Per painted gutter row (row given); may change the number text.
  std::function<void(TSynEdit&, int row, std::string& text)> OnGutterGetText;
  // Per painted gutter row after the marks: x is the offset after them, y
  // the row's top.
  std::function<void(TSynEdit&, TSynCanvas&, int row, int x, int y)> OnGutterPaint;
  // The special colours of a row (the handler maps the row to its line);
  // true when the row is special.
  std::function<bool(TSynEdit&, int row, TSynColor& foreground, TSynColor& background)> OnSpecialLineColors;
  std::function<void(TSynEdit&, TSynCanvas&)> OnPaint;
  // Around caret and selection changes; windows are painted only in their
  // paint event, so the handler repaints what it drew (AfterPaint draws).
  std::function<void(TSynEdit&, TTransientType)> OnPaintTransient;
  // Local files dropped on the editor, in drop order (eoDropFiles).
  std::function<void(TSynEdit&, int x, int y, const std::vector<std::string>& files)> OnDropFiles;
  std::function<void(TSynEdit&, Qt::Orientation)> OnScroll;
  std::function<void(TSynEdit&, TBufferCoord position, Qt::CursorShape& cursor)> OnMouseCursor;
  // The context menu at a viewport point; true when the handler showed one.
  std::function<bool(TSynEdit&, QPoint position)> OnContextMenu;
  // The pointer rests over the text: the word there (empty for none), its
  // (column, buffer line) and the viewport pixel.
  std::function<void(TSynEdit&, const std::string& word, TBufferCoord position, QPoint pixel)> OnHover;

  // State visible to tests.
  bool CaretShown() const { return caretVisible_; }
  QRect CaretRect() const;

 protected:
  // Qt events.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void leaveEvent(QEvent* event) override;

  // Hooks of the model.
  void InvalidateRows(int firstRow, int lastRow) override;
  void InvalidateGutterRows(int firstRow, int lastRow) override;
  void InvalidateAll() override;
  void ScrollCaretIntoView(bool centre) override { ScrollCaretIntoViewEx(centre); }
  void DoOnPaintTransient(TTransientType type) override;
  void PlaceSystemCaret() override;
  void RefreshScrollBars() override;
  void TopLineChanged(int oldTopLine) override;
  void LeftCharChanged(int oldLeftChar) override;
  void AfterHighlighterSet() override;
  void LineListChanged() override;
  void DoOnStatusChange(TSynStatusChanges changes) override;

 private:
  class TQtClipboard;

  // Metrics.
  void MeasureCells();
  void MetricsChanged();
  void RemeasureGutter();
  int LineSpacingExtra() const;
  void UpdateModelMetrics();
  // Painting.
  void PaintGutter(QPainter& p, const QRect& clip, const TPaintRows& rows);
  void PaintFoldMarks(QPainter& p, const TPaintRows& rows);
  void PaintTextLines(QPainter& p, const QRect& clip, const TPaintRows& rows, int firstColumn, int lastColumn);
  void PaintCaret(QPainter& p);
  QColor Q(TSynColor color) const;
  QFont StyledFont(uint8_t style) const;
  // Rows as pixels.
  QRect RowsRect(int firstRow, int lastRow, bool gutter) const;
  // Caret.
  void CreateCaretShape();
  void BlinkCaret();
  // Mouse helpers.
  bool MouseCaptured() const { return mouseCaptured_; }
  void ComputeAutoScroll(int x, int y);
  void AutoScrollTick();
  void UpdateCollapsedHint(QPoint position);
  void CloseCollapsedHint();
  void UpdateMouseCursor(QPoint position);
  void ShowScrollHint();
  TBufferCoord BufferPositionAt(QPoint position) const;
  void ApplyScrollBar(Qt::Orientation orientation, int value);
  // The horizontal scroll range: MaxScrollWidth with eoScrollPastEol, the
  // wrap width with word wrap, else the longest line.
  int HorizontalRange() const;
  void ApplyScrollBars();

  QFont font_;
  int cellHeight_ = 16;
  int gutterCharWidth_ = 8;
  bool fontFixedAdvance_ = true;
  TLineSpacingRule lineSpacingRule_ = TLineSpacingRule::lsSingle;
  int lineSpacing_ = 0;

  // Caret.
  QTimer blinkTimer_;
  bool caretVisible_ = false;
  bool blinkOn_ = true;
  QPoint caretCellOffset_;
  QSize caretSize_;
  QRect lastCaretRect_;

  // Scroll bars.
  bool updatingBars_ = false;
  bool barsDirty_ = false;
  int wheelRemainder_ = 0;

  // Mouse state.
  bool mouseCaptured_ = false;
  bool waitingForDrag_ = false;
  bool doubleClicked_ = false;
  bool possibleGutterClick_ = false;
  bool gutterDragged_ = false;
  bool altColumnMode_ = false;
  TSynSelectionMode savedSelectionMode_ = TSynSelectionMode::smNormal;
  QPoint press_;
  bool rightEdgeDragging_ = false;
  int rightEdgeDragX_ = -1;
  QTimer autoScrollTimer_;
  int autoScrollColumns_ = 0;
  int autoScrollRows_ = 0;
  QPoint lastMouse_;
  bool mouseInText_ = false;
  Qt::KeyboardModifiers modifiers_;
  bool dropFilesEnabled_ = false;
  bool shown_ = false;

  // Collapsed-code hint.
  QListWidget* hintPopup_ = nullptr;
  bool hintShown_ = false;
  int hintRow_ = 0;

  int transientDepth_ = 0;
  int highlighterListener_ = 0;
  platform::TSynCustomHighlighter* listenedHighlighter_ = nullptr;
  std::unique_ptr<TQtClipboard> clipboard_;
};

}  // namespace qb::ide::editor
