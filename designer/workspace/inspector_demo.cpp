// designer-inspector-demo [--board WxH] [--controller NAME]: the designer's
// display with the object inspector beside it, until the designer window
// hosts both. Widgets are placed from the "Place" menu (then a click on the
// screen); selecting them fills the inspector, and its edits change them.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/widgets/qt/widget_resources.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/widgets/widget_classes.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/inspector_controller.h"
#include "designer/workspace/ov_screen.h"

using namespace qb::workspace;

// Builds the project and its board before the controllers, and the controllers before the window
// that shows their views. Exit code 2 means the board refused the size; otherwise the code is that
// of the event loop.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string size = "480x272", controller = "ILI9341_16bit";
  // Stopping one short of argc guarantees that argv[++i] exists; a last option without a value is
  // ignored and its default stands.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--board") size = argv[++i];
    else if (a == "--controller") controller = argv[++i];
  }
  qb::widgets::InstallWidgetResources();
  qb::widgets::RegisterWidgetClasses();
  qb::diagram::RegisterScreenClass();
  qb::designer::TProjectPNRA project;
  auto board = std::make_unique<qb::designer::TBoard>();
  try {
    board->SetSize(size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  board->Controller = controller;
  project.SetBoard(std::move(board));
  // This is a bare pointer to a local of main, which is why it is reset before main returns.
  qb::designer::ActiveDesignerProject = &project;
  // Needs the board in place, because the blocks are registered for its controller type.
  qb::widgets::RegisterScreenBlocks(project.Board()->GetControllerType());

  auto& centre = qb::designer::ControlCenter();
  auto* display = static_cast<TDisplayController*>(centre.Register(std::make_unique<TDisplayController>()));
  auto* inspector = static_cast<TInspectorController*>(centre.Register(std::make_unique<TInspectorController>()));

  QMainWindow window;
  window.setWindowTitle("designer-inspector-demo");
  auto* split = new QSplitter(&window);
  // The splitter becomes the Qt parent of views that the controllers own, which makes the order at
  // the end of main matter.
  split->addWidget(&display->DisplayForm());
  split->addWidget(&inspector->View());
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  window.setCentralWidget(split);
  QMenu* place = window.menuBar()->addMenu("&Place");
  const bool ft = qb::designer::IsFT8xxController();
  const std::vector<std::string> classes =
      ft ? std::vector<std::string>{"TDgrEveButton", "TDgrEveText", "TDgrEveNumber", "TDgrEveSlider", "TDgrEveDial"}
         : std::vector<std::string>{"TDgrButton", "TDgrLabel", "TDgrBox", "TDgrCircle", "TDgrLine", "TDgrCheckBox"};
  // The menu shows the class name without its first four letters, so "TDgrEveDial" becomes
  // "EveDial". The class name is captured by copy because the action fires long after the loop has
  // ended.
  for (const std::string& cls : classes)
    QObject::connect(place->addAction(QString::fromStdString(cls.substr(4))), &QAction::triggered, [display, cls] {
      display->SendCommand(std::make_unique<qb::designer::TCommand>("insert control into diagram", nullptr,
                                                                    new TControlClass(cls), std::string(), 0, true));
    });
  QMenu* edit = window.menuBar()->addMenu("&Edit");
  QAction* undo = edit->addAction("&Undo");
  undo->setShortcut(QKeySequence::Undo);
  QObject::connect(undo, &QAction::triggered, [display] { display->SendObject("undo diagram action", nullptr); });
  QAction* all = edit->addAction("Select &All");
  all->setShortcut(QKeySequence::SelectAll);
  QObject::connect(all, &QAction::triggered, [display] { display->SendObject("selct all diagram controls", nullptr); });
  // Sent once both controllers are registered, so that the inspector can hear of the first screen.
  display->SendObject("add screen", nullptr);
  inspector->SendObject("on form show event", nullptr);
  window.resize(1200, 800);
  window.show();
  const int rc = app.exec();
  // Releases the controllers with their views while the window still lives. A deleted child leaves
  // its Qt parent; the other way round the splitter would delete views that the controllers delete
  // again.
  centre.ReleaseAll();
  qb::designer::ActiveDesignerProject = nullptr;
  return rc;
}
