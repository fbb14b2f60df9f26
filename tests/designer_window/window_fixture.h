// The designer window as the IDE shows it: a host window with a source
// editor stand-in beside the designer panel, the registry's controllers,
// the main controller and a spy that records every command.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/widgets/qt/widget_resources.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/widgets/widget_classes.h"
#include "designer/workspace/controllers.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/layers.h"
#include "designer/workspace/tool_palette.h"
#include "ide/common/dialogs.h"

namespace qb::workspace::test {

using namespace qb::diagram;
using qb::designer::TCommand;

// TDesigner first sets up the board, the active project and the class and block registrations,
// then builds the host window, the registry's controllers, the spy and the main controller. Tests
// send commands through the spy or trigger the window's actions, and read the result from the
// controllers or from the spy's record. The active project, the registered blocks and the control
// centre are shared by the whole process, so the destructor resets them and one TDesigner has to
// be gone before the next is built.
struct TWindowSeen {
  std::string Name, Text;
  intptr_t Pointer = 0;
  void* Object = nullptr;
};

class TWindowSpy : public qb::designer::TController {
 public:
  std::vector<TWindowSeen> Seen;
  size_t CountOf(const std::string& name) const {
    size_t n = 0;
    for (const auto& s : Seen) n += s.Name == name ? 1 : 0;
    return n;
  }
  // Searches from the newest entry back and gives null if the name was not sent. The pointer leads
  // into Seen, so the next recorded command can leave it dangling.
  const TWindowSeen* Last(const std::string& name) const {
    for (auto it = Seen.rbegin(); it != Seen.rend(); ++it)
      if (it->Name == name) return &*it;
    return nullptr;
  }

 protected:
  void HandleCommand(TCommand& c) override {
    // Name and text are kept as strings of their own, but Pointer and Object are bare values:
    // compare them, don't follow them, since the object may be gone by the time a test looks.
    Seen.push_back({c.GetName(), c.GetText(), reinterpret_cast<intptr_t>(c.GetPointer()), c.GetObject()});
  }
};

inline std::string TempDir() {
  // The process id keeps test processes that run side by side apart. Tests within one process
  // share the directory.
  const auto dir = std::filesystem::temp_directory_path() / ("qb_dw_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

inline std::string ReadAll(const std::string& path) {
  // Binary mode leaves "\r\n" untouched, which byte for byte comparisons need. A file that can't
  // be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TDesigner {
  explicit TDesigner(uint8_t controllerType = 0, std::string dockingFile = {}) {
    qb::widgets::InstallWidgetResources();
    qb::widgets::RegisterWidgetClasses();
    RegisterScreenClass();
    auto board = std::make_unique<qb::designer::TBoard>();
    board->Size = "480x272";
    board->Width = 480;
    board->Height = 272;
    // Only 21 selects the FT813; every other value, the default 0 included, gives the ILI9341
    // board.
    board->Controller = controllerType == 21 ? "FT813" : "ILI9341_16bit";
    // The project takes the board over here, before RegisterScreenBlocks asks the project for the
    // board's controller type.
    project.SetBoard(std::move(board));
    qb::designer::ActiveDesignerProject = &project;
    qb::widgets::RegisterScreenBlocks(project.Board()->GetControllerType());

    // The designer's part is about a thousand pixels wide, as in the IDE's
    // window: the inspector's names and values, the palette and a 480 x 272
    // screen at 100 % side by side.
    host.resize(1300, 800);
    auto* l = new QHBoxLayout(&host);
    editor = new QPlainTextEdit(&host);
    editor->setObjectName("SourceEditor");
    editor->setPlainText("dim x as byte");
    panel = new QWidget(&host);
    // Stretch 1 to 4 gives the panel about four fifths of the 1300 pixels: 1040, less margins and
    // spacing.
    l->addWidget(editor, 1);
    l->addWidget(panel, 4);

    CreateDesignerControllers();
    auto& centre = qb::designer::ControlCenter();
    // The control centre owns what is registered; spy and main are plain pointers that are valid
    // until it releases them.
    spy = static_cast<TWindowSpy*>(centre.Register(std::make_unique<TWindowSpy>()));
    main = static_cast<TMainController*>(
        centre.Register(std::make_unique<TMainController>("", panel, nullptr, nullptr, nullptr, dockingFile)));
    display = DesignerControllers().Get<TDisplayController>(dcDisplay);
    display->SetDialogs(&dialogs);
    layers = DesignerControllers().Get<TLayerSelectorController>(dcLayers);
    layers->Window().Dialogs = &dialogs;
    tools = DesignerControllers().Get<TToolsController>(dcTools);
    host.show();
    host.activateWindow();
    // Focus and key tests need an active window. This is an EXPECT because a fatal assertion can't
    // be used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    spy->SendObject("main form created", nullptr);
    spy->Send("requrie tool controls");
  }
  ~TDesigner() {
    // The registry's controllers go first, then ReleaseAll drops what is still registered, such as
    // the spy. All this happens before the members are destroyed, so host, dialogs and project
    // outlive the controllers that use them.
    FreeDesignerControllers();
    qb::designer::ControlCenter().ReleaseAll();
    qb::designer::ActiveDesignerProject = nullptr;
    qb::widgets::RegisterAllScreenBlocks();
    TfrmPNRAMain::GlobalCursor = 0;
  }

  TfrmPNRAMain& Window() { return main->Window(); }
  QAction* Act(const char* name) { return Window().Action(name); }
  // A screen added, with the panes laid out for it (the display fits its
  // zoom to the room it is given).
  TOvScreen* AddScreen() {
    spy->SendObject("add screen", nullptr);
    QApplication::processEvents();
    return display->DisplayForm().ActivePage();
  }
  TCustomDiagramBlock& Add(TOvScreen& s, const std::string& cls, const std::string& name, double left = 10,
                           double top = 10) {
    // The name must be that of a registered class derived from TCustomDiagramBlock. The diagram
    // takes the new block over and the caller gets a reference to it.
    auto made = ClassRegistry().Create(cls);
    made->Name = name;
    auto* b = dynamic_cast<TCustomDiagramBlock*>(made.release());
    auto& block = s.OvDiagram().AddControl(std::unique_ptr<TCustomDiagramBlock>(b));
    // A block without the bounds property stays where it was created; left and top are then
    // ignored.
    if (auto* bounds = query<IOvBoundsProperty>(&block)) {
      bounds->SetLeft(left);
      bounds->SetTop(top);
    }
    return block;
  }
  // A click on the screen's canvas at a diagram point.
  static void ClickAt(TOvScreen& s, QPointF diagramPoint) {
    const QPoint at = s.View().DiagramToClient(diagramPoint).toPoint();
    QTest::mouseClick(s.View().viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  qb::designer::TProjectPNRA project;
  qb::ide::TScriptedDialogs dialogs;
  QWidget host;
  QPlainTextEdit* editor = nullptr;
  QWidget* panel = nullptr;
  TWindowSpy* spy = nullptr;
  TMainController* main = nullptr;
  TDisplayController* display = nullptr;
  TLayerSelectorController* layers = nullptr;
  TToolsController* tools = nullptr;
};

}  // namespace qb::workspace::test
