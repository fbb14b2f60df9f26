// pnra-tool render IN.txt --out OUT.png [--zoom N]: paints the blocks of an
// object text without a window and writes the picture as PNG. The text's
// root is a diagram ("object Diagram1: TatDiagram" holding the blocks) or a
// block whose own blocks are painted with it. --zoom paints at N percent
// (1 to 5000) instead of the diagram's own zoom.
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "designer/core/project_pnra.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/qt/render.h"
#include "platform/paths.h"

namespace {

// The diagram of the text's root: the root itself, or a new diagram that
// takes over the root block and the blocks under it.
std::unique_ptr<qb::diagram::TatDiagram> DiagramOf(std::unique_ptr<qb::diagram::TComponent> root) {
  using namespace qb::diagram;
  if (dynamic_cast<TatDiagram*>(root.get()) != nullptr)
    return std::unique_ptr<TatDiagram>(static_cast<TatDiagram*>(root.release()));
  auto diagram = std::make_unique<TatDiagram>();
  std::vector<std::unique_ptr<TComponent>> children = std::move(root->Children);
  if (dynamic_cast<TCustomDiagramBlock*>(root.get()) != nullptr)
    diagram->AddControl(std::unique_ptr<TCustomDiagramBlock>(static_cast<TCustomDiagramBlock*>(root.release())));
  for (auto& child : children)
    if (dynamic_cast<TCustomDiagramBlock*>(child.get()) != nullptr)
      diagram->AddControl(std::unique_ptr<TCustomDiagramBlock>(static_cast<TCustomDiagramBlock*>(child.release())));
  return diagram;
}

}  // namespace

int RenderCommand(const std::vector<std::string>& args, char* program) {
  const bool zoomed = args.size() == 6 && args[4] == "--zoom";
  if ((args.size() != 4 && !zoomed) || args[0] != "render" || args[2] != "--out") {
    std::cerr << "usage: pnra-tool render IN.txt --out OUT.png [--zoom N]\n";
    return 2;
  }
  int zoom = 0;
  if (zoomed) {
    char* end = nullptr;
    const long value = std::strtol(args[5].c_str(), &end, 10);
    if (args[5].empty() || *end != '\0' || value < 1 || value > 5000) {
      std::cerr << "The zoom \"" << args[5] << "\" is not a whole percentage from 1 to 5000\n";
      return 2;
    }
    zoom = int(value);
  }
  std::string bytes;
  qb::platform::TReadError unread;
  if (!qb::platform::ReadFileBytes(args[1], bytes, qb::designer::kMaxDesignerFileBytes, &unread)) {
    // A missing file is said as ever; anything else with why.
    std::cerr << "Cannot open file \"" << args[1] << "\""
              << (unread.Failure == qb::platform::TReadFailure::Missing ? "" : ": " + qb::platform::ReadErrorText(unread))
              << "\n";
    return 1;
  }
  // Fonts need a GUI application; no window is shown.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char* argv[] = {program, nullptr};
  QGuiApplication app(argc, argv);
  try {
    auto diagram = DiagramOf(qb::diagram::ObjectTextToComponent(bytes, qb::diagram::ClassRegistry()));
    if (zoom != 0) diagram->SetZoom(zoom);
    qb::diagram::RenderDiagramToPng(*diagram, args[3]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
