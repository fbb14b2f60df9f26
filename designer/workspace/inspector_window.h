// The object inspector window: the components combo with the "Properties"
// and "Events" pages of the selection, and the screens combo with the
// "Properties" and "Events" pages of the active screen. It observes the
// inspector model and fills its four grids from the commands it passes on:
// the rows of a selection come from its list of property ids, so the same
// code serves every widget class; the screen rows are bound to the screen
// page's properties by path and write them directly.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "designer/core/patterns.h"
#include "designer/diagram/tft_utils.h"
#include "designer/workspace/inspector_grid.h"

namespace qb::workspace {

class TOvScreen;

// The choice lists of the rows.
const std::vector<std::string>& ToneList();
const std::vector<std::string>& PitchList();
// Whether a tone plays at a pitch (DTMF tones and "CLICK" do not).
bool ToneHasPitch(const std::string& tone);
// The caption of a screen row's name (an object property's row takes its
// caption from the property's place) and the property path a screen row is
// bound to.
std::string ItemCaption(const std::string& name);
std::string ItemPropertyPath(const std::string& name, const TInspectorItem* parent);

class TfrmInspector : public QWidget, public qb::designer::IObserver, public qb::designer::TObject {
 public:
  explicit TfrmInspector(QWidget* parent = nullptr);

  QGroupBox* ComponentsGroupBox;
  QComboBox* ComponentsCB;
  QTabWidget* componentsPager;
  QWidget *componentProp_pg, *componentEvent_pg;
  TInspectorGrid* ObjInspector;
  TInspectorGrid* EventsInspector;
  QGroupBox* ScreenGroupBox;
  QComboBox* ScreensCB;
  QTabWidget* screenPager;
  QWidget *screenProp_pg, *screenEvent_pg;
  TInspectorGrid* ScreenInspector;
  TInspectorGrid* ScrEventsInspector;

  void Update(qb::designer::TCommand& command) override;

  // The state the controller shares.
  bool Building() const { return FBuilding; }
  void SetBuilding(bool value) { FBuilding = value; }
  // Where the handler-name list comes from (the display model's, which
  // lives as long as the display controller); null when none.
  void SetHandlerNames(std::function<const std::set<std::string>*()> source) { FHandlerNames = std::move(source); }
  const std::set<std::string>* HandlerNames() const { return FHandlerNames ? FHandlerNames() : nullptr; }
  std::string RememberedTone, RememberedPitch, RememberedVolume;

  // The handler-name check: 0 pass on, 1 corrected, 2 unchanged.
  int ValidateHandlerName(TInspectorItem& item, const std::string& newName);

  // Handler setters (an empty handler is ignored).
  using TChange = std::function<void(TInspectorGrid&, TInspectorItem&, const std::string&)>;
  void SetObjectChange(const TChange& f);
  void SetScreenChange(const TChange& f);
  void SetObjectEdit(const std::function<bool(TInspectorGrid&, TInspectorItem&, const std::string&)>& f);
  void SetObjectEditEnd(const std::function<void(TInspectorGrid&, TInspectorItem&)>& f);
  void SetEditorDblClick(const std::function<void(TInspectorGrid&)>& f);
  void SetComponentSelect(const std::function<void(int)>& f);
  void SetScreenComboChange(const std::function<void(int)>& f);
  // Marks the active project and the designer project modified; the
  // button of the "PicturePath" row.
  std::function<void()> MarkProjectsModified;
  std::function<void()> LoadImageRequested;
  // Sends "inspector changed" with a row (a double click on a filled
  // "Action" row).
  std::function<void(TInspectorItem&)> SendChanged;

  // The operations behind the commands.
  void ShowObjectProperties(const qb::diagram::TSetObject* selection);
  void ShowSelectionName(const qb::diagram::TSetObject* selection);
  void UpdatePositionItems(const qb::diagram::TSetObject* selection);
  void UpdateBoundsItems(const qb::diagram::TSetObject* selection);
  void UpdateRotationItems(const qb::diagram::TSetObject* selection);
  void UpdateNumberRange(bool isSigned);
  void UpdateKeysSize(qb::diagram::TCustomDiagramBlock* widget);
  void ShowScreenProperties(TOvScreen* page);
  void UpdateSoundItems(TInspectorItem* soundRow, bool screenNames);
  void ActionDblClick(TInspectorGrid* grid);
  void RefreshActionLists();
  void MarkModified(TInspectorItem* row = nullptr);

  // The font type row of the last build (or null).
  TInspectorItem* FontTypeRow() const { return FFontTypeRow; }
  // Writes a screen row's value into the property it is bound to.
  void WriteScreenRow(TInspectorItem& row);

 private:
  TInspectorItem* MakeRow(TInspectorGrid* grid, TInspectorItem* parent, TRowKind kind, const std::string& name,
                          const std::string& value, const std::string& caption = {});
  TInspectorItem* Group(TInspectorGrid* grid, const std::string& caption);
  void SetItemValue(TInspectorItem* row, const std::string& value, const std::string& name);
  void AddEventRows(qb::designer::TObjectProperty op, const std::string& value);
  void AddSoundLine(int id, const std::string& value);
  void FontTypeCloseUp(TInspectorItem& row);
  void FontNameCloseUp(TInspectorItem& row);
  void SetItemText(TInspectorItem* row, const std::string& text);
  // The row of a property of the selection, at its place; null when not shown.
  TInspectorItem* ObjRow(qb::designer::TObjectProperty op) const;

  bool FBuilding = false;
  bool FSystemFont = false;
  bool FFontTypeIsSystem = false;
  std::string FFontName;
  TInspectorItem* FFontTypeRow = nullptr;
  TInspectorItem* FEventRows[4] = {};
  std::string FSelectedEventValue;
  std::function<const std::set<std::string>*()> FHandlerNames;
};

}  // namespace qb::workspace
