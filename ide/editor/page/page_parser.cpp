/*
 * Runs the compiler's front end over a page's text and passes on what it found. One compiler
 * object and one project info live as long as the parser and are used again by each parse; the
 * rest of the setup is built afresh from the request. The result getters read straight from the
 * compiler, so they describe its latest parse.
 */
#include "ide/editor/page/page_parser.h"

#include "compiler/driver/processor.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/project_info.h"
#include "ide/editor/parse/no_emit_compiler.h"
#include "ide/projects/project.h"

namespace qb::ide::editor {

TNoEmitPageParser::TNoEmitPageParser(const TFoldDefinitions* foldDefinitions)
    : compiler_(std::make_unique<TNoEmitCompilerQPQB>()), projectInfo_(std::make_unique<TProjectInfo>()) {
  compiler_->SetFoldDefinitions(foldDefinitions);
  // The build settings of a page: no device, 8 MHz.
  projectInfo_->SetDevice("");
  projectInfo_->SetClock(8);
}

// Defined here because the header only forward-declares the types held by the unique_ptr members,
// and deleting them needs the full definitions.
TNoEmitPageParser::~TNoEmitPageParser() = default;

int TNoEmitPageParser::Parse(const TPageParseRequest& request) {
  TParseSetup setup;
  setup.Processor = request.Processor;
  // The handler is captured by copy; a missing handler or a null message is skipped.
  setup.MessageHandler = [handler = request.OnMessage](PErrorStructure message) {
    if (handler && message) handler(*message);
  };
  setup.ProjectInfo = projectInfo_.get();
  setup.CompilerFolder = request.CompilerFolder;
  // Without a project these setup fields keep their defaults.
  if (TIdeProject* project = request.Project) {
    setup.HasProject = true;
    // The parser reads the device model; it never changes it.
    setup.McuInfo = const_cast<TMcuInfoAvr*>(&project->DeviceModel());
    setup.SearchPaths = project->SearchPaths;
    project->GetPredefinedSymbols(setup.PredefinedSymbols);
  }
  setup.FileName = request.FileName;
  setup.Text = request.Text;
  compiler_->Parse(setup);
  return compiler_->ErrorCountOfParse();
}

int TNoEmitPageParser::ErrorCount() const { return compiler_->ErrorCountOfParse(); }
const TFoldRegions& TNoEmitPageParser::FoldRegions() const { return compiler_->FoldRegions(); }
std::string TNoEmitPageParser::ModuleName() const { return compiler_->ModuleName(); }
int TNoEmitPageParser::ModuleEndLine() const { return compiler_->ModuleEndLine(); }
std::vector<std::string> TNoEmitPageParser::UsedModules() const { return compiler_->UsedModuleNames(); }

}  // namespace qb::ide::editor
