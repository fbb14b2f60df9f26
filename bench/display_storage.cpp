// The screens part of a designer file with 30 screens of 150 widgets each
// (labels, buttons, lines, boxes and circles), through the display
// controller offscreen: the save (every screen to object text, the
// "generate PNRA file request" answer) and the load ("load PNRA from
// file": reading, pages, widgets) in milliseconds, the best of three runs
// each. Target under 1 s each.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/widgets/qt/widget_resources.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/widgets/widget_classes.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/ov_screen.h"

using namespace qb::diagram;
using namespace qb::workspace;
using Clock = std::chrono::steady_clock;

namespace {

// Generates screens in a display controller, has them turned into text, writes that text to a
// temporary file and loads it into a second, newly registered controller. Work is requested by
// named messages, and the answer to the save comes back through the control center to the catcher,
// which keeps the lines for main to write. Saving and loading each get their own setup scope, so
// only the file carries data from one to the other.
class TCatcher : public qb::designer::TController {
 public:
  std::vector<std::string> Lines;

 protected:
  // Other messages and objects of another type are ignored. The lines are copied, so they can be
  // written out after the request has returned.
  void HandleObject(const std::string& name, qb::designer::TObject* object) override {
    if (name == "PNRA file generated response")
      if (auto* l = dynamic_cast<TTextLines*>(object)) Lines = l->Lines;
  }
};

// Only one setup may exist at a time, because it fills the global project pointer and the shared
// control center. The control center takes over both controllers; display and catcher merely point
// at them and must not be used after ReleaseAll.
struct TSetup {
  TSetup() {
    auto board = std::make_unique<qb::designer::TBoard>();
    board->Size = "480x272", board->Width = 480, board->Height = 272, board->Controller = "ILI9341_16bit";
    project.SetBoard(std::move(board));
    qb::designer::ActiveDesignerProject = &project;
    qb::widgets::RegisterScreenBlocks(qb::designer::_ctILI9341_16bit);
    display = static_cast<TDisplayController*>(
        qb::designer::ControlCenter().Register(std::make_unique<TDisplayController>()));
    catcher = static_cast<TCatcher*>(qb::designer::ControlCenter().Register(std::make_unique<TCatcher>()));
  }
  // Members are destroyed after this body, so the project still exists while the controllers are
  // released.
  ~TSetup() {
    qb::designer::ControlCenter().ReleaseAll();
    qb::designer::ActiveDesignerProject = nullptr;
  }
  qb::designer::TProjectPNRA project;
  TDisplayController* display;
  TCatcher* catcher;
};

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication is constructed, since that is when Qt picks its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qb::widgets::InstallWidgetResources();
  qb::widgets::RegisterWidgetClasses();
  RegisterScreenClass();
  const std::string file = (std::filesystem::temp_directory_path() / "bench_display_storage.pnra").string();
  const char* const classes[] = {"TDgrLabel", "TDgrButton", "TDgrLine", "TDgrBox", "TDgrCircle"};
  double bestSave = 1e9, bestLoad = 1e9;
  size_t bytes = 0, widgets = 0;
  for (int run = 0; run < 3; ++run) {
    {
      TSetup s;
      for (int i = 0; i < 30; ++i) {
        s.display->SendObject("add screen", nullptr);
        TOvDiagram& d = s.display->Model().ScreenAt(i)->OvDiagram();
        for (int k = 0; k < 150; ++k) {
          auto made = ClassRegistry().Create(classes[k % 5]);
          // Ownership is held by a raw pointer from here until AddControl receives it, because the
          // block has to be cast to the type that call takes.
          auto* b = dynamic_cast<TCustomDiagramBlock*>(made.release());
          // Adding 4 skips the TDgr prefix, and the number runs on across screens: the first
          // widget of the second screen is Label151.
          b->Name = std::string(classes[k % 5] + 4) + std::to_string(i * 150 + k + 1);
          if (auto* t = query<IOvTextProperty>(b)) t->SetCaption("Caption " + std::to_string(k));
          // Places the widgets in 15 columns and 10 rows; the last one, k = 149, starts at 420,
          // 225, inside the 480x272 board. Blocks without the bounds interface are left as
          // created.
          if (auto* bounds = query<IOvBoundsProperty>(b)) bounds->SetLeft((k % 15) * 30), bounds->SetTop((k / 15) * 25);
          d.AddControl(std::unique_ptr<TCustomDiagramBlock>(b));
        }
      }
      const auto t0 = Clock::now();
      // The answer must have reached the catcher when this call returns, as its lines are read
      // right after. Writing the file lies outside the measured time.
      s.display->SendText("generate PNRA file request", file);
      const auto t1 = Clock::now();
      bestSave = std::min(bestSave, Ms(t0, t1));
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (const auto& l : s.catcher->Lines) out << l << "\r\n";
      // Closing flushes the buffer; without it file_size could report too few bytes.
      out.close();
      bytes = std::filesystem::file_size(file);
    }
    {
      TSetup s;
      const auto t0 = Clock::now();
      s.display->SendText("load PNRA from file", file);
      const auto t1 = Clock::now();
      bestLoad = std::min(bestLoad, Ms(t0, t1));
      widgets = 0;
      for (auto* screen : s.display->Model().Screens) widgets += screen->OvDiagram().ControlCount();
    }
  }
  std::printf("designer file: 30 screens, %zu widgets, %zu bytes\n", widgets, bytes);
  std::printf("save %.1f ms, load %.1f ms (best of 3; target under 1000 each)\n", bestSave, bestLoad);
  std::filesystem::remove(file);
  // The exit code checks completeness, not speed: the last load must have brought back all 4500
  // widgets.
  return widgets == 30 * 150 ? 0 : 1;
}
