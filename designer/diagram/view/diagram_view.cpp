/*
 * Shows a diagram in a scroll area and turns Qt events into controller calls in client pixels. The
 * scroll bars hold the scroll position; SyncScroll copies it to the controller, whose View() then
 * converts between diagram and client for painting, cursors and the text editor. An edit makes the
 * diagram request a paint, which renews the scroll range and schedules a repaint that draws grid,
 * blocks, selection and rulers in that order. SetDiagram ties diagram, controller and paint
 * handler together, and without a diagram most methods do nothing. Text is edited in a child
 * widget that writes back to its block on closing.
 */
#include "designer/diagram/view/diagram_view.h"

#include <QClipboard>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/group_block.h"
#include "designer/diagram/qt/qt_drawer.h"
#include "designer/diagram/qt/qt_measurer.h"
#include "ide/editor/view/key_translation.h"
#include "platform/qt/qt_text.h"

namespace qb::diagram {

namespace {

// Room beyond the blocks and the paper, in client pixels.
constexpr int kMargin = 40;
const QColor kRulerBack(0xF0, 0xF0, 0xF0);
const QColor kRulerText(0x40, 0x40, 0x40);

QPointF Q(TDrawPoint p) { return {p.X, p.Y}; }
TDrawPoint D(QPointF p) { return {p.x(), p.y()}; }

TShiftState ShiftOf(Qt::KeyboardModifiers m) { return qb::ide::editor::ShiftStateOf(m); }

// A button other than right or middle counts as left.
TMouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return TMouseButton::Right;
  if (b == Qt::MiddleButton) return TMouseButton::Middle;
  return TMouseButton::Left;
}

// The turned frame of a block as a client polygon.
QPolygonF ClientFrame(const TBlockFrame& f, const TViewTransform& view) {
  // The corners are listed in order round the rectangle so that the polygon does not cross itself.
  // Each is turned in diagram units first and only then mapped to client pixels.
  QPolygonF poly;
  const TDrawRect& r = f.Rect;
  for (const TDrawPoint p : {TDrawPoint{r.Left, r.Top}, TDrawPoint{r.Right, r.Top}, TDrawPoint{r.Right, r.Bottom},
                             TDrawPoint{r.Left, r.Bottom}})
    poly << Q(view.ToClient(f.ToWorld(p)));
  return poly;
}

// A step of 1, 2 or 5 times a power of ten, in diagram units, whose client
// length is at least `minimum` pixels.
double NiceStep(double scale, double minimum) {
  // With scale 0.5 and a minimum of 5, the steps 1, 2 and 5 give 0.5, 1 and 2.5 pixels, so 10 is
  // returned. The result is never below 1, and a scale too small for any step tried falls through
  // to 1e7.
  for (double decade = 1; decade < 1e7; decade *= 10)
    for (const double m : {1.0, 2.0, 5.0})
      if (m * decade * scale >= minimum) return m * decade;
  return 1e7;
}

Qt::CursorShape HandleCursor(int handle) {
  // Opposite handles differ by four and share a cursor. The shape depends on the handle's number
  // alone.
  switch (handle) {
    case 0: case 4: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeBDiagCursor;
    case 1: case 5: return Qt::SizeVerCursor;
    case 3: case 7: return Qt::SizeHorCursor;
    default: return Qt::CrossCursor;
  }
}

}  // namespace

TDiagramView::TDiagramView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Moves must arrive with no button pressed too, or the cursor would not follow the handles and
  // blocks under the mouse.
  viewport()->setMouseTracking(true);
  viewport()->setAcceptDrops(true);
  // Qt no longer clears the background, so paintEvent has to fill the whole viewport on every
  // path, also when there is no diagram.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

TDiagramView::~TDiagramView() {
  // The handler captures this view, so it must not outlive it. The diagram has to be alive here
  // unless SetDiagram(nullptr) was called before.
  if (FDiagram != nullptr) FDiagram->OnPaintRequest = nullptr;
}

void TDiagramView::SetDiagram(TatDiagram* diagram) {
  // Must come first: the edited block belongs to the old diagram. Text typed but not yet committed
  // is dropped.
  CloseTextEditor(false);
  if (FDiagram != nullptr) FDiagram->OnPaintRequest = nullptr;
  FDiagram = diagram;
  // The old controller refers to the old diagram, so it goes even when no new diagram follows.
  FController.reset();
  if (FDiagram != nullptr) {
    FController = std::make_unique<TDiagramController>(*FDiagram);
    FDiagram->OnPaintRequest = [this](TatDiagram&) {
      // Requests raised while painting are dropped; otherwise a paint could schedule the next one
      // without end.
      if (FInPaint) return;
      UpdateScrollRange();
      viewport()->update();
    };
  }
  // The range comes first because it may clamp the bars' values. A new controller starts at scroll
  // 0, so it needs the values handed over even if the bars did not move.
  UpdateScrollRange();
  SyncScroll();
  viewport()->update();
}

// ---- zoom and coordinates ---------------------------------------------------------

int TDiagramView::Zoom() const { return FDiagram != nullptr ? FDiagram->Zoom() : 100; }

void TDiagramView::SetZoomAt(int percent, QPointF anchor) {
  if (FDiagram == nullptr) return;
  // The diagram point under the anchor has to be read before the zoom changes; the rest of the
  // method scrolls it back under the anchor.
  const QPointF fixed = ClientToDiagram(anchor);
  FDiagram->SetZoom(percent);
  // A scroll bar clamps its value to its range, so the range for the new zoom must be set before
  // the values below.
  UpdateScrollRange();
  // This transform leaves out the scroll, so the distance from the anchor to the point is the
  // scroll needed: a point at 300 with the anchor at 100 gives 200. Near the ends of the range the
  // value is clamped and the point may shift.
  const TViewTransform view = ViewTransformOf(*FDiagram);
  const TDrawPoint at = view.ToClient(D(fixed));
  horizontalScrollBar()->setValue(int(std::lround(at.X - anchor.x())));
  verticalScrollBar()->setValue(int(std::lround(at.Y - anchor.y())));
  SyncScroll();
  viewport()->update();
}

// Keeps the diagram point at the viewport's top-left corner in place.
void TDiagramView::SetZoom(int percent) { SetZoomAt(percent, QPointF(0, 0)); }

QPointF TDiagramView::DiagramToClient(QPointF p) const {
  // Without a diagram the point comes back unchanged.
  if (FController == nullptr) return p;
  return Q(FController->View().ToClient(D(p)));
}

QPointF TDiagramView::ClientToDiagram(QPointF c) const {
  if (FController == nullptr) return c;
  return Q(FController->View().ToDiagram(D(c)));
}

QRectF TDiagramView::PaperRect() const {
  if (FDiagram == nullptr) return {};
  const TDrawRect r = FDiagram->PaperRect();
  return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom));
}

void TDiagramView::UpdateScrollRange() {
  if (FDiagram == nullptr) {
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    return;
  }
  const TDrawRect blocks = FDiagram->DeviceBounds();
  const TDrawRect paper = FDiagram->PaperRect();
  const double scale = FDiagram->DrawingScale();
  // The blocks' bounds are already in pixels, while the paper is in diagram units and needs the
  // scale and the offset. The larger of the two sets the extent.
  double right = std::max(blocks.Right, paper.Right * scale + FDiagram->OffsetX());
  double bottom = std::max(blocks.Bottom, paper.Bottom * scale + FDiagram->OffsetY());
  // The cap keeps the later conversion to int within range, however far away a block lies.
  right = std::min(right + kMargin, 1e9), bottom = std::min(bottom + kMargin, 1e9);
  const QSize page = viewport()->size();
  horizontalScrollBar()->setPageStep(page.width());
  verticalScrollBar()->setPageStep(page.height());
  // The maximum is the extent less one page: 1240 pixels in a viewport 800 wide give 440. Content
  // that fits gives 0, so there is nothing to scroll.
  horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(right)) - page.width()));
  verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(bottom)) - page.height()));
}

void TDiagramView::SyncScroll() {
  if (FController != nullptr) FController->SetScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TDiagramView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A larger viewport shrinks the range and may move the bars' values, so the controller is synced
  // after it.
  UpdateScrollRange();
  SyncScroll();
}

void TDiagramView::scrollContentsBy(int, int) {
  // The controller needs the new scroll before anything converts coordinates again. An open editor
  // is committed because it was placed for the old scroll position.
  SyncScroll();
  CloseTextEditor(true);
  viewport()->update();
}

// ---- painting --------------------------------------------------------------------------

void TDiagramView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  if (FDiagram == nullptr) {
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    return;
  }
  UpdateGroupBounds(*FDiagram);
  // From here to the end of the method the paint handler ignores requests.
  FInPaint = true;
  ++FPaintCount;
  const QColor back = DrawerColor(FDiagram->Color);
  // An invalid colour falls back to white, so the viewport is still filled.
  painter.fillRect(viewport()->rect(), back.isValid() ? back : QColor(Qt::white));
  // Drawn before the painter is moved, because the controller's view already includes the scroll.
  PaintGrid(painter);
  painter.save();
  painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  {
    // The inner block ends the drawer's life before the painter it draws with is restored.
    TQtDrawer drawer(painter);
    TQtTextMeasurer measurer;
    FDiagram->Paint(drawer, measurer);
  }
  painter.restore();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The handler draws in client pixels over the blocks but beneath the selection and the rulers.
  // Save and restore keep its painter settings from leaking into them.
  if (OnAfterPaint) {
    painter.save();
    OnAfterPaint(painter);
    painter.restore();
  }
  PaintSelection(painter);
  // Last, so that the rulers cover blocks and handles scrolled beneath them.
  PaintRulers(painter);
  FInPaint = false;
}

void TDiagramView::PaintGrid(QPainter& painter) {
  const TSnapGrid& grid = FDiagram->SnapGrid;
  // Written as !(size > 0) so that NaN is refused too. A zero step would keep the loops below from
  // ever ending.
  if (!grid.Visible || !(grid.SizeX > 0) || !(grid.SizeY > 0) || !std::isfinite(grid.SizeX) || !std::isfinite(grid.SizeY))
    return;
  const TViewTransform view = FController->View();
  // Lines closer than four pixels are thinned out to every n-th.
  const double stepX = grid.SizeX * std::ceil(4 / (grid.SizeX * view.Scale));
  const double stepY = grid.SizeY * std::ceil(4 / (grid.SizeY * view.Scale));
  const QRectF client = viewport()->rect();
  const TDrawPoint from = view.ToDiagram({std::max(client.left(), view.OffsetX), std::max(client.top(), view.OffsetY)});
  const TDrawPoint to = view.ToDiagram({client.right() + 1, client.bottom() + 1});
  // Rounding down to a multiple of the step ties the lines to diagram positions, so they move with
  // the content when scrolled. The grid does not extend to negative coordinates.
  const double x0 = std::max(0.0, std::floor(from.X / stepX) * stepX), y0 = std::max(0.0, std::floor(from.Y / stepY) * stepY);
  QColor color = DrawerColor(grid.Pen.Color);
  if (!color.isValid()) color = QColor(Qt::lightGray);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen solid(color, 0);
  QPen dotted(color, 0, Qt::DotLine);
  const double left = view.ToClient({0, 0}).X, top = view.ToClient({0, 0}).Y;
  // Lines start at the diagram's zero point, or at the view's offset once that point is scrolled
  // out past it.
  const double startX = std::max(left, view.OffsetX), startY = std::max(top, view.OffsetY);
  // The line's number counted from zero, not from the visible edge, so the same lines stay solid
  // while scrolling. With x0 = 48 and a step of 16 this is 3, and the next solid line in ruler
  // style is number 5, at 80.
  int column = int(std::nearbyint(x0 / stepX));
  for (double x = x0; x <= to.X; x += stepX, ++column) {
    const double cx = std::round(view.ToClient({x, 0}).X);
    if (grid.Style == gsDots) {
      painter.setPen(solid);
      // Dots mark each crossing here, so the row loop below is skipped for this style.
      for (double y = y0; y <= to.Y; y += stepY) painter.drawPoint(QPointF(cx, std::round(view.ToClient({0, y}).Y)));
    } else {
      painter.setPen(grid.Style == gsRuler && column % 5 != 0 ? dotted : solid);
      painter.drawLine(QPointF(cx, startY), QPointF(cx, client.bottom()));
    }
  }
  if (grid.Style != gsDots) {
    int row = int(std::nearbyint(y0 / stepY));
    for (double y = y0; y <= to.Y; y += stepY, ++row) {
      const double cy = std::round(view.ToClient({0, y}).Y);
      painter.setPen(grid.Style == gsRuler && row % 5 != 0 ? dotted : solid);
      painter.drawLine(QPointF(startX, cy), QPointF(client.right(), cy));
    }
  }
  painter.restore();
}

void TDiagramView::PaintSelection(QPainter& painter) {
  const TViewTransform view = FController->View();
  const bool visio = FDiagram->HandlesStyle == hsVisio;
  const QColor handleFill = visio ? QColor(0x00, 0xC0, 0x00) : QColor(Qt::black);
  const QColor handleLine = visio ? QColor(0x00, 0x40, 0x00) : QColor(Qt::white);
  painter.save();
  for (size_t i = 0; i < FDiagram->SelectedCount(); ++i) {
    const TCustomDiagramBlock& b = *FDiagram->Selecteds(i);
    // A block can stay selected while it or its layer is hidden; then nothing is drawn for it.
    if (!b.Visible || !FDiagram->LayerVisible(b)) continue;
    QPen frame(QColor(0x30, 0x30, 0x30), 0, Qt::DashLine);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    // A line has no frame, just the segment between its two end handles.
    if (IsLine(b)) {
      painter.drawLine(Q(view.ToClient(HandlePoint(b, 0))), Q(view.ToClient(HandlePoint(b, 1))));
    } else {
      painter.drawPolygon(ClientFrame(FrameOf(b), view));
    }
    if (HandleShown(b, kRotationKnob)) {
      painter.setPen(QPen(handleFill, 0));
      // The stem runs from handle 1 to the knob and is drawn first, so the knob covers its end.
      painter.drawLine(Q(view.ToClient(HandlePoint(b, 1, view.Scale))), Q(view.ToClient(HandlePoint(b, kRotationKnob, view.Scale))));
      painter.setBrush(handleFill);
      painter.setPen(QPen(handleLine, 0));
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.drawEllipse(Q(view.ToClient(HandlePoint(b, kRotationKnob, view.Scale))), kHandleSize / 2 + 0.5,
                          kHandleSize / 2 + 0.5);
      painter.setRenderHint(QPainter::Antialiasing, false);
    }
    for (int h = 0; h < 8; ++h) {
      if (!HandleShown(b, h)) continue;
      const QPointF c = Q(view.ToClient(HandlePoint(b, h)));
      // A one-pixel outline adds a pixel to the width and height drawn, hence the size less one.
      // Rounding keeps the box sharp without antialiasing.
      const QRectF box(std::round(c.x() - kHandleSize / 2), std::round(c.y() - kHandleSize / 2), kHandleSize - 1,
                       kHandleSize - 1);
      // Handles that turn the block instead of resizing it are orange with a white outline, in
      // both handle styles.
      const bool turns = !IsLine(b) && b.Handles[size_t(h)].RotateStyle == hrRotate;
      painter.setPen(QPen(turns ? QColor(Qt::white) : handleLine, 0));
      painter.setBrush(turns ? QColor(0xFF, 0x80, 0x00) : handleFill);
      painter.drawRect(box);
    }
    // Handle 8 is drawn apart from the squares, as a circle with a cross, and after them so that
    // it stays on top.
    if (HandleShown(b, 8)) {
      const QPointF c = Q(view.ToClient(HandlePoint(b, 8)));
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(QPen(handleFill, 1.5));
      painter.setBrush(Qt::white);
      painter.drawEllipse(c, kHandleSize / 2, kHandleSize / 2);
      painter.drawLine(c - QPointF(kHandleSize / 2, 0), c + QPointF(kHandleSize / 2, 0));
      painter.drawLine(c - QPointF(0, kHandleSize / 2), c + QPointF(0, kHandleSize / 2));
      painter.setRenderHint(QPainter::Antialiasing, false);
    }
  }
  // The outlines of a drag without live drag.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(Qt::black), 0, Qt::DotLine));
  for (const TBlockFrame& g : FController->Ghosts()) painter.drawPolygon(ClientFrame(g, view));
  if (FController->BandVisible()) {
    // The band is already in client pixels and is not converted, unlike the outlines above.
    const TDrawRect r = FController->Band();
    painter.setPen(QPen(QColor(Qt::black), 0, Qt::DashLine));
    painter.drawRect(QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)));
  }
  painter.restore();
}

void TDiagramView::PaintRulers(QPainter& painter) {
  const TDiagramRuler& top = FDiagram->TopRuler();
  const TDiagramRuler& left = FDiagram->LeftRuler();
  if (!top.Visible && !left.Visible) return;
  const TViewTransform view = FController->View();
  const QRect client = viewport()->rect();
  // Small ticks are at least 5 pixels apart and labelled ones at least 50. At scale 1 that gives
  // steps of 5 and 50 units, at scale 0.5 steps of 10 and 100.
  const double minor = NiceStep(view.Scale, 5), major = NiceStep(view.Scale, 50);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  QFont font = painter.font();
  font.setPixelSize(9);
  painter.setFont(font);
  auto ticks = [&](bool across, int breadth) {
    const double from = across ? view.ToDiagram({double(breadth), 0}).X : view.ToDiagram({0, double(breadth)}).Y;
    const double to = across ? view.ToDiagram({double(client.right()), 0}).X : view.ToDiagram({0, double(client.bottom())}).Y;
    // Starts at a multiple of the small step, so ticks keep their diagram positions while
    // scrolling. The limits of 1e7 bound the values that are drawn.
    for (double v = std::floor(std::max(from, -1e7) / minor) * minor; v <= to && v <= 1e7; v += minor) {
      const double at = std::round(across ? view.ToClient({v, 0}).X : view.ToClient({0, v}).Y);
      if (at < breadth) continue;
      // Repeated adding leaves rounding errors, so a tick counts as labelled when it is within
      // half a small step of a multiple of the large one. With steps 5 and 50, v = 100 is 0 away
      // and labelled, v = 45 is 5 away and not.
      const bool big = std::fabs(std::remainder(v, major)) < minor / 2;
      const double length = big ? breadth * 0.6 : breadth * 0.25;
      painter.setPen(kRulerText);
      if (across)
        painter.drawLine(QPointF(at, breadth - length), QPointF(at, breadth - 1));
      else
        painter.drawLine(QPointF(breadth - length, at), QPointF(breadth - 1, at));
      if (big) {
        const QString label = QString::number(qlonglong(std::llround(v)));
        if (across)
          painter.drawText(QPointF(at + 2, 9), label);
        else {
          painter.save();
          // The origin moves to the tick before the turn, so the label rotates about its own start
          // and reads upwards.
          painter.translate(9, at - 2);
          painter.rotate(-90);
          painter.drawText(QPointF(0, 0), label);
          painter.restore();
        }
      }
    }
  };
  const int topBreadth = top.Visible ? top.Size : 0, leftBreadth = left.Visible ? left.Size : 0;
  if (top.Visible) {
    painter.fillRect(QRect(0, 0, client.width(), top.Size), kRulerBack);
    ticks(true, leftBreadth);
    painter.setPen(kRulerText);
    painter.drawLine(0, top.Size - 1, client.right(), top.Size - 1);
  }
  if (left.Visible) {
    painter.fillRect(QRect(0, 0, left.Size, client.height()), kRulerBack);
    ticks(false, topBreadth);
    painter.setPen(kRulerText);
    painter.drawLine(left.Size - 1, 0, left.Size - 1, client.bottom());
  }
  // Covers what both rulers drew in their shared corner, short of their closing lines.
  if (top.Visible && left.Visible) painter.fillRect(QRect(0, 0, left.Size - 1, top.Size - 1), kRulerBack);
  painter.restore();
}

// ---- mouse, keys and wheel ----------------------------------------------------------------

void TDiagramView::UpdateCursor(QPointF client) {
  if (FController == nullptr) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  // The order below sets the priority: insert mode, then the handles of selected blocks, then a
  // movable block. Handle 8 and the knob must be tested before the general handle case, which
  // would take them as well.
  const int handle = FController->HandleUnder(D(client));
  if (FController->Inserting())
    shape = Qt::CrossCursor;
  else if (handle == 8)
    shape = Qt::SizeAllCursor;
  else if (handle == kRotationKnob)
    shape = Qt::PointingHandCursor;
  else if (handle >= 0)
    shape = HandleCursor(handle);
  else if (TCustomDiagramBlock* b = FController->PickAt(D(client)); b != nullptr && !HasRestriction(*b, crNoMove))
    shape = Qt::SizeAllCursor;
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void TDiagramView::mousePressEvent(QMouseEvent* event) {
  // Commits the text before the controller sees the press, so the edit is recorded ahead of
  // whatever the press starts.
  CloseTextEditor(true);
  if (FController == nullptr) return;
  setFocus(Qt::MouseFocusReason);
  FController->MouseDown(ButtonOf(event->button()), D(event->position()), ShiftOf(event->modifiers()));
  UpdateCursor(event->position());
  event->accept();
}

void TDiagramView::mouseMoveEvent(QMouseEvent* event) {
  if (FController == nullptr) return;
  FController->MouseMove(D(event->position()), ShiftOf(event->modifiers()));
  // During an action the cursor keeps the shape it had at the press, even when the mouse passes
  // over other blocks.
  if (FController->CurrentAction() == daNone) UpdateCursor(event->position());
  event->accept();
}

void TDiagramView::mouseReleaseEvent(QMouseEvent* event) {
  if (FController == nullptr) return;
  FController->MouseUp(ButtonOf(event->button()), D(event->position()), ShiftOf(event->modifiers()));
  UpdateCursor(event->position());
  event->accept();
}

void TDiagramView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (FController == nullptr || event->button() != Qt::LeftButton) return;
  // Qt sends this event in place of the second press, so the controller gets no MouseDown for it.
  if (TCustomDiagramBlock* b = FController->TextEditTarget(D(event->position()))) OpenTextEditor(*b);
  event->accept();
}

void TDiagramView::keyPressEvent(QKeyEvent* event) {
  if (FController != nullptr) {
    // A key of 0 has no translation. Keys the controller does not take go to the base class, which
    // scrolls with the arrow and page keys.
    const auto key = qb::ide::editor::TranslateQtKey(event->key(), event->modifiers());
    if (key.Key != 0 && FController->KeyDown(key.Key, key.Shift)) {
      event->accept();
      return;
    }
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TDiagramView::keyReleaseEvent(QKeyEvent* event) {
  // A held key makes Qt send a release for each repeat; only the real one reaches the controller.
  if (FController != nullptr && !event->isAutoRepeat()) {
    const auto key = qb::ide::editor::TranslateQtKey(event->key(), event->modifiers());
    if (key.Key != 0 && FController->KeyUp(key.Key, key.Shift)) {
      event->accept();
      return;
    }
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

bool TDiagramView::focusNextPrevChild(bool next) {
  // Tab selects the next block while the diagram takes that key.
  if (FDiagram != nullptr && (FDiagram->KeyActions & (int64_t(1) << kaSelect)) != 0) return false;
  // Tab moves the focus to another widget here. The false returned above makes Qt deliver it to
  // keyPressEvent instead.
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void TDiagramView::wheelEvent(QWheelEvent* event) {
  if (FController == nullptr) return;
  // Qt reports 120 per notch of a common wheel, so -240 gives -2 steps, and fine wheels give
  // fractions.
  const double steps = event->angleDelta().y() / 120.0;
  if (FController->MouseWheel(steps, ShiftOf(event->modifiers()))) {
    event->accept();
    return;
  }
  // The controller's wheel event had the first say. A purely horizontal turn has 0 steps and goes
  // on to normal scrolling.
  if (FDiagram->WheelZoom && steps != 0) {
    // The editor was placed for the old zoom, so it is closed before the zoom changes.
    CloseTextEditor(true);
    SetZoomAt(SteppedZoom(*FDiagram, steps), event->position());
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

void TDiagramView::dragEnterEvent(QDragEnterEvent* event) {
  // Whether a drag is accepted is up to the handler; without one it is refused.
  if (OnDragOver) OnDragOver(event); else event->ignore();
}

void TDiagramView::dragMoveEvent(QDragMoveEvent* event) {
  if (OnDragOver) OnDragOver(event); else event->ignore();
}

void TDiagramView::dropEvent(QDropEvent* event) {
  if (OnDrop) OnDrop(event); else event->ignore();
}

bool TDiagramView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && FController != nullptr) {
    auto* help = static_cast<QHelpEvent*>(event);
    const TCustomDiagramBlock* b = FController->PickAt(D(help->pos()));
    if (FDiagram->ShowHint && b != nullptr && b->ShowHint && !b->Hint.empty())
      QToolTip::showText(help->globalPos(), platform::AnsiToQString(b->Hint), viewport());
    else
      QToolTip::hideText();
    // The event counts as handled even without a hint, so the base class shows none of its own.
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// ---- clipboard --------------------------------------------------------------------------

bool TDiagramView::CanCopy() const { return FDiagram != nullptr && CanCopySelection(*FDiagram); }

bool TDiagramView::HasClipboardContent() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasFormat(QString::fromLatin1(kClipboardFormat));
}

void TDiagramView::CopySelection() {
  if (!CanCopy()) return;
  const std::string text = SelectionToText(*FDiagram);
  // The clipboard takes ownership in setMimeData, so this is not deleted here. The same text goes
  // in twice: under the diagram's own format, the only one Paste reads, and as plain text for
  // other programs.
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kClipboardFormat), QByteArray::fromStdString(text));
  data->setText(platform::AnsiToQString(text));
  QGuiApplication::clipboard()->setMimeData(data);
}

void TDiagramView::CutSelection() {
  // Nothing is deleted unless the selection can be copied, and the copy has to come before the
  // delete.
  if (!CanCopy()) return;
  CopySelection();
  FController->DeleteSelected("Cut");
}

bool TDiagramView::Paste() {
  if (FController == nullptr || !HasClipboardContent()) return false;
  const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kClipboardFormat));
  // A text that cannot be read throws, and the exception passes on to the caller. False means that
  // no block was added.
  return !FController->Paste(bytes.toStdString()).empty();
}

// ---- editing a block's text in place ---------------------------------------------------------

void TDiagramView::OpenTextEditor(TCustomDiagramBlock& block) {
  // Only one editor exists at a time. One still open is dropped without a commit.
  CloseTextEditor(false);
  TTextCell* cell = block.Cell(0);
  if (cell == nullptr) return;
  // The block is only pointed to, and CloseTextEditor writes through the pointer, so it must live
  // until the editor is closed.
  FEdited = &block;
  FEditor = new QPlainTextEdit(viewport());
  // The filter lets this view see Escape, Enter and the loss of focus before the editor does.
  FEditor->installEventFilter(this);
  QString text = platform::AnsiToQString(cell->Text);
  // The editor works with single line feeds; CloseTextEditor turns them back into CR LF pairs.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  FEditor->setPlainText(text);
  const TDrawRect r = TurnedBoundsOf(block);
  const QPointF a = DiagramToClient(QPointF(r.Left, r.Top)), b = DiagramToClient(QPointF(r.Right, r.Bottom));
  // Covers the turned block's bounds but is never smaller than 80 by 24 pixels from its top-left
  // corner, so a block of 30 by 20 pixels still gets a usable field.
  FEditor->setGeometry(QRectF(a, b).toAlignedRect().adjusted(0, 0, 1, 1).united(QRect(a.toPoint(), QSize(80, 24))));
  FEditor->show();
  FEditor->selectAll();
  FEditor->setFocus();
}

void TDiagramView::CloseTextEditor(bool commit) {
  if (FEditor == nullptr) return;
  QPlainTextEdit* editor = FEditor;
  TCustomDiagramBlock* block = FEdited;
  // The fields are cleared before the editor is hidden, because hiding can raise a focus-out event
  // that calls this method again. That call then finds no editor and returns.
  FEditor = nullptr;
  FEdited = nullptr;
  editor->removeEventFilter(this);
  editor->hide();
  // Deleted later, since this often runs inside the editor's own event, and the text is still read
  // from it below.
  editor->deleteLater();
  setFocus();
  if (!commit || block == nullptr || block->Cell(0) == nullptr) return;
  QString text = editor->toPlainText();
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const std::string value = platform::QStringToAnsi(text);
  // Unchanged text leaves no undo step and raises no event.
  if (value == block->Cell(0)->Text) return;
  block->Cell(0)->Text = value;
  block->Redraw();
  // The step is recorded after the block has its new text, and the event follows once both are
  // done.
  if (FController != nullptr) FController->Record("Edit text");
  if (OnAfterEditText) OnAfterEditText(*block);
}

bool TDiagramView::eventFilter(QObject* watched, QEvent* event) {
  if (FEditor != nullptr && watched == FEditor) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape) {
        CloseTextEditor(false);
        return true;
      }
      // Enter commits, while Shift with Enter passes through and breaks the line. Returning true
      // keeps the key from the editor just closed.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
        CloseTextEditor(true);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving the editor commits its text. False lets the editor still handle its own loss of
      // focus.
      CloseTextEditor(true);
      return false;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace qb::diagram
