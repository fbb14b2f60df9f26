/*
 * Writes the source text of a progress bar's display routines into the generated program, in C,
 * Pascal or BASIC. In that program DrawProgressBar paints the whole bar, while UpdatePBPosition
 * repaints just the strip between the previous and the current position by way of Update_Sector.
 * Both turn a position into a percentage with GetPBPercentage and finish with Update_Percentage,
 * which rewrites the caption. The two paths are linked by the record's Prev_Position, which says
 * what is on the screen, and by Caption, which holds the text last drawn; both must be stored
 * after the painting that depends on their old values.
 */
#include <string>
#include <utility>
#include <vector>

#include "designer/generators/draw_routines.h"
#include "designer/generators/draw_writer.h"

namespace qb::generators {

namespace {

using draw::TLayout;
using draw::TRoutineWriter;
using draw::TWriter;

}  // namespace

// ---- progress bar --------------------------------------------------------------------------

void AddProgressBarCompanionRoutines(TGenerationContext& context, TStringList& lines) {
  // The routines are written callee first: the colour function before Update_Sector, and
  // Update_Percentage, Update_Sector and GetPBPercentage before UpdatePBPosition, which calls
  // them. Pascal needs a routine declared ahead of its use, so keep this order.
  TRoutineWriter x(context, lines, TLayout::Nested);
  const TWriter& w = x.W;
  const bool internal = TGenerationContext::InternalController();
  // Expressions are spelt in a Pascal-like notation for the three languages alike, and the writer
  // has to adapt them. Where one spelling will not do, Statement is given three, in the order
  // BASIC, C, Pascal.
  const std::string a = "AProgressBar^.";
  // The plain background brush: the zeros switch the gradient off. It serves both for clearing a
  // sector and for the gaps between the blocks of a non-smooth bar.
  const std::string brushBack = w.P + "Set_Brush(AProgressBar^.Transparent, AProgressBar^.Background_Color, 0,0,0,0)";
  // The caption-size locals of the internal controller.
  auto captionLocals = [&] {
    // Without the internal controller no locals are declared, although the caption code below uses
    // the same w.Len and w.Hgt names in either case.
    if (!internal) return;
    if (x.C()) x.Line(2, "unsigned int " + w.Len + ", " + w.Hgt + ";");
    else if (x.Pascal()) x.Line(0, "var " + w.Len + ", " + w.Hgt + " : word;");
    else x.Line(2, w.Len + ", " + w.Hgt + " as word");
  };

  // The colour components are unsigned in C, so that the interpolation
  // reads 0 to 255.
  x.Blank();
  // The heading and locals are spelt out once per language; a local added to one branch has to be
  // added to the other two, because the body that follows is shared.
  if (x.C()) {
    x.Line(0, "unsigned int GetColorFromGradientRange(unsigned int start_color, unsigned int end_color,");
    x.Line(39, "unsigned int distance, unsigned int range) {");
    x.Line(2, "unsigned char red_start = 0,   red_end = 0,   red_current = 0;");
    x.Line(2, "unsigned char green_start = 0, green_end = 0, green_current = 0;");
    x.Line(2, "unsigned char blue_start = 0,  blue_end = 0,  blue_current = 0;");
  } else if (x.Pascal()) {
    x.Line(0, "function GetColorFromGradientRange(start_color, end_color,");
    x.Line(35, "distance, range : word) : word;");
    x.Line(0, "var red_start,   red_end,   red_current,");
    x.Line(4, "green_start, green_end, green_current,");
    x.Line(4, "blue_start,  blue_end,  blue_current : byte;");
  } else {
    x.Line(0, "sub function GetColorFromGradientRange(dim start_color, end_color,");
    x.Line(35, "distance, range as word) as word");
    x.Line(0, "dim");
    x.Line(2, "red_start,   red_end,   red_current,");
    x.Line(2, "green_start, green_end, green_current,");
    x.Line(2, "blue_start,  blue_end,  blue_current as byte");
  }
  x.Body();
  x.Blank();
  // This test comes first, so a distance of 0 gives the start colour even when the range is 0 as
  // well.
  x.If(2, "(distance = 0)");
  x.Result(4, "Result", "start_color", true);
  // At or beyond the range (a range of 0 included): the end colour, no
  // division.
  x.ElseIf(2, "(distance >= range)");
  x.Result(4, "Result", "end_color", true);
  x.Else(2);
  // The interpolation has to run on separate components: the packed 16-bit colours hold three bit
  // fields, and arithmetic on the whole word would carry from one into another.
  x.Statement(4, w.P + "Color16bitToRGB(start_color, @red_start, @green_start, @blue_start)");
  x.Statement(4, w.P + "Color16bitToRGB(end_color,   @red_end,   @green_end,   @blue_end)");
  // The difference of two components may be negative.
  for (const char* c : {"red", "green", "blue"}) {
    const std::string n = c;
    // Pads the shorter names to the width of "green", so that the three generated lines align: two
    // spaces for red, one for blue, none for green.
    const std::string pad(5 - n.size(), ' ');
    const std::string lhs = n + "_current" + pad + " = " + n + "_start" + pad + " + ";
    // The product is formed in 32 bits before the division, since distance times difference can
    // exceed 16 bits: 400 * 100 is already 40000. The signed difference lets a component fall as
    // well as rise: from 200 to 100 at distance 30 of 100 it becomes 200 + 30 * (-100) / 100 =
    // 170.
    x.Statement(4, lhs + "distance * (longint(" + n + "_end)" + pad + " - " + n + "_start)" + pad + " div range",
                lhs + "(long)distance * ((int)" + n + "_end" + pad + " - " + n + "_start)" + pad + " / range",
                n + "_current" + pad + " := " + n + "_start" + pad + " + distance * (longint(" + n + "_end)" + pad +
                    " - " + n + "_start)" + pad + " div range");
  }
  x.Result(4, "result", w.P + "RGBToColor16bit(red_current, green_current, blue_current)", false);
  x.EndIf(2, 2);
  x.End();

  x.Blank();
  if (x.C()) {
    x.Line(0, "void Update_Percentage(TProgressBar *AProgressBar, unsigned int locPosition) {");
    // Eight usable characters in each language; the C array has one more for the terminating zero.
    // A word needs at most five digits.
    x.Line(2, "char tmpStr[9];");
  } else if (x.Pascal()) {
    x.Line(0, "procedure Update_Percentage(AProgressBar : ^TProgressBar; locPosition : word);");
    x.Line(0, "var tmpStr : string[8];");
  } else {
    x.Line(0, "sub procedure Update_Percentage(dim AProgressBar as ^TProgressBar, dim locPosition as word)");
    x.Line(0, "dim");
    x.Line(2, "tmpStr as string[8]");
  }
  captionLocals();
  x.Body();
  x.Blank();
  x.Comment(2, "Clear caption first");
  // With Show_Position off, neither Caption nor the display is touched. Otherwise Caption is
  // overwritten: with the percentage passed in locPosition, or, when Show_Percentage is 0, with
  // the raw Position, in which case the argument is ignored.
  x.If(2, "(" + a + "Show_Position <> 0)");
  x.If(4, "(" + a + "Show_Percentage <> 0)");
  x.Statement(6, "WordToStr(locPosition, tmpStr)");
  // WordToStr right-justifies the number with leading blanks; left in, they would widen the
  // measured text and push the digits off centre.
  x.Statement(6, "Ltrim(tmpStr)");
  x.Statement(6, "strcpy(" + a + "Caption, tmpStr)");
  // The percent sign as a hexadecimal escape in C.
  x.Statement(6, "strcat(" + a + "Caption, \"%\")", "strcat(AProgressBar->Caption, \"\\x25\")",
              "strcat(AProgressBar^.Caption, '%')");
  x.Else(4);
  x.Statement(6, "WordToStr(" + a + "Position , tmpStr)");
  x.Statement(6, "Ltrim(tmpStr)");
  x.Statement(6, "strcpy(" + a + "Caption, tmpStr)");
  x.EndIf(4);
  // The font must be set before the text is measured, as the size depends on it. The text is then
  // centred by the measured size: with Left_ 10, Width 100 and a text 30 wide it starts at 10 + 70
  // div 2 = 45.
  x.Statement(4, w.Font + "(" + a + "FontName, " + a + "Font_Color, FO_HORIZONTAL" + w.S + ")");
  x.Measure(4, "Write_Text_Return_Pos", a + "Caption", a + "Left_", a + "Top");
  x.Statement(4, w.P + "Write_Text(" + a + "Caption, " + a + "Left_ + (" + a + "Width - " + w.Len + ") div 2, " + a +
                     "Top + (" + a + "Height - " + w.Hgt + ") div 2)");
  x.EndIf(2);
  x.End();

  x.Blank();
  if (x.C()) {
    x.Line(0, "void Update_Sector(TProgressBar *AProgressBar, unsigned int AStartPos, unsigned int AEndPos, "
              "TProgressBarSector ASectorAction) {");
    x.Line(2, "unsigned int tmpWidth = 0, tmpRound = 0, cnt = 0, startcolor = 0, endcolor = 0, locPosition = 0;");
    x.Line(2, "unsigned char move_offset = 0;");
  } else if (x.Pascal()) {
    x.Line(0, "procedure Update_Sector(AProgressBar : ^TProgressBar; AStartPos, AEndPos : word; "
              "ASectorAction : byte);");
    x.Line(0, "var tmpWidth, tmpRound, cnt, startcolor, endcolor, locPosition : word;");
    x.Line(0, "var move_offset : byte;");
  } else {
    x.Line(0, "sub procedure Update_Sector(dim AProgressBar as ^TProgressBar, dim AStartPos, AEndPos as word, dim "
              "ASectorAction as byte)");
    x.Line(0, "dim");
    x.Line(2, "tmpWidth, tmpRound, cnt, startcolor, endcolor, locPosition as word");
    x.Line(2, "move_offset as byte");
  }
  x.Body();
  x.Blank();
  x.Comment(2, "Update sector range is 0, nothing to update");
  // AStartPos and AEndPos are horizontal screen coordinates, not percentages. An empty sector
  // returns before the bounds are adjusted, which could otherwise turn it into a visible strip.
  x.If(2, "(AStartPos = AEndPos)");
  x.Exit(4);
  x.EndIf(2);
  x.Blank();
  x.Comment(2, "Counting in corner radius offset, if any");
  // A start on or left of the bar's edge is moved inside the outline, or past the rounded corner:
  // with Left_ 10 it becomes 11 in a square bar and 15 in a rounded one with radius 5.
  x.If(2, "(AStartPos <= " + a + "Left_)");
  x.If(4, "(" + a + "Rounded <> 0)");
  x.Statement(6, "AStartPos = " + a + "Left_ + " + a + "Corner_Radius");
  x.Else(4);
  x.Statement(6, "AStartPos = " + a + "Left_ + 1");
  x.EndIf(4);
  x.EndIf(2);
  x.Comment(2, "Counting in corner radius offset, if any");
  x.If(2, "(AEndPos >= " + a + "Left_ + " + a + "Width)");
  x.If(4, "(" + a + "Rounded <> 0)");
  x.Statement(6, "AEndPos = " + a + "Left_ + " + a + "Width - (" + a + "Corner_Radius*2)");
  x.Else(4);
  // Keeps the right outline of a square bar: with Left_ 10 and Width 100 the end is held at 109.
  x.Statement(6, "AEndPos = " + a + "Left_ + " + a + "Width - 1");
  x.EndIf(4);
  x.EndIf(2);
  x.Blank();
  // tmpRound and tmpWidth describe the straight part of the bar between its corners. Left_ +
  // tmpWidth + tmpRound is its right end, used below for the gradient and for the last gap.
  x.If(2, "(" + a + "Rounded <> 0)");
  x.Statement(4, "tmpRound = " + a + "Corner_Radius");
  x.Statement(4, "tmpWidth = " + a + "Width - " + a + "Corner_Radius * 2");
  x.Else(2);
  x.Statement(4, "tmpRound = 0");
  x.Statement(4, "tmpWidth = " + a + "Width");
  x.EndIf(2);
  x.Blank();
  x.Comment(2, "If gradient progression is horizontal, calculate the correct start and end color values for sector");
  // A pen of width 0 keeps the sector's rectangle from drawing an outline, which would show as a
  // vertical line at each seam between updates.
  x.Statement(2, w.P + "Set_Pen(0, 0)");
  x.If(2, "(ASectorAction = _pbsFillSector)");
  x.If(4, "((" + a + "Gradient <> 0) and (" + a + "Gradient_Orientation <> 0))");
  // Both ends of the sector get their own interpolated colour, so the strip is painted with its
  // slice of the gradient instead of a full run from start to end colour.
  x.Statement(6, "startcolor = GetColorFromGradientRange(" + a + "Gradient_Start_Color, " + a +
                     "Gradient_End_Color, AStartPos, " + a + "Left_ + tmpWidth + tmpRound)");
  x.Statement(6, "endcolor   = GetColorFromGradientRange(" + a + "Gradient_Start_Color, " + a +
                     "Gradient_End_Color, AEndPos, " + a + "Left_ + tmpWidth + tmpRound)");
  x.Statement(6, w.P + "Set_Brush(" + a + "Transparent, " + a + "Color, " + a + "Gradient, " + a +
                     "Gradient_Orientation, startcolor, endcolor)");
  x.Else(4);
  x.Statement(6, w.P + "Set_Brush(" + a + "Transparent, " + a + "Color, " + a + "Gradient, " + a +
                     "Gradient_Orientation, " + a + "Gradient_Start_Color, " + a + "Gradient_End_Color)");
  x.EndIf(4);
  x.Else(2);
  x.Statement(4, brushBack);
  // A cleared sector reaches one column further than asked: 36 to 61 is painted as 36 to 62.
  x.Statement(4, "Inc(AEndPos)");
  x.EndIf(2);
  x.Statement(2, w.P + "Rectangle(AStartPos, " + a + "Top + 1, AEndPos, " + a + "Top + 1 + " + a + "Height - 1)");
  x.Blank();
  x.Comment(2, "Draw not smoothed position rect");
  // Filling has painted over the gaps between blocks, so they are drawn again. The pitch is 13
  // columns, a block of 10 and a gap of 3, counted from Left_ + tmpRound; DrawProgressBar uses the
  // same grid, and the numbers must be changed in both.
  x.If(2, "((" + a + "Smooth = 0) and (ASectorAction = _pbsFillSector))");
  x.Statement(4, "move_offset = 10");
  x.Statement(4, w.P + "Set_Pen(" + a + "Pen_Color, " + a + "Pen_Width)");
  x.Statement(4, brushBack);
  x.Statement(4, "locPosition = AStartPos");
  x.While(4, "(locPosition < AEndPos)");
  // A gap is drawn when the walk reaches its right end, so one that began before the sector is
  // still completed. With offsets counted from the straight part, gaps cover 10 to 13, 23 to 26
  // and so on. The second condition rejects offset 0, whose gap would lie left of the bar.
  x.If(6, "(((locPosition - " + a + "Left_ - tmpRound)mod(move_offset + 3) = 0) and (locPosition - 3 > " + a +
              "Left_ + tmpRound))");
  // A gap ending within 3 columns of the straight part's end is stretched up to it, so no sliver
  // of fill remains there.
  x.If(8, "(locPosition + 3 >= " + a + "Left_ + tmpWidth + tmpRound)");
  x.Statement(10, w.P + "Rectangle(locPosition - 3, " + a + "Top, " + a + "Left_ + tmpWidth + tmpRound, " + a +
                      "Top + " + a + "Height)");
  x.Else(8);
  x.Statement(10, w.P + "Rectangle(locPosition - 3, " + a + "Top, locPosition, " + a + "Top + " + a + "Height)");
  x.EndIf(8);
  x.Statement(8, "locPosition = locPosition + move_offset + 3");
  x.Else(6);
  // Single steps lead to the first grid point, as a sector may start anywhere; from there the walk
  // jumps by whole pitches.
  x.Statement(8, "Inc(locPosition)", "locPosition += 1", "Inc(locPosition)");
  x.EndIf(6);
  x.Wend(4);
  x.EndIf(2);
  x.End();

  // The percentage of a position, in longword: a position at or below Min
  // is Min, and a bar whose Max equals its Min is full above it.
  x.Blank();
  if (x.C())
    x.Line(0, "unsigned int GetPBPercentage(TProgressBar *AProgressBar, unsigned int APosition) {");
  else if (x.Pascal())
    x.Line(0, "function GetPBPercentage(AProgressBar : ^TProgressBar; APosition : word) : word;");
  else
    x.Line(0, "sub function GetPBPercentage(dim AProgressBar as ^TProgressBar, dim APosition as word) as word");
  x.Body();
  // Has to precede the subtraction below: the operands are unsigned, and a position under Min
  // would wrap to a huge value.
  x.If(2, "(APosition <= " + a + "Min)");
  x.Result(4, "Result", "0", false);
  x.ElseIf(2, "(" + a + "Max = " + a + "Min)");
  x.Result(4, "Result", "100", false);
  x.Else(2);
  // With Min 20, Max 220 and Position 70 this is 50 * 100 div 200 = 25. In 16 bits the product
  // would overflow from a difference of 656 on.
  x.Result(4, "Result", "longword(APosition - " + a + "Min) * 100 div (" + a + "Max - " + a + "Min)", false);
  x.EndIf(2, 2);
  x.End();

  x.Blank();
  if (x.C()) {
    x.Line(0, "void UpdatePBPosition(TProgressBar *AProgressBar) {");
    x.Line(2, "TProgressBarSector sector_action = _pbsClearSector;");
    x.Line(2, "unsigned long locPosition = 0;");
    x.Line(2, "unsigned int _temp = 0, _tempII = 0, locStartPos = 0, locEndPos = 0;");
  } else if (x.Pascal()) {
    x.Line(0, "procedure UpdatePBPosition(AProgressBar : ^TProgressBar);");
    x.Line(0, "var sector_action : byte;");
    x.Line(0, "var locPosition : dword;");
    x.Line(0, "var _temp, _tempII, locStartPos, locEndPos : word;");
  } else {
    x.Line(0, "sub procedure UpdatePBPosition(dim AProgressBar as ^TProgressBar)");
    x.Line(0, "dim");
    x.Line(2, "sector_action as byte");
    x.Line(2, "locPosition as longword");
    x.Line(2, "_temp, _tempII, locStartPos, locEndPos as word");
  }
  captionLocals();
  x.Body();
  x.Blank();
  x.Comment(2, "Previous current position are the same, nothing to update");
  x.If(2, "(" + a + "Prev_Position = " + a + "Position)");
  x.Exit(4);
  x.EndIf(2);
  x.Blank();
  x.Statement(2, "locPosition = GetPBPercentage(AProgressBar, " + a + "Position)");
  // For a hidden bar nothing is drawn and Prev_Position stays as it was, so the change is still
  // pending when the routine is next called with the bar visible.
  x.If(2, "(" + a + "Visible <> 0)");
  x.Comment(4, "Calculate start and end position of update sector");
  // locStartPos and locEndPos hold percentages here and coordinates a few lines on; locPosition
  // keeps the percentage for the caption.
  x.Statement(4, "locEndPos = locPosition");
  x.Statement(4, "locStartPos = GetPBPercentage(AProgressBar, " + a + "Prev_Position)");
  x.If(4, "(" + a + "Rounded <> 0)");
  x.Statement(6, "_temp = " + a + "Width - (" + a + "Corner_Radius * 2)");
  x.Statement(6, "_tempII = " + a + "Left_ + " + a + "Corner_Radius");
  x.Else(4);
  x.Statement(6, "_temp = (" + a + "Width - 2)");
  x.Statement(6, "_tempII = " + a + "Left_ + 1");
  x.EndIf(4);
  // Maps a percentage to a column of the usable width. In a square bar with Left_ 10 and Width
  // 102, _temp is 100 and _tempII is 11, so a move from 25 to 50 percent gives the sector 36 to
  // 61.
  x.Statement(4, "locStartPos = _tempII + longword(locStartPos) * _temp div 100");
  x.Statement(4, "locEndPos   = _tempII + longword(locEndPos) * _temp div 100");
  x.Comment(4, "We are incrementing position, fill sector");
  x.If(4, "(locStartPos < locEndPos)");
  x.Statement(6, "sector_action = _pbsFillSector");
  // The ends are swapped because Update_Sector expects them from left to right. Two positions that
  // fall on the same column also come here, and Update_Sector then returns at once.
  x.Else(4, 5, "We are decrementing position, clearing sector");
  x.Statement(6, "sector_action = _pbsClearSector");
  x.Statement(6, "_temp = locStartPos");
  x.Statement(6, "locStartPos = locEndPos");
  x.Statement(6, "locEndPos = _temp");
  x.EndIf(4);
  x.Statement(4, "Update_Sector(AProgressBar, locStartPos, locEndPos, sector_action)");
  x.Blank();
  // Without a caption the bar is finished, but Prev_Position has to be stored before leaving, or
  // the next call would start from an outdated position.
  x.If(4, "(" + a + "Show_Position = 0)");
  x.Statement(6, a + "Prev_Position = " + a + "Position");
  x.Exit(6);
  x.EndIf(4);
  x.Blank();
  x.Comment(4, "Calculate update sector range around percentage text");
  x.Statement(4, w.Font + "(" + a + "FontName, " + a + "Font_Color, FO_HORIZONTAL" + w.S + ")");
  // Caption still holds the old text here, as Update_Percentage has not run yet. Its extent is
  // what must be repainted, or the new digits would be drawn over the old ones.
  x.Measure(4, "Write_Text_Return_Pos", a + "Caption", a + "Left_", a + "Top");
  // Limits the text to the bar, so that the unsigned Width minus length below cannot wrap around.
  x.If(4, "(" + w.Len + " >  " + a + "Width)");
  x.Statement(6, w.Len + " = " + a + "Width");
  x.EndIf(4);
  x.Statement(4, "_temp   = " + a + "Left_ + (" + a + "Width - " + w.Len + ") div 2");
  x.Statement(4, "_tempII = " + a + "Left_ + (" + a + "Width - " + w.Len + ") div 2 + " + w.Len);
  x.Blank();
  x.Comment(4, "Cover sectors overlapping possibilities");
  // From here on, the bar is filled left of locStartPos and empty right of locEndPos, whichever
  // way the position moved. This first case has the sector wholly left of the text, so the text's
  // range is cleared.
  x.If(4, "((locEndPos <= _tempII) and (locStartPos <= _temp) and (locStartPos <= _tempII) and (locEndPos <= _temp))");
  x.Statement(6, "Update_Sector(AProgressBar, _temp, _tempII, _pbsClearSector)");
  // The sector lies wholly right of the text, so the text stands on the filled part.
  x.ElseIf(4,
           "((_tempII <= locEndPos) and (_temp <= locStartPos) and (_tempII <= locStartPos) and (_temp <= locEndPos))");
  x.Statement(6, "Update_Sector(AProgressBar, _temp, _tempII, _pbsFillSector)");
  // The sector ends inside the text. Its own part is already repainted, which leaves the rest to
  // clear: with a text from 46 to 76 and a sector from 36 to 61, that is 61 to 76.
  x.ElseIf(4,
           "((locEndPos <= _tempII) and (locStartPos <= _temp) and (locStartPos <= _tempII) and (_temp <= locEndPos))");
  x.Statement(6, "Update_Sector(AProgressBar, locEndPos, _tempII, _pbsClearSector)");
  // The sector starts inside the text and runs past it, leaving the filled piece on its left to
  // repaint.
  x.ElseIf(4,
           "((_tempII <= locEndPos) and (_temp <= locStartPos) and (locStartPos <= _tempII) and (_temp <= locEndPos))");
  x.Statement(6, "Update_Sector(AProgressBar, _temp, locStartPos, _pbsFillSector)");
  // The sector lies inside the text, so both remaining pieces are repainted. A sector that covers
  // the whole text matches no case and needs none, having erased it already.
  x.ElseIf(4,
           "((locEndPos <= _tempII) and (_temp <= locStartPos) and (locStartPos <= _tempII) and (_temp <= locEndPos))");
  x.Statement(6, "Update_Sector(AProgressBar, _temp, locStartPos, _pbsFillSector)");
  x.Statement(6, "Update_Sector(AProgressBar, locEndPos, _tempII, _pbsClearSector)");
  x.EndIf(4, 5);
  x.Blank();
  x.Comment(4, "Update percentage text");
  // The text goes on after the last repaint, which would otherwise cover it. This call also
  // replaces Caption, the text the next update will measure.
  x.Statement(4, "Update_Percentage(AProgressBar, locPosition)");
  x.Statement(4, a + "Prev_Position = " + a + "Position");
  x.EndIf(2);
  x.End();
}

// Writes the full repaint, which does not look at Prev_Position but sets it at the end, so that
// later updates start from what was drawn. It calls routines written by
// AddProgressBarCompanionRoutines, so the generated program needs both.
void AddProgressBarDrawRoutine(TGenerationContext& context, TStringList& lines) {
  TRoutineWriter x(context, lines, TLayout::Nested);
  const TWriter& w = x.W;
  const std::string a = "AProgressBar^.";
  const std::string brushBack = w.P + "Set_Brush(AProgressBar^.Transparent, AProgressBar^.Background_Color, 0,0,0,0)";
  // The gaps of a non-smooth bar end with the filled part.
  const std::string fillEnd = "(locPosition * tmpWidth) div 100";
  x.Blank();
  if (x.C()) {
    x.Line(0, "void DrawProgressBar(TProgressBar *AProgressBar) {");
    // Being 32 bits wide, locPosition also widens the products of percentage and width below: 100
    // * 700 would not fit in 16 bits.
    x.Line(2, "unsigned long locPosition = 0;");
    x.Line(2, "int move_offset = 0;");
    x.Line(2, "int cnt = 0;");
    x.Line(2, "unsigned int tmpWidth = 0, tmpRound = 0, _tmpI = 0,");
    x.Line(15, "_tmpII = 0, startcolor = 0, endcolor = 0;");
    if (TGenerationContext::InternalController()) x.Line(2, "unsigned int " + w.Len + ", " + w.Hgt + ";");
  } else if (x.Pascal()) {
    x.Line(0, "procedure DrawProgressBar(AProgressBar : ^TProgressBar);");
    x.Line(0, "var locPosition : dword;");
    x.Line(0, "var move_offset : integer;");
    x.Line(0, "var cnt : integer;");
    x.Line(0, "var tmpWidth, tmpRound, _tmpI,");
    x.Line(4, "_tmpII, startcolor, endcolor : word;");
    if (TGenerationContext::InternalController()) x.Line(0, "var " + w.Len + ", " + w.Hgt + " : word;");
  } else {
    x.Line(0, "sub procedure DrawProgressBar(dim AProgressBar as ^TProgressBar)");
    x.Line(2, "dim locPosition as longword");
    x.Line(2, "dim move_offset as integer");
    x.Line(2, "dim cnt as integer");
    x.Line(2, "tmpWidth, tmpRound, _tmpI,");
    x.Line(2, "_tmpII, startcolor, endcolor as word");
    if (TGenerationContext::InternalController()) x.Line(2, "dim " + w.Len + ", " + w.Hgt + " as word");
  }
  x.Body();
  // The block length of a non-smooth bar; with the gap of 3 it gives the pitch of 13 that
  // Update_Sector repeats.
  x.Statement(2, "move_offset = 10");
  // A position below Min counts as Min; GetPBPercentage divides only by a
  // range that is not 0.
  x.Statement(2, "_tmpI = 0");
  x.If(2, "(" + a + "Position > " + a + "Min)");
  x.Statement(4, "_tmpI = " + a + "Position - " + a + "Min");
  x.EndIf(2);
  x.Statement(2, "_tmpII = " + a + "Max - " + a + "Min");
  x.Statement(2, "locPosition = GetPBPercentage(AProgressBar, " + a + "Position)");
  x.If(2, "(" + a + "Visible <> 0)");
  x.Statement(4, brushBack);
  x.Statement(4, w.P + "Set_Pen(" + a + "Pen_Color, " + a + "Pen_Width)");
  x.Blank();
  x.If(4, "(" + a + "Rounded <> 0)");
  x.Statement(6, "tmpRound = " + a + "Corner_Radius");
  // cnt is the offset of a gap's left edge from Left_. The first gap follows one whole block after
  // the corner.
  x.Statement(6, "cnt = move_offset + tmpRound");
  x.Statement(6, "tmpWidth = " + a + "Width - " + a + "Corner_Radius * 2");
  x.Else(4);
  x.Statement(6, "tmpRound = 0");
  x.Statement(6, "cnt = move_offset");
  x.Statement(6, "tmpWidth = " + a + "Width");
  x.EndIf(4);
  x.Blank();
  x.If(4, "((" + a + "Gradient <> 0) and (" + a + "Gradient_Orientation <> 0))");
  x.Statement({{6, "startcolor = GetColorFromGradientRange(" + a + "Gradient_Start_Color, " + a + "Gradient_End_Color,"},
              {45, "0, _tmpII)"}});
  // The fill ends in the colour the full gradient has at this position: 25 in a range of 0 to 100
  // gives a colour a quarter of the way, not the end colour. Distance 0 above yields the plain
  // start colour.
  x.Statement({{6, "endcolor   = GetColorFromGradientRange(" + a + "Gradient_Start_Color, " + a + "Gradient_End_Color,"},
              {45, "_tmpI, _tmpII)"}});
  x.Else(4);
  x.Statement(6, "startcolor = " + a + "Gradient_Start_Color");
  x.Statement(6, "endcolor   = " + a + "Gradient_End_Color");
  x.EndIf(4);
  x.Blank();
  x.Comment(4, "First draw background");
  // The whole bar is painted as background first, with the brush and pen set above; the fill goes
  // over it, so a bar at 0 percent needs nothing more.
  x.If(4, "(" + a + "Rounded <> 0)");
  x.Statement({{6, w.P + "Rectangle_Round_Edges(" + a + "Left_, " + a + "Top, " + a + "Left_ + " + a + "Width,"},
              {32, a + "Top + " + a + "Height, " + a + "Corner_Radius)"}});
  x.Else(4);
  x.Statement({{6, w.P + "Rectangle(" + a + "Left_, " + a + "Top, " + a + "Left_ + " + a + "Width,"},
              {20, a + "Top + " + a + "Height)"}});
  x.EndIf(4);
  x.Blank();
  x.If(4, "(locPosition > 0)");
  x.If(6, "(" + a + "Rounded <> 0)");
  x.Statement({{8, w.P + "Set_Brush(" + a + "Transparent, " + a + "Color, " + a + "Gradient,"},
              {22, a + "Gradient_Orientation, startcolor, endcolor)"}});
  // The fill of a rounded bar is a plain rectangle kept between the corners: with Left_ 10, Width
  // 120 and radius 10, 50 percent runs from 20 to 20 + 50 * 100 div 100 = 70.
  x.Statement({{8, w.P + "Rectangle(" + a + "Left_ + " + a + "Corner_Radius, " + a + "Top,"},
              {22, a + "Left_ + " + a + "Corner_Radius + locPosition * (" + a + "Width-" + a +
                        "Corner_Radius*2) div 100,"},
               {22, a + "Top + " + a + "Height)"}});
  x.Else(6);
  x.Statement({{8, w.P + "Set_Brush(" + a + "Transparent, " + a + "Color, " + a + "Gradient,"},
              {22, a + "Gradient_Orientation, startcolor, endcolor)"}});
  x.Statement({{8, w.P + "Rectangle(" + a + "Left_, " + a + "Top,  " + a + "Left_ + (locPosition * " + a + "Width) div 100,"},
              {22, a + "Top + " + a + "Height)"}});
  x.EndIf(6);
  x.Comment(6, "Draw not smooth position rect");
  x.If(6, "(" + a + "Smooth = 0)");
  // The brush still holds the fill colour at this point; without this line the gaps would be
  // invisible.
  x.Statement(8, brushBack);
  // Walks the gaps as far as the filled part reaches. With tmpWidth 100 at 50 percent the fill is
  // 50 wide and the gaps start at 10, 23, 36 and 49; the last is cut to 49 to 50 by the test
  // below, so it does not spill over the background.
  x.While(8, "(cnt-tmpRound < (locPosition * tmpWidth) div 100)");
  x.If(10, " (cnt - tmpRound + 3 >=  " + fillEnd + ")");
  x.Statement(12, w.P + "Rectangle(" + a + "Left_ + cnt, " + a + "Top, " + a + "Left_ + tmpRound  + " + fillEnd +
                      " , " + a + "Top + " + a + "Height)");
  x.Else(10);
  x.Statement(12, w.P + "Rectangle(" + a + "Left_ + cnt, " + a + "Top,  " + a + "Left_ + cnt + 3, " + a + "Top + " + a +
                      "Height)");
  x.EndIf(10);
  x.Statement(10, "cnt = cnt + move_offset + 3");
  x.Wend(8);
  x.EndIf(6);
  x.EndIf(4);
  x.Comment(4, "Update percentage text");
  x.Statement(4, "Update_Percentage(AProgressBar, locPosition)");
  x.Statement(4, a + "Prev_Position = " + a + "Position");
  x.EndIf(2);
  x.End();
}

}  // namespace qb::generators
