// The EEPROM window, its row editor and the ASCII chart on the offscreen
// platform, driven through their controls; messages and questions are
// scripted.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "ide/debugger-tools/eeprom_window.h"
#include "platform/ini.h"
#include "platform/qt/qt_file_names.h"
#include "tests/ide_eeprom/eeprom_fixture.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_eeprom_window {
namespace {

using qb::test::ReadAll;
using qb::test::WriteAll;

// A definitions folder: 1024 bytes, an unsupported 1000, no EEPROM, 256.
std::filesystem::path Defs(const std::string& folder = "") {
  const auto dir = qb::test::ScratchFolder("defs") / folder;
  // MAX_ADDR is inclusive, so 0 to 1023 makes 1024 bytes, and 999 in the next file makes the
  // unsupported 1000.
  WriteAll(dir / "Chip1k.qlk", "<MCU><EEPROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>1023</MAX_ADDR></EEPROM></MCU>");
  WriteAll(dir / "Chip999.qlk", "<MCU><EEPROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>999</MAX_ADDR></EEPROM></MCU>");
  WriteAll(dir / "NoEeprom.qlk", "<MCU></MCU>");
  // The $ prefix marks hexadecimal: $FF is 255, which gives 256 bytes.
  WriteAll(dir / "Small.qlk", "<MCU><EEPROM><MIN_ADDR>$0</MIN_ADDR><MAX_ADDR>$FF</MAX_ADDR></EEPROM></MCU>");
  return dir;
}

// Qt emits activated only for a user's choice, not for setCurrentIndex, so the helper emits it
// itself. The ASSERT leaves only this helper when the text is missing; the calling test goes on.
void Choose(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  box->setCurrentIndex(i);
  emit box->activated(i);
}

// The view commits an editor's text through a queued call and deletes the
// editor later: both are done before the test reads the grid.
void Settle() {
  // The order matters: the queued commit needs its editor, so that runs first and the deletion
  // follows. An editor left behind could be found by the next findChild in place of the new one.
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Looks for a part of the text in all messages gathered so far. Messages pile up, so a test clears
// them first when an older one could match.
bool Asked(TScriptedPrompts& p, const std::string& part) {
  for (const std::string& m : p.Messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

// Prompts stands before Form because Form keeps using its address: members are built in this order
// and destroyed in reverse.
struct Window {
  TScriptedPrompts Prompts;
  TfrmEeprom Form{&Prompts};
  explicit Window(const std::filesystem::path& defs) {
    // The folder must be set, with its closing slash, before the device list is filled from it.
    // Showing the form matters too, since isVisible is false for children of a hidden window.
    Form.FDefsFolder = QString::fromStdString(defs.string() + "/");
    Form.FillDeviceList();
    Form.show();
  }
  QTableWidget* Grid() { return Form.EEPROMDataJvStringGrid; }
  // Sixteen cells make a row, so address 255 is row 15, column 15. The item exists only once a
  // size has built the grid.
  QString Cell(int address) { return Grid()->item(address / 16, address % 16)->text(); }
};

TEST(EepromWindow, DevicesAndSizesBuildTheGrid) {
  Window w(Defs());
  EXPECT_EQ(w.Form.DeviceComboBox->itemText(0), "Custom");
  // Custom and the four description files; a device without EEPROM is listed as well.
  EXPECT_EQ(w.Form.DeviceComboBox->count(), 5);
  EXPECT_FALSE(w.Form.EEPROMDataGroupBox->isVisible()) << "Custom starts with size 0";

  Choose(w.Form.EEPROMSizeComboBox, "256");
  EXPECT_TRUE(w.Prompts.Messages.empty()) << "no grid yet: no question";
  EXPECT_TRUE(w.Form.EEPROMDataGroupBox->isVisible());
  EXPECT_EQ(w.Grid()->rowCount(), 16);
  EXPECT_EQ(w.Cell(255), "FF");
  // A row header is the address of the row's first cell, here 1 * 16 = 0x10.
  EXPECT_EQ(w.Grid()->verticalHeaderItem(1)->text(), "0010");

  // A device of 1024 bytes asks first; No keeps device, size and range.
  w.Prompts.Answers = {false};
  Choose(w.Form.DeviceComboBox, "Chip1k");
  EXPECT_TRUE(Asked(w.Prompts, "Grid properties are about to change."));
  EXPECT_EQ(w.Form.DeviceComboBox->currentText(), "Custom");
  EXPECT_EQ(w.Form.EEPROMSizeComboBox->currentText(), "256");
  // Custom has no address range, and the refused device must not leave its 1023 behind.
  EXPECT_EQ(w.Form.Image().MaxAddr, -1);
  w.Prompts.Answers = {true};
  Choose(w.Form.DeviceComboBox, "Chip1k");
  // 1024 bytes at 16 a row make 64 rows.
  EXPECT_EQ(w.Grid()->rowCount(), 64);
  EXPECT_EQ(w.Form.EEPROMSizeComboBox->currentText(), "1024");
  EXPECT_FALSE(w.Form.EEPROMSizeComboBox->isEnabled()) << "a device fixes the size";

  w.Prompts.Messages.clear();
  Choose(w.Form.DeviceComboBox, "Chip999");
  EXPECT_TRUE(Asked(w.Prompts, "SetEepromSize pragma in 'Chip999.qlk' file contains unsupported eeprom size."));
  EXPECT_FALSE(w.Form.EEPROMDataGroupBox->isVisible());
  Choose(w.Form.DeviceComboBox, "NoEeprom");
  EXPECT_TRUE(Asked(w.Prompts, "NoEeprom MCU does not have eeprom"));
}

TEST(EepromWindow, TypedInputsFromThePanel) {
  Window w(Defs());
  Choose(w.Form.EEPROMSizeComboBox, "256");
  w.Form.InputFormatRadioGroup->button(1)->click();  // Hex
  w.Form.HexNumberSizeRadioGroup->button(1)->click();  // Word
  w.Form.EEPROMAddressEditBox->setText("0010");
  // The word 1234 is stored low byte first, 34 at 0x10 and 12 at 0x11, and the address then moves
  // on by two.
  QTest::keyClicks(w.Form.EditValueHexEditBox, "1234");
  QTest::keyClick(w.Form.EditValueHexEditBox, Qt::Key_Return);
  // A status of just the colon and blank means that no error is shown.
  EXPECT_EQ(w.Form.StatusText(), ": ");
  EXPECT_EQ(w.Cell(0x10) + w.Cell(0x11), "3412");
  EXPECT_EQ(w.Form.EEPROMAddressEditBox->text(), "0012") << "AutoInc";

  // A word at 00FE fills the last two cells of 256. That input is valid and moves the address to
  // 0100, one past the end, so only the second click fails.
  w.Form.EEPROMAddressEditBox->setText("00FE");
  w.Form.EditValueHexEditBox->setText("1");
  w.Form.EditValueHexEditButton->click();
  EXPECT_EQ(w.Form.EEPROMAddressEditBox->text(), "0100");
  w.Form.EditValueHexEditButton->click();
  EXPECT_EQ(w.Form.StatusText(), ": Invalid address input. Address is out of range.");

  w.Form.InputFormatRadioGroup->button(0)->click();  // Dec
  w.Form.EditValueDecSignedCheckBox->click();
  w.Form.EEPROMAddressEditBox->setText("0000");
  // A signed byte ends at 127, so 128 is refused while it is being typed, with no Return needed.
  QTest::keyClicks(w.Form.EditValueDecEditBox, "128");
  EXPECT_EQ(w.Form.StatusText(), ": Invalid data input. Data is out of range.");
  EXPECT_EQ(w.Form.EditValueDecEditBox->styleSheet(), "color: red");

  // The input's cells light up while marked; a right click unmarks them all.
  const QColor hexColour(0, 128, 128);
  // Row 1, column 0 is address 0x10, the first byte of the word entered above; switching to Dec
  // did not remove its mark.
  EXPECT_EQ(w.Grid()->item(1, 0)->background().color(), hexColour);
  // visualItemRect answers in viewport coordinates, so the click has to go to the viewport and not
  // to the table. It hits only the second byte of the word, yet both must lose the mark.
  const QRect cell = w.Grid()->visualItemRect(w.Grid()->item(1, 1));
  QTest::mouseClick(w.Grid()->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
  EXPECT_NE(w.Grid()->item(1, 0)->background().color(), hexColour);
  EXPECT_NE(w.Grid()->item(1, 1)->background().color(), hexColour);
}

TEST(EepromWindow, CellEditsAndRowTexts) {
  Window w(Defs());
  Choose(w.Form.EEPROMSizeComboBox, "256");
  QTableWidget* grid = w.Grid();
  grid->setFocus();
  grid->setCurrentCell(0, 3);
  QTest::keyClicks(grid, "a");  // starts editing; the editor shows A
  // The editor is a child of the grid only while a cell is edited, so it has to be looked up again
  // for each edit.
  QLineEdit* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "A");
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  // A single digit is padded to two. The cell text and the image's byte are checked separately
  // because both must follow the edit.
  EXPECT_EQ(w.Cell(3), "0A");
  EXPECT_EQ(w.Form.Image().Byte(3), 0x0A);

  // Emptied: the previous text comes back.
  grid->setCurrentCell(0, 4);
  // F2 opens the editor without typing anything, so the clear below empties the cell's own text.
  QTest::keyClick(grid, Qt::Key_F2);
  editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->clear();
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(w.Cell(4), "FF");
  EXPECT_EQ(w.Form.StatusText(), ": Invalid data input. Previous value restored.");

  // The row editor, scripted: "A<CR>B" for row 2, padded after Yes.
  w.Form.RowEditor = [](const QString& text, QString& hex, int& state) {
    // An untouched row of FF bytes reaches the row editor as characters of code U+00FF.
    EXPECT_EQ(text.left(4), "\u00FF\u00FF\u00FF\u00FF");
    hex = "410D42";
    // State 2 is also what the real dialog reports for a row of three symbols, as the
    // RowEditorDialog test shows.
    state = 2;
    return true;
  };
  w.Prompts.Answers = {true};
  // Column 16 follows the sixteen byte columns and holds the row's text; row 1 covers addresses 16
  // to 31.
  emit grid->cellDoubleClicked(1, 16);
  EXPECT_TRUE(Asked(w.Prompts, "Input string has less than 16 symbols."));
  // Three bytes come from the editor, and the rest of the row is filled with FF after the Yes.
  EXPECT_EQ(w.Cell(16) + w.Cell(17) + w.Cell(18) + w.Cell(19), "410D42FF");
  EXPECT_EQ(grid->item(1, 16)->text().left(6), "A<CR>B");
}

TEST(EepromWindow, SaveQuestionAndFileForms) {
  Window w(Defs());
  // Sixteen bytes fit one data record, which keeps the expected file short.
  Choose(w.Form.EEPROMSizeComboBox, "16");
  const auto dir = qb::test::ScratchFolder("save");
  w.Form.EEPROMFillValueEditBox->setText("5");
  w.Form.EEPROMFillValueButton->click();
  EXPECT_EQ(w.Cell(15), "05");

  // Closing after the fill asks; saving without extension under the HEX
  // filter writes ".ihex"; afterwards closing does not ask.
  w.Form.FileDialog = [&](bool save, int& filter) {
    EXPECT_TRUE(save);
    filter = 1;
    return QString::fromStdString((dir / "data").string());
  };
  // The answers are used up in the order of the questions, so swapping them would refuse the save.
  w.Prompts.Answers = {true, false};  // save changes: Yes; use in project: No
  EXPECT_TRUE(w.Form.CloseQuery());
  EXPECT_TRUE(Asked(w.Prompts, "Do you want to save changes?"));
  // An address record, one data record and the end record. The data checksum adds the length 0x10
  // and sixteen times 05, which is 0x50, to 0x60; its two's complement is A0.
  EXPECT_EQ(ReadAll(dir / "data.ihex"),
            ":020000040000FA\r\n:1000000005050505050505050505050505050505A0\r\n:00000001FF\r\n");
  // Emptied so that the check below sees only what the second close asks.
  w.Prompts.Messages.clear();
  EXPECT_TRUE(w.Form.CloseQuery());
  EXPECT_TRUE(w.Prompts.Messages.empty());

  // Loading through the button by extension.
  WriteAll(dir / "in.txt", "01\t02\r\n");
  // This dialog leaves the filter alone, so the extension of the name has to decide how the file
  // is read.
  w.Form.FileDialog = [&](bool, int&) { return QString::fromStdString((dir / "in.txt").string()); };
  w.Form.EEPROMFileLoadButton->click();
  EXPECT_EQ(w.Cell(0) + w.Cell(1), "0102");
  // No in.bin was written to the folder, so this load has to end in the message.
  w.Form.FileDialog = [&](bool, int&) { return QString::fromStdString((dir / "in.bin").string()); };
  w.Form.EEPROMFileLoadButton->click();
  EXPECT_TRUE(Asked(w.Prompts, "No such file was found."));
}

// Folders whose names hold letters beyond ASCII: the device descriptions
// are found, an .eed file is saved and opened again, and the messages name
// the file as it is.
TEST(EepromWindow, FilesInAFolderBeyondAscii) {
  const std::string wide = "\xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü" in UTF-8
  Window w(Defs("Defs " + wide));
  Choose(w.Form.DeviceComboBox, "Chip1k");
  // The size can come only from the description, so this shows that the file was found in the
  // folder with the wide name.
  EXPECT_EQ(w.Form.EEPROMSizeComboBox->currentText(), "1024");
  EXPECT_TRUE(w.Prompts.Messages.empty());
  const auto dir = qb::test::ScratchFolder("files") / ("Proj " + wide);
  // The save writes straight into this folder, so it has to exist first.
  std::filesystem::create_directories(dir);
  w.Form.InputFormatRadioGroup->button(1)->click();  // Hex
  w.Form.EEPROMAddressEditBox->setText("0020");
  w.Form.EditValueHexEditBox->setText("A5");
  w.Form.EditValueHexEditButton->click();
  ASSERT_EQ(w.Cell(0x20), "A5");

  const std::filesystem::path eed = dir / ("data " + wide + ".eed");
  w.Form.FileDialog = [&](bool, int& filter) {
    filter = 0;
    return QString::fromUtf8(eed.c_str());
  };
  w.Form.EEPROMFileSaveButton->click();
  ASSERT_TRUE(std::filesystem::exists(eed));
  EXPECT_EQ(ReadAll(eed).substr(0, 8), "00200001") << ReadAll(eed);  // address 0x20, one byte
  // Saved again: the question names the file as it is.
  w.Prompts.Answers = {false};
  w.Form.EEPROMFileSaveButton->click();
  // The prompts record a question with Q: in front of its text.
  EXPECT_EQ(w.Prompts.Messages.back(), "Q:File " + eed.string() + " already exists.\r\nOverwrite existing file?");
  // Another window opens the file the dialog names and shows the byte.
  const auto opensAgain = [&wide](const std::function<QString(bool, int&)>& dialog) {
    // A new window has its own grid and its own prompts, so A5 at 0x20 can come only from the
    // file, and an error while loading would show in its messages.
    Window other(Defs("Defs " + wide));
    Choose(other.Form.DeviceComboBox, "Chip1k");
    other.Form.FileDialog = dialog;
    other.Form.EEPROMFileLoadButton->click();
    EXPECT_EQ(other.Cell(0x20), "A5");
    // front() is evaluated only when the expectation fails, and then the list is not empty.
    EXPECT_TRUE(other.Prompts.Messages.empty()) << other.Prompts.Messages.front();
  };
  opensAgain(w.Form.FileDialog);
  // A name that is not UTF-8 is seen as well: saved over only after the
  // question, and opened again.
  const std::filesystem::path latin = dir / "caf\xE9.eed";
  w.Form.FileDialog = [&](bool, int& filter) {
    filter = 0;
    // QString::fromUtf8 would replace the invalid byte and lose the name, so the platform's own
    // conversion is used here.
    return platform::FileNameToQString(latin.string());
  };
  w.Form.EEPROMFileSaveButton->click();
  ASSERT_TRUE(std::filesystem::exists(latin));
  // Taken before the grid changes: with 5A entered afterwards, a save that ignored the No would
  // alter the file.
  const std::string saved = ReadAll(latin);
  w.Form.EditValueHexEditBox->setText("5A");
  w.Form.EditValueHexEditButton->click();
  w.Prompts.Answers = {false};
  w.Form.EEPROMFileSaveButton->click();
  EXPECT_EQ(w.Prompts.Messages.back(), "Q:File " + latin.string() + " already exists.\r\nOverwrite existing file?");
  EXPECT_EQ(ReadAll(latin), saved);
  opensAgain(w.Form.FileDialog);
}

TEST(EepromWindow, SettingsComeBack) {
  platform::TIniFile ini;
  {
    // The block destroys the first window before the second is built, so the values can travel
    // only through ini.
    Window w(Defs());
    w.Form.EEPROMAddressEditBox->setText("0042");
    w.Form.InputFormatRadioGroup->button(3)->click();
    w.Form.HexStringCheckBox->click();
    w.Form.SaveSettings(ini);
  }
  Window w(Defs());
  w.Form.LoadSettings(ini);
  EXPECT_EQ(w.Form.EEPROMAddressEditBox->text(), "0042");
  EXPECT_EQ(w.Form.InputFormatRadioGroup->checkedId(), 3);
  EXPECT_TRUE(w.Form.HexStringCheckBox->isChecked());
  // Loading must also refresh what depends on the check box, not just set its state.
  EXPECT_EQ(w.Form.EditValueStringLabel->text(), "Hex string:");
}

TEST(RowEditorDialog, SymbolsPreviewAndResult) {
  TfrmCharCellEditor editor;
  editor.ParseRow("A<NUL>B");
  // A name in angle brackets counts as one symbol, so the row has three: 41, 00 and 42.
  EXPECT_EQ(editor.ResultHex(), "410042");
  EXPECT_EQ(editor.LengthState(), 2);
  EXPECT_EQ(editor.Cells[1]->text(), "00");
  // Two letters that are neither one character nor a known name are invalid; the box turns red and
  // the result stays.
  editor.Symbols[3]->setText("ab");
  EXPECT_EQ(editor.Symbols[3]->styleSheet(), "color: red");
  EXPECT_EQ(editor.ResultHex(), "410042") << "an invalid box changes nothing";
  // Names are accepted in lower case: cr gives 0D, while the input line keeps the spelling as
  // typed.
  editor.Symbols[3]->setText("cr");
  EXPECT_EQ(editor.StringInputEditBox->text(), "A<NUL>B<cr>");
  EXPECT_EQ(editor.ResultHex(), "4100420D");
}

TEST(AsciiChartWindow, HintsCopiesAndColours) {
  TfrmAscii chart;
  chart.resize(560, 640);
  chart.show();
  QTableWidget* grid = chart.JvStringGrid1;
  // Sixteen codes make a row, so row 4, column 1 is 4 * 16 + 1 = 65.
  EXPECT_EQ(grid->item(4, 1)->toolTip(), "CHR: A\r\nDEC: 65\r\nHEX: 0x41\r\nBIN: 0100 0001");
  // The first argument chooses the form: 2 copies hex, 3 binary and 0 the name. Row 0, column 10
  // is code 10.
  chart.CopyCodeToClipboard(2, 0, 10);
  EXPECT_EQ(QApplication::clipboard()->text(), "0x0A");
  chart.CopyCodeToClipboard(3, 0, 10);
  EXPECT_EQ(QApplication::clipboard()->text(), "0000 1010");
  chart.CopyCodeToClipboard(0, 0, 10);
  EXPECT_EQ(QApplication::clipboard()->text(), "LF");
  // The colours are read from the painted picture, so they are checked as the user sees them.
  const QImage image = grid->viewport()->grab().toImage();
  auto corner = [&](int row) {
    const QRect r = grid->visualItemRect(grid->item(row, 0));
    return image.pixelColor(r.left() + 2, r.bottom() - 8);
  };
  // Rows 2 and 7 bound the codes 32 to 127, which are shaded; the rows just outside them stay
  // white.
  EXPECT_EQ(corner(2), QColor(205, 222, 254));
  EXPECT_EQ(corner(7), QColor(205, 222, 254));
  EXPECT_EQ(corner(1), QColor(Qt::white));
  EXPECT_EQ(corner(8), QColor(Qt::white));
  // Every name fits its cell, in the bold 10-point font it is drawn in.
  QFont bold = grid->font();
  bold.setBold(true);
  bold.setPointSize(10);
  const QFontMetrics symbol(bold);
  for (int code = 0; code < 256; ++code) {
    const QRect r = grid->visualItemRect(grid->item(code / 16, code % 16));
    // The 4 pixels leave some room beside the text.
    EXPECT_LE(symbol.horizontalAdvance(QString::fromStdString(AsciiSymbol(code))) + 4, r.width()) << code;
  }
}

}  // namespace
}  // namespace test_eeprom_window
}  // namespace qb::ide::tools::testing
