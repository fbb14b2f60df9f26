// The diagram on the screen: a scroll area that paints one diagram (its
// window colour, the snap grid, the blocks through the Qt drawer, the
// selection with its handles, the rubber band, the outlines of a drag and
// the rulers) and hands mouse, keys and wheel to the diagram's controller.
// Zoom is the diagram's, in percent; the wheel zooms about the mouse while
// the diagram's wheel zoom is on. Before each paint every block runs its
// layout step (through the diagram's painting) and the groups cover their
// members again, and nothing the blocks do while they are painted asks for
// another paint. The clipboard carries blocks as object text under a format
// of its own.
#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

#include "designer/diagram/diagram.h"
#include "designer/diagram/view/diagram_controller.h"

class QDragMoveEvent;
class QDropEvent;
class QPainter;
class QPlainTextEdit;

namespace qb::diagram {

class TDiagramView : public QAbstractScrollArea {
 public:
  explicit TDiagramView(QWidget* parent = nullptr);
  ~TDiagramView() override;

  // The diagram shown (not owned); null shows an empty view. The view takes
  // the diagram's paint request.
  void SetDiagram(TatDiagram* diagram);
  TatDiagram* Diagram() const { return FDiagram; }
  // The controller of the diagram shown; null without one.
  TDiagramController* Controller() const { return FController.get(); }

  // ---- zoom and coordinates ------------------------------------------------------
  int Zoom() const;
  // Sets the zoom keeping the diagram point at the client point where it is.
  void SetZoomAt(int percent, QPointF anchorClient);
  void SetZoom(int percent);
  QPointF DiagramToClient(QPointF p) const;
  QPointF ClientToDiagram(QPointF c) const;
  // The paper in diagram units (empty while the page has no size).
  QRectF PaperRect() const;
  // Scroll bars follow the diagram's size (blocks and paper) at its zoom.
  void UpdateScrollRange();

  // ---- clipboard ------------------------------------------------------------------
  static constexpr const char* kClipboardFormat = "application/x-quorbasic-diagram-blocks";
  // Whether something is selected to copy, and whether the clipboard holds
  // blocks (in the format above; plain text does not count).
  bool CanCopy() const;
  static bool HasClipboardContent();
  // The selected blocks (with the members of selected groups) to the
  // clipboard, in the format above and as plain object text.
  void CopySelection();
  // Copies, then deletes the selection (one undo step "Cut").
  void CutSelection();
  // Puts the clipboard's blocks on the diagram (names made unique), selected;
  // false when the clipboard holds none. Content that cannot be read throws
  // (EParserError, EDiagramError) and pastes nothing.
  bool Paste();

  // ---- events --------------------------------------------------------------------
  // After the blocks are painted, before the selection and the rulers, on
  // the viewport's painter in client pixels.
  std::function<void(QPainter&)> OnAfterPaint;
  // A drag over the diagram and its drop; the handler accepts or ignores
  // the event (without a handler drags are ignored).
  std::function<void(QDragMoveEvent*)> OnDragOver;
  std::function<void(QDropEvent*)> OnDrop;
  // After the text of a block was edited in place (double click).
  std::function<void(TCustomDiagramBlock&)> OnAfterEditText;

  // How many times the diagram was painted (for checks of paint requests).
  int PaintCount() const { return FPaintCount; }
  // The in-place editor while it is open, else null.
  QPlainTextEdit* TextEditor() const { return FEditor; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintGrid(QPainter& painter);
  void PaintSelection(QPainter& painter);
  void PaintRulers(QPainter& painter);
  void UpdateCursor(QPointF client);
  void SyncScroll();
  void OpenTextEditor(TCustomDiagramBlock& block);
  void CloseTextEditor(bool commit);

  TatDiagram* FDiagram = nullptr;
  std::unique_ptr<TDiagramController> FController;
  int FPaintCount = 0;
  bool FInPaint = false;
  QPlainTextEdit* FEditor = nullptr;
  TCustomDiagramBlock* FEdited = nullptr;
};

}  // namespace qb::diagram
