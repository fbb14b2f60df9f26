/*
 * Holds what two line classes inherit: the construction defaults, the setters for pen and opacity,
 * and the painting of a selected line. Width and colour setters write Pen and SelPen together, and
 * PaintShape loads SelPen into the drawer before the base class draws. Redraw requests go through
 * RedrawIfOwn, whose flag the constructor fixes. The DControlAngle helpers stand apart: they keep
 * a text cell's flag among its UnknownRows.
 */
#include "designer/widgets/dgr_line_parts.h"

#include <strings.h>

#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"

namespace qb::widgets {

using namespace qb::designer;

TObjectPropertySet LinePropertySet() {
  TObjectPropertySet set;
  for (const TObjectProperty id : {_opName, _opPenWidth, _opPenColor, _opVisible, _opFirstLeft, _opFirstTop,
                                   _opSecondLeft, _opSecondTop, _opStatic, _opTag})
    set.set(id);
  return set;
}

namespace {

constexpr const char* kDControlAngle = "DControlAngle";

}  // namespace

// The first row of that name, in any case, that has a value decides, and later duplicates are
// ignored. A value that is not an identifier counts as false, even if its text is "True".
bool CellDControlAngle(const TTextCell& cell) {
  for (const TUnknownRow& row : cell.UnknownRows)
    if (strcasecmp(row.Name.c_str(), kDControlAngle) == 0 && row.Value)
      return row.Value->Kind == TTextValue::Ident && strcasecmp(row.Value->Text.c_str(), "True") == 0;
  return false;
}

void SetCellDControlAngle(TTextCell& cell, bool value) {
  // A new value object is made instead of editing the old one, so any other holder of the old
  // pointer keeps what it had.
  auto text = std::make_shared<TTextValue>();
  text->Kind = TTextValue::Ident;
  text->Text = value ? "True" : "False";
  // Only the first row of that name is written, with or without a value, so CellDControlAngle
  // finds the new flag first.
  for (TUnknownRow& row : cell.UnknownRows)
    if (strcasecmp(row.Name.c_str(), kDControlAngle) == 0) {
      row.Value = std::move(text);
      return;
    }
  cell.UnknownRows.push_back({kDControlAngle, std::move(text)});
}

// ---- what both lines share -------------------------------------------------------------

TLineCommon::TLineCommon(bool redrawsFromSetters) : FRedrawsFromSetters(redrawsFromSetters) {
  Pen.Width = 1;
  Restrictions = int64_t(1) << crNoConnect;
  Tag = 255;
  Pen.Color = clBlack;
  SelPen.Color = clBlack;
  FPropertySet = LinePropertySet();
  Static_ = false;
}

void TLineCommon::RedrawIfOwn() {
  if (FRedrawsFromSetters) Redraw();
}

void TLineCommon::PaintShape(TDrawContext& c) {
  if (!AllFinite({SourceLeft, SourceTop, TargetLeft, TargetTop})) return;
  if (c.Diagram != nullptr && c.Diagram->IsSelected(this)) {
    // Starts from the drawer's present pen, so the fields not replaced here, such as its
    // transparency, carry over.
    TDrawerPen pen = c.Drawer.Pen();
    pen.Color = SelPen.Color;
    pen.Width = SelPen.Width;
    pen.Style = SelPen.Style;
    c.Drawer.SetPen(pen);
  }
  TDiagramLine::PaintShape(c);
}

void TLineCommon::SetOpacity(int v) {
  Transparency = HundredMinus(v);
  RedrawIfOwn();
}

TColor TLineCommon::GetPenColor() {
  SelPen.Color = Pen.Color;
  return Pen.Color;
}

void TLineCommon::SetPenWidth(int v) {
  SelPen.Width = v;
  Pen.Width = v;
  RedrawIfOwn();
}

void TLineCommon::SetPenColor(TColor v) {
  Pen.Color = v;
  SelPen.Color = v;
  RedrawIfOwn();
}

void TLineCommon::SetPenStyle(TPenStyle v) {
  Pen.Style = v;
  RedrawIfOwn();
}

}  // namespace qb::widgets
