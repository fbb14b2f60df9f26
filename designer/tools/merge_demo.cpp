// designer-merge-demo PROJECT.qbpav GENERATED_FOLDER: the history and merge
// of generated modules on their own, until the designer window hosts the
// compare list. "Generate Code" (F9) runs one generation as the designer
// does: the history is prepared, every "*.qbas" of GENERATED_FOLDER is
// written into the project folder as the generator would write it, and the
// modules are merged with the user's edits; modules to merge by hand show
// in the "File Compare List".
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <filesystem>
#include <fstream>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/core/settings_model.h"
#include "designer/workspace/compare_list.h"
#include "ide/common/dialogs.h"
#include "designer/ide/generated_editors.h"
#include "ide/shell/editor_container.h"

namespace {

namespace fs = std::filesystem;

// Passes the controller's commands to the editor container and shows the
// pane when it is asked for.
class TRelay : public qb::designer::TController {
 public:
  qb::ide::TGeneratedEditors* Container = nullptr;
  QMainWindow* Window = nullptr;

 protected:
  void HandleCommand(qb::designer::TCommand& c) override {
    if (c.Matches("show compare list")) {
      Window->show();
      Window->raise();
    }
    Container->Update(c);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: designer-merge-demo PROJECT.qbpav GENERATED_FOLDER\n");
    return 2;
  }
  const std::string projectFile = fs::absolute(argv[1]).string();
  const std::string generated = fs::absolute(argv[2]).string();
  // The designer's settings live in the IDE's settings file.
  const std::string settingsFile = qb::designer::TSettingsModel::DefaultFileName();
  if (!fs::exists(settingsFile)) {
    fs::create_directories(fs::path(settingsFile).parent_path());
    std::ofstream(settingsFile, std::ios::binary) << "[Settings]\r\nCodeMergeEnabled=1\r\n";
  }
  qb::designer::TSettingsModel settings(settingsFile);
  qb::designer::TProjectPNRA project;
  project.SetFileName(projectFile);
  qb::designer::ActiveDesignerProject = &project;

  QMainWindow window;
  window.setWindowTitle("designer-merge-demo - " + QString::fromStdString(projectFile));
  qb::ide::TQtDialogs dialogs(&window);
  qb::ide::TQtTaskDialog taskDialog(&window);
  qb::ide::TfrmEditorContainer box;
  qb::ide::TGeneratedEditors container(box);
  qb::designer::TControlCenter centre;
  auto* controller = static_cast<qb::designer::TCompareListController*>(
      centre.Register(std::make_unique<qb::designer::TCompareListController>()));
  auto* relay = static_cast<TRelay*>(centre.Register(std::make_unique<TRelay>()));
  relay->Container = &container;
  relay->Window = &window;
  controller->ActiveProjectFile = [&] { return projectFile; };
  controller->Settings = [&] { return &settings; };
  controller->TaskDialog = &taskDialog;
  controller->Form()->Dialogs = &dialogs;
  controller->Warning = [&](const std::string& w) { window.statusBar()->showMessage(QString::fromStdString(w)); };
  container.Host.AddMessage = [&](const std::string& m) { window.statusBar()->showMessage(QString::fromStdString(m)); };
  window.setCentralWidget(controller->Form());
  QMenu* menu = window.menuBar()->addMenu("&Designer");
  QAction* generate = menu->addAction("Generate Code");
  generate->setShortcut(Qt::Key_F9);
  QObject::connect(generate, &QAction::triggered, [&] {
    controller->SendObject("on generate code", nullptr);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(generated, ec))
      if (e.path().extension() == ".qbas")
        fs::copy_file(e.path(), fs::path(projectFile).parent_path() / e.path().filename(),
                      fs::copy_options::overwrite_existing, ec);
    controller->SendObject("after generate code", nullptr);
    window.statusBar()->showMessage(QString("Generated; %1 module(s) to merge by hand")
                                        .arg(controller->Form()->EntryCount()));
  });
  menu->addAction("Quit", &app, &QApplication::quit);
  window.resize(1100, 700);
  window.show();
  const int result = app.exec();
  qb::designer::ActiveDesignerProject = nullptr;
  return result;
}
