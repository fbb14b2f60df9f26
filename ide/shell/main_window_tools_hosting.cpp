// The main window's side of the serial terminal and the display tools: each
// fills its tool panel once; their settings go with the IDE's.
#include <QDockWidget>
#include <QEvent>
#include <QScrollArea>
#include <QStyle>

#include "ide/debugger-tools/glcd_window.h"
#include "ide/debugger-tools/lcd_char_window.h"
#include "ide/debugger-tools/seven_segment_window.h"
#include "ide/debugger-tools/terminal_window.h"
#include "ide/shell/main_window.h"

namespace qb::ide {

namespace {

// The first time a docked tool panel is shown it grows to the size its
// window asks for, so that its controls are whole; it never takes more than
// three quarters of the main window. A panel already large enough, or floating,
// keeps its size, and so does one the user resized afterwards.
class TPanelFitter : public QObject {
 public:
  TPanelFitter(QScrollArea* host, QWidget* window, QMainWindow* main)
      : QObject(host), FHost(host), FWindow(window), FMain(main) {
    host->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FHost && event->type() == QEvent::Show && !FFitted) Fit();
    return false;
  }

 private:
  void Fit() {
    auto* dock = qobject_cast<QDockWidget*>(FHost->parentWidget());
    if (!dock || dock->isFloating()) return;
    FFitted = true;
    const Qt::DockWidgetArea area = FMain->dockWidgetArea(dock);
    if (area == Qt::NoDockWidgetArea) return;
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    const QSize wanted = FWindow->sizeHint().expandedTo(FWindow->minimumSizeHint());
    // What the dock adds around its host: its frame and, above, the title bar.
    const QStyle* style = dock->style();
    const int frame = 2 * style->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, dock) + 4;
    const int title = dock->fontMetrics().height() + 2 * style->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, dock);
    // Tabbed with other panels, the tab bar shares the room.
    const int tabs = FMain->tabifiedDockWidgets(dock).isEmpty() ? 0 : dock->fontMetrics().height() + 12;
    const int need = side ? wanted.width() + frame : wanted.height() + title + frame + tabs;
    const int limit = (side ? FMain->width() : FMain->height()) * 3 / 4;
    const int now = side ? dock->width() : dock->height();
    if (now >= std::min(need, limit)) return;
    FMain->resizeDocks({dock}, {std::min(need, limit)}, side ? Qt::Horizontal : Qt::Vertical);
  }

  QScrollArea* FHost;
  QWidget* FWindow;
  QMainWindow* FMain;
  bool FFitted = false;
};

// A tool window in a scroll area, so that a docked panel smaller than the
// window scrolls it rather than pushing the main window off the screen.
QWidget* Scrolled(QWidget* window, QMainWindow* main) {
  auto* area = new QScrollArea;
  area->setObjectName(window->objectName() + "Host");
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setWidget(window);
  new TPanelFitter(area, window, main);
  return area;
}

}  // namespace

QWidget* TfrmMain::CreateToolsHostedWindow(const QString& caption) {
  if (caption == " Orventa Usart Terminal") {
    auto* terminal = new tools::TfrmTerminal(FDialogs);
    terminal->LoadSettings(FSettings);
    FUartTerminal = terminal;
    return Scrolled(terminal, this);
  }
  if (caption == " Orventa LCD Custom Char Generator") {
    auto* editor = new tools::TfrmLcdCustomChar(FDialogs);
    editor->LoadSettings(FSettings);
    FLcdCustomChar = editor;
    return Scrolled(editor, this);
  }
  if (caption == " Orventa GLCD Bitmap Editor") {
    auto* editor = new tools::TfrmGlcdBmpEditor(FDialogs);
    // The pictures and the generated files live in the user's own folder,
    // with the sample pictures put there where they are missing.
    const std::string pictures = FConfigFolder + "Tools/Glcd Bitmap Editor/pictures/";
    tools::SeedSamplePictures(pictures);
    editor->SetPicturesFolder(pictures);
    editor->LoadSettings(FSettings);
    FGlcdBmpEditor = editor;
    return Scrolled(editor, this);
  }
  if (caption == " Orventa Seven Segment Editor") {
    auto* editor = new tools::Tfrm7SegDisplay;
    editor->LoadSettings(FSettings);
    FSevenSegment = editor;
    return Scrolled(editor, this);
  }
  return nullptr;
}

void TfrmMain::StoreToolsHostedSettings() {
  if (auto* terminal = static_cast<tools::TfrmTerminal*>(FUartTerminal)) terminal->SaveSettings(FSettings);
  if (auto* editor = static_cast<tools::TfrmLcdCustomChar*>(FLcdCustomChar)) editor->SaveSettings(FSettings);
  if (auto* editor = static_cast<tools::TfrmGlcdBmpEditor*>(FGlcdBmpEditor)) editor->SaveSettings(FSettings);
  if (auto* editor = static_cast<tools::Tfrm7SegDisplay*>(FSevenSegment)) editor->SaveSettings(FSettings);
}

}  // namespace qb::ide
