/*
 * Keeps one table of the designer's controllers and turns the designer window's actions into
 * commands. Controllers are made by the table's factories, handed to the control centre on
 * registration, and reached through plain references that have to be cleared when a controller
 * goes. The main controller binds each listed action to a command name, and a trigger sends that
 * command. Commands that reach this controller lead to a fresh pass over the actions, which reads
 * the model's current screen, its diagram's selection and undo stack, and the keyboard focus. The
 * window can outlive a main controller, so the destructor drops the action connections and marks
 * for the next one.
 */
#include "designer/workspace/controllers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMimeData>

#include "designer/diagram/capabilities.h"
#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/group_block.h"
#include "designer/diagram/view/diagram_view.h"
#include "designer/widgets/dgr_ft_screen_saver.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/layers.h"
#include "designer/workspace/ov_screen.h"
#include "designer/workspace/tool_palette.h"
#include "ide/editor/view/key_translation.h"

namespace qb::workspace {

using qb::designer::ControlCenter;
using qb::designer::TCommand;
using qb::designer::TController;
using qb::designer::TObject;
using namespace qb::diagram;

// ---- the registry -----------------------------------------------------------------------

TDesignerControllers& DesignerControllers() {
  // Built on the first call and then shared: a factory or reference that a caller writes through
  // the returned reference stays for the rest of the program.
  static TDesignerControllers registry = [] {
    TDesignerControllers r;
    r.Factories[dcTools] = [] { return std::make_unique<TToolsController>(); };
    r.Factories[dcDisplay] = [] { return std::make_unique<TDisplayController>(); };
    r.Factories[dcLayers] = [] { return std::make_unique<TLayerSelectorController>(); };
    return r;
  }();
  return registry;
}

void CreateDesignerControllers() {
  TDesignerControllers& r = DesignerControllers();
  for (TDesignerControllerKind kind : {dcTools, dcOptions, dcDisplay, dcInspector, dcImport, dcResources, dcLayers,
                                       dcCompare, dcSettings}) {
    // A kind that already exists is left alone, so a second call only fills the gaps, for example
    // after another factory has been assigned.
    if (r.Refs[kind] != nullptr || !r.Factories[kind]) continue;
    // The reference is set only after Register returns; code that runs while the controller is
    // being constructed still finds null for its own kind.
    r.Refs[kind] = ControlCenter().Register(r.Factories[kind]());
  }
}

void FreeDesignerControllers() {
  if (ControlCenter().RegisteredCount() == 0) return;
  TDesignerControllers& r = DesignerControllers();
  // Also covers the editor and main kinds, which CreateDesignerControllers leaves out; main goes
  // last.
  for (TDesignerControllerKind kind : {dcTools, dcDisplay, dcInspector, dcOptions, dcEditor, dcImport, dcResources,
                                       dcLayers, dcCompare, dcSettings, dcMain}) {
    TController* c = r.Refs[kind];
    // Cleared before the controller is destroyed, so a lookup made during its destruction finds
    // null instead of a dying object.
    r.Refs[kind] = nullptr;
    if (c != nullptr) ControlCenter().Unregister(c);
  }
}

// ---- the main controller -----------------------------------------------------------------

namespace {

// Links an action's object name to the command it sends. The command text is the identifier itself
// and HandleObject compares such names whole, so an odd spelling is part of the name and cannot be
// changed here alone. A null Command marks an action that is bound but sends nothing.
struct TActionCommand {
  const char* Action;
  const char* Command;
};

// What each designer action sends (without payload unless noted below).
const TActionCommand kActionCommands[] = {
    {"actAddScreen", "add screen"},
    {"actDeleteScreen", "delete screen"},
    {"actNextScreen", "goto next scrreen"},
    {"actPreviousScreen", "goto previous screen"},
    {"actImportScreen", "import screen"},
    {"actExportScreen", "export screen"},
    {"actZoomIn", "zoom diagram in"},
    {"actZoomOut", "zoom diagram out"},
    {"actDgrCopy", "copy diagam control(s)"},
    {"actDgrCut", "cut diagram control(s)"},
    {"actDgrPaste", "paste diagram control(s)"},
    {"actDgrUndo", "undo diagram action"},
    {"actDgrRedo", "redo diagram action"},
    {"actDgrSelectAll", "selct all diagram controls"},
    {"actBringToFront", "bring diagram selecteds to front"},
    {"actSendToBack", "send diagram selecteds to back"},
    {"actGroupSelecteds", "group diagram selecteds"},
    {"actUngroupSelecteds", "ungroup diagram selecteds"},
    {"actAlignLeft", "align diagram controls left"},
    {"actAlignRight", "align diagram controls right"},
    {"actAlignTop", "align diagram controls top"},
    {"actAlignBottom", "align diagram controls bottom"},
    {"actAlignHorizontalCenters", "align diagram horizontals centers"},
    {"actAlignVertialCenters", "align diagram verical centers"},
    {"actMakeSameWidth", "make diagram controls same width"},
    {"actMakeSameHeight", "make diagram controls same height"},
    {"actMakeSameSize", "make diagram controls same size"},
    {"actSpaceEquallyVert", "space diagram controls equivalent vertical"},
    {"actSpaceEquallyHorz", "space diagram controls equivalent horizontal"},
    {"actStickHorizontal", "stick diagram controls horizontally"},
    {"actStickVertical", "stick diagram controls vertically"},
    {"actDeleteSelected", "delete control from diagram"},
    {"actResourceCollection", "open resource collection"},
    {"actLoadImageFromRes", "load image from resource collection"},
    {"actLoadFontFromRes", "load font from resource collection"},
    {"actLoadImage", "Load Image to Object"},
    {"actExternMemory", "action external memory enabled"},
    {"actSaveScreenToBMP", nullptr},
    {"actPrintPreview", nullptr},
    {"actPrintDiagram", nullptr},
};

// Picks out the actions whose state depends on the keyboard focus; UpdateAction hands these to
// UpdateEditAction.
bool IsEditAction(const QString& n) {
  for (const char* e :
       {"actDgrCut", "actDgrCopy", "actDgrPaste", "actDeleteSelected", "actDgrUndo", "actDgrRedo", "actDgrSelectAll"})
    if (n.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool Is(const QString& n, std::initializer_list<const char*> names) {
  for (const char* e : names)
    if (n.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The selected controls that are not members of a selected group.
size_t FreeSelected(const TatDiagram& d) {
  // With group G (itself in no group), its members A and B, and a lone control C all selected, A
  // and B are skipped because G stands for them, and the result is 2: enough to align, too few to
  // space equally. If A is selected without G, A counts.
  size_t n = 0;
  for (size_t i = 0; i < d.SelectedCount(); ++i) {
    TCustomDiagramBlock* b = d.Selecteds(i);
    TGroupBlock* g = GroupOf(d, *b);
    if (g == nullptr || !d.IsSelected(g)) ++n;
  }
  return n;
}

// The selected controls outside any group.
size_t UngroupedSelected(const TatDiagram& d) {
  // Unlike FreeSelected, a group's member is left out even when its group is not selected, so a
  // member alone gives 0 here but 1 there.
  size_t n = 0;
  for (size_t i = 0; i < d.SelectedCount(); ++i)
    if (GroupOf(d, *d.Selecteds(i)) == nullptr) ++n;
  return n;
}

// The (Shift << 16) or Key value of a shortcut, as the display window sends
// its keys.
intptr_t KeyValue(const QKeySequence& s) {
  // Zero doubles as the "nothing parked" mark in the Tag property that UpdateEditAction tests.
  if (s.isEmpty()) return 0;
  // Only the first combination of a multi-step shortcut is used.
  const QKeyCombination c = s[0];
  const auto vk = qb::ide::editor::TranslateQtKey(c.key(), c.keyboardModifiers());
  // The cast comes first so that the shift happens in the wide type. A Shift of 4 with a Key of 67
  // gives 4 * 65536 + 67 = 262211.
  return (intptr_t(vk.Shift) << 16) | vk.Key;
}

}  // namespace

TMainController::TMainController(std::string layoutsFolder, QWidget* designerPanel, QWidget* optionsPage,
                                 QWidget* settingsSheet, QWidget* projectForm, std::string dockingFile)
    : FModel(std::make_unique<TMainModel>()) {
  TfrmPNRAMain* window = TfrmPNRAMain::Instance();
  // The layouts folder and docking file matter only when a window is created here; with an
  // existing window they are ignored.
  if (window == nullptr) window = new TfrmPNRAMain(std::move(layoutsFolder), designerPanel, std::move(dockingFile));
  FWindow = window;
  // The slider position travels inside the pointer value itself, so a receiver must cast it back
  // to an integer and never dereference it. The zoom selector below does the same.
  window->BindZoomSlider([this](int v) { SendPointer("zoom slider value has changed", reinterpret_cast<void*>(intptr_t(v))); });
  window->BindZoomSelector(
      [this](int v) { SendPointer("zoom selector combo value selected", reinterpret_cast<void*>(intptr_t(v))); });
  window->OptionsPage = optionsPage;
  window->SettingsSheet = settingsSheet;
  window->WizardHost = projectForm;
  FModel->Attach(window);
  TDesignerControllers& r = DesignerControllers();
  // Set before the editor controller is created, so that one can already find the main controller
  // in the registry.
  r.Refs[dcMain] = this;
  if (r.Refs[dcEditor] == nullptr && r.Factories[dcEditor])
    r.Refs[dcEditor] = ControlCenter().Register(r.Factories[dcEditor]());
  BindActions();
  // An update handler that is already set stays. The destructor empties it so that the next main
  // controller can install its own.
  if (!window->UpdateAction) window->UpdateAction = [this](QAction* a) { UpdateAction(a); };
  // Edit actions depend on which pane has the focus, so each focus change needs a new pass. The
  // connection is kept for the destructor because the lambda holds this object while the window
  // may live on.
  FConnections.push_back(
      QObject::connect(qApp, &QApplication::focusChanged, window, [this](QWidget*, QWidget*) { UpdateActions(); }));
  UpdateActions();
}

TMainController::~TMainController() {
  // Without this, an action triggered or a focus change after destruction would call into the
  // freed controller.
  for (auto& c : FConnections) QObject::disconnect(c);
  // BindActions skips actions marked as bound, so a mark left behind would keep the next main
  // controller from connecting them.
  for (QAction* a : FBound) a->setProperty("bound", false);
  if (FWindow) FWindow->UpdateAction = nullptr;
  TDesignerControllers& r = DesignerControllers();
  // The slot may already be null, cleared by FreeDesignerControllers, or hold a newer main
  // controller, which must not be erased.
  if (r.Refs[dcMain] == this) r.Refs[dcMain] = nullptr;
  // The model goes; the window outlives it and is reused by the next
  // main controller (which attaches it to its own model).
  FModel.reset();
}

void TMainController::BindActions() {
  for (const TActionCommand& ac : kActionCommands) {
    QAction* a = FWindow->Action(QString::fromLatin1(ac.Action));
    if (a == nullptr || a->property("bound").toBool()) continue;  // a handler it already has stays
    a->setProperty("bound", true);
    // Records just the actions bound here, so the destructor does not unmark those that had a
    // handler before.
    FBound.push_back(a);
    // A std::string must not be built from a null pointer; the empty text stands for "no command"
    // and makes the handler return at once.
    const std::string command = ac.Command ? ac.Command : "";
    const QString name = a->objectName();
    FConnections.push_back(QObject::connect(a, &QAction::triggered, FWindow, [this, command, name] {
      if (command.empty()) return;
      if (Is(name, {"actLoadImageFromRes", "actLoadFontFromRes"}))
        SendObject(command, FModel->CurrentScreen());
      else
        Send(command);
      UpdateActions();
    }));
  }
}

bool TMainController::FocusIn(const char* pane) const {
  QWidget* focus = QApplication::focusWidget();
  // A dialog that has just closed (a file chooser, a message) leaves no
  // widget with the focus until the window is activated again, which on a
  // display without a window manager never happens: the keys still reach
  // the widget the window had focused, so that one counts.
  if (focus == nullptr && FWindow) focus = FWindow->window()->focusWidget();
  QDockWidget* p = FWindow ? FWindow->Pane(QString::fromLatin1(pane)) : nullptr;
  if (focus == nullptr || p == nullptr || p->widget() == nullptr) return false;
  // isAncestorOf is false for the widget itself, hence the separate comparison for a pane whose
  // content has the focus directly.
  return p->widget() == focus || p->widget()->isAncestorOf(focus);
}

// Works in two steps: first the shortcut is parked or restored according to the focus, then the
// enabled state is worked out. The first step does not depend on a screen being present.
void TMainController::UpdateEditAction(QAction* a) {
  const QString n = a->objectName();
  bool focused = FocusIn(TfrmPNRAMain::kDisplay);
  // Undo and redo also count as focused while the inspector has the focus; the other edit actions
  // need the display pane.
  if (!focused && Is(n, {"actDgrUndo", "actDgrRedo"})) focused = FocusIn(TfrmPNRAMain::kInspector);
  if (!focused && !a->shortcut().isEmpty()) {
    // Parked: the keys reach the editor or whichever window has the focus.
    a->setProperty("Tag", qlonglong(KeyValue(a->shortcut())));
    // The text form is kept as well because the number in Tag is a translated key value, from
    // which the shortcut is not rebuilt.
    a->setProperty("ParkedShortcut", a->shortcut().toString());
    // Once emptied, the shortcut fails the isEmpty test above, so further passes without focus do
    // not overwrite the parked text with an empty one.
    a->setShortcut(QKeySequence());
  } else if (focused && a->property("Tag").toLongLong() != 0) {
    a->setShortcut(QKeySequence(a->property("ParkedShortcut").toString()));
    // Back to zero, so the next focused pass does not restore the shortcut again.
    a->setProperty("Tag", 0);
  }
  // Stays false when the focus is elsewhere or there is no current screen.
  bool enabled = false;
  if (focused && FModel->CurrentScreen() != nullptr) {
    TOvDiagram& d = FModel->CurrentScreen()->OvDiagram();
    if (Is(n, {"actDeleteSelected"}))
      enabled = d.SelectedCount() > 0;
    else if (Is(n, {"actDgrCopy", "actDgrCut"}))
      enabled = CanCopySelection(d);
    else if (Is(n, {"actDgrPaste"})) {
      const QMimeData* m = QApplication::clipboard()->mimeData();
      enabled = m != nullptr && m->hasFormat(TDiagramView::kClipboardFormat);
    } else if (Is(n, {"actDgrUndo"}))
      enabled = d.UndoStack().HasNextUndo();
    else if (Is(n, {"actDgrRedo"}))
      enabled = d.UndoStack().HasNextRedo();
    else if (Is(n, {"actDgrSelectAll"}))
      enabled = d.ControlCount() > 0;
  }
  a->setEnabled(enabled);
}

// An action whose name matches no branch keeps the enabled state it has, as the print actions and
// actSaveScreenToBMP do.
void TMainController::UpdateAction(QAction* a) {
  if (a == nullptr) return;
  const QString n = a->objectName();
  if (IsEditAction(n)) {
    UpdateEditAction(a);
    return;
  }
  TOvScreen* screen = FModel->CurrentScreen();
  // Null when there is no screen, so each branch below that uses the diagram tests it first.
  const TOvDiagram* d = screen ? &screen->OvDiagram() : nullptr;
  if (Is(n, {"actAddScreen", "actImportScreen"})) {
    // A design left without screens (however it came to be) gets one.
    a->setEnabled(screen != nullptr || TDisplayController::Registered() != nullptr);
  } else if (Is(n, {"actDeleteScreen", "actZoomIn", "actZoomOut", "actExportScreen", "actNextScreen",
                    "actPreviousScreen", "actResourceCollection", "actExternMemory"})) {
    a->setEnabled(screen != nullptr);
  } else if (Is(n, {"actBringToFront", "actSendToBack"})) {
    // A single screen saver among the selected controls disables both order actions.
    bool ok = d != nullptr && d->SelectedCount() > 0;
    for (size_t i = 0; ok && i < d->SelectedCount(); ++i)
      if (dynamic_cast<qb::widgets::TDgrEveScreenSaver*>(d->Selecteds(i))) ok = false;
    a->setEnabled(ok);
  } else if (Is(n, {"actGroupSelecteds"})) {
    a->setEnabled(d != nullptr && UngroupedSelected(*d) > 1);
  } else if (Is(n, {"actUngroupSelecteds"})) {
    a->setEnabled(d != nullptr && d->SelectedCount() > 1);
  } else if (Is(n, {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actMakeSameWidth",
                    "actMakeSameHeight", "actStickHorizontal", "actStickVertical", "actAlignHorizontalCenters",
                    "actAlignVertialCenters", "actMakeSameSize"})) {
    a->setEnabled(d != nullptr && FreeSelected(*d) > 1);
  } else if (Is(n, {"actSpaceEquallyVert", "actSpaceEquallyHorz"})) {
    // Two controls have only one gap between them, so equal spacing needs at least three.
    a->setEnabled(d != nullptr && FreeSelected(*d) > 2);
  } else if (Is(n, {"actLoadImageFromRes"})) {
    bool ok = false;
    // One selected control with image properties is enough, wherever it stands in the selection;
    // actLoadImage below looks at the first one only.
    for (size_t i = 0; d && !ok && i < d->SelectedCount(); ++i)
      ok = query<IOvImageProperties>(d->Selecteds(i)) != nullptr;
    a->setEnabled(ok);
  } else if (Is(n, {"actLoadFontFromRes"})) {
    bool ok = false;
    for (size_t i = 0; d && !ok && i < d->SelectedCount(); ++i) {
      auto* t = query<IOvTextProperty>(d->Selecteds(i));
      // A text control set to the system font does not count, so the search goes on to the next
      // one.
      ok = t != nullptr && !t->GetSystemFont();
    }
    a->setEnabled(ok);
  } else if (Is(n, {"actLoadImage"})) {
    a->setEnabled(d != nullptr && d->SelectedCount() > 0 && query<IOvImageProperties>(d->Selecteds(0)) != nullptr);
  }
}

void TMainController::UpdateActions() {
  // The flag stops a nested pass when changing an action leads back here. The window is held by a
  // guarded pointer that turns null if the window is destroyed first.
  if (!FWindow || FUpdating) return;
  FUpdating = true;
  for (QAction* a : FWindow->Actions()) UpdateAction(a);
  FUpdating = false;
}

void TMainController::HandleCommand(TCommand& command) {
  // Every designer command may change the selection, the screens or the
  // undo steps: the actions follow once it has passed (the display comes
  // before this controller in the chain).
  (void)command;
  UpdateActions();
}

void TMainController::HandleObject(const std::string& name, TObject* object) {
  if (name == "main form created") {
    for (const char* n : {"require display form", "require inspector form", "require tools form", "require layers form"})
      SendObject(n, nullptr);
  } else if (name == "show display form" || name == "show inspector form" || name == "show tools form" ||
             name == "show PNRAOptions form" || name == "show compare list" || name == "show layers form" ||
             name == "show new board wizard" || name == "show PNRA settings form") {
    FModel->Forward(name, object);
  } else if (name == "send screen zoom ratio" || name == "refresh screen in inspector" ||
             name == "send active diagram control") {
    // The display names its active screen with "send active diagram
    // control" as well; the actions follow it.
    FModel->HandleScreen(name == "send active diagram control" ? "refresh screen in inspector" : name, object);
    // Only the zoom ratio command changes the current screen, and only after the model has handled
    // it. An object that is null or no TOvScreen makes the current screen null, which disables the
    // actions that need one on the next pass.
    if (name == "send screen zoom ratio") FModel->SetCurrentScreen(dynamic_cast<TOvScreen*>(object));
  }
}

// Passes the pointer on unread, since for the zoom selector it carries a number and not an
// address.
void TMainController::HandlePointer(const std::string& name, void* pointer) {
  if (name == "update contrls style and colors" || name == "zoom selector combo value selected" ||
      name == "display form key down event")
    FModel->NotifyPointer(name, pointer);
}

}  // namespace qb::workspace
