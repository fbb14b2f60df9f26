// The window of designer-view-demo: one diagram in the view, with menus for
// opening and saving an object text, a new screen, placing blocks, undo and
// redo, the clipboard, groups, zooming, the snap grid, the rulers and live
// drag, and a pane of the layers; the status bar shows the zoom and the
// last event of the view.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "designer/diagram/diagram.h"
#include "designer/diagram/view/diagram_view.h"

class QLabel;
class QTreeWidget;

namespace qb::diagram {

class TDiagramDemoWindow : public QMainWindow {
 public:
  TDiagramDemoWindow();
  // Reads an object text (a diagram holding blocks, or a block with blocks
  // under it); false with a message box when it cannot be read.
  bool OpenFile(const QString& fileName);
  TDiagramView& View() { return *FView; }
  TatDiagram& Diagram() { return *FDiagram; }

 private:
  void SetDiagram(std::unique_ptr<TatDiagram> diagram);
  void BuildMenus();
  void ShowEvent(const QString& text);
  void UpdateStatus();
  void FillLayers();
  void LayerEdited(int row, int column);

  std::unique_ptr<TatDiagram> FDiagram;
  TDiagramView* FView = nullptr;
  QLabel* FZoom = nullptr;
  QLabel* FEvent = nullptr;
  QTreeWidget* FLayers = nullptr;
  bool FFilling = false;
};

}  // namespace qb::diagram
