/*
 * Appends the source text of a generated program's drawing part to the caller's line list, in C,
 * Pascal or BASIC as the context's language says. The current generator's UsedTypes set decides
 * which accessors, draw routines and DrawScreen blocks are written, so it has to be filled first.
 * Up to type 20 an odd number is the RAM form of a kind and the next even number its constant
 * form. The written DrawScreen fetches objects with Get... and passes them to the Draw...
 * routines, so the names in the tables must agree with those the emitters write. The written
 * routines share the flag object_pressed.
 */
#include "designer/generators/draw_routines.h"

#include <stdexcept>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/draw_writer.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/object_code.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

using draw::TRoutineWriter;
using draw::TLayout;
using draw::TWriter;
using qb::designer::TBoard;

// The brush of a pressable widget: the press colours with the gradient
// colours exchanged when object_pressed is set (which it clears), else the
// normal colours. `test`: the press test as BASIC writes it; `split`: the
// call broken after the orientation, its second line at `splitIndent`;
// `indent`: the test's; `elseLine`: BASIC's else line as it stands.
void PressBrush(TRoutineWriter& x, const std::string& a, const std::string& test, bool split, int splitIndent,
                int indent = 4, const std::string& elseLine = "else") {
  // `first` and `second` become the last two brush arguments, the gradient's two colours;
  // exchanging them is what turns the gradient round for the pressed look.
  auto brush = [&](int at, const std::string& color, const std::string& first, const std::string& second) {
    const std::string head = x.W.P + "Set_Brush(" + a + "^.Transparent, " + a + "^." + color + ", " + a +
                             "^.Gradient, " + a + "^.Gradient_Orientation,";
    const std::string tail = a + "^." + first + ", " + a + "^." + second + ")";
    // `head` ends in a comma without a blank: the split form puts the tail on its own line at its
    // own column, while the joined form has to add the blank itself.
    if (split)
      x.Statement({{at, head}, {splitIndent, tail}});
    else
      x.Statement(at, head + " " + tail);
  };
  x.If(indent, test);
  // The flag is cleared in the pressed branch, so one press colours one drawing. The next widget
  // drawn takes the else branch until the flag is set again.
  x.Statement(indent + 2, "object_pressed = 0");
  brush(indent + 2, "Press_Color", "Gradient_End_Color", "Gradient_Start_Color");
  x.Else(indent, elseLine);
  brush(indent + 2, "Color", "Gradient_Start_Color", "Gradient_End_Color");
  x.EndIf(indent);
}

// Writes the font call for either text direction: any VerticalText other than 0 gives the column
// orientation. w.S is appended behind the orientation argument inside the same call, so it has to
// be either empty or a complete further argument text.
void FontLines(TRoutineWriter& x, const std::string& a) {
  x.If(4, "(" + a + "^.VerticalText <> 0)");
  x.Statement(6, x.W.Font + "(" + a + "^.FontName, " + a + "^.Font_Color, FO_VERTICAL_COLUMN" + x.W.S + ")");
  x.Else(4);
  x.Statement(6, x.W.Font + "(" + a + "^.FontName, " + a + "^.Font_Color, FO_HORIZONTAL" + x.W.S + ")");
  x.EndIf(4);
}

// Selects, within CaptionedRoutine, the names, the frame shape, the width expression and the
// vertical caption formulas.
enum class TCaptioned { Button, RoundButton, CircleButton };

// The buttons: frame, font, caption measured, placed by its alignments and
// written.
void CaptionedRoutine(TGenerationContext& context, TStringList& lines, bool constant, TCaptioned kind) {
  TRoutineWriter x(context, lines);
  const TWriter& w = x.W;
  // The infix goes into the names of both the measuring and the writing call, so a constant
  // object's caption is measured and written by the same family of routines.
  const std::string infix = ConstObjectPrefix(constant);
  std::string a, routine, record;
  switch (kind) {
    case TCaptioned::Button:
      a = "Abutton", routine = "Button", record = "TButton";
      break;
    case TCaptioned::RoundButton:
      a = "Around_button", routine = "RoundButton", record = "TButton_Round";
      break;
    case TCaptioned::CircleButton:
      a = "ACircle_button", routine = "CircleButton", record = "TCircleButton";
      break;
  }
  // The constant form puts a C before the routine name and after the record's leading T:
  // "RoundButton" becomes "CRoundButton" and "TButton_Round" becomes "TCButton_Round". The results
  // must match the Routine and Record columns of kScreenTypes, because DrawScreen declares and
  // calls by those.
  if (constant) {
    routine = "C" + routine;
    record = "TC" + record.substr(1);
  }
  if (kind != TCaptioned::Button) x.W.Blank();
  x.Head("Draw" + routine, a, record);
  x.Local("ALeft, ATop", "word");
  // The two size variables are declared as locals just for the internal controller. They have to
  // stand between the head and Body, where the declarations of the routine belong.
  if (TGenerationContext::InternalController()) x.Local("caption_length, caption_height", "word");
  x.Body();
  x.If(2, "(" + a + "^.Visible <> 0)");
  const std::string f = a + "^.";
  // The three calls differ in layout alone: brackets around the test, and whether and where the
  // brush call is broken. The colours and the clearing of the flag are the same.
  switch (kind) {
    case TCaptioned::Button:
      PressBrush(x, a, "object_pressed = 1", false, 0);
      break;
    case TCaptioned::RoundButton:
      PressBrush(x, a, "(object_pressed = 1)", true, 20);
      break;
    case TCaptioned::CircleButton:
      PressBrush(x, a, "object_pressed = 1", true, 18);
      break;
  }
  // Brush and pen are set before the frame, since the shape calls below take their fill and
  // outline from the current settings.
  x.Statement(4, w.P + "Set_Pen(" + f + "Pen_Color, " + f + "Pen_Width)");
  switch (kind) {
    case TCaptioned::Button:
      // The rectangle is given by two corners that both belong to it, hence the - 1: Left_ 10 and
      // Width 50 end at 59.
      x.Statement(4, w.P + "Rectangle(" + f + "Left_, " + f + "Top, " + f + "Left_ + " + f + "Width - 1, " + f +
                         "Top + " + f + "Height - 1)");
      break;
    case TCaptioned::RoundButton:
      // The rounded frame is drawn one pixel inside the object on each side: Left_ 10 and Width 50
      // give the columns 11 to 58.
      x.Statement({{4, w.P + "Rectangle_Round_Edges(" + f + "Left_ + 1, " + f + "Top + 1,"},
                   {30, f + "Left_ + " + f + "Width - 2,"},
                   {30, f + "Top + " + f + "Height - 2, " + f + "Corner_Radius)"}});
      break;
    case TCaptioned::CircleButton:
      // Left_ and Top are the corner of the square around the circle, so the centre lies a radius
      // further on: Left_ 10 and Radius 20 give 30.
      x.Statement({{4, w.P + "Circle(" + f + "Left_ + " + f + "Radius,"},
                   {15, f + "Top + " + f + "Radius,"},
                   {15, f + "Radius)"}});
      break;
  }
  // The font is set before the caption is measured, because the measured length and height are
  // those of the current font.
  FontLines(x, a);
  x.Measure(4, "Write_" + infix + "Text_Return_Pos", f + "Caption", f + "Left_", f + "Top");
  if (kind == TCaptioned::CircleButton) x.W.Blank();
  // A circle button takes its diameter in place of Width. The text goes unbracketed into the sums
  // below, which works because the product binds tighter than the additions and subtractions
  // around it.
  const std::string width = kind == TCaptioned::CircleButton ? f + "Radius*2" : f + "Width";
  // Horizontal placement with a margin of 4 at either edge. With Left_ 10, Width 100 and a caption
  // 40 long, ALeft becomes 14 for left, 40 for centre and 66 for right.
  x.Chain(4, {{"(" + f + "TextAlign = _taLeft)", "ALeft = " + f + "Left_ + 4"},
              {"(" + f + "TextAlign = _taCenter)", "ALeft = " + f + "Left_ + (" + width + " - " + w.Len + ") div 2"},
              {"(" + f + "TextAlign = _taRight)", "ALeft = " + f + "Left_ + " + width + " - " + w.Len + " - 4"}});
  x.W.Blank();
  std::string middle, bottom;
  switch (kind) {
    case TCaptioned::Button:
      // With Top 20, Height 50 and a caption 16 high, the middle position is 20 + 34 div 2 = 37
      // and the bottom one 20 + 50 - 16 - 4 = 50.
      middle = "ATop = " + f + "Top + ((" + f + "Height - " + w.Hgt + ") div 2)";
      // C keeps the bottom margin inside one bracket.
      bottom = x.Language() == olC ? "ATop = " + f + "Top + (" + f + "Height - " + w.Hgt + " - 4)"
                                   : "ATop = " + f + "Top + " + f + "Height - " + w.Hgt + " - 4";
      break;
    case TCaptioned::RoundButton:
      middle = "ATop = " + f + "Top + (" + f + "Height - " + w.Hgt + ") div 2";
      bottom = "ATop = " + f + "Top + " + f + "Height - " + w.Hgt + " - 4";
      break;
    case TCaptioned::CircleButton:
      // Measured from the centre instead of from a height: Top 20, Radius 25 and a caption 16 high
      // give 20 + 25 - 8 = 37, the same as a button of height 50 gets.
      middle = "ATop = " + f + "Top + " + f + "Radius - " + w.Hgt + " div 2";
      bottom = "ATop = " + f + "Top + (" + f + "Radius * 2) - " + w.Hgt + " - 4";
      break;
  }
  // The top margin is 4 for the plain button and 3 for the two others, while the bottom margin is
  // 4 for all three.
  x.Chain(4, {{"(" + f + "TextAlignVertical = _tavTop)",
               "ATop = " + f + "Top + " + (kind == TCaptioned::Button ? "4" : "3")},
              {"(" + f + "TextAlignVertical = _tavMiddle)", middle},
              {"(" + f + "TextAlignVertical = _tavBottom)", bottom}});
  x.W.Blank();
  // Written last, since ALeft and ATop get their values in the two chains above.
  x.Statement(4, w.P + "Write_" + infix + "Text(" + f + "Caption, ALeft, ATop)");
  x.EndIf(2);
  x.End();
}

// A kind without a caption block: blank line, head, the visibility test
// around the body.
template <class Body>
void PlainRoutine(TGenerationContext& context, TStringList& lines, const std::string& routine,
                  const std::string& parameter, const std::string& record, Body body) {
  // `body` receives the writer between the visibility test and its end, so it writes from column 4
  // on and must close the blocks it opens itself; the test and the routine are closed here.
  TRoutineWriter x(context, lines);
  x.W.Blank();
  x.Head(routine, parameter, record);
  x.Body();
  x.If(2, "(" + parameter + "^.Visible <> 0)");
  body(x);
  x.EndIf(2);
  x.End();
}

}  // namespace

// ---- inside test and accessors -------------------------------------------------------------

void AddInsideTestAndAccessors(TGenerationContext& context, TStringList& lines) {
  // Indexed by the type number, with an empty word at 0 so that type 1 is the first real entry.
  // Inserting or moving a word shifts the types behind it. The words are not interchangeable with
  // the Name column of kScreenTypes: type 3 is "Button_Round" here and "RoundButton" there.
  static const char* const kTypeWords[] = {"",          "Button",       "CButton",       "Button_Round",
                                           "CButton_Round", "Label",     "CLabel",        "Image",
                                           "CImage",    "Circle",       "CCircle",       "CircleButton",
                                           "CCircleButton", "Box",       "CBox",          "Box_Round",
                                           "CBox_Round", "Line",        "CLine",         "Polygon",
                                           "CPolygon",  "CheckBox",     "RadioButton",   "ProgressBar"};
  lines.emplace_back();
  // Differences instead of Left_ + Width - 1: no point lies in an object of
  // width or height 0, and no sum runs over the word range.
  switch (context.Language()) {
    // Left 10 and Width 5 cover the columns 10 to 14: X = 14 gives 4 < 5, X = 15 gives 5 < 5 and
    // is outside. The test Left <= X belongs to it, since X - Left is not a distance for a point
    // left of the object.
    case olC:
      lines.push_back("static char IsInsideObject (unsigned int X, unsigned int Y, unsigned int Left, unsigned int Top, "
                      "unsigned int Width, unsigned int Height) { // static");
      lines.push_back("  if ( (Left<= X) && (X - Left < Width) &&");
      lines.push_back("       (Top <= Y)  && (Y - Top < Height) )");
      lines.push_back("    return 1;");
      lines.push_back("  else");
      lines.push_back("    return 0;");
      lines.push_back("}");
      lines.emplace_back();
      lines.emplace_back();
      break;
    case olPascal:
      lines.push_back("function IsInsideObject (X, Y, Left, Top, Width, Height : word) : byte; // static");
      lines.push_back("begin");
      lines.push_back("  if ( (Left<= X) and (X - Left < Width) and");
      lines.push_back("       (Top <= Y)  and (Y - Top < Height) ) then");
      // No semicolon here: Pascal does not allow one directly before else. The assignment of the
      // else part carries it.
      lines.push_back("    Result := 1");
      lines.push_back("  else");
      lines.push_back("    Result := 0;");
      lines.push_back("end;");
      lines.emplace_back();
      break;
    // The left edge is called Left_ in this form, in the parameter list as well as in the body, so
    // the two must be changed together.
    default:
      lines.push_back(
          "sub function IsInsideObject (dim X, Y as word, dim Left_, Top, Width, Height as word) as byte ' static");
      lines.push_back("  if ( (Left_<= X) and (X - Left_ < Width) and");
      lines.push_back("       (Top <= Y)  and (Y - Top < Height) ) then");
      lines.push_back("    Result = 1");
      lines.push_back("  else");
      lines.push_back("    Result = 0");
      lines.push_back("  end if");
      lines.push_back("end sub");
      lines.emplace_back();
      break;
  }
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("draw routines written");
  // The limits are the first and last real index of kTypeWords. A new type needs a word there as
  // well as a higher limit here.
  for (int t = 1; t <= 23; ++t)
    if (g.UsedTypes.Has(t)) AddObjectAccessor(context, lines, kTypeWords[t]);
  lines.emplace_back();
}

// ---- draw routines -------------------------------------------------------------------------

void AddButtonDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  // The three button emitters are thin wrappers with one common signature, which lets
  // AddDrawRoutines keep them in its table beside the other kinds.
  CaptionedRoutine(context, lines, constant, TCaptioned::Button);
}

void AddRoundButtonDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  CaptionedRoutine(context, lines, constant, TCaptioned::RoundButton);
}

void AddCircleButtonDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  CaptionedRoutine(context, lines, constant, TCaptioned::CircleButton);
}

// A label has no frame and no alignment: its caption starts right at Left_ and Top, so nothing is
// measured and the routine needs no local variables.
void AddLabelDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  const std::string infix = ConstObjectPrefix(constant);
  PlainRoutine(context, lines, constant ? "DrawCLabel" : "DrawLabel", "ALabel", constant ? "TCLabel" : "TLabel",
               [&](TRoutineWriter& x) {
                 FontLines(x, "ALabel");
                 x.Statement(4, x.W.P + "Write_" + infix + "Text(ALabel^.Caption, ALabel^.Left_, ALabel^.Top)");
               });
}

// Which picture call is written depends on the project: the external image call with binary
// resources, otherwise the bitmap call, the JPEG call or both. The two flags are read from the
// context, so the pictures must have been gone through before this is called.
void AddImageDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  const bool bitmap = context.BitmapPictureUsed, jpeg = context.JpegPictureUsed;
  PlainRoutine(context, lines, constant ? "DrawCImage" : "DrawImage", "AImage", constant ? "TCImage" : "TImage",
               [&](TRoutineWriter& x) {
                 const std::string& p = x.W.P;
                 // The return leaves the lambda alone; PlainRoutine still closes the visibility
                 // test and the routine.
                 if (TGenerationContext::UseBinaryResources()) {
                   x.Statement(4, p + "Ext_Image(AImage^.Left_, AImage^.Top, AImage^.Picture_Name, AImage^.Picture_Ratio)");
                   return;
                 }
                 // One picture form alone, or each under its picture type.
                 auto form = [&](const std::string& call, const std::string& type, bool both) {
                   // `both` says that the other picture form is in use too. Then the record's
                   // Picture_Type has to choose at run time; a form that is alone is called
                   // without a test.
                   if (!both) return x.Statement(4, call);
                   x.If(4, "(AImage^.Picture_Type = " + type + ")");
                   x.Statement(6, call);
                   x.EndIf(4);
                 };
                 // Each form is handed the other form's flag as `both`. With bitmaps alone one
                 // plain Image call is written; with both flags set, Image stands under type 0 and
                 // Image_Jpeg under type 1.
                 if (bitmap)
                   form(p + "Image(AImage^.Left_, AImage^.Top, AImage^.Picture_Name, AImage^.Picture_Ratio)", "0", jpeg);
                 // The JPEG call takes no ratio, unlike the two other image calls.
                 if (jpeg) form(p + "Image_Jpeg(AImage^.Left_, AImage^.Top, AImage^.Picture_Name)", "1", bitmap);
                 // The routine is written even when there is no picture to draw, because
                 // DrawScreen calls it whenever the image type is used; the comment then stands in
                 // for its body.
                 if (!bitmap && !jpeg) x.Comment(4, "No images found in Project");
               });
}

void AddCircleDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  PlainRoutine(context, lines, constant ? "DrawCCircle" : "DrawCircle", "ACircle", constant ? "TCCircle" : "TCircle",
               [&](TRoutineWriter& x) {
                 // The press brush comes first, as with the buttons, so a plain circle reacts to
                 // object_pressed and clears it too.
                 PressBrush(x, "ACircle", "object_pressed = 1", true, 20);
                 x.Statement(4, x.W.P + "Set_Pen(ACircle^.Pen_Color, ACircle^.Pen_Width)");
                 x.Statement({{4, x.W.P + "Circle(ACircle^.Left_ + ACircle^.Radius,"},
                              {15, "ACircle^.Top + ACircle^.Radius,"},
                              {15, "ACircle^.Radius)"}});
               });
}

void AddBoxDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  PlainRoutine(context, lines, constant ? "DrawCBox" : "DrawBox", "ABox", constant ? "TCBox" : "TBox",
               [&](TRoutineWriter& x) {
                 // A box is drawn like the plain button without its caption: same brush call, same
                 // pen, same inclusive corners.
                 PressBrush(x, "ABox", "object_pressed = 1", false, 0);
                 x.Statement(4, x.W.P + "Set_Pen(ABox^.Pen_Color, ABox^.Pen_Width)");
                 x.Statement(4, x.W.P +
                                    "Rectangle(ABox^.Left_, ABox^.Top, ABox^.Left_ + ABox^.Width - 1, ABox^.Top + "
                                    "ABox^.Height - 1)");
               });
}

// The routine is named DrawRoundBox although the record is TBox_Round; rows 15 and 16 of
// kScreenTypes repeat these names and have to change with them.
void AddRoundBoxDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  PlainRoutine(context, lines, constant ? "DrawCRoundBox" : "DrawRoundBox", "Around_box",
               constant ? "TCBox_Round" : "TBox_Round", [&](TRoutineWriter& x) {
                 PressBrush(x, "Around_box", "object_pressed = 1", true, 20);
                 x.Statement(4, x.W.P + "Set_Pen(Around_box^.Pen_Color, Around_box^.Pen_Width)");
                 x.Statement({{4, x.W.P + "Rectangle_Round_Edges(Around_box^.Left_ + 1, Around_box^.Top + 1,"},
                              {30, "Around_box^.Left_ + Around_box^.Width - 2,"},
                              {30, "Around_box^.Top + Around_box^.Height - 2, Around_box^.Corner_Radius)"}});
               });
}

// A line has no brush and leaves object_pressed as it is. Its pen colour is the field Color, not
// Pen_Color, and its position comes from two end points instead of Left_ and Top.
void AddLineDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant) {
  PlainRoutine(context, lines, constant ? "DrawCLine" : "DrawLine", "Aline", constant ? "TCLine" : "TLine",
               [&](TRoutineWriter& x) {
                 x.Statement(4, x.W.P + "Set_Pen(Aline^.Color, Aline^.Pen_Width)");
                 x.Statement(4, x.W.P +
                                    "Line(Aline^.First_Point_X, Aline^.First_Point_Y, Aline^.Second_Point_X, "
                                    "Aline^.Second_Point_Y)");
               });
}

// Written as a whole for both caption sides: the mark, the tick when Checked is not 0, then the
// caption, once for the mark at the left and once for the mark at the right. There is no constant
// form, hence no `constant` parameter.
void AddCheckBoxDrawRoutine(TGenerationContext& context, TStringList& lines) {
  TRoutineWriter x(context, lines);
  const TWriter& w = x.W;
  const bool c = x.Language() == olC;
  const std::string a = "ACheckBox^.";
  x.W.Blank();
  x.Head("DrawCheckBox", "ACheckBox", "TCheckBox");
  if (TGenerationContext::InternalController()) x.Local("caption_length, caption_height", "word");
  x.Body();
  x.If(2, "(" + a + "Visible <> 0)");
  PressBrush(x, "ACheckBox", "object_pressed = 1", false, 0, 4, "else ");
  x.Statement(4, w.P + "Set_Pen(" + a + "Pen_Color, " + a + "Pen_Width)");
  // The orientation is fixed to horizontal, so this font call is written directly instead of
  // through FontLines, which tests VerticalText.
  x.Statement(4, w.Font + "(" + a + "FontName, " + a + "Font_Color, FO_HORIZONTAL" + w.S + ")");
  // The mark, a plain or rounded square of side Height at `left`.
  auto mark = [&](const std::string& left, const std::string& right) {
    // `left` and `right` are expression texts that go into the argument list as they are, so the
    // same lambda serves both sides. The columns 6 and 8 are fixed because both uses stand inside
    // a test at column 4.
    x.If(6, "(" + a + "Rounded <> 0)");
    x.Statement(8, w.P + "Rectangle_Round_Edges(" + left + ", " + a + "Top, " + right + ", " + a + "Top + " + a +
                       "Height - 1, " + a + "Corner_Radius)");
    x.Else(6);
    x.Statement(8, w.P + "Rectangle(" + left + ", " + a + "Top, " + right + ", " + a + "Top + " + a + "Height - 1)");
    x.EndIf(6);
  };
  // Mark at the left edge, caption after it.
  x.If(4, "(" + a + "TextAlign = _taLeft)");
  // The mark's side is the object's Height; Width does not matter for it. The caption gets the
  // room to its right.
  mark(a + "Left_", a + "Left_ + " + a + "Height");
  x.If(6, "(" + a + "Checked <> 0)");
  // The tick has its own pen, an eighth of the height thick: Height 40 gives 5. It is set after
  // the mark, whose outline uses Pen_Width.
  x.Statement(8, w.P + "Set_Pen(" + a + "Pen_Color, " + a + "Height div 8)");
  // First stroke of the tick, going down to the right. With Left_ 0, Top 0 and Height 40 it runs
  // from (9, 21) to (19, 31); the second stroke then climbs to (31, 9).
  x.Statement({{8, w.P + "Line(" + a + "Left_  + " + a + "Height div 5 + 1,"},
               {31, a + "Top   + " + a + "Height div 2 + 1,"},
               {31, a + "Left_  + " + a + "Height div 2 - 1,"},
               {31, a + "Top   + " + a + "Height - " + a + "Height div 5 - 1)"}});
  // C starts the second stroke a pen width further left.
  x.Statement({{8, w.P + "Line(" + a + "Left_  + " + a + "Height div 2 " + (c ? "- " + a + "Pen_Width + 1," : "+ 1 ,")},
               {31, a + "Top   + " + a + "Height -  " + a + "Height div 5 - 1,"},
               {31, a + "Left_  + " + a + "Height - " + a + "Height div 5 - 1,"},
               {31, a + "Top   + " + a + "Height div 5 + 1)"}});
  x.EndIf(6);
  // Just the measured height is used on this side. The position handed over differs between C and
  // the other languages, but the caption is written at Left_ + Height + 3 in all of them.
  x.Measure(6, "Write_Text_Return_Pos", a + "Caption",
            c ? a + "Left_ + " + a + "Width div 4 + 3" : a + "Left_ + " + a + "Height + 4", a + "Top");
  // The caption is centred on the height of the mark: Top 20, Height 40 and a caption 16 high give
  // 20 + 24 div 2 = 32.
  x.Statement(6, w.P + "Write_Text(" + a + "Caption, " + a + "Left_ + " + a + "Height + 3, (" + a + "Top + ((" + a +
                     "Height - " + w.Hgt + ") div 2)))");
  // Mark at the right edge, caption before it; C chains the two tests.
  const std::string right = "(" + a + "TextAlign = _taRight)";
  // Either way exactly one block at column 4 is open afterwards, so the single EndIf(4) near the
  // end fits all languages. Closing the block in the C branch as well would leave that EndIf
  // without a partner.
  if (c) {
    x.ElseIf(4, right);
  } else {
    x.EndIf(4);
    x.If(4, right);
  }
  // The same square moved to the right edge: Left_ 0, Width 100 and Height 40 give the columns 60
  // to 100.
  mark(a + "Left_ + " + a + "Width - " + a + "Height  ", a + "Left_ + " + a + "Width");
  x.If(6, "(" + a + "Checked <> 0)");
  x.Statement(8, w.P + "Set_Pen(" + a + "Pen_Color, " + a + "Height div 8)");
  // The tick of the left side shifted by Width - Height. With Left_ 0, Top 0, Width 100 and Height
  // 40 the first stroke runs from (69, 21) to (79, 31) and the second from (81, 31) to (91, 9).
  // The second stroke has no special C form here.
  x.Statement({{8, w.P + "Line(" + a + "Left_  + " + a + "Width - " + a + "Height + " + a + "Height div 5 + 1,"},
               {31, a + "Top +  " + a + "Height div 2 + 1 ,"},
               {31, a + "Left_ + " + a + "Width  - " + a + "Height div 2 - 1,"},
               {31, a + "Top   + " + a + "Height - " + a + "Height div 5 - 1)"}});
  x.Statement({{8, w.P + "Line(" + a + "Left_ + " + a + "Width  - " + a + "Height div 2 + 1,"},
               {31, a + "Top   + " + a + "Height -  " + a + "Height div 5 - 1,"},
               {31, a + "Left_ + " + a + "Width  - " + a + "Height div 5 - 1,"},
               {31, a + "Top   + " + a + "Height div 5 + 1)"}});
  x.EndIf(6);
  x.Measure(6, "Write_Text_Return_Pos", a + "Caption", a + "Left_ + 3", a + "Top");
  // With the mark at the right, the caption starts 3 pixels from the left edge and is centred
  // vertically as above.
  x.Statement(6, w.P + "Write_Text(" + a + "Caption, " + a + "Left_ + 3, " + a + "Top + (" + a + "Height - " + w.Hgt +
                     ") div 2)");
  x.EndIf(4);
  x.EndIf(2);
  x.End();
}

// Draws a ring filled with the background colour, a smaller dot in the widget's colours when
// Checked is not 0, and the caption beside it. As with the check box there is no constant form.
void AddRadioButtonDrawRoutine(TGenerationContext& context, TStringList& lines) {
  TRoutineWriter x(context, lines);
  const TWriter& w = x.W;
  const std::string a = "ARadioButton^.";
  x.W.Blank();
  x.Head("DrawRadioButton", "ARadioButton", "TRadioButton");
  x.Local("circleOffset", "integer");
  if (TGenerationContext::InternalController()) x.Local("caption_length, caption_height", "word");
  x.Body();
  x.If(2, "(" + a + "Visible <> 0)");
  // The ring's radius is half the height and the dot's is smaller by this offset: Height 40 gives
  // the offset 8, a ring of radius 20 and a dot of radius 12.
  x.Statement(4, "circleOffset = " + a + "Height / 5");
  x.Statement(4, w.P + "Set_Pen(" + a + "Pen_Color, " + a + "Pen_Width)");
  x.Statement(4, w.Font + "(" + a + "FontName, " + a + "Font_Color, FO_HORIZONTAL" + w.S + ")");
  auto mark = [&](const std::string& centreX) {
    // The zeros switch the gradient off, so the ring is filled with the plain background colour.
    // The brush for the dot is set later, inside the Checked test.
    x.Statement(6, w.P + "Set_Brush(ARadioButton^.Transparent,ARadioButton^.Background_Color,0,0,0,0)");
    x.Statement(6, w.P + "Circle(" + centreX + ", " + a + "Top + " + a + "Height div 2, " + a + "Height div 2)");
    // This test stays open when the lambda returns. The caller writes the dot at column 8 and then
    // closes it with EndIf(6); a new use of `mark` has to do the same.
    x.If(6, "(" + a + "Checked <> 0)");
    PressBrush(x, "ARadioButton", "(object_pressed = 1)", false, 0, 8, "else ");
  };
  x.If(4, "(" + a + "TextAlign = _taLeft)");
  mark(a + "Left_ + " + a + "Height div 2");
  // The dot shares its centre with the ring, so this centre expression and the one passed to
  // `mark` must be changed together.
  x.Statement(8, w.P + "Circle(" + a + "Left_ + " + a + "Height div 2 , " + a + "Top + " + a + "Height div 2, " + a +
                     "Height div 2 - circleOffset)");
  x.EndIf(6);
  x.Measure(6, "Write_Text_Return_Pos", a + "Caption", a + "Left_ + " + a + "Height + 4", a + "Top");
  x.Statement(6, w.P + "Write_Text(" + a + "Caption, " + a + "Left_ + " + a + "Height + 4, (" + a + "Top + ((" + a +
                     "Height - " + w.Hgt + ") div 2)))");
  // A plain else, so an alignment other than _taLeft puts the mark at the right; the check box
  // tests for _taRight instead.
  x.Else(4);
  // The centre lies half a height inside the right edge: Left_ 0, Width 100 and Height 40 give 80.
  mark(a + "Left_  + " + a + "Width - " + a + "Height div 2");
  x.Statement(8, w.P + "Circle(" + a + "Left_  + " + a + "Width - " + a + "Height div 2, " + a + "Top + " + a +
                     "Height div 2, " + a + "Height div 2 - circleOffset)");
  x.EndIf(6);
  x.Measure(6, "Write_Text_Return_Pos", a + "Caption", a + "Left_ + 3", a + "Top");
  x.Statement(6, w.P + "Write_Text(" + a + "Caption, " + a + "Left_ + 3, " + a + "Top + (" + a + "Height - " + w.Hgt +
                     ") div 2)");
  x.EndIf(4);
  x.EndIf(2);
  x.End();
}

void AddDrawRoutines(TGenerationContext& context, TStringList& lines) {
  using Emitter = void (*)(TGenerationContext&, TStringList&, bool);
  // Each row pairs a kind's RAM type number and constant type number with its emitter. The row
  // order is the order of the routines in the written text. A new kind needs a row here, one in
  // kScreenTypes and a place in DrawScreen's loop order.
  static const struct {
    int Ram, Constant;
    Emitter Emit;
  } kKinds[] = {{1, 2, AddButtonDrawRoutine},   {3, 4, AddRoundButtonDrawRoutine},
                {5, 6, AddLabelDrawRoutine},    {7, 8, AddImageDrawRoutine},
                {9, 10, AddCircleDrawRoutine},  {11, 12, AddCircleButtonDrawRoutine},
                {13, 14, AddBoxDrawRoutine},    {15, 16, AddRoundBoxDrawRoutine},
                {17, 18, AddLineDrawRoutine}};
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("draw routines written");
  for (const auto& k : kKinds) {
    // The two forms are asked for separately, so a design with constant buttons alone gets
    // DrawCButton without DrawButton.
    if (g.UsedTypes.Has(k.Ram)) k.Emit(context, lines, false);
    if (g.UsedTypes.Has(k.Constant)) k.Emit(context, lines, true);
  }
  // These three types have a single form and emitters without the `constant` parameter, so they do
  // not fit the table's function type.
  if (g.UsedTypes.Has(21)) AddCheckBoxDrawRoutine(context, lines);
  if (g.UsedTypes.Has(22)) AddRadioButtonDrawRoutine(context, lines);
  if (g.UsedTypes.Has(23)) {
    AddProgressBarCompanionRoutines(context, lines);
    AddProgressBarDrawRoutine(context, lines);
  }
}

// ---- screen switching and DrawScreen ---------------------------------------------------------

namespace {

// Per object type: the DrawScreen type name, its array in the screen
// records, its variable stem and its draw routine.
struct TScreenType {
  // The type number as UsedTypes holds it. Rows are found by this value and not by their position,
  // so gaps in the numbers do no harm.
  int Type;
  // DrawScreen calls the accessor "Get" + Name: the row of type 3 gives GetRoundButton.
  const char* Name;
  // Used for two fields of the screen record, the array itself and its length: "Buttons" also
  // gives "ButtonsCount".
  const char* Array;
  // Prefix of DrawScreen's local variables: "button" gives button_idx and local_button. It must
  // differ from row to row, as these variables stand side by side in one routine.
  const char* Stem;
  const char* Routine;
  // The record type that the local pointer is declared with.
  const char* Record;
};

// The polygon types 19 and 20 have no row, so ScreenType returns null for them and DrawScreen
// declares nothing for them. CopyArrayName supplies their array names itself.
constexpr TScreenType kScreenTypes[] = {
    {1, "Button", "Buttons", "button", "DrawButton", "TButton"},
    {2, "CButton", "CButtons", "cbutton", "DrawCButton", "TCButton"},
    {3, "RoundButton", "Buttons_Round", "round_button", "DrawRoundButton", "TButton_Round"},
    {4, "CRoundButton", "CButtons_Round", "round_cbutton", "DrawCRoundButton", "TCButton_Round"},
    {5, "Label", "Labels", "label", "DrawLabel", "TLabel"},
    {6, "CLabel", "CLabels", "clabel", "DrawCLabel", "TCLabel"},
    {7, "Image", "Images", "image", "DrawImage", "TImage"},
    {8, "CImage", "CImages", "cimage", "DrawCImage", "TCImage"},
    {9, "Circle", "Circles", "circle", "DrawCircle", "TCircle"},
    {10, "CCircle", "CCircles", "ccircle", "DrawCCircle", "TCCircle"},
    {11, "CircleButton", "CircleButtons", "circle_button", "DrawCircleButton", "TCircleButton"},
    {12, "CCircleButton", "CCircleButtons", "ccircle_button", "DrawCCircleButton", "TCCircleButton"},
    {13, "Box", "Boxes", "box", "DrawBox", "TBox"},
    {14, "CBox", "CBoxes", "cbox", "DrawCBox", "TCBox"},
    {15, "Box_Round", "Boxes_Round", "round_box", "DrawRoundBox", "TBox_Round"},
    {16, "CBox_Round", "CBoxes_Round", "round_cbox", "DrawCRoundBox", "TCBox_Round"},
    {17, "Line", "Lines", "line", "DrawLine", "TLine"},
    {18, "CLine", "CLines", "cline", "DrawCLine", "TCLine"},
    {21, "CheckBox", "CheckBoxes", "checkbox", "DrawCheckBox", "TCheckBox"},
    {22, "RadioButton", "RadioButtons", "radio_button", "DrawRadioButton", "TRadioButton"},
    {23, "ProgressBar", "ProgressBars", "progress_bar", "DrawProgressBar", "TProgressBar"},
};

// Returns a pointer into the constant table, valid for the whole run, or null for a type without a
// row. The caller has to know that the row exists or test for null.
const TScreenType* ScreenType(int type) {
  for (const TScreenType& t : kScreenTypes)
    if (t.Type == type) return &t;
  return nullptr;
}

// The screen-record array names of the copy, polygons included.
std::string CopyArrayName(int type) {
  // These two names come before the lookup, because the table has no row for them. With them each
  // type from 1 to 23 gets a name, so the empty result does not occur in AddScreenFieldCopies.
  if (type == 19) return "Polygones";
  if (type == 20) return "CPolygones";
  const TScreenType* t = ScreenType(type);
  return t != nullptr ? t->Array : std::string();
}

// Writes the body of one branch of SetCurrentOvScreenByIndex: the four plain fields, then a count
// and an array for each type used on that sort of screen. `constant` selects CScreens with the
// static types, otherwise DScreens with the dynamic ones.
void AddScreenFieldCopies(TGenerationContext& context, TStringList& lines, bool constant) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("draw routines written");
  const uint8_t language = context.Language();
  const std::string r = constant ? "CScreens" : "DScreens";
  const auto& types = constant ? g.UsedTypesStatic : g.UsedTypesDynamic;
  // BASIC "=  S[aScreenID]^." four blanks in; C "->" and ";"; Pascal ":="
  // and ";", six blanks in.
  const std::string indent = language == olPascal ? "      " : "    ";
  // Assignment sign, source record and member access in one piece. For RAM screens C gets "=
  // DScreens[aScreenID]->" and Pascal ":=  DScreens[aScreenID]^.".
  const std::string from = (language == olPascal ? ":=  " : "=  ") + r + "[aScreenID]" + (language == olC ? "->" : "^.");
  const std::string end = language == olBasic ? "" : ";";
  // The top bit of the id marks a constant screen. This branch runs just when the bit is set, so
  // the exclusive or clears it: 0x8003 becomes index 3 of CScreens. It must precede the copies,
  // which index with aScreenID.
  if (constant)
    lines.push_back(language == olC        ? "    aScreenID ^= 0x8000;"
                    : language == olPascal ? "      aScreenID := aScreenID xor 0x8000;"
                                           : "    aScreenID = aScreenID xor 0x8000");
  lines.push_back(indent + "CurrentOvScreen.Color        " + from + "Color" + end);
  lines.push_back(indent + "CurrentOvScreen.Width        " + from + "Width" + end);
  lines.push_back(indent + "CurrentOvScreen.Height       " + from + "Height" + end);
  lines.push_back(indent + "CurrentOvScreen.ObjectsCount " + from + "ObjectsCount" + end);
  for (int t = 1; t <= 23; ++t) {
    // A type left out here keeps the zero count that the memset at the start of the written
    // routine gave it, so DrawScreen's index test fails for it and its array is not read.
    if (!types.Has(t)) continue;
    const std::string array = CopyArrayName(t);
    // For buttons in C this gives "CurrentOvScreen.ButtonsCount   =
    // DScreens[aScreenID]->ButtonsCount;", with the array pointer following on the next line.
    lines.push_back(indent + "CurrentOvScreen." + array + "Count   " + from + array + "Count" + end);
    lines.push_back(indent + "CurrentOvScreen." + array + "        " + from + array + end);
  }
}


}  // namespace

void AddSetCurrentOvScreenByIndex(TGenerationContext& context, TStringList& lines) {
  const uint8_t language = context.Language();
  // The branch for constant screens is written in any case; the else branch, which names DScreens,
  // is written just when the design has dynamic screens.
  const bool dynamic = context.CurrentGenerator("draw routines written").HasDynamicScreens();
  lines.emplace_back();
  switch (language) {
    case olC:
      lines.push_back("void SetCurrentOvScreenByIndex(unsigned aScreenID) {");
      // Cleared before the copies: CurrentOvScreen is reused from screen to screen, and a type
      // that the new screen's branch does not copy would otherwise keep the count and array of the
      // previous one.
      lines.push_back("  memset(&CurrentOvScreen, 0, sizeof(CurrentOvScreen));");
      lines.push_back("  if (aScreenID & 0x8000) {");
      AddScreenFieldCopies(context, lines, true);
      lines.push_back("  }");
      if (dynamic) {
        lines.push_back("  else{");
        AddScreenFieldCopies(context, lines, false);
        lines.push_back("  }");
      }
      lines.push_back("}");
      break;
    case olPascal:
      lines.push_back("procedure SetCurrentOvScreenByIndex(aScreenID : word);");
      lines.push_back("begin");
      lines.push_back("  memset(@CurrentOvScreen, 0, sizeof(CurrentOvScreen));");
      lines.push_back("  if (aScreenID and 0x8000) then");
      lines.push_back("    begin");
      AddScreenFieldCopies(context, lines, true);
      if (dynamic) {
        // No semicolon before the else. The "end;" written after this block closes whichever begin
        // is open, that of the constant branch or that of the dynamic one.
        lines.push_back("    end");
        lines.push_back("  else");
        lines.push_back("    begin");
        AddScreenFieldCopies(context, lines, false);
      }
      lines.push_back("    end;");
      lines.push_back("end;");
      break;
    default:
      lines.push_back("sub procedure SetCurrentOvScreenByIndex(dim aScreenID as word)");
      lines.push_back("  memset(@CurrentOvScreen, 0, sizeof(CurrentOvScreen))");
      lines.push_back("  if (aScreenID and 0x8000) then");
      AddScreenFieldCopies(context, lines, true);
      if (dynamic) {
        lines.push_back("  else");
        AddScreenFieldCopies(context, lines, false);
      }
      lines.push_back("  end if");
      lines.push_back("end sub");
      break;
  }
}

// Writes DrawScreen in three parts: the declarations, the switch of the display to the new
// screen's size, and a loop that draws the objects in their order. The prefix `s` hides from the
// later parts whether the screen comes as a number or as a pointer.
void AddDrawScreen(TGenerationContext& context, TStringList& lines) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("draw routines written");
  TRoutineWriter x(context, lines, TLayout::Nested);
  TWriter& w = x.W;
  const uint8_t language = context.Language();
  const TBoard* board = TGenerationContext::Board();
  const auto* project = TGenerationContext::Project();
  const bool tiva = TGenerationContext::InternalController();
  const bool staticScreens = g.HasStaticScreens();
  // Project and board may both be null. Without a board the architecture is unknown and the touch
  // code 1; without a project no touch lines are written.
  const auto arch = board != nullptr ? board->Architecture : qb::designer::_arUnknown;
  const bool touch = project != nullptr && project->TouchPanelEnabled;
  const uint8_t touchCode = board != nullptr ? board->GetTPControllerType() : 1;
  const std::string& p = w.P;

  w.Blank();
  switch (language) {
    case olC:
      // With static screens the routine takes a number, since a constant and a RAM screen have to
      // pass through the same parameter; otherwise a pointer to the screen is enough.
      w(0, staticScreens ? "void DrawScreen(unsigned int aScreenID) {" : "void DrawScreen(TScreen *aScreen) {");
      w(1, "unsigned int order;");
      if (tiva) w(2, "unsigned short rotation;");
      for (const TScreenType& t : kScreenTypes)
        if (g.UsedTypes.Has(t.Type)) {
          // One index and one object pointer for each used type. The index counts the objects of
          // that type already drawn, and the loop further down relies on both names.
          w(2, std::string("unsigned short ") + t.Stem + "_idx;");
          w(2, std::string(t.Record) + " *local_" + t.Stem + ";");
        }
      // The backlight variables belong to the branch that initialises the display again; the
      // internal controller turns its picture instead and gets `rotation`.
      if (!tiva) w(2, "char save_bled, save_bled_direction;");
      break;
    case olPascal:
      w(0, staticScreens ? "procedure DrawScreen(aScreenID : word);" : "procedure DrawScreen(aScreen : ^TScreen);");
      w(0, "var order : word;");
      if (tiva) w(0, "var rotation : byte;");
      for (const TScreenType& t : kScreenTypes)
        if (g.UsedTypes.Has(t.Type)) {
          w(0, std::string("var ") + t.Stem + "_idx : byte;");
          // Continues the var line above it, so the two lines have to stay together.
          w(4, std::string("local_") + t.Stem + " : ^" + t.Record + ";");
        }
      if (!tiva) w(0, "var save_bled, save_bled_direction : byte;");
      w(2, "begin");
      break;
    default:
      w(0, staticScreens ? "sub procedure DrawScreen(dim aScreenID as word)"
                         : "sub procedure DrawScreen(dim aScreen as ^TScreen)");
      w(0, "dim order as word");
      if (tiva) w(0, "dim rotation as byte");
      for (const TScreenType& t : kScreenTypes)
        if (g.UsedTypes.Has(t.Type)) {
          w(0, std::string("dim ") + t.Stem + "_idx as byte");
          w(4, std::string("local_") + t.Stem + " as ^" + t.Record);
        }
      if (!tiva) w(0, "dim save_bled, save_bled_direction as byte");
      break;
  }
  w.Blank();
  // Cleared before the drawing starts, so a full redraw shows the widgets in their normal colours.
  x.Statement(2, "object_pressed = 0");
  x.Statement(2, "order = 0");
  for (const TScreenType& t : kScreenTypes)
    if (g.UsedTypes.Has(t.Type)) x.Statement(2, std::string(t.Stem) + "_idx = 0");
  std::string s;
  if (staticScreens) {
    // Fills CurrentOvScreen, which the rest of the routine reads, so it has to come before the
    // size test. The id is passed by value, so CurrentScreenID keeps the mark 0x8000 of a constant
    // screen.
    x.Statement(2, "SetCurrentOvScreenByIndex(aScreenID)");
    x.Statement(2, "CurrentScreenID = aScreenID");
    s = "CurrentOvScreen.";
  } else {
    x.Statement(2, "CurrentScreen = aScreen");
    s = language == olC ? "CurrentScreen->" : "CurrentScreen^.";
  }
  w.Blank();
  // The costly switch is written for a change of size; a screen of the same size just clears the
  // display in the else branch.
  x.If(2, "(display_width <> " + s + "Width) or (display_height <> " + s + "Height)");
  const bool noDirection = arch == qb::designer::_arARM_ST || arch == qb::designer::_arFT90x;
  if (tiva) {
    x.Statement(4, "rotation = TFTIntern_GetDisplayRotation()");
    // Steps the rotation by one place and wraps at the ends: up from 270 to 0 when the display is
    // wider than the new screen, otherwise down from 0 to 270. A display 320 wide going to a
    // screen 240 wide steps up.
    x.If(4, "(display_width > " + s + "Width)");
    x.If(6, "(rotation = _TFT_INTERN_ROTATE_270)");
    x.Statement(8, "rotation = _TFT_INTERN_ROTATE_0");
    x.Else(6);
    x.Statement(8, "Inc(rotation)");
    x.EndIf(6);
    x.Else(4);
    x.If(6, "(rotation = _TFT_INTERN_ROTATE_0)");
    x.Statement(8, "rotation = _TFT_INTERN_ROTATE_270");
    x.Else(6);
    x.Statement(8, "Dec(rotation)");
    x.EndIf(6);
    x.EndIf(4);
    x.Statement(4, "TFTIntern_SetDisplayRotation(rotation)");
  } else {
    // Level and direction of the backlight pin are saved before they are changed, the light stays
    // off while the display is initialised, and both are put back after the screen is filled.
    x.Statement(4, "save_bled = " + p + "BLED");
    if (!noDirection) {
      x.Statement(4, "save_bled_direction = " + p + "BLED_Direction");
      std::string d;
      // The value that makes the pin an output: 0 in the direction registers of the PIC families,
      // 1 on AVR and ARM.
      if (arch == qb::designer::_arPIC || arch == qb::designer::_arDsPIC || arch == qb::designer::_arPIC32) d = "0";
      if (arch == qb::designer::_arAVR || arch == qb::designer::_arARM) d = "1";
      x.Statement(4, p + "BLED_Direction = " + d);
    }
    x.Statement(4, p + "BLED           = 0");
    // C names the routines without address marks.
    if (CustomTFTRoutinesEnabled())
      x.Statement(4, p + (language == olC ? "Set_Active(Set_Index, Write_Command, Write_Data)"
                                          : "Set_Active(@Set_Index, @Write_Command, @Write_Data)"));
    // Finds the name of the initialisation routine, the special cases first: one board by its
    // name, then one controller with a plain TFT_Init, then an SSD1963 of 800x480. Otherwise the
    // board's controller name is appended to "TFT_Init_". The board name has to be tested before
    // the controller, or that board would get its controller's routine.
    std::string init;
    const auto controller = board != nullptr ? board->GetControllerType() : qb::designer::_ctNone;
    if (board != nullptr && board->Name == "quormedia_for_ATmega")
      init = "TFT_Init_HX8347D(";
    else if (controller == qb::designer::_ctHX8347_D)
      init = "TFT_Init(";
    else if (controller == qb::designer::_ctSSD1963 && platform::SameText(board->Size, "800x480"))
      init = "TFT_Init_SSD1963_7Inch_800x480(";
    else
      init = "TFT_Init_" + (board != nullptr ? board->Controller : std::string()) + "(";
    x.Statement(4, init + s + "Width, " + s + "Height)");
  }
  // The touch code selects the panel's driver: 1 is read through the ADC, 2 is the STMPE610 and 3
  // the TSC2006. Each is told the new size, as its coordinates depend on it.
  if (touch && touchCode == 2) x.Statement(4, "STMPE610_SetSize(" + s + "Width, " + s + "Height)");
  if (touch && touchCode == 3) x.Statement(4, "TSC2006_SetDisplaySize(" + s + "Width, " + s + "Height)");
  if (TGenerationContext::UseBinaryResources())
    x.Statement(4, p + (language == olC ? "Set_Ext_Buffer(TFT_Get_Data)" : "Set_Ext_Buffer(@TFT_Get_Data)"));
  if (touch && touchCode == 1) {
    const auto* tp = board != nullptr ? board->GetTPDefaultConfig() : nullptr;
    const std::string cx = tp != nullptr ? tp->READ_X_CH_NO : std::string();
    const std::string cy = tp != nullptr ? tp->READ_Y_CH_NO : std::string();
    x.Statement(4, "TP_TFT_Init(" + s + "Width, " + s + "Height, " + cx + ", " + cy + ")", 34,
                "Initialize touch panel");
    x.Statement(4, "TP_TFT_Set_ADC_Threshold(ADC_THRESHOLD)", 30, "Set touch panel ADC threshold");
  }
  // The fill precedes the return of the backlight below, so the display lights up with the
  // screen's colour already on it.
  x.Statement(4, p + "Fill_Screen(" + s + "Color)");
  if (IsPlusSSD1963Board()) x.Statement(4, p + "Set_DBC_SSD1963(255)");
  // Remembered for the next call: a screen of this size then takes the short branch.
  x.Statement(4, "display_width = " + s + "Width");
  x.Statement(4, "display_height = " + s + "Height");
  if (!tiva) {
    x.Statement(4, p + "BLED           = save_bled");
    if (!noDirection) x.Statement(4, p + "BLED_Direction = save_bled_direction");
  }
  x.Else(2);
  x.Statement(4, p + "Fill_Screen(" + s + "Color)");
  x.EndIf(2);
  w.Blank();
  w.Blank();
  const std::string count = "(order < " + s + "ObjectsCount)";
  // Each pass offers every used type's next object and draws it if its Order is the one due.
  // Buttons with Order 0 and 2 and a label with Order 1 take two passes: button and label, then
  // the second button. The loop ends only if the orders run from 0 to ObjectsCount - 1 without a
  // gap and rise within each array.
  x.While(2, count);
  // Images after the lines.
  static constexpr int kLoopOrder[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 7, 8, 21, 22, 23};
  // This sequence decides which type is asked first within a pass; which object lies on top
  // follows from the Order values.
  for (int type : kLoopOrder) {
    if (!g.UsedTypes.Has(type)) continue;
    // Dereferenced without a test, so each number in kLoopOrder needs a row in kScreenTypes; that
    // holds for the 21 numbers there.
    const TScreenType& t = *ScreenType(type);
    const std::string st = t.Stem;
    const std::string local = "local_" + st;
    // Keeps the accessor from being called past the end of the array once the type's last object
    // has been drawn.
    x.If(4, "(" + st + "_idx < " + s + t.Array + "Count)");
    x.Statement(6, local + " = Get" + t.Name + "(" + st + "_idx)");
    x.If(6, "(order = " + local + "^.Order)");
    // Both counters move together, and just for an object that is drawn; an object whose turn has
    // not come is fetched again in the next pass.
    x.Statement(8, "Inc(" + st + "_idx)");
    x.Statement(8, "Inc(order)");
    x.Statement(8, std::string(t.Routine) + "(" + local + ")");
    x.EndIf(6);
    x.EndIf(4);
    w.Blank();
  }
  x.Wend(2);
  x.End();
}

}  // namespace qb::generators
