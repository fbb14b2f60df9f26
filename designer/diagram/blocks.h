// The diagram pack's blocks and their sub-objects (pen, brush, gradient,
// shadow, font, text cells), with the pack's defaults. A block's layout step
// runs before painting; the painting steps (block_paint.cpp) draw through a
// drawer and only read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "designer/core/font_style.h"
#include "designer/diagram/persistent.h"
#include "designer/diagram/text_measurer.h"

namespace qb::diagram {

class IDrawer;
class TDrawerPath;
struct TDrawContext;
struct TDrawPoint;
struct TDrawRect;

using TColor = int32_t;  // low byte red, then green, then blue
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clSilver = 0xC0C0C0, clNavy = 0x800000,
                 clHighlight = int32_t(0xFF00000D), clWindowText = int32_t(0xFF000008), clNone = 0x1FFFFFFF;

// Enumerations and sets of the pack, with their names.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TGradientDirection {
  grTopBottom, grBottomTop, grLeftRight, grRightLeft, grLeftTopRightBottom, grRightBottomLeftTop,
  grRightTopLeftBottom, grLeftBottomRightTop, grInOut, grOutIn, grHorzInOut, grHorzOutIn, grVertInOut,
  grVertOutIn, grRadial, grNone  // grNone: no direction (a gradient brush then paints its first colour)
};
enum TBlockShape { bsNoShape, bsRectangle, bsRoundRect, bsEllipse, bsDiamond, bsPolygon };
enum TBlockRestriction { crNoMove, crNoResize, crNoRotation, crNoDelete, crNoSelect, crNoConnect, crKeepRatio, crNoEdit };
using qb::designer::TFontStyle;
using enum qb::designer::TFontStyle;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVertAlignment { vaTop, vaCenter, vaBottom };
enum THandleRotateStyle { hrNone, hrRotate, hrResize };

const TEnumInfo& PenStyleInfo();
const TEnumInfo& BrushStyleInfo();
const TEnumInfo& GradientDirectionInfo();
const TEnumInfo& BlockShapeInfo();
const TEnumInfo& RestrictionsInfo();
const TEnumInfo& FontStylesInfo();
const TEnumInfo& AlignmentInfo();
const TEnumInfo& VertAlignmentInfo();
const TIdentMap& ColorIdents();
const TIdentMap& CursorIdents();

// The pack's own defaults: every new block and sub-object starts from them.
//   font            "DejaVu Sans", size 8, black, no style
//   pen             black, width 1, solid
//   brush           white, solid
//   transparency    0 percent, block not transparent
//   gradient        off, direction grTopBottom, white to silver
//   hints           off (ShowHint false)
//   shadow          hidden, offsets 2 and 2, silver
struct TPackDefaults {
  static constexpr const char* FontName = "DejaVu Sans";
  static constexpr int FontSize = 8;
  static constexpr TColor FontColor = clBlack;
  static constexpr TColor PenColor = clBlack;
  static constexpr int PenWidth = 1;
  static constexpr TPenStyle PenStyle = psSolid;
  static constexpr TColor BrushColor = clWhite;
  static constexpr int Transparency = 0;
  static constexpr bool Transparent = false;
  static constexpr TGradientDirection GradientDirection = grTopBottom;
  static constexpr TColor GradientStartColor = clWhite;
  static constexpr TColor GradientEndColor = clSilver;
  static constexpr bool ShowHint = false;
  static constexpr bool ShadowVisible = false;
  static constexpr double ShadowOffset = 2;
  static constexpr TColor ShadowColor = clSilver;
};

class TDiagramPen : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  TColor Color = TPackDefaults::PenColor;
  int Width = TPackDefaults::PenWidth;
  TPenStyle Style = TPackDefaults::PenStyle;
};

class TDiagramBrush : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  TColor Color = TPackDefaults::BrushColor;
  TBrushStyle Style = bsSolid;
};

class TDiagramGradient : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  bool Visible = false;  // the switch
  TGradientDirection Direction = TPackDefaults::GradientDirection;
  TColor StartColor = TPackDefaults::GradientStartColor;
  TColor EndColor = TPackDefaults::GradientEndColor;
};

class TBlockShadow : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  bool Visible = TPackDefaults::ShadowVisible;
  double HOffset = TPackDefaults::ShadowOffset;
  double VOffset = TPackDefaults::ShadowOffset;
  TColor Color = TPackDefaults::ShadowColor;
  int Transparency = 0;
};

class TDiagramFont : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  std::string Name = TPackDefaults::FontName;
  int Size = TPackDefaults::FontSize;
  TColor Color = TPackDefaults::FontColor;
  int64_t Style = 0;  // set of TFontStyle
  // The font is made for an FT8xx display controller (its glyphs go to the
  // chip's graphics memory); written only when set.
  bool ControllerFont = false;
};

// One text cell of a block: text, font, alignments and a frame in design
// units relative to the block.
class TTextCell : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  std::string Text;
  TDiagramFont Font;
  TAlignment Alignment = taCenter;
  TVertAlignment VertAlign = vaCenter;
  bool WordWrap = true;
  bool Clip = true;
  bool RotateFont = true;
  double CellLeft = 0, CellTop = 0, CellRight = 0, CellBottom = 0;
};

// A string list sub-object ("Strings.Strings = (...)").
class TDiagramStrings : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  void Assign(const TPersistent& source) override;
  std::vector<std::string> Strings;
};

struct TBlockHandle {
  bool Visible = true;
  THandleRotateStyle RotateStyle = hrResize;
};

class TCustomDiagramBlock : public TComponent {
 public:
  TCustomDiagramBlock();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Runs before painting; measures what the block needs (text sizes ...).
  // The base changes nothing.
  virtual void layout(TextMeasurer& measurer);

  // ---- painting steps ----------------------------------------------------
  // The diagram paints a block by calling, in this order, PaintBlock
  // (unless its block-drawing event draws the block) and PaintTextCells.
  //
  // The outline for smooth drawing: the block's shape in design units
  // 0..100 mapped onto Rect (the drawing rectangle).
  virtual void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect);
  // The outline as points for plain drawing; the block's rectangle for a
  // shape that has no polygon of its own.
  virtual std::vector<TDrawPoint> OutlinePoints(const TDrawRect& rect);
  // Fills the outline with the drawer's brush and strokes it with its pen.
  virtual void PaintShape(TDrawContext& context);
  // Draws the text cells: through TextInRect when the block draws smoothly,
  // else line by line through TextOut at whole device pixels.
  virtual void PaintTextCells(TDrawContext& context);
  // Sets the drawer's pen and brush from the block, draws the shadow, then
  // PaintShape, then the picture stretched over the block.
  virtual void PaintBlock(TDrawContext& context);
  // Left, Top, Left + Width, Top + Height.
  TDrawRect DrawingRect() const;
  // Whether the block draws smoothly (its own switch once set, else the
  // diagram's).
  bool UsesGDIPlus(const TDrawContext& context) const;
  // The block's own smooth-drawing switch: -1 while unset (the diagram's
  // switch holds), 0 off, 1 on. Not stored.
  int GDIPlus = -1;

  // A setter that redraws calls Redraw; while the block paints, the request
  // is only stored and handed on when painting ends.
  void Redraw();
  void BeginPaint() { Painting = true; }
  void EndPaint();
  bool RedrawPending() const { return Pending; }
  std::function<void(TCustomDiagramBlock&)> OnRedraw;  // the screen's repaint

  double Left = 0, Top = 0, Width = 0, Height = 0;
  int MinWidth = 0, MinHeight = 0;  // whole pixels
  double Angle = 0;
  double RotationCenterLeft = 0, RotationCenterTop = 0;  // percent of the block
  int RotationStep = 1;  // degrees the rotation handle turns by, 1 to 180 (not stored)
  int64_t Restrictions = 0;                              // set of TBlockRestriction
  std::array<TBlockHandle, 9> Handles{};
  TBlockShape Shape = bsRectangle;
  TColor Color = TPackDefaults::BrushColor;
  TColor SelColor = clHighlight;
  bool Transparent = TPackDefaults::Transparent;
  int Transparency = TPackDefaults::Transparency;  // percent
  TDiagramPen Pen;
  TDiagramBrush Brush, SelBrush;
  TDiagramGradient Gradient;
  TBlockShadow Shadow;
  TCollection TextCells;
  TDiagramFont Font;
  bool DiagramFont = true;  // the block uses its diagram's font
  std::string Hint;
  bool ShowHint = TPackDefaults::ShowHint;
  int Cursor = 0;  // crDefault
  std::string Bitmap, MetaFile, Picture;  // graphics as stored data (Picture: the bytes of a picture file)
  std::string StringData;
  bool Visible = true;
  int Layer = 0;
  std::string LayerName;
  int StateMarker = 0;  // 111, 1111 ...: read by the code generators

  TTextCell& AddTextCell() { return static_cast<TTextCell&>(TextCells.Add()); }
  TTextCell* Cell(size_t i) { return i < TextCells.Count() ? &static_cast<TTextCell&>(TextCells[i]) : nullptr; }

 private:
  bool Painting = false;
  bool Pending = false;
};

class TTextBlock : public TCustomDiagramBlock {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The lines of Strings in the block's font and alignment, then the cells.
  void PaintTextCells(TDrawContext& context) override;
  TDiagramStrings Strings;
  TAlignment Alignment = taLeftJustify;
  TVertAlignment VertAlignment = vaTop;
  bool WordWrap = true;
  bool ClipText = true;
};

class TDiagramLine : public TCustomDiagramBlock {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  double SourceLeft = 0, SourceTop = 0, TargetLeft = 0, TargetTop = 0;
  void SetPoints(double x1, double y1, double x2, double y2);
  // A line draws the segment from its source to its target with its pen.
  void PaintShape(TDrawContext& context) override;
};

// A block whose outline is a polygon given in percent of the block
// (x0, y0, x1, y1 ...).
class TFlowchartBlock : public TCustomDiagramBlock {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  std::vector<double> ShapePoints;
  struct TPoint { double X, Y; };
  std::vector<TPoint> OutlinePoints() const;  // in design units
  // The polygon of ShapePoints (the pack's shape when there are none).
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;
  std::vector<TDrawPoint> OutlinePoints(const TDrawRect& rect) override;
};

class TUMLStateBlock : public TCustomDiagramBlock {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  std::string StateName;
  double HeaderHeight = 0;
};

// Declares a sub-object property (written with dotted names).
template <class C, class S>
TPropInfo MakeObjectProp(const std::string& name, S C::*field) {
  TPropInfo p;
  p.Name = name;
  p.Kind = TPropKind::Object;
  p.Object = [field](TPersistent& o) -> TPersistent* { return &(static_cast<C&>(o).*field); };
  return p;
}

}  // namespace qb::diagram
