// The quick converter tool window ("Convertor"): a thin window over
// TConvertorModel. Each edit's change runs the model's handler for that
// field; the window then shows every text, colour and message line the
// model holds.
#pragma once

#include <QWidget>
#include <array>

#include "ide/shell/convertor_model.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace qb::ide {

class TfrmConvertor : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmConvertor(QWidget* parent = nullptr);

  const TConvertorModel& Model() const { return FModel; }
  QLineEdit* Edit(TConvField f) const { return FEdits[f]; }

  QLineEdit *EditHex, *EditDecimal, *EditBinary, *EditCharacter;
  QLineEdit *EditFloat, *EditIEEE, *EditMicrochip, *EditRadix;
  QGroupBox *IntSizeRadioGroup, *IntSignRadioGroup, *FloatFormatRG;
  QLabel *IntMessageLabel, *FloatLabel, *IEEELabel, *MchipLabel, *RadixLabel;

 private:
  void EditChange(TConvField f);
  void ShowModel();
  QGroupBox* RadioGroup(const char* name, const char* title, std::initializer_list<const char*> items,
                        QButtonGroup*& group);

  TConvertorModel FModel;
  std::array<QLineEdit*, cfFieldCount> FEdits{};
  std::array<QGroupBox*, cfFieldCount> FBoxes{};
  std::array<QLabel*, 4> FFloatLabels{};
  QButtonGroup *FSize = nullptr, *FSign = nullptr, *FFormat = nullptr;
  QWidget* FIntMessageStrip = nullptr;
  bool FShowing = false;  // the window writes its own edits
};

}  // namespace qb::ide
