// The object inspector after a select-all of 500 widgets on one screen
// (buttons, labels and boxes), offscreen: from the selection event ("selection
// has changed on screen" with the payload of the common properties) to the
// filled property and event grids, in milliseconds, the best of the runs.
// Target under 100 ms. Also shown: the same for one widget of the 500, the
// time the display takes to build the payload of the 500 before it sends the
// event, and the diagram's own select-all.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/widgets/qt/widget_resources.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/widgets/widget_classes.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/inspector_controller.h"
#include "designer/workspace/ov_screen.h"
#include "designer/workspace/selection_payload.h"

using namespace qb::diagram;
using namespace qb::workspace;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  qb::widgets::InstallWidgetResources();
  qb::widgets::RegisterWidgetClasses();
  RegisterScreenClass();
  qb::designer::TProjectPNRA project;
  auto board = std::make_unique<qb::designer::TBoard>();
  board->Size = "480x272", board->Width = 480, board->Height = 272, board->Controller = "ILI9341_16bit";
  project.SetBoard(std::move(board));
  qb::designer::ActiveDesignerProject = &project;
  qb::widgets::RegisterScreenBlocks(qb::designer::_ctILI9341_16bit);
  auto& centre = qb::designer::ControlCenter();
  auto* display = static_cast<TDisplayController*>(centre.Register(std::make_unique<TDisplayController>()));
  auto* inspector = static_cast<TInspectorController*>(centre.Register(std::make_unique<TInspectorController>()));
  inspector->View().show();
  display->SendObject("add screen", nullptr);
  TOvDiagram& d = display->Model().ScreenAt(0)->OvDiagram();
  const char* const classes[] = {"TDgrButton", "TDgrLabel", "TDgrBox"};
  for (int i = 0; i < 500; ++i) {
    auto made = ClassRegistry().Create(classes[i % 3]);
    made->Name = std::string(classes[i % 3] + 4) + std::to_string(i + 1);
    auto* block = dynamic_cast<TCustomDiagramBlock*>(made.release());
    d.AddControl(std::unique_ptr<TCustomDiagramBlock>(block));
  }
  double building = 0;
  auto fill = [&](bool all, double& selecting) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
      d.ClearSelection();
      const auto selectStart = Clock::now();
      for (size_t i = 0; i < (all ? d.ControlCount() : 1); ++i) d.Select(d.Controls(i));
      selecting = std::chrono::duration<double, std::milli>(Clock::now() - selectStart).count();
      inspector->View().ObjInspector->ClearRows();
      const auto buildStart = Clock::now();
      auto payload = BuildSelectionPayload(d, false, false);
      building = std::chrono::duration<double, std::milli>(Clock::now() - buildStart).count();
      const auto start = Clock::now();
      display->SendCommand(std::make_unique<qb::designer::TCommand>("selection has changed on screen", nullptr,
                                                                    payload.release(), std::string(), 0, true));
      QCoreApplication::sendPostedEvents();
      best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (all && run == 1) break;  // the payload build below takes long; two runs do
    }
    return best;
  };
  double selectingAll = 0, selectingOne = 0;
  const double all = fill(true, selectingAll);
  const double buildingAll = building;
  const size_t rows = inspector->View().ObjInspector->ItemCount() + inspector->View().EventsInspector->ItemCount();
  const double one = fill(false, selectingOne);
  const size_t rowsOne = inspector->View().ObjInspector->ItemCount() + inspector->View().EventsInspector->ItemCount();
  std::printf("select all of %zu widgets: %zu inspector rows filled in %.1f ms from the selection event "
              "(target under 100)\n", d.ControlCount(), rows, all);
  std::printf("one widget of them: %zu rows in %.1f ms\n", rowsOne, one);
  std::printf("before the event: the display's payload of the 500 took %.1f ms, the diagram's select-all %.1f ms\n",
              buildingAll, selectingAll);
  const double best = all;
  centre.ReleaseAll();
  qb::designer::ActiveDesignerProject = nullptr;
  return best < 100 ? 0 : 1;
}
