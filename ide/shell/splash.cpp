/*
 * Paints the splash and About pictures and the icon in code, and shows the pictures in translucent
 * windows that can fade in. Execute draws a picture, places the window by the picture's size and
 * hands it to Render, which premultiplies it, fixes the window's size and either shows it at once
 * or lets FFade step FAlpha; paintEvent then draws it at that opacity. About also starts Timer1
 * when it is shown, to draw its picture again from the version text it keeps. Its link lines,
 * their rectangles and their targets share one index.
 */
#include "ide/shell/splash.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>

#include "ide/shell/shell_core.h"

namespace qb::ide {

namespace {

// The top byte is the alpha, 254 here, so the colour has to go through QColor::fromRgba; the plain
// QRgb constructor of QColor would drop it.
constexpr QRgb kTextColor = 0xFEFFFFFF;

QFont PictureFont() {
  QFont font("Lucida Sans Unicode");
  font.setPixelSize(11);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// drawText places a baseline, so the ascent is added to turn topY into the top of the text; the
// advance is taken off so that a longer text grows to the left.
void DrawRightAligned(QPainter& p, int rightX, int topY, const QString& text) {
  QFont font = PictureFont();
  p.setFont(font);
  QFontMetrics fm(font);
  p.setPen(QColor::fromRgba(kTextColor));
  p.drawText(rightX - fm.horizontalAdvance(text), topY + fm.ascent(), text);
}

void DrawLeftAligned(QPainter& p, int x, int topY, const QString& text) {
  QFont font = PictureFont();
  p.setFont(font);
  QFontMetrics fm(font);
  p.setPen(QColor::fromRgba(kTextColor));
  p.drawText(x, topY + fm.ascent(), text);
}

// A small chip: body, pins and a notch, the suite's mark.
void DrawChip(QPainter& p, QRectF body, QColor bodyColor, QColor pinColor) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(pinColor);
  int pins = 6;
  // Six pins make seven gaps. For a body 96 wide the step is about 13.7, and each pin is 0.36 of
  // it, about 4.9, set back by half of that to be centred on its step.
  qreal step = body.width() / (pins + 1);
  qreal pinLen = body.height() * 0.14;
  for (int i = 1; i <= pins; ++i) {
    qreal x = body.left() + i * step - step * 0.18;
    p.drawRect(QRectF(x, body.top() - pinLen, step * 0.36, pinLen));
    p.drawRect(QRectF(x, body.bottom(), step * 0.36, pinLen));
  }
  QLinearGradient g(body.topLeft(), body.bottomLeft());
  g.setColorAt(0, bodyColor.lighter(135));
  g.setColorAt(1, bodyColor);
  p.setBrush(g);
  p.drawRoundedRect(body, 6, 6);
  p.setBrush(QColor(255, 255, 255, 40));
  p.drawEllipse(QPointF(body.left() + body.width() * 0.12, body.top() + body.height() * 0.25),
                body.height() * 0.07, body.height() * 0.07);
  p.restore();
}

// The shared backdrop: a rounded panel with a deep blue gradient, a soft
// light at the upper left and a thin bright rim.
void DrawPanel(QPainter& p, QRectF r, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  // A soft shadow below the panel.
  for (int i = 6; i >= 1; --i) {
    // The layers run from the widest to the narrowest and overlap, so their faint black adds up
    // towards the panel. They reach 6 outwards and 2 down: on the splash 8 + 336 + 2 + 6 = 352,
    // the picture's height.
    QPainterPath shadow;
    shadow.addRoundedRect(r.translated(0, 2).adjusted(-i, -i, i, i), radius + i, radius + i);
    p.fillPath(shadow, QColor(0, 0, 0, 10));
  }
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, QColor(0x17, 0x3a, 0x6b));
  g.setColorAt(0.55, QColor(0x0d, 0x25, 0x48));
  g.setColorAt(1, QColor(0x08, 0x18, 0x30));
  p.fillPath(path, g);
  QRadialGradient light(r.left() + r.width() * 0.2, r.top() + r.height() * 0.15, r.width() * 0.7);
  light.setColorAt(0, QColor(0x4f, 0x9d, 0xe0, 70));
  light.setColorAt(1, QColor(0x4f, 0x9d, 0xe0, 0));
  p.fillPath(path, light);
  p.setPen(QPen(QColor(0x8c, 0xc4, 0xf2, 150), 1.2));
  // Only the rim is drawn because the painter has no brush yet; a brush set before this call would
  // paint over the gradients.
  p.drawPath(path);
}

// Faint circuit traces in a corner.
void DrawTraces(QPainter& p, QRectF area) {
  p.save();
  p.setClipRect(area);
  p.setPen(QPen(QColor(0x6f, 0xb4, 0xf0, 45), 1.5));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 7; ++i) {
    // On the splash the first trace runs from (560, 218) to (520, 218), slopes to (498, 240) and
    // ends in a ring at (430, 240); the clip cuts off what falls below 340.
    qreal y = area.top() + 18 + i * 22;
    qreal x0 = area.right() - 40 - i * 18;
    QPainterPath t;
    t.moveTo(area.right(), y);
    t.lineTo(x0, y);
    t.lineTo(x0 - 22, y + 22);
    t.lineTo(x0 - 90 + i * 6, y + 22);
    p.drawPath(t);
    p.drawEllipse(QPointF(x0 - 90 + i * 6, y + 22), 3, 3);
  }
  p.restore();
}

}  // namespace

QImage DrawSplashPicture(const QString& versionText) {
  QImage img(572, 352, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawPanel(p, QRectF(8, 8, 556, 336), 14);
  DrawTraces(p, QRectF(300, 200, 260, 140));
  DrawChip(p, QRectF(50, 62, 96, 74), QColor(0x1f, 0x2b, 0x38), QColor(0xc8, 0xd3, 0xdd));
  QFont title("DejaVu Sans");
  title.setPixelSize(40);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0xff, 0xff, 0xff));
  p.drawText(QPointF(170, 108), "quorBasic");
  QFont sub("DejaVu Sans");
  sub.setPixelSize(20);
  p.setFont(sub);
  p.setPen(QColor(0x9f, 0xd0, 0xfa));
  p.drawText(QPointF(172, 138), "Tavik for AVR");
  p.setPen(QPen(QColor(0x8c, 0xc4, 0xf2, 120), 1));
  p.drawLine(QPointF(50, 166), QPointF(522, 166));
  DrawRightAligned(p, 475, 180, "VERSION " + versionText);
  QFont small("DejaVu Sans");
  small.setPixelSize(12);
  p.setFont(small);
  p.setPen(QColor(0xc9, 0xdc, 0xee));
  p.drawText(QPointF(50, 230), "BASIC development suite for 8-bit AVR microcontrollers");
  p.setPen(QColor(0x86, 0xa4, 0xc2));
  p.drawText(QPointF(50, 318), "Starting...");
  p.end();
  return img;
}

QImage DrawAboutPicture(const QString& versionText) {
  QImage img(415, 517, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawPanel(p, QRectF(6, 6, 403, 505), 14);
  DrawChip(p, QRectF(34, 34, 70, 54), QColor(0x1f, 0x2b, 0x38), QColor(0xc8, 0xd3, 0xdd));
  QFont title("DejaVu Sans");
  title.setPixelSize(26);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QPointF(122, 62), "quorBasic");
  QFont sub("DejaVu Sans");
  sub.setPixelSize(14);
  p.setFont(sub);
  p.setPen(QColor(0x9f, 0xd0, 0xfa));
  p.drawText(QPointF(123, 80), "Tavik for AVR");
  DrawRightAligned(p, 375, 84, "VERSION " + versionText);
  p.setPen(QPen(QColor(0x8c, 0xc4, 0xf2, 110), 1));
  p.drawLine(QPointF(34, 120), QPointF(381, 120));
  DrawChip(p, QRectF(40, 156, 70, 54), QColor(0x2a, 0x4a, 0x70), QColor(0x9f, 0xb8, 0xd0));
  const char* credits[] = {"Compiler and linker",   "AVR simulator",        "Integrated development",
                           "  environment quorIDE", "Programmer Branwick",  "quorBootloader",
                           "Font library glyphforge", "Editor and highlighters", "Screen designer"};
  int y = 152;
  for (const char* line : credits) {
    DrawLeftAligned(p, 150, y, line);
    y += 13;
  }
  const char* more[] = {"Built with Qt, FreeType and", "fontconfig; device data from",
                        "avr-libc and gcc-avr.", "All rights reserved."};
  y = 311;
  for (const char* line : more) {
    DrawLeftAligned(p, 150, y, line);
    y += 13;
  }
  p.setPen(QPen(QColor(0x8c, 0xc4, 0xf2, 110), 1));
  p.drawLine(QPointF(34, 368), QPointF(381, 368));
  // The tops of the three link lines, in the order of LinkTarget. LinkArea holds its rectangles as
  // numbers of its own, so a line moved here needs its rectangle moved too.
  const int contactY[] = {379, 410, 439};
  for (int i = 0; i < 3; ++i) {
    QFont f = PictureFont();
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(QColor::fromRgba(kTextColor));
    p.drawText(150, contactY[i] + QFontMetrics(f).ascent(), TfrmAbout::LinkTarget(i).replace("mailto:", ""));
  }
  QFont hint("DejaVu Sans");
  hint.setPixelSize(10);
  p.setFont(hint);
  p.setPen(QColor(0x86, 0xa4, 0xc2));
  p.drawText(QRectF(6, 478, 403, 20), Qt::AlignCenter, "Click or press Esc to close");
  p.end();
  return img;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    qreal m = size * 0.12;
    DrawChip(p, QRectF(m, size * 0.22, size - 2 * m, size * 0.56), QColor(0x1f, 0x4f, 0x8a), QColor(0x9f, 0xb8, 0xd0));
    if (size >= 24) {
      QFont f("DejaVu Sans");
      f.setPixelSize(int(size * 0.34));
      f.setBold(true);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(QRectF(0, size * 0.22, size, size * 0.56), Qt::AlignCenter, "qB");
    }
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

// Works on a copy: scanLine detaches it, so the caller's picture keeps its pixels. The result is
// copied once more because the relabelled image only borrows the buffer of img, which is gone on
// return.
QImage PremultiplyPicture(const QImage& picture) {
  QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  const auto& t = PremultiplyTable();
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = row[x];
      int a = qAlpha(c);
      row[x] = qRgba(t[a][qRed(c)], t[a][qGreen(c)], t[a][qBlue(c)], a);
    }
  }
  // The bytes are premultiplied now; say so without converting again.
  return QImage(img.constBits(), img.width(), img.height(), img.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied)
      .copy();
}

TAlphaBlendForm::TAlphaBlendForm(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  FFade.setInterval(12);
  connect(&FFade, &QTimer::timeout, this, [this] {
    // Holds for an empty list too; otherwise the timer is stopped in the tick that sets the last
    // alpha, so Fading() is false as soon as the fade is complete.
    if (FNext >= FFadeAlphas.size()) {
      FFade.stop();
      return;
    }
    FAlpha = FFadeAlphas[FNext++];
    FSteps.push_back(FAlpha);
    update();
    if (FNext >= FFadeAlphas.size()) FFade.stop();
  });
}

void TAlphaBlendForm::Render(const QImage& picture, bool noFade) {
  FPicture = PremultiplyPicture(picture);
  setFixedSize(FPicture.size());
  FSteps.clear();
  // A fade still running would overwrite the alpha set below at its next tick.
  FFade.stop();
  if (noFade) {
    FAlpha = kNoFadeAlpha;
    FSteps.push_back(FAlpha);
    show();
    // show() does nothing for a window already visible, so a repeated render needs this to be
    // painted.
    update();
    return;
  }
  FAlpha = 0;
  FFadeAlphas = FadeAlphas();
  FNext = 0;
  show();
  FFade.start();
}

void TAlphaBlendForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source replaces the pixels, so the old frame is wiped; drawing transparent over it in the
  // normal mode would leave it and let the fade's frames pile up.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(FAlpha / 255.0);
  p.drawImage(0, 0, FPicture);
}

TfrmSplash::TfrmSplash(QWidget* parent) : TAlphaBlendForm(parent) {
  setObjectName("frmSplash");
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen);
  Timer1.setInterval(100);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] { close(); });
}

void TfrmSplash::Execute(const QString& versionText, bool noFade) {
  QImage picture = DrawSplashPicture(versionText);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect g = screen->availableGeometry();
    // Half the picture, 286 by 176, is taken because the window gets its own size only in Render.
    move(g.center() - QPoint(picture.width() / 2, picture.height() / 2));
  }
  Render(picture, noFade);
}

TfrmAbout::TfrmAbout(QWidget* mainWindow) : TAlphaBlendForm(mainWindow) {
  setObjectName("frmAbout");
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Closing deletes the object, so it has to be made with new, and a pointer kept to it is dead
  // after Esc or a click beside the links.
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setToolTip({});
  Timer1.setInterval(300);
  Timer1.setSingleShot(true);
  // A render during the fade would end it at once, so the timer waits another 300 ms. show() on
  // the visible window sends no show event, so the render does not start the timer again.
  connect(&Timer1, &QTimer::timeout, this, [this] {
    if (Fading())
      Timer1.start();  // the fade ends first
    else
      Render(DrawAboutPicture(FVersionText), true);
  });
}

void TfrmAbout::Execute(const QString& versionText, bool noFade) {
  FVersionText = versionText;
  QImage picture = DrawAboutPicture(versionText);
  if (QWidget* main = parentWidget()) {
    QRect g = main->frameGeometry();
    move(g.center() - QPoint(picture.width() / 2, picture.height() / 2));
  }
  Render(picture, noFade);
  activateWindow();
  // Without the focus Esc would not reach keyPressEvent.
  setFocus();
}

// The index must be 0 to 2; it is not checked. Window and picture coordinates agree because Render
// makes the window the picture's size.
QRect TfrmAbout::LinkArea(int index) {
  static const QRect areas[] = {QRect(152, 381, 268, 13), QRect(152, 414, 268, 13), QRect(152, 445, 271, 13)};
  return areas[index];
}

QString TfrmAbout::LinkTarget(int index) {
  static const char* targets[] = {"https://www.orventa.example/", "mailto:support@orventa.example",
                                  "https://forum.orventa.example/"};
  return targets[index];
}

void TfrmAbout::SetMainActive(bool active) {
  bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (active) {
    Timer1.start();
  } else {
    // show() below would bring back a window that had been hidden.
    if (!isVisible()) return;
    Timer1.stop();
  }
  if (onTop != active) {
    // Changing the flags hides a window; show it again.
    setWindowFlag(Qt::WindowStaysOnTopHint, active);
    show();
  }
}

void TfrmAbout::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TAlphaBlendForm::keyPressEvent(event);
}

void TfrmAbout::mousePressEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  // Links are tried before closing, and a hit keeps the window open even when OnLink is empty.
  for (int i = 0; i < 3; ++i)
    if (LinkArea(i).contains(pos)) {
      if (OnLink) OnLink(LinkTarget(i));
      return;
    }
  close();
}

void TfrmAbout::showEvent(QShowEvent* event) {
  Timer1.start();
  TAlphaBlendForm::showEvent(event);
}

void TfrmAbout::hideEvent(QHideEvent* event) {
  // A tick after hiding would call Render, whose show() would bring the window back.
  Timer1.stop();
  TAlphaBlendForm::hideEvent(event);
}

}  // namespace qb::ide
