/*
 * Ties one screen diagram to the widget that shows it and keeps the diagram's name, the window
 * title and the pager tab in step. The page owns the diagram and lends the view a plain pointer,
 * so the link is made in the constructor and cut in the destructor. Renaming goes through the
 * registered display controller, which knows the names in use, while loading takes the name from
 * the text as it was read.
 */
#include "designer/workspace/ov_screen.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "designer/core/diagram_utils.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/project_pnra.h"
#include "designer/workspace/display_controller.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "designer/workspace/screen_storage.h"

namespace qb::workspace {

using namespace qb::diagram;

TOvScreen::TOvScreen(QWidget* parent) : QWidget(parent), FDiagram(std::make_unique<TOvDiagram>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FView = new TDiagramView(this);
  layout->addWidget(FView);
  FDiagram->CanMoveOutOfBounds = false;
  FDiagram->KeyActions = kAllKeyActions;
  // The pages of the display own every control of the project: names are
  // unique over all of them.
  FDiagram->ProjectScreens = [] {
    // The list is built afresh on each call, so screens added or removed later are seen. Without a
    // registered display it is empty.
    std::vector<const TatDiagram*> screens;
    if (TDisplayController* display = TDisplayController::Registered())
      for (TOvDiagram* d : display->Model().Diagrams()) screens.push_back(d);
    return screens;
  };
  FView->SetDiagram(FDiagram.get());
  SetCaption(FDiagram->Name);
}

// The view is a child widget, which the QWidget base deletes only after the members, FDiagram
// among them, are gone. Detaching it first keeps it from holding a dead diagram.
TOvScreen::~TOvScreen() { FView->SetDiagram(nullptr); }

void TOvScreen::SetCaption(const std::string& caption) {
  const QString text = qb::platform::AnsiToQString(caption);
  setWindowTitle(text);
  // The tab of the pager that holds the page (page -> stack -> tab widget).
  if (QWidget* stack = parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
      if (const int i = tabs->indexOf(this); i >= 0) tabs->setTabText(i, text);
}

std::string TOvScreen::Caption() const { return qb::platform::QStringToAnsi(windowTitle()); }

void TOvScreen::SetName(const std::string& value) {
  const std::string text = qb::designer::MakeIdentifier(value);
  TDisplayController* display = TDisplayController::Registered();
  if (display == nullptr) return;
  if (text != FDiagram->Name) {
    if (display->UniqueName(text, *FDiagram) != text) {
      display->SendObject("refresh screen in inspector", this);
      return;
    }
    FDiagram->Name = text;
    SetCaption(text);
    if (OnNameChange) OnNameChange(*this);
  } else if (!ImportingScreen) {
    // The name is unchanged, but the typed value may have differed from its identifier form, so
    // the inspector is told to show the stored name. During an import this is skipped.
    SetCaption(text);
    display->SendObject("refresh screen in inspector", this);
  }
}

void TOvScreen::SetScreenWidth(int value) {
  FScreenWidth = value;
  FDiagram->PageSettings.PaperWidth = value;
  FDiagram->RequestPaint();
}

void TOvScreen::SetScreenHeight(int value) {
  FScreenHeight = value;
  FDiagram->PageSettings.PaperHeight = value;
  FDiagram->RequestPaint();
}

void TOvScreen::LoadFromFile(const std::string& fileName) {
  std::string text;
  platform::TReadError why;
  // A failed read throws before the diagram is touched, so the old screen and its caption stay.
  if (!platform::ReadFileBytes(fileName, text, qb::designer::kMaxDesignerFileBytes, &why))
    throw qb::designer::EDesignerError("Cannot read the screen file \"" + fileName + "\": " +
                                       platform::ReadErrorText(why) + ".");
  FDiagram->LoadFromText(text);
  SetCaption(FDiagram->Name);
}

void TOvScreen::SaveToFile(const std::string& fileName, const std::string& paperName) {
  // Set before the text is built from the diagram, and it stays set even when the write fails.
  FDiagram->PageSettings.PaperName = paperName;
  const std::string text = ScreenObjectText(*FDiagram);
  if (!platform::WriteFileReplacing(fileName, text))
    throw qb::designer::EDesignerError("Cannot create file \"" + fileName + "\"");
}

}  // namespace qb::workspace
