/*
 * Turns monochrome bitmaps, and a picture drawn by hand, into quorC, quorPascal and quorBasic text
 * for three kinds of display, one tab page for each. A picture comes from the file dialog or from
 * the path kept in a hidden label; it becomes a pixel matrix, is drawn as a preview and is
 * encoded. The text for all three languages is written to files in FPicturesFolder, and the code
 * views are filled by reading those files back. The hidden labels carry paths, picture sizes and
 * the active page between the handlers and the settings, so the constructor creates them before
 * the pages. A host sets FPicturesFolder and loads the settings before the window is shown,
 * because the show event reloads the remembered pictures.
 */
#include "ide/debugger-tools/glcd_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::tools {

using platform::AnsiToQString;
using platform::QStringToAnsi;

namespace {

// The largest picture the KS0108 page accepts. The preview image has this size too, so a smaller
// picture leaves part of it in the background colour.
constexpr int kKs0108Width = 128, kKs0108Height = 64;
const QColor kPreviewGreen(48, 136, 55);

// Makes one radio button per item and gives it the item's position as its id. The handlers depend
// on this: the same number picks the language, the page of a view stack, the draw mode or the
// entry of a size table. A negative `checked` leaves the group without a choice, and checkedId()
// then returns -1.
QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& items, int checked) {
  auto* group = new QButtonGroup(box);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(6, 2, 6, 2);
  lay->setSpacing(0);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    group->addButton(b, i);
    lay->addWidget(b);
  }
  if (checked >= 0) group->button(checked)->setChecked(true);
  return group;
}

// A label used as a named text store, not as a display. The object name matters: LoadSettings and
// SaveSettings find the label by it, so it must match the entry in kCaptions.
QLabel* Hidden(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->hide();
  return l;
}

QPlainTextEdit* CodeView(const char* name) {
  auto* v = new QPlainTextEdit;
  v->setObjectName(name);
  v->setReadOnly(true);
  v->setLineWrapMode(QPlainTextEdit::NoWrap);
  v->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  v->setMinimumWidth(260);
  return v;
}

QPushButton* Button(const QString& caption, const char* name) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  return b;
}

// The page's controls in a column of their own width.
QWidget* Column(QLayout* layout) {
  auto* column = new QWidget;
  layout->setContentsMargins(0, 0, 0, 0);
  column->setLayout(layout);
  column->setMaximumWidth(300);
  return column;
}

// An empty or non-numeric label gives false, and `value` is then 0. A fresh window has empty size
// labels, so this is also how "no picture remembered" shows up.
bool ReadNumber(const QLabel* label, int& value) {
  bool ok = false;
  value = label->text().toInt(&ok);
  return ok;
}

// The result becomes part of the generated file's name. Any index other than 1 or 2, including -1
// for no choice, gives quorC.
const char* Language(int index) { return index == 1 ? "quorPascal" : index == 2 ? "quorBasic" : "quorC"; }

}  // namespace

// ---- the Nokia drawing grid ------------------------------------------------

TNokiaGrid::TNokiaGrid(TNokiaPicture& picture, QWidget* parent) : QWidget(parent), FPicture(picture) {
  setObjectName("N3310DrawGrid1");
  // The arrow keys reach the grid only while it has the focus; this policy lets it take the focus
  // by click or by Tab.
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
}

// One extra column and row hold the headers, and the last pixel closes the grid line at the right
// and bottom edges.
QSize TNokiaGrid::sizeHint() const {
  return {kPitch * (TNokiaPicture::kWidth + 1) + 1, kPitch * (TNokiaPicture::kHeight + 1) + 1};
}

// The two lines stay until the next Redraw, which sets both numbers back to 0.
void TNokiaGrid::ShowDimensions(int width, int height) {
  FDimWidth = width;
  FDimHeight = height;
  repaint();
}

// Zero dimensions mean "no lines" to paintEvent, so a change of the picture also takes away the
// red marks.
void TNokiaGrid::Redraw() {
  FDimWidth = FDimHeight = 0;
  update();
}

// Fills the whole area with grey first, then paints each cell one pixel smaller than the pitch;
// the grey left between the cells forms the grid lines. Row 0 and column 0 are headers, so the
// cell at column c and row r shows the picture's pixel (c - 1, r - 1).
void TNokiaGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(160, 160, 160));
  const QColor header = palette().color(QPalette::Button);
  for (int r = 0; r <= TNokiaPicture::kHeight; ++r)
    for (int c = 0; c <= TNokiaPicture::kWidth; ++c) {
      const QRect cell(kPitch * c + 1, kPitch * r + 1, kPitch - 1, kPitch - 1);
      if (r == 0 || c == 0)
        p.fillRect(cell, header);
      else
        p.fillRect(cell, FPicture.Pixel(c - 1, r - 1) ? Qt::black : Qt::white);
    }
  if (hasFocus()) {
    p.setPen(QColor(0, 120, 215));
    // The header shifts everything by one cell, hence FCol + 1 and FRow + 1. The frame lies on the
    // grid lines around the cell and does not cover the pixel's colour.
    p.drawRect(kPitch * (FCol + 1), kPitch * (FRow + 1), kPitch, kPitch);
  }
  if (FDimWidth > 0 && FDimHeight > 0) {
    p.setPen(QPen(Qt::red, 2));
    // The line falls on the grid line after the last pixel column within the width. With a width
    // of 10, pixel 9 sits in grid column 10, which ends at 11 * kPitch, and 10 * kPitch + kPitch
    // is that position.
    const int x = kPitch * FDimWidth + kPitch, y = kPitch * FDimHeight + kPitch;
    p.drawLine(x, 0, x, height());
    p.drawLine(0, y, width(), y);
  }
}

// Mouse and keys both come through here. A position outside the picture is dropped without moving
// the selection, so FCol and FRow stay valid. The method does not repaint by itself: the window's
// OnSelectCell handler changes the pixel and redraws the grid.
void TNokiaGrid::Select(int x, int y) {
  if (x < 0 || y < 0 || x >= TNokiaPicture::kWidth || y >= TNokiaPicture::kHeight) return;
  FCol = x;
  FRow = y;
  if (OnSelectCell) OnSelectCell(x, y);
}

void TNokiaGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Dividing by the pitch gives the grid column, and subtracting 1 removes the header. A click in
  // the header therefore gives -1, which Select ignores.
  Select(at.x() / kPitch - 1, at.y() / kPitch - 1);
}

void TNokiaGrid::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  const int x = at.x() / kPitch - 1, y = at.y() / kPitch - 1;
  // A drag sends many move events inside one cell. Without this test each of them would apply the
  // draw mode again, and in XOR mode the pixel would keep flipping while the button is held.
  if (x != FCol || y != FRow) Select(x, y);
}

// An arrow key draws as well as moves, because Select calls OnSelectCell for the cell it reaches.
// At an edge the new position is out of range and nothing happens. Other keys go to the base
// class, so Tab and shortcuts keep working.
void TNokiaGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: Select(FCol - 1, FRow); break;
    case Qt::Key_Right: Select(FCol + 1, FRow); break;
    case Qt::Key_Up: Select(FCol, FRow - 1); break;
    case Qt::Key_Down: Select(FCol, FRow + 1); break;
    default: QWidget::keyPressEvent(event);
  }
}

// ---- the window ------------------------------------------------------------

TfrmGlcdBmpEditor::TfrmGlcdBmpEditor(IDialogs* dialogs, QWidget* parent) : QWidget(parent), FDialogs(dialogs) {
  setObjectName("frmGlcdBmpEditor");
  // The window asks for files and shows its load and dimension messages through these two
  // callables, so they can be replaced after construction. ChooseFile returns an empty string when
  // the dialog is cancelled, and the callers take that as "no file".
  ChooseFile = [this](const QString& title, const QString& filter, bool save) {
    const QString folder = QPath(FPicturesFolder);
    return save ? QFileDialog::getSaveFileName(this, title, folder, filter)
                : QFileDialog::getOpenFileName(this, title, folder, filter);
  };
  ShowMessage = [this](const QString& text) { QMessageBox::warning(this, QString(), text); };

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 2);
  AdvOfficePager1 = new QTabWidget;
  AdvOfficePager1->setObjectName("AdvOfficePager1");
  lay->addWidget(AdvOfficePager1, 1);
  auto* status = new QHBoxLayout;
  StatusPanel0 = new QLabel;
  StatusPanel1 = new QLabel;
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel1->setObjectName("StatusPanel1");
  status->addWidget(StatusPanel0, 1);
  status->addWidget(StatusPanel1);
  lay->addLayout(status);

  ActivePage_Label = Hidden(this, "ActivePage_Label");
  KS0108128x64FileName_Label = Hidden(this, "KS0108128x64FileName_Label");
  KS0108128x64Width = Hidden(this, "KS0108128x64Width");
  KS0108128x64Height = Hidden(this, "KS0108128x64Height");
  T6963128x128FileName_Label = Hidden(this, "T6963128x128FileName_Label");
  T6963128x128Width = Hidden(this, "T6963128x128Width");
  T6963128x128Height = Hidden(this, "T6963128x128Height");
  T6963240x128FileName_Label = Hidden(this, "T6963240x128FileName_Label");
  T6963240x128Width = Hidden(this, "T6963240x128Width");
  T6963240x128Height = Hidden(this, "T6963240x128Height");
  T6963240x64FileName_Label = Hidden(this, "T6963240x64FileName_Label");
  T6963240x64Width = Hidden(this, "T6963240x64Width");
  T6963240x64Height = Hidden(this, "T6963240x64Height");
  N331084x48FileName_Label = Hidden(this, "N331084x48FileName_Label");
  // The order must match the ids of the T6963 size buttons, since T6963SizeRadioGroupClick uses
  // the id as an index. Each entry points to its own three labels, so every size remembers its own
  // picture; the labels must exist before this assignment. The first number is the key that
  // T6963Size looks for, width and height written together (240 and 64 give 24064), and the last
  // text starts the names of the generated files.
  FT6963Sizes = {
      {240128, 240, 128, T6963240x128FileName_Label, T6963240x128Width, T6963240x128Height, "240x128 pix / bw",
       "T6963_240x128"},
      {24064, 240, 64, T6963240x64FileName_Label, T6963240x64Width, T6963240x64Height, "240x64 pix / bw",
       "T6963_240x64"},
      {128128, 128, 128, T6963128x128FileName_Label, T6963128x128Width, T6963128x128Height, "128x128 pix / bw",
       "T6963_128x128"},
  };

  for (const char* caption : {"KS0108", "T6963", "Nokia 3310"}) AdvOfficePager1->addTab(new QWidget, caption);
  BuildKs0108Page(AdvOfficePager1->widget(0));
  BuildT6963Page(AdvOfficePager1->widget(1));
  BuildNokiaPage(AdvOfficePager1->widget(2));
  // Connected after the tabs are added, so the signal for the first tab is not recorded. The label
  // stays empty until the user changes the page or the settings fill it, and FormActivate then
  // leaves the current tab alone.
  connect(AdvOfficePager1, &QTabWidget::currentChanged, this,
          [this](int index) { ActivePage_Label->setText(QString::number(index)); });

  // The size entries chosen at creation run their handlers.
  KS0108SizeRadioGroupClick();
  T6963SizeRadioGroupClick();
  N3310Memo->clear();
}

void TfrmGlcdBmpEditor::BuildKs0108Page(QWidget* page) {
  auto* grid = new QGridLayout(page);
  auto* sizeBox = new QGroupBox("  GLCD Size / controller  ");
  KS0108SizeRadioGroup = RadioGroup(sizeBox,
                                    {"240x128 (not imp. yet)", "240x64 (not imp. yet)", "128x128 (not imp. yet)",
                                     "128x64 (KS0108)", "128x32 (not imp. yet)"},
                                    3);
  // Only id 3, 128x64, can be chosen. The handler tests for the same id, and LoadSettings refuses
  // a disabled button, so a stored index cannot bring one of these back.
  for (int i : {0, 1, 2, 4}) KS0108SizeRadioGroup->button(i)->setEnabled(false);
  auto* langBox = new QGroupBox("Compiler");
  KS0108LanguageRG = RadioGroup(langBox, {"quorC Tavik", "quorPascal Tavik", "quorBasic Tavik"}, 0);
  LoadBMPKS0108_Btn = Button("Load BMP", "LoadBMPKS0108_Btn");
  InvertPicKS0108_Btn = Button("Invert Picture", "InvertPicKS0108_Btn");
  KS0108CopyCodeBtn = Button("Copy Code To Clipboard", "KS0108CopyCodeBtn");
  // Inverting needs a loaded picture, and copying needs generated text. LoadBMPKS0108 enables the
  // first and WriteGenerated the second.
  InvertPicKS0108_Btn->setEnabled(false);
  KS0108CopyCodeBtn->setEnabled(false);
  auto* left = new QVBoxLayout;
  left->addWidget(sizeBox);
  left->addWidget(langBox);
  left->addWidget(LoadBMPKS0108_Btn);
  left->addWidget(InvertPicKS0108_Btn);
  left->addWidget(KS0108CopyCodeBtn);
  left->addStretch();
  KS0108PreviewCaption = new QLabel;
  KS0108Preview = new QLabel;
  KS0108Preview->setObjectName("KS0108Preview");
  // Twice the picture's size plus one pixel of frame on each side: 258 x 130. The 128 x 64 image
  // is stretched to fill it, so each picture pixel covers 2 x 2 screen pixels.
  KS0108Preview->setFixedSize(2 * kKs0108Width + 2, 2 * kKs0108Height + 2);
  KS0108Preview->setFrameShape(QFrame::Box);
  KS0108Preview->setScaledContents(true);
  auto* right = new QVBoxLayout;
  right->addWidget(KS0108PreviewCaption);
  right->addWidget(KS0108Preview);
  right->addStretch();
  FKsViews = new QStackedWidget;
  KS0108Memo_C = CodeView("KS0108Memo_C");
  KS0108Memo_Pascal = CodeView("KS0108Memo_Pascal");
  KS0108Memo_Basic = CodeView("KS0108Memo_Basic");
  // The views must go in as C, Pascal, Basic, because ShowLanguage uses the id of the language
  // button as the index in the stack.
  for (auto* v : {KS0108Memo_C, KS0108Memo_Pascal, KS0108Memo_Basic}) FKsViews->addWidget(v);
  // The code beside the picture, so the page stays low enough for a docked
  // panel.
  grid->addWidget(Column(left), 0, 0);
  grid->addLayout(right, 0, 1);
  grid->addWidget(FKsViews, 0, 2);
  grid->setColumnStretch(2, 1);

  connect(KS0108SizeRadioGroup, &QButtonGroup::idClicked, this, [this] { KS0108SizeRadioGroupClick(); });
  // idToggled also fires when LoadSettings checks a button, so a restored language switches the
  // view with no further call. A change raises it twice, once for the button going off and once
  // for the one going on; the test keeps the second.
  connect(KS0108LanguageRG, &QButtonGroup::idToggled, this,
          [this](int, bool on) { if (on) ShowLanguage(KS0108LanguageRG, FKsViews); });
  connect(LoadBMPKS0108_Btn, &QPushButton::clicked, this, [this] { LoadBMPKS0108(true, false); });
  // Inverting loads the remembered file again and flips the flag, so it goes through the same
  // checks as a normal load.
  connect(InvertPicKS0108_Btn, &QPushButton::clicked, this, [this] { LoadBMPKS0108(false, true); });
  connect(KS0108CopyCodeBtn, &QPushButton::clicked, this,
          [this] { CopyView(qobject_cast<QPlainTextEdit*>(FKsViews->currentWidget())); });
}

void TfrmGlcdBmpEditor::BuildT6963Page(QWidget* page) {
  auto* grid = new QGridLayout(page);
  auto* sizeBox = new QGroupBox("  GLCD Size / controller  ");
  // Here the first three sizes are usable and 128x128 is the first choice. Their ids 0 to 2 are
  // the positions in FT6963Sizes.
  T6963SizeRadioGroup = RadioGroup(sizeBox,
                                   {"240x128 (T6963C)", "240x64 (T6963C)", "128x128 (T6963C)",
                                    "128x64 (not imp. yet)", "128x32 (not imp. yet)"},
                                   2);
  T6963SizeRadioGroup->button(3)->setEnabled(false);
  T6963SizeRadioGroup->button(4)->setEnabled(false);
  auto* langBox = new QGroupBox("Compiler");
  T6963LanguageRG = RadioGroup(langBox, {"quorC Tavik", "quorPascal Tavik", "quorBasic Tavik"}, 0);
  auto* fontBox = new QGroupBox("Font Size");
  FontSizeRG = RadioGroup(fontBox, {"Wide", "Narrow"}, 0);
  T6963LoadBMPBtn = Button("Load BMP", "T6963LoadBMPBtn");
  T6963InvertPicBtn = Button("Invert Picture", "T6963InvertPicBtn");
  T6963CopyCodeBtn = Button("Copy Code To Clipboard", "T6963CopyCodeBtn");
  T6963InvertPicBtn->setEnabled(false);
  T6963CopyCodeBtn->setEnabled(false);
  auto* left = new QVBoxLayout;
  left->addWidget(sizeBox);
  auto* groups = new QHBoxLayout;
  groups->addWidget(langBox);
  groups->addWidget(fontBox);
  left->addLayout(groups);
  left->addWidget(T6963LoadBMPBtn);
  left->addWidget(T6963InvertPicBtn);
  left->addWidget(T6963CopyCodeBtn);
  left->addStretch();
  T6963PreviewCaption = new QLabel;
  T6963Preview = new QLabel;
  T6963Preview->setObjectName("T6963Preview");
  // This preview is not scaled. T6963SizeRadioGroupClick gives the label the display's size plus
  // the frame, and the picture appears one to one.
  T6963Preview->setFrameShape(QFrame::Box);
  auto* right = new QVBoxLayout;
  right->addWidget(T6963PreviewCaption);
  right->addWidget(T6963Preview);
  right->addStretch();
  FT6963Views = new QStackedWidget;
  T6963Memo_C = CodeView("T6963Memo_C");
  T6963Memo_Pascal = CodeView("T6963Memo_Pascal");
  T6963Memo_Basic = CodeView("T6963Memo_Basic");
  for (auto* v : {T6963Memo_C, T6963Memo_Pascal, T6963Memo_Basic}) FT6963Views->addWidget(v);
  grid->addWidget(Column(left), 0, 0);
  grid->addLayout(right, 0, 1);
  grid->addWidget(FT6963Views, 0, 2);
  grid->setColumnStretch(2, 1);

  connect(T6963SizeRadioGroup, &QButtonGroup::idClicked, this, [this] { T6963SizeRadioGroupClick(); });
  connect(T6963LanguageRG, &QButtonGroup::idToggled, this,
          [this](int, bool on) { if (on) ShowLanguage(T6963LanguageRG, FT6963Views); });
  // The font size changes only how the pixels are packed into bytes, so the text is made again
  // from the pixels in memory, without reading the bitmap.
  connect(FontSizeRG, &QButtonGroup::idClicked, this, [this] { T6963CreateCode(); });
  connect(T6963LoadBMPBtn, &QPushButton::clicked, this, [this] { T6963LoadBMP(true, false); });
  connect(T6963InvertPicBtn, &QPushButton::clicked, this, [this] { T6963LoadBMP(false, true); });
  connect(T6963CopyCodeBtn, &QPushButton::clicked, this,
          [this] { CopyView(qobject_cast<QPlainTextEdit*>(FT6963Views->currentWidget())); });
}

void TfrmGlcdBmpEditor::BuildNokiaPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  N3310DrawGrid1 = new TNokiaGrid(FNokia, page);
  // Each selected cell changes the picture and then writes all three language files again, also
  // during a drag. The draw mode group is created further down, which is fine because the handler
  // reads it only when a cell is selected. With no button checked, std::max turns -1 into mode 0.
  N3310DrawGrid1->OnSelectCell = [this](int x, int y) {
    FNokia.Apply(x, y, TNokiaPicture::TDrawMode(std::max(0, N3310DrawModeRG->checkedId())));
    N3310CreateCode();
  };
  FNokiaImage = QImage(TNokiaPicture::kWidth, TNokiaPicture::kHeight, QImage::Format_RGB32);
  N3310Image1 = new QLabel;
  N3310Image1->setObjectName("N3310Image1");
  N3310Image1->setFixedSize(2 * TNokiaPicture::kWidth + 2, 2 * TNokiaPicture::kHeight + 2);
  N3310Image1->setFrameShape(QFrame::Box);
  N3310Image1->setScaledContents(true);
  N3310Edit1 = new QLineEdit("84");
  N3310Edit2 = new QLineEdit("48");
  N3310PicName = new QLineEdit;
  N3310Edit1->setObjectName("N3310Edit1");
  N3310Edit2->setObjectName("N3310Edit2");
  N3310PicName->setObjectName("N3310PicName");
  auto* drawBox = new QGroupBox(" Draw type ");
  N3310DrawModeRG = RadioGroup(drawBox, {"XOR", "Draw", "Clear"}, 0);
  auto* langBox = new QGroupBox("Compiler");
  N3310CompilerRG = RadioGroup(langBox, {"quorC Tavik", "quorPascal Tavik", "quorBasic Tavik"}, 0);
  N3310LoadBMPBtn = Button("Load BMP", "N3310LoadBMPBtn");
  N3310SaveBMPBtn = Button("Save BMP", "N3310SaveBMPBtn");
  N3310Button3 = Button("Copy to Clipboard", "N3310Button3");
  N3310SetDimBtn = Button("Set Dimensions", "N3310SetDimBtn");
  N3310Memo = CodeView("N3310Memo");

  // Beside the drawing: the picture and its size, then the choices and the
  // file buttons, then the code; no higher than the drawing.
  auto* side = new QGridLayout;
  side->addWidget(N3310Image1, 0, 0, 1, 2);
  side->addWidget(new QLabel("Width:"), 1, 0);
  side->addWidget(N3310Edit1, 1, 1);
  side->addWidget(new QLabel("Height:"), 2, 0);
  side->addWidget(N3310Edit2, 2, 1);
  side->addWidget(N3310SetDimBtn, 3, 0, 1, 2);
  side->addWidget(new QLabel("Picture name:"), 4, 0, 1, 2);
  side->addWidget(N3310PicName, 5, 0, 1, 2);
  side->setRowStretch(6, 1);
  auto* choices = new QVBoxLayout;
  choices->addWidget(drawBox);
  choices->addWidget(langBox);
  choices->addWidget(N3310LoadBMPBtn);
  choices->addWidget(N3310SaveBMPBtn);
  choices->addWidget(N3310Button3);
  choices->addStretch();
  grid->setContentsMargins(4, 4, 4, 4);
  grid->addWidget(N3310DrawGrid1, 0, 0, Qt::AlignTop);
  grid->addLayout(side, 0, 1);
  grid->addLayout(choices, 0, 2);
  grid->addWidget(N3310Memo, 0, 3);
  grid->setColumnStretch(3, 1);

  // A click on a language reads that language's file again; the picture and the files do not
  // change.
  connect(N3310CompilerRG, &QButtonGroup::idClicked, this, [this] { N3310CompilerRGClick(); });
  connect(N3310LoadBMPBtn, &QPushButton::clicked, this, [this] { N3310LoadBMP(true); });
  connect(N3310SetDimBtn, &QPushButton::clicked, this, [this] { N3310SetDimBtnClick(); });
  connect(N3310Button3, &QPushButton::clicked, this, [this] {
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(N3310Memo->toPlainText());
  });
  // Saves the full drawing area, whatever width and height are typed in the boxes. The pixels are
  // laid out row by row, so pixel (5, 2) goes to index 2 * kWidth + 5. A cancelled dialog writes
  // nothing.
  connect(N3310SaveBMPBtn, &QPushButton::clicked, this, [this] {
    const QString chosen = ChooseFile(QString(), "Bitmap Files (*.bmp);;All files (*.*)", true);
    if (chosen.isEmpty()) return;
    std::vector<uint8_t> dark(size_t(TNokiaPicture::kWidth * TNokiaPicture::kHeight));
    for (int y = 0; y < TNokiaPicture::kHeight; ++y)
      for (int x = 0; x < TNokiaPicture::kWidth; ++x)
        dark[size_t(y * TNokiaPicture::kWidth + x)] = FNokia.Pixel(x, y) ? 1 : 0;
    if (!SaveMonoBitmap(Path8(chosen), TNokiaPicture::kWidth, TNokiaPicture::kHeight, dark) && FDialogs)
      FDialogs->ShowError("Error", "Cannot create file \"" + chosen + "\".", QString());
  });
  // Paints the first state of the picture. It comes last because it uses the image, the label and
  // the grid created above.
  NokiaChanged();
}

// ---- pages: sizes, languages, previews -------------------------------------

const TfrmGlcdBmpEditor::TT6963Size& TfrmGlcdBmpEditor::T6963Size() const {
  // Looks the current model up in the table; an unknown model gives the 128x128 entry. The result
  // is a reference into FT6963Sizes, so the table must not change while a caller holds it.
  for (const TT6963Size& s : FT6963Sizes)
    if (s.Model == FT6963Model) return s;
  return FT6963Sizes[2];
}

void TfrmGlcdBmpEditor::KS0108SizeRadioGroupClick() {
  // Draws from the pixels and the invert flag already in memory and reads no file. Without a
  // picture the preview is plain green.
  if (KS0108SizeRadioGroup->checkedId() != 3) return;
  FKs0108Model = 12864;
  KS0108PreviewCaption->setText("128x64 pix / bw");
  KS0108Preview->setVisible(true);
  DrawPreview(KS0108Preview, kKs0108Width, kKs0108Height, FKsPixels, FKsInvert);
}

// Switches to the size of the checked button and brings back that size's own picture. The preview
// is first drawn empty, so the previous size's picture does not remain when nothing can be loaded.
// During construction the labels are still empty, so no load is tried.
void TfrmGlcdBmpEditor::T6963SizeRadioGroupClick() {
  const int id = T6963SizeRadioGroup->checkedId();
  if (id < 0 || id > 2) return;
  FT6963Model = FT6963Sizes[size_t(id)].Model;
  const TT6963Size& size = T6963Size();
  T6963PreviewCaption->setText(size.Caption);
  T6963Preview->setFixedSize(size.Width + 2, size.Height + 2);
  DrawPreview(T6963Preview, size.Width, size.Height, {}, false);
  // With an error code the file test reports trouble by returning false instead of throwing out of
  // a button handler.
  std::error_code ec;
  if (!size.File->text().isEmpty() && std::filesystem::exists(Path8(size.File->text()), ec))
    T6963LoadBMP(false, false);
}

void TfrmGlcdBmpEditor::ShowLanguage(QButtonGroup* group, QStackedWidget* views) {
  views->setCurrentIndex(std::max(0, group->checkedId()));
}

// Draws the dark pixels over a green image of the display's size. Pixels beyond that size are cut
// off, and the area outside the picture stays green even when inverted, because the loop visits
// only the picture's own pixels: a 100-wide picture on a 128-wide display leaves columns 100 to
// 127 green.
void TfrmGlcdBmpEditor::DrawPreview(QLabel* view, int width, int height, const TPixelMatrix& pixels, bool invert) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kPreviewGreen);
  for (size_t y = 0; y < pixels.size() && int(y) < height; ++y)
    for (size_t x = 0; x < pixels[y].size() && int(x) < width; ++x)
      if ((pixels[y][x] != 0) != invert) image.setPixel(int(x), int(y), qRgb(0, 0, 0));
  view->setPixmap(QPixmap::fromImage(image));
  // Keeps the image in its original size next to the pixmap, for PreviewImage to return.
  view->setProperty("image", image);
}

QImage TfrmGlcdBmpEditor::PreviewImage(int model) const {
  // Any model other than 12864 gives the T6963 preview as it is now, for whichever of its sizes is
  // selected.
  return (model == 12864 ? KS0108Preview : T6963Preview)->property("image").value<QImage>();
}

// Copies through the view's own selection, so the text stays selected afterwards and the user sees
// what was taken. The null test covers a stack page that is not a text view.
void TfrmGlcdBmpEditor::CopyView(QPlainTextEdit* view) {
  if (!view) return;
  QApplication::clipboard()->clear();
  view->setFocus();
  view->selectAll();
  view->copy();
}

// ---- loading ---------------------------------------------------------------

bool TfrmGlcdBmpEditor::LoadPicture(const std::string& path, bool fromDialog, TBitmapPicture& picture) {
  // Reads the file and refuses pictures that are not monochrome. Messages appear only for a file
  // the user has just chosen; a remembered file that can no longer be used is skipped silently, so
  // showing the window raises no message boxes.
  std::string error;
  if (!LoadBitmapFile(path, picture, error)) {
    if (fromDialog) ShowMessage("Could not load: " + QPath(path));
    return false;
  }
  if (!IsMonochrome(picture)) {
    if (fromDialog) ShowMessage("Only monochromatic bitmaps supported");
    return false;
  }
  return true;
}

// Loads a picture from the dialog or from the remembered path, then updates the labels, the code
// and the preview. Nothing is stored in the labels or the pixel matrix until the file has passed
// all the checks, so a cancelled or refused file leaves the current picture in place.
void TfrmGlcdBmpEditor::LoadBMPKS0108(bool fromDialog, bool invert) {
  if (FPicturesFolder.empty()) return;
  std::string path;
  if (fromDialog) {
    path = Path8(ChooseFile("Only monochromat bmp pictures suppoted", "Bitmaps (*.bmp)", false));
    // A newly chosen file starts uninverted. A reload of the remembered file keeps the flag as it
    // was.
    if (!path.empty()) FKsInvert = false;
  } else {
    int w, h;
    // The remembered path counts only when both stored numbers can be read and fit the display;
    // otherwise `path` stays empty and the method ends below.
    if (ReadNumber(KS0108128x64Width, w) && ReadNumber(KS0108128x64Height, h) && w <= kKs0108Width &&
        h <= kKs0108Height)
      path = Path8(KS0108128x64FileName_Label->text());
  }
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  TBitmapPicture picture;
  if (!LoadPicture(path, fromDialog, picture)) return;
  if (picture.Width > kKs0108Width || picture.Height > kKs0108Height) {
    if (fromDialog) ShowMessage("Bitmap Size is invalid!");
    return;
  }
  // setChecked does not raise idClicked, so the handler is called directly.
  KS0108SizeRadioGroup->button(3)->setChecked(true);
  KS0108SizeRadioGroupClick();
  // Copying stays off until WriteGenerated has written and read back all the files. If that fails,
  // the button remains disabled.
  KS0108CopyCodeBtn->setEnabled(false);
  FKsPicture = path;
  StatusPanel0->setText("File loaded: " + QPath(FileNameOf(path)));
  KS0108128x64FileName_Label->setText(QPath(path));
  KS0108128x64Width->setText(QString::number(picture.Width));
  KS0108128x64Height->setText(QString::number(picture.Height));
  FKsPixels = DarkPixels(picture);
  InvertPicKS0108_Btn->setEnabled(true);
  // The pixels are kept as the file has them, and the flag is applied when encoding and drawing.
  // Inverting twice therefore gives the first picture again. The flip must come before the two
  // calls below, which both read the flag.
  if (invert) FKsInvert = !FKsInvert;
  CreateCodeKS0108();
  DrawPreview(KS0108Preview, kKs0108Width, kKs0108Height, FKsPixels, FKsInvert);
}

// Works like LoadBMPKS0108, but the limits, the labels and the invert flag belong to the selected
// size. Inverting the 240x64 picture therefore leaves the 128x128 one as it was.
void TfrmGlcdBmpEditor::T6963LoadBMP(bool fromDialog, bool invert) {
  if (FPicturesFolder.empty()) return;
  const TT6963Size& size = T6963Size();
  std::string path;
  if (fromDialog) {
    path = Path8(ChooseFile("Only monochromat bmp pictures suppoted", "Bitmaps (*.bmp)", false));
    if (!path.empty()) FT6963Invert[size.Model] = false;
  } else {
    int w, h;
    if (ReadNumber(size.W, w) && ReadNumber(size.H, h) && w <= size.Width && h <= size.Height)
      path = Path8(size.File->text());
  }
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  TBitmapPicture picture;
  if (!LoadPicture(path, fromDialog, picture)) return;
  // The limit is the selected display, not the largest one: a 240x128 picture is refused while
  // 240x64 is selected.
  if (picture.Width > size.Width || picture.Height > size.Height) {
    if (fromDialog) ShowMessage("Bitmap Size is invalid!");
    return;
  }
  T6963PreviewCaption->setText(size.Caption);
  T6963CopyCodeBtn->setEnabled(false);
  FT6963Picture = path;
  StatusPanel0->setText("File loaded: " + QPath(FileNameOf(path)));
  size.File->setText(QPath(path));
  size.W->setText(QString::number(picture.Width));
  size.H->setText(QString::number(picture.Height));
  FT6963Pixels = DarkPixels(picture);
  T6963InvertPicBtn->setEnabled(true);
  if (invert) FT6963Invert[size.Model] = !FT6963Invert[size.Model];
  T6963CreateCode();
  DrawPreview(T6963Preview, size.Width, size.Height, FT6963Pixels, FT6963Invert[size.Model]);
}

// ---- generating ------------------------------------------------------------

void TfrmGlcdBmpEditor::WriteGenerated(const std::string& prefix, const std::string& model,
                                       const std::string& picture, const TByteRows& rows,
                                       QPlainTextEdit* const views[3], QPushButton* copy) {
  // Writes the files of all three languages first and only then reads them back, so the views show
  // what is on the disk. A failed write ends the method with the views unchanged and `copy`
  // untouched.
  static const TGlcdLanguage languages[3] = {TGlcdLanguage::C, TGlcdLanguage::Pascal, TGlcdLanguage::Basic};
  std::string files[3];
  for (int i = 0; i < 3; ++i) {
    // The folder is joined without a separator, so FPicturesFolder must end with one. The prefix
    // "T6963_240x64" and index 1 give "T6963_240x64_generated_quorPascal_Tavik.txt".
    files[i] = FPicturesFolder + prefix + "_generated_" + Language(i) + "_Tavik.txt";
    if (!platform::WriteFileReplacing(files[i], GlcdFileText(languages[i], FileNameOf(picture), model,
                                                             PictureIdentifier(picture), rows)))
      return;
  }
  for (int i = 0; i < 3; ++i) {
    std::string text;
    if (!platform::ReadFileBytes(files[i], text)) {
      if (FDialogs) FDialogs->ShowError("Error", "Cannot open file \"" + QPath(files[i]) + "\".", QString());
      return;
    }
    // Dropping the carriage returns leaves the line feeds alone to separate the lines in the view.
    views[i]->setPlainText(AnsiToQString(text).remove('\r'));
  }
  if (copy) copy->setEnabled(true);
}

void TfrmGlcdBmpEditor::CreateCodeKS0108() {
  // Without a loaded picture there is nothing to encode, and the files of an earlier run stay as
  // they are.
  if (FKs0108Model != 12864 || FKsPixels.empty()) return;
  QPlainTextEdit* const views[3] = {KS0108Memo_C, KS0108Memo_Pascal, KS0108Memo_Basic};
  WriteGenerated("KS0108", "KS0108 128x64", FKsPicture, Ks0108Bytes(FKsPixels, FKsInvert), views,
                 KS0108CopyCodeBtn);
}

void TfrmGlcdBmpEditor::T6963CreateCode() {
  // The font size buttons can call this before any picture is loaded; nothing is written then.
  if (FT6963Pixels.empty()) return;
  const TT6963Size& size = T6963Size();
  QPlainTextEdit* const views[3] = {T6963Memo_C, T6963Memo_Pascal, T6963Memo_Basic};
  const std::string model = std::string("T6963C ") + std::to_string(size.Width) + "x" + std::to_string(size.Height);
  WriteGenerated(size.Files, model, FT6963Picture,
                 T6963Bytes(FT6963Pixels, FontSizeRG->checkedId() == 1 ? 6 : 8, FT6963Invert[size.Model]), views,
                 T6963CopyCodeBtn);
}

// ---- the Nokia page --------------------------------------------------------

void TfrmGlcdBmpEditor::NokiaChanged() {
  // Copies the drawing into the small preview image and has the grid repainted. The repaint also
  // clears the red dimension lines.
  for (int y = 0; y < TNokiaPicture::kHeight; ++y)
    for (int x = 0; x < TNokiaPicture::kWidth; ++x)
      FNokiaImage.setPixel(x, y, FNokia.Pixel(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  N3310Image1->setPixmap(QPixmap::fromImage(FNokiaImage));
  N3310DrawGrid1->Redraw();
}

void TfrmGlcdBmpEditor::N3310LoadBMP(bool fromDialog) {
  // When the file is missing, cannot be read or was not chosen, the current drawing stays. The
  // text is made again in each case, which is also how the first activation fills the code view.
  std::string path = fromDialog ? Path8(ChooseFile(QString(), "Bitmaps (*.bmp)", false))
                                : Path8(N331084x48FileName_Label->text());
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
    TBitmapPicture picture;
    std::string error;
    if (LoadBitmapFile(path, picture, error)) {
      N3310PicName->setText(AnsiToQString(NokiaPictureName(path)));
      N331084x48FileName_Label->setText(QPath(path));
      FNokia.Take(picture);
    } else if (fromDialog) {
      ShowMessage("Could not load: " + QPath(path));
    }
  }
  N3310CreateCode();
}

// Returns false only when the width or height cannot be used. A failed write still returns true,
// but skips the reload of the code view. The preview and grid are refreshed before the checks, so
// drawing stays visible while the boxes hold something unusable.
bool TfrmGlcdBmpEditor::N3310CreateCode() {
  NokiaChanged();
  bool okW = false, okH = false;
  const int w = N3310Edit1->text().trimmed().toInt(&okW), h = N3310Edit2->text().trimmed().toInt(&okH);
  if (!okW || !okH || !TNokiaPicture::ValidDimensions(w, h)) return false;
  static const TGlcdLanguage languages[3] = {TGlcdLanguage::C, TGlcdLanguage::Pascal, TGlcdLanguage::Basic};
  const std::string name = QStringToAnsi(N3310PicName->text());
  for (int i = 0; i < 3; ++i)
    if (!platform::WriteFileReplacing(FPicturesFolder + "Nokia3310_generated_" + Language(i) + "_Tavik.txt",
                                      FNokia.FileText(languages[i], name, w, h)))
      return true;
  N3310CompilerRGClick();
  return true;
}

// Shows the text from the file of the chosen language, so N3310CreateCode must have written that
// file before. If it cannot be read, the view keeps its old text, and an error appears when the
// window has a dialogs object.
void TfrmGlcdBmpEditor::N3310CompilerRGClick() {
  const std::string file =
      FPicturesFolder + "Nokia3310_generated_" + Language(std::max(0, N3310CompilerRG->checkedId())) + "_Tavik.txt";
  std::string text;
  if (!platform::ReadFileBytes(file, text)) {
    if (FDialogs) FDialogs->ShowError("Error", "Cannot open file \"" + QPath(file) + "\".", QString());
    return;
  }
  N3310Memo->setPlainText(AnsiToQString(text).remove('\r'));
}

// Checks both boxes, first that each holds a whole number and then that the pair is in range, with
// a message for each case. It only draws the lines on the grid; the text takes the new numbers the
// next time it is made, for example after the next pixel is drawn.
void TfrmGlcdBmpEditor::N3310SetDimBtnClick() {
  for (QLineEdit* edit : {N3310Edit1, N3310Edit2}) {
    bool ok = false;
    edit->text().trimmed().toInt(&ok);
    if (!ok) {
      ShowMessage("'" + edit->text() + "' is not a valid integer value");
      return;
    }
  }
  const int w = N3310Edit1->text().trimmed().toInt(), h = N3310Edit2->text().trimmed().toInt();
  if (!TNokiaPicture::ValidDimensions(w, h)) {
    ShowMessage(QString("The width must be 1 to %1 and the height 1 to %2.")
                    .arg(TNokiaPicture::kWidth)
                    .arg(TNokiaPicture::kHeight));
    return;
  }
  N3310DrawGrid1->ShowDimensions(w, h);
}

// ---- activation and settings -----------------------------------------------

void TfrmGlcdBmpEditor::FormActivate() {
  StatusPanel1->setText("System status: " + QSysInfo::prettyProductName() + " ");
  LoadBMPKS0108(false, false);
  T6963LoadBMP(false, false);
  // The remembered Nokia picture is taken on the first activation only: a
  // later one would throw away what was drawn since. The text is made each
  // time.
  if (FNokiaTaken)
    N3310CreateCode();
  else
    N3310LoadBMP(false);
  FNokiaTaken = true;
  bool ok = false;
  const int page = ActivePage_Label->text().toInt(&ok);
  // A label that is empty or names a page that does not exist leaves the current tab selected.
  if (ok && page >= 0 && page < AdvOfficePager1->count()) AdvOfficePager1->setCurrentIndex(page);
}

void TfrmGlcdBmpEditor::showEvent(QShowEvent* event) {
  // The base class comes first, then the pictures are loaded. FPicturesFolder has to be set by
  // then, because the first two pages load nothing while it is empty.
  QWidget::showEvent(event);
  FormActivate();
}

namespace {

// The two names form the key of a stored value. The component is also the object name by which the
// label is found.
struct TStored {
  const char* Component;
  const char* Property;
};

// Each component here must be the name of a label made by Hidden: both settings methods use the
// result of findChild without a null test. A new label needs an entry here to be remembered.
const TStored kCaptions[] = {
    {"ActivePage_Label", "Caption"},           {"KS0108128x64FileName_Label", "Caption"},
    {"KS0108128x64Width", "Caption"},          {"KS0108128x64Height", "Caption"},
    {"T6963128x128FileName_Label", "Caption"}, {"T6963240x128FileName_Label", "Caption"},
    {"T6963240x64FileName_Label", "Caption"},  {"N331084x48FileName_Label", "Caption"},
    {"T6963128x128Height", "Caption"},         {"T6963128x128Width", "Caption"},
    {"T6963240x128Height", "Caption"},         {"T6963240x128Width", "Caption"},
    {"T6963240x64Height", "Caption"},          {"T6963240x64Width", "Caption"},
};

// The file name labels hold the file system's bytes, the others text.
bool IsFileNameLabel(const TStored& s) { return std::string_view(s.Component).find("FileName") != std::string_view::npos; }
// The two overloads are each other's reverse, chosen by the type of the second argument: stored
// bytes to shown text when loading, shown text to stored bytes when saving. Both use the same
// test, so a path comes back through the conversion it was saved with.
QString StoredText(const TStored& s, const std::string& stored) {
  return IsFileNameLabel(s) ? QPath(stored) : AnsiToQString(stored);
}
std::string StoredText(const TStored& s, const QString& shown) {
  return IsFileNameLabel(s) ? Path8(shown) : QStringToAnsi(shown);
}

}  // namespace

void TfrmGlcdBmpEditor::LoadSettings(const platform::TIniFile& ini) {
  // The storage takes a writable ini object even for reading; this method only reads through it.
  platform::TFormStorage storage(const_cast<platform::TIniFile&>(ini), "frmGlcdBmpEditor\\");
  for (const TStored& s : kCaptions) {
    auto* label = findChild<QLabel*>(s.Component);
    // The label's present text is the default, so a key that is not in the file leaves the label
    // as it was.
    label->setText(StoredText(s, storage.ReadString(s.Component, s.Property, StoredText(s, label->text()))));
  }
  // Checks the stored button if it exists and is enabled; otherwise the present choice stays. A
  // stored 0 for the KS0108 size names a disabled button, so 128x64 remains selected. setChecked
  // raises idToggled but not idClicked: the languages of the first two pages switch their views
  // here, while the Nokia text waits for FormActivate.
  auto restore = [&](QButtonGroup* group, const char* name) {
    const int index = storage.ReadInteger(name, "ItemIndex", group->checkedId());
    if (QAbstractButton* b = group->button(index); b && b->isEnabled()) b->setChecked(true);
  };
  restore(KS0108LanguageRG, "KS0108LanguageRG");
  restore(KS0108SizeRadioGroup, "KS0108SizeRadioGroup");
  restore(T6963LanguageRG, "T6963LanguageRG");
  restore(T6963SizeRadioGroup, "T6963SizeRadioGroup");
  restore(N3310DrawModeRG, "N3310DrawModeRG");
  restore(N3310CompilerRG, "N3310CompilerRG");
  restore(FontSizeRG, "FontSizeRG");
  N3310Edit1->setText(AnsiToQString(storage.ReadString("N3310Edit1", "Text", QStringToAnsi(N3310Edit1->text()))));
  N3310Edit2->setText(AnsiToQString(storage.ReadString("N3310Edit2", "Text", QStringToAnsi(N3310Edit2->text()))));
  // A restored size runs its group's handler.
  KS0108SizeRadioGroupClick();
  // Runs after the labels are restored, because it reads the remembered path of the restored size.
  // The picture is loaded at once when the folder is already set, otherwise at the first show.
  T6963SizeRadioGroupClick();
}

// Writes the same keys that LoadSettings reads, so a new setting has to be added in both. The
// drawn Nokia pixels, the picture name and the invert flags are not stored; what comes back is the
// file last loaded.
void TfrmGlcdBmpEditor::SaveSettings(platform::TIniFile& ini) const {
  platform::TFormStorage storage(ini, "frmGlcdBmpEditor\\");
  for (const TStored& s : kCaptions)
    storage.WriteString(s.Component, s.Property, StoredText(s, findChild<QLabel*>(s.Component)->text()));
  storage.WriteInteger("KS0108LanguageRG", "ItemIndex", KS0108LanguageRG->checkedId());
  storage.WriteInteger("KS0108SizeRadioGroup", "ItemIndex", KS0108SizeRadioGroup->checkedId());
  storage.WriteInteger("T6963LanguageRG", "ItemIndex", T6963LanguageRG->checkedId());
  storage.WriteInteger("T6963SizeRadioGroup", "ItemIndex", T6963SizeRadioGroup->checkedId());
  storage.WriteInteger("N3310DrawModeRG", "ItemIndex", N3310DrawModeRG->checkedId());
  storage.WriteInteger("N3310CompilerRG", "ItemIndex", N3310CompilerRG->checkedId());
  storage.WriteString("N3310Edit1", "Text", QStringToAnsi(N3310Edit1->text()));
  storage.WriteString("N3310Edit2", "Text", QStringToAnsi(N3310Edit2->text()));
  storage.WriteInteger("FontSizeRG", "ItemIndex", FontSizeRG->checkedId());
}

}  // namespace qb::ide::tools
