// The inspector's controller and model. The display controller sends the
// selection, the screen and the component names as commands; the
// controller hands the ones that concern the inspector to its model, whose
// relays notify the window. The other way round the controller listens to
// the window's four grids, checks each edit, marks the projects modified
// and sends "inspector changed" with the edited row; the display side
// writes the value into the widgets (inspector_edits.h).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "designer/core/patterns.h"
#include "designer/workspace/inspector_window.h"

namespace qb::workspace {

class TDisplayController;

class TInspectorModel : public qb::designer::TObservable {
 public:
  int32_t Value = 0;  // kept as the model has always had it
  // Each relay passes on only the names of its own list.
  void RelayPointer(const std::string& name, void* pointer);
  void RelayText(const std::string& name, const std::string& text);
  void RelayObject(const std::string& name, qb::designer::TObject* object);
};

class TInspectorController : public qb::designer::TController {
 public:
  TInspectorController();
  ~TInspectorController() override;

  TInspectorModel& Model() { return *FModel; }
  TfrmInspector& View() { return *FView; }

  // The change handlers of the grids (public for the window's tests).
  void ObjectItemChange(TInspectorGrid& grid, TInspectorItem& item, const std::string& newValue);
  void ScreenItemChange(TInspectorGrid& grid, TInspectorItem& item, const std::string& newValue);
  bool CheckColorItem(TInspectorItem& item, const std::string& text, bool useScreenColour);
  bool FontSizeEdit(TInspectorGrid& grid, TInspectorItem& item, const std::string& newText);

 protected:
  void HandleText(const std::string& name, const std::string& text) override;
  void HandlePointer(const std::string& name, void* pointer) override;
  void HandleObject(const std::string& name, qb::designer::TObject* object) override;

 private:
  void MarkModified();
  bool InHandlerList(const std::string& name) const;

  std::unique_ptr<TInspectorModel> FModel;
  std::unique_ptr<TfrmInspector> FView;
  std::function<int(TInspectorItem&, const std::string&)> FValidateHandlerName;
  // The choices of the "Action" rows, gathered afresh whenever asked for.
  std::set<std::string> FActionChoices;
};

// The colour a text names or numbers, -1 when it is neither.
int64_t ColorFromText(const std::string& text);

}  // namespace qb::workspace
