/*
 * Lets the user draw a character for a character LCD by clicking dots, and turns it into source
 * text in three languages. The window owns one dot model; the large grid and the small preview
 * both refer to it, so an edit needs no copying, only a repaint of the two. The controls write to
 * the model at once through their handlers, while the code pages keep their text until generation
 * runs again. Loading a file or the settings fills the model and the spin boxes first and sets the
 * layout last, which brings buttons, sizes and drawing into line.
 */
#include "ide/debugger-tools/lcd_char_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "platform/ini.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::tools {

using platform::AnsiToQString;
using platform::QStringToAnsi;

namespace {

// The fill of the background and of unlit dots, and the outline that shows unlit dots in the
// clickable grid.
const QColor kOffFill(254, 234, 118), kOffLine(97, 138, 55);

// Converts line by line and puts line breaks only between lines: no lines give an empty text, and
// the last line has no break after it.
QString Lines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& l : lines) out << AnsiToQString(l);
  return out.join('\n');
}

// A spin edit that takes a typed number beyond its limits and sets it to
// the nearest limit at once.
class TClampSpin : public QSpinBox {
 public:
  // Reacts to each change of the text rather than to the end of editing: with limits 0 and 7,
  // typing 12 turns into 7 immediately. Setting the text fires the signal again, but the number is
  // then within the limits, so the handler stops there.
  explicit TClampSpin(QWidget* parent) : QSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
      bool ok = false;
      const int v = text.toInt(&ok);
      if (ok && (v < minimum() || v > maximum())) {
        setValue(std::clamp(v, minimum(), maximum()));
        lineEdit()->setText(QString::number(value()));
      }
    });
  }

 protected:
  // Lets any whole number through, because the base class would reject 12 in a range of 0 to 7 and
  // the handler above would never see it. Empty or non-numeric text is still judged by the base
  // class.
  QValidator::State validate(QString& text, int& pos) const override {
    bool ok = false;
    text.toInt(&ok);
    return ok ? QValidator::Acceptable : QSpinBox::validate(text, pos);
  }
};

}  // namespace

// Keeps a reference to the dots, so the model must outlive all painting and clicking. The fixed
// size policy makes layouts use sizeHint as it is.
TDotView::TDotView(TLcdCustomChar& dots, int cell, bool clickable, QWidget* parent)
    : QWidget(parent), FDots(dots), FCell(cell), FClickable(clickable) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adds a border of one pixel on each side: five columns of 30 give a width of 152. The height
// follows the number of rows in use, so it changes with the layout.
QSize TDotView::sizeHint() const {
  return QSize(TLcdCustomChar::kColumns * FCell + 2, FDots.Rows() * FCell + 2);
}

// For cells of 30, row 1 and column 2 give x = 1 + 30 + 15 = 46 and y = 1 + 15 = 16;
// mousePressEvent maps that point back to the same cell.
QPoint TDotView::CellCentre(int row, int column) const {
  return QPoint(1 + (column - 1) * FCell + FCell / 2, 1 + (row - 1) * FCell + FCell / 2);
}

void TDotView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kOffFill);
  // The gap lies between neighbouring dots. An outline drawn by drawRect covers one pixel more
  // than the size passed, hence the extra -1 below: a cell of 30 draws 28 pixels and leaves 2
  // free, a cell of 6 draws 5 and leaves 1.
  const int gap = FClickable ? 2 : 1;
  for (int row = 1; row <= FDots.Rows(); ++row)
    for (int column = 1; column <= TLcdCustomChar::kColumns; ++column) {
      const bool on = FDots.Dot(row, column);
      // In the preview an unlit dot is outlined in the fill colour and so vanishes; in the
      // clickable grid it keeps a visible frame to aim at.
      p.setPen(on ? Qt::black : (FClickable ? kOffLine : kOffFill));
      p.setBrush(on ? QColor(Qt::black) : kOffFill);
      p.drawRect(1 + (column - 1) * FCell + gap / 2, 1 + (row - 1) * FCell + gap / 2, FCell - gap - 1,
                 FCell - gap - 1);
    }
}

void TDotView::mousePressEvent(QMouseEvent* event) {
  if (!FClickable) return;
  const QPoint at = event->position().toPoint() - QPoint(1, 1);
  const int column = at.x() / FCell + 1, row = at.y() / FCell + 1;
  // Negative positions need their own test: integer division rounds towards zero, so -1 / 30 + 1
  // would pass as column 1. On the far side, x = 150 after the border is taken off gives column 6
  // and is ignored.
  if (at.x() < 0 || at.y() < 0 || column > TLcdCustomChar::kColumns || row > FDots.Rows()) return;
  FDots.Toggle(row, column);
  // The view does not repaint itself here; the owner's handler does it, for the preview as well.
  if (OnChanged) OnChanged();
}

// Creates the controls first, then the layouts, then the handlers. SetLayout has to come last,
// since it uses the buttons, the radio group and both views.
TfrmLcdCustomChar::TfrmLcdCustomChar(IDialogs* dialogs, QWidget* parent) : QWidget(parent), FDialogs(dialogs) {
  setObjectName("frmLcdCustomChar");
  auto tool = [&](const char* name, const QString& text) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    return b;
  };
  But5x7 = tool("But5x7", "5 x 7");
  But5x10 = tool("But5x10", "5 x 10");
  But5x7->setCheckable(true);
  But5x10->setCheckable(true);
  Buloz = tool("Buloz", "Save...");
  Bnacti = tool("Bnacti", "Load...");
  Vypln = tool("vypln", "Fill all");
  Vymaz = tool("vymaz", "Clear all");
  Invertuj = tool("Invertuj", "Invert");
  GenerateButton = new QPushButton("Generate Code", this);
  GenerateButton->setObjectName("Button1");
  CopyButton = new QPushButton("Copy Code To Clipboard", this);
  CopyButton->setObjectName("AdvGlowButton2");

  Grid = new TDotView(FDots, 30, true, this);
  Grid->setObjectName("Grid");
  Preview = new TDotView(FDots, 6, false, this);
  Preview->setObjectName("Preview");

  auto* font = new QGroupBox("Font size", this);
  auto* fl = new QVBoxLayout(font);
  vyber = new QButtonGroup(this);
  // Id 0 stands for 5x7 and id 1 for 5x10; SetLayout and the stored "ItemIndex" rely on the same
  // numbers.
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(i == 0 ? "5x7 + cursor line" : "5x10 + cursor line", font);
    vyber->addButton(r, i);
    fl->addWidget(r);
  }
  auto* address = new QGroupBox("CGRAM address", this);
  auto* al = new QGridLayout(address);
  chr = new TClampSpin(address);
  chr->setObjectName("chr");
  chrdr = new TClampSpin(address);
  chrdr->setObjectName("chrdr");
  for (QSpinBox* s : {chr, chrdr}) s->setRange(0, 7);
  al->addWidget(new QLabel("Char:", address), 0, 0);
  al->addWidget(chr, 0, 1);
  al->addWidget(new QLabel("Char data row:", address), 1, 0);
  al->addWidget(chrdr, 1, 1);
  auto* preview = new QGroupBox("Preview", this);
  auto* pl = new QVBoxLayout(preview);
  pl->addWidget(Preview, 0, Qt::AlignHCenter | Qt::AlignTop);

  auto memo = [&](const char* name) {
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return m;
  };
  Memo_C = memo("Memo_C");
  Memo_pascal = memo("Memo_pascal");
  Memo_Basic = memo("Memo_Basic");
  Pages = new QTabWidget(this);
  Pages->setObjectName("AdvOfficePager1");
  Pages->addTab(Memo_C, "quorC Tavik");
  Pages->addTab(Memo_pascal, "quorPascal Tavik");
  Pages->addTab(Memo_Basic, "quorBasic Tavik");

  auto* tools = new QHBoxLayout;
  for (QToolButton* b : {But5x7, But5x10, Buloz, Bnacti, Vypln, Vymaz, Invertuj}) tools->addWidget(b);
  tools->addStretch();
  auto* side = new QVBoxLayout;
  side->addWidget(font);
  side->addWidget(address);
  side->addWidget(preview);
  side->addWidget(GenerateButton);
  side->addStretch();
  auto* gridBox = new QWidget(this);
  gridBox->setAutoFillBackground(true);
  // Gives the box around the grid the grid's own background, so the space left over beside or
  // below the fixed-size drawing does not stand out.
  QPalette pal = gridBox->palette();
  pal.setColor(QPalette::Window, kOffFill);
  gridBox->setPalette(pal);
  auto* gb = new QVBoxLayout(gridBox);
  gb->addWidget(Grid, 0, Qt::AlignHCenter | Qt::AlignTop);
  auto* middle = new QHBoxLayout;
  middle->addWidget(gridBox);
  middle->addLayout(side);
  auto* code = new QVBoxLayout;
  code->addWidget(Pages, 1);
  code->addWidget(CopyButton, 0, Qt::AlignLeft);
  middle->addLayout(code, 1);
  auto* top = new QVBoxLayout(this);
  top->addLayout(tools);
  top->addLayout(middle, 1);

  Grid->OnChanged = [this] { Refresh(); };
  // A click has already flipped the checkable button when the handler runs. SetLayout sets both
  // buttons again, so clicking the active one leaves it checked.
  connect(But5x7, &QToolButton::clicked, this, [this] { SetLayout(true); });
  connect(But5x10, &QToolButton::clicked, this, [this] { SetLayout(false); });
  // idClicked comes only from the user's clicks, so the setChecked call in SetLayout does not lead
  // back here.
  connect(vyber, &QButtonGroup::idClicked, this, [this](int id) { SetLayout(id == 0); });
  connect(Vypln, &QToolButton::clicked, this, [this] { FDots.Fill(); Refresh(); });
  connect(Vymaz, &QToolButton::clicked, this, [this] { FDots.Clear(); Refresh(); });
  connect(Invertuj, &QToolButton::clicked, this, [this] { FDots.Invert(); Refresh(); });
  // valueChanged also fires when code changes the value, so numbers set by LoadSettings reach the
  // model this way too.
  connect(chr, &QSpinBox::valueChanged, this, [this](int v) { FDots.SetChar(v); });
  connect(chrdr, &QSpinBox::valueChanged, this, [this](int v) { FDots.SetDataRow(v); });
  connect(GenerateButton, &QPushButton::clicked, this, [this] { Generate(); });
  connect(CopyButton, &QPushButton::clicked, this, [this] {
    // Each page is a QPlainTextEdit, so the cast holds while a page is current. The selection only
    // shows the user what was taken; the clipboard gets the whole text.
    auto* memo = qobject_cast<QPlainTextEdit*>(Pages->currentWidget());
    memo->selectAll();
    QApplication::clipboard()->setText(memo->toPlainText());
  });
  connect(Buloz, &QToolButton::clicked, this, [this] { Save(); });
  connect(Bnacti, &QToolButton::clicked, this, [this] { Load(); });
  // The default is a pair of file dialogs. The member can be replaced, as long as an empty name
  // still means that nothing was chosen.
  ChooseFile = [this](bool save) {
    const QString filter = "LCD custom character (*.lcd)";
    return save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
  };
  // A first start shows 5x7 with its choice made.
  SetLayout(true);
}

// Stores the layout before anything else, because the size hints below read the row count from the
// model.
void TfrmLcdCustomChar::SetLayout(bool small) {
  FDots.Small = small;
  But5x7->setChecked(small);
  But5x10->setChecked(!small);
  vyber->button(small ? 0 : 1)->setChecked(true);
  // updateGeometry tells the surrounding layout that the hint has changed; the resize gives the
  // view its new height without waiting for that layout.
  Grid->updateGeometry();
  Grid->resize(Grid->sizeHint());
  Preview->updateGeometry();
  Preview->resize(Preview->sizeHint());
  Refresh();
}

void TfrmLcdCustomChar::Refresh() {
  Grid->update();
  Preview->update();
}

void TfrmLcdCustomChar::Generate() {
  Memo_pascal->setPlainText(Lines(FDots.CodePascal()));
  Memo_Basic->setPlainText(Lines(FDots.CodeBasic()));
  Memo_C->setPlainText(Lines(FDots.CodeC()));
}

// Uses the dialog service handed to the constructor, or a plain message box when that is null.
void TfrmLcdCustomChar::Report(const std::string& error) {
  if (FDialogs) FDialogs->ShowError("Error", TextForWindow(error), QString());
  else QMessageBox::critical(this, "Error", TextForWindow(error));
}

// A cancelled choice writes nothing. The chosen name passes through SaveName first, and a failed
// write is reported with the model's error text.
void TfrmLcdCustomChar::Save() {
  const QString chosen = ChooseFile(true);
  if (chosen.isEmpty()) return;
  std::string error;
  if (!FDots.Save(TLcdCustomChar::SaveName(Path8(chosen)), error)) Report(error);
}

void TfrmLcdCustomChar::Load() {
  const QString chosen = ChooseFile(false);
  if (chosen.isEmpty()) return;
  std::string error;
  if (!FDots.Load(Path8(chosen), error)) {
    Report(error);
    return;
  }
  // The spin boxes follow the loaded model. Their handlers write the number back, which changes
  // nothing for values from 0 to 7.
  chr->setValue(FDots.Char());
  chrdr->setValue(FDots.DataRow());
  SetLayout(FDots.Small);
}

void TfrmLcdCustomChar::LoadSettings(const platform::TIniFile& ini) {
  // The storage wants a non-const ini, though this method only reads from it.
  platform::TFormStorage storage(const_cast<platform::TIniFile&>(ini), "frmLcdCustomChar\\");
  // The dots are numbered from 1, row by row: n = 7 gives row 6 / 5 + 1 = 2 and column 6 % 5 + 1 =
  // 2. The current dot is passed as the default for a missing entry. SaveSettings must number them
  // the same way.
  for (int n = 1; n <= TLcdCustomChar::kColumns * TLcdCustomChar::kRows; ++n)
    FDots.SetDot((n - 1) / 5 + 1, (n - 1) % 5 + 1,
                 storage.ReadBool("s" + std::to_string(n), "On", FDots.Dot((n - 1) / 5 + 1, (n - 1) % 5 + 1)));
  chr->setValue(storage.ReadInteger("chr", "Value", chr->value()));
  chrdr->setValue(storage.ReadInteger("chrdr", "Value", chrdr->value()));
  Pages->setCurrentIndex(storage.ReadInteger("AdvOfficePager1", "ActivePage", Pages->currentIndex()));
  // Comes after the dots because it also repaints both views. A missing entry means 5x7, and any
  // number other than 0 means 5x10.
  SetLayout(storage.ReadInteger("vyber", "ItemIndex", 0) == 0);
}

void TfrmLcdCustomChar::SaveSettings(platform::TIniFile& ini) const {
  platform::TFormStorage storage(ini, "frmLcdCustomChar\\");
  // Runs to kRows rather than to the rows in use, so the number of entries does not depend on the
  // layout.
  for (int n = 1; n <= TLcdCustomChar::kColumns * TLcdCustomChar::kRows; ++n)
    storage.WriteBool("s" + std::to_string(n), "On", FDots.Dot((n - 1) / 5 + 1, (n - 1) % 5 + 1));
  storage.WriteInteger("chr", "Value", chr->value());
  storage.WriteInteger("chrdr", "Value", chrdr->value());
  storage.WriteInteger("AdvOfficePager1", "ActivePage", Pages->currentIndex());
  storage.WriteInteger("vyber", "ItemIndex", FDots.Small ? 0 : 1);
}

}  // namespace qb::ide::tools
