/*
 * Puts the editor model of TCustomSynEdit on a Qt scroll area. It measures a character cell, tells
 * the model how many cells fit, and converts between pixels, display rows and buffer positions.
 * Input events become commands or caret and selection moves; the model answers through hooks such
 * as TopLineChanged and LineListChanged, which scroll or invalidate the viewport and refresh the
 * bars. PaintTo then draws the clipped area from the model's state. Cell size, spacing and gutter
 * width feed the painting and the hit tests alike, so a change to them goes through MeasureCells
 * or RemeasureGutter first.
 */
#include "ide/editor/view/syn_edit_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>

#include "ide/editor/view/key_translation.h"
#include "ide/editor/view/paint_rows.h"
#include "ide/editor/view/scroll_math.h"
#include "platform/qt/qt_text.h"
#include "platform/synhighlighter.h"

namespace qb::ide::editor {

namespace {

int Len(const std::string& s) { return static_cast<int>(s.size()); }

// The width of the gutter's wrap glyph.
constexpr int kWrapGlyphWidth = 8;

// Every editor alive, so that a drag's data names its source safely.
QSet<const TSynEdit*>& LiveEditors() {
  // The constructor adds an editor and the destructor removes it. DragSource compares a dragged
  // address with these pointers before it uses one.
  static QSet<const TSynEdit*> editors;
  return editors;
}

// The display column where each character of a line starts (tabs expanded);
// one entry more for the end.
std::vector<int> DisplayStarts(const std::string& text, int tabWidth) {
  // Columns count from 1. With a tab width of 4, "a", tab, "b" gives 1, 2, 5 and the end entry 6.
  // The extra entry lets a token that reaches the line's end look up its end column.
  std::vector<int> starts(text.size() + 1);
  int column = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    starts[i] = column;
    column += text[i] == '\t' ? tabWidth - (column - 1) % tabWidth : 1;
  }
  starts[text.size()] = column;
  return starts;
}

// A line with its tabs expanded; NUL bytes are shown as blanks.
std::string ExpandLine(const std::string& text, int tabWidth) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      // The output size is the zero-based column, so the tab stops agree with DisplayStarts: one
      // character before a tab of width 4 adds three blanks. PaintTextLines cuts this string at
      // the columns of DisplayStarts, so the two must expand tabs alike.
      out.append(tabWidth - static_cast<int>(out.size()) % tabWidth, ' ');
    } else {
      out.push_back(c == '\0' ? ' ' : c);
    }
  }
  return out;
}

}  // namespace

// ------------------------------------------------------------------ gutter

int TSynGutter::DigitsFor(int lineCount) const {
  // The highest number decides the width: 10 lines need two digits, but one digit when numbering
  // starts at 0, as the last is then 9. An empty text counts as 0 and still gets one digit.
  int highest = ZeroStart ? lineCount - 1 : lineCount;
  int digits = 1;
  for (int n = std::max(highest, 0); n >= 10; n /= 10) ++digits;
  return std::max(DigitCount, digits);
}

std::string TSynGutter::FormatLineNumber(int line, int digits) const {
  std::string text = std::to_string(ZeroStart ? line - 1 : line);
  if (LeadingZeros && Len(text) < digits) text.insert(0, digits - Len(text), '0');
  return text;
}

const QImage& BuiltInBookmarkImage(int index) {
  // The ten images are drawn on the first call and kept, so the returned reference stays valid
  // afterwards. An index outside 0..9 is clamped: 12 gives the image of 9.
  static std::vector<QImage> images;
  if (images.empty()) {
    for (int n = 0; n < 10; ++n) {
      QImage image(11, 14, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter p(&image);
      p.setPen(QColor(0, 0, 128));
      p.setBrush(QColor(255, 255, 160));
      p.drawRect(0, 0, 10, 13);
      QFont f(QStringLiteral("DejaVu Sans"));
      f.setPixelSize(10);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRect(0, 0, 11, 14), Qt::AlignCenter, QString::number(n));
      images.push_back(image);
    }
  }
  return images[std::clamp(index, 0, 9)];
}

// --------------------------------------------------------------- clipboard

class TSynEdit::TQtClipboard : public TSynClipboard {
 public:
  // mimeData may be null when the clipboard offers nothing, hence the test before it is used.
  bool HasText() const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
  }
  std::string Text() const override { return platform::QStringToAnsi(QGuiApplication::clipboard()->text()); }
  // Block data that is too short or names an unknown mode is not offered:
  // the text of the clipboard is pasted instead.
  bool HasBlock() const override { return Block().has_value(); }
  std::optional<std::string> Block() const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(BlockMimeType())) return std::nullopt;
    QByteArray bytes = data->data(BlockMimeType());
    std::string block(bytes.constData(), static_cast<size_t>(bytes.size()));
    TSynSelectionMode mode;
    std::string text;
    // Decoding serves as a check here and its result is dropped; the caller gets the raw block.
    // HasBlock asks through this method too, so a block that is announced also decodes.
    if (block.size() < 2 || !DecodeClipboardBlock(block, mode, text)) return std::nullopt;
    return block;
  }
  bool Put(const std::string& text, const std::string& block) override {
    // Both formats travel in one object: other programs take the plain text, an editor can take
    // the block with its selection mode. The clipboard becomes the owner of the data.
    auto* data = new QMimeData;
    data->setText(platform::AnsiToQString(text));
    data->setData(BlockMimeType(), QByteArray(block.data(), static_cast<qsizetype>(block.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
  }
};

const QString& TSynEdit::BlockMimeType() {
  // The name under which the block format is registered by name.
  static const QString type = QStringLiteral("application/x-qt-windows-mime;value=\"SynEdit Control Block Type\"");
  return type;
}

const QString& TSynEdit::DragMimeType() {
  static const QString type = QStringLiteral("application/x-quoride-editor-drag");
  return type;
}

// ------------------------------------------------------------ construction

TSynEdit::TSynEdit(QWidget* parent) : QAbstractScrollArea(parent), clipboard_(std::make_unique<TQtClipboard>()) {
  LiveEditors().insert(this);
  // The model reaches the clipboard through this bare pointer, while clipboard_ owns the object.
  // The destructor clears the pointer before clipboard_ is destroyed.
  Clipboard = clipboard_.get();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Qt then leaves the background unpainted, so PaintTo has to cover the whole clip itself: the
  // gutter, the rows and the space below the last row.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves arrive only while a button is held; the pointer shape and the
  // collapsed-region popup need them at other times too.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  // The undo or redo of a long step shows the wait cursor meanwhile.
  OnLongStep = [](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  resize(200, 150);
  // "Courier New" is found through fontconfig, which gives a fixed-pitch
  // font of the same metrics.
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // Kerning would shift glyphs off the grid of equal cells on which columns are computed.
  font.setKerning(false);
  font_ = font;
  // The flash time covers a whole on-and-off cycle, so the caret toggles at half of it: 1000 ms
  // gives 500. The timer does not go below 100 ms.
  blinkTimer_.setInterval(std::max(QApplication::cursorFlashTime() / 2, 100));
  QObject::connect(&blinkTimer_, &QTimer::timeout, [this] { BlinkCaret(); });
  autoScrollTimer_.setInterval(100);
  QObject::connect(&autoScrollTimer_, &QTimer::timeout, [this] { AutoScrollTick(); });
  MarkList().OnChange = [this] { InvalidateGutterRows(-1, -1); };
  QObject::connect(verticalScrollBar(), &QScrollBar::sliderMoved, [this](int) { ShowScrollHint(); });
  QObject::connect(verticalScrollBar(), &QScrollBar::sliderReleased, [] { QToolTip::hideText(); });
  // The order matters: the gutter's width is counted in cell widths, and the scroll bars need both
  // the cell and the gutter to know how many columns fit.
  MeasureCells();
  RemeasureGutter();
  MetricsChanged();
}

TSynEdit::~TSynEdit() {
  LiveEditors().remove(this);
  // The highlighter may outlive the editor, and its listener captures this object. It must still
  // exist at this point, so an owner that destroys it earlier has to detach it first.
  if (listenedHighlighter_) listenedHighlighter_->RemoveChangeListener(highlighterListener_);
  Clipboard = nullptr;
  // The popup has no Qt parent that would delete it; null is fine when it was not needed.
  delete hintPopup_;
}

TSynClipboard& TSynEdit::SystemClipboard() { return *clipboard_; }

// ----------------------------------------------------------------- metrics

QColor TSynEdit::Q(TSynColor color) const { return SynQColor(color, palette()); }

QFont TSynEdit::StyledFont(uint8_t style) const {
  QFont f = font_;
  f.setBold(style & platform::fsBold);
  f.setItalic(style & platform::fsItalic);
  f.setUnderline(style & platform::fsUnderline);
  f.setStrikeOut(style & platform::fsStrikeOut);
  return f;
}

void TSynEdit::SetEditorFont(const QFont& font) {
  QFont f = font;
  f.setKerning(false);
  QFontMetrics fm(f);
  // Comparing a narrow letter with a wide one tells a proportional font, which would not fit equal
  // cells. Size, bold and italic of the requested font are kept.
  if (fm.horizontalAdvance(QLatin1Char('i')) != fm.horizontalAdvance(QLatin1Char('W'))) {
    // Proportional: a fixed-pitch font of the same size and style.
    f.setFamily(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
  }
  font_ = f;
  // The same order as in the constructor; the caret comes last because its size is taken from the
  // new cell.
  MeasureCells();
  RemeasureGutter();
  MetricsChanged();
  CreateCaretShape();
  InvalidateAll();
}

// Passes the model everything it needs to count visible columns and rows: cell width, line height,
// viewport size and gutter width. It has to run again when the font, the spacing or the
// highlighter's styles change, since a bold face may be wider than the plain one.
void TSynEdit::MeasureCells() {
  // The widest and highest cell over the styles that can occur: the bold
  // and italic combinations of the highlighter's attributes, or the font's.
  std::vector<platform::TFontStyles> styles;
  if (platform::TSynCustomHighlighter* h = Highlighter()) {
    for (int i = 0; i < h->AttrCount(); ++i)
      styles.push_back(h->Attribute(i)->Style() & (platform::fsBold | platform::fsItalic));
  }
  // The plain style is measured even without a highlighter, so at least one font decides the cell.
  styles.push_back(0);
  int width = 1, height = 1;
  bool fixedAdvance = true;
  for (int s : {0, int{platform::fsItalic}, int{platform::fsBold}, platform::fsBold | platform::fsItalic}) {
    if (std::find(styles.begin(), styles.end(), s) == styles.end()) continue;
    QFontMetrics fm(StyledFont(s));
    int w = fm.horizontalAdvance(QLatin1Char('W'));
    width = std::max(width, w);
    height = std::max(height, fm.height());
    // The advance of one letter is rounded to whole pixels, so ten letters are measured too: at
    // 7.8 pixels one W reports 8 but ten report 78, not 80. When the test fails, the text is drawn
    // character by character, each at its own cell, instead of as one string that would drift.
    if (fm.horizontalAdvance(QStringLiteral("WWWWWWWWWW")) != 10 * w || fm.horizontalAdvance(QLatin1Char('i')) != w)
      fixedAdvance = false;
  }
  fontFixedAdvance_ = fixedAdvance;
  // Stored without the spacing, and before the next line, because LineSpacingExtra computes its
  // share from it. The caret's height is based on it as well.
  cellHeight_ = height;
  SetMetrics(width, height + LineSpacingExtra(), viewport()->width(), viewport()->height(), GutterExtent());
}

// Gives the pixels added to the cell height. For a cell 15 high, single spacing gives lines of 17,
// one and a half 15 + 8 + 2 = 25 (7.5 rounds up) and double 15 + 17 = 32. The specified rule adds
// the caller's number as it is.
int TSynEdit::LineSpacingExtra() const {
  switch (lineSpacingRule_) {
    case TLineSpacingRule::lsSingle:
      return 2;
    case TLineSpacingRule::lsOneAndHalf:
      return static_cast<int>(std::lround(cellHeight_ / 2.0)) + 2;
    case TLineSpacingRule::lsDouble:
      return cellHeight_ + 2;
    case TLineSpacingRule::lsSpecified:
      return lineSpacing_;
  }
  return 2;
}

void TSynEdit::SetLineSpacing(TLineSpacingRule rule, int specified) {
  lineSpacingRule_ = rule;
  lineSpacing_ = specified;
  MeasureCells();
  MetricsChanged();
  CreateCaretShape();
  InvalidateAll();
}

void TSynEdit::UpdateModelMetrics() {
  SetMetrics(CellWidth(), cellHeight_ + LineSpacingExtra(), viewport()->width(), viewport()->height(), GutterExtent());
}

// The metrics go to the model first, as the bars are computed from its visible rows and columns.
// The current LeftChar and TopLine are then set once more so that the limits of the new size apply
// where scrolling past the end is switched off.
void TSynEdit::MetricsChanged() {
  UpdateModelMetrics();
  RefreshScrollBars();
  if (!Has(eoScrollPastEol)) SetLeftChar(LeftChar());
  if (!Has(eoScrollPastEof)) SetTopLine(TopLine());
}

// The gutter's width is left to this control: with line numbers and
// AutoSize it is LeftOffset + the digits + RightOffset + 4 pixels, where the
// digits are the larger of DigitCount and the digits of the line count;
// otherwise Width. The numbers end at GutterExtent - RightOffset - 2.
void TSynEdit::RemeasureGutter() {
  QFontMetrics fm(Gutter.UseFontStyle ? Gutter.Font : font_);
  // A gutter font of its own is measured by the digit 0; otherwise numbers take the width of a
  // text cell.
  gutterCharWidth_ = Gutter.UseFontStyle ? fm.horizontalAdvance(QLatin1Char('0')) : CellWidth();
  int width = 0;
  // For 120 lines, a DigitCount of at most 3, digits 8 wide and offsets of 16 and 2, the automatic
  // width is 16 + 24 + 2 + 4 = 46. A hidden gutter has width 0.
  if (Gutter.Visible) {
    if (Gutter.ShowLineNumbers && Gutter.AutoSize)
      width = Gutter.LeftOffset + Gutter.DigitsFor(Lines().Count()) * gutterCharWidth_ + Gutter.RightOffset + 4;
    else
      width = Gutter.Width;
  }
  width = std::max(width, 0);
  // LineListChanged comes here as lines are added and removed, and the number of digits seldom
  // changes. An equal width repaints the gutter alone; a new one shifts the text, so the bars and
  // the whole viewport follow.
  if (width == GutterExtent()) {
    InvalidateGutterRows(-1, -1);
    return;
  }
  SetMetrics(CellWidth(), LineHeight(), viewport()->width(), viewport()->height(), width);
  RefreshScrollBars();
  viewport()->update();
}

// To be called after writing to the fields of Gutter, which are plain data and announce nothing.
// The second update covers changes, such as a colour, that leave the width as it was.
void TSynEdit::GutterChanged() {
  RemeasureGutter();
  viewport()->update();
}

// The counterpart of GutterChanged for the other view settings: it hands the right edge to the
// model and recomputes the gutter and the bars from the fields as they now stand.
void TSynEdit::ViewOptionsChanged() {
  SetRightEdgeColumn(RightEdge.Position);
  RemeasureGutter();
  RefreshScrollBars();
  viewport()->update();
}

void TSynEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  MetricsChanged();
}

// The old highlighter loses its listener before the pointer is replaced, so at most one
// highlighter reports here. A null highlighter is allowed. The cell is measured anew because the
// styles of the attributes may need a wider or higher one.
void TSynEdit::AfterHighlighterSet() {
  if (listenedHighlighter_) listenedHighlighter_->RemoveChangeListener(highlighterListener_);
  listenedHighlighter_ = Highlighter();
  if (listenedHighlighter_)
    highlighterListener_ = listenedHighlighter_->AddChangeListener([this] {
      MeasureCells();
      MetricsChanged();
      viewport()->update();
    });
  MeasureCells();
  MetricsChanged();
  CreateCaretShape();
  viewport()->update();
}

void TSynEdit::DoOnStatusChange(TSynStatusChanges changes) {
  // The caret's shape follows insert and overwrite mode.
  if (changes & (scInsertMode | scAll)) CreateCaretShape();
  TCustomSynEdit::DoOnStatusChange(changes);
}

// The gutter is measured before the bars, as a wider gutter leaves fewer visible columns for the
// horizontal bar.
void TSynEdit::LineListChanged() {
  TCustomSynEdit::LineListChanged();
  if (Gutter.ShowLineNumbers && Gutter.AutoSize) RemeasureGutter();
  RefreshScrollBars();
}

// ------------------------------------------------------------------ pixels

QPoint TSynEdit::RowColumnToPixels(TDisplayCoord position) const {
  // Gives the top left corner of the cell. TextLeft already contains the sideways scroll, while
  // the row is taken relative to TopLine here. A position scrolled out of view gives coordinates
  // outside the viewport, negative ones included.
  return {(position.Column - 1) * CellWidth() + TextLeft(), (position.Row - TopLine()) * LineHeight()};
}

// Finds the cell that contains the point. With a gutter of 40, cells of 8 and LeftChar 1, x = 65
// is 23 pixels into the text: 23 / 8 = 2, column 3. The row may lie beyond the text, so callers
// that need a real one clamp it.
TDisplayCoord TSynEdit::PixelToPosition(int x, int y) const {
  int column = (x - GutterExtent() - 2) / CellWidth() + LeftChar();
  int row = y / LineHeight() + TopLine();
  return {std::max(column, 1), std::max(row, 1)};
}

TDisplayCoord TSynEdit::PixelToNearestPosition(int x, int y) const {
  int limit = VisibleRows() * LineHeight();
  if (y >= limit) y = std::max(limit - 1, 0);
  double cells = static_cast<double>(x - GutterExtent() - 2) / CellWidth();
  int column = static_cast<int>(std::nearbyint(cells)) + LeftChar();
  int row = y / LineHeight() + TopLine();
  return {std::max(column, 1), std::max(row, 1)};
}

void TSynEdit::PlaceCaretAtPixel(int x, int y) {
  TDisplayCoord p = PixelToNearestPosition(x, y);
  // Below the text the last row is taken; an empty text still gives row 1.
  p.Row = std::clamp(p.Row, 1, std::max(DisplayRowCount(), 1));
  SetDisplayCaretXY(p);
}

// Uses the containing cell, not the nearest edge, because it answers what lies under the pointer.
// The Line of the result is a row, which folding makes differ from the line number; callers pass
// it through RowToLine when they need the line.
TBufferCoord TSynEdit::BufferPositionAt(QPoint position) const {
  TDisplayCoord d = PixelToPosition(position.x(), position.y());
  return DisplayToColumnPos(d);
}

// --------------------------------------------------------------- scrolling

void TSynEdit::ScrollCaretIntoViewEx(bool forceToMiddle) {
  // Without visible columns CaretLeftChar would treat the caret as beyond the right edge and move
  // the view for nothing.
  if (VisibleColumns() <= 0) return;
  // The bracket joins the sideways and the vertical move into one repaint.
  LockPainting();
  SetLeftChar(CaretLeftChar(CaretDisplayColumn(), LeftChar(), VisibleColumns()));
  SetTopLine(CaretTopLine(CaretDisplayRow(), TopLine(), VisibleRows(), forceToMiddle));
  UnlockPainting();
}

// Moves the pixels already on screen and repaints the strip that comes free. From TopLine 10 to 13
// at 16 pixels a line, the picture moves up by 48. A jump of a whole window or more has no pixels
// to reuse and repaints everything. The popup closes since the marker it belongs to has moved.
void TSynEdit::TopLineChanged(int oldTopLine) {
  int delta = oldTopLine - TopLine();
  CloseCollapsedHint();
  if (std::abs(delta) < VisibleRows()) {
    viewport()->scroll(0, delta * LineHeight());
    // The caret drawn before moved with the pixels.
    if (!lastCaretRect_.isNull()) viewport()->update(lastCaretRect_.translated(0, delta * LineHeight()));
  } else {
    viewport()->update();
  }
  RefreshScrollBars();
  PlaceSystemCaret();
}

void TSynEdit::LeftCharChanged(int oldLeftChar) {
  int delta = oldLeftChar - LeftChar();
  int gw = GutterExtent();
  // The scrolled area starts two pixels right of the gutter, so the gutter stays still.
  QRect text(gw + 2, 0, std::max(viewport()->width() - gw - 2, 0), viewport()->height());
  if (std::abs(delta) < VisibleColumns()) {
    viewport()->scroll(delta * CellWidth(), 0, text);
    if (!lastCaretRect_.isNull()) viewport()->update(lastCaretRect_.translated(delta * CellWidth(), 0));
  } else {
    viewport()->update(text);
  }
  // Indent guides and the collapsed marker live there as well.
  viewport()->update(QRect(gw, 0, 2, viewport()->height()));
  RefreshScrollBars();
  InvalidateRows(CaretY(), CaretY());
  PlaceSystemCaret();
}

void TSynEdit::RefreshScrollBars() {
  if (updatingBars_) {
    // Showing or hiding a bar resized the viewport: once more afterwards.
    barsDirty_ = true;
    return;
  }
  // Hiding one bar enlarges the viewport, which can change what the other bar needs. The resize
  // calls back into this method, which then sets barsDirty_ and asks for the second pass. Two
  // passes are the limit, so bars that depend on each other cannot keep switching for ever.
  for (int pass = 0; pass < 2; ++pass) {
    barsDirty_ = false;
    ApplyScrollBars();
    if (!barsDirty_) break;
  }
}

void TSynEdit::ApplyScrollBars() {
  // While this is set, scrollContentsBy ignores the value changes made below; they come from the
  // model and must not be applied to it again.
  updatingBars_ = true;
  bool hide = Has(eoHideShowScrollbars);
  auto apply = [&](QScrollBar* bar, bool wanted, int range, int page, int position, bool isVertical) {
    TScrollBarInfo info = ScrollBarInfo(range, page, position);
    // The maximum of a Qt bar is its highest value, not the end of the range, so the page is taken
    // off: range 100 and page 30 give 1..71.
    bar->setRange(info.Min, std::max(info.Min, info.Max - info.Page + 1));
    bar->setPageStep(std::max(info.Page, 1));
    bar->setSingleStep(1);
    bar->setValue(info.Position);
    // True when the whole range fits the window. With eoHideShowScrollbars such a bar disappears;
    // without it the bar stays in place and enabled. The real page and range are compared, hence
    // not for a scaled bar.
    bool covers = !info.Scaled && page >= range;
    Qt::ScrollBarPolicy policy = Qt::ScrollBarAlwaysOn;
    if (!wanted || (hide && covers)) policy = Qt::ScrollBarAlwaysOff;
    if (isVertical)
      setVerticalScrollBarPolicy(policy);
    else
      setHorizontalScrollBarPolicy(policy);
    bar->setEnabled(!covers || !hide);
  };
  TScrollStyle style = ScrollBars.ScrollBars;
  // Wrapped text that fits the window has nothing to scroll sideways.
  bool sideways = !WrapPlugin() || VisibleColumns() < WrapWidth();
  apply(horizontalScrollBar(), (style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth) && sideways,
        HorizontalRange(), VisibleColumns(), LeftChar(), false);
  int rows = DisplayRowCount();
  // Scrolling past the end adds a page less one row, so that the last row can reach the top: 100
  // rows with 30 visible give 129, and the bar's maximum becomes 129 - 30 + 1 = 100.
  int vRange = rows + (Has(eoScrollPastEof) ? VisibleRows() - 1 : 0);
  apply(verticalScrollBar(), style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth, vRange, VisibleRows(),
        TopLine(), true);
  updatingBars_ = false;
}

// With scrolling past the line end the range is the configured maximum. Otherwise it is the wrap
// width or the longest line, and at least 1 for an empty text.
int TSynEdit::HorizontalRange() const {
  if (Has(eoScrollPastEol)) return MaxScrollWidth();
  return std::max(WrapPlugin() ? WrapWidth() : Lines().LengthOfLongestLine(), 1);
}

void TSynEdit::ApplyScrollBar(Qt::Orientation orientation, int value) {
  if (orientation == Qt::Vertical) {
    int rows = DisplayRowCount();
    // The range must be formed as in ApplyScrollBars, or a scaled thumb would lead to the wrong
    // row. At a range of 100000 the thumb value 16384 becomes row 50002.
    int range = rows + (Has(eoScrollPastEof) ? VisibleRows() - 1 : 0);
    SetTopLine(ThumbToValue(value, range));
  } else {
    SetLeftChar(ThumbToValue(value, HorizontalRange()));
  }
  if (OnScroll) OnScroll(*this, orientation);
}

// Qt calls this when a bar's value changes. The distances tell merely which bar moved; the
// position is read from the bar itself. The flag holds back RefreshScrollBars, which the model's
// hooks call during the move, and one refresh follows at the end.
void TSynEdit::scrollContentsBy(int dx, int dy) {
  if (updatingBars_) return;
  updatingBars_ = true;
  if (dy != 0) ApplyScrollBar(Qt::Vertical, verticalScrollBar()->value());
  if (dx != 0) ApplyScrollBar(Qt::Horizontal, horizontalScrollBar()->value());
  updatingBars_ = false;
  RefreshScrollBars();
}

void TSynEdit::ShowScrollHint() {
  if (!Has(eoShowScrollHint)) return;
  int rows = DisplayRowCount();
  // Display rows turned into rows, then lines.
  auto lineOf = [this](int displayRow) { return RowToLine(DisplayRowToRow(displayRow)); };
  QString text;
  if (ScrollBars.HintFormat == TScrollHintFormat::shfTopLineOnly)
    text = QStringLiteral("Top Line: %1").arg(lineOf(TopLine()));
  else
    text = QStringLiteral("%1 - %2")
               .arg(lineOf(TopLine()))
               .arg(lineOf(TopLine() + std::min(VisibleRows(), rows - TopLine())));
  QFontMetrics fm(QToolTip::font());
  // The estimated width, at most 200 pixels, puts the hint beside the vertical bar, ending four
  // pixels inside the right edge.
  int width = std::min(fm.horizontalAdvance(text) + 8, 200);
  QPoint at = viewport()->mapToGlobal(QPoint(viewport()->width() - 4 - width, 10));
  QToolTip::showText(at, text, this);
}

// With Ctrl a notch scrolls a page, or half a page with eoHalfPageScroll. Fine wheels send
// fractions of a notch, which wheelRemainder_ carries from event to event: three deltas of 40 make
// one notch and scroll 3 rows. OnScroll fires even when the view did not move.
void TSynEdit::DoMouseWheel(Qt::KeyboardModifiers modifiers, int delta) {
  int rowsPerNotch = 3;
  if (modifiers & Qt::ControlModifier) {
    rowsPerNotch = VisibleRows();
    if (Has(eoHalfPageScroll)) rowsPerNotch /= 2;
  }
  int change = WheelRows(wheelRemainder_, delta, rowsPerNotch);
  if (change != 0) SetTopLine(TopLine() + change);
  if (OnScroll) OnScroll(*this, Qt::Vertical);
}

void TSynEdit::wheelEvent(QWheelEvent* event) {
  DoMouseWheel(event->modifiers(), event->angleDelta().y());
  event->accept();
}

// ------------------------------------------------------------ invalidation

QRect TSynEdit::RowsRect(int firstRow, int lastRow, bool gutter) const {
  // Both bounds at -1 stand for the whole area, a last row of -1 for everything down to the
  // bottom. Swapped bounds are put in order.
  int gw = GutterExtent();
  int width = viewport()->width();
  QRect area =
      gutter ? QRect(0, 0, gw, viewport()->height()) : QRect(gw, 0, std::max(width - gw, 0), viewport()->height());
  if (firstRow == -1 && lastRow == -1) return area;
  if (lastRow != -1 && lastRow < firstRow) std::swap(firstRow, lastRow);
  firstRow = std::max(firstRow, 1);
  int bottom = TopLine() + VisibleRows();
  // Rows become display rows: the first one of the first row to the last
  // one of the last row.
  bool toBottom = lastRow == -1 || lastRow >= GetDisplayLineCount();
  // From the last row on, the space below the text belongs to the area too, since rows may have
  // gone from there. Elsewhere a wrapped row counts in full: if it starts at display row 7 and has
  // 3 parts, the area ends at 7 + 3 - 1 = 9.
  lastRow = toBottom ? std::max(bottom, DisplayRowCount()) : RowToDisplayRow(lastRow) + DisplayRowsOfRow(lastRow) - 1;
  firstRow = std::max(RowToDisplayRow(firstRow), TopLine());
  // The bottom is one row past the last full one, so a partly visible row is included.
  lastRow = std::min(lastRow, bottom);
  if (lastRow < firstRow) return {};
  int h = LineHeight();
  return QRect(area.left(), (firstRow - TopLine()) * h, area.width(), (lastRow - firstRow + 1) * h);
}

void TSynEdit::InvalidateRows(int firstRow, int lastRow) {
  QRect r = RowsRect(firstRow, lastRow, false);
  if (!r.isEmpty()) viewport()->update(r);
}

void TSynEdit::InvalidateRow(int row) {
  int first = RowToDisplayRow(row);
  InvalidateRows(first, first + std::max(DisplayRowsOfRow(row), 1) - 1);
}

// Works from the position stored by the last press or move. The flag is set over the gutter as
// well and cleared when the pointer leaves, so a stale position is not reported.
bool TSynEdit::MouseTextPosition(TDisplayCoord& position) const {
  if (!mouseInText_ || !viewport()->rect().contains(lastMouse_)) return false;
  position = PixelToPosition(lastMouse_.x(), lastMouse_.y());
  return true;
}

int TSynEdit::DrawTextAt(QPainter& p, TDisplayCoord position, const std::string& text, const QColor& pen,
                         const QColor* fill) const {
  QPoint at = RowColumnToPixels(position);
  int cw = CellWidth();
  // The width is counted in cells, not taken from the glyphs, so the returned value fits further
  // text drawn behind it on the grid. A null fill leaves the background as it is.
  int width = Len(text) * cw;
  if (fill) p.fillRect(QRect(at.x(), at.y(), width, LineHeight()), *fill);
  p.setFont(font_);
  p.setPen(pen);
  QString s = platform::AnsiToQString(text);
  int baseline = at.y() + LineSpacingExtra() / 2 + QFontMetrics(font_).ascent();
  if (fontFixedAdvance_) {
    p.drawText(at.x(), baseline, s);
  } else {
    for (int i = 0; i < s.size(); ++i) p.drawText(at.x() + i * cw, baseline, QString(s[i]));
  }
  return width;
}

void TSynEdit::InvalidateGutterRows(int firstRow, int lastRow) {
  QRect r = RowsRect(firstRow, lastRow, true);
  if (!r.isEmpty()) viewport()->update(r);
}

void TSynEdit::InvalidateAll() {
  viewport()->update();
  RefreshScrollBars();
}

void TSynEdit::DoOnPaintTransient(TTransientType type) {
  // Fired at the outermost bracket only.
  if (type == TTransientType::ttBefore) {
    if (transientDepth_++ != 0) return;
  } else {
    // An end without a beginning is ignored and leaves the depth at 0, so the next pair is counted
    // correctly.
    if (transientDepth_ == 0 || --transientDepth_ != 0) return;
  }
  if (OnPaintTransient) OnPaintTransient(*this, type);
}

// ------------------------------------------------------------------- caret

void TSynEdit::CreateCaretShape() {
  int extra = LineSpacingExtra();
  // Half of the line spacing lies above the cell, and the caret shifts down with it. For a cell 16
  // high and 2 pixels of spacing, b is 1: the vertical bar is 2 by 14, the underline starts at 1 +
  // 14 = 15, and the half block is 7 high and starts at 8.
  int b = extra != 0 ? extra / 2 : 0;
  int cw = CellWidth(), ch = cellHeight_;
  TSynEditCaretType type = InsertMode() ? InsertCaret : OverwriteCaret;
  switch (type) {
    case TSynEditCaretType::ctVerticalLine:
      caretSize_ = QSize(2, ch - 2);
      caretCellOffset_ = QPoint(-1, b);
      break;
    case TSynEditCaretType::ctHorizontalLine:
      caretSize_ = QSize(cw, 2);
      caretCellOffset_ = QPoint(0, b + ch - 2);
      break;
    case TSynEditCaretType::ctHalfBlock:
      caretSize_ = QSize(cw, (ch - 2) / 2);
      caretCellOffset_ = QPoint(0, b + (ch - 2) / 2);
      break;
    case TSynEditCaretType::ctBlock:
      caretSize_ = QSize(cw, ch - 2);
      caretCellOffset_ = QPoint(0, b);
      break;
  }
  // The new shape is placed at once, which also repaints the area of the old one.
  PlaceSystemCaret();
}

QRect TSynEdit::CaretRect() const {
  TDisplayCoord at = CaretDisplayPos();
  // Blanks hanging beyond the wrap edge do not carry the caret further.
  if (WrapPlugin()) at.Column = std::min(at.Column, std::max(WrapWidth(), 1) + 1);
  QPoint p = RowColumnToPixels(at) + caretCellOffset_ + QPoint(0, 1);
  return QRect(p, caretSize_);
}

// Keeps the state from which PaintCaret draws. The rectangle shown last is invalidated first, so
// the old caret disappears, and the new one is remembered for the next call. Without focus, unless
// KeepCaretUnfocused is set, or with eoNoCaret, the caret and its timer go off.
void TSynEdit::PlaceSystemCaret() {
  bool wanted = (hasFocus() || KeepCaretUnfocused) && !Has(eoNoCaret);
  if (!lastCaretRect_.isNull()) viewport()->update(lastCaretRect_);
  if (!wanted) {
    caretVisible_ = false;
    blinkTimer_.stop();
    lastCaretRect_ = QRect();
    return;
  }
  QRect r = CaretRect();
  int gw = GutterExtent();
  // The top left corner decides, so a caret cut off at the right or bottom edge is still shown.
  bool inside = r.left() >= gw && r.left() < viewport()->width() && r.top() >= 0 && r.top() < viewport()->height();
  caretVisible_ = inside;
  // A caret that moves begins with its visible phase and a fresh interval, so it does not vanish
  // during typing.
  blinkOn_ = true;
  if (inside) {
    blinkTimer_.start();
    lastCaretRect_ = r;
    viewport()->update(r);
  } else {
    blinkTimer_.stop();
    lastCaretRect_ = QRect();
  }
  // Lets the input method move its candidate window along with the caret.
  if (QGuiApplication::inputMethod()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TSynEdit::BlinkCaret() {
  blinkOn_ = !blinkOn_;
  if (!lastCaretRect_.isNull()) viewport()->update(lastCaretRect_);
}

// Inverts the pixels below it, which shows the caret on dark and light colours alike. Drawing it
// twice would remove it again, so it belongs exactly once at the end of a paint. The clip keeps it
// out of the gutter.
void TSynEdit::PaintCaret(QPainter& p) {
  if (!caretVisible_ || !blinkOn_) return;
  QRect r = CaretRect();
  p.save();
  p.setClipRect(QRect(GutterExtent(), 0, viewport()->width(), viewport()->height()));
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.fillRect(r, Qt::white);
  p.restore();
}

void TSynEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  CommandProcessor(ecGotFocus, 0, nullptr);
  // Creating the shape ends in PlaceSystemCaret, which starts the blinking now that the focus is
  // here.
  CreateCaretShape();
  // With HideSelection the selection is painted only while focused, so its rows need a repaint on
  // gaining and on losing the focus.
  if (HideSelection && HasSelection()) InvalidateRows(GetBlockBegin().Line, GetBlockEnd().Line);
}

void TSynEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  CommandProcessor(ecLostFocus, 0, nullptr);
  if (!hasFocus() && !KeepCaretUnfocused) {
    PlaceSystemCaret();
    if (HideSelection && HasSelection()) InvalidateRows(GetBlockBegin().Line, GetBlockEnd().Line);
  }
}

// ---------------------------------------------------------------- painting

void TSynEdit::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  PaintTo(p, event->rect());
}

// Draws the viewport at its present size through the same PaintTo as the screen, so the picture
// holds whatever the window shows, a visible caret included.
QImage TSynEdit::RenderToImage() {
  QImage image(viewport()->size(), QImage::Format_RGB32);
  image.fill(Q(Color));
  QPainter p(&image);
  PaintTo(p, image.rect());
  return image;
}

// Paints in layers, each over the one before: gutter, fold marks, text, plugins, the OnPaint
// handler and last the caret. Rows and columns are first narrowed to those that touch the clip, so
// a small update does not scan the whole window.
void TSynEdit::PaintTo(QPainter& p, const QRect& clip) {
  int h = LineHeight();
  int gw = GutterExtent();
  int cw = CellWidth();
  int firstColumn = LeftChar();
  // The first column the clip touches: with a gutter of 40 and cells of 8, a clip starting at 90
  // skips 48 / 8 = 6 columns.
  if (clip.left() > gw + 2) firstColumn = LeftChar() + (clip.left() - gw - 2) / cw;
  int lastColumn = LeftChar() + VisibleColumns() + 20;
  int rows = DisplayRowCount();
  // Display rows from here on: the first one touching the clip and one past
  // the last one; a partly visible row at the bottom is painted as well.
  int firstRow = std::max(TopLine(), TopLine() + clip.top() / h);
  int shown = std::max(std::min(VisibleRows() + 1, rows - TopLine() + 1), 0);
  // Rounded up, so that a row touched by one pixel counts: a clip down to pixel 99 with lines of
  // 16 gives (100 + 15) / 16 = 7 rows from TopLine. The result is exclusive and ends at the rows
  // that exist.
  int endRow = std::clamp((clip.bottom() + 1 + h - 1) / h + TopLine(), 1, shown + TopLine());
  // The rows that show them.
  TPaintRows paintRows(*this, DisplayRowToRow(std::min(firstRow, TopLine())),
                       DisplayRowToRow(std::max(endRow - 1, TopLine())));
  TPaintRows& pr = paintRows;
  p.save();
  p.setClipRect(clip);
  if (clip.left() < gw) PaintGutter(p, QRect(clip.left(), clip.top(), gw - clip.left(), clip.height()), pr);
  if (CodeFolding.Enabled && clip.left() < gw) PaintFoldMarks(p, pr);
  if (clip.right() >= gw) {
    int left = std::max(gw, clip.left());
    PaintTextLines(p, QRect(left, clip.top(), clip.right() + 1 - left, clip.height()), pr, firstColumn, lastColumn);
  }
  TSynCanvas canvas(&p);
  // The right and bottom of a QRect are its last pixels, while this rectangle ends one past them,
  // hence the + 1.
  TRect r{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
  for (int i = 0; i < PluginCount(); ++i) Plugin(i)->AfterPaint(&canvas, r, firstRow, endRow);
  if (OnPaint) {
    p.setFont(font_);
    p.setBrush(Q(Color));
    OnPaint(*this, canvas);
  }
  // Comes after the plugins and the handler because it inverts what they have drawn.
  PaintCaret(p);
  p.restore();
}

// Rows are painted at their display rows: with word wrap a row takes one
// display row per piece of its line, the gutter shows the number on the
// first and the wrap glyph on the others. A row whose first display rows
// lie above TopLine is painted from above the window, and clipped.
void TSynEdit::PaintGutter(QPainter& p, const QRect& clip, const TPaintRows& rows) {
  // Later steps cover earlier ones: the bands and the folder bar go over the numbers, and marks,
  // arrow and modified bars over those.
  int gw = GutterExtent();
  int h = LineHeight();
  int top = TopLine();
  QColor gutterColor = Q(Gutter.Color);
  if (Gutter.Gradient) {
    // The gradient spans the whole viewport, not the clip, so that partial repaints meet without a
    // visible step.
    QLinearGradient g(0, 0, 0, viewport()->height());
    g.setColorAt(0, Q(Gutter.GradientStartColor));
    g.setColorAt(1, Q(Gutter.GradientEndColor));
    p.fillRect(QRect(0, clip.top(), gw, clip.height()), g);
  } else {
    p.fillRect(clip, gutterColor);
  }
  int first = rows.FirstRow();
  int last = rows.LastRow();
  int lineCount = Lines().Count();
  auto rowTop = [&](int row) { return (rows.DisplayRowOfRow(row) - top) * h; };
  if (Gutter.ShowLineNumbers) {
    QFont f = Gutter.UseFontStyle ? Gutter.Font : QFont(font_.family(), font_.pointSize());
    p.setFont(f);
    QColor textColor = Q(Gutter.UseFontStyle ? Gutter.FontColor : FontColor);
    p.setPen(textColor);
    int digits = Gutter.DigitsFor(lineCount);
    int right = gw - Gutter.RightOffset - 2;
    for (int row = first; row <= last; ++row) {
      int line = rows.LineOfRow(row);
      // Rows past the end of the text have no line and get no number.
      if (line < 1 || line > lineCount) continue;
      int y = rowTop(row);
      std::string text = Gutter.FormatLineNumber(line, digits);
      if (OnGutterGetText) OnGutterGetText(*this, row, text);
      if (Gutter.Intens && row != CaretY() && (text.empty() || text.back() != '0')) {
        int centre = right - gutterCharWidth_ / 2;
        if (line % 5 == 0)
          p.fillRect(QRect(centre - 2, y + (h - 1) / 2, 4, 1), textColor);
        else
          p.fillRect(QRect(centre - 1, y + (h - 2) / 2, 2, 2), textColor);
        continue;
      }
      QString s = QString::fromLatin1(text.data(), Len(text));
      p.drawText(QRect(0, y, right, h), Qt::AlignRight | Qt::AlignVCenter, s);
    }
  }
  // Bands and the folder bar.
  if (Gutter.LeftOffsetColor != syncolor::clNone)
    p.fillRect(QRect(0, clip.top(), Gutter.LeftOffset, clip.height()), Q(Gutter.LeftOffsetColor));
  if (Gutter.RightOffsetColor != syncolor::clNone)
    p.fillRect(QRect(gw - Gutter.RightOffset, clip.top(), Gutter.RightOffset, clip.height()),
               Q(Gutter.RightOffsetColor));
  // The last 12 pixels of the gutter, whatever RightOffset is; PaintFoldMarks draws its boxes
  // there afterwards.
  p.fillRect(QRect(gw - 12, clip.top(), 12, clip.height()), Q(CodeFolding.FolderBarColor));
  // The wrap glyph on every display row that continues a row: a line down
  // and back to the left with an arrowhead, where the number would stand.
  if (WrapPlugin() && WordWrap().IndicatorVisible) {
    QColor c = Q(Gutter.FontColor);
    int x = gw - Gutter.RightOffset - kWrapGlyphWidth - 2;
    for (int row = first; row <= last; ++row) {
      int line = rows.LineOfRow(row);
      if (line < 1 || line > lineCount) continue;
      // Starts at 1 because part 0 is the display row that carries the number.
      for (int part = 1; part < rows.PartsOfRow(row); ++part) {
        int y = rowTop(row) + part * h + h / 2;
        p.fillRect(QRect(x + kWrapGlyphWidth - 1, y - 4, 1, 5), c);
        p.fillRect(QRect(x + 1, y, kWrapGlyphWidth - 1, 1), c);
        p.fillRect(QRect(x + 2, y - 1, 1, 3), c);
        p.fillRect(QRect(x + 3, y - 2, 1, 5), c);
      }
    }
  }
  // Border. The window colour stands for the text area's as the colour
  // scheme paints it, so that a dark scheme has no light line beside its
  // gutter; in the middle style the outer line is the gutter's own colour.
  if (Gutter.BorderStyle != TSynGutterBorderStyle::gbsNone && clip.right() >= gw - 2) {
    QColor pen = Q(Gutter.BorderColor);
    if (Gutter.BorderColor == syncolor::clWindow) {
      platform::TSynCustomHighlighter* hl = Highlighter();
      platform::TSynHighlighterAttributes* space = hl ? hl->DefaultAttributes(platform::SYN_ATTR_WHITESPACE) : nullptr;
      pen = space && space->Background() != platform::clNone ? Q(space->Background()) : Q(Color);
    }
    if (Gutter.BorderStyle == TSynGutterBorderStyle::gbsMiddle) {
      p.fillRect(QRect(gw - 2, clip.top(), 1, clip.height()), pen);
      if (!Gutter.Gradient) p.fillRect(QRect(gw - 1, clip.top(), 1, clip.height()), gutterColor);
    } else {
      p.fillRect(QRect(gw - 1, clip.top(), 1, clip.height()), pen);
    }
  }
  // Bookmarks and other marks: bookmarks first, then the others.
  std::vector<int> offsets(std::max(last - first + 1, 0), 0);
  if (BookMarkOptions.GlyphsVisible && MarkList().Count() > 0) {
    int firstLine = rows.LineOfRow(first), lastLine = rows.LineOfRow(last);
    for (int pass = 0; pass < 2; ++pass) {
      for (int row = first; row <= last; ++row) {
        int line = rows.LineOfRow(row);
        if (line < firstLine || line > lastLine) continue;
        // The offset of a row is kept over both passes, so other marks follow to the right of the
        // bookmarks. OnGutterPaint receives the final value below and can draw behind them.
        int& offset = offsets[row - first];
        for (TSynEditMark* mark : MarkList().MarksOfLine(line)) {
          if (!mark->Visible || mark->IsBookmark() != (pass == 0)) continue;
          // A built-in image is drawn for the first visible mark of a row when its index is 0..9.
          // Marks that draw nothing here still take their Xoffset of space.
          if (mark->ImageIndex >= 0 && mark->ImageIndex <= 9 && offset == 0) {
            const QImage& glyph = BuiltInBookmarkImage(mark->ImageIndex);
            int y = rowTop(row) + (h - glyph.height()) / 2;
            p.drawImage(BookMarkOptions.LeftMargin + offset, y, glyph);
          }
          offset += BookMarkOptions.Xoffset;
        }
      }
    }
  }
  if (OnGutterPaint) {
    TSynCanvas canvas(&p);
    for (int row = first; row <= last; ++row) OnGutterPaint(*this, canvas, row, offsets[row - first], rowTop(row));
  }
  // The active-line indicator on the caret's display row: a small arrow.
  int caretRow = CaretDisplayRow();
  if (ActiveLine.Visible && ActiveLine.IndicatorVisible && caretRow >= top && caretRow <= top + VisibleRows()) {
    int y = (caretRow - top) * h + h / 2;
    int x = Gutter.LeftOffset + 2;
    QPolygon arrow;
    arrow << QPoint(x, y - 4) << QPoint(x + 4, y) << QPoint(x, y + 4);
    p.setBrush(Q(Gutter.FontColor));
    p.setPen(Qt::NoPen);
    p.drawPolygon(arrow);
  }
  // Modified bars, over all display rows of a row.
  if (Gutter.ShowLineModified) {
    for (int row = first; row <= last; ++row) {
      int line = rows.LineOfRow(row);
      if (line < 1 || line > lineCount) continue;
      TSynLineState state = Lines().LineState(line - 1);
      if (state == TSynLineState::lsNone) continue;
      QColor c = Q(state == TSynLineState::lsSaved ? Gutter.LineNormalColor : Gutter.LineModifiedColor);
      // Five pixels wide from the start of the right offset, and as high as all parts of a wrapped
      // row together.
      p.fillRect(QRect(gw - Gutter.RightOffset, rowTop(row), 5, rows.PartsOfRow(row) * h), c);
    }
  }
}

void TSynEdit::PaintFoldMarks(QPainter& p, const TPaintRows& rows) {
  int gw = GutterExtent();
  int h = LineHeight();
  int lineCount = Lines().Count();
  QColor lines = Q(CodeFolding.FolderBarLinesColor);
  QColor boxFill = Q(Gutter.Gradient ? Gutter.GradientEndColor : Gutter.Color);
  int left = gw - 10, right = gw - 1;
  // This is left + 4, the middle of the 9 pixel box, so lines and boxes of neighbouring rows meet.
  int cx = left + (right - left) / 2;
  auto vline = [&](int x, int y1, int y2) {
    if (y2 >= y1) p.fillRect(QRect(x, y1, 1, y2 - y1 + 1), lines);
  };
  for (int row = rows.FirstRow(); row <= rows.LastRow(); ++row) {
    if (row <= 0 || rows.LineOfRow(row) > lineCount) continue;
    if (rows.RowInCollapsedRegion(row)) continue;
    // The shape depends on the marks of the row above, this row and the row below. As drawn below,
    // 4 is a box with a plus, 5 a box with a minus, 3 a line straight through and 1 a branch to
    // the right; 0 above or below means there is nothing to connect to.
    int e = rows.MarkOfRow(row - 1), f = rows.MarkOfRow(row), g = rows.MarkOfRow(row + 1);
    // The shape fills all display rows of the row; boxes and end marks sit
    // on its first.
    int top = (rows.DisplayRowOfRow(row) - TopLine()) * h;
    // The bottom covers the whole wrapped row, so a line reaches the next row without a gap; the
    // middle stays on the first display row, where the box is.
    int bottom = top + rows.PartsOfRow(row) * h - 1, middle = top + h / 2;
    int boxTop = top + (h - 9) / 2;
    // The horizontal stroke is common to both boxes and the plus adds the vertical one. The up and
    // down parts join the box to its neighbours and leave out the box itself.
    auto box = [&](bool plus, bool up, bool down) {
      p.fillRect(QRect(left, boxTop, 9, 9), boxFill);
      p.fillRect(QRect(left, boxTop, 9, 1), lines);
      p.fillRect(QRect(left, boxTop + 8, 9, 1), lines);
      p.fillRect(QRect(left, boxTop, 1, 9), lines);
      p.fillRect(QRect(left + 8, boxTop, 1, 9), lines);
      p.fillRect(QRect(left + 2, boxTop + 4, 5, 1), lines);
      if (plus) p.fillRect(QRect(left + 4, boxTop + 2, 1, 5), lines);
      if (up) vline(left + 4, top, boxTop - 1);
      if (down) vline(left + 4, boxTop + 9, bottom);
    };
    // The tests run in order, so the second need not ask for a mark above: the case without one is
    // taken by the first. A plus box with a mark only below it is handled by the last branch.
    if (e == 0 && g == 0 && f == 4)
      box(true, false, false);
    else if (g == 0 && f == 4)
      box(true, true, false);
    else if (g != 0 && e != 0 && f == 4)
      box(true, true, true);
    else if (e == 0 && f == 5)
      box(false, false, true);
    else if (e != 0 && g != 0 && f == 5)
      box(false, true, true);
    else if (f == 3)
      vline(cx, top, bottom);
    else if (f == 1 && g == 0) {
      // With nothing below, the line stops at the branch; in the next case it runs on to the row
      // below.
      vline(cx, top, middle);
      p.fillRect(QRect(cx, middle, right - 2 - cx + 1, 1), lines);
    } else if (e != 0 && f == 1 && g != 0) {
      vline(cx, top, bottom);
      p.fillRect(QRect(cx, middle, right - 2 - cx + 1, 1), lines);
    } else if (e == 0 && f == 4 && g != 0) {
      box(true, false, true);
    }
  }
}

// Scans the tokens of a row once and then paints its display rows one by one: background,
// selection, text, end mark, collapsed marker, guides, right edge and divider. Columns are display
// columns of the unwrapped line, counted from 1; the offset of a wrapped part is taken off when a
// column is turned into pixels. The space below the last row is filled at the end.
void TSynEdit::PaintTextLines(QPainter& p, const QRect& clip, const TPaintRows& rows, int firstColumn, int lastColumn) {
  int gw = GutterExtent();
  int h = LineHeight();
  int cw = CellWidth();
  int top = TopLine();
  int textLeft = TextLeft();
  int width = viewport()->width();
  int lineCount = Lines().Count();
  const TSynWordWrapPlugin* wrap = WrapPlugin();
  platform::TSynCustomHighlighter* hl = Highlighter();
  platform::TSynHighlighterAttributes* space = hl ? hl->DefaultAttributes(platform::SYN_ATTR_WHITESPACE) : nullptr;
  // The left edge of the column after RightEdge.Position, so a position of 80 draws the line
  // between columns 80 and 81. It moves with the sideways scroll through textLeft.
  int edgeX = RightEdge.Position * cw + textLeft;
  bool edgeVisible = RightEdge.Visible && RightEdge.Position > 0 && edgeX >= clip.left() && edgeX <= clip.right();
  int caretRow = CaretDisplayRow();

  // The colours of a display row before specials.
  auto rowColours = [&](int displayRow, QColor& fg, QColor& bg) {
    // The active line's colours win, then those of the whitespace attribute, then the control's
    // own. Foreground and background are decided separately, so an active line may change just one
    // of them.
    bool active = ActiveLine.Visible && displayRow == caretRow;
    if (active && ActiveLine.Foreground != syncolor::clNone) {
      fg = Q(ActiveLine.Foreground);
    } else {
      fg = Q(FontColor);
      if (space && space->Foreground() != platform::clNone && space->Foreground() != syncolor::clWindow)
        fg = Q(space->Foreground());
    }
    if (active && ActiveLine.Background != syncolor::clNone) {
      bg = Q(ActiveLine.Background);
    } else {
      bg = Q(Color);
      if (space && space->Background() != platform::clNone) bg = Q(space->Background());
    }
  };
  QColor defaultFg, defaultBg;
  // Display row 0 is not the caret's row, so this gives the colours without the active line. They
  // fill the strip beside the gutter and the space below the text, and serve for comparison with
  // token colours.
  rowColours(0, defaultFg, defaultBg);
  if (clip.left() < gw + 2) p.fillRect(QRect(gw, clip.top(), 2, clip.height()), defaultBg);

  // The selection in display columns of the lines (wrapping aside), begin
  // column the smaller in column mode.
  bool selection = HasSelection() && !(HideSelection && !hasFocus());
  TDisplayCoord selBegin, selEnd;
  if (selection) {
    TBufferCoord b = GetBlockBegin(), e = GetBlockEnd();
    selBegin = {LineDisplayColumn(b), b.Line};
    selEnd = {LineDisplayColumn(e), e.Line};
    if (SelectionMode() == smColumn && selBegin.Column > selEnd.Column) std::swap(selBegin.Column, selEnd.Column);
    if (SelectionMode() == smLine) {
      selBegin.Column = 1;
      // Half the largest integer stands for an open end and leaves room to add to it without
      // overflow.
      selEnd.Column = INT_MAX / 2;
    }
  }
  QColor selFg = Q(SelectedColor.Foreground), selBg = Q(SelectedColor.Background);

  struct TToken {
    int c1, c2;  // display columns of the line, [c1, c2)
    platform::TSynHighlighterAttributes* attr;
  };
  std::vector<TToken> tokens;

  int firstDisplay = std::max(top, top + clip.top() / h);
  // Follows how far the rows have been painted. It starts at the first row of the clip, so an
  // empty text is filled from there on.
  int paintedBottom = std::max((firstDisplay - top) * h, 0);
  for (int row = rows.FirstRow(); row <= rows.LastRow(); ++row) {
    int line = rows.LineOfRow(row);
    if (line < 1 || line > lineCount) break;
    if ((rows.DisplayRowOfRow(row) - top) * h > clip.bottom()) break;
    const std::string& raw = Lines().Get(line - 1);
    int tab = TabWidth();
    std::vector<int> starts = DisplayStarts(raw, tab);
    std::string expanded = ExpandLine(raw, tab);
    int textEnd = Len(expanded) + 1;  // display column after the text

    TSynColor specialFg = syncolor::clNone, specialBg = syncolor::clNone;
    // The handler may set one colour and leave the other at clNone, which then keeps the normal
    // colour.
    bool special = OnSpecialLineColors && OnSpecialLineColors(*this, row, specialFg, specialBg);

    // The selected display columns of this row: [s1, s2).
    int s1 = 0, s2 = 0;
    if (selection && row >= selBegin.Row && row <= selEnd.Row) {
      if (SelectionMode() == smColumn) {
        s1 = selBegin.Column;
        s2 = selEnd.Column;
      } else if (SelectionMode() == smLine) {
        s1 = 1;
        s2 = INT_MAX / 2;
      } else {
        // A selection from row 3, column 5 to row 5, column 2 gives [5, open) on row 3, [1, open)
        // on row 4 and [1, 2) on row 5.
        s1 = row == selBegin.Row ? selBegin.Column : 1;
        s2 = row == selEnd.Row ? selEnd.Column : INT_MAX / 2;
      }
    }

    // The highlighter's tokens of the line, scanned once.
    tokens.clear();
    if (hl) {
      // A line starts in the state its predecessor ended in, such as inside a block comment.
      // Ranges counts from 0, so line - 2 is the line above; the first line has none and starts
      // from the reset state.
      if (line == 1)
        hl->ResetRangeState();
      else
        hl->SetRangeState(Lines().Ranges(line - 2));
      hl->BeginLine(raw, line - 1);
      while (!hl->AtLineEnd()) {
        int start = hl->TokenStart();
        // Start and end are held within the line because they index starts, which has one entry
        // more than the line has characters. Empty tokens are dropped.
        int end = std::min(start + Len(hl->TokenText()), Len(raw));
        start = std::clamp(start, 0, Len(raw));
        if (end > start) tokens.push_back({starts[start], starts[end], hl->TokenAttributes()});
        hl->NextToken();
      }
    }

    int parts = rows.PartsOfRow(row);
    for (int part = 0; part < parts; ++part) {
      int displayRow = rows.DisplayRowOfRow(row) + part;
      // Parts above the clip are passed over, parts below it end the loop; a wrapped row may begin
      // above the window.
      if (displayRow < firstDisplay) continue;
      int y = (displayRow - top) * h;
      if (y > clip.bottom()) break;
      paintedBottom = y + h;
      bool lastPart = part + 1 == parts;
      // This display row shows the display columns off + 1 .. partEnd of
      // the line (to the line's end and beyond on its last display row).
      int off = wrap ? wrap->RowDisplayStart(line, part) : 0;
      // A row has more than one part only with word wrap, so wrap is not null where it is used
      // here.
      int partEnd = lastPart ? INT_MAX / 2 : wrap->RowDisplayStart(line, part + 1);
      // If the second part begins after 80 columns, off is 80 and an unscrolled window starts at
      // column 81, which columnX maps back to the left edge of the text.
      int lo = firstColumn + off, hi = std::min(lastColumn + off, partEnd);
      auto columnX = [&](int column) { return (column - off - 1) * cw + textLeft; };

      QColor fg, bg;
      rowColours(displayRow, fg, bg);
      if (special) {
        if (specialFg != syncolor::clNone) fg = Q(specialFg);
        if (specialBg != syncolor::clNone) bg = Q(specialBg);
      }
      // On a special line the selection swaps that line's own two colours instead of using
      // SelectedColor, so it stands out against whatever the handler chose.
      QColor rowSelFg = special ? bg : selFg, rowSelBg = special ? fg : selBg;

      // Background of the whole display row, then the selected part; a
      // selection going on past a wrapped display row fills it to the right.
      p.fillRect(QRect(gw + 2, y, width, h), bg);
      if (s2 > s1 && s1 < partEnd + 1 && s2 > off + 1) {
        int x1 = std::max(columnX(std::max(s1, off + 1)), gw + 2);
        // An open end is recognised before columnX sees it, since multiplying it by the cell width
        // would overflow. Such a selection reaches the right edge of the window.
        int x2 = s2 >= INT_MAX / 4 || (!lastPart && s2 > partEnd + 1) ? width : std::min(columnX(s2), width);
        if (x2 > x1) p.fillRect(QRect(x1, y, x2 - x1, h), rowSelBg);
      }

      // The runs: tokens joined while their look stays the same, written in
      // pieces split at the selection's edges.
      auto drawText = [&](int column, const std::string& text, const QColor& color, platform::TFontStyles style,
                          const QColor* background) {
        // Only the columns of this display row that are visible.
        int from = std::max(column, lo);
        // The bound is exclusive while hi is the last column to show, hence the + 1; characters
        // that belong to the next wrapped part are cut off here.
        int to = std::min(column + Len(text), hi + 1);
        if (to <= from) return;
        auto piece = [&](int a, int b, const QColor& pen, const QColor* fill) {
          if (b <= a) return;
          int x = columnX(a);
          if (fill) p.fillRect(QRect(x, y, (b - a) * cw, h), *fill);
          std::string part = text.substr(a - column, b - a);
          // With eoShowSpecialChars blanks show as middle dots.
          if (Has(eoShowSpecialChars)) std::replace(part.begin(), part.end(), ' ', '\xB7');
          QString s = platform::AnsiToQString(part);
          p.setPen(pen);
          int baseline = y + LineSpacingExtra() / 2 + QFontMetrics(p.font()).ascent();
          // With an exact fixed advance the string goes out in one call. Otherwise each character
          // is placed at its own cell, so that text, caret and selection stay aligned.
          if (fontFixedAdvance_) {
            p.drawText(x, baseline, s);
          } else {
            for (int i = 0; i < s.size(); ++i) p.drawText(x + i * cw, baseline, QString(s[i]));
          }
        };
        p.setFont(StyledFont(style));
        // The run is cut where the selection begins and ends: columns [1, 11) with a selection of
        // [4, 7) are drawn as [1, 4), [4, 7) and [7, 11). The middle piece gets no fill, as the
        // selection's background is already there.
        int a = std::max(from, s1), b = std::min(to, s2);
        if (s2 > s1 && b > a) {
          piece(from, a, color, background);
          piece(a, b, rowSelFg, nullptr);
          piece(b, to, color, background);
        } else {
          piece(from, to, color, background);
        }
      };

      if (!hl) {
        drawText(1, expanded, fg, 0, nullptr);
      } else {
        // Collected run.
        int runColumn = 0;
        std::string runText;
        QColor runFg, runBg;
        platform::TFontStyles runStyle = 0;
        bool runHasBg = false;
        // Draws the collected run and empties its text; the colours stay until the next token that
        // does not join sets them.
        auto flush = [&] {
          if (runText.empty()) return;
          drawText(runColumn, runText, runFg, runStyle, runHasBg ? &runBg : nullptr);
          runText.clear();
        };
        for (const TToken& token : tokens) {
          int c1 = token.c1, c2 = token.c2;
          // Tokens outside the visible columns are skipped before their colours are looked at.
          if (!(c2 > lo && c1 <= hi && c2 > c1)) continue;
          platform::TSynHighlighterAttributes* attr = token.attr;
          QColor tf = fg, tb = bg;
          bool hasBg = false;
          platform::TFontStyles style = 0;
          if (attr) {
            style = attr->Style();
            // A colour equal to the default counts as not set, so such a token takes the colour of
            // an active or special line. On a special line with its own foreground the token's
            // colour is used only with eoSpecialLineDefaultFg.
            if (attr->Foreground() != platform::clNone && Q(attr->Foreground()) != defaultFg &&
                !(special && specialFg != syncolor::clNone && !Has(eoSpecialLineDefaultFg)))
              tf = Q(attr->Foreground());
            // A special line keeps its background throughout; tokens do not paint over it.
            if (attr->Background() != platform::clNone && Q(attr->Background()) != defaultBg && !special) {
              tb = Q(attr->Background());
              hasBg = true;
            }
          }
          std::string shown = expanded.substr(c1 - 1, c2 - c1);
          bool blank = shown.find_first_not_of(' ') == std::string::npos;
          // A token joins when it follows directly and looks the same. Blanks show neither
          // foreground nor bold, so they join across those differences and two keywords with a
          // blank between them become one drawing call. Underlining does show on blanks, so it
          // prevents this.
          bool joins = !runText.empty() && runColumn + Len(runText) == c1 && hasBg == runHasBg &&
                       (!hasBg || tb == runBg) &&
                       (style == runStyle ||
                        (blank && !(style & platform::fsUnderline) && !(runStyle & platform::fsUnderline))) &&
                       (tf == runFg || blank);
          if (!joins) {
            flush();
            runColumn = c1;
            runFg = tf;
            runBg = tb;
            runHasBg = hasBg;
            runStyle = style;
          }
          runText += shown;
        }
        flush();
      }
      // The mark for the line end goes behind the last part only, as a wrapped part does not end
      // the line.
      if (lastPart && Has(eoShowSpecialChars) && textEnd >= lo && textEnd <= lastColumn + off) {
        p.setFont(font_);
        p.setPen(fg);
        p.drawText(columnX(textEnd), y + QFontMetrics(font_).ascent() + LineSpacingExtra() / 2,
                   QString(QChar(0x00B6)));
      }

      // The collapsed marker after the text of a collapsed region's start
      // line, on its last display row.
      TFoldRegion* starting = rows.RegionStartingAtRow(row);
      if (lastPart && starting && starting->Collapsed) {
        // Ten characters with cells of 8, a gutter of 40 and no scrolling give x0 = 122, so the
        // marker starts at 130 and is 24 wide. UpdateCollapsedHint computes the same rectangle for
        // its hit test; the two have to change together.
        int x0 = cw * (Len(expanded) - off) + gw + 2 - (LeftChar() - 1) * cw;
        QRect marker(x0 + cw, y, 3 * cw, h - 2);
        if (marker.left() >= gw + 2) {
          QColor c = Q(Gutter.FontColor);
          p.setPen(c);
          p.setBrush(Qt::NoBrush);
          p.drawRect(marker.adjusted(0, 0, -1, -1));
          int dotY = marker.top() + (marker.height() / 5) * 3;
          p.fillRect(QRect(marker.left() + cw - 2, dotY, 2, 2), c);
          p.fillRect(QRect(marker.left() + marker.width() / 2, dotY, 2, 2), c);
          p.fillRect(QRect(marker.right() + 1 - cw, dotY, 2, 2), c);
        }
      }

      // Indent guides of the regions around the line, on its first display
      // row.
      if (part == 0 && CodeFolding.IndentGuides) {
        int caretLine = RowToLine(CaretY());
        for (TFoldRegion* r : rows.GuidesOfRow(row)) {
          int endColumn = r->EndColumn;
          // A region whose end column is 1 gets its guide at the first closing brace of its last
          // line instead. A brace that the highlighter sees as part of a comment is not taken, and
          // the guide stays at column 1.
          if (endColumn == 1 && r->EndLine <= lineCount) {
            const std::string& endText = Lines().Get(r->EndLine - 1);
            size_t brace = endText.find('}');
            if (brace != std::string::npos) {
              bool inComment = false;
              if (hl) {
                std::string token;
                platform::TSynHighlighterAttributes* attr = nullptr;
                int startCol = 0, kind = 0;
                TDisplayCoord at = BufferToDisplayPos({static_cast<int>(brace) + 1, LineToRow(r->EndLine)});
                if (AttributeAtPosition(at, token, attr, startCol, kind))
                  inComment = attr && attr == hl->DefaultAttributes(platform::SYN_ATTR_COMMENT);
              }
              if (!inComment) endColumn = static_cast<int>(brace) + 1;
            }
          }
          // A region without an end column has no guide.
          if (endColumn < 1) continue;
          int x = gw + (endColumn - 1) * cw - (LeftChar() - 1) * cw;
          if (x < gw || x >= width) continue;
          // The guide turns red while the caret is within the region's lines and not further left
          // than one column before the guide.
          bool inside = CaretX() >= endColumn - 1 && caretLine >= r->StartLine && caretLine <= r->EndLine;
          QColor c = Q(inside ? syncolor::clRed : syncolor::clGray);
          // Dots go on even viewport rows rather than on even rows of the line, so the pattern
          // continues from line to line even when the line height is odd.
          for (int yy = y; yy < y + h; ++yy)
            if (yy % 2 == 0) p.fillRect(QRect(x, yy, 1, 1), c);
        }
      }
      if (edgeVisible) p.fillRect(QRect(edgeX, y, 1, h), Q(RightEdge.Color));
      if (LineDivider.Visible) {
        QPen pen(Q(LineDivider.Color), 1, LineDivider.Style);
        p.setPen(pen);
        p.drawLine(gw + 2, y + h - 1, width, y + h - 1);
      }
    }
  }
  // Below the last row.
  if (paintedBottom <= clip.bottom()) {
    QRect rest(clip.left(), paintedBottom, clip.width(), clip.bottom() + 1 - paintedBottom);
    p.fillRect(rest, defaultBg);
    if (edgeVisible) p.fillRect(QRect(edgeX, rest.top(), 1, rest.height()), Q(RightEdge.Color));
  }
  if (rightEdgeDragging_ && rightEdgeDragX_ >= 0) {
    // A dotted line over the full height shows where the right edge would go while it is dragged.
    for (int yy = 1; yy <= viewport()->height(); yy += 2) p.fillRect(QRect(rightEdgeDragX_, yy, 1, 1), Qt::black);
  }
}

// -------------------------------------------------------------------- keys

bool TSynEdit::event(QEvent* event) {
  if (event->type() == QEvent::Show && !shown_) {
    // Dropped files are taken when eoDropFiles was on when the window first
    // appeared.
    shown_ = true;
    dropFilesEnabled_ = Has(eoDropFiles);
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab and Backtab stay in the editor when it wants tabs.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && WantTabs) {
      // Passed on directly, because the widget's own event handling would use these keys to move
      // the focus.
      keyPressEvent(key);
      return true;
    }
  } else if (event->type() == QEvent::ShortcutOverride) {
    // Keys of the keystroke list go to the editor before window shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
    TVirtualKey vk = TranslateQtKey(key->key(), key->modifiers());
    // Accepting the override makes Qt send the key on as a normal key press, and keyPressEvent
    // then runs the command.
    if (vk.Key != 0 && Keystrokes().FindKeycode(vk.Key, vk.Shift) >= 0) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TSynEdit::keyPressEvent(QKeyEvent* event) {
  modifiers_ = event->modifiers();
  int qtKey = event->key();
  // An ignored key travels on to the parent widget, where Return may press a default button.
  if ((qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) && !WantReturns) {
    event->ignore();
    return;
  }
  if ((qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) && !WantTabs) {
    event->ignore();
    return;
  }
  TVirtualKey vk = TranslateQtKey(qtKey, event->modifiers());
  // The keystroke list first; typed text only when no stroke matched, so a
  // key bound to a command never types its character as well.
  TSynEditorCommand command = vk.Key != 0 ? KeyToCommand(vk.Key, vk.Shift) : ecNone;
  if (command != ecNone) {
    CommandProcessor(command, 0, nullptr);
    event->accept();
    return;
  }
  QString text = event->text();
  // Ctrl together with Alt is how AltGr arrives on some keyboards, so such text may be typed; with
  // Ctrl alone it may not.
  bool control = (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier);
  bool printable = !text.isEmpty() && !control;
  for (QChar c : text)
    if (c.unicode() < 32 || c.unicode() == 127) printable = false;
  if (printable) {
    // The text is converted first and then entered byte by byte, one ecChar command for each.
    for (char c : platform::QStringToAnsi(text)) CommandProcessor(ecChar, c, nullptr);
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TSynEdit::keyReleaseEvent(QKeyEvent* event) {
  modifiers_ = event->modifiers();
  QAbstractScrollArea::keyReleaseEvent(event);
}

// Takes the committed text and passes it on as one command. Text still being composed is accepted
// but not shown in the editor.
void TSynEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) {
    std::string text = platform::QStringToAnsi(event->commitString());
    CommandProcessor(ecImeStr, 0, text.data());
  }
  event->accept();
}

QVariant TSynEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !GetReadOnly();
    case Qt::ImCursorRectangle:
      return CaretRect();
    case Qt::ImFont:
      return font_;
    case Qt::ImSurroundingText:
      return platform::AnsiToQString(GetCaretLineText());
    case Qt::ImCursorPosition:
      // The position counts from 0 within the caret line given as surrounding text. The anchor is
      // the same value, so the input method sees no selection.
      return CaretX() - 1;
    case Qt::ImAnchorPosition:
      return CaretX() - 1;
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// ------------------------------------------------------------------- mouse

bool TSynEdit::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // Over the text the handler gets the word, its position with a real line number, and the
    // point. The event counts as handled in either case, so Qt shows no tooltip of its own.
    if (OnHover && help->pos().x() >= GutterExtent() + 2) {
      TBufferCoord at = BufferPositionAt(help->pos());
      std::string word = GetWordAtRowCol(at);
      OnHover(*this, word, {at.Char, RowToLine(at.Line)}, help->pos());
    }
    return true;
  }
  if (event->type() == QEvent::Resize) {
    // A scroll bar shown or hidden changes the viewport alone: the visible
    // columns and rows follow (and text wrapped at the window's width).
    bool handled = QAbstractScrollArea::viewportEvent(event);
    MetricsChanged();
    return handled;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// Places the caret first, then puts back the selection that was there, and only then decides: a
// press into the selection waits for a drag, another press starts or extends a selection at the
// caret. Clicks in the gutter with the left button are settled on release.
void TSynEdit::mousePressEvent(QMouseEvent* event) {
  int x = static_cast<int>(event->position().x()), y = static_cast<int>(event->position().y());
  Qt::MouseButton button = event->button();
  Qt::KeyboardModifiers mods = event->modifiers();
  lastMouse_ = {x, y};
  mouseInText_ = true;
  modifiers_ = mods;
  CloseCollapsedHint();
  // Taken before the caret is placed, since the selection is restored from these values below.
  TBufferCoord oldBegin = BlockBeginRaw(), oldEnd = BlockEndRaw();
  bool hadSelection = HasSelection();
  // The starting point for the drag distance measured in mouseMoveEvent.
  if (button == Qt::LeftButton && hadSelection) press_ = {x, y};
  // The right margin line.
  if (RightEdge.MouseMove && RightEdge.Visible && button == Qt::LeftButton) {
    // The line can be caught up to two pixels to either side. A press on it starts the drag of the
    // edge and touches neither caret nor selection.
    int edgeX = RowColumnToPixels({RightEdge.Position + 1, TopLine()}).x();
    if (std::abs(x - edgeX) < 3) {
      rightEdgeDragging_ = true;
      rightEdgeDragX_ = -1;
      return;
    }
  }
  bool inText = x >= GutterExtent() + 2;
  if (inText && (button == Qt::LeftButton || button == Qt::RightButton)) {
    bool place = true;
    if (button == Qt::RightButton) {
      // A right click into the selection leaves it alone, so a context menu can act on it;
      // elsewhere the caret follows if the option is on.
      place = Has(eoRightMouseMovesCursor) && (!hadSelection || !PositionInSelection(BufferPositionAt({x, y})));
      if (place) {
        InvalidateRows(GetBlockBegin().Line, GetBlockEnd().Line);
        TBufferCoord begin = GetBlockBegin();
        SetBlockBegin(begin);
      }
    }
    if (!place) {
      setFocus(Qt::MouseFocusReason);
      return;
    }
    PlaceCaretAtPixel(x, y);
  }
  if (button == Qt::LeftButton) {
    // The press keeps the selection it found; dragging may start from it.
    // The caret stays as placed (at the end of a wrapped row, too).
    LockPainting();
    SetBlockBegin(oldBegin);
    SetBlockEnd(oldEnd);
    UnlockPainting();
    mouseCaptured_ = true;
    waitingForDrag_ = false;
    // Dragging is offered for a normal selection alone; column and line selections start anew at
    // the press.
    if (hadSelection && Has(eoDragDropEditing) && inText && SelectionMode() == smNormal &&
        PositionInSelection(BufferPositionAt({x, y})))
      waitingForDrag_ = true;
  }
  if (button == Qt::LeftButton && !waitingForDrag_) {
    // Without Shift the selection begins at the caret. With Shift its beginning stays and just the
    // end moves, which extends it.
    if (!(mods & Qt::ShiftModifier)) {
      SetBlockBegin(GetCaretXY());
      if (Has(eoAltSetsColumnMode)) {
        if (mods & Qt::AltModifier) {
          // The previous mode is saved on the first Alt press only; saving again on the next one
          // would store the column mode itself. The next press without Alt or Shift restores it.
          if (!altColumnMode_) {
            savedSelectionMode_ = SelectionMode();
            altColumnMode_ = true;
          }
          SetSelectionMode(smColumn);
        } else if (altColumnMode_) {
          SetSelectionMode(savedSelectionMode_);
          altColumnMode_ = false;
        }
      }
    }
    SetBlockEnd(GetCaretXY());
  }
  if (!inText) {
    // A left press may turn into a selection of lines by dragging along the gutter, so its click
    // waits for the release; a right press is reported at once.
    if (button == Qt::RightButton)
      DoOnGutterClick(button, x, y);
    else
      possibleGutterClick_ = true;
  }
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void TSynEdit::mouseMoveEvent(QMouseEvent* event) {
  int x = static_cast<int>(event->position().x()), y = static_cast<int>(event->position().y());
  lastMouse_ = {x, y};
  mouseInText_ = true;
  modifiers_ = event->modifiers();
  if (RightEdge.MouseMove && RightEdge.Visible) {
    int edgeX = RowColumnToPixels({RightEdge.Position + 1, TopLine()}).x();
    viewport()->setCursor(rightEdgeDragging_ || std::abs(x - edgeX) < 3 ? Qt::SplitHCursor : Qt::IBeamCursor);
    if (rightEdgeDragging_) {
      if (x != rightEdgeDragX_) {
        rightEdgeDragX_ = x;
        viewport()->update();
      }
      return;
    }
  } else if (CodeFolding.Enabled && CodeFolding.CollapsedCodeHint) {
    UpdateCollapsedHint({x, y});
  }
  if (!(event->buttons() & Qt::LeftButton)) UpdateMouseCursor({x, y});
  if (mouseCaptured_ && waitingForDrag_) {
    // A small tremble does not start a drag. Until the distance is reached the selection stays as
    // it was, and a release then counts as a plain click.
    if ((QPoint(x, y) - press_).manhattanLength() >= QApplication::startDragDistance()) {
      // Cleared before exec, which returns only when the drag is over; otherwise later moves would
      // still count as part of this press. The result of exec is not needed, since DropAt removes
      // moved text itself.
      waitingForDrag_ = false;
      mouseCaptured_ = false;
      auto* drag = new QDrag(this);
      drag->setMimeData(CreateDragMimeData());
      drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    }
    return;
  }
  if ((event->buttons() & Qt::LeftButton) && mouseCaptured_) {
    ComputeAutoScroll(x, y);
    TDisplayCoord p = PixelToNearestPosition(x, y);
    p.Row = std::clamp(p.Row, 1, std::max(DisplayRowCount(), 1));
    // On an axis that scrolls automatically the caret keeps its place here and AutoScrollTick
    // moves it; otherwise both would pull at it.
    if (autoScrollColumns_ != 0) p.Column = CaretDisplayColumn();
    if (autoScrollRows_ != 0) p.Row = CaretDisplayRow();
    LockPainting();
    MoveCaretXY(DisplayToColumnPos(p));
    SetBlockEnd(GetCaretXY());
    UnlockPainting();
    // A press in the gutter that reached another line was a selection, and the release must not
    // count it as a click.
    if (possibleGutterClick_ && BlockBeginRaw().Line != CaretY()) gutterDragged_ = true;
  }
}

void TSynEdit::mouseReleaseEvent(QMouseEvent* event) {
  int x = static_cast<int>(event->position().x()), y = static_cast<int>(event->position().y());
  if (rightEdgeDragging_) {
    rightEdgeDragging_ = false;
    int old = RightEdge.Position;
    int column = PixelToPosition(x, y).Column;
    // Moving left, the line goes to the left edge of the cell, moving right to its right edge:
    // from 80, a release on column 61 gives 60 and one on column 90 gives 90.
    RightEdge.Position = column < old ? column - 1 : column;
    SetRightEdgeColumn(RightEdge.Position);
    rightEdgeDragX_ = -1;
    viewport()->update();
    return;
  }
  autoScrollTimer_.stop();
  mouseCaptured_ = false;
  if (possibleGutterClick_ && x < GutterExtent() && !gutterDragged_ && event->button() != Qt::RightButton) {
    DoOnGutterClick(event->button(), x, y);
  } else if (waitingForDrag_ && !doubleClicked_) {
    // A plain click into the selection.
    PlaceCaretAtPixel(x, y);
    // The press had kept the selection in case of a drag. None came, so the selection now ends as
    // with any other click; with Shift its beginning stays.
    if (!(event->modifiers() & Qt::ShiftModifier)) SetBlockBegin(GetCaretXY());
    SetBlockEnd(GetCaretXY());
    waitingForDrag_ = false;
  }
  waitingForDrag_ = false;
  doubleClicked_ = false;
  possibleGutterClick_ = false;
  gutterDragged_ = false;
}

void TSynEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  int x = static_cast<int>(event->position().x()), y = static_cast<int>(event->position().y());
  if (event->button() != Qt::LeftButton || x < GutterExtent() + 2) return;
  if (!Has(eoNoSelection)) {
    TDisplayCoord d = PixelToPosition(x, y);
    d.Row = std::clamp(d.Row, 1, std::max(DisplayRowCount(), 1));
    TBufferCoord at = DisplayToColumnPos(d);
    // The word at the point: caret and selection from its start to its end.
    int length = Len(Lines().Get(RowToLine(at.Line) - 1));
    // Beyond the end of the line there is no word, and the caret goes to the line's end.
    if (at.Char > length + 1) {
      SetCaretXY({length + 1, at.Line});
    } else {
      TBufferCoord start = WordStartAt(at), end = WordEndAt(at);
      // A word that is empty or not on one line is not selected; the caret is then just placed.
      // The ends are turned from lines into rows, which the caret works with.
      if (start.Line == end.Line && start.Char < end.Char) {
        TBufferCoord s{start.Char, LineToRow(start.Line)}, e{end.Char, LineToRow(end.Line)};
        SetCaretAndBlock(e, s, e);
      } else {
        SetCaretXY(at);
      }
    }
  }
  // Tells the release that follows not to place the caret as after a plain click. Without the
  // capture, small moves do not change the selected word.
  doubleClicked_ = true;
  mouseCaptured_ = false;
}

void TSynEdit::DoOnGutterClick(Qt::MouseButton button, int x, int y) {
  int row = DisplayRowToRow(PixelToPosition(x, y).Row);
  int line = RowToLine(row);
  // Folding has the first say; a click it used does not reach OnGutterClick. The caret is placed
  // afterwards, when the rows have their new positions.
  if (FoldGutterClick(x, row)) {
    // The folder bar toggled a region.
    viewport()->repaint();
    PlaceCaretAtPixel(x, y);
    return;
  }
  if (!OnGutterClick || line < 1 || line > Lines().Count()) return;
  TSynEditMark* hit = nullptr;
  int sum = 0;
  // Each mark takes a slot of Xoffset pixels: with 12, x = 15 falls into the second slot. Right of
  // the last mark the handler gets null.
  for (TSynEditMark* mark : MarkList().MarksOfLine(line)) {
    sum += BookMarkOptions.Xoffset;
    if (x < sum) {
      hit = mark;
      break;
    }
  }
  OnGutterClick(*this, button, x, y, line, hit, false);
}

// Sets the speed of automatic scrolling, which grows with the distance from the window. With a
// right edge at 680 and cells of 8, x = 700 gives 20 / 8 + 1 = 3 columns a tick, and 10 pixels
// left of the text area give -2. At 0 in both directions the timer stops.
void TSynEdit::ComputeAutoScroll(int x, int y) {
  if (!mouseCaptured_) {
    autoScrollTimer_.stop();
    return;
  }
  int left = GutterExtent(), right = GutterExtent() + VisibleColumns() * CellWidth();
  int top = 0, bottom = VisibleRows() * LineHeight();
  if (x < left)
    autoScrollColumns_ = (x - left) / CellWidth() - 1;
  else if (x > right)
    autoScrollColumns_ = (x - right) / CellWidth() + 1;
  else
    autoScrollColumns_ = 0;
  if (y < top)
    autoScrollRows_ = (y - top) / cellHeight_ - 1;
  else if (y > bottom)
    autoScrollRows_ = (y - bottom) / cellHeight_ + 1;
  else
    autoScrollRows_ = 0;
  if (autoScrollColumns_ != 0 || autoScrollRows_ != 0) {
    if (!autoScrollTimer_.isActive()) autoScrollTimer_.start();
  } else {
    autoScrollTimer_.stop();
  }
}

void TSynEdit::AutoScrollTick() {
  // The timer runs while the pointer rests outside and no move events come, so the position is
  // asked for here.
  QPoint at = viewport()->mapFromGlobal(QCursor::pos());
  TDisplayCoord p = PixelToNearestPosition(at.x(), at.y());
  int rows = std::max(DisplayRowCount(), 1);
  p.Row = std::clamp(p.Row, 1, rows);
  if (autoScrollColumns_ != 0) {
    SetLeftChar(LeftChar() + autoScrollColumns_);
    // The caret goes to the edge towards which the view scrolls, and the selection follows it.
    p.Column = LeftChar() + (autoScrollColumns_ > 0 ? VisibleColumns() : 0);
  }
  if (autoScrollRows_ != 0) {
    bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    // Shift scrolls by whole pages instead of rows.
    SetTopLine(TopLine() + autoScrollRows_ * (shift ? VisibleRows() : 1));
    p.Row = std::clamp(TopLine() + (autoScrollRows_ > 0 ? VisibleRows() - 1 : 0), 1, rows);
  }
  TBufferCoord to = DisplayToColumnPos(p);
  if (!(to == GetCaretXY())) {
    LockPainting();
    MoveCaretXY(to);
    // The selection grows only during a selection by mouse. In a drag from DragOverAt the capture
    // is already off again, so the tick moves just the caret.
    if (mouseCaptured_) SetBlockEnd(GetCaretXY());
    UnlockPainting();
  }
  // Adjusts the speed to the pointer's present distance, or stops the timer when nothing is
  // captured any more.
  ComputeAutoScroll(at.x(), at.y());
}

// Shows an arrow over a selection that can be dragged and the gutter's own shape left of the text.
// The handler comes last and may change the choice.
void TSynEdit::UpdateMouseCursor(QPoint position) {
  Qt::CursorShape shape = Qt::IBeamCursor;
  TBufferCoord at = BufferPositionAt(position);
  if (position.x() < GutterExtent())
    shape = Gutter.Cursor;
  else if (Has(eoDragDropEditing) && !mouseCaptured_ && PositionInSelection(at))
    shape = Qt::ArrowCursor;
  if (OnMouseCursor) OnMouseCursor(*this, at, shape);
  viewport()->setCursor(shape);
}

void TSynEdit::leaveEvent(QEvent* event) {
  CloseCollapsedHint();
  mouseInText_ = false;
  QAbstractScrollArea::leaveEvent(event);
}

// The popup with the lines of a collapsed region under the pointer.
void TSynEdit::UpdateCollapsedHint(QPoint position) {
  TDisplayCoord d = PixelToNearestPosition(position.x(), position.y());
  int part = 0;
  int row = DisplayRowToRow(d.Row, part);
  int line = RowToLine(row);
  TFoldRegion* region = line >= 1 && line <= Lines().Count() ? FoldRegionStartingAt(line) : nullptr;
  // The marker follows the text on the row's last display row.
  if (region && region->Collapsed && region->IsUsable() && row <= GetDisplayLineCount() &&
      part == DisplayRowsOfRow(row) - 1) {
    int cw = CellWidth();
    int before = WrapPlugin() ? WrapPlugin()->RowDisplayStart(line, part) : 0;
    // The same rectangle as the collapsed marker in PaintTextLines, here from the expanded length
    // of the line; it must follow any change made there.
    int x0 = cw * (ExpandedLength(Lines().Get(line - 1), TabWidth()) - before) + GutterExtent() + 2 -
             (LeftChar() - 1) * cw;
    int y = (d.Row - TopLine()) * LineHeight();
    QRect marker(x0 + cw, y, 3 * cw, LineHeight() - 2);
    if (marker.left() >= GutterExtent() + 2 && marker.contains(position)) {
      // Moves within the marker leave the popup alone instead of filling it again.
      if (hintShown_ && hintRow_ == row) return;
      if (!hintPopup_) {
        // Created on first use. As a tooltip window without focus it leaves the keyboard with the
        // editor.
        hintPopup_ = new QListWidget;
        hintPopup_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        hintPopup_->setSelectionMode(QAbstractItemView::NoSelection);
        hintPopup_->setFocusPolicy(Qt::NoFocus);
      }
      hintPopup_->clear();
      int last = std::min(region->EndLine, Lines().Count());
      bool cut = region->EndLine - region->StartLine > 40;
      if (cut) last = region->StartLine + 40;
      // Here a tab becomes a fixed number of blanks, without regard to tab stops.
      std::string blanks(TabWidth(), ' ');
      for (int l = region->StartLine; l <= last; ++l) {
        std::string text = Lines().Get(l - 1);
        std::string shown;
        for (char c : text) shown += c == '\t' ? blanks : std::string(1, c);
        hintPopup_->addItem(platform::AnsiToQString(shown));
      }
      if (cut) hintPopup_->addItem(QStringLiteral("..."));
      QFont f(font_.family(), font_.pointSize());
      hintPopup_->setFont(f);
      QPoint at = viewport()->mapToGlobal(QPoint(GutterExtent() + 4 - CellWidth(), y + LineHeight() + 2));
      // The popup is at most 20 entries high, even when it holds more.
      int rowsShown = std::min(hintPopup_->count(), 20);
      hintPopup_->resize(std::max(viewport()->width() - GutterExtent(), 200), rowsShown * QFontMetrics(f).height() + 8);
      hintPopup_->move(at);
      hintPopup_->show();
      hintShown_ = true;
      hintRow_ = row;
      return;
    }
  }
  CloseCollapsedHint();
}

void TSynEdit::CloseCollapsedHint() {
  if (!hintShown_) return;
  hintShown_ = false;
  if (hintPopup_) hintPopup_->hide();
}

void TSynEdit::contextMenuEvent(QContextMenuEvent* event) {
  // A handler that returns false, or none at all, leaves the event to the parent widget.
  if (OnContextMenu && OnContextMenu(*this, event->pos())) {
    event->accept();
    return;
  }
  event->ignore();
}

// ------------------------------------------------------------ drag and drop

QMimeData* TSynEdit::CreateDragMimeData() const {
  auto* data = new QMimeData;
  std::string text = GetSelText();
  data->setText(platform::AnsiToQString(text));
  // The source editor by address; DragSource accepts it only while that
  // editor exists in this process.
  QByteArray id = QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                  QByteArray::number(reinterpret_cast<quintptr>(this));
  data->setData(DragMimeType(), id);
  return data;
}

// Returns the editor a drag came from, or null when it came from another program or another
// process, or when that editor is gone. The address in the data is compared with the living
// editors and is not followed unless it matches one.
TSynEdit* TSynEdit::DragSource(const QMimeData* data) {
  if (!data || !data->hasFormat(DragMimeType())) return nullptr;
  QList<QByteArray> parts = data->data(DragMimeType()).split(':');
  if (parts.size() != 2 || parts[0].toLongLong() != QCoreApplication::applicationPid()) return nullptr;
  bool ok = false;
  quintptr address = parts[1].toULongLong(&ok);
  if (!ok) return nullptr;
  for (const TSynEdit* editor : LiveEditors())
    if (reinterpret_cast<quintptr>(editor) == address) return const_cast<TSynEdit*>(editor);
  return nullptr;
}

bool TSynEdit::DragOverAt(const QMimeData* data, QPoint position, Qt::KeyboardModifiers modifiers) {
  (void)modifiers;
  TSynEdit* source = DragSource(data);
  if (!source || GetReadOnly()) return false;
  if (source != this) {
    PlaceCaretAtPixel(position.x(), position.y());
  } else {
    TDisplayCoord p = PixelToNearestPosition(position.x(), position.y());
    // Held to the visible part, since scrolling is left to the timer started below.
    p.Column = std::clamp(p.Column, LeftChar(), LeftChar() + std::max(VisibleColumns() - 1, 0));
    p.Row = std::clamp(p.Row, TopLine(),
                       std::min(TopLine() + std::max(VisibleRows() - 1, 0), std::max(DisplayRowCount(), 1)));
    MoveCaretXY(DisplayToColumnPos(p));
    // ComputeAutoScroll stops the timer when nothing is captured, so the flag is raised for this
    // one call. The next tick finds it cleared and stops, and another drag move starts the timer
    // again.
    mouseCaptured_ = true;
    ComputeAutoScroll(position.x(), position.y());
    mouseCaptured_ = false;
  }
  return true;
}

bool TSynEdit::DropAt(const QMimeData* data, QPoint position, Qt::KeyboardModifiers modifiers) {
  TSynEdit* source = DragSource(data);
  if (GetReadOnly() || !source || !source->HasSelection()) return false;
  autoScrollTimer_.stop();
  bool dropped = false;
  LockPainting();
  try {
    PlaceCaretAtPixel(position.x(), position.y());
    TBufferCoord drop = GetCaretXY();
    bool same = source == this;
    // Within one editor a drop moves unless Ctrl is held; between two editors it copies unless
    // Shift is held.
    bool move = same ? !(modifiers & Qt::ControlModifier) : (modifiers & Qt::ShiftModifier);
    TBufferCoord begin = source->GetBlockBegin(), end = source->GetBlockEnd();
    // A drop inside the selection does nothing. Its two edges count as outside for a copy but not
    // for a move, which would put the text back where it was.
    bool after =
        drop.Line > end.Line || (drop.Line == end.Line && (drop.Char > end.Char || (!move && drop.Char == end.Char)));
    bool before = drop.Line < begin.Line ||
                  (drop.Line == begin.Line && (drop.Char < begin.Char || (!move && drop.Char == begin.Char)));
    if (!same || after || before) {
      // Removal and insertion become one step for undo.
      BeginUndoBlock();
      std::string text = source->GetSelText();
      if (move) {
        source->SetSelText("");
        if (same && after) {
          if (drop.Line == end.Line) drop.Char += begin.Char - end.Char;
          drop.Line += begin.Line - end.Line;
        }
      }
      TSynEditorOptions saved = Options();
      // Lets the caret stand at a drop point beyond the end of its line; the saved options return
      // after the insertion.
      if (!saved.Has(eoScrollPastEol)) SetOptions(saved.With(eoScrollPastEol));
      SetCaretXY(drop);
      // The insertion itself is not recorded. The one entry added below describes it, as a
      // drag-and-drop insert within the same editor and as a plain insert otherwise.
      LockUndo();
      SetSelText(text);
      UnlockUndo();
      SetOptions(saved);
      UndoList().AddChange(same ? crDragDropInsert : crInsert, drop, GetCaretXY(), GetSelText(), SelectionMode());
      SetBlockEnd(GetCaretXY());
      // Selects back from the end of the inserted text to the drop point, so the text can be
      // dragged again at once.
      CommandProcessor(ecSelGotoXY, 0, &drop);
      EndUndoBlock();
      dropped = true;
    }
  } catch (...) {
    // Gives back the paint lock on the way out, or the editor would stay locked after an
    // exception.
    UnlockPainting();
    throw;
  }
  UnlockPainting();
  return dropped;
}

namespace {

// The path is decoded from its percent form to bytes, without passing through a QString. A name
// that is not valid UTF-8 thus keeps its bytes: "%E9" becomes the single byte E9.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  // Names are handed over whole, in the file system's encoding: a name cut
  // at a fixed length would name another file.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile())
      files.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  return files;
}

}  // namespace

// Accepts local files when dropping them was enabled as the window first appeared and a handler is
// set; otherwise the data must come from an editor of this process. Text from other programs is
// refused.
void TSynEdit::dragEnterEvent(QDragEnterEvent* event) {
  bool files = dropFilesEnabled_ && OnDropFiles && !LocalFiles(event->mimeData()).empty();
  if (files || DragOverAt(event->mimeData(), event->position().toPoint(), event->modifiers())) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

void TSynEdit::dragMoveEvent(QDragMoveEvent* event) {
  bool files = dropFilesEnabled_ && OnDropFiles && !LocalFiles(event->mimeData()).empty();
  if (files || DragOverAt(event->mimeData(), event->position().toPoint(), event->modifiers())) {
    // Shown as copy with Ctrl and as move without; DropAt decides by the modifiers at the time of
    // the drop.
    event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    viewport()->setCursor((event->modifiers() & Qt::ControlModifier) ? Qt::DragCopyCursor : Qt::DragMoveCursor);
    return;
  }
  event->ignore();
}

void TSynEdit::dragLeaveEvent(QDragLeaveEvent* event) {
  // Without this a tick still pending would scroll the view after the drag has left.
  autoScrollTimer_.stop();
  QAbstractScrollArea::dragLeaveEvent(event);
}

void TSynEdit::dropEvent(QDropEvent* event) {
  QPoint at = event->position().toPoint();
  std::vector<std::string> files = LocalFiles(event->mimeData());
  // Data from an editor goes to DropAt even if it lists files as well, so a text drag is not
  // mistaken for a file drop.
  if (!files.empty() && dropFilesEnabled_ && !DragSource(event->mimeData())) {
    if (OnDropFiles) OnDropFiles(*this, at.x(), at.y(), files);
    event->acceptProposedAction();
    return;
  }
  if (DropAt(event->mimeData(), at, event->modifiers())) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

}  // namespace qb::ide::editor
