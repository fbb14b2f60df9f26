/*
 * Lets the user switch the segments and the point of a large digit, and shows the matching data
 * byte for both kinds of wiring. The digit and the LED hold the state themselves; RadioGroup1Click
 * derives the byte and the two texts from them, so it has to run after a change to either. Clicks,
 * the choice of format and loaded settings all end there. Colours take a separate path, from a
 * palette change through changeEvent to ApplyColours.
 */
#include "ide/debugger-tools/seven_segment_window.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ini.h"
#include "platform/qt/form_storage.h"

namespace qb::ide::tools {

namespace {
const QColor kLightGrey(204, 204, 204);
// Bits 0 to 6 set, one for each segment; the decimal point is kept apart, in the LED.
constexpr TdsDisplaySegments kAllSeven = 0x7F;
}  // namespace

Tfrm7SegDisplay::Tfrm7SegDisplay(QWidget* parent) : QWidget(parent) {
  setObjectName("frm7SegDisplay");
  auto* lay = new QGridLayout(this);

  auto* digitArea = new QWidget;
  // The digit is 112 wide, followed by a gap of 4 and the 28 of the point's panel, 144 in all. The
  // panel starts at 191 - 28 = 163, so its lower edge lines up with the digit's.
  digitArea->setFixedSize(112 + 4 + 28, 191);
  dsSevenSegmentDisplay1 = new TdsSevenSegmentDisplay(digitArea);
  dsSevenSegmentDisplay1->setObjectName("dsSevenSegmentDisplay1");
  dsSevenSegmentDisplay1->setGeometry(0, 0, 112, 191);
  dsSevenSegmentDisplay1->setToolTip("Click to toggle segment");
  dsSevenSegmentDisplay1->SetSegmentWidth(4);
  dsSevenSegmentDisplay1->SetBackColor(Qt::white);
  dsSevenSegmentDisplay1->SetOnColor(Qt::red);
  dsSevenSegmentDisplay1->SetOffColor(kLightGrey);
  dsSevenSegmentDisplay1->SetSegments(kAllSeven);
  dsSevenSegmentDisplay1->SetValue(8);
  dsPanel = new QWidget(digitArea);
  dsPanel->setObjectName("dsPanel");
  dsPanel->setGeometry(112 + 4, 191 - 28, 28, 28);
  dsPanel->setAutoFillBackground(true);
  QPalette white = dsPanel->palette();
  white.setColor(QPalette::Window, Qt::white);
  dsPanel->setPalette(white);
  dsLed1 = new TdsLed(dsPanel);
  dsLed1->setObjectName("dsLed1");
  dsLed1->setGeometry(2, 2, 24, 24);
  dsLed1->SetShape(ltEllipse);
  dsLed1->SetBevel(blBorder);
  dsLed1->SetOnColor(Qt::red);
  dsLed1->SetOffColor(kLightGrey);
  dsLed1->SetLedOn(true);

  auto* values = new QGridLayout;
  Edit1 = new QLineEdit;
  Edit2 = new QLineEdit;
  Edit1->setObjectName("Edit1");
  Edit2->setObjectName("Edit2");
  for (QLineEdit* e : {Edit1, Edit2}) {
    e->setReadOnly(true);
    e->setToolTip("Data lines value");
    e->setMaximumWidth(90);
  }
  values->addWidget(new QLabel("Common cathode:"), 0, 0);
  values->addWidget(Edit1, 0, 1);
  values->addWidget(new QLabel("Common anode:"), 1, 0);
  values->addWidget(Edit2, 1, 1);
  auto* format = new QGroupBox("Decoding Format:");
  // Kept as a member because ApplyColours recolours the box later.
  FFormatBox = format;
  format->setObjectName("RadioGroup1");
  RadioGroup1 = new QButtonGroup(format);
  auto* formatLay = new QVBoxLayout(format);
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(i == 0 ? "Decimal" : "HEX", format);
    // The ids are 0 for decimal and 1 for hexadecimal; RadioGroup1Click and the stored "ItemIndex"
    // depend on them.
    RadioGroup1->addButton(b, i);
    formatLay->addWidget(b);
  }
  RadioGroup1->button(0)->setChecked(true);
  values->addWidget(format, 2, 0, 1, 2);
  values->setRowStretch(3, 1);
  lay->addWidget(digitArea, 0, 0);
  lay->addLayout(values, 0, 1);
  lay->setColumnStretch(2, 1);
  lay->setRowStretch(1, 1);

  // The handlers are attached only now, because RadioGroup1Click uses both edits and the radio
  // group, which did not exist while the digit and the LED were being set up.
  dsSevenSegmentDisplay1->OnMouseUp = [this](TdsSevenSegmentDisplay*, QMouseEvent* event) {
    ToggleSegmentAt(event->position().toPoint());
  };
  // The click only flips the LED; the values are worked out by the change handler below.
  dsLed1->OnMouseUp = [this](TdsLed*, QMouseEvent*) { dsLed1->SetLedOn(!dsLed1->LedOn()); };
  dsLed1->OnChange = [this](TdsLed*) { RadioGroup1Click(); };
  connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
  // The values show from the start.
  RadioGroup1Click();
}

// Reads the digit and the LED afresh each time instead of updating the previous byte, so calling
// it once too often does no harm.
void Tfrm7SegDisplay::RadioGroup1Click() {
  FDataByte = SegmentDataByte(dsSevenSegmentDisplay1->Segments(), dsLed1->LedOn());
  const auto [cathode, anode] = SegmentValueTexts(FDataByte, RadioGroup1->checkedId() == 1);
  Edit1->setText(QString::fromStdString(cathode));
  Edit2->setText(QString::fromStdString(anode));
}

// The segment under the pointer is found by its polygon, in the order the
// digit draws them; the background changes nothing.
void Tfrm7SegDisplay::ToggleSegmentAt(const QPoint& point) {
  const int segment = dsSevenSegmentDisplay1->SegmentAt(point);
  // A negative result means that no segment was hit. Otherwise the exclusive or flips one bit:
  // with a segment bit of 0x01, 0x7F becomes 0x7E, and a second click restores 0x7F.
  if (segment >= 0)
    dsSevenSegmentDisplay1->SetSegments(dsSevenSegmentDisplay1->Segments() ^
                                        SegmentBit(TdsDisplaySegment(segment)));
  RadioGroup1Click();
}

// Lit parts keep their colour. The palettes are set on child widgets and not on this window, so
// the change does not come back through changeEvent.
void Tfrm7SegDisplay::ApplyColours(const QColor& back, const QColor& panel) {
  dsSevenSegmentDisplay1->SetBackColor(back);
  dsSevenSegmentDisplay1->SetOffColor(panel);
  dsLed1->SetOffColor(panel);
  QPalette p = dsPanel->palette();
  p.setColor(QPalette::Window, back);
  dsPanel->setPalette(p);
  QPalette f = FFormatBox->palette();
  f.setColor(QPalette::Window, panel);
  FFormatBox->setPalette(f);
}

void Tfrm7SegDisplay::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new colour style reaches the window as a palette change.
  if (event->type() == QEvent::PaletteChange)
    ApplyColours(palette().color(QPalette::Base), palette().color(QPalette::Window));
}

void Tfrm7SegDisplay::LoadSettings(const platform::TIniFile& ini) {
  platform::TFormStorage storage(const_cast<platform::TIniFile&>(ini), "frm7SegDisplay\\");
  // The current state is the default for a missing entry. The mask keeps the low eight bits of the
  // stored number, so 0x17F would be read as 0x7F.
  dsSevenSegmentDisplay1->SetSegments(TdsDisplaySegments(
      storage.ReadInteger("dsSevenSegmentDisplay1", "Segments", dsSevenSegmentDisplay1->Segments()) & 0xFF));
  dsLed1->SetLedOn(storage.ReadBool("dsLed1", "LedOn", dsLed1->LedOn()));
  const int format = storage.ReadInteger("RadioGroup1", "ItemIndex", RadioGroup1->checkedId());
  // Any other number is ignored and the present choice stays, since the group has no button with
  // such an id.
  if (format == 0 || format == 1) RadioGroup1->button(format)->setChecked(true);
  // Checking a button from code does not fire idClicked, so the texts are brought up to date here.
  RadioGroup1Click();
}

// The byte and its texts are not stored, as LoadSettings derives them again from the segments and
// the point.
void Tfrm7SegDisplay::SaveSettings(platform::TIniFile& ini) const {
  platform::TFormStorage storage(ini, "frm7SegDisplay\\");
  storage.WriteInteger("dsSevenSegmentDisplay1", "Segments", dsSevenSegmentDisplay1->Segments());
  storage.WriteBool("dsLed1", "LedOn", dsLed1->LedOn());
  storage.WriteInteger("RadioGroup1", "ItemIndex", RadioGroup1->checkedId());
}

}  // namespace qb::ide::tools
