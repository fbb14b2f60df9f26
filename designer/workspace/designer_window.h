// The designer window: the frame of the screen designer inside the IDE's
// main window. A QMainWindow (embedded as a plain child of the IDE's
// designer panel) holding the designer's toolbars, its actions, the popup
// menu of every screen and the four panes Display, Inspector, Tools and
// Layers (plus the compare list's pane) into which the designer's forms are
// docked when their controllers ask for it. Its model, TMainModel, holds the
// current screen and forwards the designer commands to it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "designer/core/patterns.h"
#include "designer/workspace/ov_screen.h"

class QAction;
class QComboBox;
class QDockWidget;
class QMenu;
class QSlider;
class QToolBar;

namespace qb::workspace {

class TMainModel : public qb::designer::TObservable {
 public:
  // The current screen: null once the page is gone (or is being
  // destroyed).
  TOvScreen* CurrentScreen() const { return dynamic_cast<TOvScreen*>(FCurrentScreen.data()); }
  void SetCurrentScreen(TOvScreen* screen) { FCurrentScreen = screen; }
  // "update contrls style and colors", "zoom selector combo value
  // selected" and "display form key down event" only.
  void NotifyPointer(const std::string& name, void* value);
  // "send screen zoom ratio" notifies with the screen; "refresh screen in
  // inspector" makes it the current screen (null for anything else).
  void HandleScreen(const std::string& name, qb::designer::TObject* screen);
  // Notifies a command carrying the object (not owned).
  void Forward(const std::string& name, qb::designer::TObject* object);

 private:
  QPointer<QWidget> FCurrentScreen;
};

class TfrmPNRAMain : public QMainWindow, public qb::designer::IObserver {
 public:
  // The pane names, as the docking layout knows them.
  static constexpr const char* kDisplay = "aqDisplay";
  static constexpr const char* kInspector = "aqInspector";
  static constexpr const char* kTools = "aqTools";
  static constexpr const char* kLayers = "aqLayers";
  static constexpr const char* kCompare = "COMPARE_FILE_LIST";
  // The section of "docking.ini" that keeps the window's layout.
  static constexpr const char* kDockSection = "PNRADockPanel";

  // Made a child of the panel and shown; dockingFile is the IDE's
  // "docking.ini" (empty: the layout is not stored).
  TfrmPNRAMain(std::string layoutsFolder, QWidget* panel, std::string dockingFile);
  ~TfrmPNRAMain() override;

  // The program-wide designer window (the last one made and not destroyed).
  static TfrmPNRAMain* Instance();

  QAction* Action(const QString& name) const;
  const std::vector<QAction*>& Actions() const { return FActions; }
  // The commands the IDE's main window puts into its menus, each under a
  // member of its own (set when the window is made, none null).
  struct TMenuCommands {
    QAction *Cut = nullptr, *Copy = nullptr, *Paste = nullptr, *DeleteSelected = nullptr, *SelectAll = nullptr,
            *Undo = nullptr, *Redo = nullptr;
    QAction *AddScreen = nullptr, *DeleteScreen = nullptr, *NextScreen = nullptr, *PreviousScreen = nullptr,
            *ImportScreen = nullptr, *ExportScreen = nullptr;
    QAction *ZoomIn = nullptr, *ZoomOut = nullptr;
    QAction *AlignLeft = nullptr, *AlignRight = nullptr, *AlignVerticalCenters = nullptr, *AlignTop = nullptr,
            *AlignBottom = nullptr, *AlignHorizontalCenters = nullptr, *MakeSameWidth = nullptr,
            *MakeSameHeight = nullptr, *MakeSameSize = nullptr, *SpaceEquallyHorz = nullptr,
            *SpaceEquallyVert = nullptr, *StickHorizontal = nullptr, *StickVertical = nullptr;
    QAction* ResourceCollection = nullptr;
  };
  const TMenuCommands& MenuCommands() const { return FMenuCommands; }
  QDockWidget* Pane(const QString& name) const;
  // Whether the pane is docked or floating (shown).
  bool PaneShown(const QString& name) const;

  QToolBar* EditToolBar = nullptr;
  QToolBar* ToolbarScreen = nullptr;
  QToolBar* ToolbarZoom = nullptr;
  QToolBar* ToolBarAlign = nullptr;
  QSlider* ZoomSlider = nullptr;
  QComboBox* DgrZoomSelector = nullptr;
  QMenu* DiagramPopupMenu = nullptr;
  // Containers given by the main controller; a form for a missing one is
  // not docked.
  QPointer<QWidget> OptionsPage, SettingsSheet, WizardHost;
  std::string LayoutsFolder;

  // The Inspector's and the compare list's content (the panes show an empty
  // page until they are set).
  void SetInspectorContent(QWidget* content);
  void SetCompareListContent(QWidget* content);

  void ShowFloatingForms();
  void HideFloatingForms();
  const std::vector<QDockWidget*>& FloatingForms() const { return FFloating; }

  // The zoom slider's change and the zoom selector's selection (an empty
  // handler is ignored).
  void BindZoomSlider(std::function<void(int)> handler);
  void BindZoomSelector(std::function<void(int)> handler);
  // The slider and the selector show a screen's zoom (percent).
  void ShowZoom(int zoom);

  void Update(qb::designer::TCommand& command) override;
  // The update handler of an action (the main controller's; parked
  // shortcuts are restored through it).
  std::function<void(QAction*)> UpdateAction;

  // The layout in "docking.ini", section [PNRADockPanel]: the other sections
  // of the file are left as they are. A section that cannot be read is
  // reported once (per window) through OnLayoutDamaged, set once for the
  // program, and the first layout applies.
  bool LoadLayout();
  bool SaveLayout();
  static std::function<void(const QString& fileName)> OnLayoutDamaged;

  // The insertion cursors of the palette, numbers 100 to 127 (a number
  // outside gives the arrow).
  static QCursor InsertionCursor(int number);
  // The program-wide cursor number (0 the default cursor).
  static int GlobalCursor;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateActions();
  void CreateToolbars();
  void CreatePanes();
  void CreatePopupMenu();
  void DefaultLayout();
  // Until the user moves a divider (or a stored layout is read), the
  // display takes every width the inspector and the palette leave
  // (FitPanes); then the screen shown is fitted (FitZoom).
  void FitDisplay();
  void FitPanes();
  // A screen at 100 % that its pane cannot show whole is zoomed out until
  // it fits (and back as the pane grows), until the user picks a zoom.
  void FitZoom(TOvScreen* screen);
  bool eventFilter(QObject* watched, QEvent* event) override;
  static constexpr int kInspectorWidth = 290;
  static constexpr int kToolsWidth = 220;
  static constexpr int kLeastSideWidth = 170;
  static constexpr int kLeastInspectorWidth = 240;
  bool FFittingZoom = false;
  bool FFitDisplay = true;
  // The screen the zoom was shown for last.
  QPointer<QWidget> FZoomScreen;
  void DockInto(QWidget* form, QWidget* host);
  void DockInto(QWidget* form, QDockWidget* pane);
  QDockWidget* MakePane(const char* name, const char* caption);
  void ShowCompareList(QWidget* form);
  void ParkedKeyDown(intptr_t value);

  std::vector<QAction*> FActions;
  TMenuCommands FMenuCommands;
  std::map<QString, QDockWidget*> FPanes;
  std::vector<QDockWidget*> FFloating;
  std::string FDockingFile;
  QByteArray FDefaultState;
  bool FLayoutDamageReported = false;
  std::function<void(int)> FZoomSliderHandler, FZoomSelectorHandler;
};

}  // namespace qb::workspace
