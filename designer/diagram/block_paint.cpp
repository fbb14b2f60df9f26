// The pack's own painting steps of a block: outline, shape, block and text
// cells. Widgets override them.
#include <algorithm>
#include <cmath>

#include "designer/diagram/blocks.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"

namespace qb::diagram {

namespace {

// A point of the design units 0..100 on the rectangle.
TDrawPoint MapDesign(const TDrawRect& r, double u, double v) {
  // On a rectangle with Left 20 and width 200, u = 25 gives X = 70. Values outside 0..100 land
  // outside the rectangle.
  return {r.Left + r.Width() * u / 100.0, r.Top + r.Height() * v / 100.0};
}

std::vector<TDrawPoint> RectanglePoints(const TDrawRect& r) {
  return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
}

// The corner radius of the pack's rounded rectangle shape.
double RoundRectRadius(const TDrawRect& r) { return std::min(std::fabs(r.Width()), std::fabs(r.Height())) / 10.0; }

// Lines of a text split at CR LF (a lone LF also ends a line).
std::vector<std::string> SplitLines(const std::string& text) {
  // Starting with one line means that a text ending in a line break yields an empty last line:
  // "a\r\nb\n" gives "a", "b" and "".
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays in its line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back() += text[i];
  }
  return lines;
}

// The plain path: each line at whole device pixels, its top-left corner
// placed by the alignment and then scaled and moved by the rulers.
void PlainText(TDrawContext& c, const TDrawRect& r, const std::string& text, const TDiagramFont& font,
               TAlignment alignment, TVertAlignment vertAlign) {
  const std::vector<std::string> lines = SplitLines(text);
  const double lineHeight = c.Measurer.TextHeight(font);
  const double total = lineHeight * double(lines.size());
  double y = r.Top;
  // Text taller than the rectangle starts above its top edge, since the difference is then
  // negative.
  if (vertAlign == vaCenter) y = r.Top + (r.Height() - total) / 2;
  if (vertAlign == vaBottom) y = r.Bottom - total;
  for (const auto& line : lines) {
    const double w = c.Measurer.TextWidth(font, line);
    double x = r.Left;
    if (alignment == taCenter) x = r.Left + (r.Width() - w) / 2;
    if (alignment == taRightJustify) x = r.Right - w;
    const double dx = x * c.Scale + c.OffsetX, dy = y * c.Scale + c.OffsetY;
    // Keeps the conversion to int within range: lines at non-finite or huge positions are skipped,
    // while y still moves on for the lines after them.
    if (std::isfinite(dx) && std::isfinite(dy) && std::fabs(dx) < 1e9 && std::fabs(dy) < 1e9)
      c.Drawer.TextOut(int(std::lround(dx)), int(std::lround(dy)), line, font, c.Scale);
    y += lineHeight;
  }
}

// Only the GDI+ branch honours wordWrap, clip and the block's transparency; the plain branch
// breaks lines just where the text does.
void CellText(TDrawContext& c, const TCustomDiagramBlock& block, const TDrawRect& r, const std::string& text,
              const TDiagramFont& font, TAlignment alignment, TVertAlignment vertAlign, bool wordWrap, bool clip) {
  if (text.empty()) return;
  if (block.UsesGDIPlus(c)) {
    TTextFormat format;
    format.Alignment = alignment;
    format.VertAlign = vertAlign;
    format.WordWrap = wordWrap;
    format.Clip = clip;
    format.Transparency = block.Transparency;
    c.Drawer.TextInRect(r, text, font, format);
  } else {
    PlainText(c, r, text, font, alignment, vertAlign);
  }
}

}  // namespace

TDrawRect TCustomDiagramBlock::DrawingRect() const { return {Left, Top, Left + Width, Top + Height}; }

bool TCustomDiagramBlock::UsesGDIPlus(const TDrawContext& context) const {
  // A negative GDIPlus leaves the choice to the context; 0 or more overrides it for this block.
  return GDIPlus >= 0 ? GDIPlus != 0 : context.GDIPlus;
}

// Adds the outline to the path for the GDI+ branch and for shadows. bsNoShape adds nothing, which
// is why callers test for an empty path before drawing.
void TCustomDiagramBlock::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  switch (Shape) {
    case bsNoShape:
      break;
    case bsRectangle:
    case bsPolygon:
      path.AddRectangle(r.Left, r.Top, r.Width(), r.Height());
      break;
    case bsRoundRect:
      path.AddRoundRect(r.Left, r.Top, r.Width(), r.Height(), RoundRectRadius(r), RoundRectRadius(r));
      break;
    case bsEllipse:
      path.AddEllipse(r.Left, r.Top, r.Width(), r.Height());
      break;
    case bsDiamond:
      path.AddPolygon({MapDesign(r, 50, 0), MapDesign(r, 100, 50), MapDesign(r, 50, 100), MapDesign(r, 0, 50)});
      break;
  }
}

// The polygon counterpart of BuildOutlinePath for plain drawing. A rounded rectangle is reduced to
// its four corners here.
std::vector<TDrawPoint> TCustomDiagramBlock::OutlinePoints(const TDrawRect& r) {
  if (Shape == bsDiamond) return {MapDesign(r, 50, 0), MapDesign(r, 100, 50), MapDesign(r, 50, 100), MapDesign(r, 0, 50)};
  if (Shape == bsEllipse) {
    std::vector<TDrawPoint> points;
    constexpr int kSteps = 64;
    for (int i = 0; i < kSteps; ++i) {
      // 64 points stand 5.625 degrees apart, beginning at the middle of the right side.
      const double a = 2 * M_PI * i / kSteps;
      points.push_back(MapDesign(r, 50 + 50 * std::cos(a), 50 + 50 * std::sin(a)));
    }
    return points;
  }
  return RectanglePoints(r);
}

// Draws with whatever pen and brush are current, so PaintBlock has to set them first.
void TCustomDiagramBlock::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  if (UsesGDIPlus(c)) {
    TDrawerPath path;
    BuildOutlinePath(path, r);
    if (!path.Empty()) c.Drawer.Path(path);
  } else {
    const std::vector<TDrawPoint> points = OutlinePoints(r);
    if (!points.empty()) c.Drawer.Polygon(points);
  }
}

// Paints from back to front: shadow, shape, then picture. Changing this order would let the shadow
// or the fill cover what belongs above it.
void TCustomDiagramBlock::PaintBlock(TDrawContext& c) {
  TDrawerPen pen;
  pen.Width = Pen.Width;
  pen.Color = Pen.Color;
  pen.Style = Pen.Style;
  pen.Transparency = Transparency;
  TDrawerBrush brush;
  const bool selected = c.Diagram != nullptr && c.Diagram->IsSelected(this);
  brush.Color = selected ? SelColor : Color;
  brush.Color2 = brush.Color;
  brush.Transparency = Transparency;
  // A visible gradient takes precedence over the plain or selection colour and over the
  // transparent setting.
  if (Gradient.Visible) {
    brush.Mode = bmGradient;
    brush.Color = Gradient.StartColor;
    brush.Color2 = Gradient.EndColor;
    brush.Direction = Gradient.Direction;
  } else if (Transparent || Brush.Style == bsClear) {
    brush.Mode = bmClear;
  }
  if (Shadow.Visible) {
    // The shadow is the outline moved by the offsets, filled in its colour.
    c.Drawer.Save();
    // The clear pen keeps the shadow free of an outline. These settings lie between Save and
    // Restore, and the block's own pen and brush are set only afterwards.
    TDrawerPen none;
    none.Style = psClear;
    c.Drawer.SetPen(none);
    TDrawerBrush shade;
    shade.Color = Shadow.Color;
    shade.Transparency = Shadow.Transparency;
    c.Drawer.SetBrush(shade);
    // Opposite sides move by the same offset, so the shadow keeps the block's size.
    TDrawRect moved = DrawingRect();
    moved.Left += Shadow.HOffset, moved.Right += Shadow.HOffset;
    moved.Top += Shadow.VOffset, moved.Bottom += Shadow.VOffset;
    TDrawerPath path;
    BuildOutlinePath(path, moved);
    if (!path.Empty()) c.Drawer.Path(path);
    c.Drawer.Restore();
  }
  c.Drawer.SetPen(pen);
  c.Drawer.SetBrush(brush);
  PaintShape(c);
  // The picture, stretched over the block.
  const TDrawRect r = DrawingRect();
  // The picture comes after the shape and so lies over its fill. A rectangle with a non-finite
  // side is not passed to the drawer.
  if (!Picture.empty() && std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) &&
      std::isfinite(r.Bottom))
    c.Drawer.Picture(r, Picture);
}

void TCustomDiagramBlock::PaintTextCells(TDrawContext& c) {
  const TDrawRect block = DrawingRect();
  for (size_t i = 0; i < TextCells.Count(); ++i) {
    const TTextCell& cell = *Cell(i);
    TDrawRect r = block;
    // Four zeros mean that the cell has no area of its own and takes the whole block. Otherwise
    // the values are percentages: 0, 0, 50, 100 is the left half.
    if (cell.CellLeft != 0 || cell.CellTop != 0 || cell.CellRight != 0 || cell.CellBottom != 0) {
      const TDrawPoint a = MapDesign(block, cell.CellLeft, cell.CellTop);
      const TDrawPoint b = MapDesign(block, cell.CellRight, cell.CellBottom);
      r = {a.X, a.Y, b.X, b.Y};
    }
    CellText(c, *this, r, cell.Text, cell.Font, cell.Alignment, cell.VertAlign, cell.WordWrap, cell.Clip);
  }
}

// Joins the lines with CR LF, which SplitLines takes apart again in plain drawing, and draws them
// before the cells, so cells lie on top. An empty list gives an empty text, which CellText skips.
void TTextBlock::PaintTextCells(TDrawContext& c) {
  std::string text;
  for (size_t i = 0; i < Strings.Strings.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += Strings.Strings[i];
  }
  CellText(c, *this, DrawingRect(), text, Font, Alignment, VertAlignment, WordWrap, ClipText);
  TCustomDiagramBlock::PaintTextCells(c);
}

// Takes its corners from OutlinePoints, so the path and the plain polygon show the same shape.
// Without at least one pair of values the standard shapes apply.
void TFlowchartBlock::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  if (ShapePoints.size() < 2) return TCustomDiagramBlock::BuildOutlinePath(path, r);
  path.AddPolygon(OutlinePoints(r));
}

std::vector<TDrawPoint> TFlowchartBlock::OutlinePoints(const TDrawRect& r) {
  if (ShapePoints.size() < 2) return TCustomDiagramBlock::OutlinePoints(r);
  std::vector<TDrawPoint> points;
  // ShapePoints is a flat list of u, v pairs in design units: 0, 0, 100, 50, 0, 100 gives a
  // triangle pointing right. An odd last value has no partner and is left out.
  for (size_t i = 0; i + 1 < ShapePoints.size(); i += 2) points.push_back(MapDesign(r, ShapePoints[i], ShapePoints[i + 1]));
  return points;
}

}  // namespace qb::diagram
