// The character-LCD custom character editor: a 5 x 11 dot grid (8 rows in
// 5x7), its preview, the CGRAM address, the generated routine in three
// languages and the ".lcd" files, over TLcdCustomChar.
#pragma once

#include <QWidget>
#include <functional>

#include "ide/debugger-tools/core/lcd_custom_char.h"

class QButtonGroup;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace qb::platform {
class TIniFile;
}
namespace qb::ide {
class IDialogs;
}

namespace qb::ide::tools {

// The drawing (large, clickable) or the preview (small) of the dots.
class TDotView : public QWidget {
  Q_OBJECT
 public:
  TDotView(TLcdCustomChar& dots, int cell, bool clickable, QWidget* parent);
  QSize sizeHint() const override;
  // The centre of a cell, rows and columns from 1.
  QPoint CellCentre(int row, int column) const;
  std::function<void()> OnChanged;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TLcdCustomChar& FDots;
  int FCell;
  bool FClickable;
};

class TfrmLcdCustomChar : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmLcdCustomChar(IDialogs* dialogs, QWidget* parent = nullptr);

  TLcdCustomChar& Dots() { return FDots; }
  void LoadSettings(const platform::TIniFile& ini);
  void SaveSettings(platform::TIniFile& ini) const;
  // Asks for a file name (save: true for "Save..."); empty after Cancel.
  std::function<QString(bool save)> ChooseFile;

  TDotView *Grid, *Preview;
  QToolButton *But5x7, *But5x10, *Buloz, *Bnacti, *Vypln, *Vymaz, *Invertuj;
  QPushButton *GenerateButton, *CopyButton;
  QButtonGroup* vyber;
  QSpinBox *chr, *chrdr;
  QTabWidget* Pages;
  QPlainTextEdit *Memo_C, *Memo_pascal, *Memo_Basic;

 private:
  void SetLayout(bool small);
  void Refresh();
  void Generate();
  void Save();
  void Load();
  void Report(const std::string& error);

  IDialogs* FDialogs;
  TLcdCustomChar FDots;
};

}  // namespace qb::ide::tools
