// The progress bar routines in C and Pascal, read against lines written by
// hand: the heads and locals, the statements whose form differs from
// BASIC, and the block structure of the Pascal text.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/draw_routines.h"
#include "designer/generators/language_tokens.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_c_pascal_progress_bar {

using namespace qb::designer;

// The five companion routines and DrawProgressBar of a design with one bar.
TStringList BarRoutines(TScreenFixture& f) {
  // The order matters here: the bar is on its screen and the token names and used types are filled
  // in before either emitter runs. Both emitters append to the same list, so DrawProgressBar
  // follows its five companions, which gives the six routines that both language tests count.
  f.Add<TProgressBarStandIn>(f.AddScreen("Main"), "P1");
  SetCaptionTokenNames(f.Context);
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  AddProgressBarCompanionRoutines(f.Context, lines);
  AddProgressBarDrawRoutine(f.Context, lines);
  return lines;
}

// Compares whole lines, so indentation, inner spacing and punctuation must all match. Where the
// line stands is not looked at; tests that care about order compare a block instead.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines from `head` to the routine's end line.
TStringList Routine(const TStringList& lines, const std::string& head, const std::string& end) {
  // The match is on the complete line. For a head that runs over several lines, pass the first of
  // them.
  const auto from = std::find(lines.begin(), lines.end(), head);
  // A missing head gives an empty list, which the callers' size checks or comparisons then report
  // as a failure.
  if (from == lines.end()) return {};
  // The search for the end starts at the head, so end lines of earlier routines do not count.
  // Because the match is exact, an indented "  }" or "      end;" inside the body does not stop
  // it, only the one at the left margin. The + 1 takes the end line itself into the result.
  return TStringList(from, std::find(from, lines.end(), end) + 1);
}

// Strips leading blanks only; trailing ones stay. A line of nothing but blanks gives an empty
// string, and testing for npos first is needed because substr would throw on that position.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

}  // namespace test_c_pascal_progress_bar

using namespace test_c_pascal_progress_bar;

// Heads, locals and the lines whose C form is not a mere change of
// operators: casts, returns, increments, the escaped percent sign and the
// sector type.
TEST(ScreenProgressBarCPascal, CLines) {
  TScreenFixture f({}, olC);
  const TStringList lines = BarRoutines(f);
  // Adjacent literals are joined into one expected line, so an entry ends at its comma and not at
  // the end of the source line. The doubled backslash stands for a single one, so the generated C
  // holds the four characters \x25, the hexadecimal code of the percent sign.
  for (const char* line : {
           "unsigned int GetColorFromGradientRange(unsigned int start_color, unsigned int end_color,",
           "  if (distance == 0) {",
           "    return start_color;",
           "  } else if (distance >= range) {",
           "    return end_color;",
           "    TFT_Color16bitToRGB(start_color, &red_start, &green_start, &blue_start);",
           "    red_current   = red_start   + (long)distance * ((int)red_end   - red_start)   / range;",
           "    green_current = green_start + (long)distance * ((int)green_end - green_start) / range;",
           "    return TFT_RGBToColor16bit(red_current, green_current, blue_current);",
           "void Update_Percentage(TProgressBar *AProgressBar, unsigned int locPosition) {",
           "  // Clear caption first",
           "  if (AProgressBar->Show_Position != 0) {",
           "      strcat(AProgressBar->Caption, \"\\x25\");",
           "    TFT_Set_Font(AProgressBar->FontName, AProgressBar->Font_Color, FO_HORIZONTAL);",
           "    TFT_Write_Text(AProgressBar->Caption, AProgressBar->Left + (AProgressBar->Width - caption_length) / 2, "
           "AProgressBar->Top + (AProgressBar->Height - caption_height) / 2);",
           "void Update_Sector(TProgressBar *AProgressBar, unsigned int AStartPos, unsigned int AEndPos, "
           "TProgressBarSector ASectorAction) {",
           "    return;",
           "  if (ASectorAction == _pbsFillSector) {",
           "    AEndPos++;",
           "        locPosition += 1;",
           "    while (locPosition < AEndPos) {",
           "      if (((locPosition - AProgressBar->Left - tmpRound)%(move_offset + 3) == 0) && "
           "(locPosition - 3 > AProgressBar->Left + tmpRound)) {",
           "    return (unsigned long)(APosition - AProgressBar->Min) * 100 / (AProgressBar->Max - AProgressBar->Min);",
           "  TProgressBarSector sector_action = _pbsClearSector;",
           "  unsigned long locPosition = 0;",
           "    locStartPos = _tempII + (unsigned long)locStartPos * _temp / 100;",
           "    } else {     // We are decrementing position, clearing sector",
           "void DrawProgressBar(TProgressBar *AProgressBar) {",
           "  int move_offset = 0;",
           "  move_offset = 10;",
           "      startcolor = GetColorFromGradientRange(AProgressBar->Gradient_Start_Color, "
           "AProgressBar->Gradient_End_Color,",
           "                                             0, _tmpII);",
           "        while (cnt-tmpRound < (locPosition * tmpWidth) / 100) {",
       })
    EXPECT_TRUE(Has(lines, line)) << line;
  // Nothing of BASIC is left outside the comments.
  for (const std::string& l : lines)
    if (Trim(l).rfind("//", 0) != 0) {
      // These are plain substring searches. The blanks around words such as " and " and " div "
      // keep them from matching inside identifiers. Lines that begin with // are skipped because
      // their prose may hold such words, but a comment that trails code is searched along with its
      // line.
      for (const char* basic : {"^.", " then", "end if", "wend", " div ", "dim ", "'", " <> ", " and ", "Inc(", "Exit"})
        EXPECT_EQ(l.find(basic), std::string::npos) << basic << " in: " << l;
    }
  // The chain of UpdatePBPosition closes once.
  const TStringList update = Routine(lines, "void UpdatePBPosition(TProgressBar *AProgressBar) {", "}");
  ASSERT_FALSE(update.empty());
  // A single "    }" closes the whole if / else if chain, however many branches it has. One brace
  // too many or too few would shift these nine lines and break the comparison.
  const TStringList tail = {"      Update_Sector(AProgressBar, _temp, locStartPos, _pbsFillSector);",
                            "      Update_Sector(AProgressBar, locEndPos, _tempII, _pbsClearSector);", "    }", "",
                            "    // Update percentage text", "    Update_Percentage(AProgressBar, locPosition);",
                            "    AProgressBar->Prev_Position = AProgressBar->Position;", "  }", "}"};
  // Guards the iterator arithmetic below: stepping back nine lines from the end is only valid if
  // the routine has at least nine.
  ASSERT_GE(update.size(), tail.size());
  EXPECT_EQ(TStringList(update.end() - long(tail.size()), update.end()), tail);
  // Braces balance, and every routine ends at the left margin.
  int depth = 0;
  for (const std::string& l : lines) {
    // Takes the net count per line, so "  } else {" adds nothing and leaves the depth as it was.
    depth += int(std::count(l.begin(), l.end(), '{')) - int(std::count(l.begin(), l.end(), '}'));
    // Checked after every line, since a brace that closes too early could be made up for by a
    // later opening one and go unseen in the final sum.
    EXPECT_GE(depth, 0) << l;
  }
  EXPECT_EQ(depth, 0);
  // Only a brace alone at the left margin equals this text, so the count is that of finished
  // routines: five companions and DrawProgressBar.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "}"), 6);
}

TEST(ScreenProgressBarCPascal, PascalLinesAndBlocks) {
  TScreenFixture f({}, olPascal);
  const TStringList lines = BarRoutines(f);
  // This routine is compared in full because it shows the block rules together: "end" without a
  // semicolon before an else, "end;" after the last branch, and "exit;" after each early result.
  // Counting begin and end down the listing gives depths 1, 2, 1, 2, 1, 2, 1, 0.
  const TStringList gradient = {
      "function GetColorFromGradientRange(start_color, end_color,",
      "                                   distance, range : word) : word;",
      "var red_start,   red_end,   red_current,",
      "    green_start, green_end, green_current,",
      "    blue_start,  blue_end,  blue_current : byte;",
      "  begin",
      "",
      "    if (distance = 0) then",
      "      begin",
      "        result := start_color;",
      "        exit;",
      "      end",
      "    else if (distance >= range) then",
      "      begin",
      "        result := end_color;",
      "        exit;",
      "      end",
      "    else",
      "      begin",
      "        TFT_Color16bitToRGB(start_color, @red_start, @green_start, @blue_start);",
      "        TFT_Color16bitToRGB(end_color,   @red_end,   @green_end,   @blue_end);",
      "        red_current   := red_start   + distance * (longint(red_end)   - red_start)   div range;",
      "        green_current := green_start + distance * (longint(green_end) - green_start) div range;",
      "        blue_current  := blue_start  + distance * (longint(blue_end)  - blue_start)  div range;",
      "        result := TFT_RGBToColor16bit(red_current, green_current, blue_current);",
      "      end;",
      "end;"};
  EXPECT_EQ(Routine(lines, gradient.front(), "end;"), gradient);
  // The heads match the driver's forward declarations.
  for (const char* line : {
           "procedure Update_Percentage(AProgressBar : ^TProgressBar; locPosition : word);",
           "var tmpStr : string[8];",
           "    // Clear caption first",
           "            strcat(AProgressBar^.Caption, '%');",
           "procedure Update_Sector(AProgressBar : ^TProgressBar; AStartPos, AEndPos : word; ASectorAction : byte);",
           "            AStartPos := AProgressBar^.Left + AProgressBar^.Corner_Radius;",
           "        Inc(AEndPos);",
           "function GetPBPercentage(AProgressBar : ^TProgressBar; APosition : word) : word;",
           "        result := dword(APosition - AProgressBar^.Min) * 100 div (AProgressBar^.Max - AProgressBar^.Min);",
           "procedure UpdatePBPosition(AProgressBar : ^TProgressBar);",
           "var locPosition : dword;",
           "        locStartPos := _tempII + dword(locStartPos) * _temp div 100;",
           "        else     // We are decrementing position, clearing sector",
           "procedure DrawProgressBar(AProgressBar : ^TProgressBar);",
           "var move_offset : integer;",
           "            startcolor := GetColorFromGradientRange(AProgressBar^.Gradient_Start_Color, "
           "AProgressBar^.Gradient_End_Color,",
           "                                                    0, _tmpII);",
           "                while (cnt-tmpRound < (locPosition * tmpWidth) div 100) do",
       })
    EXPECT_TRUE(Has(lines, line)) << line;
  for (const std::string& l : lines)
    if (Trim(l).rfind("//", 0) != 0) {
      // Only the start of the line is tested, because an apostrophe further on is a valid Pascal
      // string quote, as in '%'. At the start it would be a BASIC comment.
      EXPECT_NE(Trim(l).rfind("'", 0), 0u) << l;
      // The list mixes leftovers of BASIC with "->" from C. The search is case-sensitive, so
      // "exit;" passes where "Exit" fails.
      for (const char* basic : {"end if", "wend", "dim ", " as ", "Left_", "longword", "->", "Exit"})
        EXPECT_EQ(l.find(basic), std::string::npos) << basic << " in: " << l;
    }
  // Structure: no ";" before an "else", every begin ends, and each routine
  // closes with "end;" at the margin.
  int depth = 0, routines = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string t = Trim(lines[i]);
    // The prefix test covers "else", "else if" and an else followed by a comment. In Pascal a
    // semicolon before any of them would end the if statement and leave the else without its
    // partner.
    if (t.rfind("else", 0) == 0) {
      EXPECT_NE(lines[i - 1].back(), ';') << lines[i - 1] << " / " << lines[i];
    }
    // A begin or end counts only when it is alone on its line, apart from the semicolon.
    if (t == "begin") ++depth;
    if (t == "end" || t == "end;") --depth;
    // Uses the untrimmed line, so only an "end;" at the margin closes a routine. The depth is set
    // back to 0 afterwards so that one unbalanced routine does not make the following ones fail
    // too.
    if (lines[i] == "end;") {
      EXPECT_EQ(depth, 0) << i;
      depth = 0;
      ++routines;
    }
    // A new head at a depth other than 0 means that the text before it left a block open.
    if (lines[i].rfind("procedure ", 0) == 0 || lines[i].rfind("function ", 0) == 0) {
      EXPECT_EQ(depth, 0) << lines[i];
    }
  }
  EXPECT_EQ(routines, 6);
}

// On the internal controller the routines that measure text declare the
// caption sizes and measure through their addresses.
TEST(ScreenProgressBarCPascal, InternalControllerMeasuresThroughLocals) {
  {
    TScreenFixture f({"b", "TIVA", "Default", "320x240", _arARM}, olC);
    const TStringList lines = BarRoutines(f);
    const TStringList percentage = Routine(
        lines, "void Update_Percentage(TProgressBar *AProgressBar, unsigned int locPosition) {", "}");
    ASSERT_GE(percentage.size(), 3u);
    // Index 0 is the head, so the caption sizes are declared on the second line after it.
    EXPECT_EQ(percentage[2], "  unsigned int caption_length, caption_height;");
    const TStringList measure = {"    caption_length = 0;", "    caption_height = 0;",
                                 "    TFTIntern_Write_Text_Return_Pos(AProgressBar->Caption, &caption_length, "
                                 "&caption_height);"};
    // The count covers the measuring calls in all routines, while the search below wants the two
    // zeroing lines directly before at least one of them.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), measure[2]), 2);
    EXPECT_NE(std::search(lines.begin(), lines.end(), measure.begin(), measure.end()), lines.end());
  }
  {
    TScreenFixture f({"b", "TIVA", "Default", "320x240", _arARM}, olPascal);
    const TStringList lines = BarRoutines(f);
    // Here the declarations are counted, not the calls, so this 3 and the 2 of the C text measure
    // different things.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "var caption_length, caption_height : word;"), 3);
    EXPECT_TRUE(Has(lines, "        TFTIntern_Write_Text_Return_Pos(AProgressBar^.Caption, @caption_length, "
                           "@caption_height);"));
  }
}

}  // namespace qb::generators::test
