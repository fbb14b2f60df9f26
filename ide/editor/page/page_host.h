// What an editor page asks of the main window that holds it: the
// code-insight busy flag, the active project and whether a file is one of
// its modules, the IDE folder, the shared dialogs, the toggle-breakpoint
// action and the hover hint; the launcher for links, the navigation history
// and the editor's popup menu. The main window implements it; tests use a
// recording fake.
#pragma once

#include <string>

#include "ide/common/launcher.h"

class QKeySequence;
class QMenu;

namespace qb::ide {
class IChoiceDialog;
class IDialogs;
class TIdeProject;

class IEditorPageHost {
 public:
  virtual ~IEditorPageHost() = default;
  // Set while the code assistant, parameter hints, routine list or the
  // explorer's spell check read a page's explorer or parser.
  virtual bool CodeInsightBusy() const = 0;
  virtual void SetCodeInsightBusy(bool busy) = 0;
  // The active project; nil without one.
  virtual TIdeProject* ActiveProject() = 0;
  virtual bool IsProjectModule(const std::string& fileName) = 0;
  // The IDE's installation folder (the compiler folder), ending with "/".
  virtual std::string IdeFolder() const = 0;
  virtual IDialogs& Dialogs() = 0;
  // Task dialogs with custom or radio buttons (nil: such questions are
  // answered Cancel).
  virtual IChoiceDialog* ChoiceDialog() { return nullptr; }
  // A click near the gutter's left edge: toggle a breakpoint on the caret
  // line (breakpoints window and page mark).
  virtual void ToggleBreakpoint() = 0;
  virtual void CloseHoverHint() = 0;
  // A saved file's project entry lost its unsaved mark.
  virtual void RepaintProjectManager() = 0;

  // A link of a comment, through the IDE's launcher (which checks that the
  // target fits its kind).
  virtual void Launch(TLaunchKind kind, const std::string& target) { (void)kind, (void)target; }
  // A place before a jump (Ctrl+digit): pushed on the back stack of the
  // navigation history.
  virtual void PushNavigationPoint(const std::string& fileName, int column, int line) {
    (void)fileName, (void)column, (void)line;
  }
  // Links in comments react to the mouse only when the main window has no
  // active page or its active page is a source of the active project.
  virtual bool LinksActive() { return true; }
  // The editor's context menu (nil: none).
  virtual QMenu* EditorPopupMenu() { return nullptr; }
  virtual void RunInterruptAssistant() {}
  virtual void ActivateParameterHint() {}
  // True when a command of the main window takes this key before the
  // editor's own keystrokes (an enabled command with that shortcut).
  virtual bool ClaimsShortcut(const QKeySequence& key) {
    (void)key;
    return false;
  }
};

}  // namespace qb::ide
