#include "designer/workspace/designer_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "designer/diagram/view/diagram_view.h"
#include "designer/workspace/ov_screen.h"
#include "platform/ini.h"
#include "platform/paths.h"

namespace qb::workspace {

using qb::designer::TCommand;
using qb::designer::TObject;

// ---- TMainModel -----------------------------------------------------------------------

void TMainModel::NotifyPointer(const std::string& name, void* value) {
  if (name == "update contrls style and colors" || name == "zoom selector combo value selected" ||
      name == "display form key down event")
    Notify(std::make_unique<TCommand>(name, value));
}

void TMainModel::HandleScreen(const std::string& name, TObject* screen) {
  if (name == "send screen zoom ratio")
    Notify(std::make_unique<TCommand>(name, nullptr, screen));
  else if (name == "refresh screen in inspector")
    SetCurrentScreen(dynamic_cast<TOvScreen*>(screen));
}

void TMainModel::Forward(const std::string& name, TObject* object) {
  Notify(std::make_unique<TCommand>(name, nullptr, object));
}

// ---- the window -----------------------------------------------------------------------

namespace {

TfrmPNRAMain* gInstance = nullptr;

using M = TfrmPNRAMain::TMenuCommands;

struct TActionDef {
  const char* Name;
  const char* Caption;
  const char* Shortcut;
  // The member of the menu commands the action is, where it is one.
  QAction* M::*Member = nullptr;
};

// The designer's actions with their captions; the edit actions carry their
// shortcuts (parked while the focus is elsewhere). Each command the IDE's
// menus take is bound to its member here, where the action is made.
constexpr TActionDef kActions[] = {
    {"actViewDisplay", "Display", ""},
    {"actViewInspector", "Inspector", ""},
    {"actViewLayers", "Layers", ""},
    {"actViewTools", "Tools", ""},
    {"actZoomIn", "Zoom In", "", &M::ZoomIn},
    {"actZoomOut", "Zoom Out", "", &M::ZoomOut},
    {"actAddScreen", "Add Screen", "", &M::AddScreen},
    {"actDeleteScreen", "Delete Screen", "", &M::DeleteScreen},
    {"actDgrCopy", "Copy", "Ctrl+C", &M::Copy},
    {"actDgrCut", "Cut", "Ctrl+X", &M::Cut},
    {"actDgrPaste", "Paste", "Ctrl+V", &M::Paste},
    {"actDeleteSelected", "Delete Selected", "Del", &M::DeleteSelected},
    {"actNextScreen", "Next Screen", "", &M::NextScreen},
    {"actPreviousScreen", "Previous Screen", "", &M::PreviousScreen},
    {"actSaveScreenToBMP", "Save Screen To BMP", ""},
    {"actPrintPreview", "Print Preview", ""},
    {"actPrintDiagram", "Print", ""},
    {"actDgrUndo", "Undo", "Ctrl+Z", &M::Undo},
    {"actDgrRedo", "Redo", "Ctrl+Y", &M::Redo},
    {"actBringToFront", "Bring to Front", ""},
    {"actSendToBack", "Send To Back", ""},
    {"actLoadImage", "Load Image", ""},
    {"actGroupSelecteds", "Group Selected", ""},
    {"actUngroupSelecteds", "Ungroup Selected", ""},
    {"actDgrSelectAll", "Select All", "Ctrl+A", &M::SelectAll},
    {"actAlignLeft", "Align Left", "", &M::AlignLeft},
    {"actAlignRight", "Align Right", "", &M::AlignRight},
    {"actAlignTop", "Align Top", "", &M::AlignTop},
    {"actAlignBottom", "Align Bottom", "", &M::AlignBottom},
    {"actAlignHorizontalCenters", "Align Horizontal Centers", "", &M::AlignHorizontalCenters},
    {"actAlignVertialCenters", "Align Vertial Centers", "", &M::AlignVerticalCenters},
    {"actMakeSameWidth", "Make Same Width", "", &M::MakeSameWidth},
    {"actMakeSameHeight", "Make Same Height", "", &M::MakeSameHeight},
    {"actMakeSameSize", "Make Same Size", "", &M::MakeSameSize},
    {"actSpaceEquallyVert", "Space Equally Vertical", "", &M::SpaceEquallyVert},
    {"actSpaceEquallyHorz", "Space Equally Horizontal", "", &M::SpaceEquallyHorz},
    {"actStickHorizontal", "Stick Horizontal", "", &M::StickHorizontal},
    {"actStickVertical", "Stick Vertical", "", &M::StickVertical},
    {"actExternMemory", "Extern Memory", ""},
    {"actExportScreen", "Export Screen", "", &M::ExportScreen},
    {"actImportScreen", "Import Screen", "", &M::ImportScreen},
    {"actResourceCollection", "Resource Collection", "", &M::ResourceCollection},
    {"actLoadImageFromRes", "Load Image From Resource", ""},
    {"actLoadFontFromRes", "Load Font From Resource", ""},
};

// Every member of the menu commands is one action's.
constexpr size_t CommandMembers() {
  size_t n = 0;
  for (const TActionDef& d : kActions) n += d.Member != nullptr ? 1 : 0;
  return n;
}
static_assert(CommandMembers() * sizeof(QAction*) == sizeof(M), "a menu command that no action is");

// The cursor table's glyphs: a cross at the hot spot and a small picture
// of the widget kind beside it, drawn here.
QPixmap CursorPicture(int number) {
  QPixmap pix(32, 32);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(0, 7, 14, 7);
  p.drawLine(7, 0, 7, 14);
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(0, 8, 14, 8);
  p.drawLine(8, 0, 8, 14);
  const QRect box(14, 16, 16, 12);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  switch (number) {
    case 101: case 107: p.drawRoundedRect(box, 4, 4); break;
    case 102: case 103: case 114: case 115: p.drawEllipse(QRect(16, 14, 14, 14)); break;
    case 108: p.drawLine(14, 28, 30, 16); break;
    default: p.drawRect(box); break;
  }
  // The number's last two digits tell the kinds apart on a closer look.
  QFont f;
  f.setPixelSize(8);
  p.setFont(f);
  p.drawText(box, Qt::AlignCenter, QString::number(number % 100));
  return pix;
}

}  // namespace

int TfrmPNRAMain::GlobalCursor = 0;
std::function<void(const QString&)> TfrmPNRAMain::OnLayoutDamaged;

QCursor TfrmPNRAMain::InsertionCursor(int number) {
  static std::map<int, QCursor> table;
  if (number < 100 || number > 127) return QCursor(Qt::ArrowCursor);
  auto it = table.find(number);
  if (it == table.end()) it = table.emplace(number, QCursor(CursorPicture(number), 7, 7)).first;
  return it->second;
}

TfrmPNRAMain::TfrmPNRAMain(std::string layoutsFolder, QWidget* panel, std::string dockingFile)
    : QMainWindow(panel, Qt::Widget), LayoutsFolder(std::move(layoutsFolder)), FDockingFile(std::move(dockingFile)) {
  setObjectName("frmPNRAMain");
  setWindowTitle("frmPNRAMain");
  // A main window is made a window of its own; this one lives inside the
  // panel.
  if (panel != nullptr) setWindowFlags(Qt::Widget);
  setDockNestingEnabled(true);
  CreateActions();
  CreateToolbars();
  CreatePanes();
  CreatePopupMenu();
  DefaultLayout();
  FDefaultState = saveState(1);
  if (panel != nullptr) {
    if (panel->layout() == nullptr) {
      auto* l = new QVBoxLayout(panel);
      l->setContentsMargins(0, 0, 0, 0);
    }
    panel->layout()->addWidget(this);
  }
  gInstance = this;
  show();
  LoadLayout();
}

TfrmPNRAMain::~TfrmPNRAMain() {
  if (gInstance == this) gInstance = nullptr;
  // The forms docked in the panes belong to their controllers: they leave
  // with the window's children only when the controllers are gone already.
  for (auto& [name, pane] : FPanes) {
    QWidget* form = pane->widget();
    if (form != nullptr && !form->objectName().endsWith("_empty")) {
      form->hide();
      form->setParent(nullptr);
    }
  }
}

TfrmPNRAMain* TfrmPNRAMain::Instance() { return gInstance; }

QAction* TfrmPNRAMain::Action(const QString& name) const {
  for (QAction* a : FActions)
    if (a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
  return nullptr;
}

QDockWidget* TfrmPNRAMain::Pane(const QString& name) const {
  auto it = FPanes.find(name);
  return it == FPanes.end() ? nullptr : it->second;
}

bool TfrmPNRAMain::PaneShown(const QString& name) const {
  QDockWidget* p = Pane(name);
  return p != nullptr && !p->isHidden();
}

void TfrmPNRAMain::CreateActions() {
  for (const TActionDef& d : kActions) {
    auto* a = new QAction(QString::fromLatin1(d.Caption), this);
    a->setObjectName(QString::fromLatin1(d.Name));
    if (*d.Shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(d.Shortcut)));
    a->setProperty("Tag", 0);
    addAction(a);
    FActions.push_back(a);
    if (d.Member != nullptr) FMenuCommands.*d.Member = a;
  }
  const std::pair<const char*, const char*> toggles[] = {
      {"actViewDisplay", kDisplay}, {"actViewInspector", kInspector}, {"actViewLayers", kLayers}, {"actViewTools", kTools}};
  for (const auto& [action, pane] : toggles) {
    const QString paneName = QString::fromLatin1(pane);
    connect(Action(action), &QAction::triggered, this, [this, paneName] {
      if (QDockWidget* p = Pane(paneName)) p->setVisible(p->isHidden());
    });
  }
}

void TfrmPNRAMain::CreateToolbars() {
  auto bar = [this](const char* name, const char* caption) {
    auto* t = new QToolBar(QString::fromLatin1(caption), this);
    t->setObjectName(QString::fromLatin1(name));
    return t;
  };
  auto add = [](QToolBar* t, const char* action, const char* hint, QAction* a) {
    QAction* b = t->addAction(a->text());
    b->setObjectName(QString::fromLatin1(action) + "Btn");
    b->setToolTip(QString::fromLatin1(hint));
    QObject::connect(b, &QAction::triggered, a, &QAction::trigger);
    QObject::connect(a, &QAction::enabledChanged, b, &QAction::setEnabled);
    b->setEnabled(a->isEnabled());
  };
  EditToolBar = bar("EditToolBar", "Edit");
  for (auto [n, h] : {std::pair{"actDgrUndo", "Undo"}, {"actDgrRedo", "Redo"}, {"actDgrCut", "Cut"},
                      {"actDgrCopy", "Copy"}, {"actDgrPaste", "Paste"}})
    add(EditToolBar, n, h, Action(n));
  ToolbarScreen = bar("ToolbarScreen", "Screens");
  for (auto [n, h] : {std::pair{"actDeleteScreen", "Delete Screen"}, {"actAddScreen", "Add Screen"},
                      {"actSaveScreenToBMP", "Save Screen To BMP"}, {"actPrintPreview", "Print Preview"},
                      {"actPrintDiagram", "Print"}, {"actImportScreen", "Import Screen"},
                      {"actNextScreen", "Next Screen"}, {"actPreviousScreen", "Previous Screen"},
                      {"actExportScreen", "Export screen"}})
    add(ToolbarScreen, n, h, Action(n));
  ToolbarZoom = bar("ToolbarZoom", "Zoom");
  add(ToolbarZoom, "actZoomOut", "Zoom out (-)", FMenuCommands.ZoomOut);
  add(ToolbarZoom, "actZoomIn", "Zoom In", FMenuCommands.ZoomIn);
  ZoomSlider = new QSlider(Qt::Horizontal, ToolbarZoom);
  ZoomSlider->setObjectName("ZoomSlider");
  ZoomSlider->setRange(10, 500);
  ZoomSlider->setValue(100);
  ZoomSlider->setMinimumWidth(100);
  ZoomSlider->setMaximumWidth(140);
  ToolbarZoom->addWidget(ZoomSlider);
  DgrZoomSelector = new QComboBox(ToolbarZoom);
  DgrZoomSelector->setObjectName("DgrZoomSelector");
  for (int z : {25, 50, 75, 100, 150, 200, 300, 400}) DgrZoomSelector->addItem(QString::number(z) + "%", z);
  DgrZoomSelector->setCurrentIndex(3);
  ToolbarZoom->addWidget(DgrZoomSelector);
  connect(ZoomSlider, &QSlider::valueChanged, this, [this](int v) {
    if (FZoomSliderHandler) FZoomSliderHandler(v);
  });
  connect(DgrZoomSelector, &QComboBox::activated, this, [this](int index) {
    if (FZoomSelectorHandler) FZoomSelectorHandler(DgrZoomSelector->itemData(index).toInt());
  });
  ToolBarAlign = bar("ToolBarAlign", "Align and Distribute");
  for (auto [n, h] : {std::pair{"actAlignVertialCenters", "Center vertial"}, {"actAlignLeft", "Align Left"},
                      {"actAlignRight", "Align right"}, {"actAlignTop", "Align Top"},
                      {"actAlignBottom", "Align Bottom"}, {"actStickVertical", "Stick Vertical"},
                      {"actAlignHorizontalCenters", "Center horizontally"}, {"actMakeSameWidth", "Make same width"},
                      {"actMakeSameHeight", "Make same heigth"}, {"actSpaceEquallyHorz", "Space Equally Horizontal"},
                      {"actStickHorizontal", "Stick Horizontal"}, {"actSpaceEquallyVert", "Space Equally Vertical"},
                      {"actMakeSameSize", "Make same size"}})
    add(ToolBarAlign, n, h, Action(n));
  // The zoom beside the edit buttons, the arrangement after them (what
  // does not fit folds away: its commands are in the menu as well), and the
  // screens' buttons on a row of their own, so that neither the zoom nor a
  // screen command is ever folded away.
  for (QToolBar* t : {EditToolBar, ToolbarZoom, ToolBarAlign}) addToolBar(t);
  addToolBarBreak();
  addToolBar(ToolbarScreen);
}

QDockWidget* TfrmPNRAMain::MakePane(const char* name, const char* caption) {
  auto* pane = new QDockWidget(QString::fromLatin1(caption), this);
  pane->setObjectName(QString::fromLatin1(name));
  // An empty page until a form is docked.
  auto* empty = new QWidget(pane);
  empty->setObjectName(QString::fromLatin1(name) + "_empty");
  pane->setWidget(empty);
  FPanes[pane->objectName()] = pane;
  connect(pane, &QDockWidget::topLevelChanged, this, [this, pane](bool floating) {
    auto it = std::find(FFloating.begin(), FFloating.end(), pane);
    if (floating && it == FFloating.end()) FFloating.push_back(pane);
    if (!floating && it != FFloating.end()) FFloating.erase(it);
  });
  return pane;
}

void TfrmPNRAMain::CreatePanes() {
  MakePane(kDisplay, "Display");
  MakePane(kInspector, "Inspector");
  MakePane(kTools, "Tools");
  MakePane(kLayers, "Layers");
  MakePane(kCompare, "Compare File List");
}

void TfrmPNRAMain::DefaultLayout() {
  // Inspector on the left, Display in the middle, Tools over Layers on the
  // right; the compare list closed until it is asked for.
  QDockWidget* display = Pane(kDisplay);
  addDockWidget(Qt::LeftDockWidgetArea, Pane(kInspector));
  splitDockWidget(Pane(kInspector), display, Qt::Horizontal);
  splitDockWidget(display, Pane(kTools), Qt::Horizontal);
  splitDockWidget(Pane(kTools), Pane(kLayers), Qt::Vertical);
  splitDockWidget(display, Pane(kCompare), Qt::Vertical);
  for (auto* p : {Pane(kInspector), display, Pane(kTools), Pane(kLayers)}) p->show();
  Pane(kCompare)->hide();
  resizeDocks({Pane(kInspector), display, Pane(kTools)}, {kInspectorWidth, 700, kToolsWidth}, Qt::Horizontal);
}

void TfrmPNRAMain::FitDisplay() {
  if (!isVisible() || width() <= 0) return;
  if (FFitDisplay) FitPanes();
  // Once the panes have their widths (the window lays them out from its
  // queue), the screen shown is zoomed to fit; and again whenever its pane
  // changes size, until the user picks a zoom. (A layout the user made,
  // read from "docking.ini", keeps its widths but not a screen cut off.)
  if (auto* screen = dynamic_cast<TOvScreen*>(FZoomScreen.data())) {
    QWidget* port = screen->View().viewport();
    if (!port->property("FitsZoom").toBool()) {
      port->setProperty("FitsZoom", true);
      port->installEventFilter(this);
    }
    QMetaObject::invokeMethod(this, [this, shown = QPointer<TOvScreen>(screen)] { FitZoom(shown.data()); },
                              Qt::QueuedConnection);
  }
}

void TfrmPNRAMain::FitPanes() {
  QDockWidget* inspector = Pane(kInspector);
  QDockWidget* display = Pane(kDisplay);
  QDockWidget* tools = Pane(kTools);
  for (QDockWidget* p : {inspector, display, tools})
    if (p->isHidden() || p->isFloating()) return;
  // The inspector and the palette keep their widths; the display, where
  // the screens are drawn, takes all the rest. When that is less than the
  // screen shown needs, the two give up width down to their least.
  int inspectorWidth = std::max(kInspectorWidth, inspector->minimumSizeHint().width());
  int toolsWidth = std::max(kToolsWidth, tools->minimumSizeHint().width());
  // The two dividers between the three panes take their own width.
  const int room = width() - 2 * style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
  if (TOvScreen* screen = dynamic_cast<TOvScreen*>(FZoomScreen.data())) {
    const qb::diagram::TDrawRect paper = screen->OvDiagram().PaperRect();
    QWidget* port = screen->View().viewport();
    const int need = int(std::ceil(screen->View().DiagramToClient(QPointF(paper.Right, 0)).x())) +
                     std::max(0, display->width() - port->width());
    const int spare = room - inspectorWidth - toolsWidth - need;
    // Width is given up only when that shows the screen whole at 100 %: a
    // screen zoomed out anyway leaves the inspector its values' width.
    const int canGive =
        std::max(0, inspectorWidth - kLeastInspectorWidth) + std::max(0, toolsWidth - kLeastSideWidth);
    if (paper.Width() > 0 && spare < 0 && -spare <= canGive) {
      // The inspector gives up width only down to what its property names
      // need; the palette gives up the rest.
      const int fromInspector = std::min(std::max(0, inspectorWidth - kLeastInspectorWidth), (-spare + 1) / 2);
      inspectorWidth -= fromInspector;
      toolsWidth -= std::min(std::max(0, toolsWidth - kLeastSideWidth), -spare - fromInspector);
    }
  }
  const int displayWidth = std::max(display->minimumSizeHint().width(), room - inspectorWidth - toolsWidth);
  resizeDocks({inspector, display, tools}, {inspectorWidth, displayWidth, toolsWidth}, Qt::Horizontal);
}

bool TfrmPNRAMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize)
    if (auto* screen = dynamic_cast<TOvScreen*>(FZoomScreen.data()); screen && screen->View().viewport() == watched)
      FitZoom(screen);
  return QMainWindow::eventFilter(watched, event);
}

void TfrmPNRAMain::FitZoom(TOvScreen* screen) {
  // Only the screen shown is fitted, and its zoom is the one the zoom box
  // shows (a screen of the design shown before is none of its business).
  if (screen == nullptr || screen != FZoomScreen.data() || FFittingZoom) return;
  // A zoom the design keeps or the user chose stays; only 100 % or the
  // zoom this fit chose last is fitted.
  const int zoom = screen->OvDiagram().Zoom();
  const QVariant fitted = screen->property("FittedZoom");
  if (zoom != 100 && (!fitted.isValid() || fitted.toInt() != zoom)) return;
  const QSize room = screen->View().maximumViewportSize();
  const qb::diagram::TDrawRect paper = screen->OvDiagram().PaperRect();
  if (room.width() <= 0 || room.height() <= 0 || paper.Width() <= 0 || paper.Height() <= 0) return;
  // The room the paper has at 100 %: what lies before it (rulers, margin)
  // stays as it is at any zoom.
  const QPointF origin = screen->View().DiagramToClient(QPointF(paper.Left, paper.Top));
  const double scale = std::min((room.width() - origin.x()) / paper.Width(), (room.height() - origin.y()) / paper.Height());
  const int want = scale >= 1 ? 100 : std::max(25, int(std::floor(scale * 100 / 5)) * 5);
  screen->setProperty("FittedZoom", want);
  if (want == zoom) return;
  // The zoom kept with the screen stays the one it had before the fit.
  const int picked = screen->OvDiagram().PickedZoom();
  FFittingZoom = true;
  screen->View().SetZoom(want);
  FFittingZoom = false;
  screen->OvDiagram().MarkZoomFitted(picked);
  ShowZoom(want);
}

bool TfrmPNRAMain::event(QEvent* event) {
  // A press on the window itself, between its panes, takes a divider: the
  // user arranges the panes from then on.
  if (event->type() == QEvent::MouseButtonPress) FFitDisplay = false;
  return QMainWindow::event(event);
}

void TfrmPNRAMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitDisplay();
}

void TfrmPNRAMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FitDisplay();
}

void TfrmPNRAMain::CreatePopupMenu() {
  DiagramPopupMenu = new QMenu(this);
  DiagramPopupMenu->setObjectName("DiagramPopupMenu");
  auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      if (*n == '-')
        m->addSeparator();
      else
        m->addAction(Action(n));
    }
  };
  add(DiagramPopupMenu, {"actDgrUndo", "actDgrRedo", "-", "actDgrCut", "actDgrCopy", "actDgrPaste", "-",
                         "actLoadImage", "actLoadImageFromRes", "actLoadFontFromRes", "-", "actDeleteSelected",
                         "actDgrSelectAll", "-"});
  QMenu* align = DiagramPopupMenu->addMenu("Align and Distribute");
  add(align, {"actAlignLeft", "actAlignRight", "actAlignVertialCenters", "-", "actAlignTop", "actAlignBottom",
              "actAlignHorizontalCenters", "-", "actMakeSameWidth", "actMakeSameHeight", "actMakeSameSize",
              "actSpaceEquallyHorz", "actSpaceEquallyVert", "actStickHorizontal", "actStickVertical"});
  add(DiagramPopupMenu, {"-", "actBringToFront", "actSendToBack", "-", "actGroupSelecteds", "actUngroupSelecteds",
                         "actResourceCollection"});
}

void TfrmPNRAMain::SetInspectorContent(QWidget* content) { DockInto(content, Pane(kInspector)); }

void TfrmPNRAMain::SetCompareListContent(QWidget* content) { DockInto(content, Pane(kCompare)); }

void TfrmPNRAMain::ShowFloatingForms() {
  for (QDockWidget* d : FFloating) d->show();
}

void TfrmPNRAMain::HideFloatingForms() {
  for (QDockWidget* d : FFloating) d->hide();
}

void TfrmPNRAMain::BindZoomSlider(std::function<void(int)> handler) {
  if (handler) FZoomSliderHandler = std::move(handler);
}

void TfrmPNRAMain::BindZoomSelector(std::function<void(int)> handler) {
  if (handler) FZoomSelectorHandler = std::move(handler);
}

void TfrmPNRAMain::ShowZoom(int zoom) {
  {
    const QSignalBlocker block(ZoomSlider);
    ZoomSlider->setValue(zoom);
  }
  const QSignalBlocker block(DgrZoomSelector);
  // A zoom the list does not offer (a key or the wheel steps by ten) is
  // shown in an entry of its own, in its place in the list, until the next.
  for (int i = DgrZoomSelector->count(); i-- > 0;)
    if (DgrZoomSelector->itemData(i, Qt::UserRole + 1).toBool()) DgrZoomSelector->removeItem(i);
  int at = DgrZoomSelector->findData(zoom);
  if (at < 0) {
    at = 0;
    while (at < DgrZoomSelector->count() && DgrZoomSelector->itemData(at).toInt() < zoom) ++at;
    DgrZoomSelector->insertItem(at, QString::number(zoom) + "%", zoom);
    DgrZoomSelector->setItemData(at, true, Qt::UserRole + 1);
  }
  DgrZoomSelector->setCurrentIndex(at);
}

void TfrmPNRAMain::DockInto(QWidget* form, QDockWidget* pane) {
  if (form == nullptr || pane == nullptr) return;
  if (pane->widget() == form) return;
  form->hide();
  QWidget* old = pane->widget();
  pane->setWidget(form);
  if (old != nullptr && old->objectName().endsWith("_empty")) old->deleteLater();
  form->show();
  form->raise();
}

void TfrmPNRAMain::DockInto(QWidget* form, QWidget* host) {
  if (form == nullptr || host == nullptr) return;
  if (form->parentWidget() == host) {
    form->show();
    return;
  }
  form->hide();
  form->setParent(host);
  if (host->layout() == nullptr) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
  }
  host->layout()->addWidget(form);
  form->show();
  form->raise();
}

void TfrmPNRAMain::ShowCompareList(QWidget* form) {
  QDockWidget* pane = Pane(kCompare);
  DockInto(form, pane);
  if (!pane->isHidden()) {
    pane->hide();
    return;
  }
  if (!pane->isFloating()) {
    removeDockWidget(pane);
    splitDockWidget(Pane(kDisplay), pane, Qt::Vertical);
  }
  pane->show();
}

void TfrmPNRAMain::ParkedKeyDown(intptr_t value) {
  const TMenuCommands& m = FMenuCommands;
  for (QAction* a : {m.SelectAll, m.Copy, m.Cut, m.Paste, m.Undo, m.Redo})
    if (a->property("Tag").toLongLong() != 0 && UpdateAction) UpdateAction(a);
  QAction* del = m.DeleteSelected;
  if (del->property("Tag").toLongLong() != 0 && del->property("Tag").toLongLong() == value) {
    if (UpdateAction) UpdateAction(del);
    if (del->isEnabled()) del->trigger();
  }
}

void TfrmPNRAMain::Update(TCommand& command) {
  const std::string& n = command.GetName();
  auto* widget = dynamic_cast<QWidget*>(command.GetObject());
  if (n == "show display form") {
    DockInto(widget, Pane(kDisplay));
    // Every screen's context menu is the designer's popup menu.
    if (widget && widget->contextMenuPolicy() != Qt::CustomContextMenu) {
      widget->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(widget, &QWidget::customContextMenuRequested, this,
              [this, widget](const QPoint& at) { DiagramPopupMenu->popup(widget->mapToGlobal(at)); });
    }
  } else if (n == "show inspector form") {
    DockInto(widget, Pane(kInspector));
  } else if (n == "show tools form") {
    DockInto(widget, Pane(kTools));
  } else if (n == "show layers form") {
    DockInto(widget, Pane(kLayers));
  } else if (n == "show PNRAOptions form") {
    DockInto(widget, OptionsPage.data());
  } else if (n == "show PNRA settings form") {
    DockInto(widget, SettingsSheet.data());
  } else if (n == "show new board wizard") {
    DockInto(widget, WizardHost.data());
  } else if (n == "show compare list") {
    ShowCompareList(widget);
  } else if (n == "send screen zoom ratio") {
    if (auto* screen = dynamic_cast<TOvScreen*>(command.GetObject())) {
      ShowZoom(screen->OvDiagram().Zoom());
      FZoomScreen = screen;
      FitDisplay();
    }
  } else if (n == "zoom selector combo value selected") {
    // The slider takes the choice as if it had been moved: the screen
    // zooms, and the zoom comes back to both.
    ZoomSlider->setValue(int(reinterpret_cast<intptr_t>(command.GetPointer())));
  } else if (n == "update contrls style and colors") {
    setProperty("Style", int(reinterpret_cast<intptr_t>(command.GetPointer())));
  } else if (n == "display form key down event") {
    ParkedKeyDown(reinterpret_cast<intptr_t>(command.GetPointer()));
  }
}

// ---- the layout in "docking.ini" --------------------------------------------------------

namespace {
bool ReadWhole(const std::string& name, std::string& text) {
  std::string bytes;
  if (!platform::ReadFileBytes(name, bytes, platform::kDefaultReadLimit, nullptr)) return false;
  if (bytes.find('\0') != std::string::npos) return false;
  text = std::move(bytes);
  return true;
}
}  // namespace

bool TfrmPNRAMain::LoadLayout() {
  if (FDockingFile.empty() || !platform::FileExists(FDockingFile)) return false;
  std::string text;
  bool ok = ReadWhole(FDockingFile, text);
  platform::TIniFile ini;
  if (ok) ini.LoadFromText(text);
  if (ok && !ini.SectionExists(kDockSection)) return false;  // nothing stored yet
  QByteArray state;
  if (ok) {
    state = QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString(kDockSection, "State", "")),
                                   QByteArray::AbortOnBase64DecodingErrors);
    ok = !state.isEmpty() && restoreState(state, 1);
  }
  if (!ok) {
    restoreState(FDefaultState, 1);
    if (!FLayoutDamageReported && OnLayoutDamaged) OnLayoutDamaged(QString::fromStdString(FDockingFile));
    FLayoutDamageReported = true;
    return false;
  }
  for (auto& [name, pane] : FPanes)
    if (pane->isFloating() && std::find(FFloating.begin(), FFloating.end(), pane) == FFloating.end())
      FFloating.push_back(pane);
  // The panes keep the widths the user gave them.
  FFitDisplay = false;
  return true;
}

bool TfrmPNRAMain::SaveLayout() {
  if (FDockingFile.empty()) return false;
  // The file is read and written through the INI engine, so the IDE's
  // sections stay as they are; only this window's keys change.
  std::string text;
  platform::TIniFile out(FDockingFile);
  out.LoadFromText(ReadWhole(FDockingFile, text) ? text : std::string());
  out.WriteString(kDockSection, "State", saveState(1).toBase64().toStdString());
  for (auto& [name, pane] : FPanes)
    out.WriteBool(kDockSection, name.toStdString() + ".Visible", !pane->isHidden());
  return out.UpdateFile();
}

void TfrmPNRAMain::closeEvent(QCloseEvent* event) {
  SaveLayout();
  QMainWindow::closeEvent(event);
}

}  // namespace qb::workspace
