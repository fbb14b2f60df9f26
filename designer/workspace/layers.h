// The layers pane: the layers of the active screen in a grid (visible,
// name, lock), with adding, deleting, renaming, hiding, showing and locking
// of layers, and the rows of the selected widgets' layers marked. Model,
// window and controller on the designer core's commands.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "designer/core/patterns.h"
#include "designer/workspace/ov_screen.h"
#include "ide/common/dialogs.h"

class QAction;
class QCheckBox;
class QTableWidget;
class QToolBar;

namespace qb::workspace {

// The payload of the layer commands.
class TLayerStruct : public qb::designer::TObject {
 public:
  TLayerStruct(std::string name, int row, TOvScreen* screen, int column, uint8_t fromGrid)
      : Name(std::move(name)), Row(row), Screen(screen), Column(column), FromGrid(fromGrid) {}
  std::string Name;  // the new name of a rename, else empty
  int Row;           // the layer's index (= its grid row)
  TOvScreen* Screen;
  int Column;        // 0 visible, 1 name, 2 lock
  uint8_t FromGrid;  // 1 from a cell selection in the grid
};

class TLayerSelectorModel : public qb::designer::TObservable {
 public:
  // The active screen: null once the page is gone (or is being destroyed).
  TOvScreen* ActiveScreen() const { return dynamic_cast<TOvScreen*>(FActiveScreen.data()); }
  void SetActiveScreen(TOvScreen* screen) { FActiveScreen = screen; }
  void Relay(const std::string& name, qb::designer::TObject* object);

 private:
  QPointer<QWidget> FActiveScreen;
};

class TfrmLayerSelector : public QWidget, public qb::designer::IObserver, public qb::designer::TObject {
 public:
  // A screen has at most this many layers.
  static constexpr int kMaxLayers = 64;

  explicit TfrmLayerSelector(QWidget* parent = nullptr);

  QToolBar* ToolBar;
  QTableWidget* LayersGrid;
  QCheckBox* showAllLayers_CB;
  QAction *actAddLayer, *actDeleteLayer, *actSetLayerVisible, *actLockLayer, *actShowAllLayerObjects;
  qb::ide::IDialogs* Dialogs = nullptr;
  // Marks the designer project and the IDE project modified.
  std::function<void()> MarkModified;

  // The image index a cell holds ("1"/"0" visible, "3"/"2" lock) or the
  // name.
  QString CellText(int row, int column) const;
  bool RowMarked(int row) const;
  void MarkRow(int row, bool marked);
  void UnmarkAll();

  void LoadLayers(TOvScreen& screen);
  // Loads the screen's layers when the rows do not match them.
  void EnsureLoaded(TOvScreen& screen);
  void AddLayer(TOvScreen& screen);
  void RemoveSelectedLayers(TOvScreen& screen);
  void ToggleLayerVisible(TOvScreen& screen, int row);
  void MakeLayerObjectsSelectable(TOvScreen& screen);
  void MarkLayerRow(int row, TOvScreen* screen);

  void Update(qb::designer::TCommand& command) override;

  // The grid's events as the controller takes them.
  std::function<void(int row, int column)> OnDblClick, OnCellSelected;
  // A click on a row's eye (the visible column).
  std::function<void(int row)> OnVisibleClicked;
  std::function<void(int row, int column, const QString& text)> OnAcceptEdit;

 private:
  void AddRow(const std::string& name, bool visible, bool enabled);
  void SetCell(int row, int column, const QString& value);
  bool FFilling = false;
};

class TLayerSelectorController : public qb::designer::TController {
 public:
  TLayerSelectorController();
  ~TLayerSelectorController() override;
  TLayerSelectorModel& Model() { return *FModel; }
  TfrmLayerSelector& Window() { return *FWindow; }
  void UpdateActions();

 protected:
  void HandleText(const std::string& name, const std::string& text) override;
  void HandleObject(const std::string& name, qb::designer::TObject* object) override;

 private:
  std::unique_ptr<TLayerSelectorModel> FModel;
  std::unique_ptr<TfrmLayerSelector> FWindow;
  std::unique_ptr<qb::ide::IDialogs> FOwnDialogs;
};

}  // namespace qb::workspace
