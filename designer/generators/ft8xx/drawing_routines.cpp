// The drawing routines of the FT8xx BASIC generator: one routine per
// widget type in use ("Draw" + the type's short name), drawing one object
// from its record through the chip's display library.
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

namespace {

// The locals a routine declares, one line each.
const std::vector<S> kOptionsLocals = {"dim drawOptions as longword"};
// AddCaptionLayout writes assignments to these two names, so a routine whose body is AddButtonBody
// has to be given this list. Rename them in both places or the generated code refers to undeclared
// variables.
const std::vector<S> kTextSizeLocals = {"dim textWidth  as integer", "dim textHeight as integer"};
// AddCheckBoxBody assigns these by name. rectLeft and rectTop hold the corner of the square, and
// checkOffset is how far the tick stays inside it.
const std::vector<S> kCheckBoxLocals = {"dim textHeight as byte", "dim textLeft as word",  "dim textTop as word",
                                        "dim rectLeft as word",   "dim rectTop as word",   "dim checkOffset as word"};
// Names used by AddRadioButtonBody: one centre serves both the ring and the inner dot, so there
// are two radii but a single pair of centre coordinates.
const std::vector<S> kRadioLocals = {"dim textHeight as byte",   "dim textLeft as word",     "dim textTop as word",
                                     "dim cCenterLeft as word",  "dim cCenterTop as word",   "dim cOuterRadius as word",
                                     "dim cInnerRadius as word"};
// RECTWIDTH and RECTSPACING shape the segmented bar: blocks 8 pixels wide with 2 between them, so
// a new block starts every 10 pixels. cntPos must stay signed, because the loop that counts it
// down ends by passing below zero.
const std::vector<S> kProgressLocals = {"dim relPos as integer", "dim cntPos as integer",  "dim offset as word",
                                        "dim text   as TRect",   "dim rect   as TRect",    "dim str    as char[10]",
                                        "const RECTWIDTH   = 8", "const RECTSPACING = 2"};

}  // namespace

// The routine heading and the bodies take the parameter name from here, so the "^." accesses in a
// body match the declared parameter.
S TCodeGeneratorFT800_Basic::DrawParameterName(int type) { return "A" + ObjTypeShortName(type); }

// Accepts 1 to 44 without 19, 20 and 24. AddDrawnTypesHandlerTable filters by this test, so a type
// whose routine is added or dropped must be changed here too, or the table and the routines no
// longer agree.
bool TCodeGeneratorFT800_Basic::HasDrawRoutine(int type) {
  return type >= 1 && type <= 44 && type != 19 && type != 20 && type != 24;
}

// Narrows the member UsedTypes to the types that have a draw routine for the length of one
// AddDrawHandlerTable call, then puts the full set back. With types 1, 19 and 45 in use, the table
// is built while the set holds just 1.
void TCodeGeneratorFT800_Basic::AddDrawnTypesHandlerTable(TStringList& lines, uint8_t language, bool external) {
  const TObjTypeSet used = UsedTypes;
  TObjTypeSet drawn;
  // The loop may run past the highest drawable type, since HasDrawRoutine rejects everything above
  // 44.
  for (int t = 1; t < 48; ++t)
    if (used.Has(t) && HasDrawRoutine(t)) drawn.Include(t);
  UsedTypes = drawn;
  AddDrawHandlerTable(lines, language, external);
  // Without this the generation steps that follow would work with the narrowed set and lose the
  // types that are used but not drawn.
  UsedTypes = used;
}

// Writes a blank line and the heading at indent level 0. h1 is the text between routine name and
// parameter, h2 what follows the record type name, so "(dim " with "Ptr)" makes the parameter a
// pointer to the record.
void TCodeGeneratorFT800_Basic::AddRoutineHead(TStringList& l, int type, const S& h1, const S& h2) {
  SetIndentLevel(0);
  l.emplace_back();
  // Type 34 alone gets a function heading, so its body has to set Result; all other types become
  // procedures.
  const bool function = type == 34;
  AddLine(&l, S(function ? "sub function Draw" : "sub procedure Draw") + ObjTypeShortName(type) + h1 +
                  DrawParameterName(type) + " as " + ObjTypeRecordName(type) + h2);
}

// Common frame of a draw routine: heading, locals, a visibility test, the body inside it, and the
// closing lines. The body is a member function that appends its statements at the current indent
// level and should return at that same level, because the Outdent after it closes the visibility
// block.
void TCodeGeneratorFT800_Basic::AddDrawRoutine(TStringList& l, int type, const S& h1, const S& h2,
                                               const std::vector<S>& locals,
                                               void (TCodeGeneratorFT800_Basic::*body)(TStringList&, const S&, int)) {
  const S p = DrawParameterName(type);
  AddRoutineHead(l, type, h1, h2);
  Indent();
  // An empty list leaves out the blank line as well, so the visibility test follows the heading
  // directly.
  if (!locals.empty()) {
    for (const S& local : locals) AddLine(&l, local);
    AddLine(&l, "");
  }
  // Everything the body writes, the touch tag included, runs only for a visible object.
  AddLine(&l, "if (" + p + "^.Visible) then");
  Indent();
  (this->*body)(l, p, type);
  Outdent();
  AddLine(&l, "end if");
  // Sets the level outright instead of stepping back, so "end sub" stands at the margin and the
  // next routine starts from a known level.
  SetIndentLevel(0);
  AddLine(&l, "end sub");
}

// ---- the routine generators -------------------------------------------------------------------

void TCodeGeneratorFT800_Basic::AddDrawButton(TStringList& l, bool constant) {
  // Where a widget has a constant form, its type number is one above the plain form, here 1 and 2.
  // Both share a body, which adapts through the type passed to it.
  AddDrawRoutine(l, constant ? 2 : 1, "(dim ", "Ptr)", kTextSizeLocals, &TCodeGeneratorFT800_Basic::AddButtonBody);
}
void TCodeGeneratorFT800_Basic::AddDrawButtonRound(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 4 : 3, "( dim ", "Ptr)", kTextSizeLocals, &TCodeGeneratorFT800_Basic::AddButtonBody);
}
void TCodeGeneratorFT800_Basic::AddDrawLabel(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 6 : 5, "( dim ", "Ptr)", {}, &TCodeGeneratorFT800_Basic::AddLabelBody);
}
void TCodeGeneratorFT800_Basic::AddDrawCircle(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 10 : 9, "( dim ", "Ptr)", {}, &TCodeGeneratorFT800_Basic::AddCircleBody);
}
void TCodeGeneratorFT800_Basic::AddDrawCircleButton(TStringList& l, bool constant) {
  // Shares AddButtonBody with the rectangular buttons; the choice between circle and box is made
  // there from the type.
  AddDrawRoutine(l, constant ? 12 : 11, "( dim ", "Ptr)", kTextSizeLocals, &TCodeGeneratorFT800_Basic::AddButtonBody);
}
void TCodeGeneratorFT800_Basic::AddDrawBox(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 14 : 13, "( dim ", "Ptr)", {}, &TCodeGeneratorFT800_Basic::AddBoxBody);
}
void TCodeGeneratorFT800_Basic::AddDrawBoxRound(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 16 : 15, "( dim ", "Ptr)", {}, &TCodeGeneratorFT800_Basic::AddBoxBody);
}
void TCodeGeneratorFT800_Basic::AddDrawLine(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 18 : 17, "( dim ", "Ptr)", {}, &TCodeGeneratorFT800_Basic::AddLineBody);
}
void TCodeGeneratorFT800_Basic::AddDrawCheckBox(TStringList& l) {
  AddDrawRoutine(l, 21, "(dim ", "Ptr)", kCheckBoxLocals, &TCodeGeneratorFT800_Basic::AddCheckBoxBody);
}
void TCodeGeneratorFT800_Basic::AddDrawRadioButton(TStringList& l) {
  AddDrawRoutine(l, 22, "( dim ", "Ptr)", kRadioLocals, &TCodeGeneratorFT800_Basic::AddRadioButtonBody);
}
void TCodeGeneratorFT800_Basic::AddDrawProgressBar(TStringList& l) {
  AddDrawRoutine(l, 23, "(dim ", "Ptr) ", kProgressLocals, &TCodeGeneratorFT800_Basic::AddProgressBarBody);
}
// There is one clock type, 25, so the flag has no name and no effect. The gauge, dial and
// EveProgressBar generators below treat theirs the same way.
void TCodeGeneratorFT800_Basic::AddDrawEveClock(TStringList& l, bool) {
  AddDrawRoutine(l, 25, "(dim ", "Ptr)", kOptionsLocals, &TCodeGeneratorFT800_Basic::AddEveClockBody);
}
void TCodeGeneratorFT800_Basic::AddDrawEveGauge(TStringList& l, bool) {
  AddDrawRoutine(l, 26, "(dim ", "Ptr)", kOptionsLocals, &TCodeGeneratorFT800_Basic::AddEveGaugeBody);
}
void TCodeGeneratorFT800_Basic::AddDrawEveDial(TStringList& l, bool) {
  AddDrawRoutine(l, 27, "( dim ", "Ptr)", kOptionsLocals, &TCodeGeneratorFT800_Basic::AddEveDialBody);
}
// The pair is 28 and 29, so the constant form is the odd number here, unlike the other pairs. Do
// not derive it from parity.
void TCodeGeneratorFT800_Basic::AddDrawEveKeys(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 29 : 28, "( dim ", "Ptr)", kOptionsLocals, &TCodeGeneratorFT800_Basic::AddEveKeysBody);
}
void TCodeGeneratorFT800_Basic::AddDrawEveProgressBar(TStringList& l, bool) {
  AddDrawRoutine(l, 30, "( dim ", "Ptr)", kOptionsLocals, &TCodeGeneratorFT800_Basic::AddEveProgressBarBody);
}
void TCodeGeneratorFT800_Basic::AddDrawEveButton(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 38 : 37, "(dim ", "Ptr) ", kOptionsLocals, &TCodeGeneratorFT800_Basic::AddEveButtonBody);
}
// Needs no locals, because AddEveGradientBody does not go through AddObjectDrawingOptions.
void TCodeGeneratorFT800_Basic::AddDrawEveGradient(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 40 : 39, "( dim ", "Ptr)", {}, &TCodeGeneratorFT800_Basic::AddEveGradientBody);
}
void TCodeGeneratorFT800_Basic::AddDrawEveText(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 42 : 41, "(dim ", "Ptr)", kOptionsLocals, &TCodeGeneratorFT800_Basic::AddEveTextBody);
}
void TCodeGeneratorFT800_Basic::AddDrawEveNumber(TStringList& l, bool constant) {
  AddDrawRoutine(l, constant ? 44 : 43, "( dim ", "Ptr) ", kOptionsLocals, &TCodeGeneratorFT800_Basic::AddEveNumberBody);
}

// Builds its own frame instead of calling AddDrawRoutine, because the local types carry the chip
// name, which is known only at generation time, and the declarations are grouped under a single
// "dim" line.
void TCodeGeneratorFT800_Basic::AddDrawImage(TStringList& l, bool constant) {
  const int type = constant ? 8 : 7;
  const S p = DrawParameterName(type);
  AddRoutineHead(l, type, "( dim ", "Ptr)");
  AddLine(&l, "dim");
  Indent();
  // The plain literals are wrapped in S so that all elements of the braced list have one type; a
  // mix of strings and literals would not compile.
  for (const S& local : {"bmpCfg as T" + FTChipName + "BmpConfig", "currRect as T" + FTChipName + "Rect",
                         "rotationCenter as T" + FTChipName + "Point", S("format_ as byte"),
                         S("width, height as word")})
    AddLine(&l, local);
  l.emplace_back();
  AddLine(&l, "if (" + p + "^.Visible) then");
  Indent();
  AddImageBody(l, p, type);
  Outdent();
  AddLine(&l, "end if");
  SetIndentLevel(0);
  AddLine(&l, "end sub");
}

// ---- bodies -------------------------------------------------------------------------------------

void TCodeGeneratorFT800_Basic::AddBlocks(TStringList& l, std::initializer_list<std::function<void()>> blocks) {
  // Runs the blocks in order with one blank line between neighbours, so four blocks give three
  // blank lines. A block that appends nothing still gets its separator. The blocks run before this
  // call returns, which is why callers may capture their arguments by reference.
  bool first = true;
  for (const auto& block : blocks) {
    if (!first) l.emplace_back();
    block();
    first = false;
  }
}

// Serves boxes and, through AddButtonBody, rectangular buttons. Brush, pen and tag come before the
// shape because they are drawing state that applies to what is drawn after them.
void TCodeGeneratorFT800_Basic::AddBoxBody(TStringList& l, const S& p, int type) {
  // Types 1, 2, 13 and 14 are the square-cornered button and box in both forms. The rounded ones,
  // 3, 4, 15 and 16, fall to the single-colour brush.
  const bool gradient = type == 1 || type == 2 || type == 13 || type == 14;
  AddBlocks(l, {[&] {
               if (gradient)
                 AddObjectBrushGradient(l, p, type);
               else
                 AddObjectBrushSingle(l, p, type);
             },
             [&] { AddObjectPen(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectBox(l, p, type); }});
}

// Like AddBoxBody but without a gradient choice: circles and circle buttons get the single-colour
// brush.
void TCodeGeneratorFT800_Basic::AddCircleBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectBrushSingle(l, p, type); }, [&] { AddObjectPen(l, p, type); },
             [&] { AddObjectTag(l, p, type); }, [&] { AddObjectCircle(l, p, type); }});
}

// Draws the shape first and the caption over it. The shape and the caption geometry are both
// chosen by HasCircularPressArea, so text is placed for the outline that was actually drawn.
void TCodeGeneratorFT800_Basic::AddButtonBody(TStringList& l, const S& p, int type) {
  if (HasCircularPressArea(type))
    AddCircleBody(l, p, type);
  else
    AddBoxBody(l, p, type);
  AddCaptionLayout(l, p, type);
}

// Emits code that measures the caption and places it by TextAlign. The alignment is tested at run
// time in nested ifs, so the three positions are all generated; a value that is none of the three
// draws no caption.
void TCodeGeneratorFT800_Basic::AddCaptionLayout(TStringList& l, const S& p, int type) {
  const S cs = ConstSuffix(type);
  const bool circle = HasCircularPressArea(type);
  // Centres the text vertically. For a box with Top 20, Height 30 and text height 16 this is
  // 20+(30-16) div 2 = 27. A circle has no Height field in use here, so its middle is Top+Radius.
  const S y = circle ? p + "^.Top+" + p + "^.Radius-textHeight div 2" : p + "^.Top+(" + p + "^.Height-textHeight) div 2";
  // Left-aligned text starts one pixel inside the pen: Left_ 10 with Pen_Width 2 gives 13.
  const S left = circle ? p + "^.Left_+" + p + "^.Pen_Width+1" : p + "^.Left_+(" + p + "^.Pen_Width)+1";
  // With Left_ 10, Width 100 and text width 40 the caption starts at 40. For a circle Left_ is the
  // left edge, not the centre, so Radius is added first; a radius of 50 gives the same 40.
  const S centre =
      circle ? p + "^.Left_+" + p + "^.Radius-textWidth div 2" : p + "^.Left_+(" + p + "^.Width-textWidth) div 2";
  // Ends the text one pixel short of the right edge: 10+100-40-1 = 69. The circle uses Radius*2 as
  // its width. The pen width is not taken off on this side.
  const S right = circle ? p + "^.Left_+" + p + "^.Radius*2-textWidth-1" : p + "^.Left_+" + p + "^.Width-textWidth-1";
  const S caption = p + "^.Caption";
  // The font must be selected before the two measuring calls below, since they measure with the
  // current font.
  AddObjectFont(l, p, type);
  AddLine(&l, "");
  AddLine(&l, "textWidth  = " + FTChipName + "_Canvas_TextWidth" + cs + "(" + caption + ")");
  AddLine(&l, "textHeight = " + FTChipName + "_Canvas_TextHeight()");
  // Remembered so that the level can be restored after the nested ifs; the caller's Outdent counts
  // on getting back the level it entered with.
  const int level = IndentLevel;
  AddLine(&l, "if (" + p + "^.TextAlign = taLeft) then");
  Indent();
  AddScreenTextPos(l, cs, left, y, caption);
  Outdent();
  AddLine(&l, "else");
  Indent();
  AddLine(&l, "if (" + p + "^.TextAlign = taCenter) then");
  Indent();
  AddScreenTextPos(l, cs, centre, y, caption);
  Outdent();
  AddLine(&l, "else");
  Indent();
  AddLine(&l, "if (" + p + "^.TextAlign = taRight) then");
  Indent();
  AddScreenTextPos(l, cs, right, y, caption);
  Outdent();
  AddLine(&l, "end if");
  Outdent();
  AddLine(&l, "end if");
  Outdent();
  AddLine(&l, "end if");
  SetIndentLevel(level);
}

// Text only, so no brush or pen is set; the font comes first because the text is drawn with it.
void TCodeGeneratorFT800_Basic::AddLabelBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectFont(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectTextPos(l, p, type); }});
}

// A line has no area to fill, so there is a pen but no brush.
void TCodeGeneratorFT800_Basic::AddLineBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectPen(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectLine(l, p, type); }});
}

// The picture is set up at its own size, transformed in fine units, then set up again at the size
// of the transformed rectangle and drawn. A JPEG picture gets its tag but is not drawn by this
// code.
void TCodeGeneratorFT800_Basic::AddImageBody(TStringList& l, const S& p, int type) {
  const S& c = FTChipName;
  // Emitted twice: once with the size read from the picture, and again after bmpCfg.Size has been
  // replaced by the transformed size.
  const S bitmap = c + "_Canvas_Bitmap(0, @bmpCfg, " + p + "^.Blend_Color, " + p + "^.Opacity)";
  AddObjectTag(l, p, type);
  l.emplace_back();
  AddLine(&l, "if (" + p + "^.Picture_Type <> _" + c + "_BITMAP_FORMAT_JPEG) then");
  Indent();
  AddLine(&l, c + "_Canvas_BmpGetInfo" + ExtSuffix() + "(" + p + "^.Picture_Name, @format_, @width, @height)");
  AddLine(&l, c + "_Canvas_BmpParamsToCfg(" + p + "^.Source, width, height, format_, @bmpCfg)");
  AddLine(&l, bitmap);
  // From here coordinates are 12.4 fixed point, with 16 steps per pixel, so that rotation and
  // scaling keep fractions; 10 pixels become 160. This is why positions and sizes pass through
  // IntTo12p4.
  AddLine(&l, c + "_Canvas_PixelFormat12p4()");
  AddLine(&l, c + "_Canvas_CurrRectSet(" + c + "_Canvas_IntTo12p4(" + p + "^.Left_), " + c + "_Canvas_IntTo12p4(" + p +
                  "^.Top), " + c + "_Canvas_IntTo12p4(width), " + c + "_Canvas_IntTo12p4(height))");
  // Starts from the identity so that the rotation and scale do not build on an earlier transform.
  AddLine(&l, c + "_Canvas_Transform_Identity()");
  AddLine(&l, "rotationCenter.X = " + c + "_Canvas_IntTo12p4(" + p + "^.RotationCenterLeft)");
  AddLine(&l, "rotationCenter.Y = " + c + "_Canvas_IntTo12p4(" + p + "^.RotationCenterTop)");
  // The scale factors are passed as 16.16 fixed point: a ScaleX of 1.5 becomes 98304, and 1
  // becomes 65536.
  AddLine(&l, c + "_Canvas_Transform_RotateAndScale(" + p + "^.RotationAngle, @rotationCenter, " + p +
                  "^.ScaleX * 65536, " + p + "^.ScaleY * 65536)");
  AddLine(&l, c + "_Canvas_Transform_Set()");
  // Reads back the rectangle after the transform. Its size goes into bmpCfg, converted to whole
  // pixels, while its position goes to the draw call still in 12.4 units, so the pixel format may
  // not be switched back before that.
  AddLine(&l, c + "_Canvas_CurrRectGet(@currRect.Left_, @currRect.Top, @currRect.Width, @currRect.Height)");
  l.emplace_back();
  AddLine(&l, "bmpCfg.Size.Width  = " + c + "_Canvas_12p4ToInt(currRect.Width)");
  AddLine(&l, "bmpCfg.Size.Height = " + c + "_Canvas_12p4ToInt(currRect.Height)");
  AddLine(&l, bitmap);
  AddLine(&l, c + "_Screen_Bitmap(currRect.Left_, currRect.Top)");
  // Transform and pixel format are state that outlives this object. Without these three lines the
  // next object would be drawn rotated or with its coordinates read as sixteenths of a pixel.
  AddLine(&l, c + "_Canvas_Transform_Identity()");
  AddLine(&l, c + "_Canvas_Transform_Set()");
  AddLine(&l, c + "_Canvas_PixelFormatInt()");
  Outdent();
  AddLine(&l, "end if");
}

// Draws a square with sides of Height, an optional tick in it and the caption beside it. TextAlign
// decides which side the square is on: left of the caption for taLeft, at the right edge for
// taRight.
void TCodeGeneratorFT800_Basic::AddCheckBoxBody(TStringList& l, const S& p, int type) {
  AddObjectBrushSingle(l, p, type);
  l.emplace_back();
  AddObjectPen(l, p, type);
  l.emplace_back();
  AddObjectFont(l, p, type);
  l.emplace_back();
  AddObjectTag(l, p, type);
  l.emplace_back();
  // Comes after the font block, as the height depends on the selected font.
  AddLine(&l, "textHeight  = " + FTChipName + "_Canvas_TextHeight()");
  AddLine(&l, "textTop     = " + p + "^.Top+(" + p + "^.Height-textHeight) div 2");
  AddLine(&l, "rectTop     = " + p + "^.Top");
  AddLine(&l, "checkOffset = " + p + "^.Height div 5");
  l.emplace_back();
  // The caption starts 4 pixels after the square. With Left_ 10, Width 120 and Height 20, left
  // alignment puts the square at 10 and the text at 34; right alignment puts the text at 10 and
  // the square at 110.
  const S textLeftLeft = "textLeft = " + p + "^.Left_+" + p + "^.Height+4", rectLeftLeft = "rectLeft = " + p + "^.Left_";
  AddLine(&l, "if (" + p + "^.TextAlign = taLeft) then");
  Indent();
  AddLine(&l, textLeftLeft);
  AddLine(&l, rectLeftLeft);
  Outdent();
  AddLine(&l, "else");
  Indent();
  AddLine(&l, "  if (" + p + "^.TextAlign = taRight) then");
  Indent();
  AddLine(&l, "textLeft = " + p + "^.Left_");
  AddLine(&l, "rectLeft = " + p + "^.Left_+" + p + "^.Width-" + p + "^.Height");
  Outdent();
  // Any other alignment is placed as the left one, so that the box and
  // the caption are never drawn at unset coordinates.
  AddLine(&l, "else");
  Indent();
  AddLine(&l, textLeftLeft);
  AddLine(&l, rectLeftLeft);
  Outdent();
  AddLine(&l, "end if");
  Outdent();
  AddLine(&l, "end if");
  l.emplace_back();
  // The far corner is inclusive, hence the -1: a square of 20 pixels starting at 10 ends at 29.
  AddScreenBoxRound(l, "rectLeft", "rectTop", "rectLeft+" + p + "^.Height-1", "rectTop+" + p + "^.Height-1",
                    p + "^.Corner_Radius");
  AddLine(&l, "if (" + p + "^.Checked) then");
  Indent();
  // Replaces the outline pen with one scaled to the square, 2 pixels for a height of 20. It must
  // follow the square, or the outline would get this width too.
  AddPen(l, p + "^.Height div 8", p + "^.Pen_Color", p + "^.Opacity");
  // First stroke of the tick, down to the lower middle. For Height 20, checkOffset 4 and a square
  // at 10,0 it runs from 15,10 to 20,15.
  AddScreenLine(l, "rectLeft+checkOffset+1", "rectTop+" + p + "^.Height div 2", "rectLeft+" + p + "^.Height div 2",
                "rectTop+" + p + "^.Height-checkOffset-1");
  // Second stroke, starting exactly where the first ended so the tick has no gap: from 20,15 up to
  // 25,5 in the same example.
  AddScreenLine(l, "rectLeft+" + p + "^.Height div 2", "rectTop+" + p + "^.Height-checkOffset-1",
                "rectLeft+" + p + "^.Height-checkOffset-1", "rectTop+checkOffset+1");
  Outdent();
  AddLine(&l, "end if");
  l.emplace_back();
  AddScreenTextPos(l, ConstSuffix(type), "textLeft", "textTop", p + "^.Caption");
}

// Follows the layout of the check box, with a circle of diameter Height in place of the square and
// a smaller filled circle in place of the tick.
void TCodeGeneratorFT800_Basic::AddRadioButtonBody(TStringList& l, const S& p, int type) {
  AddObjectBrushSingleByFields(l, p, "Press_Color", "Background_Color", type);
  l.emplace_back();
  AddObjectPen(l, p, type);
  l.emplace_back();
  AddObjectFont(l, p, type);
  l.emplace_back();
  AddObjectTag(l, p, type);
  l.emplace_back();
  AddLine(&l, "textHeight    = " + FTChipName + "_Canvas_TextHeight()");
  AddLine(&l, "textTop       = " + p + "^.Top+(" + p + "^.Height-textHeight) div 2");
  // These lines must keep their order, because the centre is computed from cOuterRadius. A height
  // of 20 gives an outer radius of 10 and an inner one of 10-4 = 6.
  AddLine(&l, "cOuterRadius  = " + p + "^.Height div 2");
  AddLine(&l, "cInnerRadius  = " + p + "^.Height div 2-" + p + "^.Height div 5");
  AddLine(&l, "cCenterTop    = " + p + "^.Top+cOuterRadius");
  l.emplace_back();
  // Positions are those of a centre, not a corner. With Left_ 10, Width 120 and Height 20 the
  // centre is at 20 for left alignment and at 120 for right alignment.
  const S textLeftLeft = "textLeft     = " + p + "^.Left_+" + p + "^.Height+4",
          centreLeft = "cCenterLeft  = " + p + "^.Left_+cOuterRadius";
  AddLine(&l, "if (" + p + "^.TextAlign = taLeft) then");
  Indent();
  AddLine(&l, textLeftLeft);
  AddLine(&l, centreLeft);
  Outdent();
  AddLine(&l, "else");
  Indent();
  AddLine(&l, "if (" + p + "^.TextAlign = taRight) then");
  Indent();
  AddLine(&l, "textLeft     = " + p + "^.Left_");
  AddLine(&l, "cCenterLeft  = " + p + "^.Left_+" + p + "^.Width-cOuterRadius");
  Outdent();
  // Any other alignment is placed as the left one.
  AddLine(&l, "else");
  Indent();
  AddLine(&l, textLeftLeft);
  AddLine(&l, centreLeft);
  Outdent();
  AddLine(&l, "end if");
  Outdent();
  AddLine(&l, "end if");
  l.emplace_back();
  AddScreenCircle(l, "cCenterLeft", "cCenterTop", "cOuterRadius");
  AddLine(&l, "if (" + p + "^.Checked) then");
  Indent();
  // The brush changes to the object's Color after the outer circle has been drawn, so the inner
  // circle stands out and covers its middle.
  AddBrushSingleColor(l, SolidStyle(), p + "^.Color", p + "^.Opacity");
  AddScreenCircle(l, "cCenterLeft", "cCenterTop", "cInnerRadius");
  Outdent();
  AddLine(&l, "end if");
  l.emplace_back();
  AddScreenTextPos(l, ConstSuffix(type), "textLeft", "textTop", p + "^.Caption");
}

// Draws the background box, then the filled part in proportion to Position, then the optional text
// on top. relPos holds the percentage and is used both for the width of the bar and for the
// percentage text.
void TCodeGeneratorFT800_Basic::AddProgressBarBody(TStringList& l, const S& p, int type) {
  // Emits one filled rectangle from the generated variable rect. The smooth bar and the segments
  // share it, so rect must be complete before each use.
  const auto bar = [&] {
    AddScreenRectangleRound(l, "rect.Left_", "rect.Top", "rect.Left_+rect.Width-1", "rect.Top+rect.Height-1", "1");
  };
  AddBrushSingleColor(l, SolidStyle(), p + "^.Background_Color", p + "^.Opacity");
  l.emplace_back();
  AddObjectPen(l, p, type);
  l.emplace_back();
  AddObjectTag(l, p, type);
  l.emplace_back();
  AddScreenBoxRound(l, p + "^.Left_", p + "^.Top", p + "^.Left_+" + p + "^.Width-1", p + "^.Top+" + p + "^.Height-1",
                    p + "^.Corner_Radius");
  l.emplace_back();
  // A bar whose range is empty stands at its minimum: no division by 0.
  AddLine(&l, "if (" + p + "^.Max = " + p + "^.Min) then");
  Indent();
  AddLine(&l, "relPos = 0");
  Outdent();
  AddLine(&l, "else");
  Indent();
  // The difference is widened to longint before the multiplication, as 500*100 = 50000 already
  // exceeds a 16-bit integer. Min 0, Max 200 and Position 50 give 25.
  AddLine(&l, "relPos = (longint(" + p + "^.Position-" + p + "^.Min)*100) div (" + p + "^.Max-" + p + "^.Min)");
  Outdent();
  AddLine(&l, "end if");
  // A position beyond Max fills the bar and no more, and the percentage text then shows 100. With
  // relPos at 0 or below, the next test skips the bar altogether.
  AddLine(&l, "if (relPos > 100) then");
  Indent();
  AddLine(&l, "relPos = 100");
  Outdent();
  AddLine(&l, "end if");
  AddLine(&l, "if (relPos > 0) then");
  Indent();
  AddBrushSingleColor(l, SolidStyle(), p + "^.Color", p + "^.Opacity");
  l.emplace_back();
  // Half the pen width rounded up, so that the filling does not cover the inner half of the
  // outline: a pen of 3 gives 2, a pen of 2 gives 1.
  AddLine(&l, "offset = " + p + "^.Pen_Width div 2");
  AddLine(&l, "if (" + p + "^.Pen_Width mod 2) then");
  Indent();
  AddLine(&l, "inc(offset)");
  Outdent();
  AddLine(&l, "end if");
  l.emplace_back();
  // The filling starts beyond the rounded corner as well as the pen, so its nearly square ends do
  // not stick out of the box.
  AddLine(&l, "rect.Left_   = " + p + "^.Left_+" + p + "^.Corner_Radius+offset");
  AddLine(&l, "rect.Top    = " + p + "^.Top+offset");
  AddLine(&l, "rect.Height = " + p + "^.Height-2*offset");
  l.emplace_back();
  // Takes the percentage of the width left between both corners and outlines. Width 200,
  // Corner_Radius 3 and offset 1 leave 192 pixels, so 25 percent fills 48.
  AddLine(&l, "rect.Width  = longint(relPos*(" + p + "^.Width-2*(" + p + "^.Corner_Radius+offset))) div 100");
  l.emplace_back();
  AddLine(&l, "if (" + p + "^.Smooth) then");
  Indent();
  bar();
  Outdent();
  AddLine(&l, "else ");
  Indent();
  // cntPos takes over the remaining length before rect.Width is reused as the width of a single
  // block; swapping these lines would lose the length.
  AddLine(&l, "cntPos     = rect.Width");
  AddLine(&l, "rect.Width = RECTWIDTH");
  l.emplace_back();
  AddLine(&l, "while (cntPos > 0)");
  Indent();
  // The last block is cut to what remains. A length of 25 draws blocks of 8, 8 and 5 pixels, with
  // cntPos going 25, 15, 5 and then -2, which ends the loop.
  AddLine(&l, "if (cntPos < rect.Width) then");
  Indent();
  AddLine(&l, "rect.Width = cntPos");
  Outdent();
  AddLine(&l, "end if");
  bar();
  AddLine(&l, "cntPos     = cntPos - (rect.Width+RECTSPACING)");
  AddLine(&l, "rect.Left_ = rect.Left_ + rect.Width+RECTSPACING");
  Outdent();
  AddLine(&l, "wend");
  Outdent();
  AddLine(&l, "end if ");
  Outdent();
  AddLine(&l, "end if");
  l.emplace_back();
  AddLine(&l, "if (" + p + "^.Show_Position) then");
  Indent();
  // The font is selected here because only the text needs it, and it must precede the measuring
  // calls.
  AddObjectFont(l, p, type);
  AddLine(&l, "if (" + p + "^.Show_Percentage) then");
  Indent();
  AddLine(&l, "IntToStr(relPos, str)");
  AddLine(&l, "strcat(str, \"%\")");
  Outdent();
  AddLine(&l, "else");
  Indent();
  AddLine(&l, "IntToStr(" + p + "^.Position, str)");
  Outdent();
  AddLine(&l, "end if");
  // Leading blanks from the number conversion are removed before measuring; otherwise they would
  // widen the text and push it off centre.
  AddLine(&l, "Ltrim(str)");
  l.emplace_back();
  AddLine(&l, "text.Width  = " + FTChipName + "_Canvas_TextWidth(@str)");
  AddLine(&l, "text.Height = " + FTChipName + "_Canvas_TextHeight()");
  AddLine(&l, "text.Top    = " + p + "^.Top+(" + p + "^.Height-text.Height) div 2");
  AddLine(&l, "text.Left_   = " + p + "^.Left_+(" + p + "^.Width-text.Width) div 2");
  // The text comes from the local buffer str instead of the record, so its address is passed.
  AddScreenTextPos(l, "", "text.Left_", "text.Top", "@str");
  Outdent();
  AddLine(&l, "end if");
}

// The clock call comes last because it draws with the state and values prepared above it. Bodies
// that include AddObjectDrawingOptions are given kOptionsLocals by their generators, which
// declares drawOptions.
void TCodeGeneratorFT800_Basic::AddEveClockBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectBrushSingle(l, p, type); }, [&] { AddObjectPen(l, p, type); },
             [&] { AddObjectTime(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectDrawingOptions(l, p, type); }, [&] { AddObjectClock(l, p, type); }});
}

void TCodeGeneratorFT800_Basic::AddEveGaugeBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectBrushSingle(l, p, type); }, [&] { AddObjectPen(l, p, type); },
             [&] { AddObjectMajorMinor(l, p, type); }, [&] { AddObjectRange(l, p, type); },
             [&] { AddObjectValue(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectDrawingOptions(l, p, type); }, [&] { AddObjectGauge(l, p, type); }});
}

// Sets a value but no range, unlike the gauge above.
void TCodeGeneratorFT800_Basic::AddEveDialBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectBrushSingle(l, p, type); }, [&] { AddObjectPen(l, p, type); },
             [&] { AddObjectValue(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectDrawingOptions(l, p, type); }, [&] { AddObjectDial(l, p, type); }});
}

void TCodeGeneratorFT800_Basic::AddEveKeysBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddEveObjectBrush(l, p, type); }, [&] { AddObjectFont(l, p, type); },
             [&] { AddObjectTag(l, p, type); }, [&] { AddObjectDrawingOptions(l, p, type); },
             [&] { AddObjectKeys(l, p, type); }});
}

// The pen is fixed at width 1 and takes the object's Color, while the brush takes
// Background_Color; the record's own pen fields are not consulted here.
void TCodeGeneratorFT800_Basic::AddEveProgressBarBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddBrushSingleColor(l, SolidStyle(), p + "^.Background_Color", p + "^.Opacity"); },
             [&] { AddPen(l, "1", p + "^.Color", p + "^.Opacity"); }, [&] { AddObjectRange(l, p, type); },
             [&] { AddObjectValue(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectDrawingOptions(l, p, type); }, [&] { AddObjectProgressBar(l, p, type); }});
}

// Needs a size besides range and value, and a two-colour brush in place of brush and pen.
void TCodeGeneratorFT800_Basic::AddEveScrollBarBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectBrushDual(l, p, type); }, [&] { AddObjectRange(l, p, type); },
             [&] { AddObjectValue(l, p, type); }, [&] { AddObjectSize(l, p, type); },
             [&] { AddObjectTag(l, p, type); }, [&] { AddObjectDrawingOptions(l, p, type); },
             [&] { AddObjectScrollBar(l, p, type); }});
}

void TCodeGeneratorFT800_Basic::AddEveToggleBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectBrushDual(l, p, type); }, [&] { AddObjectFont(l, p, type); },
             [&] { AddObjectTag(l, p, type); }, [&] { AddObjectDrawingOptions(l, p, type); },
             [&] { AddObjectToggle(l, p, type); }});
}

// The brush is given its three colour fields by name, with Thumb_Color among them, and the pen is
// one pixel wide in the object's Color.
void TCodeGeneratorFT800_Basic::AddEveSliderBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectBrushDualByFields(l, p, "Press_Color", "Background_Color", "Thumb_Color", type); },
             [&] { AddPen(l, "1", p + "^.Color", p + "^.Opacity"); }, [&] { AddObjectRange(l, p, type); },
             [&] { AddObjectValue(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectDrawingOptions(l, p, type); }, [&] { AddObjectSlider(l, p, type); }});
}

// Closes the visibility block itself: it steps out, adds an else branch and writes the "end if". A
// frame around this body must therefore not write a closing "end if" of its own. Result is 1 when
// the spinner was started and 0 when the object is hidden.
void TCodeGeneratorFT800_Basic::AddEveSpinnerBody(TStringList& l, const S& p, int type) {
  AddObjectTag(l, p, type);
  l.emplace_back();
  // Opacity is the fixed value 255 here, not the Opacity field the other bodies use.
  AddBrushSingleColor(l, SolidStyle(), p + "^.Color", "255");
  l.emplace_back();
  AddLine(&l, FTChipName + "_Canvas_CPGraphics_Spinner(" + p + "^.Style, " + p + "^.Scale)");
  AddLine(&l, FTChipName + "_Screen_SpinnerCP(" + p + "^.Left_, " + p + "^.Top)");
  AddLine(&l, "Result = 1");
  Outdent();
  AddLine(&l, "else");
  Indent();
  AddLine(&l, "Result = 0");
  Outdent();
  AddLine(&l, "end if");
}

// Sets up the picture and starts the screen saver from it, unless the picture is a JPEG, in which
// case just the tag is set.
void TCodeGeneratorFT800_Basic::AddEveScreenSaverBody(TStringList& l, const S& p, int type) {
  AddObjectTag(l, p, type);
  l.emplace_back();
  AddLine(&l, "if (" + p + "^.Picture_Type <> _" + FTChipName + "_BITMAP_FORMAT_JPEG) then");
  Indent();
  AddBitmapFullSize(l, ExtSuffix(), "0", p + "^.Picture_Name", p + "^.Source", p + "^.Blend_Color", p + "^.Opacity");
  AddLine(&l, FTChipName + "_Screen_ScreenSaverCP()");
  Outdent();
  AddLine(&l, "end if");
  // Steps out of the caller's visibility block without writing its "end if". On return the level
  // is one lower than on entry, so the caller has to add the closing line itself.
  Outdent();
}

void TCodeGeneratorFT800_Basic::AddEveButtonBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddEveObjectBrush(l, p, type); }, [&] { AddObjectFont(l, p, type); },
             [&] { AddObjectTag(l, p, type); }, [&] { AddObjectDrawingOptions(l, p, type); },
             [&] { AddObjectButton(l, p, type); }});
}

// Has no font, pen or options block; the tag directly precedes the gradient.
void TCodeGeneratorFT800_Basic::AddEveGradientBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddEveObjectBrush(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectGradient(l, p, type); }});
}

void TCodeGeneratorFT800_Basic::AddEveTextBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectFont(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectDrawingOptions(l, p, type); }, [&] { AddObjectText(l, p, type); }});
}

// Same sequence as AddEveTextBody, ending in a number instead of a caption; neither sets a brush,
// as the font block comes first.
void TCodeGeneratorFT800_Basic::AddEveNumberBody(TStringList& l, const S& p, int type) {
  AddBlocks(l, {[&] { AddObjectFont(l, p, type); }, [&] { AddObjectTag(l, p, type); },
             [&] { AddObjectDrawingOptions(l, p, type); }, [&] { AddObjectNumber(l, p, type); }});
}

}  // namespace qb::generators::ft8xx
