// The main window's side of the serial terminal and the display tools: each
// fills its tool panel once; their settings go with the IDE's.
#include <QScrollArea>

#include "ide/debugger-tools/glcd_window.h"
#include "ide/debugger-tools/lcd_char_window.h"
#include "ide/debugger-tools/seven_segment_window.h"
#include "ide/debugger-tools/terminal_window.h"
#include "ide/shell/main_window.h"

namespace qb::ide {

namespace {

// A tool window in a scroll area, so that a docked panel smaller than the
// window scrolls it rather than pushing the main window off the screen.
QWidget* Scrolled(QWidget* window) {
  auto* area = new QScrollArea;
  area->setObjectName(window->objectName() + "Host");
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setWidget(window);
  return area;
}

}  // namespace

QWidget* TfrmMain::CreateToolsHostedWindow(const QString& caption) {
  if (caption == " Orventa Usart Terminal") {
    auto* terminal = new tools::TfrmTerminal(FDialogs);
    terminal->LoadSettings(FSettings);
    FUartTerminal = terminal;
    return Scrolled(terminal);
  }
  if (caption == " Orventa LCD Custom Char Generator") {
    auto* editor = new tools::TfrmLcdCustomChar(FDialogs);
    editor->LoadSettings(FSettings);
    FLcdCustomChar = editor;
    return Scrolled(editor);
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
    return Scrolled(editor);
  }
  if (caption == " Orventa Seven Segment Editor") {
    auto* editor = new tools::Tfrm7SegDisplay;
    editor->LoadSettings(FSettings);
    FSevenSegment = editor;
    return Scrolled(editor);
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
