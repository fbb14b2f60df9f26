// The screen code generator's cost per widget: one screen of 1,000 widgets
// against ten screens of 100 each (buttons, labels, boxes, circles and
// lines on the shipped generic 320x240 board), every module generated in
// BASIC, the best of three runs each, in milliseconds per widget. The
// generation is linear in the widgets when the two figures agree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/generators/code_generator_c_pascal.h"
#include "designer/generators/generation_context.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/widgets/widget_classes.h"

using namespace qb::diagram;
using Clock = std::chrono::steady_clock;

namespace {

// Times code generation for screens built in memory. Main sets up the widget classes, a board and
// a project once, publishes the project through a global pointer, then measures each design three
// times. Each measurement builds new screens and a new generator, so no screen or generator object
// carries over between runs. Screen building stays outside the clock, and errors raised by the
// generator are counted rather than shown, so a run needs no user.
class TQuietDialogs : public qb::generators::IGeneratorDialogs {
 public:
  int Errors = 0;
  void ShowError(const std::string&, const std::string&, const std::string&) override { ++Errors; }
  void ShowMessage(const std::string&) override {}
};

// Screens of `perScreen` widgets each, `screens` of them.
std::vector<std::unique_ptr<TOvDiagram>> MakeScreens(int screens, int perScreen) {
  static const char* const kClasses[] = {"TDgrButton", "TDgrLabel", "TDgrBox", "TDgrCircle", "TDgrLine"};
  std::vector<std::unique_ptr<TOvDiagram>> out;
  int serial = 0;
  for (int s = 0; s < screens; ++s) {
    auto screen = std::make_unique<TOvDiagram>();
    screen->Name = "Screen" + std::to_string(s + 1);
    screen->StartScreen = s == 0;
    for (int i = 0; i < perScreen; ++i) {
      // The 5 must match the number of entries in kClasses, which are used in rotation.
      const char* cls = kClasses[i % 5];
      auto made = ClassRegistry().Create(cls);
      auto* block = dynamic_cast<TCustomDiagramBlock*>(made.get());
      // Until the cast has succeeded, `made` keeps ownership, so an object of another type is
      // destroyed here and its slot stays empty.
      if (block == nullptr) continue;
      made.release();
      // Skips the four characters "TDgr" and appends a serial that runs on across screens, giving
      // Button1, Label2 and so on without repeats in the design.
      block->Name = std::string(cls + 4) + std::to_string(++serial);
      auto& placed = screen->AddControl(std::unique_ptr<TCustomDiagramBlock>(block));
      if (auto* bounds = query<IOvBoundsProperty>(&placed)) {
        // Left stays below 280 and top below 200, so a 30x20 widget ends by 309 and 219, inside
        // 320x240. Widget 40 wraps to left 0, top 120.
        bounds->SetLeft((i * 7) % 280);
        bounds->SetTop((i * 13) % 200);
        bounds->SetWidth(30);
        bounds->SetHeight(20);
      }
    }
    out.push_back(std::move(screen));
  }
  return out;
}

// Milliseconds for one generation of every module.
double GenerateOnce(qb::designer::TProjectPNRA& project, int screens, int perScreen, size_t& lines, int& errors) {
  auto owned = MakeScreens(screens, perScreen);
  qb::generators::TScreenList list;
  // The list holds plain pointers; `owned` must outlive the generator's use of them.
  for (auto& s : owned) list.push_back(s.get());
  TQuietDialogs dialogs;
  qb::generators::TGenerationServices services;
  // A constant date keeps the clock out of the generated text.
  services.Date = [] { return std::string("01.02.2024 03:04:05"); };
  qb::generators::TGenerationContext context(qb::generators::olBasic, dialogs, services);
  auto generator = qb::generators::CreateGenericCodeGenerator(context);
  generator->SetProjectFile(project.FileName);
  const auto start = Clock::now();
  generator->SetScreens(&list);
  generator->FillUsedObjectTypes();
  lines = 0;
  // Elements of an initializer list are const, so a unique_ptr could not be moved out; raw
  // pointers are passed and owned again in the loop. Braces evaluate left to right, which fixes
  // the order from resources to main.
  for (auto* text : {generator->GenerateResources().release(), generator->GenerateObjects().release(),
                     generator->GenerateDriver().release(), generator->GenerateEvents({}).release(),
                     generator->GenerateMain().release()}) {
    std::unique_ptr<qb::generators::TStringList> kept(text);
    if (kept) lines += kept->size();
  }
  errors = dialogs.Errors;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  qb::widgets::RegisterWidgetClasses();
  auto board = std::make_unique<qb::designer::TBoard>();
  board->LoadFromXML(std::string(QB_BOARD_DEFS_DIR) + "/Generic_Resistive_320x240.XML", "bench");
  qb::designer::TProjectPNRA project;
  // Read before the move below, which leaves `board` null.
  const uint8_t controller = board->GetControllerType();
  project.SetBoard(std::move(board));
  project.SetFileName("/tmp/qb_bench_screen_generation/Demo.qbpav");
  project.SetDevice("ATmega2560");
  qb::designer::ActiveDesignerProject = &project;
  qb::widgets::RegisterScreenBlocks(controller);

  std::printf("%-28s %10s %10s %14s %8s\n", "design", "widgets", "ms", "ms per widget", "lines");
  for (const auto& [screens, perScreen] : {std::pair{1, 1000}, std::pair{10, 100}, std::pair{1, 100}}) {
    double best = 1e300;
    size_t lines = 0;
    int errors = 0;
    // Keeps the fastest run, while `lines` and `errors` are overwritten and describe the last one.
    for (int run = 0; run < 3; ++run) best = std::min(best, GenerateOnce(project, screens, perScreen, lines, errors));
    const int widgets = screens * perScreen;
    const std::string name = std::to_string(screens) + " screen(s) of " + std::to_string(perScreen);
    std::printf("%-28s %10d %10.1f %14.3f %8zu%s\n", name.c_str(), widgets, best, best / widgets, lines,
                errors ? "  (the generation refused)" : "");
  }
  // Cleared because the pointer refers to a local of main.
  qb::designer::ActiveDesignerProject = nullptr;
  return 0;
}
