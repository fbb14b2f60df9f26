/*
 * Builds, lays out and paints a push button whose caption lives in the first of its text cells.
 * The constructor fills in the defaults and picks a property set for the target, and
 * StaticClassInfo lists the named properties through which the values are read and written. The
 * text setters store a value and carry it into the first cell. Layout then fits the block to that
 * cell, so it has to run before painting for a longer caption or a new radius to change the size.
 * The paint methods prepare the brush or the cell frames and leave the drawing itself to
 * TCustomDiagramBlock.
 */
#include "designer/widgets/dgr_button_round.h"

#include <algorithm>
#include <cmath>

#include "designer/core/diagram_utils.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/tft_utils.h"

namespace qb::widgets {

using namespace qb::designer;

namespace {

// The design rectangle the text cells of a rounded button are laid out in.
constexpr double kDesignWidth = 80, kDesignHeight = 40;

}  // namespace

TObjectPropertySet TDgrButtonRound::PropertySetOther() {
  TObjectPropertySet set;
  for (const TObjectProperty p :
       {_opName, _opLeft, _opTop, _opWidth, _opHeight, _opCornerRadius, _opCaption, _opTextAlign, _opTextAlignVertical,
        _opVerticalText, _opMaxLength, _opFontType, _opFontName, _opFontSize, _opFontColor, _opFontStartChar,
        _opFontEndChar, _opFontStyle, _opPenWidth, _opPenColor, _opVisible, _opActive, _opOpacity, _opTransparent,
        _opGradientEnabled, _opColor, _opGradientDirection, _opGradientStartColor, _opGradientEndColor,
        _opPressColorEnabled, _opPressColor, _opOnUp, _opOnDown, _opOnClick, _opOnPress, _opStatic, _opTag})
    set.set(size_t(p));
  return set;
}

// Derived from PropertySetOther, so a property added there also appears here unless it is reset
// below.
TObjectPropertySet TDgrButtonRound::PropertySetFT8xx() {
  TObjectPropertySet set = PropertySetOther();
  for (const TObjectProperty p : {_opTextAlignVertical, _opVerticalText, _opTransparent, _opGradientEnabled,
                                  _opGradientDirection, _opGradientStartColor, _opGradientEndColor,
                                  _opPressColorEnabled})
    set.reset(size_t(p));
  // Sets the whole run of sound and tone properties, both ends included. This relies on their
  // enumerators being consecutive: a value inserted between _opSoundUp and _opTonePress joins the
  // set by itself.
  for (size_t p = size_t(_opSoundUp); p <= size_t(_opTonePress); ++p) set.set(p);
  return set;
}

TDgrButtonRound::TDgrButtonRound() {
  TextCells.Clear();
  TTextCell& cell = FirstCell();
  // The first cell fills the design rectangle, from 0,0 to 80,40. PaintTextCells scales by these
  // same constants, so this frame covers the full block.
  cell.CellLeft = cell.CellTop = 0;
  cell.CellRight = kDesignWidth, cell.CellBottom = kDesignHeight;
  AddTextCell();  // stays empty
  cell.Font.Size = 8;
  cell.Text = "Text";
  cell.Font.Style = 0;
  cell.WordWrap = false;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  // Copies the cell's font as it stands here, at size 8. The FT8xx branch below changes the name
  // in both fonts but the size in the cell alone.
  Font.Assign(cell.Font);
  Gradient.Visible = true;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = clSilver;
  FPressColor = 0xE2E2E2;
  Transparency = 0;
  FSystemFont = true;
  Tag = 255;
  FPressColorEnabled = true;
  SelColor = Color;
  FMaxLength = 0, FVisible = true, Active = true;
  // The shift is done on a 64-bit one because Restrictions is a bit mask indexed by the cr values.
  Restrictions = int64_t(1) << crNoRotation;
  MinWidth = MinHeight = 10;
  FStatic = false;
  FCornerRadius = 3;
  Width = 50, Height = 25;
  FStartChar = 32, FEndChar = 127;
  FVerticalText = false;
  if (CreatedOnFT8xx()) {
    Font.Name = cell.Font.Name = "Roboto";
    FStartChar = 0;
    FSystemFont = true;
    cell.Font.Size = 10;
  } else {
    FSystemFont = false;
  }
  // These setters write to the first cell as well as to the stored bytes, so they come after the
  // cell has been set up.
  SetTextAlign(_taCenter);
  SetTextAlignVertical(_tavMiddle);
  FPropertySet = PropertySetOther();
  if (CreatedOnFT8xx()) {
    SetFT8xxSoundDefaults(true);
    FPropertySet = PropertySetFT8xx();
    // The gradient properties are absent from the FT8xx set, so the gradient switched on above is
    // turned off again here.
    Gradient.Visible = false;
  }
}

const TClassInfo& TDgrButtonRound::StaticClassInfo() {
  // Built on the first call and shared by later ones, so the returned reference stays valid.
  static const TClassInfo info = [] {
    using C = TDgrButtonRound;
    TClassInfo c{"TDgrButtonRound", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    // The base rows are picked by name. A property added to TCustomDiagramBlock does not reach
    // this list until its name is added here.
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Gradient", "Font", "Color", "Pen", "Restrictions",
                             "MinWidth", "MinHeight", "Transparent", "Layer", "LayerName", "Transparency", "ShowHint",
                             "Hint", "TextCells"})
      r.push_back(PackProp(block, name));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::FGradientBackup));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::FColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::FPressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::FPressColorTo));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::FPressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::FStatic));
    r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::FStartChar));
    r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::FEndChar));
    // Stored bytes behind the setters (reading applies them to the cell).
    r.push_back(EnumProp(AccessorProp<C>(
                             "TextAlign", TPropKind::Enum, [](C& w) { return TValue::OfInt(w.FTextAlign); },
                             [](C& w, const TValue& v) { w.SetTextAlign(TTextAlignment(v.Int)); }),
                         TextAlignmentInfo()));
    r.push_back(EnumProp(AccessorProp<C>(
                             "TextAlignVertical", TPropKind::Enum,
                             [](C& w) { return TValue::OfInt(w.FTextAlignVertical); },
                             [](C& w, const TValue& v) { w.SetTextAlignVertical(TTextAlignmentVertical(v.Int)); }),
                         TextAlignmentVerticalInfo()));
    r.push_back(MakeProp<C, bool>("VerticalText", TPropKind::Boolean, &C::FVerticalText));
    r.push_back(MakeProp<C, int>("CornerRadius", TPropKind::Integer, &C::FCornerRadius));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::FSystemFont));
    Append(r, SoundProps<C>());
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

// Returns the text as stored, which is the converted form when the text is vertical. A button
// without cells gives an empty string.
std::string TDgrButtonRound::GetCaption() {
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

void TDgrButtonRound::SetCaption(const std::string& v) {
  FirstCell().Text = MakeVerticalText(v, FVerticalText);
  Redraw();
}

// The flag has to change first, because SetCaption reads it when it converts the current caption.
void TDgrButtonRound::SetVerticalText(bool v) {
  FVerticalText = v;
  SetCaption(GetCaption());
  Redraw();
}

void TDgrButtonRound::SetTextAlign(TTextAlignment v) {
  FTextAlign = v;
  TTextCell& cell = FirstCell();
  switch (v) {
    case _taLeft: cell.Alignment = taLeftJustify; break;
    case _taCenter: cell.Alignment = taCenter; break;
    case _taRight: cell.Alignment = taRightJustify; break;
    default: break;  // the cell keeps its alignment
  }
  Redraw();
}

void TDgrButtonRound::SetTextAlignVertical(TTextAlignmentVertical v) {
  FTextAlignVertical = v;
  TTextCell& cell = FirstCell();
  switch (v) {
    case _tavTop: cell.VertAlign = vaTop; break;
    case _tavMiddle: cell.VertAlign = vaCenter; break;
    case _tavBottom: cell.VertAlign = vaBottom; break;
    default: break;
  }
  Redraw();
}

// Grows the block but never shrinks it. With CornerRadius 3, b is 10; a caption 60 wide and 12
// high gives MinWidth 64 and MinHeight 14, so a block of 50 by 25 becomes 64 by 25.
void TDgrButtonRound::layout(TextMeasurer& measurer) {
  SelColor = Color;
  const int b = 2 * FCornerRadius + 4;
  MinWidth = std::max(b, WholePixels(GetCaptionWidth(*this, measurer)) + 4);
  if (MinWidth >= Width) Width = MinWidth;
  MinHeight = std::max(b, WholePixels(GetCaptionHeight(*this, measurer)) + 2);
  if (MinHeight >= Height) Height = MinHeight;
  TTextCell& cell = FirstCell();
  // The inset is divided by the size already grown above, and a zero size is skipped because of
  // that division. With radius 3 and a block of 50 by 25, e is 0.6 and f is 0.3, so the frame runs
  // from 1.2,1.2 to 78.8,38.8.
  if (CaptionInCorner(FTextAlign, FTextAlignVertical) && Width != 0 && Height != 0) {
    const double e = FCornerRadius * 0.2, f = FCornerRadius * 0.1;
    cell.CellLeft = e / Width * 100, cell.CellTop = f / Height * 100;
    cell.CellRight = kDesignWidth - e / Width * 100, cell.CellBottom = kDesignHeight - f / Height * 100;
  }
  // Written straight to the cell instead of through SetTextAlign, which would also ask for a
  // redraw. An alignment set directly on the cell is replaced here by the stored one.
  switch (FTextAlign) {
    case _taLeft: cell.Alignment = taLeftJustify; break;
    case _taCenter: cell.Alignment = taCenter; break;
    case _taRight: cell.Alignment = taRightJustify; break;
    default: break;
  }
  switch (FTextAlignVertical) {
    case _tavTop: cell.VertAlign = vaTop; break;
    case _tavMiddle: cell.VertAlign = vaCenter; break;
    case _tavBottom: cell.VertAlign = vaBottom; break;
    default: break;
  }
}

void TDgrButtonRound::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  // A block with a NaN or infinite edge is not drawn at all.
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;
  TDrawerBrush brush = c.Drawer.Brush();
  // Starts from the brush already set in the drawer. A gradient brush passes through unchanged, so
  // the press colour has no effect on it. Otherwise both colours get the same value, and the copy
  // must be put back with SetBrush before the base paints.
  if (brush.Mode != bmGradient) brush.Color = brush.Color2 = PressedLook(*this, c) ? FPressColor : Color;
  c.Drawer.SetBrush(brush);
  TCustomDiagramBlock::PaintShape(c);
}

void TDgrButtonRound::PaintTextCells(TDrawContext& c) {
  const TTextCell* first = FirstCellOrNull();
  // The first cell's font decides for all cells; without a cell the block's own font does.
  if (!IsTrueTypeFont(c.Measurer, first != nullptr ? first->Font : Font)) GDIPlus = 0;
  // The pack lays cells out in 100 by 100 units: the 80 by 40 frames are
  // scaled to them for the drawing and put back.
  std::vector<std::array<double, 4>> frames;
  for (size_t i = 0; i < TextCells.Count(); ++i) {
    TTextCell& cell = *Cell(i);
    frames.push_back({cell.CellLeft, cell.CellTop, cell.CellRight, cell.CellBottom});
    // kDesignWidth is a double, so the factor is 1.25 and not a truncated 1; the vertical one is
    // 2.5. A right edge of 78.8 becomes 98.5, and a bottom edge of 38.8 becomes 97.
    cell.CellLeft *= 100 / kDesignWidth, cell.CellRight *= 100 / kDesignWidth;
    cell.CellTop *= 100 / kDesignHeight, cell.CellBottom *= 100 / kDesignHeight;
  }
  TCustomDiagramBlock::PaintTextCells(c);
  for (size_t i = 0; i < TextCells.Count(); ++i) {
    TTextCell& cell = *Cell(i);
    // Restores the saved numbers instead of dividing back, so repeated painting cannot make the
    // frames drift by rounding. The cells are matched by index, so their number and order must not
    // change during the base call.
    cell.CellLeft = frames[i][0], cell.CellTop = frames[i][1], cell.CellRight = frames[i][2];
    cell.CellBottom = frames[i][3];
  }
  GDIPlus = 1;
}

// The path may hold earlier figures, so it is cleared first. The same radius serves both axes.
void TDgrButtonRound::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  path.Clear();
  path.AddRoundRect(r.Left, r.Top, r.Width(), r.Height(), FCornerRadius, FCornerRadius);
}

}  // namespace qb::widgets
