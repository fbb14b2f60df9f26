// The model of one import of an older designer project: the file names the
// import controller works with, the screen records of the last import, and
// the relay of the controller's answers to the "Import Project" dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "designer/core/patterns.h"

namespace qb::designer {

using TStringList = std::vector<std::string>;

// True from the start of an import until its controller ends or the IDE's
// next code generation ends; the IDE then keeps its designer controllers.
extern bool Importing;

// ---- the conversion of an older designer file (no window) -----------------------------

// Whether a project file belongs to a designer project whose designer file
// has a format version below 7 (the explorer's hand-over to the import);
// false for other projects and for files that cannot be read.
bool IsOlderDesignerProject(const std::string& projectFile);

// The PCRE2 pattern of an object header line.
extern const char* const kObjectHeaderPattern;
// Whether a line is an object header of an object text ("object",
// "inherited" or "inline", a name, ":" and a class).
bool IsObjectHeaderLine(const std::string& line);
// Gives the widget classes of the object headers their legacy twins
// ("  object Label1: TDgrLabel" becomes "  object Label1: TDgrLabelOld").
// The class is found with the pattern "(.+:\s+)(TDgr[a-zA-Z]+)" and
// replaced by "\1\2Old" (anything after the class is dropped); only header
// lines are touched, so that a property text holding ": TDgr..." stays as
// it is.
void RenameLegacyClasses(TStringList& lines);
// The version-7 PROJECT_INFO block of an imported project, from the older
// block's pairs (Info) and its raw code blocks (Text, the whole designer
// text).
TStringList NewProjectInfo(const TStringList& info, const TStringList& text, bool ft8xx);

// A trimmed value of the pairs; empty when absent.
std::string InfoValue(const TStringList& info, std::string_view key);
// A decimal integer text; throws the platform's conversion error
// ("'x' is not a valid integer value") for anything else.
int32_t DecimalValue(const std::string& text);
// The [PNRA] key of a generated file by the part its name contains
// ("_main": "_etMain" ...); empty for none.
std::string GeneratedFileKey(const std::string& fileName);

class TImportPNRAProjectModel : public TObservable {
 public:
  // The screen records made by the last import; the model owns them.
  std::vector<std::unique_ptr<TObject>> ImportedScreens;
  // The compiler project file (".qbpav") to open after the import.
  std::string CompilerProjectFile;
  // The old designer file to import.
  std::string DesignerFile;
  // The part after "=" of the designer-file edit's text: names the backup
  // folder of the import.
  std::string BackupFolderHint;

  // "import old PNRA project", "input project name has changed", "request
  // for compiler project file", "input PNRA file name has changed": notifies
  // with a command of that name carrying the text; other names nothing.
  void NotifyText(std::string_view name, std::string_view text);
  // "input project name button clicked", "import form show", "import cancel
  // button clicked": notifies with a command carrying the object.
  void NotifyObject(std::string_view name, TObject* object);
  // "update contrls style and colors": notifies with the pointer.
  void NotifyPointer(std::string_view name, void* pointer);
};

}  // namespace qb::designer
