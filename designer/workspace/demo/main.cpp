// designer-display-demo [--board WxH] [--controller NAME] [FILE.pnra]: the
// designer's display on its own, until the designer window hosts it. It
// loads the screens part of a designer file (or starts with one screen) and
// offers the display's commands in menus: screens, placing widgets,
// arranging, clipboard, undo, pictures, export, import and "Save As" of the
// screens part.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <algorithm>
#include <fstream>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/widgets/qt/widget_resources.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/widgets/widget_classes.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/ov_screen.h"

using namespace qb::workspace;

namespace {

// Takes the screens text the display hands over on a save.
class TSaveCatcher : public qb::designer::TController {
 public:
  // Holds the text of the last answer and is not cleared between saves, so it counts only while
  // Answered is true.
  std::vector<std::string> Lines;
  // Tells a save that got no answer apart from one that got an empty text; the save handler resets
  // it before each request.
  bool Answered = false;

 protected:
  void HandleObject(const std::string& name, qb::designer::TObject* object) override {
    if (name != "PNRA file generated response") return;
    // The comma puts both assignments under the one if: an object of another type changes neither
    // field. The lines are copied, so they stay valid once the sender's object is gone.
    if (auto* l = dynamic_cast<TTextLines*>(object)) Lines = l->Lines, Answered = true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string size = "480x272", controller = "ILI9341_16bit", file;
  // An option takes the argument after it through ++i, so in "--board 800x480 a.pnra" the loop
  // goes from index 1 straight to 3. Of several plain arguments the last one is the file.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--board" && i + 1 < argc) size = argv[++i];
    else if (a == "--controller" && i + 1 < argc) controller = argv[++i];
    else file = a;
  }
  qb::widgets::InstallWidgetResources();
  qb::widgets::RegisterWidgetClasses();
  qb::diagram::RegisterScreenClass();
  qb::designer::TProjectPNRA project;
  auto board = std::make_unique<qb::designer::TBoard>();
  try {
    // A size that SetSize rejects by throwing ends the program with exit code 2, before any window
    // exists.
    board->SetSize(size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  board->Controller = controller;
  // The project owns the board from here on and the local pointer is null, so later code goes
  // through project.Board().
  project.SetBoard(std::move(board));
  qb::designer::ActiveDesignerProject = &project;
  // Needs the board in place with its controller name set, because the controller type is read
  // from it.
  qb::widgets::RegisterScreenBlocks(project.Board()->GetControllerType());

  auto& centre = qb::designer::ControlCenter();
  // The control center takes ownership; the raw pointers kept here and for the catcher serve the
  // menu handlers until ReleaseAll.
  auto* display = static_cast<TDisplayController*>(centre.Register(std::make_unique<TDisplayController>()));
  auto* catcher = static_cast<TSaveCatcher*>(centre.Register(std::make_unique<TSaveCatcher>()));

  QMainWindow window;
  window.setWindowTitle("designer-display-demo");
  window.setCentralWidget(&display->DisplayForm());
  auto send = [display](const char* name) { display->SendObject(name, nullptr); };
  // An empty key sequence leaves the action without a shortcut. The menu owns the action, and the
  // connection lives as long as the action does.
  auto add = [&](QMenu* menu, const QString& caption, std::function<void()> run, const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(caption);
    if (!keys.isEmpty()) a->setShortcut(keys);
    QObject::connect(a, &QAction::triggered, run);
  };
  QMenu* fileMenu = window.menuBar()->addMenu("&File");
  add(fileMenu, "Save Screens &As...", [&] {
    const QString target = QFileDialog::getSaveFileName(&window, "Save As", QString(), "Designer files (*.pnra)");
    if (target.isEmpty()) return;
    // Without this reset, the answer to an earlier save would pass for the answer to this one.
    catcher->Answered = false;
    display->SendText("generate PNRA file request", target.toStdString());
    // The answer has to arrive while SendText runs. Without one the handler stops before the file
    // is opened, so an existing file keeps its content.
    if (!catcher->Answered) return;
    // Binary mode writes the "\r\n" below exactly as given; text mode on Windows would turn it
    // into "\r\r\n".
    std::ofstream out(target.toStdString(), std::ios::binary | std::ios::trunc);
    for (const auto& l : catcher->Lines) out << l << "\r\n";
    window.statusBar()->showMessage("Saved " + target);
  });
  add(fileMenu, "&Quit", [&] { window.close(); }, QKeySequence::Quit);
  QMenu* screens = window.menuBar()->addMenu("&Screen");
  add(screens, "&Add Screen", [=] { send("add screen"); });
  add(screens, "&Delete Screen", [=] { send("delete screen"); });
  // The name is sent as spelled here, so correcting the spelling in this place alone would send a
  // different command. The same goes for the other oddly spelled names below.
  add(screens, "&Next Screen", [=] { send("goto next scrreen"); }, QKeySequence("Ctrl+PgDown"));
  add(screens, "&Previous Screen", [=] { send("goto previous screen"); }, QKeySequence("Ctrl+PgUp"));
  add(screens, "&Export Screen...", [=] { send("export screen"); });
  add(screens, "&Import Screen...", [=] { send("import screen"); });
  QMenu* place = window.menuBar()->addMenu("&Place");
  for (const char* caption : {"Button", "Label", "Line", "Box", "Circle", "Image", "CheckBox", "ProgressBar"}) {
    // The caption points to a string literal, so the copied pointer stays valid after the loop
    // ends.
    add(place, caption, [display, caption] {
      std::string cls;
      qb::designer::ControlClassFromCaption(caption, cls);
      // The payload lives on the stack of this handler, so a receiver must take what it needs from
      // it during the call.
      TControlClass payload(cls);
      display->SendObject("insert control into diagram", &payload);
    });
  }
  QMenu* edit = window.menuBar()->addMenu("&Edit");
  add(edit, "&Undo", [=] { send("undo diagram action"); }, QKeySequence::Undo);
  add(edit, "&Redo", [=] { send("redo diagram action"); }, QKeySequence::Redo);
  add(edit, "Cu&t", [=] { send("cut diagram control(s)"); }, QKeySequence::Cut);
  add(edit, "&Copy", [=] { send("copy diagam control(s)"); }, QKeySequence::Copy);
  add(edit, "&Paste", [=] { send("paste diagram control(s)"); }, QKeySequence::Paste);
  add(edit, "Select &All", [=] { send("selct all diagram controls"); }, QKeySequence::SelectAll);
  add(edit, "&Delete", [=] { send("delete control from diagram"); });
  add(edit, "Load &Picture...", [=] { display->SendText("Load Image to Object", ""); });
  QMenu* arrange = window.menuBar()->addMenu("&Arrange");
  // Each text is both the menu caption and the command sent, so rewording a caption here changes
  // the command too.
  for (const char* name :
       {"align diagram controls left", "align diagram controls right", "align diagram controls top",
        "align diagram controls bottom", "align diagram horizontals centers", "align diagram verical centers",
        "make diagram controls same width", "make diagram controls same height", "make diagram controls same size",
        "space diagram controls equivalent horizontal", "space diagram controls equivalent vertical",
        "stick diagram controls horizontally", "stick diagram controls vertically",
        "bring diagram selecteds to front", "send diagram selecteds to back", "group diagram selecteds",
        "ungroup diagram selecteds", "zoom diagram in", "zoom diagram out"})
    add(arrange, name, [=] { send(name); });

  // A failed load is reported in a message box, and the window still opens afterwards.
  try {
    if (!file.empty())
      display->SendText("load PNRA from file", file);
    else
      send("add screen");
  } catch (const std::exception& e) {
    QMessageBox::warning(&window, "designer-display-demo", e.what());
  }
  window.resize(1000, 700);
  window.show();
  const int rc = app.exec();
  // Runs while the window, the project and the application still exist. The display and catcher
  // pointers must not be used after it.
  centre.ReleaseAll();
  // The project is a local of main, so the global pointer is cleared before it goes out of scope,
  // but only after the controllers are released.
  qb::designer::ActiveDesignerProject = nullptr;
  return rc;
}
