/*
 * Builds the options dialog and keeps it in step with the TProgrammerOptions object it was given,
 * which it edits in place. A click goes to the options first, then ShowOptions copies the whole
 * state back into the widgets, so anything SetChecked alters in other boxes or in their enabling
 * appears at once. Hint and theme changes are also reported through two callbacks, which may be
 * left unset. An owner that wants to undo box changes has to call SnapshotChecks before the user
 * edits and RestoreChecks afterwards.
 */
#include "programmer/ui/options_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::programmer::ui {

using B = TProgrammerOptions::Box;

TForm_Settings::TForm_Settings(TProgrammerOptions& options, QWidget* parent) : QDialog(parent), options_(options) {
  setObjectName("Form_Settings");
  setWindowTitle(QStringLiteral("Options"));
  setModal(true);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 10, 10, 10);
  v->setSpacing(8);

  // Makes one check box and files it in boxes_ under its enum value. ShowOptions walks that array
  // without a null check, so each Box value needs its widget before the constructor's last call.
  auto box = [&](B b, const char* caption, const char* name, QWidget* parent) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    c->setObjectName(name);
    boxes_[static_cast<std::size_t>(b)] = c;
    // The clicked signal comes from the user's action and not from setChecked, so the refresh by
    // ShowOptions cannot come back here as another change.
    connect(c, &QCheckBox::clicked, this, [this, b](bool checked) {
      options_.SetChecked(b, checked);
      ShowOptions();
      if (b == B::HINTSD && OnHintsChanged) OnHintsChanged(checked);
    });
    return c;
  };

  auto* advanced = new QGroupBox(QStringLiteral("Advanced Options:"), this);
  auto* av = new QVBoxLayout(advanced);
  av->addWidget(box(B::VerifyWR, "Verify Chip Writes", "CheckBox_VerifyWR", advanced));
  av->addWidget(box(B::ClrBuffOnLOAD, "Clear Buffers Before Load", "CheckBox_ClrBuffOnLOAD", advanced));
  av->addWidget(box(B::AutoHEXReload, "Automatic HEX File Reload", "CheckBox_AutoHEXReload", advanced));
  av->addWidget(box(B::DATApreserve, "Preserve DATA (EEPROM)", "CheckBox_DATApreserve", advanced));
  Box(B::VerifyWR)->setToolTip(QStringLiteral("Stored with the options"));
  Box(B::AutoHEXReload)->setToolTip(QStringLiteral("A job without a CODE file takes the last one"));
  v->addWidget(advanced);

  auto* parts = new QHBoxLayout;
  auto group = [&](const char* title, B first, B all, const char* prefix, const char* allCaption, const char* allName) {
    auto* g = new QGroupBox(QString::fromLatin1(title), this);
    auto* gv = new QVBoxLayout(g);
    const char* captions[4] = {"CODE", "DATA", "LOCK bits", "FUSE bits"};
    const char* names[4] = {"CODE", "DATA", "LOCK", "FUSE"};
    // The enumerators after `first` have to run CODE, DATA, LOCK, FUSE without a gap: with V_CODE
    // and i = 2 the box is V_LOCK, named CheckBox_V_LOCK.
    for (int i = 0; i < 4; ++i)
      gv->addWidget(box(static_cast<B>(first + i), captions[i],
                        (std::string("CheckBox_") + prefix + "_" + names[i]).c_str(), g));
    gv->addWidget(box(all, allCaption, allName, g));
    parts->addWidget(g);
  };
  group("Program Options:", B::W_CODE, B::W_ALL, "W", "Program ALL", "CheckBox_W_ALL");
  group("Read/Verify Options:", B::V_CODE, B::V_ALL, "V", "Read/Verify ALL", "CheckBox_V_ALL");
  v->addLayout(parts);

  auto* visual = new QGroupBox(QStringLiteral("Visual Settings"), this);
  auto* vh = new QHBoxLayout(visual);
  AdvGlowMenuButton1 = new QToolButton(visual);
  AdvGlowMenuButton1->setObjectName("AdvGlowMenuButton1");
  AdvGlowMenuButton1->setToolTip(QStringLiteral("Set application style"));
  AdvGlowMenuButton1->setPopupMode(QToolButton::InstantPopup);
  AdvGlowMenuButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  AdvGlowMenuButton1->setMinimumWidth(150);
  ThemeMenu = new QMenu(AdvGlowMenuButton1);
  // The menu's order is not the numeric one, so each action carries its theme number, not its
  // position.
  for (int theme : kThemeMenuOrder) {
    QAction* a = ThemeMenu->addAction(QString::fromLatin1(kThemeNames[static_cast<std::size_t>(theme)]));
    a->setData(theme);
    connect(a, &QAction::triggered, this, [this, theme] { ChooseTheme(theme); });
  }
  AdvGlowMenuButton1->setMenu(ThemeMenu);
  vh->addWidget(AdvGlowMenuButton1);
  vh->addStretch(1);
  vh->addWidget(box(B::HINTSD, "Hints Disabled", "CheckBox_HINTSD", visual));
  v->addWidget(visual);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button_Ok = new QPushButton(QStringLiteral("Ok"), this);
  Button_Ok->setObjectName("Button_Ok");
  Button_Ok->setDefault(true);
  Button_Ok->setMinimumWidth(90);
  connect(Button_Ok, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(Button_Ok);
  v->addLayout(buttons);
  // The size is taken from the finished layout, so widgets have to be added above this line.
  setFixedSize(sizeHint());
  ShowOptions();
}

void TForm_Settings::ShowOptions() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    // Keeps setChecked from emitting toggled while the boxes are only being refreshed.
    const QSignalBlocker block(boxes_[i]);
    boxes_[i]->setChecked(options_.Boxes[i].Checked);
    boxes_[i]->setEnabled(options_.Boxes[i].Enabled);
  }
  AdvGlowMenuButton1->setText(QString::fromLatin1(options_.ThemeCaption().c_str()));
}

// Copies the checked and enabled state of the boxes; the theme is not part of the snapshot.
void TForm_Settings::SnapshotChecks() { snapshot_ = options_.Boxes; }

// Puts back the boxes only. OnHintsChanged is not called, so the caller has to bring the hints in
// line with the restored HINTSD itself.
void TForm_Settings::RestoreChecks() {
  options_.Boxes = snapshot_;
  ShowOptions();
}

// The number is stored before the callback runs, because OnThemeChosen gets no argument and its
// receiver has to read the options.
void TForm_Settings::ChooseTheme(int theme) {
  options_.Theme = theme;
  ShowOptions();
  if (OnThemeChosen) OnThemeChosen();
}

// The options may have changed while the dialog was hidden, so the widgets are refreshed at each
// showing.
void TForm_Settings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowOptions();
  Button_Ok->setFocus();
}

}  // namespace qb::programmer::ui
