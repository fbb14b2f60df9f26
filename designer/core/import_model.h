// The model of one import of an older designer project: the file names the
// import controller works with, the screen records of the last import, and
// the relay of the controller's answers to the "Import Project" dialog.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "designer/core/patterns.h"

namespace qb::designer {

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
