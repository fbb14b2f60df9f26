// The IDE's EEPROM tool window, its row editor and the ASCII chart: Qt views
// over the image of ide/debugger-tools/core. The EEPROM window lays out the
// device and size choice, fill, load and save, the grid (sixteen data
// columns and the character column) and the typed-input panel; the row
// editor edits one row as text; the chart shows the 256 codes.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "ide/debugger-tools/core/eeprom_codes.h"
#include "ide/debugger-tools/core/eeprom_image.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;

namespace qb::platform {
class TIniFile;
}

namespace qb::ide::tools {

// Messages and questions in message boxes.
class TMessageBoxPrompts : public IEepromPrompts {
 public:
  explicit TMessageBoxPrompts(QWidget* owner) : FOwner(owner) {}
  void Warning(const std::string& text) override;
  void Information(const std::string& text) override;
  void Error(const std::string& text) override;
  bool YesNo(const std::string& text) override;
  bool OkCancel(const std::string& text) override;
  bool AbortIgnore(const std::string& text) override;

 private:
  QWidget* FOwner;
};

// The row editor: a row as text with control names, sixteen symbol boxes
// and the bytes they stand for.
class TfrmCharCellEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCharCellEditor(QWidget* parent = nullptr);
  // Fills the boxes from a row text (as the dialog does when shown).
  void ParseRow(const QString& text);
  QString ResultHex() const { return FResultHex; }
  int LengthState() const { return FLengthState; }
  // Shows the dialog modally for a row text; false after Cancel.
  bool Edit(const QString& text);

  QLineEdit* StringInputEditBox = nullptr;
  std::array<QLineEdit*, 16> Symbols{};
  std::array<QLineEdit*, 16> Cells{};
  QPushButton *OKButton = nullptr, *CancelButton = nullptr;

 private:
  void SymbolChanged(int k);
  void UpdatePreview();
  std::array<std::string, 16> FSymbols;
  QString FResultHex;
  int FLengthState = 0;
  bool FSymbolEventsOn = true, FStringEventsOn = true;
};

class TfrmEeprom : public QWidget {
  Q_OBJECT
 public:
  // Without prompts the window shows message boxes.
  explicit TfrmEeprom(IEepromPrompts* prompts = nullptr, QWidget* parent = nullptr);
  ~TfrmEeprom() override;

  TEepromImage& Image() { return *FImage; }

  // ---- what the IDE uses ----
  QString FDefsFolder;  // with a trailing separator
  void FillDeviceList();
  void SetFileDialogDefaults(const QString& folder, const QString& fileName);
  void SetFileFlags(int flags) { FImage->FileFlags = flags; }
  void LoadIntelHexFile(const QString& file);
  void LoadEedFileDispatcher(const QString& file);
  // Selects a device by name and runs the device change; false when the
  // list does not hold it. The grid takes the device's size without asking:
  // the question before clearing belongs to a change the user makes here.
  bool SelectDevice(const QString& name);
  void SetStatus(const QString& text, bool error);
  QString StatusText() const;
  // Raised after a HEX file became the project's EEPROM file.
  std::function<void()> OnSetIHEXFile;
  // Shows the editor's help topic; the Help button is enabled once a host
  // sets it.
  void SetHelpHandler(std::function<void()> handler);
  // Asks "Do you want to save changes?" when the image is unsaved; false
  // when the save failed or was cancelled.
  bool CloseQuery();
  void LoadSettings(const platform::TIniFile& ini);
  void SaveSettings(platform::TIniFile& ini) const;

  // ---- seams for tests ----
  // The open or save dialog: the chosen file (empty when cancelled) and
  // the selected filter index (0 .eed, 1 HEX, 2 text, 3 all).
  std::function<QString(bool save, int& filter)> FileDialog;
  // Shows the row editor for a row text: false after Cancel.
  std::function<bool(const QString& text, QString& hex, int& state)> RowEditor;

  // ---- controls ----
  QComboBox *DeviceComboBox = nullptr, *EEPROMSizeComboBox = nullptr;
  QLineEdit *EEPROMFillValueEditBox = nullptr, *EEPROMAddressEditBox = nullptr;
  QPushButton *EEPROMFillValueButton = nullptr, *EEPROMFileLoadButton = nullptr, *EEPROMFileSaveButton = nullptr;
  QPushButton* EEPROMEditorHelpButton = nullptr;
  QCheckBox *EEPROMAddressAutoIncCheckBox = nullptr, *EditValueDecSignedCheckBox = nullptr,
            *HexStringCheckBox = nullptr;
  QButtonGroup *InputFormatRadioGroup = nullptr, *DecNumberSizeRadioGroup = nullptr,
               *HexNumberSizeRadioGroup = nullptr, *FloatFormatRadioGroup = nullptr;
  QLineEdit *EditValueDecEditBox = nullptr, *EditValueHexEditBox = nullptr, *EditValueFloatEditBox = nullptr,
            *EditValueStringEditBox = nullptr;
  QPushButton *EditValueDecEditButton = nullptr, *EditValueHexEditButton = nullptr,
              *EditValueFloatEditButton = nullptr, *EditValueStringButton = nullptr;
  QLabel* EditValueStringLabel = nullptr;
  QStackedWidget* ValueGroups = nullptr;
  QTableWidget* EEPROMDataJvStringGrid = nullptr;
  QLabel* StatusLabel = nullptr;
  QGroupBox* EEPROMDataGroupBox = nullptr;

  // Applies the value box of the selected format (Enter or its Edit button).
  void ApplyValue();
  // The grid shows the image again (all rows, or one row from 1).
  void RefreshGrid();
  void RefreshRow(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // `ask`: a change the user made in the device box, which may ask before
  // the grid is cleared.
  void DeviceChanged(bool ask);
  // `warn` shows the warnings of a device without a usable EEPROM section;
  // `ask` asks before the grid is cleared.
  void ApplyDeviceEepromSize(bool warn, bool ask);
  void ResizeGrid(bool ask);
  void SizeChanged();
  void FillClicked();
  bool CheckFill();
  void LoadClicked();
  bool SaveWithDialog();
  void FormatChanged();
  bool CheckBox(QLineEdit* box);
  std::string CheckText(QLineEdit* box) const;
  int DecBytes() const;
  int HexBytes() const;
  void CellCommitted(int row, int column, const QString& text);
  void CellDoubleClicked(int row, int column);
  void CellEntered(int row, int column);
  void PaintRow(int row);
  int SizeFromBox() const;

  std::unique_ptr<IEepromPrompts> FOwnPrompts;
  IEepromPrompts* FPrompts;
  std::unique_ptr<TEepromImage> FImage;
  TfrmCharCellEditor* FRowEditor = nullptr;
  int FGridSizeIndex = 0, FDeviceIndex = 0;
  int64_t FSavedMinAddr = 0, FSavedMaxAddr = -1;
  QString FPrevCellText;
  QString FDialogFolder, FDialogName;
  int FHoverAddress = -1;
  bool FUpdating = false;  // the window writes its own cells
  bool FStatusError = false;
};

// The ASCII chart: 16 x 16 codes with their symbols and decimal numbers, a
// hint per code, and copies of its forms.
class TfrmAscii : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmAscii(QWidget* parent = nullptr);
  // One form (0 symbol, 1 decimal, 2 hexadecimal, 3 binary) of the cell's
  // code (row and column of the 16 x 16 table, from 0) to the clipboard.
  void CopyCodeToClipboard(int form, int row, int column);
  // The size of a cell that holds every code's name and number.
  static QSize CellSize(const QFont& font);
  QTableWidget* JvStringGrid1 = nullptr;
  QMenu* PopupMenu = nullptr;
};

}  // namespace qb::ide::tools
