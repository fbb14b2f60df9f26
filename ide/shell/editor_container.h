// The container of the editor pages: the docking site in the middle of the
// main window where editor pages and the start page are docked as tabs. It
// knows its active page, tells the main window when the page changes and
// asks each page whether it may close.
#pragma once

#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "designer/core/patterns.h"

class QMenu;

namespace qb::ide::editor {
class TfrmEditor;
}

namespace qb::ide {

class TIdeProject;
class TfrmMain;

// ---- the designer's generated modules (plain helpers) ----------------------------

// The index of the first line whose trimmed text is "end." (any case), else
// the last index (count minus 1; -1 for no lines).
int FindEndDotLine(const std::vector<std::string>& lines);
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
  // One message line for the Messages window ("code TAB line TAB file TAB
  // text").
  std::function<void(const std::string& line)> AddMessage;
};

class TfrmEditorContainer : public QTabWidget, public designer::IObserver {
  Q_OBJECT
 public:
  explicit TfrmEditorContainer(QWidget* parent = nullptr);

  // Docks a page (editor page or start page) as a tab and makes it active.
  int DockPage(QWidget* page, const QString& caption);
  QWidget* ActivePage() const { return currentWidget(); }
  // The editor page of the active docked page; nil until the editor
  // pages exist (a page is an editor page when it says so with the
  // property "editorPage").
  QWidget* ActiveEditorForm() const;

  // Called with the new active page (nil when none is left).
  std::function<void(QWidget*)> OnPageChanged;
  // Asked before a page closes; false keeps it.
  std::function<bool(QWidget*)> OnCloseQuery;

  // Closes one page after asking; true when it is gone.
  bool ClosePage(QWidget* page);
  // Removes a page's tab without asking (the page stays alive).
  void UndockPage(QWidget* page);

  // The pop-up menu of the page tabs; none when nil.
  QMenu* PopupMenu = nullptr;

  // ---- generated modules of the active designer project ----
  TGeneratedFileHost Host;
  // The editor controller's hook: the handler names of the events module.
  std::function<void(const std::vector<std::string>& names)> OnEventsHandlerNames;

  // The commands of the code generation's editor model.
  void Update(designer::TCommand& command) override;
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
  // The events page's text changed: its handler names to the hook.
  void EventsEditorChanged(editor::TfrmEditor* page);
  // A page's modified state changed: the designer project's copy of the
  // module text follows the editor.
  void EditorModifiedChanged(editor::TfrmEditor* page);
  // Whether generated text may be written to a file: inside the project
  // folder, the designer's "<name>_Code" folder or a search path. Else an
  // error row names the file and false.
  bool MayWriteModule(const std::string& fileName);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Gives the main window's editor container its host for generated modules
// and wires the pages' modified state.
void ConnectGeneratedEditors(TfrmMain& main);

}  // namespace qb::ide
