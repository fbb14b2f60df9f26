// The splash and About windows: frameless, translucent windows that show a
// picture with per-pixel alpha (drawn here, texts included) and fade it in.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace qb::ide {

// The two pictures, texts drawn in ("VERSION " + the version text, right
// ends at (475, 180) on the splash and (375, 84) on About).
QImage DrawSplashPicture(const QString& versionText);
QImage DrawAboutPicture(const QString& versionText);
// The program's icon: the chip of the pictures.
QIcon ProgramIcon();
// Premultiplies an ARGB picture through the integer table of the renderer.
QImage PremultiplyPicture(const QImage& picture);

// The renderer both windows use: shows the picture at its own size and
// fades it in (alpha from 0 to 255 in 85 steps, one per timer tick), or
// shows it at once with alpha 254.
class TAlphaBlendForm : public QWidget {
  Q_OBJECT
 public:
  explicit TAlphaBlendForm(QWidget* parent = nullptr);
  void Render(const QImage& picture, bool noFade);
  int Alpha() const { return FAlpha; }
  bool Fading() const { return FFade.isActive(); }
  // Every alpha value the window was drawn with since the last Render.
  const std::vector<int>& AlphaSteps() const { return FSteps; }
  const QImage& Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage FPicture;
  int FAlpha = 0;
  size_t FNext = 0;
  std::vector<int> FFadeAlphas, FSteps;
  QTimer FFade;
};

// The splash: screen-centred, on top; closes itself at the first tick of
// its 100 ms timer after the forms are created.
class TfrmSplash : public TAlphaBlendForm {
  Q_OBJECT
 public:
  explicit TfrmSplash(QWidget* parent = nullptr);
  // Reads the version text from `updateVersionFile` and renders the splash.
  void Execute(const QString& versionText, bool noFade = false);
  QTimer Timer1;
};

// About: centred on the main window; Esc or a click closes it; the three
// link areas over the contact lines open the maker's web page, a mail to
// the maker and the forum through `OnLink`.
class TfrmAbout : public TAlphaBlendForm {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* mainWindow);
  void Execute(const QString& versionText, bool noFade = false);
  static QRect LinkArea(int index);  // 0..2
  static QString LinkTarget(int index);
  std::function<void(const QString&)> OnLink;
  // The main window's activation: on top and re-rendered while the IDE is
  // active, a normal window otherwise.
  void SetMainActive(bool active);
  QTimer Timer1;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString FVersionText;
};

}  // namespace qb::ide
