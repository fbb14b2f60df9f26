// The display controller in the control centre with a spy controller
// behind it that records every command, the scripted dialogs and a designer
// project with a board of a given size and display controller.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/widgets/qt/widget_resources.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/widgets/widget_classes.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/ov_screen.h"
#include "designer/workspace/selection_payload.h"
#include "ide/common/dialogs.h"

namespace qb::workspace::test {

using namespace qb::diagram;
using qb::designer::TCommand;

// A record of one command, taken while it is handled. Lines and Payload are copies, so they can be
// read long after the command is gone. Control and Object are plain pointers that own nothing.
// Count stays -1 when the command carried no selection payload, which tells it from an empty
// selection.
struct TSeen {
  std::string Name, Text;
  intptr_t Pointer = 0;
  bool HasObject = false;
  std::vector<std::string> Lines;     // a TTextLines payload
  std::vector<std::string> Payload;   // a selection payload's property lines
  int Count = -1;                     // its SelectedCount
  TCustomDiagramBlock* Control = nullptr;
  void* Object = nullptr;
};

// Tests use the spy in both directions: they send commands to the display through it and read in
// Seen, in order of arrival, what it received.
class TSpy : public qb::designer::TController {
 public:
  std::vector<TSeen> Seen;
  // The matches are returned as copies, so a result stays valid while Seen grows. It may be empty,
  // so a test that takes back() should know that the command has come.
  std::vector<TSeen> Named(const std::string& name) const {
    std::vector<TSeen> out;
    for (const auto& s : Seen)
      if (s.Name == name) out.push_back(s);
    return out;
  }
  size_t CountOf(const std::string& name) const { return Named(name).size(); }

 protected:
  void HandleCommand(TCommand& c) override {
    TSeen s;
    s.Name = c.GetName();
    s.Text = c.GetText();
    s.Pointer = reinterpret_cast<intptr_t>(c.GetPointer());
    s.HasObject = c.GetObject() != nullptr;
    s.Object = c.GetObject();
    // dynamic_cast gives null for a null object and for an object of another class, so a command
    // without such a payload leaves these fields at their defaults.
    if (auto* l = dynamic_cast<TTextLines*>(c.GetObject())) s.Lines = l->Lines;
    if (auto* p = dynamic_cast<TSelectionPayload*>(c.GetObject())) {
      s.Payload = *p->Names;
      s.Count = p->Count;
      s.Control = p->Control;
    }
    Seen.push_back(std::move(s));
  }
};

inline std::string Fixture(const std::string& name) {
  return std::string(QB_TEST_DATA_DIR) + "/designer_workspace/fixtures/" + name;
}

// Binary mode keeps each CR LF and the bytes of pictures as they are. A file that cannot be opened
// gives an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes at the end of the function, so the text is on disk before a loader opens the
// file.
inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string TempPath(const std::string& name) {
  // The process number keeps test programs that run side by side out of each other's files. Within
  // one process the same name means the same file.
  const auto dir = std::filesystem::temp_directory_path() / ("qb_ws_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// Only one workspace may exist at a time, since it fills the shared control centre, the active
// project pointer and the register of screen blocks. It must not be moved either, as others hold
// the addresses of project and dialogs.
struct TWorkspace {
  explicit TWorkspace(const std::string& size = "480x272", const std::string& controller = "ILI9341_16bit") {
    qb::widgets::InstallWidgetResources();
    qb::widgets::RegisterWidgetClasses();
    RegisterScreenClass();
    auto board = std::make_unique<qb::designer::TBoard>();
    board->Size = size;
    const size_t x = size.find('x');
    // For 480x272 the x is at position 3, which gives 480 and 272. The larger number becomes the
    // width, so 272x480 makes the same landscape board.
    const int a = std::atoi(size.substr(0, x).c_str()), b = std::atoi(size.substr(x + 1).c_str());
    board->Width = std::max(a, b);
    board->Height = std::min(a, b);
    board->Controller = controller;
    project.SetBoard(std::move(board));
    qb::designer::ActiveDesignerProject = &project;
    // The blocks are chosen by the controller of the board, so the board must be in the project by
    // now.
    qb::widgets::RegisterScreenBlocks(project.Board()->GetControllerType());
    auto& centre = qb::designer::ControlCenter();
    // The control centre takes ownership of both controllers. display and spy only point to them
    // and are valid until ReleaseAll.
    display = static_cast<TDisplayController*>(centre.Register(std::make_unique<TDisplayController>()));
    spy = static_cast<TSpy*>(centre.Register(std::make_unique<TSpy>()));
    display->SetDialogs(&dialogs);
  }
  ~TWorkspace() {
    // The controllers go first, while the project and the dialogs they use are still alive, as
    // members are destroyed after this body. The full set of blocks is then registered again,
    // because the constructor had chosen it for one controller.
    qb::designer::ControlCenter().ReleaseAll();
    qb::designer::ActiveDesignerProject = nullptr;
    qb::widgets::RegisterAllScreenBlocks();
  }

  void Load(const std::string& file) { spy->SendText("load PNRA from file", file); }
  // The screens part a save hands to the editor container; empty when none
  // was sent.
  std::vector<std::string> Save() {
    // Counting first keeps the response of an earlier save from being taken for this one when the
    // new save is refused.
    const size_t before = spy->CountOf("PNRA file generated response");
    spy->SendText("generate PNRA file request", TempPath("project.pnra"));
    auto seen = spy->Named("PNRA file generated response");
    return seen.size() > before ? seen.back().Lines : std::vector<std::string>{};
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
  }
  TOvScreen* Screen(int i) { return display->Model().ScreenAt(i); }
  TOvDiagram& Diagram(int i) { return Screen(i)->OvDiagram(); }
  std::vector<std::string> Controls(int i) {
    std::vector<std::string> names;
    for (size_t k = 0; k < Diagram(i).ControlCount(); ++k) names.push_back(Diagram(i).Controls(k)->Name);
    return names;
  }
  // A block of a registered class put on the screen.
  TCustomDiagramBlock& Add(int screen, const std::string& cls, const std::string& name) {
    auto made = ClassRegistry().Create(cls);
    made->Name = name;
    // Ownership leaves made here and passes through a new pointer of the block type to the
    // diagram. The returned reference is valid as long as the diagram keeps the control.
    auto* b = dynamic_cast<TCustomDiagramBlock*>(made.release());
    return Diagram(screen).AddControl(std::unique_ptr<TCustomDiagramBlock>(b));
  }

  qb::designer::TProjectPNRA project;
  qb::ide::TScriptedDialogs dialogs;
  TDisplayController* display = nullptr;
  TSpy* spy = nullptr;
};

}  // namespace qb::workspace::test
