// The seven-segment editor: a large digit whose segments and decimal point
// are clicked on and off, and the byte the data lines need for a
// common-cathode and a common-anode digit.
#pragma once

#include <QWidget>

#include "ide/debugger-tools/ds_leds.h"

class QButtonGroup;
class QLineEdit;

namespace qb::platform {
class TIniFile;
}

namespace qb::ide::tools {

class Tfrm7SegDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit Tfrm7SegDisplay(QWidget* parent = nullptr);

  void LoadSettings(const platform::TIniFile& ini);
  void SaveSettings(platform::TIniFile& ini) const;
  // The colours of a style: the digit's background and the LED's panel
  // take `back`; the unlit segments, the unlit point and the format group
  // take `panel`.
  void ApplyColours(const QColor& back, const QColor& panel);
  uint8_t DataByte() const { return FDataByte; }

  TdsSevenSegmentDisplay* dsSevenSegmentDisplay1;
  TdsLed* dsLed1;
  QWidget* dsPanel;
  QLineEdit *Edit1, *Edit2;
  QButtonGroup* RadioGroup1;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void RadioGroup1Click();
  void ToggleSegmentAt(const QPoint& point);
  uint8_t FDataByte = 0;
  QWidget* FFormatBox;
};

}  // namespace qb::ide::tools
