// The designer's controllers in one place: the registry that creates them
// in a fixed order, registers them with the control centre and releases
// them again, and the main controller that ties the designer window to the
// control centre (its model, the bindings of the designer actions, when
// each action is enabled, and the parking of the edit shortcuts while the
// keyboard focus is outside the designer).
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/core/patterns.h"
#include "designer/workspace/designer_window.h"

class QAction;
class QWidget;

namespace qb::workspace {

// The kinds of designer controllers, in the registry's creation order
// (the editor and main controllers are made by the IDE, not by
// CreateDesignerControllers).
enum TDesignerControllerKind {
  dcTools,
  dcOptions,
  dcDisplay,
  dcInspector,
  dcImport,
  dcResources,
  dcLayers,
  dcCompare,
  dcSettings,
  dcEditor,
  dcMain,
  dcCount
};

// One program-wide reference per kind (null when absent) and how each kind
// is made. A kind whose factory is empty stays null and is skipped: the
// registry's own kinds (tools, display, layers) have their factories from
// the start; the IDE gives the others it has (settings, resources, ...).
struct TDesignerControllers {
  std::array<qb::designer::TController*, dcCount> Refs{};
  std::array<std::function<std::unique_ptr<qb::designer::TController>()>, dcCount> Factories;
  template <class T>
  T* Get(TDesignerControllerKind kind) const {
    return dynamic_cast<T*>(Refs[kind]);
  }
};
TDesignerControllers& DesignerControllers();

// Creates and registers, in order, every kind from tools to settings whose
// reference is null and that has a factory.
void CreateDesignerControllers();
// Unregisters (and so destroys) every existing controller in the release
// order (tools, display, inspector, options, editor, import, resources,
// layers, compare list, settings, main); nothing when the control centre
// has no controller.
void FreeDesignerControllers();

// Set while code is generated for every project of the group (the merge of
// regenerated modules then asks nothing and shows no messages), and while
// an older designer project is imported.
inline bool GeneratingAllDesignerCode = false;
inline bool DesignerImportActive = false;


class TMainController : public qb::designer::TController {
 public:
  // The designer window is the existing one or a new one in the panel; the
  // three containers host the project options, the settings form and the
  // board wizard.
  TMainController(std::string layoutsFolder, QWidget* designerPanel, QWidget* optionsPage, QWidget* settingsSheet,
                  QWidget* projectForm, std::string dockingFile = {});
  ~TMainController() override;

  TMainModel& Model() { return *FModel; }
  TfrmPNRAMain& Window() { return *FWindow; }

  // The enabled state of every bound action (and the parked shortcuts).
  void UpdateActions();
  // One action's update handler.
  void UpdateAction(QAction* action);

 protected:
  void HandleCommand(qb::designer::TCommand& command) override;
  void HandleObject(const std::string& name, qb::designer::TObject* object) override;
  void HandlePointer(const std::string& name, void* pointer) override;

 private:
  void BindActions();
  void UpdateEditAction(QAction* action);
  bool FocusIn(const char* pane) const;

  std::unique_ptr<TMainModel> FModel;
  QPointer<TfrmPNRAMain> FWindow;
  std::vector<QMetaObject::Connection> FConnections;
  std::vector<QAction*> FBound;
  bool FUpdating = false;
};

}  // namespace qb::workspace
