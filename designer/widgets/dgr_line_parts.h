// What the line of a screen (TDgrLine) and the line of screens written by
// older designer versions (TDgrLineOld, legacy/) share.
//
// A line is the pack's line between its source (the first point) and its
// target (the second point). It has no rectangle of its own, no events and
// no sounds; its handler-name rows are stored and never used. SelPen is the
// pen of the selected line: the line's pen operations give it Pen's colour
// and width, so a selected line keeps its look.
#pragma once

#include <string>

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// The line's inspector rows: name, pen width and colour, visible, the two
// points, static and tag (on every controller).
TObjectPropertySet LinePropertySet();

class TLineCommon : public TWidget<TDiagramLine>,
                    public IOvOpacityProperty,
                    public IOvPenProperty,
                    public IOvPropertySet {
 public:
  using TComponent::Name;
  TDiagramPen SelPen;
  std::string OnUp, OnDown, OnClick, OnPress;
  bool Static_ = false;
  bool& StaticFlag() { return Static_; }

  // The selected line is drawn with SelPen (the pack's line draws with Pen
  // only); a line whose points are no finite numbers draws nothing.
  void PaintShape(TDrawContext& context) override;

  // Opacity: 100 - Transparency.
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override;
  // Pen: GetPenColor first gives SelPen Pen's colour. SetPenWidth and
  // SetPenColor set Pen and SelPen, SetPenStyle Pen only.
  int GetPenWidth() override { return Pen.Width; }
  TColor GetPenColor() override;
  void SetPenWidth(int v) override;
  void SetPenColor(TColor v) override;
  void SetPenStyle(TPenStyle v) override;
  // Property set: copied in and out; no redraw.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }

 protected:
  // The constructor's steps of both lines, in order: pen width 1, no
  // linking, Tag 255, Pen and SelPen black, the property set, Static_
  // false; the caller sets Visible, then InitPoints puts the points at
  // (100, 100) and (150, 150).
  explicit TLineCommon(bool redrawsFromSetters);
  void InitPoints() { SetPoints(100, 100, 150, 150); }
  // A redraw request unless the class is the older one.
  void RedrawIfOwn();

  // The rows of a line in stored order: Tag, Pen, SelPen, Cursor, TextCells,
  // Font, StringData, [visible], Layer, LayerName, Transparency, Hint, OnUp
  // ... OnPress, Static_, then the points (SourceLeft, SourceTop,
  // TargetLeft, TargetTop). SourceArrow, TargetArrow, LineStyle,
  // Orientation1 and Orientation2 are not the pack's: a file's rows of them
  // are kept as read.
  template <class C>
  static std::vector<TPropInfo> LineRows(TPropInfo* visible);

 private:
  bool FRedrawsFromSetters;
};

// The DControlAngle flag of a text cell. The pack keeps it as the row a
// file gave (absent: false).
bool CellDControlAngle(const TTextCell& cell);
void SetCellDControlAngle(TTextCell& cell, bool value);

template <class C>
std::vector<TPropInfo> TLineCommon::LineRows(TPropInfo* visible) {
  const TClassInfo& line = TDiagramLine::StaticClassInfo();
  std::vector<TPropInfo> r;
  r.push_back(PackProp(line, "Tag"));
  r.push_back(PackProp(line, "Pen"));
  r.push_back(MakeObjectProp<C, TDiagramPen>("SelPen", &C::SelPen));
  for (const char* name : {"Cursor", "TextCells", "Font", "StringData"}) r.push_back(PackProp(line, name));
  if (visible != nullptr) r.push_back(*visible);
  for (const char* name : {"Layer", "LayerName", "Transparency", "Hint"}) r.push_back(PackProp(line, name));
  for (const auto& [name, field] : {std::pair{"OnUp", &C::OnUp}, std::pair{"OnDown", &C::OnDown},
                                    std::pair{"OnClick", &C::OnClick}, std::pair{"OnPress", &C::OnPress}}) {
    std::string C::*f = field;
    r.push_back(AccessorProp<C>(
        name, TPropKind::String, [f](C& c) { return TValue::OfStr(c.*f); },
        [f](C& c, const TValue& v) { c.*f = ShortString(v.Str); }));
  }
  r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
  for (const char* name : {"SourceLeft", "SourceTop", "TargetLeft", "TargetTop"}) r.push_back(PackProp(line, name));
  return r;
}

}  // namespace qb::widgets
