/*
 * Builds the run-time descriptions of the diagram blocks and their sub-objects, so that properties
 * can be reached by name through member pointers instead of by class-specific code. Each table is
 * built on the first call of its function and then shared; a derived block's table names its
 * parent's and lists just what it adds. The enum and identifier maps supply the names that such
 * properties use for their values, and the class registry turns a class name into a new object.
 * The remaining code copies settings between like objects, holds back redraw requests while a
 * block paints, and computes line and polygon geometry.
 */
#include "designer/diagram/blocks.h"

#include <algorithm>

#include "designer/diagram/diagram.h"
#include "designer/diagram/group_block.h"

namespace qb::diagram {

namespace {

// Keeps the address of the map, not a copy, so the map has to outlive the property. The callers
// pass function-local statics, which last until the program ends.
TPropInfo WithIdents(TPropInfo p, const TIdentMap& idents) {
  p.Idents = &idents;
  return p;
}

// The property stays an Integer; the identifiers only add names for some of its values, so a
// colour without a name is still a valid value.
template <class C>
TPropInfo ColorProp(const std::string& name, TColor C::*f) {
  return WithIdents(MakeProp(name, TPropKind::Integer, f), ColorIdents());
}

// An integer written as one; files of earlier versions hold it as a float.
template <class C>
TPropInfo WholeNumberProp(const std::string& name, int C::*f) {
  TPropInfo p = MakeProp(name, TPropKind::Integer, f);
  p.ReadsWholeFloats = true;
  return p;
}

}  // namespace

// The list carries names and no numbers, so the position of a name has to equal its enumerator's
// value: "psDot" stands at index 2 because psDot is 2. Inserting or reordering an enumerator in
// the header means changing the list in the same way. This goes for the enum tables below as well.
const TEnumInfo& PenStyleInfo() {
  static const TEnumInfo i{"TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
  return i;
}
const TEnumInfo& BrushStyleInfo() {
  static const TEnumInfo i{"TBrushStyle",
                           {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};
  return i;
}
// grNone is the last enumerator, 15, and needs its entry here like the real directions; a new
// direction placed before it shifts its value.
const TEnumInfo& GradientDirectionInfo() {
  static const TEnumInfo i{"TGradientDirection",
                           {"grTopBottom", "grBottomTop", "grLeftRight", "grRightLeft", "grLeftTopRightBottom",
                            "grRightBottomLeftTop", "grRightTopLeftBottom", "grLeftBottomRightTop", "grInOut", "grOutIn",
                            "grHorzInOut", "grHorzOutIn", "grVertInOut", "grVertOutIn", "grRadial", "grNone"}};
  return i;
}
// The prefix bs is shared with the brush styles. Both enums are unscoped in one namespace, so a
// new shape must not reuse a brush style's name.
const TEnumInfo& BlockShapeInfo() {
  static const TEnumInfo i{"TBlockShape", {"bsNoShape", "bsRectangle", "bsRoundRect", "bsEllipse", "bsDiamond", "bsPolygon"}};
  return i;
}
// These name the members of a set rather than single values: Restrictions is an int64_t in which
// several can be present together, and 0 means none.
const TEnumInfo& RestrictionsInfo() {
  static const TEnumInfo i{"TBlockRestrictions", {"crNoMove", "crNoResize", "crNoRotation", "crNoDelete", "crNoSelect",
                                                  "crNoConnect", "crKeepRatio", "crNoEdit"}};
  return i;
}
// The enumerators come from designer/core/font_style.h, so a change of order there has to be
// followed here.
const TEnumInfo& FontStylesInfo() {
  static const TEnumInfo i{"TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return i;
}
// The centre comes last here (taCenter is 2), while in the vertical alignments it is the middle
// value (vaCenter is 1). The two numberings can't be exchanged.
const TEnumInfo& AlignmentInfo() {
  static const TEnumInfo i{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
  return i;
}
const TEnumInfo& VertAlignmentInfo() {
  static const TEnumInfo i{"TVertAlignment", {"vaTop", "vaCenter", "vaBottom"}};
  return i;
}
// Values have red in the low byte, so clMaroon is 0x000080 and clNavy 0x800000, the reverse of the
// usual web order. Literals such as 0xFF000008 don't fit a signed 32-bit integer; the cast gives
// the same negative number as the header's constant, here -16777208, so that comparisons with a
// TColor match.
const TIdentMap& ColorIdents() {
  static const TIdentMap m{{{"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
                            {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
                            {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
                            {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
                            {"clWindowText", int32_t(0xFF000008)}, {"clHighlight", int32_t(0xFF00000D)},
                            {"clBtnFace", int32_t(0xFF00000F)}, {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000}}};
  return m;
}
// crDefault is 0, the value a new block's Cursor starts with; the others are negative. No entry
// has the value -5, so a cursor's number can't be taken from its place in the list.
const TIdentMap& CursorIdents() {
  static const TIdentMap m{{{"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
                            {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9},
                            {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13},
                            {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16}, {"crSQLWait", -17},
                            {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20}, {"crHandPoint", -21},
                            {"crSizeAll", -22}}};
  return m;
}

// ---- sub-objects -----------------------------------------------------------

const TClassInfo& TDiagramPen::StaticClassInfo() {
  static const TClassInfo info{"TDiagramPen", nullptr,
                               {ColorProp("Color", &TDiagramPen::Color), MakeProp("Width", TPropKind::Integer, &TDiagramPen::Width),
                                EnumProp(MakeProp("Style", TPropKind::Enum, &TDiagramPen::Style), PenStyleInfo())}};
  return info;
}
void TDiagramPen::Assign(const TPersistent& source) {
  // The pointer form of dynamic_cast gives null for a source of another class, which then goes to
  // the base version instead of being read as a pen. The other Assign methods follow the same
  // pattern.
  if (auto* s = dynamic_cast<const TDiagramPen*>(&source)) {
    // Copying goes field by field and doesn't use the property table, so a new field has to be
    // added both here and in StaticClassInfo.
    Color = s->Color, Width = s->Width, Style = s->Style;
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TDiagramBrush::StaticClassInfo() {
  static const TClassInfo info{"TDiagramBrush", nullptr,
                               {ColorProp("Color", &TDiagramBrush::Color),
                                EnumProp(MakeProp("Style", TPropKind::Enum, &TDiagramBrush::Style), BrushStyleInfo())}};
  return info;
}
void TDiagramBrush::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TDiagramBrush*>(&source)) {
    Color = s->Color, Style = s->Style;
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TDiagramGradient::StaticClassInfo() {
  static const TClassInfo info{"TDiagramGradient", nullptr,
                               {MakeProp("Visible", TPropKind::Boolean, &TDiagramGradient::Visible),
                                EnumProp(MakeProp("Direction", TPropKind::Enum, &TDiagramGradient::Direction), GradientDirectionInfo()),
                                ColorProp("StartColor", &TDiagramGradient::StartColor), ColorProp("EndColor", &TDiagramGradient::EndColor)}};
  return info;
}
void TDiagramGradient::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TDiagramGradient*>(&source)) {
    Visible = s->Visible, Direction = s->Direction, StartColor = s->StartColor, EndColor = s->EndColor;
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TBlockShadow::StaticClassInfo() {
  // The kind given for a property has to fit its member: the offsets are doubles and so Float,
  // while Transparency is an int and so Integer.
  static const TClassInfo info{"TBlockShadow", nullptr,
                               {MakeProp("Visible", TPropKind::Boolean, &TBlockShadow::Visible),
                                MakeProp("HOffset", TPropKind::Float, &TBlockShadow::HOffset),
                                MakeProp("VOffset", TPropKind::Float, &TBlockShadow::VOffset), ColorProp("Color", &TBlockShadow::Color),
                                MakeProp("Transparency", TPropKind::Integer, &TBlockShadow::Transparency)}};
  return info;
}
void TBlockShadow::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TBlockShadow*>(&source)) {
    Visible = s->Visible, HOffset = s->HOffset, VOffset = s->VOffset, Color = s->Color, Transparency = s->Transparency;
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TDiagramFont::StaticClassInfo() {
  static const TClassInfo info{"TDiagramFont", nullptr,
                               {ColorProp("Color", &TDiagramFont::Color), MakeProp("Name", TPropKind::String, &TDiagramFont::Name),
                                MakeProp("Size", TPropKind::Integer, &TDiagramFont::Size),
                                EnumProp(MakeProp("Style", TPropKind::Set, &TDiagramFont::Style), FontStylesInfo()),
                                [] {
                                  // Made in a lambda called on the spot, because the initializer
                                  // list takes expressions only and the flag must be set on a
                                  // finished TPropInfo.
                                  TPropInfo mark = MakeProp("ControllerFont", TPropKind::Boolean,
                                                            &TDiagramFont::ControllerFont);
                                  // Having a default is what allows an unset mark to stay out of
                                  // the written form.
                                  mark.HasDefault = true;
                                  return mark;
                                }()}};
  return info;
}
void TDiagramFont::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TDiagramFont*>(&source)) {
    Name = s->Name, Size = s->Size, Color = s->Color, Style = s->Style, ControllerFont = s->ControllerFont;
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TTextCell::StaticClassInfo() {
  static const TClassInfo info{"TTextCell", nullptr,
                               {MakeProp("Text", TPropKind::String, &TTextCell::Text), MakeObjectProp("Font", &TTextCell::Font),
                                EnumProp(MakeProp("Alignment", TPropKind::Enum, &TTextCell::Alignment), AlignmentInfo()),
                                EnumProp(MakeProp("VertAlign", TPropKind::Enum, &TTextCell::VertAlign), VertAlignmentInfo()),
                                MakeProp("WordWrap", TPropKind::Boolean, &TTextCell::WordWrap),
                                MakeProp("Clip", TPropKind::Boolean, &TTextCell::Clip),
                                MakeProp("RotateFont", TPropKind::Boolean, &TTextCell::RotateFont),
                                MakeProp("CellLeft", TPropKind::Float, &TTextCell::CellLeft),
                                MakeProp("CellTop", TPropKind::Float, &TTextCell::CellTop),
                                MakeProp("CellRight", TPropKind::Float, &TTextCell::CellRight),
                                MakeProp("CellBottom", TPropKind::Float, &TTextCell::CellBottom)}};
  return info;
}
void TTextCell::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TTextCell*>(&source)) {
    // The font is a sub-object held by value, so its own Assign copies the contents and each cell
    // keeps a separate font; changing one cell's font later leaves the other alone.
    Text = s->Text, Font.Assign(s->Font), Alignment = s->Alignment, VertAlign = s->VertAlign, WordWrap = s->WordWrap;
    Clip = s->Clip, RotateFont = s->RotateFont;
    CellLeft = s->CellLeft, CellTop = s->CellTop, CellRight = s->CellRight, CellBottom = s->CellBottom;
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TDiagramStrings::StaticClassInfo() {
  // The table gives the class name as "TStrings", not the C++ name. The property is called Strings
  // too, which together with the owning block's property of that name makes the doubled
  // "Strings.Strings".
  static const TClassInfo info{"TStrings", nullptr, {MakeProp("Strings", TPropKind::StringList, &TDiagramStrings::Strings)}};
  return info;
}
void TDiagramStrings::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TDiagramStrings*>(&source)) {
    Strings = s->Strings;
    return;
  }
  TPersistent::Assign(source);
}

// ---- blocks ----------------------------------------------------------------

TCustomDiagramBlock::TCustomDiagramBlock() : TextCells([] { return std::make_unique<TTextCell>(); }) {
  // SelBrush has the same type as Brush and would start white; this makes it agree with SelColor's
  // default. The factory handed to TextCells makes its items TTextCell objects, which the casts in
  // AddTextCell and Cell rely on.
  SelBrush.Color = clHighlight;
}

const TClassInfo& TCustomDiagramBlock::StaticClassInfo() {
  static const TClassInfo info = [] {
    using B = TCustomDiagramBlock;
    TClassInfo c{"TCustomDiagramBlock", &TComponent::StaticClassInfo(), {}};
    // A collection is set up by hand: the property gets a function that finds the collection
    // inside a given object.
    TPropInfo cells;
    cells.Name = "TextCells";
    cells.Kind = TPropKind::Collection;
    // The cast is unchecked, so this may be called only with a TCustomDiagramBlock or a class
    // derived from it.
    cells.Items = [](TPersistent& o) { return &static_cast<B&>(o).TextCells; };
    // Handles, RotationStep, GDIPlus and StateMarker have no entry, so code that works through
    // this table doesn't see them. Derived blocks get the entries below through their parent link
    // and must not list them again.
    c.Props = {EnumProp(MakeProp("Restrictions", TPropKind::Set, &B::Restrictions), RestrictionsInfo()),
               MakeProp("Left", TPropKind::Float, &B::Left),
               MakeProp("Top", TPropKind::Float, &B::Top),
               MakeProp("Width", TPropKind::Float, &B::Width),
               MakeProp("Height", TPropKind::Float, &B::Height),
               WholeNumberProp("MinWidth", &B::MinWidth),
               WholeNumberProp("MinHeight", &B::MinHeight),
               MakeProp("Angle", TPropKind::Float, &B::Angle),
               MakeProp("RotationCenterLeft", TPropKind::Float, &B::RotationCenterLeft),
               MakeProp("RotationCenterTop", TPropKind::Float, &B::RotationCenterTop),
               EnumProp(MakeProp("Shape", TPropKind::Enum, &B::Shape), BlockShapeInfo()),
               ColorProp("Color", &B::Color),
               ColorProp("SelColor", &B::SelColor),
               MakeProp("Transparent", TPropKind::Boolean, &B::Transparent),
               MakeProp("Transparency", TPropKind::Integer, &B::Transparency),
               MakeObjectProp("Pen", &B::Pen),
               MakeObjectProp("Brush", &B::Brush),
               MakeObjectProp("SelBrush", &B::SelBrush),
               MakeObjectProp("Gradient", &B::Gradient),
               MakeObjectProp("Shadow", &B::Shadow),
               cells,
               MakeObjectProp("Font", &B::Font),
               MakeProp("DiagramFont", TPropKind::Boolean, &B::DiagramFont),
               MakeProp("Hint", TPropKind::String, &B::Hint),
               MakeProp("ShowHint", TPropKind::Boolean, &B::ShowHint),
               WithIdents(MakeProp("Cursor", TPropKind::Integer, &B::Cursor), CursorIdents()),
               MakeProp("Bitmap", TPropKind::Binary, &B::Bitmap),
               MakeProp("MetaFile", TPropKind::Binary, &B::MetaFile),
               MakeProp("Picture", TPropKind::Binary, &B::Picture),
               MakeProp("StringData", TPropKind::String, &B::StringData),
               MakeProp("Visible", TPropKind::Boolean, &B::Visible),
               MakeProp("Layer", TPropKind::Integer, &B::Layer),
               MakeProp("LayerName", TPropKind::String, &B::LayerName)};
    return c;
  }();
  return info;
}

void TCustomDiagramBlock::layout(TextMeasurer&) {}

void TCustomDiagramBlock::Redraw() {
  // Pending is a flag and not a count, so three requests during one painting lead to a single
  // repaint afterwards.
  if (Painting) {
    Pending = true;
    return;
  }
  // Calling an empty std::function throws, hence the test. Without a handler the request is simply
  // dropped.
  if (OnRedraw) OnRedraw(*this);
}

void TCustomDiagramBlock::EndPaint() {
  // Painting must be cleared first, or the Redraw below would only store the request again. It is
  // a plain flag without a depth, so BeginPaint and EndPaint pairs don't nest.
  Painting = false;
  if (Pending) {
    // Cleared before the call because the handler may paint the block at once: with the flag still
    // set, the inner EndPaint would find the old request and repaint again and again. A new
    // request made meanwhile is also kept.
    Pending = false;
    Redraw();
  }
}

const TClassInfo& TTextBlock::StaticClassInfo() {
  // The block's property is "VertAlignment", while a text cell's is "VertAlign"; both use the same
  // value names.
  static const TClassInfo info{"TTextBlock", &TCustomDiagramBlock::StaticClassInfo(),
                               {MakeObjectProp("Strings", &TTextBlock::Strings),
                                EnumProp(MakeProp("Alignment", TPropKind::Enum, &TTextBlock::Alignment), AlignmentInfo()),
                                EnumProp(MakeProp("VertAlignment", TPropKind::Enum, &TTextBlock::VertAlignment), VertAlignmentInfo()),
                                MakeProp("WordWrap", TPropKind::Boolean, &TTextBlock::WordWrap),
                                MakeProp("ClipText", TPropKind::Boolean, &TTextBlock::ClipText)}};
  return info;
}

const TClassInfo& TDiagramLine::StaticClassInfo() {
  // The end points are kept besides the inherited Left, Top, Width and Height because the
  // rectangle alone can't tell which corner is the source.
  static const TClassInfo info{"TDiagramLine", &TCustomDiagramBlock::StaticClassInfo(),
                               {MakeProp("SourceLeft", TPropKind::Float, &TDiagramLine::SourceLeft),
                                MakeProp("SourceTop", TPropKind::Float, &TDiagramLine::SourceTop),
                                MakeProp("TargetLeft", TPropKind::Float, &TDiagramLine::TargetLeft),
                                MakeProp("TargetTop", TPropKind::Float, &TDiagramLine::TargetTop)}};
  return info;
}

void TDiagramLine::SetPoints(double x1, double y1, double x2, double y2) {
  SourceLeft = x1, SourceTop = y1, TargetLeft = x2, TargetTop = y2;
  // The box is the smallest one around both ends, whichever way the line runs: from (50, 10) to
  // (20, 40) it gets Left 20, Top 10, Width 30 and Height 30. A vertical line has Width 0.
  Left = std::min(x1, x2), Top = std::min(y1, y2);
  // Uses the Left and Top just computed, so this has to follow them.
  Width = std::max(x1, x2) - Left, Height = std::max(y1, y2) - Top;
  // Comes last so that a handler called right away sees the new ends and the new box together.
  Redraw();
}

const TClassInfo& TFlowchartBlock::StaticClassInfo() {
  static const TClassInfo info{"TFlowchartBlock", &TCustomDiagramBlock::StaticClassInfo(),
                               {MakeProp("ShapePoints", TPropKind::FloatList, &TFlowchartBlock::ShapePoints)}};
  return info;
}

// Scales percentages to the block's present position and size; Angle isn't applied. With Left 10,
// Top 20, Width 200 and Height 50, the list 50, 0, 100, 100 gives the points (110, 20) and (210,
// 70).
std::vector<TFlowchartBlock::TPoint> TFlowchartBlock::OutlinePoints() const {
  std::vector<TPoint> out;
  // Testing i + 1 avoids a subtraction from an unsigned size, which would wrap for an empty list.
  // It also drops a last x without a y: five values give two points, and an empty list gives none.
  for (size_t i = 0; i + 1 < ShapePoints.size(); i += 2)
    out.push_back({Left + Width * ShapePoints[i] / 100.0, Top + Height * ShapePoints[i + 1] / 100.0});
  return out;
}

const TClassInfo& TUMLStateBlock::StaticClassInfo() {
  // Adds these two properties and no painting step of its own, so the block is drawn by the
  // inherited ones.
  static const TClassInfo info{"TUMLStateBlock", &TCustomDiagramBlock::StaticClassInfo(),
                               {MakeProp("StateName", TPropKind::String, &TUMLStateBlock::StateName),
                                MakeProp("HeaderHeight", TPropKind::Float, &TUMLStateBlock::HeaderHeight)}};
  return info;
}

TClassRegistry& ClassRegistry() {
  // Filled on first use, so no other static object can meet it half built.
  static TClassRegistry registry = [] {
    TClassRegistry r;
    // The text has to match the name in the class's own table, or an object stored under that name
    // would not find its factory. Pens, fonts, cells and the like are absent because their owners
    // create them, as members or through the collection's factory.
    r.Register("TCustomDiagramBlock", [] { return std::make_unique<TCustomDiagramBlock>(); });
    r.Register("TTextBlock", [] { return std::make_unique<TTextBlock>(); });
    r.Register("TDiagramLine", [] { return std::make_unique<TDiagramLine>(); });
    r.Register("TFlowchartBlock", [] { return std::make_unique<TFlowchartBlock>(); });
    r.Register("TUMLStateBlock", [] { return std::make_unique<TUMLStateBlock>(); });
    r.Register("TGroupBlock", [] { return std::make_unique<TGroupBlock>(); });
    r.Register("TatDiagram", [] { return std::make_unique<TatDiagram>(); });
    return r;
  }();
  return registry;
}

}  // namespace qb::diagram
