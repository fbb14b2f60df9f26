/*
 * Draws a filled octagon on a flowchart block and describes its properties. Octagon scales the
 * corners from a 100 by 100 design square to the drawing rectangle, and both the outline path and
 * the outline points come from it, so the two cannot drift apart. PaintShape lets the base class
 * paint first and then strokes the edges again with a wider pen. StaticClassInfo lists the rows
 * that tie property names to the inherited fields and to the class's own.
 */
#include "designer/widgets/dgr_polygon.h"

#include "designer/diagram/drawer.h"

namespace qb::widgets {

namespace {

// The octagon in the 100 by 100 design square, from the square's edges
// (three quarters and one quarter of their sums), mapped onto the drawing
// rectangle as single-precision points.
std::vector<TDrawPoint> Octagon(const TDrawRect& r) {
  constexpr double l = 0, t = 0, rt = 100, b = 100;
  // With edges at 0 and 100 the near cut is (0 + 100) / 4 = 25 and the far cut is 100 * 3 / 4 =
  // 75, so each corner of the square loses a 25 by 25 triangle.
  const double x1 = (l + rt) / 4, x3 = (l + rt) * 3 / 4, y1 = (t + b) / 4, y3 = (t + b) * 3 / 4;
  const double design[8][2] = {{x3, b}, {rt, y3}, {rt, y1}, {x3, t}, {x1, t}, {l, y1}, {l, y3}, {x1, b}};
  std::vector<TDrawPoint> points;
  // For a rectangle with Left 10 and Width 200, a design x of 75 lands at 10 + 200 * 75 / 100 =
  // 160.
  for (const auto& p : design)
    points.push_back({double(float(r.Left + r.Width() * p[0] / 100)), double(float(r.Top + r.Height() * p[1] / 100))});
  return points;
}

}  // namespace

TDgrPolygon::TDgrPolygon() {
  Gradient.Visible = true;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = clSilver;
  Tag = 255;
  Shadow.Color = 0xE2E2E2;  // the press colour
  // Copies Color, so it has to come after Color is set.
  SelColor = Color;
  Shape = bsDiamond;
  Shadow.VOffset = 1;
  Active = true;
  Restrictions = int64_t(1) << crNoRotation;
  Width = 100, Height = 100;
  FStatic = false;
  // Must come after the general defaults, since it takes back the Gradient.Visible = true set at
  // the top.
  if (CreatedOnFT8xx()) Gradient.Visible = false;
}

const TClassInfo& TDgrPolygon::StaticClassInfo() {
  // Built once, on the first call, and shared by all objects of the class, so nothing that depends
  // on a single object may go in here.
  static const TClassInfo info = [] {
    using C = TDgrPolygon;
    const TClassInfo& block = TFlowchartBlock::StaticClassInfo();
    TClassInfo c{"TDgrPolygon", &block, {}};
    c.OwnList = true;
    // The order of these calls is the order of the rows. PackProp takes over the base block's own
    // row, while MakeProp and its relatives bind a member directly, so a write through such a row
    // bypasses the setters.
    std::vector<TPropInfo>& r = c.Props;
    for (const char* name :
         {"Tag", "Left", "Top", "Width", "Height", "Angle", "Brush", "SelBrush", "Color", "SelColor", "Pen"})
      r.push_back(PackProp(block, name));
    r.push_back(MakeObjectProp<C, TDiagramStrings>("Strings", &C::Strings));
    r.push_back(EnumProp(MakeProp<C, TAlignment>("Alignment", TPropKind::Enum, &C::Alignment), AlignmentInfo()));
    r.push_back(EnumProp(MakeProp<C, TVertAlignment>("VertAlign", TPropKind::Enum, &C::VertAlign), VertAlignmentInfo()));
    r.push_back(MakeProp<C, bool>("ClipText", TPropKind::Boolean, &C::ClipText));
    r.push_back(MakeProp<C, bool>("WordWrap", TPropKind::Boolean, &C::WordWrap));
    for (const char* name :
         {"TextCells", "Restrictions", "Font", "DiagramFont", "MinWidth", "MinHeight", "Shadow", "ShowHint", "Hint"})
      r.push_back(PackProp(block, name));
    r.push_back(MakeProp<C, bool>("ParentShowHint", TPropKind::Boolean, &C::ParentShowHint));
    r.push_back(PackProp(block, "Gradient"));
    r.push_back(PackProp(block, "Bitmap"));
    r.push_back(MakeProp<C, bool>("BitmapTransparent", TPropKind::Boolean, &C::BitmapTransparent));
    for (const char* name : {"MetaFile", "Picture", "Transparent", "Cursor", "StringData"})
      r.push_back(PackProp(block, name));
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::FVisible));
    for (const char* name : {"Layer", "LayerName", "Transparency"}) r.push_back(PackProp(block, name));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::FGradientBackup));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::FColorTo));
    // This row is tied to FPressColor. The press colour that GetPressColor answers is
    // Shadow.Color, which belongs to the Shadow row instead.
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::FPressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::FPressColorTo));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::FPressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::FStatic));
    Append(r, SoundProps<C>());
    r.push_back(MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active));
    return c;
  }();
  return info;
}

void TDgrPolygon::BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) { path.AddPolygon(Octagon(rect)); }

std::vector<TDrawPoint> TDgrPolygon::OutlinePoints(const TDrawRect& rect) { return Octagon(rect); }

void TDgrPolygon::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;  // a damaged size paints nothing
  TCustomDiagramBlock::PaintShape(c);
  // Taken after the base class has painted, so colour and style are whatever that left in the
  // drawer, and just the width changes.
  TDrawerPen pen = c.Drawer.Pen();
  pen.Width = 2;
  c.Drawer.SetPen(pen);
  // The first point is repeated at the end, so nine points give eight edges and the loop needs no
  // wrap-around.
  constexpr double kClosed[9][2] = {{0, 25}, {0, 75}, {25, 100}, {75, 100}, {100, 75},
                                    {100, 25}, {75, 0}, {25, 0}, {0, 25}};
  // Same mapping as in Octagon, but kept in double precision, so these points can differ from the
  // fill's corners by a float rounding.
  auto at = [&r](const double* p) { return TDrawPoint{r.Left + r.Width() * p[0] / 100, r.Top + r.Height() * p[1] / 100}; };
  for (int i = 0; i + 1 < 9; ++i) {
    const TDrawPoint a = at(kClosed[i]), b = at(kClosed[i + 1]);
    c.Drawer.Line(a.X, a.Y, b.X, b.Y);
  }
}

void TDgrPolygon::SetColor(TColor v) {
  PackSet(Color, v);
  // Written even when Color already had this value, so a SelColor that had come to differ is
  // brought back in line.
  SelColor = v;
}

}  // namespace qb::widgets
