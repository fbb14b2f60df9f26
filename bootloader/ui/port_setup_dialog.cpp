/*
 * Shows a set of serial port settings for editing and turns the controls back into settings. The
 * constructor fills the combo boxes, selects the given values and only then connects the signals;
 * from there UpdateCustomRate keeps the custom field and the OK button in step with the chosen
 * rate. Settings() reads the controls by their text, so the item texts are what links the two
 * directions. Nothing here opens or changes a port.
 */
#include "bootloader/ui/port_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"

namespace qb::bootloader {

namespace {

// The combo is not editable, so a later setCurrentText only selects a matching item. Without a
// match the first item stays selected: 9 data bits would show as "5".
QComboBox* AddCombo(QFormLayout* form, const char* objectName, const char* caption, const QStringList& items) {
  auto* combo = new QComboBox;
  combo->setObjectName(objectName);
  combo->addItems(items);
  form->addRow(caption, combo);
  return combo;
}

}  // namespace

TPortSetupDialog::TPortSetupDialog(const platform::TSerialSettings& settings, const std::vector<std::string>& ports,
                                   QWidget* parent)
    : QDialog(parent) {
  using namespace platform;
  setObjectName("PortSetupDialog");
  setWindowTitle("Port Settings");
  auto* form = new QFormLayout;

  ComboPort = new QComboBox;
  ComboPort->setObjectName("ComboPort");
  // Being editable, the box can show a port that is not in the list and lets the user type one:
  // with COM1 and COM3 listed, a stored COM7 still appears.
  ComboPort->setEditable(true);
  for (const std::string& port : ports) ComboPort->addItem(AnsiToQString(port));
  ComboPort->setCurrentText(AnsiToQString(settings.Port));
  ComboPort->setMinimumWidth(180);
  form->addRow("&Port:", ComboPort);

  QStringList rates;
  for (uint32_t rate : NamedBaudRates()) rates << QString::number(rate);
  rates << kCustomRate;
  ComboBaudRate = AddCombo(form, "ComboBaudRate", "&Baud rate:", rates);
  EditCustomRate = new QLineEdit;
  EditCustomRate->setObjectName("EditCustomRate");
  // The validator limits typing, but an empty field or a 0 can still stand there as unfinished
  // input, which is why UpdateCustomRate checks the number too.
  EditCustomRate->setValidator(new QIntValidator(1, 4000000, EditCustomRate));
  EditCustomRate->setPlaceholderText("bits per second");
  form->addRow("C&ustom rate:", EditCustomRate);
  // A rate without an item of its own selects the custom entry and goes into the edit as digits,
  // so it is not lost when the dialog opens.
  if (IsNamedBaudRate(settings.BaudRate)) {
    ComboBaudRate->setCurrentText(QString::number(settings.BaudRate));
  } else {
    ComboBaudRate->setCurrentText(kCustomRate);
    EditCustomRate->setText(QString::number(settings.BaudRate));
  }
  ComboDataBits = AddCombo(form, "ComboDataBits", "&Data bits:", {"5", "6", "7", "8"});
  ComboDataBits->setCurrentText(QString::number(settings.DataBits));
  ComboStopBits = AddCombo(form, "ComboStopBits", "&Stop bits:", {"1", "2"});
  ComboStopBits->setCurrentText(QString::fromLatin1(StopBitsName(settings.StopBits)));
  // The items come from the same name function that picks the current one, so the two spellings
  // cannot differ; the flow control list works the same way.
  QStringList parities;
  for (TParity p : {TParity::None, TParity::Odd, TParity::Even, TParity::Mark, TParity::Space})
    parities << QString::fromLatin1(ParityName(p));
  ComboParity = AddCombo(form, "ComboParity", "P&arity:", parities);
  ComboParity->setCurrentText(QString::fromLatin1(ParityName(settings.Parity)));
  QStringList flows;
  for (TFlowControl f : {TFlowControl::None, TFlowControl::XonXoff, TFlowControl::RtsCts})
    flows << QString::fromLatin1(FlowControlName(f));
  ComboFlowControl = AddCombo(form, "ComboFlowControl", "&Flow control:", flows);
  ComboFlowControl->setCurrentText(QString::fromLatin1(FlowControlName(settings.FlowControl)));

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  Buttons->setObjectName("Buttons");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Connected only now because the slot uses Buttons, which did not exist when the rate was
  // selected above. The direct call afterwards sets the initial state.
  connect(ComboBaudRate, &QComboBox::currentTextChanged, this, &TPortSetupDialog::UpdateCustomRate);
  connect(EditCustomRate, &QLineEdit::textChanged, this, &TPortSetupDialog::UpdateCustomRate);
  UpdateCustomRate();
}

void TPortSetupDialog::UpdateCustomRate() {
  const bool custom = ComboBaudRate->currentText() == kCustomRate;
  // Disabling keeps the typed text, so switching to a named rate and back brings the number back.
  EditCustomRate->setEnabled(custom);
  // A custom rate needs a number.
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(!custom || EditCustomRate->text().toUInt() > 0);
}

platform::TSerialSettings TPortSetupDialog::Settings() const {
  using namespace platform;
  TSerialSettings settings;
  settings.Port = QStringToAnsi(ComboPort->currentText().trimmed());
  const bool custom = ComboBaudRate->currentText() == kCustomRate;
  // toUInt gives 0 for text that is not a number, such as an empty custom field; the next line
  // turns that into 9600, so the result never carries a zero rate.
  settings.BaudRate = (custom ? EditCustomRate->text() : ComboBaudRate->currentText()).toUInt();
  if (settings.BaudRate == 0) settings.BaudRate = 9600;
  settings.DataBits = ComboDataBits->currentText().toInt();
  settings.StopBits = StopBitsFromName(ComboStopBits->currentText().toStdString(), TStopBits::One);
  settings.Parity = ParityFromName(ComboParity->currentText().toStdString(), TParity::None);
  settings.FlowControl = FlowControlFromName(ComboFlowControl->currentText().toStdString(), TFlowControl::None);
  return settings;
}

}  // namespace qb::bootloader
