#include <string>

#include "designer/generators/draw_routines.h"
#include "designer/generators/draw_writer.h"

namespace qb::generators {

namespace {

using draw::InternalController;
using draw::TWriter;

}  // namespace

// ---- progress bar --------------------------------------------------------------------------

void AddProgressBarCompanionRoutines(TGenerationContext& context, TStringList& lines) {
  TWriter w(context, lines);
  const bool internal = InternalController();
  const std::string a = "AProgressBar^.";
  const std::string brushBack = w.P + "Set_Brush(AProgressBar^.Transparent, AProgressBar^.Background_Color, 0,0,0,0)";

  w.Blank();
  w(0, "sub function GetColorFromGradientRange(dim start_color, end_color,");
  w(35, "distance, range as word) as word");
  w(0, "dim");
  w(2, "red_start,   red_end,   red_current,");
  w(2, "green_start, green_end, green_current,");
  w(2, "blue_start,  blue_end,  blue_current as byte");
  w.Blank();
  w(2, "if (distance = 0) then");
  w(4, "Result = start_color");
  w(4, "Exit");
  // At or beyond the range (a range of 0 included): the end colour, no
  // division.
  w(2, "else if (distance >= range) then");
  w(4, "Result = end_color");
  w(4, "Exit");
  w(2, "else");
  w(4, w.P + "Color16bitToRGB(start_color, @red_start, @green_start, @blue_start)");
  w(4, w.P + "Color16bitToRGB(end_color,   @red_end,   @green_end,   @blue_end)");
  w(4, "red_current   = red_start   + distance * (longint(red_end)   - red_start)   div range");
  w(4, "green_current = green_start + distance * (longint(green_end) - green_start) div range");
  w(4, "blue_current  = blue_start  + distance * (longint(blue_end)  - blue_start)  div range");
  w(4, "result = " + w.P + "RGBToColor16bit(red_current, green_current, blue_current)");
  w(2, "end if");
  w(2, "end if");
  w(0, "end sub");

  w.Blank();
  w(0, "sub procedure Update_Percentage(dim AProgressBar as ^TProgressBar, dim locPosition as word)");
  w(0, "dim");
  w(2, "tmpStr as string[8]");
  if (internal) w(2, "caption_length, caption_height as word");
  w.Blank();
  w(2, "' Clear caption first");
  w(2, "if (" + a + "Show_Position <> 0) then");
  w(4, "if (" + a + "Show_Percentage <> 0) then");
  w(6, "WordToStr(locPosition, tmpStr)");
  w(6, "Ltrim(tmpStr)");
  w(6, "strcpy(" + a + "Caption, tmpStr)");
  w(6, "strcat(" + a + "Caption, \"%\")");
  w(4, "else");
  w(6, "WordToStr(" + a + "Position , tmpStr)");
  w(6, "Ltrim(tmpStr)");
  w(6, "strcpy(" + a + "Caption, tmpStr)");
  w(4, "end if");
  w(4, w.Font + "(" + a + "FontName, " + a + "Font_Color, FO_HORIZONTAL" + w.S + ")");
  w.Measure(4, "Write_Text_Return_Pos", a + "Caption", a + "Left_", a + "Top");
  w(4, w.P + "Write_Text(" + a + "Caption, " + a + "Left_ + (" + a + "Width - " + w.Len + ") div 2, " + a + "Top + (" +
           a + "Height - " + w.Hgt + ") div 2)");
  w(2, "end if");
  w(0, "end sub");

  w.Blank();
  w(0, "sub procedure Update_Sector(dim AProgressBar as ^TProgressBar, dim AStartPos, AEndPos as word, dim "
       "ASectorAction as byte)");
  w(0, "dim");
  w(2, "tmpWidth, tmpRound, cnt, startcolor, endcolor, locPosition as word");
  w(2, "move_offset as byte");
  w.Blank();
  w(2, "' Update sector range is 0, nothing to update");
  w(2, "if (AStartPos = AEndPos) then");
  w(4, "Exit");
  w(2, "end if");
  w.Blank();
  w(2, "' Counting in corner radius offset, if any");
  w(2, "if (AStartPos <= " + a + "Left_) then");
  w(4, "if (" + a + "Rounded <> 0) then");
  w(6, "AStartPos = " + a + "Left_ + " + a + "Corner_Radius");
  w(4, "else");
  w(6, "AStartPos = " + a + "Left_ + 1");
  w(4, "end if");
  w(2, "end if");
  w(2, "' Counting in corner radius offset, if any");
  w(2, "if (AEndPos >= " + a + "Left_ + " + a + "Width) then");
  w(4, "if (" + a + "Rounded <> 0) then");
  w(6, "AEndPos = " + a + "Left_ + " + a + "Width - (" + a + "Corner_Radius*2)");
  w(4, "else");
  w(6, "AEndPos = " + a + "Left_ + " + a + "Width - 1");
  w(4, "end if");
  w(2, "end if");
  w.Blank();
  w(2, "if (" + a + "Rounded <> 0) then");
  w(4, "tmpRound = " + a + "Corner_Radius");
  w(4, "tmpWidth = " + a + "Width - " + a + "Corner_Radius * 2");
  w(2, "else");
  w(4, "tmpRound = 0");
  w(4, "tmpWidth = " + a + "Width");
  w(2, "end if");
  w.Blank();
  w(2, "' If gradient progression is horizontal, calculate the correct start and end color values for sector");
  w(2, w.P + "Set_Pen(0, 0)");
  w(2, "if (ASectorAction = _pbsFillSector) then");
  w(4, "if ((" + a + "Gradient <> 0) and (" + a + "Gradient_Orientation <> 0)) then");
  w(6, "startcolor = GetColorFromGradientRange(" + a + "Gradient_Start_Color, " + a +
           "Gradient_End_Color, AStartPos, " + a + "Left_ + tmpWidth + tmpRound)");
  w(6, "endcolor   = GetColorFromGradientRange(" + a + "Gradient_Start_Color, " + a + "Gradient_End_Color, AEndPos, " +
           a + "Left_ + tmpWidth + tmpRound)");
  w(6, w.P + "Set_Brush(" + a + "Transparent, " + a + "Color, " + a + "Gradient, " + a +
           "Gradient_Orientation, startcolor, endcolor)");
  w(4, "else");
  w(6, w.P + "Set_Brush(" + a + "Transparent, " + a + "Color, " + a + "Gradient, " + a + "Gradient_Orientation, " + a +
           "Gradient_Start_Color, " + a + "Gradient_End_Color)");
  w(4, "end if");
  w(2, "else");
  w(4, brushBack);
  w(4, "Inc(AEndPos)");
  w(2, "end if");
  w(2, w.P + "Rectangle(AStartPos, " + a + "Top + 1, AEndPos, " + a + "Top + 1 + " + a + "Height - 1)");
  w.Blank();
  w(2, "' Draw not smoothed position rect");
  w(2, "if ((" + a + "Smooth = 0) and (ASectorAction = _pbsFillSector)) then");
  w(4, "move_offset = 10");
  w(4, w.P + "Set_Pen(" + a + "Pen_Color, " + a + "Pen_Width)");
  w(4, brushBack);
  w(4, "locPosition = AStartPos");
  w(4, "while (locPosition < AEndPos)");
  w(6, "if (((locPosition - " + a + "Left_ - tmpRound)mod(move_offset + 3) = 0) and (locPosition - 3 > " + a +
           "Left_ + tmpRound)) then");
  w(8, "if (locPosition + 3 >= " + a + "Left_ + tmpWidth + tmpRound) then");
  w(10, w.P + "Rectangle(locPosition - 3, " + a + "Top, " + a + "Left_ + tmpWidth + tmpRound, " + a + "Top + " + a +
            "Height)");
  w(8, "else");
  w(10, w.P + "Rectangle(locPosition - 3, " + a + "Top, locPosition, " + a + "Top + " + a + "Height)");
  w(8, "end if");
  w(8, "locPosition = locPosition + move_offset + 3");
  w(6, "else");
  w(8, "Inc(locPosition)");
  w(6, "end if");
  w(4, "wend");
  w(2, "end if");
  w(0, "end sub");

  // The percentage of a position, in longword: a position at or below Min
  // is Min, and a bar whose Max equals its Min is full above it.
  w.Blank();
  w(0, "sub function GetPBPercentage(dim AProgressBar as ^TProgressBar, dim APosition as word) as word");
  w(2, "if (APosition <= " + a + "Min) then");
  w(4, "Result = 0");
  w(2, "else if (" + a + "Max = " + a + "Min) then");
  w(4, "Result = 100");
  w(2, "else");
  w(4, "Result = longword(APosition - " + a + "Min) * 100 div (" + a + "Max - " + a + "Min)");
  w(2, "end if");
  w(2, "end if");
  w(0, "end sub");

  w.Blank();
  w(0, "sub procedure UpdatePBPosition(dim AProgressBar as ^TProgressBar)");
  w(0, "dim");
  w(2, "sector_action as byte");
  w(2, "locPosition as longword");
  w(2, "_temp, _tempII, locStartPos, locEndPos as word");
  if (internal) w(2, "caption_length, caption_height as word");
  w.Blank();
  w(2, "' Previous current position are the same, nothing to update");
  w(2, "if (" + a + "Prev_Position = " + a + "Position) then");
  w(4, "Exit");
  w(2, "end if");
  w.Blank();
  w(2, "locPosition = GetPBPercentage(AProgressBar, " + a + "Position)");
  w(2, "if (" + a + "Visible <> 0) then");
  w(4, "' Calculate start and end position of update sector");
  w(4, "locEndPos = locPosition");
  w(4, "locStartPos = GetPBPercentage(AProgressBar, " + a + "Prev_Position)");
  w(4, "if (" + a + "Rounded <> 0) then");
  w(6, "_temp = " + a + "Width - (" + a + "Corner_Radius * 2)");
  w(6, "_tempII = " + a + "Left_ + " + a + "Corner_Radius");
  w(4, "else");
  w(6, "_temp = (" + a + "Width - 2)");
  w(6, "_tempII = " + a + "Left_ + 1");
  w(4, "end if");
  w(4, "locStartPos = _tempII + longword(locStartPos) * _temp div 100");
  w(4, "locEndPos   = _tempII + longword(locEndPos) * _temp div 100");
  w(4, "' We are incrementing position, fill sector");
  w(4, "if (locStartPos < locEndPos) then");
  w(6, "sector_action = _pbsFillSector");
  w(4, "else     ' We are decrementing position, clearing sector");
  w(6, "sector_action = _pbsClearSector");
  w(6, "_temp = locStartPos");
  w(6, "locStartPos = locEndPos");
  w(6, "locEndPos = _temp");
  w(4, "end if");
  w(4, "Update_Sector(AProgressBar, locStartPos, locEndPos, sector_action)");
  w.Blank();
  w(4, "if (" + a + "Show_Position = 0) then");
  w(6, a + "Prev_Position = " + a + "Position");
  w(6, "Exit");
  w(4, "end if");
  w.Blank();
  w(4, "' Calculate update sector range around percentage text");
  w(4, w.Font + "(" + a + "FontName, " + a + "Font_Color, FO_HORIZONTAL" + w.S + ")");
  w.Measure(4, "Write_Text_Return_Pos", a + "Caption", a + "Left_", a + "Top");
  w(4, "if (" + w.Len + " >  " + a + "Width) then");
  w(6, w.Len + " = " + a + "Width");
  w(4, "end if");
  w(4, "_temp   = " + a + "Left_ + (" + a + "Width - " + w.Len + ") div 2");
  w(4, "_tempII = " + a + "Left_ + (" + a + "Width - " + w.Len + ") div 2 + " + w.Len);
  w.Blank();
  w(4, "' Cover sectors overlapping possibilities");
  w(4, "if ((locEndPos <= _tempII) and (locStartPos <= _temp) and (locStartPos <= _tempII) and (locEndPos <= _temp)) "
       "then");
  w(6, "Update_Sector(AProgressBar, _temp, _tempII, _pbsClearSector)");
  w(4, "else if ((_tempII <= locEndPos) and (_temp <= locStartPos) and (_tempII <= locStartPos) and (_temp <= "
       "locEndPos)) then");
  w(6, "Update_Sector(AProgressBar, _temp, _tempII, _pbsFillSector)");
  w(4, "else if ((locEndPos <= _tempII) and (locStartPos <= _temp) and (locStartPos <= _tempII) and (_temp <= "
       "locEndPos)) then");
  w(6, "Update_Sector(AProgressBar, locEndPos, _tempII, _pbsClearSector)");
  w(4, "else if ((_tempII <= locEndPos) and (_temp <= locStartPos) and (locStartPos <= _tempII) and (_temp <= "
       "locEndPos)) then");
  w(6, "Update_Sector(AProgressBar, _temp, locStartPos, _pbsFillSector)");
  w(4, "else if ((locEndPos <= _tempII) and (_temp <= locStartPos) and (locStartPos <= _tempII) and (_temp <= "
       "locEndPos)) then");
  w(6, "Update_Sector(AProgressBar, _temp, locStartPos, _pbsFillSector)");
  w(6, "Update_Sector(AProgressBar, locEndPos, _tempII, _pbsClearSector)");
  for (int i = 0; i < 5; ++i) w(4, "end if");
  w.Blank();
  w(4, "' Update percentage text");
  w(4, "Update_Percentage(AProgressBar, locPosition)");
  w(4, a + "Prev_Position = " + a + "Position");
  w(2, "end if");
  w(0, "end sub");
}

void AddProgressBarDrawRoutine(TGenerationContext& context, TStringList& lines) {
  TWriter w(context, lines);
  const std::string a = "AProgressBar^.";
  const std::string brushBack = w.P + "Set_Brush(AProgressBar^.Transparent, AProgressBar^.Background_Color, 0,0,0,0)";
  // The gaps of a non-smooth bar end with the filled part.
  const std::string fillEnd = "(locPosition * tmpWidth) div 100";
  w.Blank();
  w(0, "sub procedure DrawProgressBar(dim AProgressBar as ^TProgressBar)");
  w(2, "dim locPosition as longword");
  w(2, "dim move_offset as integer");
  w(2, "dim cnt as integer");
  w(2, "tmpWidth, tmpRound, _tmpI,");
  w(2, "_tmpII, startcolor, endcolor as word");
  if (InternalController()) w(2, "dim " + w.Len + ", " + w.Hgt + " as word");
  w(2, "move_offset = 10");
  // A position below Min counts as Min; GetPBPercentage divides only by a
  // range that is not 0.
  w(2, "_tmpI = 0");
  w(2, "if (" + a + "Position > " + a + "Min) then");
  w(4, "_tmpI = " + a + "Position - " + a + "Min");
  w(2, "end if");
  w(2, "_tmpII = " + a + "Max - " + a + "Min");
  w(2, "locPosition = GetPBPercentage(AProgressBar, " + a + "Position)");
  w(2, "if (" + a + "Visible <> 0) then");
  w(4, brushBack);
  w(4, w.P + "Set_Pen(" + a + "Pen_Color, " + a + "Pen_Width)");
  w.Blank();
  w(4, "if (" + a + "Rounded <> 0) then");
  w(6, "tmpRound = " + a + "Corner_Radius");
  w(6, "cnt = move_offset + tmpRound");
  w(6, "tmpWidth = " + a + "Width - " + a + "Corner_Radius * 2");
  w(4, "else");
  w(6, "tmpRound = 0");
  w(6, "cnt = move_offset");
  w(6, "tmpWidth = " + a + "Width");
  w(4, "end if");
  w.Blank();
  w(4, "if ((" + a + "Gradient <> 0) and (" + a + "Gradient_Orientation <> 0)) then");
  w(6, "startcolor = GetColorFromGradientRange(" + a + "Gradient_Start_Color, " + a + "Gradient_End_Color,");
  w(45, "0, _tmpII)");
  w(6, "endcolor   = GetColorFromGradientRange(" + a + "Gradient_Start_Color, " + a + "Gradient_End_Color,");
  w(45, "_tmpI, _tmpII)");
  w(4, "else");
  w(6, "startcolor = " + a + "Gradient_Start_Color");
  w(6, "endcolor   = " + a + "Gradient_End_Color");
  w(4, "end if");
  w.Blank();
  w(4, "' First draw background");
  w(4, "if (" + a + "Rounded <> 0) then");
  w(6, w.P + "Rectangle_Round_Edges(" + a + "Left_, " + a + "Top, " + a + "Left_ + " + a + "Width,");
  w(32, a + "Top + " + a + "Height, " + a + "Corner_Radius)");
  w(4, "else");
  w(6, w.P + "Rectangle(" + a + "Left_, " + a + "Top, " + a + "Left_ + " + a + "Width,");
  w(20, a + "Top + " + a + "Height)");
  w(4, "end if");
  w.Blank();
  w(4, "if (locPosition > 0) then");
  w(6, "if (" + a + "Rounded <> 0) then");
  w(8, w.P + "Set_Brush(" + a + "Transparent, " + a + "Color, " + a + "Gradient,");
  w(22, a + "Gradient_Orientation, startcolor, endcolor)");
  w(8, w.P + "Rectangle(" + a + "Left_ + " + a + "Corner_Radius, " + a + "Top,");
  w(22, a + "Left_ + " + a + "Corner_Radius + locPosition * (" + a + "Width-" + a + "Corner_Radius*2) div 100,");
  w(22, a + "Top + " + a + "Height)");
  w(6, "else");
  w(8, w.P + "Set_Brush(" + a + "Transparent, " + a + "Color, " + a + "Gradient,");
  w(22, a + "Gradient_Orientation, startcolor, endcolor)");
  w(8, w.P + "Rectangle(" + a + "Left_, " + a + "Top,  " + a + "Left_ + (locPosition * " + a + "Width) div 100,");
  w(22, a + "Top + " + a + "Height)");
  w(6, "end if");
  w(6, "' Draw not smooth position rect");
  w(6, "if (" + a + "Smooth = 0) then");
  w(8, brushBack);
  w(8, "while (cnt-tmpRound < (locPosition * tmpWidth) div 100)");
  w(10, "if  (cnt - tmpRound + 3 >=  " + fillEnd + ") then");
  w(12, w.P + "Rectangle(" + a + "Left_ + cnt, " + a + "Top, " + a + "Left_ + tmpRound  + " + fillEnd + " , " + a +
            "Top + " + a + "Height)");
  w(10, "else");
  w(12, w.P + "Rectangle(" + a + "Left_ + cnt, " + a + "Top,  " + a + "Left_ + cnt + 3, " + a + "Top + " + a +
            "Height)");
  w(10, "end if");
  w(10, "cnt = cnt + move_offset + 3");
  w(8, "wend");
  w(6, "end if");
  w(4, "end if");
  w(4, "' Update percentage text");
  w(4, "Update_Percentage(AProgressBar, locPosition)");
  w(4, a + "Prev_Position = " + a + "Position");
  w(2, "end if");
  w(0, "end sub");
}

}  // namespace qb::generators
