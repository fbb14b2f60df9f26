// The designer project: an IDE project that also carries a TFT screen
// design (the board with its display and touch configuration, the names of
// the generated modules and the designer file). This declares the project's
// data; the designer file and the project file's [PNRA] keys are read and
// written elsewhere.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "designer/core/board.h"
#include "designer/core/patterns.h"
#include "ide/projects/project.h"

namespace qb::designer {

// The kinds of generated module whose texts a project keeps, in this order.
enum TModuleTextKind : uint8_t {
  mtMain,
  mtDriver,
  mtEvents,
  mtObjects,
  mtResources,
  mtResourceHeader,
  mtTypes,
  mtCount
};

class TProjectPNRA : public ide::TIdeProject, public TObject {
 public:
  TProjectPNRA();
  ~TProjectPNRA() override;

  TBoard* Board() const { return FBoard.get(); }
  // Puts another board in place and hands the one it replaces back to the
  // caller.
  std::unique_ptr<TBoard> SetBoard(std::unique_ptr<TBoard> board);
  // The design's own modified flag (the project file's flag is the IDE
  // project's Modified).
  void SetDesignModified(bool value) { DesignModified = value; }
  // True when the board's external memory does not keep resources as code.
  bool UseBinaryResources() const { return FBoard && !FBoard->ExtMem.ResourcesAsCode; }

  bool BoardWizardRunning = false;
  // (The "new project" flag is the IDE project's NewProject, true here after
  // construction.)
  std::string Compiler;
  bool TouchPanelEnabled = true;
  bool OnePixelSpaceWidth = false;
  std::string DesignerFolder;
  std::string DesignerFileName;
  std::string BaseName;
  // The latest text of each generated module's editor; the resource-header
  // and types texts are never made.
  std::array<std::unique_ptr<TStringList>, mtCount> ModuleTexts;
  TStringList DesignerText;
  // Full names of the generated modules (main, driver, objects, events,
  // resources, resource header, types); the resource-header name stays
  // empty.
  std::string MainFileName, DriverFileName, ObjectsFileName, EventsFileName, ResourcesFileName,
      ResourceHeaderFileName, TypesFileName;
  bool ExternalResources = false;
  bool DesignModified = false;
  bool Loading = false;

 private:
  std::unique_ptr<TBoard> FBoard;
};

}  // namespace qb::designer
