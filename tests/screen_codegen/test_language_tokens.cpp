// The token table, the caption-size names, the library routine prefixes and
// the small emitters of the generic generator.
#include <gtest/gtest.h>

#include "designer/generators/language_tokens.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_language_tokens {
namespace {

using namespace qb::designer;

// Checks the words from which the generators build Basic, Pascal and C text. InitLanguageTokens
// fills the token table in the context from the language and the board's touch controller, and
// SetCaptionTokenNames adds the caption-size names. The routine prefixes and the clock text take
// no argument and come from the active project, so a fixture has to exist before they are asked.
// The remaining emitters append their lines to a list the caller passes in.
TEST(ScreenLanguageTokens, TableByLanguageAndTouchController) {
  {
    // With this touch controller the routine head is a procedure; the STMPE610 below turns it into
    // a function that returns a byte. The braces end this fixture before the next one is built.
    TScreenFixture f({"b", "ILI9341_8bit", "TSC2006"});
    InitLanguageTokens(f.Context, olBasic);
    // The table is filled by position, so a new field in the middle shifts each later word;
    // RoutineHead is the thirteenth and HeadTail the fourteenth.
    const TLanguageTokens basic{"  ", "", "end sub", "", " or ", "=", " then", "'", "@", "^longword", "^word",
                                "end if", "sub procedure ", "", "Result = ", "<>"};
    EXPECT_EQ(f.Context.Tokens, basic);
    InitLanguageTokens(f.Context, olPascal);
    EXPECT_EQ(f.Context.Tokens.RoutineHead, "procedure ");
    EXPECT_EQ(f.Context.Tokens.HeadTail, ";");
    InitLanguageTokens(f.Context, olC);
    EXPECT_EQ(f.Context.Tokens.RoutineHead, "void ");
  }
  TScreenFixture f({"b", "ILI9341_8bit", "STMPE610"});
  InitLanguageTokens(f.Context, olBasic);
  EXPECT_EQ(f.Context.Tokens.RoutineHead, "sub function ");
  // The return type follows the routine's name in Basic and Pascal and so sits in HeadTail; C has
  // it in front, as "char " in RoutineHead, and leaves HeadTail empty.
  EXPECT_EQ(f.Context.Tokens.HeadTail, " as byte");
  InitLanguageTokens(f.Context, olPascal);
  const TLanguageTokens pascal{"    ", "begin", "end", ";", " or ", ":=", " then", "//", "@", "^dword", "^word",
                               "", "function ", " : byte;", "Result := ", "<>"};
  EXPECT_EQ(f.Context.Tokens, pascal);
  InitLanguageTokens(f.Context, olC);
  const TLanguageTokens c{"  ", "{", "}", ";", " | ", "=", "{", "//", "&", "(unsigned long *)", "(unsigned int *)",
                          "}", "char ", "", "return ", "!="};
  EXPECT_EQ(f.Context.Tokens, c);
  InitLanguageTokens(f.Context, 0);  // another value leaves the table as it was
  EXPECT_EQ(f.Context.Tokens, c);
}

TEST(ScreenLanguageTokens, LibraryNamesByDisplayBus) {
  struct Case {
    const char* Name;
    const char* Controller;
    const char* Touch;
    TArhitecture Architecture;
    // Height and Length are expected for the fixture's default language, HeightC for C.
    const char *Prefix, *Suffix, *TouchPrefix, *Height, *Length, *HeightC;
  };
  // The 16-bit names need more than a 16-bit controller: the same ILI9341_16bit gives "TFT_16bit_"
  // on AVR but plain "TFT_" on the 8051.
  const Case cases[] = {
      {"b", "ILI9341_8bit", "Default", _arAVR, "TFT_", "", "TP_TFT_", "caption_height", "caption_length",
       "caption_height"},
      {"b", "ILI9341_16bit", "STMPE610", _arAVR, "TFT_16bit_", "_16bit", "STMPE610_", "caption_height_16bit",
       "caption_length_16bit", "caption_height"},
      {"b", "ILI9341_16bit", "TSC2006", _ar8051, "TFT_", "", "TSC2006_", "caption_height", "caption_length",
       "caption_height"},
      // The internal controller wins over the 16-bit test (here held by the board name).
      {"quormedia_for_ATmega", "TIVA", "FT81x", _arARM, "TFTIntern_", "_Intern", "TP_TFT_", "caption_height_16bit",
       "caption_length_16bit", "caption_height"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Controller);
    TScreenFixture f({k.Name, k.Controller, k.Touch, "320x240", k.Architecture});
    EXPECT_EQ(DisplayRoutinePrefix(), k.Prefix);
    EXPECT_EQ(DisplayRoutineSuffix(), k.Suffix);
    // A touch controller without its own library prefix, here "Default" and FT81x, falls back to
    // "TP_TFT_".
    EXPECT_EQ(TouchRoutinePrefix(), k.TouchPrefix);
    SetCaptionTokenNames(f.Context);
    EXPECT_EQ(f.Context.CaptionHeightName, k.Height);
    EXPECT_EQ(f.Context.CaptionLengthName, k.Length);
    // Built from the same board, so the language is the only difference between the two contexts.
    TScreenFixture c({k.Name, k.Controller, k.Touch, "320x240", k.Architecture}, olC);
    SetCaptionTokenNames(c.Context);
    EXPECT_EQ(c.Context.CaptionHeightName, k.HeightC);  // C keeps the short names
  }
}

TEST(ScreenLanguageTokens, CalibrateHeadAndTail) {
  // The languages differ in their blank lines: Basic and Pascal close with an empty one, C does
  // not.
  const std::tuple<uint8_t, TStringList> cases[] = {
      {olBasic, {"", "sub procedure Calibrate()", "end sub", ""}},
      {olPascal, {"", "procedure Calibrate();", "  begin", "  end;", ""}},
      {olC, {"", "void Calibrate() {", "}"}},
  };
  for (const auto& [language, expected] : cases) {
    TStringList lines;
    AddCalibrateHead(language, lines);
    AddCalibrateTail(language, lines);
    // Cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(lines, expected) << int(language);
  }
}

TEST(ScreenLanguageTokens, LinesScreenIndexAndClock) {
  TScreenFixture f;
  TFixtureScreen& a = f.AddScreen("A");
  TFixtureScreen& b = f.AddScreen("B");
  TFixtureScreen outside;
  EXPECT_EQ(ScreenIndex(f.Generator, &a), 0);
  EXPECT_EQ(ScreenIndex(f.Generator, &b), 1);
  // Unlike ScreenID, which answers with a count for a screen outside the list, this gives -1.
  EXPECT_EQ(ScreenIndex(f.Generator, &outside), -1);
  EXPECT_EQ(ClockText(), "8000000");

  TStringList lines;
  AppendLine(lines, "module p");
  // An empty line stays empty here, whereas the generator's AddLine would put its indentation in
  // it.
  AppendLine(lines, "");
  AppendLines(lines, {"a", "b"});
  EXPECT_EQ(lines, (TStringList{"module p", "", "a", "b"}));
  // The fixture's context supplies a fixed time, so text that carries a date can be compared word
  // for word.
  EXPECT_EQ(f.Context.DateText(), "01.02.2024 03:04:05");
}

}  // namespace
}  // namespace test_language_tokens
}  // namespace qb::generators::test
