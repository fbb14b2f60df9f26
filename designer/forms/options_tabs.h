// The option pages of a designer project's board: one tabbed pager with
// eleven pages (pattern name, general, custom routines, the three display
// families, the four touch controllers and the resources). The pages are
// docked into the Project Settings form or into the board wizard; they
// observe the options model and fill themselves from the board its
// notifications carry. Writing them back into a board is the options
// controller's work.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "designer/core/options_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace qb::designer {

// An edit with its caption (the caption names a connection entry).
class TLabeledEdit : public QWidget {
  Q_OBJECT
 public:
  TLabeledEdit(const QString& name, const QString& caption, bool labelAbove, QWidget* parent);
  QString Caption() const;
  QLabel* EditLabel = nullptr;
  QLineEdit* Edit = nullptr;
};

// The object a command carries for a control: the control itself, made on
// first use and destroyed with the control.
class TControlObject : public TComboText {
 public:
  explicit TControlObject(QWidget* widget) : Widget(widget) {}
  std::string Text() const override;
  TStringList Items() const override;
  QWidget* Widget;
};
TObject* ControlObject(QWidget* widget);
QWidget* WidgetOf(TObject* object);

// Shows a form that moves between hosts (docked again, or back after the
// board wizard) without it counting as the form being shown: no show
// handler runs, so no snapshot is taken and OptionsChanged stays.
void ShowQuietly(QWidget* form);
// Whether the show now running is such a quiet one (and clears the mark).
bool TakeQuietShow(QWidget* form);

// A form takes one of the IDE's colour styles, 0 to 8 (any other number is
// 8, Light Silver): the application palette the IDE set for that style
// before it sent the number, and the number as the form's "Style" property.
void TakeColourStyle(QWidget& form, void* styleNumber);

// The integer Tag of a control (0 when none was set).
int ControlTag(const QObject* control);
void SetControlTag(QObject* control, int tag);

// Pages of the pager.
enum TOptionsPage {
  pgPattern, pgGeneral, pgSetActive, pgTFT, pgFT800, pgTIVA, pgDefaultTP, pgFT800TP, pgSTMPE610TP,
  pgTSC2006TP, pgResources, pgCount
};

class TfrmPNRAOptionsTabs : public QWidget, public TObject, public IObserver {
  Q_OBJECT
 public:
  explicit TfrmPNRAOptionsTabs(QWidget* parent = nullptr);
  ~TfrmPNRAOptionsTabs() override;

  void Update(TCommand& command) override;

  // Handler setters of the options controller.
  std::function<void(QComboBox*)> ComboChangeHandler;
  std::function<void(QWidget*)> EditChangeHandler;
  std::function<void(QRadioButton*)> RadioClickHandler;
  std::function<void(QCheckBox*)> TouchEnableHandler;
  std::function<void(QCheckBox*)> CustomRoutinesHandler;
  std::function<void()> PagerChangeHandler;
  std::function<void(QRadioButton*)> FromScratchHandler, FromExistingHandler;
  std::function<void(QComboBox*)> BoardSelectHandler;
  std::function<void()> PatternNameHandler;
  std::function<void(QPushButton*)> ButtonClickHandler;
  std::function<void()> ShowHandler;

  void LoadBoardIntoPages(TBoard* board);
  void ResetPagesForNewPattern();
  void WizardBack();
  void WizardNext(QPushButton* button);
  void OnPatternFromScratch();
  void OnPatternFromExisting();
  void CopyBoardList(QComboBox* combo);
  // Project-options mode (tabs shown, page 0 hidden, the board's controller
  // and size locked) or wizard mode (no tabs, page 0, those controls free).
  void SetWizardMode(bool wizard);
  void SetChildrenEnabled(QWidget* container, bool enabled, bool skipRadioButtons);
  void EnablePresetGroup(QRadioButton* button, bool enabled);
  void SetTouchPanelEnabled(bool enabled);
  // The list of display controllers the General page offers.
  static QStringList DisplayControllerNames();
  // The code template of a routine by TargetLanguage.
  static QStringList CodeTemplate(const QString& routine);
  // Checks the resource file (Timer1 does so every second).
  void CheckResourceFile();
  // The project's resource file as the resource button looks for it.
  static std::string ResourceFileName();

  QTabWidget* Options_pager = nullptr;
  QWidget* Page[pgCount] = {};
  // Page 0.
  QGroupBox* PatternGB = nullptr;
  QRadioButton *FromScratch_RB = nullptr, *FromExisting_RB = nullptr;
  QComboBox* BoardCB = nullptr;
  QLineEdit* BoardName_Edt = nullptr;
  // Page 1.
  QPlainTextEdit* InitMCU_Memo = nullptr;
  QCheckBox* SetActiveCB = nullptr;
  QComboBox *ControllerCB = nullptr, *TouchPanelControllerCB = nullptr;
  QSpinBox *DisplayWidth_Edt = nullptr, *DisplayHeight_Edt = nullptr;
  QLabel* TouchMeControllerInfolbl = nullptr;
  // Page 2.
  QPlainTextEdit *SetIndex_Memo = nullptr, *WriteCommand_Memo = nullptr, *WriteData_Memo = nullptr,
                 *AdditionalCode_Memo = nullptr;
  // Page 3.
  QGroupBox *TFTConnectionsGB = nullptr, *left_GB = nullptr, *right_GB = nullptr;
  // Page 4.
  QGroupBox* FT800ConnectionsGB = nullptr;
  QSlider* BackLight_Intensity_FT800 = nullptr;
  // Page 6.
  QPlainTextEdit* ADC_CODE_Memo = nullptr;
  QGroupBox* Touch_GB = nullptr;
  QWidget* TP_Connections_SB = nullptr;
  QRadioButton *Preset_RB = nullptr, *Manual_RB = nullptr;
  QCheckBox* EnableTPCheckBox = nullptr;
  // Page 7.
  QGroupBox *FT800TouchGB = nullptr, *FT800ADGroup = nullptr, *FT800CapGroup = nullptr, *FT800CalibGroup = nullptr;
  QRadioButton *Preset_RB_FT800 = nullptr, *Manual_RB_FT800 = nullptr;
  QCheckBox* EnableTPCheckBox_FT800 = nullptr;
  // Page 8.
  QGroupBox* STMPE610GB = nullptr;
  QGroupBox* TP_I2C_Address_STMPE610 = nullptr;
  QListWidget* Interrupt_Triggers_STMPE610 = nullptr;
  QRadioButton *Preset_RB_STMPE610 = nullptr, *Manual_RB_STMPE610 = nullptr;
  QCheckBox* EnableTPCheckBox_STMPE610 = nullptr;
  // Page 9.
  QGroupBox* TSC2006GB = nullptr;
  QRadioButton *Preset_RB_TSC2006 = nullptr, *Manual_RB_TSC2006 = nullptr;
  QCheckBox* EnableTPCheckBox_TIVA = nullptr;
  // Page 10.
  QRadioButton *CodeRB = nullptr, *BinaryRB = nullptr;
  QGroupBox* ExternallyGB = nullptr;
  QCheckBox *Jpeg2BmpCHB = nullptr, *FileSystemCHB = nullptr;
  QComboBox* MediaCB = nullptr;
  QPlainTextEdit *GlobalDeclMEMO = nullptr, *InitCodeMEMO = nullptr, *ReadCodeMEMO = nullptr;
  QPushButton* locateResource_Btn = nullptr;
  QTimer* Timer1 = nullptr;

  // Every control by name (the named controls of all pages).
  template <class T>
  T* Control(const char* name) const {
    return findChild<T*>(QString::fromLatin1(name));
  }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildPages();
  void LoadGeneralPage(TBoard* board);
  void LoadTFTPage(TBoard* board);
  void LoadFT8xxConnections(TBoard* board);
  void LoadFT8xxParameters(TTFTParameters_FT800* record);
  void LoadTIVAPage(TBoard* board);
  void LoadTouchPage(TBoard* board);
  void LoadDefaultTPPage(TBoard* board);
  void LoadFT8xxTouchPage(TBoard* board);
  void LoadSTMPE610Page(TBoard* board);
  void LoadTSC2006Page(TBoard* board);
  void LoadCalibration(QRadioButton* preset, QRadioButton* manual, TBoard* board);
  void LoadResourcesPage(TBoard* board);
  void LoadActiveRoutinesPage(TBoard* board);
  void OnControllerChanged(TObject* object);
  void OnTouchControllerChanged(TObject* object);
  void ShowFT8xxTPPage(int type);
  void FillTouchControllerCombo(int type);
  void DisableCustomRoutines();
  void BuildTFTConnectionEdits(const TStringList& list);
  void BuildTPConnectionEdits(const TStringList& list, QWidget* container);
  void AddConnectionEdit(QWidget* container, const QString& name, const QString& value);
  void EnableExternalResources(QObject* button);
  void RaiseComboChange(QComboBox* combo);
  void ActivateNearest(int step);
};

}  // namespace qb::designer

namespace qb::designer {

// A control of a page and the record key it shows.
struct TKeyBinding {
  const char* Control;
  const char* Key;
};
// Page 4's parameters (FT8xx record), page 5 (TIVA), page 8 (STMPE610
// without the trigger list and the address group) and page 9 (TSC2006).
const std::vector<TKeyBinding>& FT800ParameterBindings();
const std::vector<TKeyBinding>& TIVABindings();
const std::vector<TKeyBinding>& STMPE610Bindings();
const std::vector<TKeyBinding>& TSC2006Bindings();

// The text a combo or edit shows; empty for other controls.
QString ControlText(const QWidget* control);
// Sets an edit's text, or selects a combo's item equal to the text (no
// selection, or the fallback item when one is given, when none matches),
// without change events.
void SetControlText(QWidget* control, const QString& text, int fallback = -2);

}  // namespace qb::designer
