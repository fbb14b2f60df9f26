// The background parser as the editor page's parse tick sees it: one parse
// of the page's text with the compiler's front end, giving fold regions
// (owned by the parser until its next parse), the error count, the program
// or module name and the used modules.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/control/code_folding.h"

namespace qb {
class TErrorStructure;
class TProcessor;
class TProjectInfo;
}  // namespace qb

namespace qb::ide {
class TIdeProject;
}

namespace qb::ide::editor {

class TNoEmitCompilerQPQB;

struct TPageParseRequest {
  TProcessor* Processor = nullptr;  // the active project's build context; may be nil
  TIdeProject* Project = nullptr;   // the active project; nil without one
  std::string CompilerFolder;
  std::string FileName;
  std::string Text;
  std::function<void(const TErrorStructure&)> OnMessage;
};

class TPageParser {
 public:
  virtual ~TPageParser() = default;
  // Frees the regions of the previous parse, then parses; the error count.
  virtual int Parse(const TPageParseRequest& request) = 0;
  // The errors counted so far in the running (or last) parse.
  virtual int ErrorCount() const = 0;
  virtual const TFoldRegions& FoldRegions() const = 0;
  virtual std::string ModuleName() const = 0;
  virtual int ModuleEndLine() const = 0;
  virtual std::vector<std::string> UsedModules() const = 0;
  // The compiler behind the parse, whose symbol lists fill the code
  // explorer; nil for a parser that has none.
  virtual TNoEmitCompilerQPQB* Compiler() { return nullptr; }
};

// The page's parser on the compiler's front end.
class TNoEmitPageParser final : public TPageParser {
 public:
  // The editor control's fold definitions, tagged by every parse.
  explicit TNoEmitPageParser(const TFoldDefinitions* foldDefinitions);
  ~TNoEmitPageParser() override;
  int Parse(const TPageParseRequest& request) override;
  int ErrorCount() const override;
  const TFoldRegions& FoldRegions() const override;
  std::string ModuleName() const override;
  int ModuleEndLine() const override;
  std::vector<std::string> UsedModules() const override;
  TNoEmitCompilerQPQB* Compiler() override { return compiler_.get(); }

 private:
  std::unique_ptr<TNoEmitCompilerQPQB> compiler_;
  std::unique_ptr<TProjectInfo> projectInfo_;
};

}  // namespace qb::ide::editor
