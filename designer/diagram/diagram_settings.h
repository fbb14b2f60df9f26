// The diagram's own settings beside its blocks: the snap grid, the two
// rulers, the page settings with the measurement unit, the layers, the
// keyboard actions, the handles style and the wheel zoom. They are
// published on the diagram (stored with it) and read by the view.
#pragma once

#include <cstdint>
#include <string>

#include "designer/diagram/blocks.h"
#include "designer/diagram/persistent.h"

namespace qb::diagram {

class TatDiagram;

enum TGridStyle { gsDots, gsLines, gsRuler };
enum TPageOrientation { dpoPortrait, dpoLandscape };
enum TDiagramMeasUnit { duPixels, duCentimeters, duMillimeters, duInches };
enum THandlesStyle { hsClassic, hsVisio };
// What the keyboard does on a diagram: Escape cancels an insertion or a
// drag, the arrows move the selection by one pixel, Shift with the arrows
// resizes it by one, Delete removes it, Tab selects the next block.
enum TKeyAction { kaEscape, kaMove, kaResize, kaDelete, kaSelect };

const TEnumInfo& GridStyleInfo();
const TEnumInfo& PageOrientationInfo();
const TEnumInfo& MeasUnitInfo();
const TEnumInfo& HandlesStyleInfo();
const TEnumInfo& KeyActionsInfo();
constexpr int64_t kAllKeyActions = (1 << kaEscape) | (1 << kaMove) | (1 << kaResize) | (1 << kaDelete) | (1 << kaSelect);

// Pixels of the screen (96 per inch) in a unit and back.
double PixelsToUnit(double pixels, TDiagramMeasUnit unit);
double UnitToPixels(double value, TDiagramMeasUnit unit);

// The grid the blocks snap to while they are moved, resized or placed, and
// that the view draws under the blocks while it is visible.
class TSnapGrid : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  bool Active = false;  // snapping on
  bool Visible = false;
  TGridStyle Style = gsDots;
  double SizeX = 10, SizeY = 10;  // diagram units
  TDiagramPen Pen;                // the grid's colour, silver
  TSnapGrid() { Pen.Color = clSilver; }

  // The value on the nearest grid line (halves to even); while snapping is
  // off or the step is not a positive finite number, the nearest whole
  // unit (a pixel of the screen).
  double SnapX(double x) const;
  double SnapY(double y) const;
};

// The page the diagram is laid out for: the paper's name and its size in
// the diagram's measurement unit, and its orientation.
class TDiagramPageSettings : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  TPageOrientation Orientation = dpoPortrait;
  std::string PaperName;
  double PaperWidth = 0, PaperHeight = 0;
};

// One layer: the blocks whose Layer is its index belong to it. A hidden
// layer's blocks are not drawn nor picked; a disabled layer's blocks are
// drawn but cannot be selected with the mouse.
class TDiagramLayer : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  std::string Name;
  bool Visible = true;
  bool Enabled = true;
};

// A ruler's switch and breadth as a sub-object of the diagram ("TopRuler.
// Visible"); it reads and writes the diagram's ruler.
class TDiagramRulerSettings : public TPersistent {
 public:
  TDiagramRulerSettings(TatDiagram& diagram, bool top) : FDiagram(diagram), FTop(top) {}
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  bool Visible() const;
  int Size() const;
  void SetVisible(bool value);
  void SetSize(int value);

 private:
  TatDiagram& FDiagram;
  bool FTop;
};

// The published properties of the plain diagram, in stored order.
std::vector<TPropInfo> DiagramProperties();

}  // namespace qb::diagram
