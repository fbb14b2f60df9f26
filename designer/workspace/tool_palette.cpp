/*
 * Shows the insertable widget kinds as buttons and turns clicks and drags on them into commands.
 * The bar's event filter reports presses and moves in bar coordinates; the controller finds the
 * button under the point and sends a command that carries it. Mouse commands arriving in
 * HandleObject go through the model to the window, which picks the insertion cursor or starts a
 * drag, and a drop on a screen sends the command that places the widget.
 * TfrmPNRAMain::GlobalCursor and the window's DraggedCaption are the shared state of a gesture,
 * reset when a drag ends. A move counts only after a press has set the hot button.
 */
#include "designer/workspace/tool_palette.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "designer/core/diagram_utils.h"
#include "designer/diagram/persistent.h"
#include "designer/workspace/designer_window.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/display_window.h"
#include "designer/workspace/ov_screen.h"

namespace qb::workspace {

using qb::designer::TCommand;
using qb::designer::TObject;
using qb::diagram::BlockRegistry;
using qb::diagram::ClassRegistry;

// The lookup respects case, unlike ToolImage: "CheckBox" gives 109, while the picture list's
// spelling "checkBox" would give 0. Callers use 0 as "no cursor", so no caption may be given that
// number.
int InsertionCursorOf(const std::string& caption) {
  static const std::map<std::string, int> table = {
      {"Button", 100},        {"Rounded Button", 101}, {"Circle", 102},         {"Circle Button", 103},
      {"Image", 104},         {"Label", 105},          {"Box", 106},            {"Rounded Box", 107},
      {"Line", 108},          {"CheckBox", 109},       {"Radio Button", 110},   {"ProgressBar", 111},
      {"Audio", 112},         {"EveClock", 113},       {"EveGauge", 114},       {"EveDial", 115},
      {"EveToggle", 116},     {"EveProgressBar", 117}, {"EveSlider", 118},      {"EveScrollBar", 119},
      {"EveKeys", 120},       {"EveSpinner", 121},     {"EveScreenSaver", 122}, {"EveSketch", 123},
      {"EveButton", 124},     {"EveGradient", 125},    {"EveText", 126},        {"EveNumber", 127}};
  auto it = table.find(caption);
  return it == table.end() ? 0 : it->second;
}

// ---- the bar ----------------------------------------------------------------------------

TPaletteBar::TPaletteBar(QWidget* parent) : QWidget(parent), FLayout(new QVBoxLayout(this)) {
  setObjectName("dBtnsTools");
  setToolTip("Click on control and then click on display to insert");
  FLayout->setContentsMargins(2, 2, 2, 2);
  FLayout->setSpacing(1);
  // The stretch takes the spare height, which keeps the categories at the top. It must stay the
  // last item, because AddCategory counts back from it.
  FLayout->addStretch(1);
}

// Deleting a box also deletes the buttons in it, as they are its children, so FButtons must be
// emptied in the same call. Pointers obtained earlier from AddButton or Button dangle afterwards;
// the stretch stays in the layout for the next fill.
void TPaletteBar::Clear() {
  for (auto& c : FCategories) {
    delete c.Header;
    delete c.Box;
  }
  FCategories.clear();
  FButtons.clear();
}

// Captions are not checked for duplicates. AddButton fills the first category that matches, so a
// second one with the same caption would stay empty.
void TPaletteBar::AddCategory(const QString& caption, QRgb colour) {
  auto* header = new QLabel(caption, this);
  header->setObjectName("category_" + caption);
  // Without this a label does not paint its palette's Window colour, and the white caption would
  // have no coloured ground.
  header->setAutoFillBackground(true);
  // The colour is a COLORREF (0x00BBGGRR).
  QPalette pal = header->palette();
  // The Qt helpers read 0xRRGGBB, so red and blue are swapped here: 0x000000FF has qBlue 255,
  // which becomes the red part and gives pure red.
  pal.setColor(QPalette::Window, QColor(qBlue(colour), qGreen(colour), qRed(colour)));
  pal.setColor(QPalette::WindowText, Qt::white);
  header->setPalette(pal);
  header->setContentsMargins(4, 2, 4, 2);
  auto* box = new QWidget(this);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  // An empty bar has one item, so the header goes to 0 and the box to 1. The next category finds
  // three items and starts at 2, still above the stretch.
  const int at = FLayout->count() - 1;  // before the stretch
  FLayout->insertWidget(at, header);
  FLayout->insertWidget(at + 1, box);
  FCategories.push_back({caption, header, box});
}

// Returns null and makes nothing when the category has not been added yet, so categories come
// first. The button belongs to the category's box.
QToolButton* TPaletteBar::AddButton(const QString& category, const QString& caption, const QIcon& icon) {
  for (auto& c : FCategories) {
    if (c.Caption != category) continue;
    auto* b = new QToolButton(c.Box);
    b->setObjectName(caption);
    b->setText(caption);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The mouse events go to the button, not to the bar; the filter lets the bar see them while
    // the button still works normally.
    b->installEventFilter(this);
    // OnButtonClicked is looked up at the time of the click, so it may be set or replaced after
    // the buttons were made.
    connect(b, &QToolButton::clicked, this, [this, b] {
      if (OnButtonClicked) OnButtonClicked(b);
    });
    c.Box->layout()->addWidget(b);
    FButtons.push_back(b);
    return b;
  }
  return nullptr;
}

void TPaletteBar::Arrange() {
  // The buttons' places are known at once (the mouse finds them by point).
  for (auto& c : FCategories) {
    // Children added to a parent that is already visible stay hidden until shown, and ButtonAt
    // skips hidden buttons. The inner layouts are activated before the bar's own, whose sizes
    // depend on them.
    c.Header->show();
    c.Box->show();
    c.Box->layout()->activate();
  }
  for (QToolButton* b : FButtons) b->show();
  FLayout->activate();
  adjustSize();
}

QStringList TPaletteBar::CategoryCaptions() const {
  QStringList out;
  for (const auto& c : FCategories) out << c.Caption;
  return out;
}

QStringList TPaletteBar::ButtonCaptions() const {
  QStringList out;
  for (QToolButton* b : FButtons) out << b->text();
  return out;
}

QToolButton* TPaletteBar::Button(const QString& caption) const {
  for (QToolButton* b : FButtons)
    if (b->text() == caption) return b;
  return nullptr;
}

// A button's own position is relative to its category box, so its corner is mapped to the bar
// before the test.
QToolButton* TPaletteBar::ButtonAt(const QPoint& at) const {
  for (QToolButton* b : FButtons)
    if (b->isVisible() && QRect(b->mapTo(this, QPoint(0, 0)), b->size()).contains(at)) return b;
  return nullptr;
}

// Reports the event and then passes it on, so the button still gets its press and emits clicked.
// The point is moved from button to bar coordinates: (5, 3) on a button whose corner is at (0, 40)
// becomes (5, 43).
bool TPaletteBar::eventFilter(QObject* watched, QEvent* event) {
  auto* b = qobject_cast<QToolButton*>(watched);
  if (b != nullptr && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint at = b->mapTo(this, me->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && OnMouseDown) OnMouseDown(at);
    // A move event has no single causing button, so the held buttons are tested here, whereas the
    // press tests the one that went down.
    if (event->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton) && OnMouseMove) OnMouseMove(at);
  }
  return QWidget::eventFilter(watched, event);
}

// ---- the model and the window ---------------------------------------------------------------

void TToolsModel::Relay(const std::string& name, TObject* button) {
  // The names are compared letter by letter here, in Update and in HandleObject; changing the
  // spelling in one place would silently cut the chain.
  if (name == "requrie tool controls")
    Notify(std::make_unique<TCommand>(name));
  else if ((name == "diagram buttons mouse down" || name == "diagram buttons mouse move") && button != nullptr)
    Notify(std::make_unique<TCommand>(name, nullptr, button));
}

namespace {
// The palette's pictures, drawn here, by their names (without regard to
// case).
const char* const kImageNames[] = {"label",       "button",         "Rounded Button", "Circle Button", "Image",
                                   "checkBox",    "Radio Button",   "ProgressBar",    "Box",           "Rounded Box",
                                   "Circle",      "Line",           "Audio",          "EveClock",      "EveGauge",
                                   "EveKeys",     "EveProgressbar", "EveToggle",      "EveSlider",     "EveScrollbar",
                                   "EveDial",     "EveScreenSaver", "EveSketch",      "EveButton",     "EveGradient",
                                   "EveText",     "EveNumber",      "EveSpinner"};

// The index must lie within kImageNames. It also sets the hue in steps of 37 degrees, so index 10
// gives 370 % 360 = 10; reordering the names changes the tints.
QIcon DrawToolImage(int index) {
  QPixmap pix(20, 20);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor tint = QColor::fromHsv((index * 37) % 360, 140, 200);
  p.setPen(QPen(tint.darker(160), 1.2));
  p.setBrush(tint);
  const QString name = QString::fromLatin1(kImageNames[index]).toLower();
  if (name == "evespinner") {
    // A ring of dots fading round, as the spinner turns.
    p.setPen(Qt::NoPen);
    // Eight dots 45 degrees apart, with alpha rising from 70 to 70 + 7 * 26 = 252, just within the
    // limit of 255.
    for (int i = 0; i < 8; ++i) {
      const double a = i * M_PI / 4;
      QColor dot = tint.darker(160);
      dot.setAlpha(70 + i * 26);
      p.setBrush(dot);
      p.drawEllipse(QPointF(10 + 6.5 * std::cos(a), 10 + 6.5 * std::sin(a)), 2.2, 2.2);
    }
    return QIcon(pix);
  }
  // The order of the tests decides the shape: "Circle Button" is caught here, "Rounded Button" by
  // the next test, and names that match nothing, such as "Image", get the plain box.
  if (name.contains("circle") || name.contains("dial") || name.contains("gauge") || name.contains("clock"))
    p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
  else if (name.contains("round"))
    p.drawRoundedRect(QRectF(1.5, 4.5, 17, 11), 4, 4);
  else if (name == "line")
    p.drawLine(QPointF(2, 17), QPointF(18, 3));
  else if (name.contains("slider") || name.contains("scroll") || name.contains("progress"))
    p.drawRect(QRectF(1.5, 7.5, 17, 5));
  else
    p.drawRect(QRectF(2.5, 4.5, 15, 11));
  p.setPen(Qt::black);
  QFont f;
  f.setPixelSize(8);
  f.setBold(true);
  p.setFont(f);
  // "EveClock" gives "EC" and "Label" gives "L". Letters may repeat, as for EveSlider and
  // EveSketch, so the button's text is what tells them apart.
  const QString letters = name.startsWith("eve") ? "E" + name.mid(3, 1).toUpper() : name.left(1).toUpper();
  p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, letters);
  return QIcon(pix);
}
}  // namespace

// The picture is drawn anew on each call. With the null icon for an unknown caption the button
// still shows its text.
QIcon TfrmTools::ToolImage(const QString& caption) {
  for (int i = 0; i < int(std::size(kImageNames)); ++i)
    if (caption.compare(QLatin1String(kImageNames[i]), Qt::CaseInsensitive) == 0) return DrawToolImage(i);
  return QIcon();
}

TfrmTools::TfrmTools(QWidget* parent) : QWidget(parent) {
  setObjectName("frmTools");
  setWindowTitle("frmTools");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  dBtnsTools = new TPaletteBar(scroll);
  scroll->setWidget(dBtnsTools);
  l->addWidget(scroll);
  StartDrag = [this](QMimeData* mime) {
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // Reads DraggedCaption, so the caption must be set before StartDrag is called, as Update does.
    drag->setDragCursor(TfrmPNRAMain::InsertionCursor(InsertionCursorOf(DraggedCaption)).pixmap(), Qt::CopyAction);
    // Returns when the drag is over, dropped or cancelled, so the two resets below also cover a
    // drag that reached no screen.
    drag->exec(Qt::CopyAction);
    DraggedCaption.clear();
    TfrmPNRAMain::GlobalCursor = 0;
  };
}

TfrmTools::~TfrmTools() {
  if (dBtnsTools->CategoryCount() > 0) dBtnsTools->Clear();
}

// Starts from an empty bar, so a repeated request does not double the buttons.
void TfrmTools::RebuildPalette() {
  dBtnsTools->Clear();
  if (!ClassRegistry().Find("TDgrBox")) return;  // the designer's widgets are not registered
  // Categories keep the order of their first entry: entries of A, B, A give A, B. All of them are
  // added before the buttons, since AddButton drops a button whose category is unknown.
  std::vector<std::string> categories;
  for (const auto& e : BlockRegistry().Items())
    if (std::find(categories.begin(), categories.end(), e.Category) == categories.end()) categories.push_back(e.Category);
  for (const auto& c : categories) dBtnsTools->AddCategory(QString::fromStdString(c), 0x00808080);
  for (const auto& e : BlockRegistry().Items()) {
    const QString caption = QString::fromStdString(e.Caption);
    dBtnsTools->AddButton(QString::fromStdString(e.Category), caption, ToolImage(caption));
  }
  dBtnsTools->Arrange();
}

void TfrmTools::Update(TCommand& command) {
  const std::string& n = command.GetName();
  // Null when the command carries no object or one of another type.
  auto* button = dynamic_cast<TPaletteButton*>(command.GetObject());
  if (n == "requrie tool controls") {
    RebuildPalette();
  } else if (n == "diagram buttons mouse down" && button != nullptr) {
    // The insertion cursor of the caption; another caption keeps the
    // previous one.
    if (const int cursor = InsertionCursorOf(button->Caption)) TfrmPNRAMain::GlobalCursor = cursor;
  } else if (n == "diagram buttons mouse move") {
    if (button != nullptr && button->Button != nullptr) {
      // Further moves can arrive while a drag runs; the caption that is still set keeps them from
      // starting a second one.
      if (!DraggedCaption.empty()) return;  // already dragging
      DraggedCaption = button->Caption;
      // StartDrag takes over the data; the default hands it to QDrag, which then owns it.
      auto* mime = new QMimeData();
      mime->setData(kPaletteDragFormat, QByteArray::fromStdString(button->Caption));
      if (StartDrag) StartDrag(mime);
    } else {
      DraggedCaption.clear();
      TfrmPNRAMain::GlobalCursor = 0;
    }
  }
}

// ---- the controller ---------------------------------------------------------------------

TToolsController::TToolsController() : FModel(std::make_unique<TToolsModel>()), FWindow(std::make_unique<TfrmTools>()) {
  TPaletteBar* bar = FWindow->dBtnsTools;
  bar->OnButtonClicked = [this](QToolButton* b) { ButtonClicked(b); };
  bar->OnMouseDown = [this](const QPoint& at) { MouseDown(at); };
  bar->OnMouseMove = [this](const QPoint& at) { MouseMove(at); };
  FModel->Attach(FWindow.get());
}

TToolsController::~TToolsController() {
  // The window is attached to the model as an observer, so the model goes first. The default
  // order, the reverse of declaration, would destroy the window first.
  FModel.reset();
  FWindow.reset();
}

// Places nothing itself: it sends the class to insert. A caption that yields no registered class
// sends no command and leaves the cursor alone. The cursor shown is the one chosen by the mouse
// press before the click.
void TToolsController::ButtonClicked(QToolButton* button) {
  if (button == nullptr) return;
  std::string className;
  qb::designer::ControlClassFromCaption(button->text().toStdString(), className);
  if (className.empty() || !ClassRegistry().Find(className)) return;
  SendCommand(std::make_unique<TCommand>("insert control into diagram", nullptr, new TControlClass(className),
                                         std::string(), 0, true));
  // The screen shows the insertion cursor until the next click places the
  // widget.
  if (TDisplayController* display = TDisplayController::Registered())
    if (TOvScreen* page = display->DisplayForm().ActivePage(); page && TfrmPNRAMain::GlobalCursor != 0)
      page->View().viewport()->setCursor(TfrmPNRAMain::InsertionCursor(TfrmPNRAMain::GlobalCursor));
}

// A press beside the buttons clears the hot button, so the moves that follow it are ignored.
void TToolsController::MouseDown(const QPoint& at) {
  FHotItem = FWindow->dBtnsTools->ButtonAt(at);
  if (!FHotItem) return;
  // The payload lives on the stack until the send returns, so a receiver must copy the caption
  // rather than keep the pointer.
  TPaletteButton payload(FHotItem->text().toStdString(), FHotItem);
  SendObject("diagram buttons mouse down", &payload);
}

void TToolsController::MouseMove(const QPoint& at) {
  if (!FHotItem || !(QApplication::mouseButtons() & Qt::LeftButton)) return;
  // The button now under the pointer counts, not the pressed one: pressing "Button" and moving
  // onto "Label" sends "Label". Once the pointer is over no button, further moves do nothing until
  // a new press.
  FHotItem = FWindow->dBtnsTools->ButtonAt(at);
  if (!FHotItem) return;
  TPaletteButton payload(FHotItem->text().toStdString(), FHotItem);
  SendObject("diagram buttons mouse move", &payload);
}

// Handlers already set are kept, so repeated calls for one screen change nothing. The drop handler
// captures the controller, which must therefore live as long as the view can receive drops.
void TToolsController::AcceptDrops(TOvScreen* screen) {
  if (screen == nullptr) return;
  auto& view = screen->View();
  if (!view.OnDragOver)
    view.OnDragOver = [](QDragMoveEvent* e) {
      if (e->mimeData()->hasFormat(kPaletteDragFormat))
        e->acceptProposedAction();
      else
        e->ignore();
    };
  if (!view.OnDrop)
    view.OnDrop = [this](QDropEvent* e) {
      if (!e->mimeData()->hasFormat(kPaletteDragFormat)) {
        e->ignore();
        return;
      }
      const QPoint at = e->position().toPoint();
      e->acceptProposedAction();
      // Sent before the caption and cursor are reset, so both still hold the dragged widget's
      // values while the command is handled.
      SendCommand(std::make_unique<TCommand>(
          "diagram drag&drop", nullptr,
          new TDgrDragButton(e->mimeData()->data(kPaletteDragFormat).toStdString(), at.x(), at.y()), std::string(), 0,
          true));
      FWindow->DraggedCaption.clear();
      TfrmPNRAMain::GlobalCursor = 0;
    };
}

// The tests are independent, and a mouse down passes two of them in order: the relay lets the
// window choose GlobalCursor, then its number is sent as text, "105" for a label. Swapping them
// would send the previous cursor.
void TToolsController::HandleObject(const std::string& name, TObject* object) {
  if (name == "require tools form") SendObject("show tools form", FWindow.get());
  if (name == "requrie tool controls" || name == "diagram buttons mouse down" || name == "diagram buttons mouse move")
    FModel->Relay(name, object);
  if (name == "diagram buttons mouse down" && object != nullptr)
    SendText("update screen cursor", std::to_string(TfrmPNRAMain::GlobalCursor));
  if (name == "send active diagram control") AcceptDrops(dynamic_cast<TOvScreen*>(object));
}

}  // namespace qb::workspace
