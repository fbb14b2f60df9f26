// The canvas-state emitters of the FT8xx BASIC generator: the calls of the
// chip's display library that the drawing routines are made of.
#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

// Builds one library call on a single line: chip name, routine, suffix, then the arguments joined
// by ", " exactly as given, with no quoting or escaping. With routine "_Canvas_Font", suffix "Ext"
// and arguments a, b, the line reads FTChipName followed by "_Canvas_FontExt(a, b)". The suffix
// must come before the parenthesis, because it is part of the routine's name.
void TCodeGeneratorFT800_Basic::Call(TStringList& l, const S& routine, const S& suffix,
                                     std::initializer_list<S> arguments) {
  S line = FTChipName + routine + suffix + "(";
  bool first = true;
  for (const S& a : arguments) {
    // The separator goes before every argument but the first, so no comma is left in front of the
    // closing parenthesis. A trailing comma would also make CStatement take the line for an
    // unfinished one and leave out its ";".
    if (!first) line += ", ";
    line += a;
    first = false;
  }
  AddLine(&l, line + ")");
}

// Spreads a three-argument call over three lines. Unlike in Call, the routine text already holds
// its opening parenthesis, and blanks is the column, counted from the current indentation, at
// which the second and third arguments start.
void TCodeGeneratorFT800_Basic::Call3(TStringList& l, const S& routine, int blanks, const S& x, const S& y,
                                      const S& radius) {
  // The first two lines must end in a comma: CStatement looks at the last character that is not a
  // blank and adds no ";" after a comma, so only the closing line ends the statement in C.
  AddLine(&l, FTChipName + routine + x + ", ");
  AddLine(&l, S(size_t(blanks), ' ') + y + ", ");
  AddLine(&l, S(size_t(blanks), ' ') + radius + ")");
}

// ---- line emitters ------------------------------------------------------------------------------

void TCodeGeneratorFT800_Basic::AddBrushSingleColor(TStringList& l, const S& style, const S& color, const S& opacity) {
  // The routine name followed directly by "(" is what kSingleStatements in c_syntax.cpp searches
  // for. A test whose branches hold just this call is written in C without braces; a suffix or
  // another spelling here would change that form.
  Call(l, "_Canvas_BrushSingleColor", "", {style, color, opacity});
}
void TCodeGeneratorFT800_Basic::AddBrushDualColor(TStringList& l, const S& style, const S& first, const S& second,
                                                  const S& opacity) {
  Call(l, "_Canvas_BrushDualColor", "", {style, first, second, opacity});
}
void TCodeGeneratorFT800_Basic::AddBrush(TStringList& l, const S& style, const S& gradient, const S& first,
                                         const S& second, const S& third, const S& opacity) {
  Call(l, "_Canvas_Brush", "", {style, gradient, first, second, third, opacity});
}
void TCodeGeneratorFT800_Basic::AddBrushGradient(TStringList& l, const S& style, const S& gradient, const S& start,
                                                 const S& end, const S& opacity) {
  Call(l, "_Canvas_BrushGradient", "", {style, gradient, start, end, opacity});
}
void TCodeGeneratorFT800_Basic::AddPen(TStringList& l, const S& width, const S& color, const S& opacity) {
  Call(l, "_Canvas_Pen", "", {width, color, opacity});
}
void TCodeGeneratorFT800_Basic::AddTag(TStringList& l, const S& tag) { Call(l, "_Canvas_Tag", "", {tag}); }
void TCodeGeneratorFT800_Basic::AddDrawingOptions(TStringList& l, const S& options) {
  Call(l, "_Canvas_CPGraphics_DrawingOptions", "", {options});
}
void TCodeGeneratorFT800_Basic::AddTime(TStringList& l, const S& hours, const S& minutes, const S& seconds,
                                        const S& milliseconds) {
  Call(l, "_Canvas_CPGraphics_Time", "", {hours, minutes, seconds, milliseconds});
}
void TCodeGeneratorFT800_Basic::AddRange(TStringList& l, const S& range) {
  Call(l, "_Canvas_CPGraphics_Range", "", {range});
}
void TCodeGeneratorFT800_Basic::AddValue(TStringList& l, const S& value) {
  Call(l, "_Canvas_CPGraphics_Value", "", {value});
}
void TCodeGeneratorFT800_Basic::AddSize(TStringList& l, const S& size) {
  Call(l, "_Canvas_CPGraphics_Size", "", {size});
}
void TCodeGeneratorFT800_Basic::AddFontSystem(TStringList& l, const S& handle, const S& color, const S& opacity) {
  // Takes neither font name nor source, unlike AddFont; AddObjectFont chooses between the two by
  // the font handle.
  Call(l, "_Canvas_FontSystem", "", {handle, color, opacity});
}
void TCodeGeneratorFT800_Basic::AddScreenBox(TStringList& l, const S& left, const S& top, const S& right,
                                             const S& bottom) {
  Call(l, "_Screen_Box", "", {left, top, right, bottom});
}
void TCodeGeneratorFT800_Basic::AddScreenBoxRound(TStringList& l, const S& left, const S& top, const S& right,
                                                  const S& bottom, const S& radius) {
  Call(l, "_Screen_BoxRound", "", {left, top, right, bottom, radius});
}
void TCodeGeneratorFT800_Basic::AddScreenRectangleRound(TStringList& l, const S& left, const S& top, const S& right,
                                                        const S& bottom, const S& radius) {
  Call(l, "_Screen_RectangleRound", "", {left, top, right, bottom, radius});
}
void TCodeGeneratorFT800_Basic::AddScreenLine(TStringList& l, const S& x1, const S& y1, const S& x2, const S& y2) {
  Call(l, "_Screen_Line", "", {x1, y1, x2, y2});
}
void TCodeGeneratorFT800_Basic::AddScreenNumber(TStringList& l, const S& x, const S& y, const S& value) {
  Call(l, "_Screen_NumberCP", "", {x, y, value});
}
void TCodeGeneratorFT800_Basic::AddScreenGradient(TStringList& l, const S& x, const S& y, const S& width,
                                                  const S& height) {
  Call(l, "_Screen_GradientCP", "", {x, y, width, height});
}
void TCodeGeneratorFT800_Basic::AddScreenProgressBar(TStringList& l, const S& x, const S& y, const S& width,
                                                     const S& height) {
  Call(l, "_Screen_ProgressBarCP", "", {x, y, width, height});
}
void TCodeGeneratorFT800_Basic::AddScreenScrollBar(TStringList& l, const S& x, const S& y, const S& width,
                                                   const S& height) {
  Call(l, "_Screen_ScrollBarCP", "", {x, y, width, height});
}
void TCodeGeneratorFT800_Basic::AddScreenSlider(TStringList& l, const S& x, const S& y, const S& width,
                                                const S& height) {
  Call(l, "_Screen_SliderCP", "", {x, y, width, height});
}
void TCodeGeneratorFT800_Basic::AddScreenToggle(TStringList& l, const S& x, const S& y, const S& width,
                                                const S& state, const S& offText, const S& onText) {
  Call(l, "_Screen_ToggleCP", "", {x, y, width, state, offText, onText});
}
void TCodeGeneratorFT800_Basic::AddFont(TStringList& l, const S& ext, const S& handle, const S& name, const S& source,
                                        const S& color, const S& opacity) {
  // The suffix passed in ext selects the routine variant, while the argument list stays the same
  // for both; AddObjectFont takes it from ExtSuffix.
  Call(l, "_Canvas_Font", ext, {handle, name, source, color, opacity});
}
void TCodeGeneratorFT800_Basic::AddBitmapFullSize(TStringList& l, const S& ext, const S& first, const S& name,
                                                  const S& source, const S& blend, const S& opacity) {
  Call(l, "_Canvas_BitmapFullSize", ext, {first, name, source, blend, opacity});
}
void TCodeGeneratorFT800_Basic::AddScreenButton(TStringList& l, const S& cs, const S& x, const S& y, const S& width,
                                                const S& height, const S& text) {
  Call(l, "_Screen_ButtonCP", cs, {x, y, width, height, text});
}
void TCodeGeneratorFT800_Basic::AddScreenText(TStringList& l, const S& cs, const S& x, const S& y, const S& text) {
  Call(l, "_Screen_TextCP", cs, {x, y, text});
}
void TCodeGeneratorFT800_Basic::AddScreenKeys(TStringList& l, const S& cs, const S& x, const S& y, const S& width,
                                              const S& height, const S& keys) {
  Call(l, "_Screen_KeysCP", cs, {x, y, width, height, keys});
}
void TCodeGeneratorFT800_Basic::AddScreenTextPos(TStringList& l, const S& cs, const S& x, const S& y,
                                                 const S& text) {
  // With an empty suffix or "_Const" the call matches the caption pattern in kSingleStatements, so
  // a branch holding only this call needs no braces in C. Another suffix would not match.
  Call(l, "_Screen_TextPos", cs, {x, y, text});
}
void TCodeGeneratorFT800_Basic::AddScreenCircle(TStringList& l, const S& x, const S& y, const S& radius) {
  // The blank counts here and in the next three emitters are the length of the routine text,
  // parenthesis included, plus three: 15 + 3 = 18 for "_Screen_Circle(" and 16 + 3 = 19 for
  // "_Screen_ClockCP(". They are fixed and do not follow the length of FTChipName, so a renamed
  // routine needs its count adjusted by hand.
  Call3(l, "_Screen_Circle(", 18, x, y, radius);
}
void TCodeGeneratorFT800_Basic::AddScreenClock(TStringList& l, const S& x, const S& y, const S& radius) {
  Call3(l, "_Screen_ClockCP(", 19, x, y, radius);
}
void TCodeGeneratorFT800_Basic::AddScreenDial(TStringList& l, const S& x, const S& y, const S& radius) {
  Call3(l, "_Screen_DialCP(", 18, x, y, radius);
}
void TCodeGeneratorFT800_Basic::AddScreenGauge(TStringList& l, const S& x, const S& y, const S& radius) {
  Call3(l, "_Screen_GaugeCP(", 19, x, y, radius);
}
// Emits two statements, so a test branch that holds this pair is never rendered in the
// one-statement form without braces.
void TCodeGeneratorFT800_Basic::AddMajorMinor(TStringList& l, const S& major, const S& minor) {
  Call(l, "_Canvas_CPGraphics_Major", "", {major});
  Call(l, "_Canvas_CPGraphics_Minor", "", {minor});
}

// ---- the texts the blocks share -----------------------------------------------------------------

S TCodeGeneratorFT800_Basic::ExtSuffix() {
  // Asks the project on every call, so the suffix follows the current setting. The same switch
  // makes the C generator hand its resources module to the abstract generator, which keeps calls
  // and resources on the same choice. Without a project the plain routines are used.
  const auto* project = TGenerationContext::Project();
  return project != nullptr && project->UseBinaryResources() ? "Ext" : "";
}

// Picks the routine variant for objects of a static type. The result is empty for other types and
// also when the prefix is empty, so a lone "_" never ends up in a routine name; otherwise a prefix
// "Const" gives "_Const".
S TCodeGeneratorFT800_Basic::ConstSuffix(int type) {
  if (!IsStaticObjTypeByName(type)) return {};
  const S prefix = ConstObjectPrefix(true);
  return prefix.empty() ? S() : "_" + prefix;
}

S TCodeGeneratorFT800_Basic::SolidStyle() const { return "_" + FTChipName + "_BRUSH_STYLE_SOLID"; }

// Returns the opening line of a block that is true while the touched object is the one being
// drawn. The caller must add the branches and the "end if". The text has to begin with "if (" and
// end with " then", since IsIf in c_syntax.cpp recognises tests by exactly that.
S TCodeGeneratorFT800_Basic::PressedLookTest(const S& obj, int type) const {
  const S record = ObjTypeRecordName(type);
  // Here the address alone decides. For a variable p and a record R the C form becomes "if (p ==
  // (R *)TouchS.ActObjInfo.Obj)": the expression table turns RPtr(...) into the cast, and the test
  // table doubles the "=".
  if (Is32BitArchitecture()) return "if (" + obj + " = " + record + "Ptr(TouchS.ActObjInfo.Obj)) then";
  // On other architectures the object type has to match as well as the address. Both comparisons
  // keep their own parentheses because the C table looks for ") and (" to write "&&".
  return "if ((" + ObjTypeConstantName(type) + " = TouchS.ActObjInfo.Type) and (" + obj + " = " + record +
         "Ptr(TouchS.ActObjInfo.Obj))) then";
}

// ---- object blocks --------------------------------------------------------------------------------

void TCodeGeneratorFT800_Basic::AddObjectPen(TStringList& l, const S& obj, int) {
  // The object's one Opacity field serves the pen here and, in most blocks below, the brush and
  // the font too.
  AddPen(l, obj + "^.Pen_Width", obj + "^.Pen_Color", obj + "^.Opacity");
}

void TCodeGeneratorFT800_Basic::AddObjectTag(TStringList& l, const S& obj, int) {
  // An object whose Tag is zero skips the call when the generated program runs. In C the condition
  // ends in "->Tag", which kSingleTests lists, so the block loses its braces and its "end if".
  AddLine(&l, "if (" + obj + "^.Tag) then");
  Indent();
  AddTag(l, obj + "^.Tag");
  Outdent();
  AddLine(&l, "end if");
}

void TCodeGeneratorFT800_Basic::AddObjectTime(TStringList& l, const S& obj, int) {
  // The record supplies hours, minutes and seconds only; milliseconds are always written as 0.
  AddTime(l, obj + "^.Hour", obj + "^.Min", obj + "^.Sec", "0");
}
void TCodeGeneratorFT800_Basic::AddObjectMajorMinor(TStringList& l, const S& obj, int) {
  AddMajorMinor(l, obj + "^.Major", obj + "^.Minor");
}
void TCodeGeneratorFT800_Basic::AddObjectRange(TStringList& l, const S& obj, int) { AddRange(l, obj + "^.Range"); }
void TCodeGeneratorFT800_Basic::AddObjectValue(TStringList& l, const S& obj, int) { AddValue(l, obj + "^.Value"); }
void TCodeGeneratorFT800_Basic::AddObjectSize(TStringList& l, const S& obj, int) { AddSize(l, obj + "^.Size"); }

void TCodeGeneratorFT800_Basic::AddObjectFont(TStringList& l, const S& obj, int) {
  // Handles from 16 up are the chip's built-in fonts and need only handle, color and opacity;
  // lower ones also need the font's name and source. The decision is made in the generated code,
  // so a handle changed at run time is still respected. The text ">= 16" is matched literally by
  // kSingleTests, so a change here must be made there too.
  AddLine(&l, "if (" + obj + "^.FontHandle >= 16) then");
  Indent();
  AddFontSystem(l, obj + "^.FontHandle", obj + "^.Font_Color", obj + "^.Opacity");
  Outdent();
  AddLine(&l, "else");
  Indent();
  AddFont(l, ExtSuffix(), obj + "^.FontHandle", obj + "^.FontName", obj + "^.Source", obj + "^.Font_Color",
          obj + "^.Opacity");
  Outdent();
  AddLine(&l, "end if");
}

void TCodeGeneratorFT800_Basic::AddObjectBrushSingle(TStringList& l, const S& obj, int type) {
  AddObjectBrushSingleByFields(l, obj, "Press_Color", "Color", type);
}

// Emits a test with one brush call per branch, so only the color depends on the touch. The field
// names are pasted into the record access unchecked and must exist in the record of the given
// type.
void TCodeGeneratorFT800_Basic::AddObjectBrushSingleByFields(TStringList& l, const S& obj, const S& pressedField,
                                                             const S& normalField, int type) {
  AddLine(&l, PressedLookTest(obj, type));
  Indent();
  AddBrushSingleColor(l, SolidStyle(), obj + "^." + pressedField, obj + "^.Opacity");
  Outdent();
  // The blank after "else" is kept on purpose by the C renderer in the form without braces, which
  // this block takes, so it shows in the C output too. The parser trims it before comparing, so
  // the block structure is not affected.
  AddLine(&l, "else ");
  Indent();
  AddBrushSingleColor(l, SolidStyle(), obj + "^." + normalField, obj + "^.Opacity");
  Outdent();
  AddLine(&l, "end if");
}

// Nests two run-time tests: the outer one chooses the pressed or normal color pair, the inner one
// a gradient or a plain fill. If Gradient equals the GR_NONE constant, only the first color of the
// pair is used.
void TCodeGeneratorFT800_Basic::AddObjectBrushGradient(TStringList& l, const S& obj, int type) {
  const S test = "if (" + obj + "^.Gradient <> _" + FTChipName + "_BRUSH_GR_NONE) then";
  // Writes one complete inner block, one level deeper than the outer test, and returns to the
  // level it started from, so the outer "else" and "end if" line up with their "if". The caller
  // passes the "else" line because its trailing blank differs between the two branches.
  auto branch = [&](const S& color, const S& colorTo, const S& elseLine) {
    Indent();
    AddLine(&l, test);
    Indent();
    AddBrushGradient(l, SolidStyle(), obj + "^.Gradient", obj + "^." + color, obj + "^." + colorTo,
                     obj + "^.Opacity");
    Outdent();
    AddLine(&l, elseLine);
    Indent();
    AddBrushSingleColor(l, SolidStyle(), obj + "^." + color, obj + "^.Opacity");
    Outdent();
    AddLine(&l, "end if");
    Outdent();
  };
  AddLine(&l, PressedLookTest(obj, type));
  branch("Press_Color", "Press_ColorTo", "else ");
  AddLine(&l, "else");
  branch("Color", "ColorTo", "else");
  AddLine(&l, "end if");
}

// Only the first color changes with the touch, Press_Color against Background_Color; the second is
// Color in both branches.
void TCodeGeneratorFT800_Basic::AddObjectBrushDual(TStringList& l, const S& obj, int type) {
  AddLine(&l, PressedLookTest(obj, type));
  Indent();
  AddBrushDualColor(l, SolidStyle(), obj + "^.Press_Color", obj + "^.Color", obj + "^.Opacity");
  Outdent();
  AddLine(&l, "else ");
  Indent();
  AddBrushDualColor(l, SolidStyle(), obj + "^.Background_Color", obj + "^.Color", obj + "^.Opacity");
  Outdent();
  AddLine(&l, "end if");
}

// As in AddObjectBrushDual the second color is shared by both branches, but here the caller names
// all three fields.
void TCodeGeneratorFT800_Basic::AddObjectBrushDualByFields(TStringList& l, const S& obj, const S& pressedField,
                                                           const S& normalField, const S& secondField, int type) {
  AddLine(&l, PressedLookTest(obj, type));
  Indent();
  AddBrushDualColor(l, SolidStyle(), obj + "^." + pressedField, obj + "^." + secondField, obj + "^.Opacity");
  Outdent();
  AddLine(&l, "else ");
  Indent();
  AddBrushDualColor(l, SolidStyle(), obj + "^." + normalField, obj + "^." + secondField, obj + "^.Opacity");
  Outdent();
  AddLine(&l, "end if");
}

// Covers three cases by type: one call carrying normal and pressed colors together, a button with
// a fixed gradient direction, and the rest with the direction taken from the record.
void TCodeGeneratorFT800_Basic::AddEveObjectBrush(TStringList& l, const S& obj, int type) {
  const S bottomToTop = "_" + FTChipName + "_BRUSH_GR_BOTTOM_TO_TOP";
  // These types get no pressed test around the brush: the pressed color goes along as the third
  // color. Their pressed state enters through the drawing options, where TouchS.Tag is merged in.
  if (type == 28 || type == 29) {
    AddBrush(l, SolidStyle(), bottomToTop, obj + "^.Color", obj + "^.ColorTo", obj + "^.Press_Color",
             obj + "^.Opacity");
    return;
  }
  const bool button = type == 37 || type == 38;
  // Buttons use the fixed bottom-to-top direction and their own opacity. Other types read Gradient
  // from the record and are written with opacity 255, so their Opacity field has no effect on this
  // brush.
  const S gradient = button ? bottomToTop : obj + "^.Gradient";
  const S opacity = button ? obj + "^.Opacity" : "255";
  AddLine(&l, PressedLookTest(obj, type));
  Indent();
  AddBrushGradient(l, SolidStyle(), gradient, obj + "^.Press_Color", obj + "^.Press_ColorTo", opacity);
  Outdent();
  AddLine(&l, "else");
  Indent();
  AddBrushGradient(l, SolidStyle(), gradient, obj + "^.Color", obj + "^.ColorTo", opacity);
  Outdent();
  AddLine(&l, "end if");
}

// Adds one option bit when the test holds at run time. The test is BASIC text without outer
// parentheses; in C a test such as "p^.TicksVisible = 0" becomes "!p->TicksVisible".
void TCodeGeneratorFT800_Basic::OptionTest(TStringList& l, const S& test, const S& option) {
  AddLine(&l, "if (" + test + ") then");
  Indent();
  // CStatement compares the start of this line literally to write it as "drawOptions |= ...", and
  // that form in turn lets the block go without braces. Changed spacing here would lose both.
  AddLine(&l, "drawOptions = drawOptions or _" + FTChipName + option);
  Outdent();
  AddLine(&l, "end if");
}

// Emits code that collects the options in the local drawOptions and passes them on in one call at
// the end. The routine being generated must therefore declare drawOptions, and an option added
// here has to come after the reset to 0 and before the final call.
void TCodeGeneratorFT800_Basic::AddObjectDrawingOptions(TStringList& l, const S& obj, int type) {
  const bool text = type >= 41 && type <= 44;
  AddLine(&l, "drawOptions = 0");
  if (!text) OptionTest(l, obj + "^.Flat", "_CP_DRAW_OPT_FLAT");
  if (type == 28 || type == 29) {
    AddLine(&l, PressedLookTest(obj, type));
    Indent();
    // Merges the touched tag itself into the value, not an option constant, and only while this
    // object is the touched one.
    AddLine(&l, "drawOptions = drawOptions or TouchS.Tag");
    Outdent();
    AddLine(&l, "end if");
    OptionTest(l, obj + "^.AutoSize", "_CP_DRAW_OPT_CENTER");
  }
  if (type == 25 || type == 26) {
    OptionTest(l, obj + "^.NoBackground", "_CP_DRAW_OPT_NOBACK");
    // Fields that say something is visible are tested against 0, because the chip's options switch
    // parts off. The same holds for the hands and seconds below.
    OptionTest(l, obj + "^.TicksVisible = 0", "_CP_DRAW_OPT_NOTICKS");
  }
  if (type == 26) OptionTest(l, obj + "^.NoPointer", "_CP_DRAW_OPT_NOPTR");
  if (type == 25) {
    OptionTest(l, obj + "^.HandsVisible = 0", "_CP_DRAW_OPT_NOPTR");
    OptionTest(l, obj + "^.SecsVisible = 0", "_CP_DRAW_OPT_NOSECS");
  }
  // Alignments exclude one another, so they are tested as nested alternatives instead of separate
  // blocks. A value outside the four leaves drawOptions as it was.
  if (text) {
    static constexpr std::pair<const char*, const char*> kChain[] = {{"taCenter", "_CP_DRAW_OPT_CENTER"},
                                                                     {"taCenterX", "_CP_DRAW_OPT_CENTERX"},
                                                                     {"taCenterY", "_CP_DRAW_OPT_CENTERY"},
                                                                     {"taRightX", "_CP_DRAW_OPT_RIGHTX"}};
    const int level = IndentLevel;
    for (size_t i = 0; i < 4; ++i) {
      AddLine(&l, "if (" + obj + "^.TextAlign = " + kChain[i].first + ") then");
      Indent();
      AddLine(&l, "drawOptions = drawOptions or _" + FTChipName + kChain[i].second);
      Outdent();
      // Each "else" holds nothing but the next test, which compares the same operand; on these two
      // conditions the C renderer writes "else if". Another line inside the alternative would
      // break the chain. The last test has no "else", so the nesting ends three levels deep.
      if (i < 3) {
        AddLine(&l, "else");
        Indent();
      }
    }
    // Closes the four tests from the inside out: the "end if" lines stand at levels 3, 2, 1 and 0
    // above the starting level, each below its own "if". The C renderer takes a block's column
    // from "end if", so this order matters for its indentation as well.
    for (int i = 0; i < 4; ++i) {
      AddLine(&l, "end if");
      if (i < 3) Outdent();
    }
    SetIndentLevel(level);
  }
  if (type == 43 || type == 44) {
    OptionTest(l, obj + "^.Signed", "_CP_DRAW_OPT_SIGNED");
    // The text length is merged in as a plain number beside the option bits, without a test, so a
    // length of 0 changes nothing.
    AddLine(&l, "drawOptions = drawOptions or " + obj + "^.Text_Length");
  }
  AddDrawingOptions(l, "drawOptions");
}

void TCodeGeneratorFT800_Basic::AddObjectBox(TStringList& l, const S& obj, int type) {
  // Right and bottom are the last pixels inside the box, hence the -1: Left 10 and Width 100 give
  // 109. The sums are emitted as text and worked out at run time, so they follow an object that
  // moves. The "_" of Left_ is dropped again in the C rendering.
  const S left = obj + "^.Left_", top = obj + "^.Top", right = obj + "^.Left_+" + obj + "^.Width-1",
          bottom = obj + "^.Top+" + obj + "^.Height-1";
  if (type == 3 || type == 4 || type == 15 || type == 16)
    AddScreenBoxRound(l, left, top, right, bottom, obj + "^.Corner_Radius");
  else
    AddScreenBox(l, left, top, right, bottom);
}

void TCodeGeneratorFT800_Basic::AddObjectButton(TStringList& l, const S& obj, int type) {
  AddScreenButton(l, ConstSuffix(type), obj + "^.Left_", obj + "^.Top", obj + "^.Width", obj + "^.Height",
                  obj + "^.Caption");
}
void TCodeGeneratorFT800_Basic::AddObjectKeys(TStringList& l, const S& obj, int type) {
  AddScreenKeys(l, ConstSuffix(type), obj + "^.Left_", obj + "^.Top", obj + "^.Width", obj + "^.Height",
                obj + "^.Caption");
}
void TCodeGeneratorFT800_Basic::AddObjectText(TStringList& l, const S& obj, int type) {
  AddScreenText(l, ConstSuffix(type), obj + "^.Left_", obj + "^.Top", obj + "^.Caption");
}
void TCodeGeneratorFT800_Basic::AddObjectTextPos(TStringList& l, const S& obj, int type) {
  AddScreenTextPos(l, ConstSuffix(type), obj + "^.Left_", obj + "^.Top", obj + "^.Caption");
}
void TCodeGeneratorFT800_Basic::AddObjectNumber(TStringList& l, const S& obj, int) {
  AddScreenNumber(l, obj + "^.Left_", obj + "^.Top", obj + "^.Value");
}
void TCodeGeneratorFT800_Basic::AddObjectGradient(TStringList& l, const S& obj, int) {
  AddScreenGradient(l, obj + "^.Left_", obj + "^.Top", obj + "^.Width", obj + "^.Height");
}
void TCodeGeneratorFT800_Basic::AddObjectProgressBar(TStringList& l, const S& obj, int) {
  AddScreenProgressBar(l, obj + "^.Left_", obj + "^.Top", obj + "^.Width", obj + "^.Height");
}
void TCodeGeneratorFT800_Basic::AddObjectScrollBar(TStringList& l, const S& obj, int) {
  AddScreenScrollBar(l, obj + "^.Left_", obj + "^.Top", obj + "^.Width", obj + "^.Height");
}
void TCodeGeneratorFT800_Basic::AddObjectSlider(TStringList& l, const S& obj, int) {
  AddScreenSlider(l, obj + "^.Left_", obj + "^.Top", obj + "^.Width", obj + "^.Height");
}
void TCodeGeneratorFT800_Basic::AddObjectToggle(TStringList& l, const S& obj, int) {
  // The off caption comes before the on caption, and no height is passed.
  AddScreenToggle(l, obj + "^.Left_", obj + "^.Top", obj + "^.Width", obj + "^.State", obj + "^.StateOFF_Caption",
                  obj + "^.StateON_Caption");
}
void TCodeGeneratorFT800_Basic::AddObjectCircle(TStringList& l, const S& obj, int) {
  // Left and Top mark the corner of the square around the circle, while the routine takes the
  // center, so the radius is added to both: Left 20 and Radius 15 give x = 35. The clock, dial and
  // gauge below do the same.
  AddScreenCircle(l, obj + "^.Left_+" + obj + "^.Radius", obj + "^.Top+" + obj + "^.Radius", obj + "^.Radius");
}
void TCodeGeneratorFT800_Basic::AddObjectClock(TStringList& l, const S& obj, int) {
  AddScreenClock(l, obj + "^.Left_+" + obj + "^.Radius", obj + "^.Top+" + obj + "^.Radius", obj + "^.Radius");
}
void TCodeGeneratorFT800_Basic::AddObjectDial(TStringList& l, const S& obj, int) {
  AddScreenDial(l, obj + "^.Left_+" + obj + "^.Radius", obj + "^.Top+" + obj + "^.Radius", obj + "^.Radius");
}
void TCodeGeneratorFT800_Basic::AddObjectGauge(TStringList& l, const S& obj, int) {
  AddScreenGauge(l, obj + "^.Left_+" + obj + "^.Radius", obj + "^.Top+" + obj + "^.Radius", obj + "^.Radius");
}
void TCodeGeneratorFT800_Basic::AddObjectLine(TStringList& l, const S& obj, int) {
  // A line is placed by its two end points, so no Left, Top or size enters the call.
  AddScreenLine(l, obj + "^.First_Point_X", obj + "^.First_Point_Y", obj + "^.Second_Point_X",
                obj + "^.Second_Point_Y");
}

}  // namespace qb::generators::ft8xx
