/*
 * Shows two memory buffers in tool windows, one as painted dump lines and one as an editable grid
 * of bytes. Both windows keep a plain pointer to a buffer they neither copy nor free, so it must
 * outlive its use here. SetBuffer only stores pointer and size until the window is first shown;
 * the show event then runs SetUp, which fixes the sizes and ends in RefreshView. Closing arms that
 * set-up again for the next show. Erase, Randomize and the closing itself are passed out through
 * callbacks, which may be left empty.
 */
#include "programmer/ui/dump_windows.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cctype>

namespace qb::programmer::ui {

namespace {

// Serves both as the panel's fixed height and as a term in each window's fixed height, so the two
// stay in step.
constexpr int kTopPanel = 56;

QFont DumpFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSize(10);
  return f;
}

// Hands the label and buttons back through the reference arguments, so each window keeps them in
// its own members. TForm_DATA casts the panel's layout to QHBoxLayout to add widgets, so that
// layout type must stay.
QWidget* TopPanel(QWidget* parent, QLabel*& text, QPushButton*& erase, QPushButton*& randomize) {
  auto* panel = new QFrame(parent);
  panel->setObjectName("Panel_Top");
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  panel->setFixedHeight(kTopPanel);
  auto* h = new QHBoxLayout(panel);
  h->setContentsMargins(8, 4, 15, 4);
  text = new QLabel(panel);
  text->setTextFormat(Qt::RichText);
  h->addWidget(text, 1);
  erase = new QPushButton(QStringLiteral("Erase"), panel);
  erase->setObjectName("Button_Erase");
  erase->setToolTip(QStringLiteral("Fill the buffer with 0xFF"));
  randomize = new QPushButton(QStringLiteral("Randomize"), panel);
  randomize->setObjectName("Button_Randomize");
  randomize->setToolTip(QStringLiteral("Fill the buffer with random bytes"));
  h->addWidget(erase);
  h->addWidget(randomize);
  return panel;
}

}  // namespace

// --- Program memory -----------------------------------------------------------------

class TCodePaintBox final : public QWidget {
 public:
  TCodePaintBox(TForm_CODE& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("PaintBox");
    setFont(DumpFont());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    setPalette(p);
  }

 protected:
  // Holds no text of its own: each repaint asks the form for its current lines, so an update() is
  // enough after a scroll or a buffer change.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics m(font());
    // drawText takes the baseline, not the top of the text, so the first line starts one ascent
    // down, plus a margin of 2 pixels.
    int y = m.ascent() + 2;
    for (const QString& line : form_.VisibleLines()) {
      painter.drawText(10, y, line);
      y += m.height();
    }
  }

 private:
  TForm_CODE& form_;
};

TForm_CODE::TForm_CODE(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("Form_CODE");
  setWindowTitle(QStringLiteral("Program Memory Dump - Read Only"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(TopPanel(this, SizeText, Button_Erase, Button_Randomize));
  auto* h = new QHBoxLayout;
  h->setSpacing(0);
  paintBox_ = new TCodePaintBox(*this, this);
  ScrollBar_V = new QScrollBar(Qt::Vertical, this);
  ScrollBar_V->setObjectName("ScrollBar_V");
  h->addWidget(paintBox_, 1);
  h->addWidget(ScrollBar_V);
  v->addLayout(h, 1);
  // The lines per page follow the screen's height.
  const QScreen* s = screen();
  linesPerPage_ = CodeDumpLinesPerPage(s ? s->geometry().height() : 0);
  // The scroll model has the last word on the position. If MoveTo settles on another value, the
  // bar is set to it with its signals blocked, so this handler doesn't run again for its own
  // correction.
  connect(ScrollBar_V, &QScrollBar::valueChanged, this, [this](int value) {
    scroll_.MoveTo(value);
    if (ScrollBar_V->value() != scroll_.Position) {
      const QSignalBlocker block(ScrollBar_V);
      ScrollBar_V->setValue(scroll_.Position);
    }
    paintBox_->update();
  });
  connect(Button_Erase, &QPushButton::clicked, this, [this] {
    if (OnErase) OnErase();
  });
  connect(Button_Randomize, &QPushButton::clicked, this, [this] {
    if (OnRandomize) OnRandomize();
  });
}

// While the window waits for its first show, or for the next one after a close, the values are
// only stored; otherwise the view is rebuilt at once and returns to the top.
void TForm_CODE::SetBuffer(const std::uint8_t* buffer, std::uint32_t size) {
  buffer_ = buffer;
  size_ = size;
  if (!firstActivation_) SetUp();
}

void TForm_CODE::SetUp() {
  scroll_.SetSize(size_, linesPerPage_);
  {
    // Changing range or value could emit valueChanged and move the model while the bar is only
    // half set up.
    const QSignalBlocker block(ScrollBar_V);
    ScrollBar_V->setRange(0, std::max(0, scroll_.Maximum - scroll_.PageSize + 1));
    ScrollBar_V->setPageStep(scroll_.PageSize);
    ScrollBar_V->setSingleStep(1);
    ScrollBar_V->setValue(0);
  }
  // Measured with the same font the paint box draws in, so a whole page fits; the 4 extra pixels
  // include the top margin of paintEvent.
  const int lineHeight = QFontMetrics(DumpFont()).height();
  setFixedSize(378, lineHeight * linesPerPage_ + kTopPanel + 4);
  RefreshView();
}

void TForm_CODE::RefreshView() {
  // Whole kilobytes only: 8192 bytes show as 8K, and anything under 1024 as 0K.
  SizeText->setText(QStringLiteral("<p align=\"center\">Program Memory Size: %1K</p>").arg(size_ / 1024));
  paintBox_->update();
}

QStringList TForm_CODE::VisibleLines() const {
  QStringList lines;
  // A line holds 8 bytes, so a smaller buffer has no full line to show and the box stays blank.
  if (!buffer_ || size_ < 8) return lines;
  for (int i = scroll_.FirstLine(); i <= scroll_.LastLine(); ++i)
    lines << QString::fromLatin1(CodeDumpLine(buffer_, size_, static_cast<std::uint32_t>(i)).c_str());
  return lines;
}

void TForm_CODE::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events that come without a close in between skip the set-up and so keep the scroll
  // position.
  if (firstActivation_) {
    firstActivation_ = false;
    SetUp();
  }
}

void TForm_CODE::closeEvent(QCloseEvent* event) {
  // Set before the callback, so a SetBuffer called from OnClosed only stores its values. The
  // callback must not delete the window, because the base handler still runs after it.
  firstActivation_ = true;
  if (OnClosed) OnClosed();
  QWidget::closeEvent(event);
}

void TForm_CODE::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm_CODE::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() != Qt::NoModifier) return QWidget::wheelEvent(event);
  const int delta = event->angleDelta().y();
  // Only the sign of the turn counts, so each event moves one line however large its delta: from
  // position 10, a turn up gives 9. Going through the bar keeps it in range and lets valueChanged
  // move the model and repaint.
  if (delta != 0) ScrollBar_V->setValue(scroll_.Position - (delta > 0 ? 1 : -1) * ScrollBar_V->singleStep());
  event->accept();
}

// --- EEPROM --------------------------------------------------------------------------

TForm_DATA::TForm_DATA(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("Form_DATA");
  setWindowTitle(QStringLiteral("DATA Dump"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  QWidget* top = TopPanel(this, SizeText, Button_Erase, Button_Randomize);
  auto* th = static_cast<QHBoxLayout*>(top->layout());
  AdrLabel = new QLabel(QStringLiteral("0x0000"), top);
  AdrLabel->setObjectName("AdrLabel");
  AdrLabel->setFont(DumpFont());
  HexEdit = new QLineEdit(QStringLiteral("FF"), top);
  HexEdit->setObjectName("HexEdit");
  HexEdit->setMaxLength(2);
  HexEdit->setFont(DumpFont());
  HexEdit->setFixedWidth(36);
  HexEdit->installEventFilter(this);
  // Positions 0 and 1 put the address and the byte editor to the left of the size text, which is
  // already in the layout.
  th->insertWidget(0, AdrLabel);
  th->insertWidget(1, HexEdit);
  v->addWidget(top);
  // Column 0 holds the row's address and columns 1 to 16 its bytes. The 16 rows last only until
  // SetUp sets the real count.
  DataGrid = new QTableWidget(16, 17, this);
  DataGrid->setObjectName("DataGrid");
  DataGrid->setFont(DumpFont());
  // The cells open no editor of their own; typing goes through eventFilter to HexEdit, where it is
  // filtered.
  DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DataGrid->horizontalHeader()->hide();
  DataGrid->verticalHeader()->hide();
  DataGrid->verticalHeader()->setMinimumSectionSize(19);
  DataGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DataGrid->verticalHeader()->setDefaultSectionSize(19);
  DataGrid->setColumnWidth(0, 56);
  for (int c = 1; c <= 16; ++c) DataGrid->setColumnWidth(c, 26);
  DataGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  DataGrid->installEventFilter(this);
  v->addWidget(DataGrid, 1);
  connect(DataGrid, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int, int) { CellSelected(row, column); });
  // textEdited, unlike textChanged, stays silent on setText, so showing another cell in the editor
  // doesn't write back to the buffer.
  connect(HexEdit, &QLineEdit::textEdited, this, &TForm_DATA::HexEditChanged);
  connect(Button_Erase, &QPushButton::clicked, this, [this] {
    if (OnErase) OnErase();
  });
  connect(Button_Randomize, &QPushButton::clicked, this, [this] {
    if (OnRandomize) OnRandomize();
  });
}

int TForm_DATA::Rows() const { return DataGrid->rowCount(); }

void TForm_DATA::SetBuffer(std::uint8_t* buffer, std::uint32_t size) {
  buffer_ = buffer;
  size_ = size;
  if (!firstActivation_) SetUp();
}

void TForm_DATA::SetUp() {
  SizeText->setText(QStringLiteral("<p align=\"center\">Data Memory Size: %1 Bytes</p>").arg(size_));
  // Only whole rows count: 512 bytes give 32 rows, and a remainder below 16 bytes would get none.
  const int rows = static_cast<int>(size_ / 16);
  DataGrid->setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c <= 16; ++c)
      if (!DataGrid->item(r, c)) {
        // RefreshView uses the items without a null check, so every cell needs one before it runs.
        // Items left from an earlier set-up are kept.
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        if (c == 0) item->setForeground(QColor(0, 0, 128));
        DataGrid->setItem(r, c, item);
      }
  // Up to 8 rows the grid is just as tall as its content; beyond that it is 16 rows tall. So 4
  // rows show 4, while 32 rows show 16 and scroll.
  const int visible = rows <= 8 ? rows : 16;
  DataGrid->setFixedHeight(visible * 19 + 2 * DataGrid->frameWidth());
  int width = 2 * DataGrid->frameWidth();
  for (int c = 0; c <= 16; ++c) width += DataGrid->columnWidth(c);
  // The scroll bar takes its room from inside the grid, and with horizontal scrolling off the last
  // column would be partly hidden without this.
  if (rows > visible) width += DataGrid->verticalScrollBar()->sizeHint().width();
  DataGrid->setFixedWidth(width);
  setFixedSize(width, kTopPanel + DataGrid->height());
  // Selecting a cell copies its text to the editor, and new cells are still empty here; the
  // RefreshView that follows fills both.
  if (rows > 0 && DataGrid->currentRow() < 0) DataGrid->setCurrentCell(0, 1);
  RefreshView();
}

void TForm_DATA::RefreshView() {
  if (!buffer_) return;
  // Every row is rewritten, so no row shows an old value.
  for (int r = 0; r < DataGrid->rowCount(); ++r) {
    DataGrid->item(r, 0)->setText(QString::fromLatin1(DataRowAddress(r).c_str()));
    for (int c = 1; c <= 16; ++c)
      DataGrid->item(r, c)->setText(QString::fromLatin1(ByteText(buffer_[16 * r + c - 1]).c_str()));
  }
  ShowCellInEditor();
}

void TForm_DATA::ShowCellInEditor() {
  const int row = DataGrid->currentRow(), column = DataGrid->currentColumn();
  if (row < 0 || column < 1) return;
  const QString text = DataGrid->item(row, column)->text();
  // Skipping an equal text also keeps the editor's cursor and selection, which setText would
  // reset.
  if (HexEdit->text() != text) HexEdit->setText(text);  // no textEdited
  AdrLabel->setText(QString::fromLatin1(DataAddressText(row, column).c_str()));
}

void TForm_DATA::CellSelected(int row, int column) {
  if (row < 0) return;
  if (column < 1) {
    // The address column can't be edited. Moving to column 1 signals a cell change again, and that
    // second call fills the editor.
    DataGrid->setCurrentCell(row, 1);
    return;
  }
  ShowCellInEditor();
}

void TForm_DATA::HexEditChanged(const QString& typed) {
  const QString text = typed.toUpper();
  if (text != typed) {
    // setText puts the cursor at the end, so its place is saved and restored around the change to
    // upper case.
    const int at = HexEdit->cursorPosition();
    HexEdit->setText(text);
    HexEdit->setCursorPosition(at);
  }
  const int row = DataGrid->currentRow(), column = DataGrid->currentColumn();
  if (!buffer_ || row < 0 || column < 1) return;
  DataGrid->item(row, column)->setText(text);
  // The buffer follows each keystroke, even with one digit typed. Column 1 is the row's first
  // byte, so row 2, column 5 is byte 36.
  buffer_[16 * row + column - 1] = CellTextValue(text.toStdString());
}

void TForm_DATA::LeaveHexEdit() {
  const QString text = QString::fromStdString(NormalizeCellText(HexEdit->text().toStdString()));
  if (text != HexEdit->text()) {
    HexEdit->setText(text);
    // setText emits no textEdited, so the normalized text must be carried to the cell and buffer
    // by hand.
    HexEditChanged(text);
  }
}

bool TForm_DATA::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DataGrid && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString t = key->text();
    const char c = t.size() == 1 ? t[0].toLatin1() : 0;
    // The cast matters because isxdigit is undefined for negative values, which a Latin-1
    // character above 127 can give in a signed char.
    const bool hex = c != 0 && std::isxdigit(static_cast<unsigned char>(c));
    if (key->key() == Qt::Key_Backspace || hex) {
      // Typing in the grid goes on in the byte editor, which takes the
      // same character.
      HexEdit->setFocus();
      // With the old byte selected, the first digit replaces it whole: typing "a" over "FF" leaves
      // "A". Without the selection the two-character limit would refuse the digit. Backspace
      // empties the field.
      HexEdit->selectAll();
      if (hex) HexEdit->insert(QString(QChar(c)).toUpper());
      else HexEdit->backspace();
      HexEditChanged(HexEdit->text());
      return true;
    }
  }
  if (watched == HexEdit) {
    // Runs on the way past: the event isn't consumed, so the editor still handles its loss of
    // focus.
    if (event->type() == QEvent::FocusOut) LeaveHexEdit();
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
          // The byte must be finished before the current cell moves, since HexEditChanged writes
          // to whichever cell is current.
          LeaveHexEdit();
          int row = DataGrid->currentRow(), column = DataGrid->currentColumn();
          NextCell(DataGrid->rowCount(), row, column);
          // Focus moves first, because leaving the editor runs LeaveHexEdit again and that must
          // still meet the old cell. The next digit typed in the grid then starts the next byte.
          DataGrid->setFocus();
          DataGrid->setCurrentCell(row, column);
          return true;
        }
        // These keys go on to the line edit's own handling; the other keys are consumed below,
        // whether or not they insert a character.
        case Qt::Key_Backspace:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
          return false;
        default: break;
      }
      const QString t = key->text();
      const char c = t.size() == 1 ? t[0].toLatin1() : 0;
      // The length and selection are passed along because a character typed over a selection
      // replaces it, even in a full field.
      if (c != 0 && CellEditorAccepts(c, static_cast<int>(HexEdit->text().size()), HexEdit->hasSelectedText())) {
        HexEdit->insert(QString(QChar(c)).toUpper());
        HexEditChanged(HexEdit->text());
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm_DATA::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // As in the program memory window, only the first show after a close rebuilds the grid.
  if (firstActivation_) {
    firstActivation_ = false;
    SetUp();
  }
}

void TForm_DATA::closeEvent(QCloseEvent* event) {
  firstActivation_ = true;
  if (OnClosed) OnClosed();
  QWidget::closeEvent(event);
}

void TForm_DATA::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace qb::programmer::ui
