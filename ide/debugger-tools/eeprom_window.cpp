/*
 * Lets the user edit an EEPROM image as a grid of hexadecimal bytes with a character column, and
 * shows a chart of the 256 character codes. The bytes and the list of typed inputs live in
 * TEepromImage; the window checks text, passes it to the image and then redraws the touched rows
 * from it, so the grid is only a view. Image rows count from 1 and table rows from 0, and methods
 * convert between them. FUpdating marks the window's own writes to the table, which would
 * otherwise be taken for user edits. Choosing a device or size leads to ResizeGrid, which rebuilds
 * the image before the table.
 */
#include "ide/debugger-tools/eeprom_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "platform/ini.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::tools {

using platform::AnsiToQString;
using platform::QStringToAnsi;
// File names are the file system's bytes; the contents of the grid and the
// inputs are code page text.
using platform::QStringToFileName;

namespace {

QString Q(const std::string& text) { return AnsiToQString(text); }

// Shows a modal box and returns the button pressed as a StandardButton value. The default button
// is the one that Enter presses.
int AskButtons(QWidget* owner, QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, QString(), platform::MessageToQString(text), buttons, owner);
  box.setDefaultButton(defaultButton);
  return box.exec();
}

// The invalid colour returned for other types means no colour of its own; PaintRow tests for it
// and keeps the row's stripe.
QColor TypeColor(uint8_t type) {
  switch (type) {
    case eitHex: return QColor(0, 128, 128);
    case eitString:
    case eitHexString: return QColor(255, 255, 0);
    case eitDecSigned:
    case eitDecUnsigned: return QColor(138, 43, 226);
    case eitFloatIeee:
    case eitFloatMchp: return QColor(0, 128, 255);
    default: return QColor();
  }
}

// Each button's id is its position in the list, so checkedId() can serve as an index and is what
// the settings store. The first button starts checked, so the list must not be empty.
QGroupBox* RadioGroup(QWidget* parent, const QString& title, const QStringList& items, QButtonGroup*& group,
                      bool vertical = false) {
  auto* box = new QGroupBox(title, parent);
  QBoxLayout* lay = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
  group = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    group->addButton(b, i);
    lay->addWidget(b);
  }
  group->button(0)->setChecked(true);
  return box;
}

// Data cells take at most two hexadecimal digits, letters in upper case;
// the character column takes any text.
class TCellDelegate : public QStyledItemDelegate {
 public:
  explicit TCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* edit = new QLineEdit(parent);
    if (index.column() < 16) {
      edit->setMaxLength(2);
      // The validator also accepts an empty or one-digit text, so the cell can be cleared while
      // typing.
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), edit));
      QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        if (t != t.toUpper()) {
          // setText moves the cursor to the end, so the position is put back after the change to
          // upper case. setText does not emit textEdited, so this handler does not call itself.
          const int at = edit->cursorPosition();
          edit->setText(t.toUpper());
          edit->setCursorPosition(at);
        }
      });
    }
    (void)option;
    return edit;
  }
};

}  // namespace

// ---- message boxes ----

void TMessageBoxPrompts::Warning(const std::string& text) {
  AskButtons(FOwner, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}
void TMessageBoxPrompts::Information(const std::string& text) {
  AskButtons(FOwner, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}
void TMessageBoxPrompts::Error(const std::string& text) {
  AskButtons(FOwner, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}
// True for Yes only; closing the box with Escape counts as No.
bool TMessageBoxPrompts::YesNo(const std::string& text) {
  return AskButtons(FOwner, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}
bool TMessageBoxPrompts::OkCancel(const std::string& text) {
  return AskButtons(FOwner, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}
// True means Ignore, that is, carry on; Abort gives false.
bool TMessageBoxPrompts::AbortIgnore(const std::string& text) {
  return AskButtons(FOwner, QMessageBox::Question, text, QMessageBox::Abort | QMessageBox::Ignore,
                    QMessageBox::Ignore) == QMessageBox::Ignore;
}

// ---- row editor ----

TfrmCharCellEditor::TfrmCharCellEditor(QWidget* parent) : QDialog(parent) {
  setObjectName("CharCellEditor");
  setWindowTitle("CharCellEditor");
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  auto* lay = new QVBoxLayout(this);
  auto* stringGroup = new QGroupBox("String Input: ", this);
  auto* sl = new QHBoxLayout(stringGroup);
  StringInputEditBox = new QLineEdit(stringGroup);
  StringInputEditBox->setObjectName("StringInputEditBox");
  StringInputEditBox->setMinimumWidth(786);
  sl->addWidget(StringInputEditBox);
  lay->addWidget(stringGroup);
  // Builds one row of 16 boxes under column labels 00 to 0F. It serves both the symbols the user
  // may edit and the disabled preview of the resulting bytes.
  auto grid = [this](const QString& title, std::array<QLineEdit*, 16>& boxes, const char* name, bool enabled) {
    auto* group = new QGroupBox(title, this);
    auto* gl = new QGridLayout(group);
    for (int k = 0; k < 16; ++k) {
      auto* label = new QLabel(QString("%1").arg(k, 2, 16, QChar('0')).toUpper(), group);
      label->setAlignment(Qt::AlignCenter);
      gl->addWidget(label, 0, k);
      boxes[size_t(k)] = new QLineEdit(group);
      boxes[size_t(k)]->setObjectName(QString("%1%2EditBox").arg(name).arg(k));
      // Three characters leave room for a symbol name such as NUL.
      boxes[size_t(k)]->setMaxLength(3);
      boxes[size_t(k)]->setAlignment(Qt::AlignCenter);
      boxes[size_t(k)]->setEnabled(enabled);
      boxes[size_t(k)]->setMinimumWidth(44);
      gl->addWidget(boxes[size_t(k)], 1, k);
    }
    layout()->addWidget(group);
  };
  grid("Symbol Input: ", Symbols, "Symbol", true);
  grid("Row preview: ", Cells, "Cell", false);
  auto* apply = new QGroupBox("Apply changes: ", this);
  auto* al = new QHBoxLayout(apply);
  al->addStretch();
  OKButton = new QPushButton("OK", apply);
  CancelButton = new QPushButton("Cancel", apply);
  OKButton->setDefault(true);
  al->addWidget(OKButton);
  al->addWidget(CancelButton);
  lay->addWidget(apply);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, [this] {
    // The RowEditor wrapper in TfrmEeprom copies ResultHex even after a refusal, so Cancel leaves
    // it empty.
    FResultHex.clear();
    reject();
  });
  // The flag is off while SymbolChanged or Edit writes this box; parsing then would overwrite the
  // symbol boxes, including the one being typed in.
  connect(StringInputEditBox, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (FStringEventsOn) ParseRow(t);
  });
  connect(StringInputEditBox, &QLineEdit::returnPressed, this, &QDialog::accept);
  for (int k = 0; k < 16; ++k) {
    connect(Symbols[size_t(k)], &QLineEdit::textChanged, this, [this, k] { SymbolChanged(k); });
    connect(Symbols[size_t(k)], &QLineEdit::returnPressed, this, &QDialog::accept);
  }
  setSizeGripEnabled(false);
}

// Splits the line into 16 symbols and shows them in the symbol boxes and the preview. The free
// function of the same name needs the tools:: prefix, because the member hides it here.
void TfrmCharCellEditor::ParseRow(const QString& text) {
  const TParsedRow row = tools::ParseRow(QStringToAnsi(text));
  FSymbols = row.Symbols;
  FLengthState = row.LengthState;
  // Without the flag each setText would run SymbolChanged, which rewrites the string box the user
  // is typing in.
  FSymbolEventsOn = false;
  for (int k = 0; k < 16; ++k) {
    Symbols[size_t(k)]->setText(Q(FSymbols[size_t(k)]));
    // Removes the red left by an earlier symbol that was not accepted.
    Symbols[size_t(k)]->setStyleSheet(QString());
  }
  FSymbolEventsOn = true;
  UpdatePreview();
}

// Rebuilds the preview and the result text from FSymbols. An empty symbol leaves its cell blank
// and adds nothing, so the result is shorter than a full row when symbols are missing.
void TfrmCharCellEditor::UpdatePreview() {
  FResultHex.clear();
  for (int k = 0; k < 16; ++k) {
    const std::string& s = FSymbols[size_t(k)];
    const QString cell = s.empty() ? QString() : Q(HexByte(SymbolByte(s)));
    Cells[size_t(k)]->setText(cell);
    FResultHex += cell;
  }
}

// Takes a known symbol name or any single character, then rewrites the string box and the preview.
// Other text only turns red: FSymbols and the result keep the last accepted symbol, which lets a
// longer name be typed letter by letter.
void TfrmCharCellEditor::SymbolChanged(int k) {
  if (!FSymbolEventsOn) return;
  const std::string text = QStringToAnsi(Symbols[size_t(k)]->text());
  if (SymbolCode(text) >= 0 || text.size() == 1) {
    Symbols[size_t(k)]->setStyleSheet(QString());
    FSymbols[size_t(k)] = text;
    FStringEventsOn = false;
    StringInputEditBox->setText(Q(SymbolsToText(FSymbols)));
    FStringEventsOn = true;
    UpdatePreview();
  } else {
    Symbols[size_t(k)]->setStyleSheet("color: red");
  }
}

// Runs the dialog on one row's text. The text is parsed by a direct call, because the signal is
// switched off and would not come anyway if the box already held the same text from an earlier
// edit.
bool TfrmCharCellEditor::Edit(const QString& text) {
  FStringEventsOn = false;
  StringInputEditBox->setText(text);
  FStringEventsOn = true;
  ParseRow(text);
  // An accepted row without any symbol counts as no edit.
  return exec() == QDialog::Accepted && !FResultHex.isEmpty();
}

// ---- EEPROM window ----

TfrmEeprom::TfrmEeprom(IEepromPrompts* prompts, QWidget* parent) : QWidget(parent) {
  setObjectName("frmEEPROM");
  setWindowTitle("Orventa EEPROM Tool");
  // With no prompts given, the window makes its own message boxes and owns them through
  // FOwnPrompts. Prompts passed in are only borrowed and must outlive the window.
  if (prompts == nullptr) {
    FOwnPrompts = std::make_unique<TMessageBoxPrompts>(this);
    prompts = FOwnPrompts.get();
  }
  FPrompts = prompts;
  FImage = std::make_unique<TEepromImage>(*FPrompts);
  // The window's own OnSetIHEXFile is looked up at the time of the call, so it can be assigned
  // after construction.
  FImage->OnSetIHEXFile = [this] {
    if (OnSetIHEXFile) OnSetIHEXFile();
  };
  FRowEditor = new TfrmCharCellEditor(this);
  // The row dialog sits behind a replaceable function, so a caller can supply row text without a
  // modal dialog. Text and length state are filled in whatever the result is.
  RowEditor = [this](const QString& text, QString& hex, int& state) {
    const bool ok = FRowEditor->Edit(text);
    hex = FRowEditor->ResultHex();
    state = FRowEditor->LengthState();
    return ok;
  };

  auto* root = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel("EEPROM Editor", this);
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 3);
  title->setFont(bold);
  head->addWidget(title);
  head->addStretch();
  EEPROMEditorHelpButton = new QPushButton("&Help", this);
  EEPROMEditorHelpButton->setToolTip("EEPROM Editor Help");
  // Stays disabled until SetHelpHandler gives it something to do.
  EEPROMEditorHelpButton->setEnabled(false);
  head->addWidget(EEPROMEditorHelpButton);
  root->addLayout(head);

  auto* top = new QHBoxLayout;
  auto* deviceGroup = new QGroupBox("&Device:", this);
  deviceGroup->setToolTip("Select Device");
  auto* dl = new QHBoxLayout(deviceGroup);
  DeviceComboBox = new QComboBox(deviceGroup);
  DeviceComboBox->setObjectName("DeviceComboBox");
  DeviceComboBox->setToolTip("Device List");
  DeviceComboBox->setMinimumWidth(150);
  dl->addWidget(DeviceComboBox);
  top->addWidget(deviceGroup);

  auto* sizeGroup = new QGroupBox("&EEPROM Size:", this);
  sizeGroup->setToolTip("Select EEPROM Size");
  auto* szl = new QHBoxLayout(sizeGroup);
  EEPROMSizeComboBox = new QComboBox(sizeGroup);
  EEPROMSizeComboBox->setObjectName("EEPROMSizeComboBox");
  EEPROMSizeComboBox->setToolTip("EEPROM Size");
  // The entries follow the order of EepromSizes(), so a combo index is also an index into that
  // list. SizeFromBox depends on this, and index 0 is the size zero.
  for (int s : EepromSizes()) EEPROMSizeComboBox->addItem(QString::number(s));
  szl->addWidget(EEPROMSizeComboBox);
  szl->addWidget(new QLabel("Bytes", sizeGroup));
  top->addWidget(sizeGroup);

  auto* fillGroup = new QGroupBox("EEPROM Fill: ", this);
  fillGroup->setToolTip("Fill EEPROM");
  auto* fl = new QHBoxLayout(fillGroup);
  auto* fillLabel = new QLabel("&Value:      0x", fillGroup);
  EEPROMFillValueEditBox = new QLineEdit("FF", fillGroup);
  EEPROMFillValueEditBox->setObjectName("EEPROMFillValueEditBox");
  EEPROMFillValueEditBox->setMaxLength(2);
  EEPROMFillValueEditBox->setToolTip("Fill Value");
  EEPROMFillValueEditBox->setMaximumWidth(40);
  fillLabel->setBuddy(EEPROMFillValueEditBox);
  EEPROMFillValueButton = new QPushButton("&Fill", fillGroup);
  EEPROMFillValueButton->setToolTip("Clear all inputs and fill EEPROM");
  fl->addWidget(fillLabel);
  fl->addWidget(EEPROMFillValueEditBox);
  fl->addWidget(EEPROMFillValueButton);
  fl->addStretch();
  top->addWidget(fillGroup);

  auto* fileGroup = new QGroupBox("EEPROM File", this);
  fileGroup->setToolTip("EEPROM File Management");
  auto* filel = new QHBoxLayout(fileGroup);
  EEPROMFileLoadButton = new QPushButton("&Load", fileGroup);
  EEPROMFileLoadButton->setToolTip("Load EEPROM definition from a file");
  EEPROMFileSaveButton = new QPushButton("&Save", fileGroup);
  EEPROMFileSaveButton->setToolTip("Save EEPROM definition to a file");
  filel->addWidget(EEPROMFileLoadButton);
  filel->addWidget(EEPROMFileSaveButton);
  top->addWidget(fileGroup);
  root->addLayout(top);

  EEPROMDataGroupBox = new QGroupBox("EEPROM &Data", this);
  auto* gl = new QVBoxLayout(EEPROMDataGroupBox);
  // Columns 0 to 15 are the bytes of a row and column 16 holds its characters; rows are added by
  // ResizeGrid.
  EEPROMDataJvStringGrid = new QTableWidget(0, 17, EEPROMDataGroupBox);
  EEPROMDataJvStringGrid->setObjectName("EEPROMDataJvStringGrid");
  QStringList headers;
  for (int c = 0; c < 16; ++c) headers << QString("%1").arg(c, 2, 16, QChar('0')).toUpper();
  headers << "Char";
  EEPROMDataJvStringGrid->setHorizontalHeaderLabels(headers);
  EEPROMDataJvStringGrid->verticalHeader()->setDefaultSectionSize(20);
  EEPROMDataJvStringGrid->verticalHeader()->setMinimumWidth(40);
  for (int c = 0; c < 16; ++c) EEPROMDataJvStringGrid->setColumnWidth(c, 28);
  EEPROMDataJvStringGrid->horizontalHeader()->setStretchLastSection(true);
  // A view does not take ownership of its delegate, so the grid is made its parent.
  EEPROMDataJvStringGrid->setItemDelegate(new TCellDelegate(EEPROMDataJvStringGrid));
  // Double click is left out of the triggers, because CellDoubleClicked gives it another meaning.
  EEPROMDataJvStringGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::SelectedClicked);
  // cellEntered is emitted only with mouse tracking on; the hover colours depend on it.
  EEPROMDataJvStringGrid->setMouseTracking(true);
  // Room for four rows at least, so that a docked window shows some data.
  EEPROMDataJvStringGrid->setMinimumHeight(4 * 20 + 28);
  // An item view receives its mouse events in the viewport, so the filter must sit there and not
  // on the table.
  EEPROMDataJvStringGrid->viewport()->installEventFilter(this);
  EEPROMDataJvStringGrid->setStyleSheet(
      "QHeaderView::section { background: rgb(0,0,255); color: white; font-weight: bold; }");
  gl->addWidget(EEPROMDataJvStringGrid);
  root->addWidget(EEPROMDataGroupBox, 1);

  auto* editGroup = new QGroupBox("EEPROM Edit: ", this);
  editGroup->setToolTip("Edit EEPROM content");
  auto* el = new QHBoxLayout(editGroup);
  // The ids 0 to 3 must match the order in which the pages are added to ValueGroups below, since
  // the id is used as the page index. ApplyValue and FormatChanged choose the box by the same
  // numbers.
  QGroupBox* formats = RadioGroup(editGroup, "Input Format: ", {"Dec", "Hex", "Float", "String"},
                                  InputFormatRadioGroup);
  formats->setToolTip("Select input format");
  el->addWidget(formats);
  auto* addressGroup = new QGroupBox("EEPROM Address: ", editGroup);
  addressGroup->setToolTip("Set EEPROM start address");
  auto* adl = new QHBoxLayout(addressGroup);
  adl->addWidget(new QLabel("Start Address:        0x", addressGroup));
  EEPROMAddressEditBox = new QLineEdit("0000", addressGroup);
  EEPROMAddressEditBox->setObjectName("EEPROMAddressEditBox");
  EEPROMAddressEditBox->setMaxLength(4);
  EEPROMAddressEditBox->setMaximumWidth(60);
  EEPROMAddressEditBox->setToolTip("EEPROM Address");
  adl->addWidget(EEPROMAddressEditBox);
  EEPROMAddressAutoIncCheckBox = new QCheckBox("AutoInc", addressGroup);
  EEPROMAddressAutoIncCheckBox->setObjectName("EEPROMAddressAutoIncCheckBox");
  EEPROMAddressAutoIncCheckBox->setChecked(true);
  EEPROMAddressAutoIncCheckBox->setToolTip("Check to increment address after each write");
  adl->addWidget(EEPROMAddressAutoIncCheckBox);
  el->addWidget(addressGroup);

  ValueGroups = new QStackedWidget(editGroup);
  // Builds one page of the value editor: label, text box and Edit button. It returns the group and
  // its layout so that the caller can add the options of that format.
  auto valueGroup = [this](QLineEdit*& box, const char* name, const QString& label, const QString& text,
                           const QString& hint, int maxLength, QPushButton*& button) {
    auto* group = new QGroupBox("Edit Value: ", ValueGroups);
    group->setToolTip("Enter EEPROM data in appropriate format");
    auto* lay = new QHBoxLayout(group);
    auto* l = new QLabel(label, group);
    lay->addWidget(l);
    box = new QLineEdit(text, group);
    box->setObjectName(name);
    box->setToolTip(hint);
    // Zero means that Qt's own limit stays.
    if (maxLength > 0) box->setMaxLength(maxLength);
    lay->addWidget(box);
    // The button is not put in the layout here; the caller adds it last, after the format's
    // options.
    button = new QPushButton("Edit", group);
    button->setToolTip("Click to set input value into EEPROM");
    ValueGroups->addWidget(group);
    return std::make_pair(group, lay);
  };
  auto dec = valueGroup(EditValueDecEditBox, "EditValueDecEditBox", "Dec No: ", "10", "EEPROM data in dec format",
                        4, EditValueDecEditButton);
  EditValueDecSignedCheckBox = new QCheckBox("Signed", dec.first);
  EditValueDecSignedCheckBox->setObjectName("EditValueDecSignedCheckBox");
  EditValueDecSignedCheckBox->setToolTip("Check this box for signed dec input");
  dec.second->addWidget(EditValueDecSignedCheckBox);
  dec.second->addWidget(RadioGroup(dec.first, "Size:", {"Byte", "Word", "DWord"}, DecNumberSizeRadioGroup));
  dec.second->addWidget(EditValueDecEditButton);
  auto hex = valueGroup(EditValueHexEditBox, "EditValueHexEditBox", "Hex No:            0x", "FF",
                        "EEPROM data in hex format", 2, EditValueHexEditButton);
  hex.second->addWidget(RadioGroup(hex.first, "Size:", {"Byte", "Word", "DWord"}, HexNumberSizeRadioGroup));
  hex.second->addWidget(EditValueHexEditButton);
  auto flt = valueGroup(EditValueFloatEditBox, "EditValueFloatEditBox", "Float No: ", "",
                        "EEPROM data in float format", 0, EditValueFloatEditButton);
  QGroupBox* ff = RadioGroup(flt.first, "Floating Point Format: ", {"Microchip", "IEEE"}, FloatFormatRadioGroup);
  ff->setToolTip("Select floating point format");
  flt.second->addWidget(ff);
  flt.second->addWidget(EditValueFloatEditButton);
  auto str = valueGroup(EditValueStringEditBox, "EditValueStringEditBox", "String: ", "",
                        "EEPROM data in string format", 0, EditValueStringButton);
  // valueGroup does not hand out its label, so it is looked up as the group's only QLabel. The Hex
  // check box changes its text later.
  EditValueStringLabel = str.first->findChild<QLabel*>();
  HexStringCheckBox = new QCheckBox("Hex", str.first);
  HexStringCheckBox->setObjectName("HexStringCheckBox");
  HexStringCheckBox->setToolTip("Check this box for hex string input");
  str.second->addWidget(HexStringCheckBox);
  str.second->addWidget(EditValueStringButton);
  el->addWidget(ValueGroups, 1);
  root->addWidget(editGroup);

  // Compact frames: the window is usually docked below the editor.
  root->setContentsMargins(6, 4, 6, 4);
  root->setSpacing(4);
  // The search is recursive and the row editor is a child of this window, so its group boxes get
  // the same narrow margins.
  for (QGroupBox* box : findChildren<QGroupBox*>())
    if (box->layout()) {
      box->layout()->setContentsMargins(6, 2, 6, 2);
      box->layout()->setSpacing(4);
    }

  StatusLabel = new QLabel(": ", this);
  StatusLabel->setObjectName("EEPROMEditorStatusBar");
  StatusLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  root->addWidget(StatusLabel);

  // Wiring.
  connect(DeviceComboBox, &QComboBox::activated, this, [this] { DeviceChanged(true); });
  // activated is emitted for a choice by the user only. The setCurrentIndex calls in
  // ApplyDeviceEepromSize and ResizeGrid therefore do not start another resize.
  connect(EEPROMSizeComboBox, &QComboBox::activated, this, [this] { SizeChanged(); });
  connect(EEPROMFillValueButton, &QPushButton::clicked, this, [this] { FillClicked(); });
  connect(EEPROMFillValueEditBox, &QLineEdit::returnPressed, this, [this] { FillClicked(); });
  connect(EEPROMFillValueEditBox, &QLineEdit::textEdited, this, [this] { CheckFill(); });
  connect(EEPROMFileLoadButton, &QPushButton::clicked, this, [this] { LoadClicked(); });
  connect(EEPROMFileSaveButton, &QPushButton::clicked, this, [this] { SaveWithDialog(); });
  // idClicked does not follow setChecked, so LoadSettings can select a format without
  // FormatChanged clearing the value just restored.
  connect(InputFormatRadioGroup, &QButtonGroup::idClicked, this, [this] { FormatChanged(); });
  for (QLineEdit* box : {EEPROMAddressEditBox, EditValueDecEditBox, EditValueHexEditBox, EditValueFloatEditBox,
                         EditValueStringEditBox}) {
    // textEdited reports typing only, not setText, so a text written by the program is not checked
    // here. Enter applies the value from the four value boxes, but does nothing in the address
    // box.
    connect(box, &QLineEdit::textEdited, this, [this, box] { CheckBox(box); });
    if (box != EEPROMAddressEditBox) connect(box, &QLineEdit::returnPressed, this, [this] { ApplyValue(); });
  }
  for (QLineEdit* box : {EEPROMFillValueEditBox, EEPROMAddressEditBox, EditValueHexEditBox})
    connect(box, &QLineEdit::textEdited, box, [box](const QString& t) {
      if (t != t.toUpper()) box->setText(t.toUpper());
    });
  connect(EditValueStringEditBox, &QLineEdit::textEdited, this, [this](const QString& t) {
    // In plain string mode the case of the letters is data and must stay as typed.
    if (HexStringCheckBox->isChecked() && t != t.toUpper()) EditValueStringEditBox->setText(t.toUpper());
  });
  for (QPushButton* b : {EditValueDecEditButton, EditValueHexEditButton, EditValueFloatEditButton,
                         EditValueStringButton})
    connect(b, &QPushButton::clicked, this, [this] { ApplyValue(); });
  // The same digits can be valid for one setting and not for the other, so the text is checked
  // again.
  connect(EditValueDecSignedCheckBox, &QCheckBox::clicked, this, [this] { CheckBox(EditValueDecEditBox); });
  connect(DecNumberSizeRadioGroup, &QButtonGroup::idClicked, this, [this](int id) {
    // The limits fit the longest signed number of each size: -128 has 4 characters, -32768 has 6
    // and -2147483648 has 11. A smaller limit cuts off a longer text, so the box is checked again
    // afterwards.
    EditValueDecEditBox->setMaxLength(id == 0 ? 4 : id == 1 ? 6 : 11);
    EditValueDecEditBox->setFocus();
    EditValueDecEditBox->selectAll();
    CheckBox(EditValueDecEditBox);
  });
  connect(HexNumberSizeRadioGroup, &QButtonGroup::idClicked, this, [this](int id) {
    // Two digits for each byte: 2, 4 or 8.
    EditValueHexEditBox->setMaxLength(id == 0 ? 2 : id == 1 ? 4 : 8);
    EditValueHexEditBox->setFocus();
    EditValueHexEditBox->selectAll();
    CheckBox(EditValueHexEditBox);
  });
  connect(HexStringCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    EditValueStringLabel->setText(on ? "Hex string:" : "String:");
    if (on) EditValueStringEditBox->setText(EditValueStringEditBox->text().toUpper());
    EditValueStringEditBox->setFocus();
    CheckBox(EditValueStringEditBox);
  });
  // Remembers the text of the cell before it is edited, so that CellCommitted can put it back. The
  // row is -1 when no cell is current, and a cell may have no item yet.
  connect(EEPROMDataJvStringGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (row >= 0 && column >= 0 && EEPROMDataJvStringGrid->item(row, column))
      FPrevCellText = EEPROMDataJvStringGrid->item(row, column)->text();
  });
  // The table also emits this for texts and backgrounds set by the program; with FUpdating set
  // those are skipped.
  connect(EEPROMDataJvStringGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!FUpdating) CellCommitted(item->row(), item->column(), item->text());
  });
  connect(EEPROMDataJvStringGrid, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int column) { CellDoubleClicked(row, column); });
  connect(EEPROMDataJvStringGrid, &QTableWidget::cellEntered, this,
          [this](int row, int column) { CellEntered(row, column); });

  // Start without a device: "Custom", size 0, no grid.
  FImage->Interactive = false;
  // Ends in DeviceChanged(false), so the start neither asks nor warns; the choice of Custom gives
  // size zero and hides the grid.
  FillDeviceList();
  // These two indexes are what ResizeGrid goes back to when the user refuses a change.
  FGridSizeIndex = EEPROMSizeComboBox->currentIndex();
  FDeviceIndex = DeviceComboBox->currentIndex();
  FImage->Interactive = true;
  // A value other than zero makes CloseQuery pass without a question.
  FImage->FileFlags = 7;
}

TfrmEeprom::~TfrmEeprom() = default;

// Replaces any earlier handler, since disconnect() drops all connections made to the button's
// signals. An empty handler leaves the button disabled.
void TfrmEeprom::SetHelpHandler(std::function<void()> handler) {
  EEPROMEditorHelpButton->disconnect();
  EEPROMEditorHelpButton->setEnabled(static_cast<bool>(handler));
  if (handler) connect(EEPROMEditorHelpButton, &QPushButton::clicked, this, [handler] { handler(); });
}

// The text ': ' stands for no message; the colour tells errors from ordinary text.
void TfrmEeprom::SetStatus(const QString& text, bool error) {
  FStatusError = error;
  StatusLabel->setText(text);
  StatusLabel->setStyleSheet(error ? "color: red" : "color: black");
}

QString TfrmEeprom::StatusText() const { return StatusLabel->text(); }

// Custom must come first, because index 0 is treated as the device without a definition file.
// Filling the box by code emits no activated signal, so DeviceChanged is called directly.
void TfrmEeprom::FillDeviceList() {
  DeviceComboBox->clear();
  DeviceComboBox->addItem("Custom");
  for (const std::string& name : DeviceNamesIn(QStringToFileName(FDefsFolder))) DeviceComboBox->addItem(Q(name));
  DeviceComboBox->setCurrentIndex(0);
  DeviceChanged(false);
}

void TfrmEeprom::SetFileDialogDefaults(const QString& folder, const QString& fileName) {
  FDialogFolder = folder;
  // Only the last extension is removed: main.v2.hex suggests main.v2. SaveWithDialog adds the
  // extension that fits the chosen filter.
  FDialogName = QFileInfo(fileName).completeBaseName();
}

// Finds the name without regard to case. An unknown name changes nothing and returns false; a
// known one is applied without asking, so the present contents may be replaced.
bool TfrmEeprom::SelectDevice(const QString& name) {
  const int i = DeviceComboBox->findText(name, Qt::MatchFixedString);
  if (i < 0) return false;
  DeviceComboBox->setCurrentIndex(i);
  DeviceChanged(false);
  return true;
}

void TfrmEeprom::DeviceChanged(bool ask) {
  EEPROMSizeComboBox->setEnabled(DeviceComboBox->currentIndex() <= 0);
  ApplyDeviceEepromSize(FImage->Interactive, ask && FImage->Interactive);
  // Must come after the call above: ResizeGrid needs the former index to undo a refused change,
  // and by now the box shows the index that was kept.
  FDeviceIndex = DeviceComboBox->currentIndex();
}

// Takes the address range and size from the device's definition file and sizes the grid to match.
// warn controls the messages and ask the question in ResizeGrid. The old range is saved first,
// because ResizeGrid restores it when the user says No.
void TfrmEeprom::ApplyDeviceEepromSize(bool warn, bool ask) {
  FSavedMinAddr = FImage->MinAddr;
  FSavedMaxAddr = FImage->MaxAddr;
  const QString item = DeviceComboBox->currentText();
  if (item == "Custom") {
    FImage->Device = "Custom";
    EEPROMSizeComboBox->setCurrentIndex(0);
    FImage->MinAddr = 0;
    // A last address below the first marks an empty range; a definition without a valid range gets
    // the same pair.
    FImage->MaxAddr = -1;
    ResizeGrid(ask);
    return;
  }
  const QString file = FDefsFolder + item + ".qlk";
  const TDeviceEeprom device = ReadDeviceEeprom(QStringToFileName(file));
  if (!device.Found) {
    if (warn) FPrompts->Warning("Definition file for " + QStringToAnsi(item) + " MCU was not found.");
    return;
  }
  FImage->Device = QStringToAnsi(item);
  FImage->MinAddr = device.Valid ? device.MinAddr : 0;
  FImage->MaxAddr = device.Valid ? device.MaxAddr : -1;
  const std::string name = QStringToFileName(QFileInfo(file).fileName());
  const int64_t size = device.Size();
  if (size < 0) {
    if (warn)
      FPrompts->Warning(QStringToAnsi(item) +
                        " MCU does not have eeprom or EEPROM section is corrupted (missing) in it's definition file ('" +
                        name + "').\r\nEeprom size will be set to zero.");
    EEPROMSizeComboBox->setCurrentIndex(0);
  } else {
    const int index = EepromSizeIndex(size);
    // Index 0 is the size zero, so only 1 and above is a usable match. Any other result falls back
    // to size zero, with a warning if warn is set.
    if (index >= 1) {
      EEPROMSizeComboBox->setCurrentIndex(index);
    } else {
      if (warn)
        FPrompts->Warning("SetEepromSize pragma in '" + name +
                          "' file contains unsupported eeprom size. Eeprom size will be set to zero.");
      EEPROMSizeComboBox->setCurrentIndex(0);
    }
  }
  ResizeGrid(ask);
}

// An empty selection has index -1 and is read as the first entry, size zero.
int TfrmEeprom::SizeFromBox() const { return EepromSizes()[size_t(std::max(EEPROMSizeComboBox->currentIndex(), 0))]; }

// Applies the size shown in the size box. The question is asked only when a grid is already shown
// (FGridSizeIndex not 0), so the first choice of a size goes through at once. After No, both boxes
// and the address range return to their former values.
void TfrmEeprom::ResizeGrid(bool ask) {
  if (ask && FGridSizeIndex != 0 &&
      !FPrompts->YesNo("Grid properties are about to change. All inputs will be cleared.\r\nDo you want to "
                       "continue?\r\nNote: To save your work, click No and go to Save file dialog.")) {
    EEPROMSizeComboBox->setCurrentIndex(FGridSizeIndex);
    DeviceComboBox->setCurrentIndex(FDeviceIndex);
    FImage->MinAddr = FSavedMinAddr;
    FImage->MaxAddr = FSavedMaxAddr;
    // The device's name goes back with it (it decides the HEX layout).
    FImage->Device = QStringToAnsi(DeviceComboBox->currentText());
    return;
  }
  const int size = SizeFromBox();
  if (size == 0) {
    EEPROMDataGroupBox->hide();
    // Index 0 records that no grid is shown, so the next size is taken without the question.
    FGridSizeIndex = 0;
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The image comes first: the table takes its number of rows from Rows(), and the cells are read
  // from the rebuilt image.
  FImage->Rebuild(size);
  FGridSizeIndex = EEPROMSizeComboBox->currentIndex();
  FUpdating = true;
  EEPROMDataJvStringGrid->setRowCount(FImage->Rows());
  QStringList labels;
  // Each label is the address of the row's first byte: table row 17 gives 17 * 16 = 272, shown as
  // 0110.
  for (int r = 0; r < FImage->Rows(); ++r) labels << QString("%1").arg(r * 16, 4, 16, QChar('0')).toUpper();
  EEPROMDataJvStringGrid->setVerticalHeaderLabels(labels);
  FUpdating = false;
  RefreshGrid();
  EEPROMDataGroupBox->show();
  QApplication::restoreOverrideCursor();
}

// activated also comes when the same entry is picked again; the test keeps the inputs from being
// cleared for nothing.
void TfrmEeprom::SizeChanged() {
  if (EEPROMSizeComboBox->currentIndex() != FGridSizeIndex) ResizeGrid(true);
}

void TfrmEeprom::RefreshGrid() {
  for (int row = 1; row <= FImage->Rows(); ++row) RefreshRow(row);
}

// Copies one image row, counted from 1, into the table. A row outside the table is ignored, so
// callers may pass a range computed from an input's address.
void TfrmEeprom::RefreshRow(int row) {
  const int r = row - 1;
  if (r < 0 || r >= EEPROMDataJvStringGrid->rowCount()) return;
  // The old state is put back at the end, so a call made inside a guarded section does not end the
  // guard early.
  const bool updating = FUpdating;
  FUpdating = true;
  for (int c = 0; c < 17; ++c) {
    QTableWidgetItem* item = EEPROMDataJvStringGrid->item(r, c);
    // Items are made on first use, so a table that has just grown needs no separate filling.
    if (item == nullptr) {
      item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      EEPROMDataJvStringGrid->setItem(r, c, item);
    }
    const int address = r * 16 + c;
    // Cells past the end of the image stay blank. In column 16 the computed address is not used;
    // the text comes from the whole row.
    const QString text = c < 16 ? (address < FImage->Size() ? Q(FImage->CellText(address)) : QString())
                                : Q(FImage->RowText(row));
    if (item->text() != text) item->setText(text);
  }
  PaintRow(row);
  FUpdating = updating;
}

// Gives a row its striped background and colours the bytes of an input that is highlighted by a
// right click or hovered by the mouse. Setting a background also emits itemChanged, so the guard
// is needed here as well.
void TfrmEeprom::PaintRow(int row) {
  const int r = row - 1;
  const QColor rowColour = row % 2 == 1 ? QColor(236, 237, 240) : QColor(226, 226, 239);
  const bool updating = FUpdating;
  FUpdating = true;
  for (int c = 0; c < 17; ++c) {
    QTableWidgetItem* item = EEPROMDataJvStringGrid->item(r, c);
    // item() also returns null for a row outside the table, so no range check is needed.
    if (item == nullptr) continue;
    QColor colour = rowColour;
    if (c < 16) {
      const TEepromInput* input = FImage->InputAt(r * 16 + c);
      if (input != nullptr && (input->Highlighted || input->Hovered) && TypeColor(input->InputType).isValid())
        colour = TypeColor(input->InputType);
    }
    if (item->background().color() != colour) item->setBackground(colour);
  }
  FUpdating = updating;
}

bool TfrmEeprom::CheckFill() {
  const bool ok = IsHexText(QStringToAnsi(EEPROMFillValueEditBox->text()));
  EEPROMFillValueEditBox->setStyleSheet(ok ? QString() : "color: red");
  if (ok)
    SetStatus(": ", false);
  else
    SetStatus(": Invalid data input. Not a valid hexadecimal number.", true);
  return ok;
}

// Inputs are cleared before the fill, because they describe bytes that are about to be
// overwritten.
void TfrmEeprom::FillClicked() {
  if (!CheckFill()) return;
  FImage->ClearInputs();
  FImage->Fill(static_cast<uint8_t>(EEPROMFillValueEditBox->text().toUInt(nullptr, 16)));
  RefreshGrid();
  SetStatus(": ", false);
}

// The grid is redrawn from whatever the image holds after the load; no result is passed back.
void TfrmEeprom::LoadIntelHexFile(const QString& file) {
  FImage->LoadIntelHexFile(QStringToFileName(file));
  RefreshGrid();
}

void TfrmEeprom::LoadEedFileDispatcher(const QString& file) {
  FImage->LoadEedFileDispatcher(QStringToFileName(file));
  RefreshGrid();
}

// Picks the loader by the file's extension, not by the filter chosen in the dialog. FileDialog,
// when set, replaces the Qt dialog.
void TfrmEeprom::LoadClicked() {
  int filter = 1;
  QString file;
  if (FileDialog) {
    file = FileDialog(false, filter);
  } else {
    QString selected = "Intel HEX (*.ihex *.hex)";
    file = QFileDialog::getOpenFileName(
        this, QString(), FDialogFolder,
        "Eeprom Dump (*.eed);;Intel HEX (*.ihex *.hex);;Text (Tab delimited) (*.txt);;All Files (*)", &selected);
    if (file.isNull()) return;
  }
  // A null name means cancelled and ends quietly; an empty name that is not null gets a warning.
  if (file.isNull()) return;
  if (file.isEmpty()) {
    FPrompts->Warning("Empty file name.");
    return;
  }
  if (!platform::FileNameExists(file)) {
    FPrompts->Warning("No such file was found.");
    return;
  }
  const QString ext = QFileInfo(file).suffix().toLower();
  if (ext == "eed")
    LoadEedFileDispatcher(file);
  else if (ext == "hex" || ext == "ihex")
    LoadIntelHexFile(file);
  else if (ext == "txt") {
    FImage->LoadTxtFile(QStringToFileName(file));
    RefreshGrid();
  } else {
    FPrompts->Warning("Unknown file format.");
  }
}

// Asks for a name and writes the format its extension names. False covers a cancelled dialog, a
// refused overwrite, an unknown format and a failed save, and CloseQuery then keeps the window
// open.
bool TfrmEeprom::SaveWithDialog() {
  int filter = 1;
  QString file;
  if (FileDialog) {
    file = FileDialog(true, filter);
  } else {
    const QStringList filters = {"EEPROM Dump (*.eed)", "Intel HEX (*.ihex *.hex)", "Text (Tab delimited) (*.txt)",
                                 "All Files (*)"};
    QString selected = filters[1];
    // The dialog's own overwrite question is off, because an extension may still be added; the
    // final name is tested below.
    file = QFileDialog::getSaveFileName(this, QString(), QDir(FDialogFolder).filePath(FDialogName),
                                        filters.join(";;"), &selected, QFileDialog::DontConfirmOverwrite);
    // A filter that is not in the list gives -1 and is taken as the first one.
    filter = std::max<int>(0, int(filters.indexOf(selected)));
  }
  if (file.isNull()) return false;
  if (file.isEmpty()) {
    FPrompts->Warning("Empty file name.");
    return false;
  }
  QString ext = QFileInfo(file).suffix().toLower();
  // A name without an extension gets the one of the filter: dump with filter 1 becomes dump.ihex.
  // With All Files nothing is added, and the save ends in the unknown format warning.
  if (ext.isEmpty()) {
    static const char* defaults[] = {"eed", "ihex", "txt", ""};
    ext = defaults[std::min(std::max(filter, 0), 3)];
    if (!ext.isEmpty()) file += "." + ext;
  }
  if (platform::FileNameExists(file) &&
      !FPrompts->OkCancel("File " + QStringToFileName(file) + " already exists.\r\nOverwrite existing file?"))
    return false;
  const std::string name = QStringToFileName(file);
  if (ext == "eed") return FImage->SaveToEedFile(name);
  if (ext == "hex" || ext == "ihex") return FImage->SaveToIntelHexFile(name);
  if (ext == "txt") return FImage->SaveToTxtFile(name);
  FPrompts->Warning("Unknown file format: ." + QStringToFileName(ext) + ".");
  return false;
}

// True means that the window may close. No discards the changes and closes; Yes closes only if
// SaveWithDialog succeeds.
bool TfrmEeprom::CloseQuery() {
  if (FImage->FileFlags != 0) return true;
  if (!FPrompts->YesNo("Do you want to save changes?")) return true;
  return SaveWithDialog();
}

// Shows the page of the chosen format with an empty, focused box. clear() does not emit
// textEdited, so the empty text is not checked and the status is reset by hand.
void TfrmEeprom::FormatChanged() {
  const int format = InputFormatRadioGroup->checkedId();
  ValueGroups->setCurrentIndex(format);
  QLineEdit* box = format == 0 ? EditValueDecEditBox
                   : format == 1 ? EditValueHexEditBox
                   : format == 2 ? EditValueFloatEditBox
                                 : EditValueStringEditBox;
  box->clear();
  box->setFocus();
  SetStatus(": ", false);
}

// Button ids 0, 1 and 2 stand for 1, 2 and 4 bytes.
int TfrmEeprom::DecBytes() const {
  const int id = DecNumberSizeRadioGroup->checkedId();
  return id == 2 ? 4 : id == 1 ? 2 : 1;
}

int TfrmEeprom::HexBytes() const {
  const int id = HexNumberSizeRadioGroup->checkedId();
  return id == 2 ? 4 : id == 1 ? 2 : 1;
}

// Returns the error message for a box, or an empty string when its text is valid. The address is
// checked by the image object, the others by static functions that need only the text and the
// options. A box not named here is treated as the string box.
std::string TfrmEeprom::CheckText(QLineEdit* box) const {
  const std::string text = QStringToAnsi(box->text());
  if (box == EEPROMAddressEditBox) return FImage->CheckAddress(text);
  if (box == EditValueDecEditBox) return TEepromImage::CheckDec(text, EditValueDecSignedCheckBox->isChecked(), DecBytes());
  if (box == EditValueHexEditBox) return TEepromImage::CheckHex(text, HexBytes());
  if (box == EditValueFloatEditBox) return TEepromImage::CheckFloat(text);
  return TEepromImage::CheckString(text, HexStringCheckBox->isChecked());
}

// Marks the box and the status line from CheckText. The status line is shared, so it tells only of
// the box checked last.
bool TfrmEeprom::CheckBox(QLineEdit* box) {
  const std::string error = CheckText(box);
  box->setStyleSheet(error.empty() ? QString() : "color: red");
  if (error.empty())
    SetStatus(": ", false);
  else
    SetStatus(Q(error), true);
  return error.empty();
}

// Checks the address and the value, then hands both to the image's Put method for the chosen
// format. The grid and the address box change only after a successful put.
void TfrmEeprom::ApplyValue() {
  const int format = InputFormatRadioGroup->checkedId();
  QLineEdit* box = format == 0 ? EditValueDecEditBox
                   : format == 1 ? EditValueHexEditBox
                   : format == 2 ? EditValueFloatEditBox
                                 : EditValueStringEditBox;
  // The address goes first, and a bad one ends the test, so its message is not replaced by a
  // result for the value.
  if (!CheckBox(EEPROMAddressEditBox) || !CheckBox(box)) return;
  // Not const, because the put may move it on to the next free address; the new text goes back
  // into the address box below.
  std::string address = QStringToAnsi(EEPROMAddressEditBox->text());
  const std::string value = QStringToAnsi(box->text());
  const bool autoInc = EEPROMAddressAutoIncCheckBox->isChecked();
  std::string status;
  switch (format) {
    case 0: status = FImage->PutDec(address, value, EditValueDecSignedCheckBox->isChecked(), DecBytes(), autoInc); break;
    case 1: status = FImage->PutHex(address, value, HexBytes(), autoInc); break;
    case 2: status = FImage->PutFloat(address, value, FloatFormatRadioGroup->checkedId() == 0, autoInc); break;
    default: status = FImage->PutString(address, value, HexStringCheckBox->isChecked(), autoInc); break;
  }
  // The Put methods answer with ': ' for success; any other text is an error to show.
  SetStatus(Q(status), status != ": ");
  if (status != ": ") return;
  EEPROMAddressEditBox->setText(Q(address));
  // Only the rows of the new input change.
  const TEepromInput& input = *FImage->Inputs().back();
  // An input at address 14 with length 4 covers bytes 14 to 17: 14 / 16 + 1 = 1 and 17 / 16 + 1 =
  // 2, so rows 1 and 2 are redrawn. A length of 0 counts as 1, otherwise the last row could come
  // before the first.
  for (int row = input.Address / 16 + 1; row <= (input.Address + std::max<int>(input.Length, 1) - 1) / 16 + 1; ++row)
    RefreshRow(row);
}

// Takes over a text the user typed into the table. A byte goes in as a one-byte hexadecimal input;
// the character column is parsed and replaces the row. If the text is not accepted, the cell gets
// its previous text back.
void TfrmEeprom::CellCommitted(int r, int column, const QString& text) {
  const int row = r + 1;
  auto restore = [&] {
    // Without the guard the restored text would arrive here again as a new edit.
    FUpdating = true;
    EEPROMDataJvStringGrid->item(r, column)->setText(FPrevCellText);
    FUpdating = false;
    SetStatus(": Invalid data input. Previous value restored.", true);
  };
  if (column == 16) {
    const TParsedRow parsed = ParseRow(QStringToAnsi(text));
    if (!FImage->ApplyRowText(row, parsed.ResultHex, parsed.LengthState,
                              QStringToAnsi(EEPROMFillValueEditBox->text()))) {
      restore();
      return;
    }
  } else if (IsHexText(QStringToAnsi(text))) {
    // The image takes addresses as hexadecimal text: table row 1, column 10 is byte 26 and gives
    // 001a.
    std::string address = QString("%1").arg(r * 16 + column, 4, 16, QChar('0')).toStdString();
    FImage->PutHex(address, QStringToAnsi(text), 1, false, false);
    SetStatus(": ", false);
  } else {
    restore();
    return;
  }
  // The whole row is redrawn because a changed byte also alters the character column, and the
  // other way round.
  RefreshRow(row);
  // The current cell may stay the same after the edit, so no signal would refresh the remembered
  // text; a later bad entry must go back to this value.
  if (QTableWidgetItem* item = EEPROMDataJvStringGrid->item(r, column)) FPrevCellText = item->text();
}

// On a byte, moves its address into the address box and selects the value to type over; on the
// character column, opens the row editor.
void TfrmEeprom::CellDoubleClicked(int r, int column) {
  if (column < 16) {
    // Table row 2, column 5 gives 2 * 16 + 5 = 37, shown as 0025.
    EEPROMAddressEditBox->setText(QString("%1").arg(r * 16 + column, 4, 16, QChar('0')).toUpper());
    // Each page holds a single line edit, so the first one found is the value box of the current
    // format.
    QLineEdit* box = static_cast<QLineEdit*>(ValueGroups->currentWidget()->findChild<QLineEdit*>());
    if (box) {
      box->setFocus();
      box->selectAll();
      CheckBox(box);
    }
    return;
  }
  QString hex;
  int state = 0;
  const QString text = EEPROMDataJvStringGrid->item(r, column)->text();
  // Nothing changes when no editor is set, the user cancels or the row comes back empty.
  if (!RowEditor || !RowEditor(text, hex, state) || hex.isEmpty()) return;
  if (!FImage->ApplyRowText(r + 1, QStringToAnsi(hex), state, QStringToAnsi(EEPROMFillValueEditBox->text()))) {
    SetStatus(": Invalid data input. Previous value restored.", true);
    return;
  }
  RefreshRow(r + 1);
}

// Moves the hover mark to the input under the mouse. The character column and the leave event both
// use address -1, which stands for no data byte.
void TfrmEeprom::CellEntered(int r, int column) {
  const int address = column < 16 ? r * 16 + column : -1;
  if (address == FHoverAddress) return;
  // The former input is looked up again by address, not kept as a pointer, since the inputs may
  // have been cleared since the last move.
  TEepromInput* previous = FImage->InputAt(FHoverAddress);
  TEepromInput* current = FImage->InputAt(address);
  FHoverAddress = address;
  // While the mouse moves inside one input its colours are already right, so no row is painted.
  if (previous == current) return;
  if (previous != nullptr) previous->Hovered = false;
  if (current != nullptr) current->Hovered = true;
  // Table and image rows differ by one, so the range counts from 1, as PaintRow expects.
  auto rowsOf = [this](const TEepromInput* input, int& first, int& last) {
    first = input->Address / 16 + 1;
    last = (input->Address + std::max<int>(input->Length, 1) - 1) / 16 + 1;
  };
  for (const TEepromInput* input : {previous, current}) {
    if (input == nullptr) continue;
    int first = 0, last = 0;
    rowsOf(input, first, last);
    for (int row = first; row <= last; ++row) PaintRow(row);
  }
  // For the leave event row -1 has no item, so no tool tip is set.
  if (QTableWidgetItem* item = EEPROMDataJvStringGrid->item(r, column))
    item->setToolTip(current != nullptr ? Q(FImage->InputDescription(*current)) : QString());
}

bool TfrmEeprom::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EEPROMDataJvStringGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      // The position is relative to the viewport, which is what indexAt expects.
      const QModelIndex index = EEPROMDataJvStringGrid->indexAt(mouse->position().toPoint());
      if (index.isValid() && index.column() < 16) {
        if (TEepromInput* input = FImage->InputAt(index.row() * 16 + index.column())) {
          // A second right click on the same input removes the highlight again.
          input->Highlighted = !input->Highlighted;
          const int first = input->Address / 16 + 1;
          const int last = (input->Address + std::max<int>(input->Length, 1) - 1) / 16 + 1;
          for (int row = first; row <= last; ++row) PaintRow(row);
        }
      }
      // Right presses end here, even beside the data bytes, so the table does not move its
      // selection or start an edit.
      return true;
    }
  }
  // Ends the hover when the mouse leaves the cells; cellEntered is not emitted for that.
  if (watched == EEPROMDataJvStringGrid->viewport() && event->type() == QEvent::Leave) CellEntered(-1, 16);
  return QWidget::eventFilter(watched, event);
}

void TfrmEeprom::LoadSettings(const platform::TIniFile& ini) {
  // The storage class takes a file it can change, hence the cast; this method only reads.
  platform::TFormStorage storage(const_cast<platform::TIniFile&>(ini), "frmEEPROM\\");
  auto text = [&](QLineEdit* box) {
    // The object name is the key, so renaming an object loses its saved value. A missing entry
    // keeps the present text.
    box->setText(Q(storage.ReadString(QStringToAnsi(box->objectName()), "Text", QStringToAnsi(box->text()))));
  };
  for (QLineEdit* box : {EEPROMFillValueEditBox, EEPROMAddressEditBox, EditValueDecEditBox, EditValueFloatEditBox,
                         EditValueHexEditBox, EditValueStringEditBox})
    text(box);
  for (QCheckBox* box : {EEPROMAddressAutoIncCheckBox, EditValueDecSignedCheckBox, HexStringCheckBox})
    box->setChecked(storage.ReadBool(QStringToAnsi(box->objectName()), "Checked", box->isChecked()));
  auto group = [&](QButtonGroup* g, const char* name) {
    const int i = storage.ReadInteger(name, "ItemIndex", 0);
    // A saved index without a button gives null, and the present choice stays.
    if (QAbstractButton* b = g->button(i)) b->setChecked(true);
  };
  group(DecNumberSizeRadioGroup, "DecNumberSizeRadioGroup");
  group(FloatFormatRadioGroup, "FloatFormatRadioGroup");
  group(HexNumberSizeRadioGroup, "HexNumberSizeRadioGroup");
  group(InputFormatRadioGroup, "InputFormatRadioGroup");
  // setChecked does not emit idClicked, so the visible page must be set here to follow the
  // restored format.
  ValueGroups->setCurrentIndex(InputFormatRadioGroup->checkedId());
  EditValueDecEditBox->setMaxLength(DecBytes() == 1 ? 4 : DecBytes() == 2 ? 6 : 11);
  EditValueHexEditBox->setMaxLength(2 * HexBytes());
  EditValueStringLabel->setText(HexStringCheckBox->isChecked() ? "Hex string:" : "String:");
}

// Writes the same keys that LoadSettings reads, so the two must change together. Device, size and
// contents of the image are not among them.
void TfrmEeprom::SaveSettings(platform::TIniFile& ini) const {
  platform::TFormStorage storage(ini, "frmEEPROM\\");
  for (QLineEdit* box : {EEPROMFillValueEditBox, EEPROMAddressEditBox, EditValueDecEditBox, EditValueFloatEditBox,
                         EditValueHexEditBox, EditValueStringEditBox})
    storage.WriteString(QStringToAnsi(box->objectName()), "Text", QStringToAnsi(box->text()));
  for (QCheckBox* box : {EEPROMAddressAutoIncCheckBox, EditValueDecSignedCheckBox, HexStringCheckBox})
    storage.WriteBool(QStringToAnsi(box->objectName()), "Checked", box->isChecked());
  storage.WriteInteger("DecNumberSizeRadioGroup", "ItemIndex", DecNumberSizeRadioGroup->checkedId());
  storage.WriteInteger("FloatFormatRadioGroup", "ItemIndex", FloatFormatRadioGroup->checkedId());
  storage.WriteInteger("HexNumberSizeRadioGroup", "ItemIndex", HexNumberSizeRadioGroup->checkedId());
  storage.WriteInteger("InputFormatRadioGroup", "ItemIndex", InputFormatRadioGroup->checkedId());
}

// ---- ASCII chart ----

namespace {

// Each code: its symbol in red at the top, its decimal number in grey below.
class TAsciiDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // CellSize measures with this font and NumberFont, and paint draws with them, so a change here
  // also changes the cell size.
  static QFont SymbolFont(QFont f) {
    f.setBold(true);
    f.setPointSize(10);
    return f;
  }
  static QFont NumberFont(QFont f) {
    f.setBold(false);
    f.setPointSize(7);
    return f;
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The code comes from the position: row 4, column 1 is 4 * 16 + 1 = 65. The items themselves
    // hold no text.
    const int code = index.row() * 16 + index.column();
    painter->save();
    // Codes 32 to 127 get a blue ground, the others a white one.
    painter->fillRect(option.rect, code >= 32 && code <= 127 ? QColor(205, 222, 254) : QColor(Qt::white));
    // The base class does not paint here, so the selection is laid over the ground as a
    // translucent grey and the text goes on top.
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, QColor(0, 0, 0, 40));
    painter->setFont(SymbolFont(option.font));
    painter->setPen(Qt::red);
    painter->drawText(option.rect.adjusted(0, 1, 0, 0), Qt::AlignHCenter | Qt::AlignTop, Q(AsciiSymbol(code)));
    painter->setFont(NumberFont(option.font));
    painter->setPen(QColor(128, 128, 128));
    painter->drawText(option.rect.adjusted(0, 0, 0, -1), Qt::AlignHCenter | Qt::AlignBottom, QString::number(code));
    painter->restore();
  }
};

}  // namespace

// Finds one size that fits all 256 symbols: the widest symbol or the number 255, plus 8 pixels,
// and the height of both lines plus 4. The result is never below 30 by 35.
QSize TfrmAscii::CellSize(const QFont& font) {
  const QFontMetrics symbol(TAsciiDelegate::SymbolFont(font)), number(TAsciiDelegate::NumberFont(font));
  int width = number.horizontalAdvance("255");
  for (int code = 0; code < 256; ++code) width = std::max(width, symbol.horizontalAdvance(Q(AsciiSymbol(code))));
  return {std::max(30, width + 8), std::max(35, symbol.height() + number.height() + 4)};
}

TfrmAscii::TfrmAscii(QWidget* parent) : QWidget(parent) {
  setObjectName("frmAscii");
  setWindowTitle("ASCII Chart");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  JvStringGrid1 = new QTableWidget(16, 16, this);
  JvStringGrid1->setObjectName("JvStringGrid1");
  QStringList digits;
  for (int i = 0; i < 16; ++i) digits << QString::number(i, 16).toUpper();
  JvStringGrid1->setHorizontalHeaderLabels(digits);
  JvStringGrid1->setVerticalHeaderLabels(digits);
  // Every cell holds the widest name ("NUL", "SPC") and the number below it.
  const QSize cell = CellSize(JvStringGrid1->font());
  // Lowers the header's minimum, so that the measured cell size is used as it is and the style
  // cannot enlarge it.
  JvStringGrid1->horizontalHeader()->setMinimumSectionSize(1);
  JvStringGrid1->horizontalHeader()->setDefaultSectionSize(cell.width());
  JvStringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  JvStringGrid1->verticalHeader()->setMinimumSectionSize(1);
  JvStringGrid1->verticalHeader()->setDefaultSectionSize(cell.height());
  JvStringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  JvStringGrid1->setStyleSheet(
      "QHeaderView::section { background: rgb(218,218,218); font-weight: bold; font-family: Tahoma; }");
  JvStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  JvStringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  JvStringGrid1->setItemDelegate(new TAsciiDelegate(JvStringGrid1));
  JvStringGrid1->setMouseTracking(true);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      auto* item = new QTableWidgetItem;
      // The item exists for its tool tip; the delegate draws the cell.
      item->setToolTip(Q(AsciiHint(r * 16 + c)));
      JvStringGrid1->setItem(r, c, item);
    }
  lay->addWidget(JvStringGrid1);
  PopupMenu = new QMenu(this);
  const char* captions[] = {"Copy CHR", "Copy DEC", "Copy HEX", "Copy BIN"};
  // The position of the caption is the form number that AsciiCopyText receives, so the captions
  // must keep their order.
  for (int form = 0; form < 4; ++form)
    PopupMenu->addAction(captions[form], this, [this, form] {
      CopyCodeToClipboard(form, JvStringGrid1->currentRow(), JvStringGrid1->currentColumn());
    });
  JvStringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(JvStringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = JvStringGrid1->indexAt(at);
    if (!index.isValid()) return;  // beside or below the cells: nothing changes
    // The menu actions read the current cell, so it must be the clicked one before the menu opens.
    JvStringGrid1->setCurrentCell(index.row(), index.column());
    // For a table the signal gives the position in the viewport, so it is mapped from there.
    PopupMenu->popup(JvStringGrid1->viewport()->mapToGlobal(at));
  });
}

void TfrmAscii::CopyCodeToClipboard(int form, int row, int column) {
  // Row and column are -1 when no cell is current; the clipboard then keeps its contents.
  if (row < 0 || column < 0) return;
  QApplication::clipboard()->setText(Q(AsciiCopyText(row * 16 + column, form)));
}

}  // namespace qb::ide::tools
