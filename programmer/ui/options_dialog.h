// The options dialog: the advanced options, the program and read/verify
// parts with their "ALL" boxes, the theme button with its menu and the hint
// switch. Changes take effect at once; the main window stores them on "Ok"
// and puts the boxes back on any other close.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "programmer/core/app/options.h"

class QCheckBox;
class QMenu;
class QPushButton;
class QToolButton;

namespace qb::programmer::ui {

class TForm_Settings final : public QDialog {
  Q_OBJECT
 public:
  TForm_Settings(TProgrammerOptions& options, QWidget* parent = nullptr);

  // Shows the options' state in the boxes and the theme button.
  void ShowOptions();
  // Notes every box's state; RestoreChecks puts them back.
  void SnapshotChecks();
  void RestoreChecks();
  // Chooses a theme as the theme menu's entry does.
  void ChooseTheme(int theme);

  QCheckBox* Box(TProgrammerOptions::Box b) const { return boxes_[static_cast<std::size_t>(b)]; }
  QToolButton* AdvGlowMenuButton1 = nullptr;
  QMenu* ThemeMenu = nullptr;
  QPushButton* Button_Ok = nullptr;

  // A theme entry was chosen (the number is already in the options).
  std::function<void()> OnThemeChosen;
  // "Hints Disabled" was clicked.
  std::function<void(bool disabled)> OnHintsChanged;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TProgrammerOptions& options_;
  std::array<QCheckBox*, TProgrammerOptions::kBoxCount> boxes_{};
  std::array<TOptionBox, TProgrammerOptions::kBoxCount> snapshot_{};
};

}  // namespace qb::programmer::ui
