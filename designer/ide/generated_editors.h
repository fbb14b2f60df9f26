// The designer's generated modules in the IDE: each module text the code
// generation hands over goes into its open editor or its file (only inside
// the project, its "<name>_Code" folder or its search paths), the open
// module editors are copied into the project's history, merged history files
// come back into their modules, and an inspector "Action" row jumps to its
// handler or adds its stub.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "designer/core/patterns.h"
#include "designer/generators/code_generator_basic.h"
#include "designer/generators/commands/editor_model.h"

namespace qb::ide::editor {
class TfrmEditor;
}

namespace qb::ide {

class TfrmEditorContainer;
class IShellHost;

// ---- the designer's generated modules (plain helpers) ----------------------------

// The "end." line of a module (its last line without one) is the
// generator's own rule.
using generators::FindEndDotLine;
// The lines of a new event handler, inserted before the "end." line.
std::vector<std::string> HandlerStub(const std::string& name);
struct TSubProcedureLine {
  std::string Name;  // empty when the line has no "()"
  int Line = 0;      // 1-based
};
// One entry per line whose trimmed text begins with "sub procedure": the
// name is the text from its 15th character up to the first "()". (The 15th
// character follows "sub procedure" and one blank; a second blank would be
// part of the name, as the handlers are always written with one.)
std::vector<TSubProcedureLine> ListSubProcedureLines(const std::vector<std::string>& lines);
// The module a merged history file names: its name without folder, less
// the last two characters when the extension is longer than two characters
// (p_driver.qbasmg names p_driver.qbas).
std::string MergedFileModuleName(const std::string& path);
// Whether a path lies in a folder or below it (both made absolute and
// normal; "." and ".." resolved).
bool IsPathInside(const std::string& path, const std::string& folder);

// What the container needs of the main window for generated modules.
struct TGeneratedFileHost {
  std::function<editor::TfrmEditor*(const std::string& fileName)> FindEditor;
  // A new page for a file, not loaded from disk (nil when it failed).
  std::function<editor::TfrmEditor*(const std::string& fileName, uint8_t kind)> CreateEditorPage;
  std::function<void(const std::string& fileName)> OpenFile;
  std::function<void()> ShowCodeView;
  // Brings a module's page to the front of the code view.
  std::function<void(const std::string& fileName)> ShowPage;
  // One message line for the Messages window ("code TAB line TAB file TAB
  // text").
  std::function<void(const std::string& line)> AddMessage;
};

// The generated-module side of the main window's editor container; a child
// of the container, so it goes with it. It is the editor container the code
// generation's editor model notifies.
class TGeneratedEditors : public QObject, public generators::IEditorContainer {
 public:
  explicit TGeneratedEditors(TfrmEditorContainer& container);

  TGeneratedFileHost Host;
  // The editor controller's hook: the handler names of the events module.
  std::function<void(const std::vector<std::string>& names)> OnEventsHandlerNames;

  // The commands of the code generation's editor model.
  void Update(designer::TCommand& command) override;
  // The editor controller's callback: the events page's new text.
  void SetEventsChangedCallback(std::function<void(const generators::TStringList& lines)> callback) override {
    FEventsChanged = std::move(callback);
  }
  // Puts one module's generated text into its editor or file; the designer
  // text for _etPNRA; nothing without an active designer project.
  void StoreGeneratedText(uint8_t kind, const std::vector<std::string>& text);
  void PutTextIntoEditorOrFile(const std::string& fileName, const std::vector<std::string>& text, uint8_t kind);
  // The open module editors' texts into a history folder (with a trailing
  // "/"): main, driver, resources, events, objects.
  void SaveDesignerEditorsToHistory(const std::string& folder);
  // A merged history file into the project's module (its editor, else its
  // file).
  void ReloadEditorFromFile(const std::string& path);
  // An inspector "Action" row: goes to the handler or adds its stub.
  void JumpToEventHandler(const std::string& caption, const std::string& name);
  // The events page's text changed: its handler names to the hook, once
  // the change is complete (from the event loop).
  void EventsEditorChanged(editor::TfrmEditor* page);
  // Makes a page of the events module report its changes (once for a
  // page, however often asked): a page made for a generation and one the
  // IDE opened from disk alike.
  void WatchEventsPage(editor::TfrmEditor* page);
  // A page's modified state changed: the designer project's copy of the
  // module text follows the editor.
  void EditorModifiedChanged(editor::TfrmEditor* page);
  // Whether generated text may be written to a file: inside the project
  // folder, the designer's "<name>_Code" folder or a search path. Else an
  // error row names the file and false.
  bool MayWriteModule(const std::string& fileName);

 private:
  void CompareEventsHandlers(editor::TfrmEditor& page);

  std::function<void(const generators::TStringList& lines)> FEventsChanged;
  QPointer<editor::TfrmEditor> FChangedEventsPage;
  bool FEventsCheckQueued = false;
};

// The generated-module editors of the main window's container: made on the
// first call with their host set from the main window, the same object
// afterwards; nil without a container.
TGeneratedEditors* ConnectGeneratedEditors(IShellHost& host);

}  // namespace qb::ide
