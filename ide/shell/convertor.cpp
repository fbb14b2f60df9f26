/*
 * Builds the converter window and keeps it in step with its model. An edit or a radio click goes
 * to FModel, which recomputes its texts, marks and messages; ShowModel then copies all of them
 * back into the widgets. No conversion is done here. Because writing an edit emits the same signal
 * as typing, FShowing has to be set while ShowModel runs.
 */
#include "ide/shell/convertor.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"

namespace qb::ide {

namespace {

QColor MarkColor(TConvMark m) {
  switch (m) {
    case TConvMark::Green: return QColor(0, 128, 0);
    case TConvMark::Red: return QColor(255, 0, 0);
    default: return QColor(0, 0, 0);
  }
}

// Sets two palette roles because line edits draw with Text and labels with WindowText; one
// function can then colour both.
void SetFontColor(QWidget* w, TConvMark m) {
  QPalette p = w->palette();
  const QColor c = MarkColor(m);
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

}  // namespace

// Buttons get the ids 0, 1, 2 in the order of `items`, and these ids are passed to the model as
// its indexes. The order of the captions therefore matters: "16 bits" must stay second, since size
// index 1 means 16. `group` is an output, owned by the new box.
QGroupBox* TfrmConvertor::RadioGroup(const char* name, const char* title,
                                     std::initializer_list<const char*> items, QButtonGroup*& group) {
  auto* box = new QGroupBox(title, this);
  box->setObjectName(name);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(6, 2, 6, 2);
  lay->setSpacing(0);
  group = new QButtonGroup(box);
  int id = 0;
  for (const char* item : items) {
    auto* b = new QRadioButton(item, box);
    b->setObjectName(QString(name) + QString::number(id));
    group->addButton(b, id++);
    lay->addWidget(b);
  }
  return box;
}

TfrmConvertor::TfrmConvertor(QWidget* parent) : QWidget(parent) {
  setObjectName("frmConvertor");
  setWindowTitle("Convertor");
  const QFont fixed("Courier New", 10);

  auto* outer = new QVBoxLayout(this);
  struct TSpec {
    TConvField Field;
    const char* Caption;
  };
  // The four fields of a group stand two by two, so the window fits a
  // dock beside the editor.
  auto makeRow = [&](std::initializer_list<TSpec> specs, bool floatGroup) {
    // `at` counts the fields placed so far: the third one, at = 2, lands in row 1, column 0.
    auto* row = new QGridLayout;
    int at = 0;
    for (const TSpec& s : specs) {
      auto* box = new QGroupBox(s.Caption, this);
      box->setObjectName(QString(ConvFieldName(s.Field)) + "Box");
      auto* lay = new QVBoxLayout(box);
      lay->setContentsMargins(6, 2, 6, 4);
      auto* edit = new QLineEdit(box);
      edit->setObjectName(ConvFieldName(s.Field));
      edit->setFont(fixed);
      lay->addWidget(edit);
      if (floatGroup) {
        auto* label = new QLabel(box);
        label->setMinimumHeight(16);
        label->setWordWrap(true);
        // The float fields follow one another from cfFloat on, so the difference gives a label
        // index from 0 to 3.
        FFloatLabels[s.Field - cfFloat] = label;
        lay->addWidget(label);
      }
      FEdits[s.Field] = edit;
      FBoxes[s.Field] = box;
      // A copy for the lambda, since `s` refers to a list element that is gone by the time the
      // signal comes.
      const TConvField f = s.Field;
      connect(edit, &QLineEdit::textChanged, this, [this, f] { EditChange(f); });
      row->addWidget(box, at / 2, at % 2);
      row->setColumnStretch(at % 2, 1);
      ++at;
    }
    return row;
  };

  auto* intGroup = new QGroupBox("Integer", this);
  auto* intLay = new QVBoxLayout(intGroup);
  intLay->addLayout(makeRow({{cfHex, "HEXADECIMAL"},
                             {cfDecimal, "DECIMAL"},
                             {cfBinary, "BINARY"},
                             {cfCharacter, "CHARACTER"}},
                            false));
  // The message line moves under the field it speaks of.
  FIntMessageStrip = new QWidget(intGroup);
  FIntMessageStrip->setMinimumHeight(18);
  IntMessageLabel = new QLabel(FIntMessageStrip);
  IntMessageLabel->setObjectName("IntMessageLabel");
  IntMessageLabel->move(6, 0);
  IntMessageLabel->resize(200, 18);
  intLay->addWidget(FIntMessageStrip);
  auto* intRadios = new QHBoxLayout;
  IntSizeRadioGroup = RadioGroup("IntSizeRadioGroup", "Size", {"8 bits", "16 bits", "32 bits"}, FSize);
  IntSignRadioGroup = RadioGroup("IntSignRadioGroup", "Sign", {"Unsigned", "Signed"}, FSign);
  intRadios->addWidget(IntSizeRadioGroup);
  intRadios->addWidget(IntSignRadioGroup);
  intRadios->addStretch(1);
  intLay->addLayout(intRadios);
  outer->addWidget(intGroup);

  auto* floatGroup = new QGroupBox("Float", this);
  auto* floatLay = new QVBoxLayout(floatGroup);
  floatLay->addLayout(makeRow({{cfFloat, "FLOAT DECIMAL"},
                               {cfIEEE, "FLOAT 32 bit (IEEE)"},
                               {cfMicrochip, "FLOAT 32 bit (MICROCHIP)"},
                               {cfRadix, "RADIX 1.15"}},
                              true));
  FloatFormatRG = RadioGroup("FloatFormatRG", "Format", {"Bin", "Hex"}, FFormat);
  auto* floatRadios = new QHBoxLayout;
  floatRadios->addWidget(FloatFormatRG);
  floatRadios->addStretch(1);
  floatLay->addLayout(floatRadios);
  outer->addWidget(floatGroup);
  outer->addStretch(1);

  // The named members are aliases of the array entries, so both lead to the same widgets.
  EditHex = FEdits[cfHex];
  EditDecimal = FEdits[cfDecimal];
  EditBinary = FEdits[cfBinary];
  EditCharacter = FEdits[cfCharacter];
  EditFloat = FEdits[cfFloat];
  EditIEEE = FEdits[cfIEEE];
  EditMicrochip = FEdits[cfMicrochip];
  EditRadix = FEdits[cfRadix];
  FloatLabel = FFloatLabels[0];
  IEEELabel = FFloatLabels[1];
  MchipLabel = FFloatLabels[2];
  RadixLabel = FFloatLabels[3];
  FloatLabel->setObjectName("FloatLabel");
  IEEELabel->setObjectName("IEEELabel");
  MchipLabel->setObjectName("MchipLabel");
  RadixLabel->setObjectName("RadixLabel");

  // The model holds the initial choices and the buttons follow it. idClicked comes only from user
  // clicks, so checking a button in code does not call back into the model.
  FSize->button(FModel.SizeIndex())->setChecked(true);
  FSign->button(FModel.SignIndex())->setChecked(true);
  FFormat->button(FModel.FormatIndex())->setChecked(true);
  connect(FSize, &QButtonGroup::idClicked, this, [this](int id) {
    FModel.SetSizeIndex(id);
    ShowModel();
  });
  connect(FSign, &QButtonGroup::idClicked, this, [this](int id) {
    FModel.SetSignIndex(id);
    ShowModel();
  });
  connect(FFormat, &QButtonGroup::idClicked, this, [this](int id) {
    FModel.SetFormatIndex(id);
    ShowModel();
  });
  ShowModel();
}

// Ignores changes that ShowModel itself makes. Without this test each field it fills in would
// count as typed, become the new source and be converted again.
void TfrmConvertor::EditChange(TConvField f) {
  if (FShowing) return;
  FModel.EditChanged(f, qb::platform::QStringToAnsi(FEdits[f]->text()));
  ShowModel();
}

void TfrmConvertor::ShowModel() {
  FShowing = true;
  for (int i = 0; i < cfFieldCount; ++i) {
    const TConvField f = TConvField(i);
    const QString text = qb::platform::AnsiToQString(FModel.Text(f));
    // Only a differing text is written, because setText would move the cursor and drop the undo
    // history of the field being typed in. The model does alter typed text at times: "AB" in the
    // character field comes back as "B", and the cursor then goes to the end.
    if (FEdits[f]->text() != text) {
      FEdits[f]->setText(text);
      FEdits[f]->setCursorPosition(int(text.size()));
    }
    SetFontColor(FEdits[f], FModel.Mark(f));
  }
  IntMessageLabel->setText(qb::platform::AnsiToQString(FModel.IntMessage()));
  SetFontColor(IntMessageLabel, FModel.IntMessageMark());
  // Negative means that no integer field has had a message yet, and the label stays where it is.
  if (FModel.IntMessageField() >= 0) {
    QGroupBox* box = FBoxes[FModel.IntMessageField()];
    // Box and strip have different parents, so both corners are mapped to the window before
    // subtracting. Only the horizontal difference is used: the label lines up with the column of
    // its field, 6 pixels in.
    const QPoint at = box->mapTo(this, QPoint(0, 0)) - FIntMessageStrip->mapTo(this, QPoint(0, 0));
    IntMessageLabel->move(at.x() + 6, 0);
  }
  // Unlike the integer group with its single message, each float field has its own, so one can be
  // out of range while the others show values.
  for (int i = 0; i < 4; ++i) {
    const TConvField f = TConvField(cfFloat + i);
    FFloatLabels[i]->setText(qb::platform::AnsiToQString(FModel.FloatMessage(f)));
    SetFontColor(FFloatLabels[i], FModel.FloatMessageMark(f));
  }
  FShowing = false;
}

}  // namespace qb::ide
