/*
 * Implements a round button with a caption: its defaults, published rows, sizing and painting. The
 * caption lives in the first text cell, and the caption setter passes it through the vertical text
 * conversion before storing it. Layout measures that stored text, enlarges the circle if the text
 * does not fit, and then places and aligns the cell. Painting sets the fill colour before the base
 * block draws the shape, and chooses the text rendering mode before the base block draws the
 * cells.
 */
#include "designer/widgets/dgr_circle_button.h"

#include <algorithm>
#include <cmath>

#include "designer/core/diagram_utils.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/tft_utils.h"

namespace qb::widgets {

using namespace qb::designer;

// The size is offered as a radius only; there are no rows for width and height.
TObjectPropertySet TDgrCircleButton::PropertySetOther() {
  TObjectPropertySet set;
  for (const TObjectProperty p :
       {_opName, _opLeft, _opTop, _opRadius, _opCaption, _opTextAlign, _opTextAlignVertical, _opVerticalText,
        _opMaxLength, _opFontType, _opFontName, _opFontSize, _opFontColor, _opFontStartChar, _opFontEndChar,
        _opFontStyle, _opPenWidth, _opPenColor, _opVisible, _opActive, _opOpacity, _opTransparent, _opGradientEnabled,
        _opColor, _opGradientDirection, _opGradientStartColor, _opGradientEndColor, _opPressColorEnabled,
        _opPressColor, _opOnUp, _opOnDown, _opOnClick, _opOnPress, _opStatic, _opTag})
    set.set(size_t(p));
  return set;
}

TObjectPropertySet TDgrCircleButton::PropertySetFT8xx() {
  // Starts from the other displays' set, so a row added there also appears on FT8xx unless it is
  // taken out below.
  TObjectPropertySet set = PropertySetOther();
  for (const TObjectProperty p : {_opTextAlignVertical, _opVerticalText, _opTransparent, _opGradientEnabled,
                                  _opGradientDirection, _opGradientStartColor, _opGradientEndColor,
                                  _opPressColorEnabled})
    set.reset(size_t(p));
  for (size_t p = size_t(_opSoundUp); p <= size_t(_opTonePress); ++p) set.set(p);
  return set;
}

TDgrCircleButton::TDgrCircleButton() {
  TextCells.Clear();
  TTextCell& cell = FirstCell();
  AddTextCell();  // stays empty
  cell.Font.Size = 8;
  cell.Text = "Text";
  cell.Font.Style = 0;
  cell.WordWrap = false;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  // Runs once the cell's size and style are set, so that the block's font starts out equal to the
  // caption's.
  Font.Assign(cell.Font);
  Gradient.Visible = true;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = clSilver;
  FPressColor = 0xE2E2E2;
  FSystemFont = true;
  Tag = 255;
  FPressColorEnabled = true;
  SelColor = Color;
  FMaxLength = 0, FVisible = true, Active = true;
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  FStatic = false;
  Width = Height = 50;
  Shadow.HOffset = 0;
  FStartChar = 32, FEndChar = 127;
  if (CreatedOnFT8xx()) {
    Font.Name = cell.Font.Name = "Roboto";
    FStartChar = 0;
    FSystemFont = true;
    cell.Font.Size = 10;
  } else {
    FSystemFont = false;
  }
  FTextAlign = _taCenter, FTextAlignVertical = _tavMiddle;
  HideSideHandles(*this);
  FPropertySet = PropertySetOther();
  if (CreatedOnFT8xx()) {
    FPropertySet = PropertySetFT8xx();
    Gradient.Visible = false;
    SetFT8xxSoundDefaults(true);
  }
}

const TClassInfo& TDgrCircleButton::StaticClassInfo() {
  // The table is built on the first call and shared by all buttons. The order of the rows matters
  // where setting one depends on another.
  static const TClassInfo info = [] {
    using C = TDgrCircleButton;
    TClassInfo c{"TDgrCircleButton", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Gradient", "Font", "Color", "Pen", "Restrictions",
                             "MinWidth", "MinHeight", "Transparent", "Layer", "LayerName", "Transparency", "ShowHint",
                             "Hint", "TextCells"})
      r.push_back(PackProp(block, name));
    r.push_back(RadiusProp<C>());
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::FGradientBackup));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::FColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::FPressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::FPressColorTo));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::FPressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::FStatic));
    r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::FStartChar));
    r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::FEndChar));
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::FTextAlign), TextAlignmentInfo()));
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlignVertical", TPropKind::Enum, &C::FTextAlignVertical),
                         TextAlignmentVerticalInfo()));
    r.push_back(MakeProp<C, bool>("VerticalText", TPropKind::Boolean, &C::FVerticalText));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::FSystemFont));
    Append(r, SoundProps<C>());
    // After TextCells and VerticalText: reading sets the caption again.
    r.push_back(AccessorProp<C>(
        "Caption", TPropKind::String, [](C& w) { return TValue::OfStr(w.GetCaption()); },
        [](C& w, const TValue& v) { w.SetCaption(v.Str); }));
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::FVisible));
    r.push_back(AccessorProp<C>(
        "Active", TPropKind::Boolean, [](C& w) { return BoolValue(w.Active); },
        [](C& w, const TValue& v) { w.Active = v.Int != 0; }));
    r.push_back(MakeProp<C, int>("MaxLength", TPropKind::Integer, &C::FMaxLength));
    r.push_back(AccessorProp<C>(
        "Opacity", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetOpacity()); },
        [](C& w, const TValue& v) { w.SetOpacity(int(v.Int)); }));
    return c;
  }();
  return info;
}

std::string TDgrCircleButton::GetCaption() {
  // Looks the cell up without creating one; a button with no cells reports an empty caption.
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

// The cell holds the converted text, so GetCaption returns that form and not necessarily the
// string passed in.
void TDgrCircleButton::SetCaption(const std::string& v) { FirstCell().Text = MakeVerticalText(v, FVerticalText); }

void TDgrCircleButton::SetVerticalText(bool v) {
  // The flag has to change first, because SetCaption reads it when it converts the stored caption
  // again.
  FVerticalText = v;
  SetCaption(GetCaption());
  Redraw();
}

void TDgrCircleButton::layout(TextMeasurer& measurer) {
  SelColor = Color;
  // Vertical text runs downwards, so its height is the length that must fit. The block is round,
  // so this one measure serves as the minimum for both sides.
  MinWidth = WholePixels(FVerticalText ? GetCaptionHeight(*this, measurer) : GetCaptionWidth(*this, measurer));
  MinHeight = MinWidth;
  // Only grows, never shrinks. A caption of 60 on a block of 50 gives 64 by 64; the next pass
  // finds 60 below 64 and leaves the size alone, so repeated layouts do not keep enlarging the
  // button.
  if (MinWidth >= Width) {
    Width = MinWidth + 4;
    Height = Width;
  }
  TTextCell& cell = FirstCell();
  // The zero checks guard the divisions below; a block without size takes the full cell instead.
  if (CaptionInCorner(FTextAlign, FTextAlignVertical) && Width != 0 && Height != 0) {
    // Insets the cell by 0.3 of the radius, so that text in a corner stays within the circle. At
    // 50 by 50, x is 7.5 and the cell spans 15 to 85 percent each way. Its corners then lie about
    // 0.99 of the radius from the centre, just inside the edge.
    const double x = (Width / 2) * 0.3;
    cell.CellLeft = x / Width * 100, cell.CellTop = x / Height * 100;
    cell.CellRight = 100 - x / Width * 100, cell.CellBottom = 100 - x / Height * 100;
  } else {
    // Resets the full area, since the cell would otherwise keep the inset from an earlier corner
    // alignment.
    cell.CellLeft = cell.CellTop = 0;
    cell.CellRight = cell.CellBottom = 100;
  }
  switch (FTextAlign) {
    case _taLeft: cell.Alignment = taLeftJustify; break;
    case _taCenter: cell.Alignment = taCenter; break;
    case _taRight: cell.Alignment = taRightJustify; break;
    default: break;  // the cell keeps its alignment
  }
  switch (FTextAlignVertical) {
    case _tavTop: cell.VertAlign = vaTop; break;
    case _tavMiddle: cell.VertAlign = vaCenter; break;
    case _tavBottom: cell.VertAlign = vaBottom; break;
    default: break;
  }
}

void TDgrCircleButton::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  // A size that is infinite or not a number draws no shape.
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;
  TDrawerBrush brush = c.Drawer.Brush();
  // A gradient brush keeps its colours, so the pressed colour shows only on a plain fill. Both
  // colours are set alike to keep that fill even.
  if (brush.Mode != bmGradient) brush.Color = brush.Color2 = PressedLook(*this, c) ? FPressColor : Color;
  c.Drawer.SetBrush(brush);
  TCustomDiagramBlock::PaintShape(c);
}

void TDgrCircleButton::PaintTextCells(TDrawContext& c) {
  const TTextCell* cell = FirstCellOrNull();
  // Tests the caption's own font, or the block's when there is no cell. The switch to 0 must come
  // before the base call, which draws the cells.
  if (!IsTrueTypeFont(c.Measurer, cell != nullptr ? cell->Font : Font)) GDIPlus = 0;
  TCustomDiagramBlock::PaintTextCells(c);
  // Set to 1 after each paint, whichever font was used, so the plain mode does not outlast this
  // caption.
  GDIPlus = 1;
}

void TDgrCircleButton::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  // The path may still hold an earlier outline, so it is emptied before the ellipse is added.
  path.Clear();
  path.AddEllipse(r.Left, r.Top, r.Width(), r.Height());
}

}  // namespace qb::widgets
