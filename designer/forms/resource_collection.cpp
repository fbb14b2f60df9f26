/*
 * Keeps a design's pictures and fonts as invisible blocks of a separate diagram, and gives the
 * user a window to add, remove, preview and export them. The collection class reads and writes
 * that diagram; reading may be put off until something needs the blocks. The window mirrors the
 * blocks in two tables and collects additions and removals as pending lists, which OK carries out
 * on the diagram and Cancel discards by restoring a snapshot. Table rows point at blocks owned by
 * the diagram, so the tables have to be refilled whenever the window is shown. The controller at
 * the end turns text commands into load, save and show calls, and copies a chosen picture or font
 * onto the selected blocks of a screen.
 */
#include "designer/forms/resource_collection.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <set>

#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/picture.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/diagram/qt/resource_names.h"
#include "designer/generators/gen_utils.h"
#include "designer/widgets/dgr_image.h"
#include "designer/widgets/dgr_label.h"
#include "designer/widgets/qt/widget_resources.h"
#include "designer/widgets/widget_classes.h"
#include "ide/common/dialogs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::designer {

using qb::diagram::IOvImageProperties;
using qb::diagram::IOvTextProperty;
using qb::diagram::query;
using qb::diagram::TCustomDiagramBlock;
using qb::diagram::TOvDiagram;
using qb::platform::AnsiToQString;
using qb::platform::QStringToAnsi;
// Picture paths are the file system's bytes; messages may name them.
using qb::platform::FileNameToQString;
using qb::platform::MessageToQString;
using qb::platform::QStringToFileName;

namespace {

constexpr const char* kPrefix = "_Resource_Collection_";
// Item data roles of the two tables. kBlockRole sits on a row's first cell and holds the block's
// address as an integer; kStyleRole sits on a font row's fourth cell and holds the style bits. The
// number kStyleRole + 1 is taken as well, by the colour on a font row's first cell, so a new role
// must not reuse it.
constexpr int kBlockRole = Qt::UserRole + 1;
constexpr int kStyleRole = Qt::UserRole + 2;

// The static initialiser runs its lambda on the first call only, so the resources are installed
// once per process however many collections are made. The two class registrations run on each
// call.
void RegisterClasses() {
  // The image blocks show the widgets' placeholder picture.
  static const bool resources = [] {
    qb::widgets::InstallWidgetResources();
    return true;
  }();
  (void)resources;
  qb::widgets::RegisterWidgetClasses();
  qb::diagram::RegisterScreenClass();
}

// The kind of a class for block names.
std::string KindName(const std::string& className) {
  // The two special names come first because cutting four letters would spoil them. Other names
  // lose their first four letters: "TDgrLabel" gives "Label" and "TDgrImage" gives "Image". A name
  // of four letters or fewer gives an empty kind.
  if (className == "TOvScreen") return "Screen";
  if (className == "TatDiagram") return "Diagram";
  return className.size() > 4 ? className.substr(4) : std::string();
}

// The file name without folder and without anything from its first ".".
std::string BareName(const std::string& path) {
  // The cut is at the first dot, not the last: "icons/logo.v2.bmp" becomes "logo", not "logo.v2".
  // A name that starts with a dot becomes empty.
  std::string name = platform::ExtractFileName(path);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A stored picture path as a file: one holding ".\" (or "./") lies in the
// project file's folder.
std::string ResolvePicturePath(std::string path) {
  // The backslash form is tried first and the loop ends at the first match. Whatever stands before
  // the mark is dropped, and the rest is appended to the folder without a separator, so the folder
  // has to end in one. Without an open project the folder is empty and the path stays relative.
  for (const char* relative : {".\\", "./"}) {
    const size_t at = path.find(relative);
    if (at == std::string::npos) continue;
    std::string folder;
    if (ActiveDesignerProject != nullptr) folder = platform::ExtractFilePath(ActiveDesignerProject->FileName);
    path = folder + path.substr(at + 2);
    break;
  }
  // Done last, because the search above still needs the backslashes. With a project in "C:\Work\",
  // the stored path ".\img\a.bmp" ends up as "C:/Work/img/a.bmp".
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Style bits as stored in the font table: 1 bold, 2 italic, 4 underline, 8 strike-out. They are
// translated through the diagram's own enumerators first, so the two layouts need not agree. The
// set 0 has no style name and reads "Regular".
std::string StyleText(int64_t styleSet) {
  using namespace qb::diagram;
  TFontStyles styles = 0;
  if (styleSet & 1) styles |= TFontStyles(1) << fsBold;
  if (styleSet & 2) styles |= TFontStyles(1) << fsItalic;
  if (styleSet & 4) styles |= TFontStyles(1) << fsUnderline;
  if (styleSet & 8) styles |= TFontStyles(1) << fsStrikeOut;
  const std::string text = qb::generators::FontStyleName(styles);
  return text.empty() ? "Regular" : text;
}

// Turns the diagram's styles into the table's bits; StylesOf is the inverse. Bold with underline
// gives 1 + 4 = 5, and StylesOf(5) gives the same two styles back. A new style would have to be
// added to both, to StyleText and to TfrmFontSelector::Font.
int64_t StyleSetOf(qb::diagram::TFontStyles styles) {
  using namespace qb::diagram;
  int64_t set = 0;
  if (styles & (TFontStyles(1) << fsBold)) set |= 1;
  if (styles & (TFontStyles(1) << fsItalic)) set |= 2;
  if (styles & (TFontStyles(1) << fsUnderline)) set |= 4;
  if (styles & (TFontStyles(1) << fsStrikeOut)) set |= 8;
  return set;
}

qb::diagram::TFontStyles StylesOf(int64_t set) {
  using namespace qb::diagram;
  TFontStyles styles = 0;
  if (set & 1) styles |= TFontStyles(1) << fsBold;
  if (set & 2) styles |= TFontStyles(1) << fsItalic;
  if (set & 4) styles |= TFontStyles(1) << fsUnderline;
  if (set & 8) styles |= TFontStyles(1) << fsStrikeOut;
  return styles;
}

}  // namespace

// ---- the collection ------------------------------------------------------------------------

TResourceCollection::TResourceCollection() {
  // The classes are registered before the first diagram is made and so before a file is read into
  // it.
  RegisterClasses();
  FDiagram = std::make_unique<TOvDiagram>();
  FDiagram->Name = "_Resource_Collection_Screen";
}

TResourceCollection::~TResourceCollection() = default;

// With load set, a collection whose file has been named but not read is read here, on first need.
// As long as Loaded stays false, because the file is missing or refused, each further call with
// load set tries again. Without load the caller gets the diagram as it stands, possibly still
// empty.
TOvDiagram& TResourceCollection::GetDiagram(bool load) {
  if (load && !Loaded && !FFile.empty()) {
    LoadCollection(FFile);
    Deferred = false;
  }
  return *FDiagram;
}

// Each kind has its own counter, raised before use: the first picture is
// "_Resource_Collection_Image001", the tenth "_Resource_Collection_Image0010". The "00" is a fixed
// separator and not padding, and RebuildCounters looks for it. Removing a block does not lower the
// counter, so a name given out is not given again while the counters live.
std::string TResourceCollection::NextComponentName(const std::string& className) {
  const std::string kind = KindName(className);
  auto it = std::find_if(FCounters.begin(), FCounters.end(), [&](const auto& c) { return c.first == kind; });
  if (it == FCounters.end()) it = FCounters.insert(FCounters.end(), {kind, 0});
  ++it->second;
  return kPrefix + kind + "00" + std::to_string(it->second);
}

// Raises the counters to the highest number found in the diagram's names, so that
// NextComponentName continues behind the blocks just read. Existing counters are kept and only
// grow: with a counter at 3 and a block numbered 007 the next name gets 8.
void TResourceCollection::RebuildCounters() {
  for (size_t i = 0; i < FDiagram->ControlCount(); ++i) {
    const TCustomDiagramBlock* block = FDiagram->Controls(i);
    const std::string& name = block->Name;
    const size_t at = name.find("00");
    int32_t number = 0;
    // The number is parsed from the separator on, so "0012" reads as 12. A name without "00", or
    // with something other than digits after it, is listed whole with the number 0 and leaves the
    // counter of its class alone.
    if (at != std::string::npos && platform::TryStrToInt(name.substr(at), number)) {
      const std::string kind = KindName(block->ClassName());
      auto it = std::find_if(FCounters.begin(), FCounters.end(), [&](const auto& c) { return c.first == kind; });
      if (it == FCounters.end())
        FCounters.emplace_back(kind, number);
      else
        it->second = std::max(it->second, int(number));
    } else if (std::none_of(FCounters.begin(), FCounters.end(), [&](const auto& c) { return c.first == name; })) {
      FCounters.emplace_back(name, 0);
    }
  }
}

// Names the file that belongs to the current design. With deferred set nothing is read here; the
// reading happens when the window is shown, on GetDiagram(true) or on a save. Naming the same file
// again keeps the diagram, the counters and Modified, but clears Loaded so that the file is read
// again.
void TResourceCollection::SetCollectionFile(const std::string& fileName, bool deferred) {
  if (fileName != FFile) {
    // Another design: its collection starts empty until its file is read.
    FDiagram = std::make_unique<TOvDiagram>();
    FDiagram->Name = "_Resource_Collection_Screen";
    FCounters.clear();
    Modified = false;
  }
  Loaded = false;
  FFile = fileName;
  Deferred = deferred;
  if (!deferred) LoadCollection(fileName);
}

// Returns true only when the file was read and parsed, and only then sets Loaded. A false result
// with an untouched error text means there was no file name or no file yet, which callers treat as
// a normal empty collection. A false result with a text means a file is there but could not be
// used.
bool TResourceCollection::LoadCollection(const std::string& fileName, std::string* error) {
  if (fileName.empty()) return false;
  std::string text;
  platform::TReadError why;
  if (!platform::ReadFileBytes(fileName, text, kMaxDesignerFileBytes, &why)) {
    // No collection yet is no error; anything else there is refused.
    if (why.Failure == platform::TReadFailure::Missing) return false;
    Loaded = false;
    if (error != nullptr) *error = platform::ReadErrorText(why) + ".";
    return false;
  }
  try {
    FDiagram->LoadFromText(text);
  } catch (const std::exception& e) {
    Loaded = false;
    if (error != nullptr) *error = e.what();
    return false;
  }
  Loaded = true;
  // The blocks only store resources and must not show up as parts of a screen, whatever visibility
  // the file gave them.
  for (size_t i = 0; i < FDiagram->ControlCount(); ++i) FDiagram->Controls(i)->Visible = false;
  RebuildCounters();
  return true;
}

// Returns an empty string both on success and when there was nothing to do, and a message for the
// user otherwise. Modified is cleared only after the write succeeded, so a failed save is tried
// again by the next one.
std::string TResourceCollection::SaveCollection(const std::string& fileName, bool force) {
  if (!force && !Modified) return {};
  // A forced save can arrive while the reading is still put off and the diagram still empty. The
  // file is therefore read first, or its content would be replaced by an empty collection. A file
  // that does not exist yet leaves the unread text empty and passes. The refusal applies when the
  // target is the unreadable file itself, which is why both paths are normalised before they are
  // compared.
  if (!Loaded && !FFile.empty()) {
    // A collection file that is there but cannot be read (no regular file,
    // damaged) is never written over.
    std::string unread;
    if (!LoadCollection(FFile, &unread) && !unread.empty() &&
        platform::NormalizePath(fileName) == platform::NormalizePath(FFile))
      return "The resource collection " + FFile + " could not be read and was left as it is: " + unread;
    Deferred = false;
  }
  if (!platform::WriteFileReplacing(fileName, FDiagram->SaveToText()))
    return "The resource collection cannot be written to " + fileName + ".";
  Modified = false;
  return {};
}

// ---- the font dialog --------------------------------------------------------------------------

TfrmFontSelector::TfrmFontSelector(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Select Font");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Font:"), 0, 0);
  FontNameBox = new QComboBox;
  FontNameBox->setEditable(true);
  FontNameBox->addItems(QFontDatabase::families());
  grid->addWidget(FontNameBox, 0, 1);
  grid->addWidget(new QLabel("Font Size:"), 1, 0);
  FontSizeBox = new QComboBox;
  FontSizeBox->setEditable(true);
  // A size typed by hand is used but not added to the list of sizes.
  FontSizeBox->setInsertPolicy(QComboBox::NoInsert);
  for (int size : {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 64, 72, 85, 100, 120})
    FontSizeBox->addItem(QString::number(size));
  grid->addWidget(FontSizeBox, 1, 1);
  grid->addWidget(new QLabel("Font Color:"), 2, 0);
  FontColorButton = new QPushButton;
  grid->addWidget(FontColorButton, 2, 1);
  layout->addLayout(grid);

  auto* charSet = new QGroupBox("Char set");
  auto* charGrid = new QGridLayout(charSet);
  charGrid->addWidget(new QLabel("Start Char:"), 0, 0);
  StartCharEdit = new QSpinBox;
  // The two ranges are shifted by one so that a valid pair can be reached from either side: the
  // smallest end still has start 0 below it, and the largest start still has end 255 above it.
  // CheckStart and CheckEnd rely on this when they step one away from the other field.
  StartCharEdit->setRange(0, 254);
  charGrid->addWidget(StartCharEdit, 0, 1);
  charGrid->addWidget(new QLabel("End Char:"), 1, 0);
  EndCharEdit = new QSpinBox;
  EndCharEdit->setRange(1, 255);
  charGrid->addWidget(EndCharEdit, 1, 1);
  layout->addWidget(charSet);

  auto* styleBox = new QGroupBox("Font Style");
  auto* styles = new QHBoxLayout(styleBox);
  // Makes a checkable style button and connects it to the preview. The connection is made before
  // the preview label exists, which works because nothing toggles a button until Reset at the end
  // of the constructor.
  auto toggle = [&](const char* text) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setCheckable(true);
    styles->addWidget(b);
    connect(b, &QToolButton::toggled, this, [this] { UpdatePreview(); });
    return b;
  };
  BoldButton = toggle("B");
  ItalicButton = toggle("I");
  StrikeOutButton = toggle("S");
  UnderlineButton = toggle("U");
  layout->addWidget(styleBox);

  auto* previewBox = new QGroupBox("Text Preview");
  auto* previewLayout = new QVBoxLayout(previewBox);
  PreviewLabel = new QLabel("Preview Text");
  previewLayout->addWidget(PreviewLabel);
  layout->addWidget(previewBox);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKButton = new QPushButton("Add");
  CancelButton = new QPushButton("Cancel");
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  // In a QDialog push buttons are auto-default, and Enter would press one of them. Enter is used
  // here to check the size and character fields, so the behaviour is switched off for both
  // buttons.
  OKButton->setAutoDefault(false);
  CancelButton->setAutoDefault(false);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(FontNameBox, &QComboBox::currentTextChanged, this, [this] { UpdatePreview(); });
  connect(FontSizeBox->lineEdit(), &QLineEdit::returnPressed, this, [this] { CheckSize(); });
  // A choice from the list becomes the size CheckSize falls back to. Typed text does not pass
  // through here until Enter is pressed.
  connect(FontSizeBox, &QComboBox::activated, this, [this](int index) {
    FLastSize = FontSizeBox->itemText(index);
    UpdatePreview();
  });
  connect(FontColorButton, &QPushButton::clicked, this, [this] {
    // FColor has red in the lowest byte, then green, then blue: pure red is 0x0000FF and pure blue
    // 0xFF0000. It has to be taken apart for QColor and put together again afterwards. A cancelled
    // colour dialog returns an invalid colour and changes nothing.
    const QColor chosen = QColorDialog::getColor(QColor(int(FColor & 0xFF), int(FColor >> 8 & 0xFF), int(FColor >> 16 & 0xFF)), this);
    if (chosen.isValid()) {
      FColor = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
      UpdatePreview();
    }
  });
  Reset();
}

// Puts all fields back to their starting values; showEvent calls it, so choices from an earlier
// visit do not carry over. StartFont has to be set before the dialog is shown to have an effect.
// The characters start as 32 to 127 and the size as the first list entry, 8. The preview is
// refreshed last, once FColor holds its new value.
void TfrmFontSelector::Reset() {
  // Without a font of the design: the family the system's default font
  // resolves to (a name the font library can find, not an alias).
  FontNameBox->setCurrentText(
      StartFont.isEmpty() ? QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family() : StartFont);
  FontSizeBox->setCurrentIndex(0);
  FLastSize = FontSizeBox->itemText(0);
  for (QToolButton* b : {BoldButton, ItalicButton, StrikeOutButton, UnderlineButton}) b->setChecked(false);
  StartCharEdit->setValue(32);
  EndCharEdit->setValue(127);
  const QColor text = palette().color(QPalette::WindowText);
  FColor = uint32_t(text.red()) | uint32_t(text.green()) << 8 | uint32_t(text.blue()) << 16;
  UpdatePreview();
}

void TfrmFontSelector::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Reset();
  FontNameBox->setFocus();
}

// Collects the fields into a font record, mostly as text because the table shows text. The style
// is kept twice: as bits (bold and strike-out give 1 + 8 = 9) and as the readable name made from
// them.
TRExt_Font TfrmFontSelector::Font() const {
  TRExt_Font font;
  font.Name = QStringToAnsi(FontNameBox->currentText());
  font.Size = QStringToAnsi(FontSizeBox->currentText());
  font.First = std::to_string(StartCharEdit->value());
  font.Last = std::to_string(EndCharEdit->value());
  font.StyleSet = (BoldButton->isChecked() ? 1 : 0) | (ItalicButton->isChecked() ? 2 : 0) |
                  (UnderlineButton->isChecked() ? 4 : 0) | (StrikeOutButton->isChecked() ? 8 : 0);
  font.Style = StyleText(font.StyleSet);
  font.Color = FColor;
  return font;
}

// Text that is no positive number leaves the point size at the default of QFont, so the preview
// keeps working while a size is being typed.
void TfrmFontSelector::UpdatePreview() {
  QFont font(FontNameBox->currentText());
  bool ok = false;
  const int size = FontSizeBox->currentText().toInt(&ok);
  if (ok && size > 0) font.setPointSize(size);
  font.setBold(BoldButton->isChecked());
  font.setItalic(ItalicButton->isChecked());
  font.setUnderline(UnderlineButton->isChecked());
  font.setStrikeOut(StrikeOutButton->isChecked());
  PreviewLabel->setFont(font);
  const QString rgb = QString("rgb(%1,%2,%3)").arg(FColor & 0xFF).arg(FColor >> 8 & 0xFF).arg(FColor >> 16 & 0xFF);
  PreviewLabel->setStyleSheet("color: " + rgb);
  FontColorButton->setStyleSheet("background-color: " + rgb);
}

// Runs when Enter is pressed in the size field. Text that is no integer brings a warning, while a
// number outside 3 to 120 is replaced silently. Both put back FLastSize, the entry last picked
// from the list, or 8 after a reset.
void TfrmFontSelector::CheckSize() {
  bool ok = false;
  const int size = FontSizeBox->currentText().trimmed().toInt(&ok);
  if (!ok) {
    if (Warn) Warn("Font size must be numeric integer value.");
    FontSizeBox->setCurrentText(FLastSize);
  } else if (size < 3 || size > 120) {
    FontSizeBox->setCurrentText(FLastSize);
  }
  UpdatePreview();
}

// Keeps the start below the end by moving the field just edited: a start of 130 with an end of 127
// becomes 126. The end is at least 1, so the result cannot fall below 0.
void TfrmFontSelector::CheckStart() {
  if (StartCharEdit->value() >= EndCharEdit->value()) StartCharEdit->setValue(EndCharEdit->value() - 1);
}

// The counterpart for the end field: an end of 20 with a start of 32 becomes 33. The start is at
// most 254, so the result fits the end field's range.
void TfrmFontSelector::CheckEnd() {
  if (StartCharEdit->value() > EndCharEdit->value()) EndCharEdit->setValue(StartCharEdit->value() + 1);
}

// Enter in one of the checked fields ends here and does not reach QDialog, which would treat it as
// the dialog's default action. The focus can be on a spin box or on the line edit inside it, hence
// the test of the parent as well.
void TfrmFontSelector::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QWidget* focus = focusWidget();
    if (focus == FontSizeBox || focus == FontSizeBox->lineEdit()) return;  // checked on returnPressed
    if (focus == StartCharEdit || (focus != nullptr && focus->parent() == StartCharEdit)) return CheckStart();
    if (focus == EndCharEdit || (focus != nullptr && focus->parent() == EndCharEdit)) return CheckEnd();
  }
  QDialog::keyPressEvent(event);
}

// ---- the window ---------------------------------------------------------------------------------

TfrmResourceCollection::TfrmResourceCollection(qb::ide::IDialogs& dialogs, QWidget* parent)
    : QDialog(parent), FDialogs(dialogs) {
  setWindowTitle("Resource Collection");
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget;
  layout->addWidget(PageControl);

  auto makeGrid = [](const QStringList& headers) {
    // A table starts with one blank row, and that row is its empty state; GridEmpty, NewRow and
    // RemoveSelected all depend on this convention.
    auto* grid = new QTableWidget(1, int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return grid;
  };

  ImagePage = new QWidget;
  auto* imageLayout = new QHBoxLayout(ImagePage);
  auto* imageLeft = new QVBoxLayout;
  ImagePreview = new QLabel;
  ImagePreview->setFixedSize(160, 120);
  ImagePreview->setAlignment(Qt::AlignCenter);
  ImagePreview->setFrameShape(QFrame::Box);
  imageLeft->addWidget(ImagePreview);
  AddImagesButton = new QPushButton("Add Images");
  RemoveImageButton = new QPushButton("Remove Image");
  RemoveAllImagesButton = new QPushButton("Remove All Images");
  ExportAllImagesButton = new QPushButton("Export All Images");
  for (QPushButton* b : {AddImagesButton, RemoveImageButton, RemoveAllImagesButton, ExportAllImagesButton})
    imageLeft->addWidget(b);
  imageLeft->addStretch();
  imageLayout->addLayout(imageLeft);
  ImageGrid = makeGrid({"Name", "Type", "Path"});
  // The path column is hidden but still needed: AddImageRow finds duplicates by it and
  // UpdatePreviews loads the picture of a pending row from it.
  ImageGrid->setColumnHidden(2, true);
  imageLayout->addWidget(ImageGrid, 1);
  PageControl->addTab(ImagePage, "Image List");

  FontPage = new QWidget;
  auto* fontLayout = new QHBoxLayout(FontPage);
  auto* fontLeft = new QVBoxLayout;
  FontPreview = new QLabel("Abc");
  FontPreview->setFixedSize(160, 120);
  FontPreview->setAlignment(Qt::AlignCenter);
  fontLeft->addWidget(FontPreview);
  AddFontButton = new QPushButton("Add Font");
  RemoveFontButton = new QPushButton("Remove Font");
  RemoveAllFontsButton = new QPushButton("Remove All Fonts");
  for (QPushButton* b : {AddFontButton, RemoveFontButton, RemoveAllFontsButton}) fontLeft->addWidget(b);
  fontLeft->addStretch();
  fontLayout->addLayout(fontLeft);
  FontGrid = makeGrid({"Name", "Size", "Char Range", "Style"});
  fontLayout->addWidget(FontGrid, 1);
  PageControl->addTab(FontPage, "Font List");

  auto* bottom = new QHBoxLayout;
  WhatIsThisButton = new QPushButton("What is this?");
  bottom->addWidget(WhatIsThisButton);
  bottom->addStretch();
  CancelButton = new QPushButton("Cancel");
  OKButton = new QPushButton("OK");
  bottom->addWidget(CancelButton);
  bottom->addWidget(OKButton);
  layout->addLayout(bottom);
  // Covers the buttons of this window made so far. The font dialog is created below and switches
  // off its own.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  FontSelector = new TfrmFontSelector(this);
  FontSelector->Warn = [this](const QString& text) { FDialogs.ShowError(text, "", ""); };
  FChooseFiles = [this](const QString& filter) {
    QString qtFilter = filter;
    QStringList parts = qtFilter.split('|');
    QStringList filters;
    // The filter text alternates description and pattern, separated by "|". Only the descriptions
    // are passed on, since they already carry the pattern in parentheses, where Qt looks for it:
    // "Bitmaps (*.bmp)|*.bmp" becomes "Bitmaps (*.bmp)". Qt separates its filters with ";;".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
    return QFileDialog::getOpenFileNames(this, QString(), QString(), filters.join(";;"));
  };
  FChooseFolder = [this](const QString& title) { return QFileDialog::getExistingDirectory(this, title); };
  // The record is filled only when the font dialog was accepted; otherwise the caller's font stays
  // as it was and false tells it to stop.
  FChooseFont = [this](TRExt_Font& font) {
    if (FontSelector->exec() != QDialog::Accepted) return false;
    font = FontSelector->Font();
    return true;
  };

  connect(AddImagesButton, &QPushButton::clicked, this, [this] { AddImages(); });
  connect(RemoveImageButton, &QPushButton::clicked, this, [this] { RemoveSelectedImages(); });
  connect(RemoveAllImagesButton, &QPushButton::clicked, this, [this] { RemoveAllImages(); });
  connect(ExportAllImagesButton, &QPushButton::clicked, this, [this] { ExportAllImages(); });
  connect(AddFontButton, &QPushButton::clicked, this, [this] { AddFont(); });
  connect(RemoveFontButton, &QPushButton::clicked, this, [this] { RemoveSelectedFonts(); });
  connect(RemoveAllFontsButton, &QPushButton::clicked, this, [this] { RemoveAllFonts(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(WhatIsThisButton, &QPushButton::clicked, this, [this] {
    if (FHelp) FHelp("Resource Collection");
  });
  connect(ImageGrid, &QTableWidget::itemSelectionChanged, this, [this] { UpdatePreviews(); });
  connect(FontGrid, &QTableWidget::itemSelectionChanged, this, [this] { UpdatePreviews(); });
  UpdateCaptions();
}

TfrmResourceCollection::~TfrmResourceCollection() = default;

// The window is attached to the controller's model as an observer and so has to accept its
// commands, but it reacts to none of them.
void TfrmResourceCollection::Update(TCommand&) {}

void TfrmResourceCollection::SaveCollection(const std::string& fileName, bool force) {
  const std::string failure = FCollection.SaveCollection(fileName, force);
  if (!failure.empty()) FDialogs.ShowError("Resource Collection", AnsiToQString(failure), "");
}

// A table counts as empty with no rows, or with a single row whose cells are all missing or blank.
// Hidden columns are tested too, so a row with an empty name but a path is a real entry.
bool TfrmResourceCollection::GridEmpty(QTableWidget* grid) const {
  if (grid->rowCount() != 1) return grid->rowCount() == 0;
  for (int c = 0; c < grid->columnCount(); ++c)
    if (grid->item(0, c) != nullptr && !grid->item(0, c)->text().isEmpty()) return false;
  return true;
}

void TfrmResourceCollection::UpdateCaptions() {
  const int images = GridEmpty(ImageGrid) ? 0 : ImageGrid->rowCount();
  const int fonts = GridEmpty(FontGrid) ? 0 : FontGrid->rowCount();
  PageControl->setTabText(0, QString("Image List (%1)").arg(images));
  PageControl->setTabText(1, QString("Font List (%1)").arg(fonts));
}

void TfrmResourceCollection::ResetGrid(QTableWidget* grid) {
  grid->clearContents();
  grid->setRowCount(1);
}

// Returns the row to fill. The blank row of an empty table is used first, so the first entry lands
// in row 0 and not below a blank line; after that rows are added at the end.
int TfrmResourceCollection::NewRow(QTableWidget* grid) {
  if (GridEmpty(grid)) {
    grid->setRowCount(1);
    return 0;
  }
  grid->insertRow(grid->rowCount());
  return grid->rowCount() - 1;
}

// Reads back the block address stored on the row's first cell. The result is null for a blank row
// and for a row added in this visit, until OkClick has made its block. The diagram owns the block,
// so the pointer is good only as long as the block stays in it.
TCustomDiagramBlock* TfrmResourceCollection::ImageBlock(int row) const {
  auto* item = ImageGrid->item(row, 0);
  return item == nullptr ? nullptr : reinterpret_cast<TCustomDiagramBlock*>(item->data(kBlockRole).toULongLong());
}

TCustomDiagramBlock* TfrmResourceCollection::FontBlock(int row) const {
  auto* item = FontGrid->item(row, 0);
  return item == nullptr ? nullptr : reinterpret_cast<TCustomDiagramBlock*>(item->data(kBlockRole).toULongLong());
}

// Callers ask for this after the window was accepted. By then OkClick has stored the new blocks on
// their rows, so a picture just added is found as well.
TCustomDiagramBlock* TfrmResourceCollection::SelectedImageBlock() const {
  const auto rows = ImageGrid->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : ImageBlock(rows.front().row());
}

TCustomDiagramBlock* TfrmResourceCollection::SelectedFontBlock() const {
  const auto rows = FontGrid->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : FontBlock(rows.front().row());
}

// Adds a picture to the table, or reports why not and returns false. A null block marks a picture
// chosen in this visit: it is noted in FImageAdds with its row, and its block is made on OK.
bool TfrmResourceCollection::AddImageRow(const std::string& path, TCustomDiagramBlock* block) {
  const QString qpath = FileNameToQString(path);
  for (int r = 0; r < ImageGrid->rowCount(); ++r)
    if (auto* item = ImageGrid->item(r, 2); item != nullptr && item->text() == qpath) {
      FDialogs.ShowInfo(MessageToQString("Image path: " + path + " is already in the list."), "", "");
      return false;
    }
  // BMP is accepted for all boards, JPEG only when the display controller is not an FT8xx one.
  // Other formats are refused here even though the file dialog offers them. The type shown is the
  // extension without its dot, so ".jpeg" appears as "JPEG".
  const std::string extension = platform::UpperCase(platform::ExtractFileExt(path));
  std::string type;
  if (extension == ".BMP")
    type = "BMP";
  else if ((extension == ".JPG" || extension == ".JPEG") && !IsFT8xxController())
    type = extension.substr(1);
  if (type.empty()) {
    FDialogs.ShowError("Unsupported image format!", "", "");
    return false;
  }
  const int row = NewRow(ImageGrid);
  auto* name = new QTableWidgetItem(FileNameToQString(BareName(path)));
  name->setData(kBlockRole, QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(block))));
  ImageGrid->setItem(row, 0, name);
  ImageGrid->setItem(row, 1, new QTableWidgetItem(AnsiToQString(type)));
  ImageGrid->setItem(row, 2, new QTableWidgetItem(qpath));
  if (block == nullptr) FImageAdds.push_back({path, row});
  // Selecting the row triggers UpdatePreviews, which reads the row's cells, so the cells have to
  // be filled first.
  ImageGrid->selectRow(row);
  UpdateCaptions();
  return true;
}

// Serves both new fonts and blocks already in the collection. Only a null label makes the row a
// pending addition; RefillGrids passes the block, so stored fonts are not added a second time on
// OK.
void TfrmResourceCollection::AddFontRow(const TRExt_Font& font, TCustomDiagramBlock* label) {
  const int row = NewRow(FontGrid);
  auto* name = new QTableWidgetItem(AnsiToQString(font.Name));
  name->setData(kBlockRole, QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(label))));
  name->setData(kStyleRole + 1, QVariant::fromValue(uint(font.Color)));
  FontGrid->setItem(row, 0, name);
  FontGrid->setItem(row, 1, new QTableWidgetItem(AnsiToQString(font.Size)));
  // OkClick splits this cell at ".." to get the bounds back, so its form, such as "32..127", must
  // not change in one place alone.
  FontGrid->setItem(row, 2, new QTableWidgetItem(AnsiToQString(font.First + ".." + font.Last)));
  auto* style = new QTableWidgetItem(AnsiToQString(font.Style.empty() ? "Regular" : font.Style));
  style->setData(kStyleRole, QVariant::fromValue(qlonglong(font.StyleSet)));
  FontGrid->setItem(row, 3, style);
  if (label == nullptr) FFontAdds.push_back({font.Name, row});
  FontGrid->selectRow(row);
  UpdateCaptions();
}

void TfrmResourceCollection::AddImages() {
  const QStringList files = FChooseFiles(
      "All (*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|GIF Image "
      "(*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons "
      "(*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  for (const QString& file : files) {
    const std::string path = QStringToFileName(file);
    int32_t width = 0, height = 0;
    std::string unread;
    // A file that cannot be read, or whose name is refused, is skipped, and the other chosen files
    // are still handled.
    if (!GetImageFileSize(path, width, height, &unread)) {
      FDialogs.ShowError(MessageToQString("The picture " + path + " cannot be read."), MessageToQString(unread), "");
      continue;
    }
    if (!CheckResourceName(path, "picture", FDialogs)) continue;
    AddImageRow(path, nullptr);
  }
}

void TfrmResourceCollection::AddFont() {
  // The design's font to start with: the chosen row's, else the first's.
  const auto rows = FontGrid->selectionModel()->selectedRows();
  // In an empty table row 0 has no item. StartFont then becomes empty, and the font dialog falls
  // back to the system's font family.
  const QTableWidgetItem* shown = FontGrid->item(rows.isEmpty() ? 0 : rows.front().row(), 0);
  FontSelector->StartFont = shown == nullptr ? QString() : shown->text();
  TRExt_Font font;
  if (!FChooseFont(font)) return;
  AddFontRow(font, nullptr);
}

// Takes the selected rows out of a table and records what that means for the collection. A row
// with a block goes on the removal list, and the block itself stays in the diagram until OK, so
// Cancel can bring the row back. A row added in this visit has no block yet, and dropping its
// pending addition is enough.
void TfrmResourceCollection::RemoveSelected(QTableWidget* grid, std::vector<TPendingAdd>& additions,
                                            std::vector<TPendingRemove>& removals) {
  // The set sorts the rows and holds each once, which the passage from the bottom up below relies
  // on.
  std::set<int> rows;
  for (const QModelIndex& index : grid->selectionModel()->selectedRows()) rows.insert(index.row());
  // The blank row of an empty table can be selected too; it stands for no resource and is left
  // alone.
  if (rows.empty() || GridEmpty(grid)) return;
  for (int row : rows) {
    auto* item = grid->item(row, 0);
    auto* block = item == nullptr ? nullptr
                                  : reinterpret_cast<TCustomDiagramBlock*>(item->data(kBlockRole).toULongLong());
    if (block != nullptr)
      removals.push_back({block->Name, block});
    else
      std::erase_if(additions, [row](const TPendingAdd& a) { return a.Row == row; });
  }
  // Deleting from the bottom up; every later pending row moves up once per
  // deleted row above it.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    // Pending additions find their cells by row number, so these must follow the table. With rows
    // 2 and 3 deleted, an addition in row 5 moves to 4 after the first step and to 3 after the
    // second, which is where its cells now are.
    for (TPendingAdd& a : additions)
      if (a.Row > *it) --a.Row;
    if (grid->rowCount() > 1) {
      grid->removeRow(*it);
    } else {
      // The last row is blanked and not removed, to keep the one blank row of an empty table.
      // Deleting all of three rows removes rows 2 and 1 and clears row 0.
      for (int c = 0; c < grid->columnCount(); ++c) grid->setItem(0, c, nullptr);
    }
  }
  UpdateCaptions();
  UpdatePreviews();
}

void TfrmResourceCollection::RemoveSelectedImages() { RemoveSelected(ImageGrid, FImageAdds, FImageRemoves); }
void TfrmResourceCollection::RemoveSelectedFonts() { RemoveSelected(FontGrid, FFontAdds, FFontRemoves); }

void TfrmResourceCollection::RemoveAllImages() {
  ImageGrid->selectAll();
  RemoveSelectedImages();
}

void TfrmResourceCollection::RemoveAllFonts() {
  FontGrid->selectAll();
  RemoveSelectedFonts();
}

// Works on the diagram and not on the table, so pictures added in this visit are not exported
// before OK. The bytes written are the ones stored in the block, so the original picture file need
// not exist any more.
void TfrmResourceCollection::ExportAllImages() {
  const QString folder = FChooseFolder("Select Folder");
  if (folder.isEmpty()) return;
  TOvDiagram& diagram = FCollection.GetDiagram(true);
  for (size_t i = 0; i < diagram.ControlCount(); ++i) {
    auto* picture = query<IOvImageProperties>(diagram.Controls(i));
    if (picture == nullptr) continue;
    std::string stored = picture->GetPicturePath();
    // Stored paths may use backslashes; they are turned around before the file name is taken off.
    std::replace(stored.begin(), stored.end(), '\\', '/');
    const std::string name = platform::ExtractFileName(stored);
    const std::string target = QStringToFileName(folder) + "/" + name;
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
      const int answer = FDialogs.AskYesNoCancel(MessageToQString("File " + name + " already exists, overwite it?"), "", "");
      // No skips this one picture, while any answer other than Yes or No ends the whole export.
      // Files written up to then stay.
      if (answer == qb::ide::idNo) continue;
      if (answer != qb::ide::idYes) return;
    }
    if (!platform::WriteFileReplacing(target, diagram.Controls(i)->Picture))
      FDialogs.ShowError(MessageToQString("The picture " + target + " cannot be written."), "", "");
  }
}

// Copies texts, block addresses and style bits instead of keeping the items, because the table
// destroys its items when rows are removed or cleared.
std::vector<TfrmResourceCollection::TGridRow> TfrmResourceCollection::Snapshot(QTableWidget* grid) const {
  std::vector<TGridRow> rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    TGridRow row;
    for (int c = 0; c < grid->columnCount(); ++c) row.Cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    if (auto* item = grid->item(r, 0)) row.Block = reinterpret_cast<TCustomDiagramBlock*>(item->data(kBlockRole).toULongLong());
    // Tells the tables apart by width: the font table has four columns and style bits in the last
    // one, the image table has three.
    if (grid->columnCount() > 3 && grid->item(r, 3)) row.StyleSet = grid->item(r, 3)->data(kStyleRole).toULongLong();
    rows.push_back(row);
  }
  return rows;
}

// Rebuilds a table from Snapshot's rows. The block addresses are still good at that point because
// blocks are deleted only in OkClick, and this runs when the window closes without OK. At least
// one row is kept, and blank cells come back as items with empty text, which GridEmpty still
// counts as empty.
void TfrmResourceCollection::Restore(QTableWidget* grid, const std::vector<TGridRow>& rows) {
  grid->clearContents();
  grid->setRowCount(std::max<int>(1, int(rows.size())));
  for (int r = 0; r < int(rows.size()); ++r) {
    for (int c = 0; c < grid->columnCount() && c < rows[size_t(r)].Cells.size(); ++c)
      grid->setItem(r, c, new QTableWidgetItem(rows[size_t(r)].Cells[c]));
    if (auto* item = grid->item(r, 0))
      item->setData(kBlockRole, QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(rows[size_t(r)].Block))));
    if (grid->columnCount() > 3 && grid->item(r, 3))
      grid->item(r, 3)->setData(kStyleRole, QVariant::fromValue(qlonglong(rows[size_t(r)].StyleSet)));
  }
}

// Fills both tables from the diagram without reading the file; showEvent has done that before.
// Pictures do not go through AddImageRow, so a stored picture gets its row whatever its format or
// path, and no message appears. A block that offers picture properties is taken as a picture
// before its text properties are considered.
void TfrmResourceCollection::RefillGrids() {
  ResetGrid(ImageGrid);
  ResetGrid(FontGrid);
  TOvDiagram& diagram = FCollection.Diagram();
  for (size_t i = 0; i < diagram.ControlCount(); ++i) {
    TCustomDiagramBlock* block = diagram.Controls(i);
    if (auto* picture = query<IOvImageProperties>(block)) {
      const std::string path = ResolvePicturePath(picture->GetPicturePath());
      const int row = NewRow(ImageGrid);
      std::string type = platform::UpperCase(platform::ExtractFileExt(path));
      if (!type.empty()) type.erase(0, 1);
      auto* name = new QTableWidgetItem(FileNameToQString(BareName(path)));
      name->setData(kBlockRole, QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(block))));
      ImageGrid->setItem(row, 0, name);
      ImageGrid->setItem(row, 1, new QTableWidgetItem(AnsiToQString(type)));
      ImageGrid->setItem(row, 2, new QTableWidgetItem(FileNameToQString(path)));
    } else if (auto* text = query<IOvTextProperty>(block)) {
      TRExt_Font font;
      font.Name = text->GetFontName();
      font.Size = std::to_string(text->GetFontSize());
      font.First = std::to_string(text->GetStartChar());
      font.Last = std::to_string(text->GetEndChar());
      font.StyleSet = StyleSetOf(text->GetFontStyle());
      font.Style = StyleText(font.StyleSet);
      AddFontRow(font, block);
    }
  }
  // AddFontRow selects each row it adds, so the selection is cleared to open the window with
  // nothing chosen.
  ImageGrid->clearSelection();
  FontGrid->clearSelection();
}

void TfrmResourceCollection::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The pending lists hold row numbers and block addresses of the previous visit, which mean
  // nothing once the tables are refilled.
  FChanged = FOkPressed = false;
  FImageAdds.clear();
  FFontAdds.clear();
  FImageRemoves.clear();
  FFontRemoves.clear();
  if (FCollection.Deferred) {
    std::string error;
    // Deferred is cleared only on success, so a failed reading is tried again when the window is
    // next shown. A missing file gives no error text and therefore no message; the window opens
    // empty.
    if (FCollection.LoadCollection(FCollection.CollectionFile(), &error))
      FCollection.Deferred = false;
    else if (!error.empty())
      FDialogs.ShowError("The resource collection cannot be read.",
                         MessageToQString(FCollection.CollectionFile() + ": " + error), "");
  }
  RefillGrids();
  // Taken after refilling and before the user can change anything; this is the state Cancel
  // returns to.
  FImageSnapshot = Snapshot(ImageGrid);
  FFontSnapshot = Snapshot(FontGrid);
  UpdateCaptions();
  UpdatePreviews();
}

void TfrmResourceCollection::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    if (FHelp) FHelp("Resource Collection");
    return;
  }
  QDialog::keyPressEvent(event);
}

// Compares addresses only and does not touch the block before it is found, so a block no longer in
// the diagram simply gives false. The selection is cleared first so that it cannot still refer to
// the block being removed.
bool TfrmResourceCollection::DeleteBlock(TCustomDiagramBlock* block) {
  TOvDiagram& diagram = FCollection.Diagram();
  for (size_t i = 0; i < diagram.ControlCount(); ++i)
    if (diagram.Controls(i) == block) {
      diagram.ClearSelection();
      diagram.RemoveControl(block);
      return true;
    }
  return false;
}

// Carries out the pending changes: pictures first, then fonts, and for each the additions before
// the removals. The rows of pending additions are valid here because RemoveSelected kept them in
// step with the table. Rows without a pending entry are left as they are.
void TfrmResourceCollection::OkClick() {
  FOkPressed = true;
  // The wait cursor is taken back after the last loop. The loops leave an entry with continue
  // only; a return added between the two calls would leave the cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TOvDiagram& diagram = FCollection.Diagram();
  for (const TPendingAdd& add : FImageAdds) {
    std::error_code ec;
    // A file that has disappeared since it was chosen is passed over and does not stop the other
    // additions.
    if (!std::filesystem::is_regular_file(add.Text, ec)) continue;
    auto image = std::make_unique<qb::widgets::TDgrImage>();
    image->Left = image->Top = 0;
    image->Visible = false;
    image->SetVisible(false);
    image->Name = FCollection.NextComponentName(image->ClassName());
    try {
      image->SetPicturePath(add.Text);
    } catch (const std::exception& e) {
      FDialogs.ShowError(MessageToQString("The picture " + add.Text + " cannot be read."), e.what(), "");
      continue;
    }
    // The diagram takes over the block, so from here on it is reached through the returned
    // reference. Its address goes onto the row, which lets SelectedImageBlock find a picture added
    // in this same visit.
    TCustomDiagramBlock& placed = diagram.AddControl(std::move(image));
    if (auto* item = ImageGrid->item(add.Row, 0))
      item->setData(kBlockRole, QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(&placed))));
    FChanged = true;
  }
  // DeleteBlock has to stand on the left of the "or": with FChanged first, evaluation would stop
  // once it is true and the remaining blocks would not be deleted.
  for (const TPendingRemove& remove : FImageRemoves) FChanged = DeleteBlock(remove.Block) || FChanged;
  for (const TPendingAdd& add : FFontAdds) {
    auto* name = FontGrid->item(add.Row, 0);
    auto* size = FontGrid->item(add.Row, 1);
    auto* range = FontGrid->item(add.Row, 2);
    auto* style = FontGrid->item(add.Row, 3);
    // Fonts are rebuilt from the cells of their row and not from the pending entry, which holds
    // just the name and the row. The style cell may be missing; the font then gets no style.
    if (name == nullptr || size == nullptr || range == nullptr) continue;
    auto label = std::make_unique<qb::widgets::TDgrLabel>();
    label->Left = label->Top = 0;
    label->Visible = false;
    label->SetVisible(false);
    label->Name = FCollection.NextComponentName(label->ClassName());
    label->SetFontName(QStringToAnsi(name->text()));
    label->SetFontSize(size->text().trimmed().toInt());
    // "32..127" splits into 32 and 127. A missing part reads as 0 through value() and toInt().
    const QStringList bounds = range->text().split("..");
    label->SetStartChar(uint8_t(bounds.value(0).toInt()));
    label->SetEndChar(uint8_t(bounds.value(1).toInt()));
    label->SetFontStyle(StylesOf(style != nullptr ? style->data(kStyleRole).toLongLong() : 0));
    label->SetFontColor(0);
    label->SetSystemFont(false);
    // On an FT8xx board the collected font is one for the display
    // controller.
    if (const auto* board = ActiveDesignerProject != nullptr ? ActiveDesignerProject->Board() : nullptr;
        board != nullptr && board->GetControllerType() >= qb::designer::_ctFT800 &&
        board->GetControllerType() <= qb::designer::_ctFT813 && label->Cell(0) != nullptr)
      label->Cell(0)->Font.ControllerFont = true;
    TCustomDiagramBlock& placed = diagram.AddControl(std::move(label));
    name->setData(kBlockRole, QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(&placed))));
    FChanged = true;
  }
  for (const TPendingRemove& remove : FFontRemoves) FChanged = DeleteBlock(remove.Block) || FChanged;
  QApplication::restoreOverrideCursor();
  // Set only when a block was really added or removed, because an unforced save writes nothing
  // while Modified is false.
  if (FChanged) FCollection.Modified = true;
  if (ActiveDesignerProject != nullptr) {
    // The flag follows what the collection holds, so that its pictures
    // stay in the generated code however often the window was visited.
    ActiveDesignerProject->ExternalResources = diagram.ControlCount() > 0;
    ActiveDesignerProject->SetDesignModified(true);
  }
  // Has to come last: accept() ends in done(), which empties the pending lists used above.
  accept();
}

// Both ways of closing pass through here. Without OK the tables go back to the snapshot, so they
// again match the diagram, which has not been changed. After OK they stay as they are, and with
// them the selection the controller reads next. The snapshots are released after they have been
// used.
void TfrmResourceCollection::done(int result) {
  if (result != QDialog::Accepted) {
    Restore(ImageGrid, FImageSnapshot);
    Restore(FontGrid, FFontSnapshot);
    UpdateCaptions();
  }
  FImageSnapshot.clear();
  FFontSnapshot.clear();
  FImageAdds.clear();
  FFontAdds.clear();
  FImageRemoves.clear();
  FFontRemoves.clear();
  QDialog::done(result);
}

void TfrmResourceCollection::UpdatePreviews() {
  ImagePreview->clear();
  const auto imageRows = ImageGrid->selectionModel()->selectedRows();
  if (!imageRows.isEmpty()) {
    // The collection's picture; a row added in this visit shows its file.
    const int row = imageRows.front().row();
    qb::designer::TPicture picture;
    // A block's own stored bytes come first. Only when there are none, as for a row still waiting
    // for OK, is the file in the hidden path column read.
    if (TCustomDiagramBlock* block = ImageBlock(row)) picture.FileBytes = block->Picture;
    if (picture.FileBytes.empty())
      if (auto* path = ImageGrid->item(row, 2)) qb::designer::LoadPictureFile(QStringToAnsi(path->text()), picture);
    QPixmap pixmap;
    if (!picture.FileBytes.empty() &&
        !pixmap.loadFromData(reinterpret_cast<const uchar*>(picture.FileBytes.data()), uint(picture.FileBytes.size()))) {
      // A picture Qt does not read (run-length BMPs): its decoded pixels.
      if (picture.Bitmap.Pixels.empty()) qb::designer::DecodeBmp(picture.FileBytes, picture.Bitmap);
      const qb::designer::TBitmap& b = picture.Bitmap;
      // The pixel count is compared with width times height before any pixel is read, so a failed
      // or partial decoding gives no preview instead of a read outside the buffer.
      if (b.Width > 0 && b.Height > 0 && b.Pixels.size() == size_t(b.Width) * size_t(b.Height)) {
        QImage image(b.Width, b.Height, QImage::Format_RGB32);
        for (int32_t y = 0; y < b.Height; ++y)
          for (int32_t x = 0; x < b.Width; ++x) {
            const uint32_t c = b.Pixel(x, y);  // 0x00BBGGRR
            image.setPixel(x, y, qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)));
          }
        pixmap = QPixmap::fromImage(image);
      }
    }
    if (!pixmap.isNull())
      ImagePreview->setPixmap(pixmap.scaled(ImagePreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  // Hidden first and shown again only when the selected row's block has text properties, so no
  // preview of an earlier row remains. The preview is drawn at a fixed 24 points, whatever size
  // the table shows.
  FontPreview->hide();
  const auto fontRows = FontGrid->selectionModel()->selectedRows();
  if (!fontRows.isEmpty())
    if (auto* text = query<IOvTextProperty>(FontBlock(fontRows.front().row()))) {
      QFont font(AnsiToQString(text->GetFontName()));
      font.setPointSize(24);
      const auto styles = text->GetFontStyle();
      using namespace qb::diagram;
      font.setBold(styles & (TFontStyles(1) << fsBold));
      font.setItalic(styles & (TFontStyles(1) << fsItalic));
      font.setUnderline(styles & (TFontStyles(1) << fsUnderline));
      font.setStrikeOut(styles & (TFontStyles(1) << fsStrikeOut));
      FontPreview->setFont(font);
      FontPreview->show();
    }
}

// ---- the controller ------------------------------------------------------------------------------

TResourceCollectionController::TResourceCollectionController(qb::ide::IDialogs& dialogs, QWidget* parent)
    : FWindow(std::make_unique<TfrmResourceCollection>(dialogs, parent)),
      FShow([](TfrmResourceCollection& window) { return window.exec(); }) {
  FModel.Attach(FWindow.get());
}

// Opens the window on the image page and, after OK, gives the chosen picture to each selected
// block that supports pictures. Cancel, or OK without a selected row, changes nothing. The source
// is a block of the collection, so additions of this visit can be applied at once.
void TResourceCollectionController::ApplyImageToSelection(TOvDiagram& screen) {
  FWindow->PageControl->setCurrentIndex(0);
  if (FShow(*FWindow) != QDialog::Accepted) return;
  auto* block = FWindow->SelectedImageBlock();
  auto* source = query<IOvImageProperties>(block);
  if (source == nullptr) return;
  bool changed = false;
  for (size_t i = 0; i < screen.SelectedCount(); ++i) {
    qb::diagram::IOvBoundsProperty* bounds = nullptr;
    IOvImageProperties* image = nullptr;
    qb::diagram::IOvRotationProperty* rotation = nullptr;
    if (!qb::generators::SupportsImageObject(screen.Selecteds(i), bounds, image, rotation)) continue;
    image->SetPictureRatio(1);
    // Both the bounds and the recorded original size take the picture's own size: a picture of 100
    // by 40 makes the block 100 by 40, whatever it measured before.
    bounds->SetWidth(source->GetGraphicWidth());
    bounds->SetHeight(source->GetGraphicHeight());
    image->SetOriginalWidth(source->GetGraphicWidth());
    image->SetOriginalHeight(source->GetGraphicHeight());
    try {
      // A picture that cannot be read is reported, and the loop goes on with the name and the
      // remaining blocks.
      image->SetPicturePath(source->GetPicturePath());
    } catch (const std::exception& e) {
      FWindow->Dialogs().ShowError(MessageToQString("The picture " + source->GetPicturePath() + " cannot be read."),
                                   AnsiToQString(e.what()), "");
    }
    image->SetPictureName(source->GetPictureName());
    changed = true;
  }
  // One undo step covers the whole selection, and none is made when no block was changed.
  if (changed) screen.PushUndoStack("imageChange");
}

// The counterpart for fonts, opened on the font page. Blocks without text properties and blocks
// set to the system font are left out. The character range is copied along with name, colour, size
// and style.
void TResourceCollectionController::ApplyFontToSelection(TOvDiagram& screen) {
  FWindow->PageControl->setCurrentIndex(1);
  if (FShow(*FWindow) != QDialog::Accepted) return;
  auto* source = query<IOvTextProperty>(FWindow->SelectedFontBlock());
  if (source == nullptr) return;
  bool changed = false;
  for (size_t i = 0; i < screen.SelectedCount(); ++i) {
    auto* text = query<IOvTextProperty>(screen.Selecteds(i));
    if (text == nullptr || text->GetSystemFont()) continue;
    text->SetFontName(source->GetFontName());
    text->SetFontColor(source->GetFontColor());
    text->SetFontSize(source->GetFontSize());
    text->SetFontStyle(source->GetFontStyle());
    text->SetStartChar(source->GetStartChar());
    text->SetEndChar(source->GetEndChar());
    changed = true;
  }
  if (changed) screen.PushUndoStack("componentFontChange");
}

TResourceCollectionController::~TResourceCollectionController() = default;

// Loads the collection if that was put off, so a caller does not need to have opened the window
// first.
TOvDiagram& TResourceCollectionController::GetResourceDiagram() { return FWindow->Collection().GetDiagram(true); }

// The base class handles the command first. The collection's file lies beside the design file and
// differs in the extension only: "main.xyz" has its collection in "main.ers". Without an open
// project the name is empty.
void TResourceCollectionController::HandleText(const std::string& name, const std::string& text) {
  TController::HandleText(name, text);
  const std::string collectionFile =
      ActiveDesignerProject == nullptr ? std::string()
                                       : platform::ChangeFileExt(ActiveDesignerProject->DesignerFileName, ".ers");
  if (name == "open resource collection") {
    FShow(*FWindow);
  } else if (name == "load resource collection from file") {
    // Only names the file; reading waits until the collection is needed. An empty name is passed
    // on as well, which drops the blocks of the design that was open before.
    FWindow->Collection().SetCollectionFile(collectionFile, true);
  } else if (name == "save resource collection to file") {
    // Not forced, so a collection that has not been changed leaves its file untouched. Without a
    // file name there is nowhere to write and nothing happens.
    if (!collectionFile.empty()) FWindow->SaveCollection(collectionFile, false);
  }
}

}  // namespace qb::designer
