// The graphic-LCD bitmap generator: a 1-bit bitmap turned into the byte
// array of a KS0108 or T6963C display, or an 84 x 48 Nokia-type picture
// drawn and edited by pixel, each written as C, Pascal and BASIC text into
// the pictures folder and shown in the page's code view.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <map>

#include "ide/debugger-tools/core/glcd_bitmap.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace qb::platform {
class TIniFile;
}
namespace qb::ide {
class IDialogs;
}

namespace qb::ide::tools {

// The Nokia page's drawing grid: a header row and column, then one 6-pixel
// cell per pixel, each with its grid line (7 pixels a cell).
class TNokiaGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPitch = 7;
  TNokiaGrid(TNokiaPicture& picture, QWidget* parent);
  QSize sizeHint() const override;
  // The centre of the cell of pixel (x, y).
  QPoint PixelCentre(int x, int y) const { return {kPitch * (x + 1) + 3, kPitch * (y + 1) + 3}; }
  // The red edges of "Set Dimensions", gone at the next redraw.
  void ShowDimensions(int width, int height);
  void Redraw();
  // A selected cell: the pixel it stands for.
  std::function<void(int x, int y)> OnSelectCell;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Select(int x, int y);
  TNokiaPicture& FPicture;
  int FCol = 0, FRow = 0;  // the pixel of the selected cell
  int FDimWidth = 0, FDimHeight = 0;
};

class TfrmGlcdBmpEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmGlcdBmpEditor(IDialogs* dialogs, QWidget* parent = nullptr);

  // The folder of the pictures and the generated files ("/" at the end);
  // empty: the loaders do nothing.
  void SetPicturesFolder(const std::string& folder) { FPicturesFolder = folder; }
  const std::string& PicturesFolder() const { return FPicturesFolder; }
  void LoadSettings(const platform::TIniFile& ini);
  void SaveSettings(platform::TIniFile& ini) const;

  // Asks for a file (save: a save dialog) in the pictures folder; empty
  // after Cancel.
  std::function<QString(const QString& title, const QString& filter, bool save)> ChooseFile;
  // A plain message or warning box.
  std::function<void(const QString& text)> ShowMessage;

  void LoadBMPKS0108(bool fromDialog, bool invert);
  void T6963LoadBMP(bool fromDialog, bool invert);
  void N3310LoadBMP(bool fromDialog);
  void CreateCodeKS0108();
  void T6963CreateCode();
  // False when a dimension is not a whole number within the display.
  bool N3310CreateCode();
  void FormActivate();

  const TNokiaPicture& NokiaPixels() const { return FNokia; }
  QImage PreviewImage(int model) const;
  const QImage& NokiaPreview() const { return FNokiaImage; }

  QTabWidget* AdvOfficePager1;
  QButtonGroup *KS0108SizeRadioGroup, *KS0108LanguageRG, *T6963SizeRadioGroup, *T6963LanguageRG, *FontSizeRG,
      *N3310DrawModeRG, *N3310CompilerRG;
  QPushButton *LoadBMPKS0108_Btn, *InvertPicKS0108_Btn, *KS0108CopyCodeBtn, *T6963LoadBMPBtn, *T6963InvertPicBtn,
      *T6963CopyCodeBtn, *N3310LoadBMPBtn, *N3310SaveBMPBtn, *N3310Button3, *N3310SetDimBtn;
  QPlainTextEdit *KS0108Memo_C, *KS0108Memo_Pascal, *KS0108Memo_Basic;
  QPlainTextEdit *T6963Memo_C, *T6963Memo_Pascal, *T6963Memo_Basic, *N3310Memo;
  QLabel *KS0108Preview, *KS0108PreviewCaption, *T6963Preview, *T6963PreviewCaption, *N3310Image1;
  QLineEdit *N3310Edit1, *N3310Edit2, *N3310PicName;
  TNokiaGrid* N3310DrawGrid1;
  QLabel *StatusPanel0, *StatusPanel1;
  // What each page loaded last, kept with the settings.
  QLabel *ActivePage_Label, *KS0108128x64FileName_Label, *KS0108128x64Width, *KS0108128x64Height;
  QLabel *T6963128x128FileName_Label, *T6963128x128Width, *T6963128x128Height;
  QLabel *T6963240x128FileName_Label, *T6963240x128Width, *T6963240x128Height;
  QLabel *T6963240x64FileName_Label, *T6963240x64Width, *T6963240x64Height;
  QLabel* N331084x48FileName_Label;

  int Ks0108Model() const { return FKs0108Model; }
  int T6963Model() const { return FT6963Model; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct TT6963Size {
    int Model, Width, Height;
    QLabel *File, *W, *H;
    const char* Caption;
    const char* Files;  // the generated files' prefix
  };
  const TT6963Size& T6963Size() const;
  void BuildKs0108Page(QWidget* page);
  void BuildT6963Page(QWidget* page);
  void BuildNokiaPage(QWidget* page);
  void KS0108SizeRadioGroupClick();
  void T6963SizeRadioGroupClick();
  void ShowLanguage(QButtonGroup* group, QStackedWidget* views);
  // Writes the three files; on success loads them into the views and
  // enables the copy button.
  void WriteGenerated(const std::string& prefix, const std::string& model, const std::string& picture,
                      const TByteRows& rows, QPlainTextEdit* const views[3], QPushButton* copy);
  void DrawPreview(QLabel* view, int width, int height, const TPixelMatrix& pixels, bool invert);
  void NokiaChanged();
  void N3310CompilerRGClick();
  void N3310SetDimBtnClick();
  void CopyView(QPlainTextEdit* view);
  bool LoadPicture(const std::string& path, bool fromDialog, TBitmapPicture& picture);

  IDialogs* FDialogs;
  std::string FPicturesFolder;
  QStackedWidget *FKsViews, *FT6963Views;
  int FKs0108Model = 0, FT6963Model = 0;
  // Each page keeps its own picture, so regenerating one never takes the
  // other's pixels.
  TPixelMatrix FKsPixels, FT6963Pixels;
  std::string FKsPicture, FT6963Picture;
  bool FKsInvert = false;
  std::map<int, bool> FT6963Invert;
  std::vector<TT6963Size> FT6963Sizes;
  TNokiaPicture FNokia;
  bool FNokiaTaken = false;
  QImage FNokiaImage;
};

}  // namespace qb::ide::tools
