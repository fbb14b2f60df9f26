// Process_TP_Press, Process_TP_Down and Process_TP_Up in C and Pascal, read
// against lines written by hand from the syntax table of the dispatch.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/draw_routines.h"
#include "designer/generators/touch_processing.h"
#include "designer/generators/touch_startup.h"
#include "devkit/files.h"
#include "devkit/screen_fixture.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_c_pascal_dispatch {
namespace {

using namespace qb::designer;

// Compares whole lines, leading blanks included, so each expected text below must carry the exact
// indentation of its nesting level. It tells neither where the line stands nor how often it
// occurs; tests that care about order use std::search, a fixed index or a full list instead.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Compares the whole routine, so a changed blank line, indentation or order fails here even where
// the looser tests below would pass. The design is finished first, then FillUsedObjectTypes runs,
// then the lines are requested; the other tests keep this order too.
TEST(ScreenDispatchCPascal, PressRoutineOfOneButton) {
  {
    TScreenFixture f({}, olC);
    f.AddButton(f.AddScreen("Main"), "B1");
    f.Generator.FillUsedObjectTypes();
    TStringList lines;
    AddProcessTPPress(f.Context, lines);
    // The empty strings at both ends belong to the output: the routine brings its own blank line
    // before and after. The handler call is followed by return inside the innermost test, so once
    // a press handler has run, nothing further in the routine is executed for that touch.
    EXPECT_EQ(lines, (TStringList{"",
                                  "void Process_TP_Press(unsigned int X, unsigned int Y) {",
                                  "",
                                  "  exec_button         = 0;",
                                  "",
                                  "  Get_Object(X, Y);",
                                  "",
                                  "  if (_object_count != -1) {",
                                  "    if (_object_count == button_order) {",
                                  "      if (exec_button->Active != 0) {",
                                  "        if (exec_button->OnPressPtr != 0) {",
                                  "          exec_button->OnPressPtr();",
                                  "          return;",
                                  "        }",
                                  "      }",
                                  "    }",
                                  "",
                                  "  }",
                                  "}",
                                  ""}));
  }
  {
    TScreenFixture f({}, olPascal);
    f.AddButton(f.AddScreen("Main"), "B1");
    f.Generator.FillUsedObjectTypes();
    TStringList lines;
    AddProcessTPPress(f.Context, lines);
    // Pascal nests twice as deep as C, because the body sits inside its own begin and every block
    // puts begin on a line two columns in and its statements two further. The handler call, at
    // column 10 in C, therefore stands at column 20 here. Null tests compare with 0 in both
    // languages.
    EXPECT_EQ(lines, (TStringList{"",
                                  "procedure Process_TP_Press( X : word; Y : word); // static",
                                  "  begin",
                                  "",
                                  "    exec_button         := 0;",
                                  "",
                                  "    Get_Object(X, Y);",
                                  "",
                                  "    if (_object_count <> -1) then",
                                  "      begin",
                                  "        if (_object_count = button_order) then",
                                  "          begin",
                                  "            if (exec_button^.Active <> 0) then",
                                  "              begin",
                                  "                if (exec_button^.OnPressPtr <> 0) then",
                                  "                  begin",
                                  "                    exec_button^.OnPressPtr^();",
                                  "                    exit;",
                                  "                  end;",
                                  "              end;",
                                  "          end;",
                                  "",
                                  "      end;",
                                  "  end;",
                                  ""}));
  }
}

// Down records the pressed object through the pointer cast of the table;
// Up selects the release case, toggles a check box and sets a radio button.
TEST(ScreenDispatchCPascal, DownAndUpPieces) {
  // One button, one check box and one radio button are enough to reach the three release
  // behaviours: a plain click, a toggle and a set. The same design is generated once per language,
  // and the trace names the language number when an expectation fails.
  for (const uint8_t language : {olC, olPascal}) {
    SCOPED_TRACE(int(language));
    const bool c = language == olC;
    TScreenFixture f({}, language);
    TFixtureScreen& s = f.AddScreen("Main");
    f.AddButton(s, "B1");
    f.Add<TCheckBoxStandIn>(s, "Check1");
    f.Add<TRadioButtonStandIn>(s, "Radio1");
    f.Generator.FillUsedObjectTypes();
    TStringList down, up;
    AddProcessTPDown(f.Context, down);
    AddProcessTPUp(f.Context, up);
    // Only dynamic objects: the pointer cast is TBytePtr, "(void *)" in C.
    EXPECT_TRUE(Has(down, c ? "        PressedObject = (void *)exec_button;"
                            : "                PressedObject := TBytePtr(exec_button);"));
    // The number stored here is the one the release routine selects on: Down writes 0 for a button
    // and Up has a case 0 that casts PressedObject back to TButton. If the numbering changes on
    // one side alone, a release would be handled as another kind of object.
    EXPECT_TRUE(Has(down, c ? "        PressedObjectType = 0;" : "                PressedObjectType := 0;"));
    EXPECT_TRUE(Has(down, c ? "          object_pressed = 1;" : "                    object_pressed := 1;"));
    EXPECT_TRUE(Has(down, c ? "          exec_button->OnDownPtr();" : "                    exec_button^.OnDownPtr^();"));
    if (c) {
      // Up starts with its head at index 0, whereas Press above starts with an empty line. The
      // switch is expected at index 2, so exactly one line may stand between the head and it.
      EXPECT_EQ(up[0], "void Process_TP_Up(unsigned int X, unsigned int Y) {");
      EXPECT_EQ(up[2], "  switch (PressedObjectType) {");
      EXPECT_TRUE(Has(up, "    case 0: {"));
      EXPECT_TRUE(Has(up, "        exec_button = (TButton*)PressedObject;"));
      // The release code looks at the owner screen because a handler may have changed
      // CurrentScreen between press and release. An object whose screen is no longer the current
      // one must fail this test, or its pixels would be drawn over the new screen.
      EXPECT_TRUE(Has(up, "        if ((exec_button->PressColEnabled != 0) && (exec_button->OwnerScreen == CurrentScreen)) {"));
      EXPECT_TRUE(Has(up, "        exec_checkbox = (TCheckBox*)PressedObject;"));
      EXPECT_TRUE(Has(up, "      break;"));
      // These five lines must be adjacent, since the else belongs to the if right above it and the
      // redraw must see the new state. A Checked value of 1 becomes 0, a value of 0 becomes 1, and
      // DrawCheckBox then follows in both cases.
      const TStringList toggle = {"          if (exec_checkbox->Checked != 0)", "            exec_checkbox->Checked = 0;",
                                  "          else", "            exec_checkbox->Checked = 1;",
                                  "          DrawCheckBox(exec_checkbox);"};
      EXPECT_NE(std::search(up.begin(), up.end(), toggle.begin(), toggle.end()), up.end());
      // Unlike the check box, a radio button is changed only when it is clear: with Checked at 0
      // it becomes 1, and with Checked at 1 the block is passed over.
      EXPECT_TRUE(Has(up, "          if (exec_radio_button->Checked == 0) {"));
      EXPECT_TRUE(Has(up, "            exec_radio_button->Checked = 1;"));
      EXPECT_TRUE(Has(up, "          exec_button->OnUpPtr();"));
      EXPECT_TRUE(Has(up, "            exec_button->OnClickPtr();"));
      // The routine must end by forgetting the pressed object. Type -1 matches none of the object
      // numbers, which start at 0, so a later release without a press selects no case.
      // InitializeTouchPanel sets the same -1 at startup.
      EXPECT_EQ(TStringList(up.end() - 4, up.end()),
                (TStringList{"  PressedObject = 0;", "  PressedObjectType = -1;", "}", ""}));
    } else {
      EXPECT_EQ(up[0], "procedure Process_TP_Up( X : word; Y : word); // static");
      // The selection stands at index 3 here and at index 2 in C, so the Pascal routine has one
      // more line between its head and the case statement.
      EXPECT_EQ(up[3], "    case PressedObjectType of");
      EXPECT_TRUE(Has(up, "      0 : begin"));
      EXPECT_TRUE(Has(up, "              exec_button := ^TButton(PressedObject);"));
      EXPECT_TRUE(Has(up, "              exec_checkbox := ^TCheckBox(PressedObject);"));
      // The first assignment has no semicolon because it stands before else, where Pascal would
      // take a semicolon as the end of the whole if statement. The run is searched as adjacent
      // lines for that reason.
      const TStringList toggle = {"                    if exec_checkbox^.Checked <> 0 then",
                                  "                      exec_checkbox^.Checked := 0", "                    else",
                                  "                      exec_checkbox^.Checked := 1;"};
      EXPECT_NE(std::search(up.begin(), up.end(), toggle.begin(), toggle.end()), up.end());
      EXPECT_TRUE(Has(up, "                    exec_button^.OnUpPtr();"));
      EXPECT_TRUE(Has(up, "                        exec_button^.OnClickPtr^();"));
      EXPECT_EQ(TStringList(up.end() - 4, up.end()),
                (TStringList{"    PressedObject := 0;", "    PressedObjectType := -1;", "  end;", ""}));
      // Every block that begins ends.
      long depth = 0;
      // A case statement opens a block without the word begin but still closes with "end;", so it
      // counts as an opener. The size test comes first because size() - 6 would wrap around for
      // shorter text. For "0 : begin", 9 characters long, the comparison starts at 3 and finds "
      // begin". An "end" without a semicolon is not counted.
      for (const std::string& l : up) {
        const std::string t = platform::Trim(l);
        if (t == "begin" || (t.size() > 6 && t.compare(t.size() - 6, 6, " begin") == 0) ||
            t == "case PressedObjectType of")
          ++depth;
        if (t == "end;") --depth;
      }
      // Tests the final sum alone: one missing or surplus "end;" leaves it at 1 or -1, while the
      // order of openers and closers is not examined.
      EXPECT_EQ(depth, 0);
    }
  }
}

}  // namespace
}  // namespace test_c_pascal_dispatch
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_c_pascal_dispatch {
namespace {

// InitializeTouchPanel and Start_TP of a resistive panel with preset
// calibration and of an STMPE610 panel, in C and Pascal.
TEST(ScreenStartupCPascal, InitializeTouchPanelAndStartTP) {
  for (const uint8_t language : {olC, olPascal}) {
    SCOPED_TRACE(int(language));
    const bool c = language == olC;
    TScreenFixture f({}, language);
    CompleteBoard(f.Board(), true);  // channels 13 and 12, constants 120, 930, 110, 920
    f.AddButton(f.AddScreen("Main", false, true), "B1");
    f.Generator.FillUsedObjectTypes();
    // The design size is set before the lines are made; the initialisation calls below expect it
    // as 320 and 240.
    f.Generator.SetDesignSize();
    TStringList init, start;
    AddInitializeTouchPanel(f.Generator, init);
    AddStartTP(f.Generator, start);
    // Statements of a Pascal body stand one level deeper than in C because of the begin under the
    // head, so the shared expectations below are built from this indent.
    const std::string i = c ? "  " : "    ";
    EXPECT_TRUE(Has(init, c ? "static void InitializeTouchPanel() {" : "procedure InitializeTouchPanel(); // static"));
    EXPECT_TRUE(Has(init, i + "TFT_Init_ILI9341_8bit(320, 240);"));
    // The panel call takes the display size first and the two channels after it, 13 before 12. The
    // 34 blanks are part of the exact line: the call is 30 characters long, so its trailing
    // comment starts 64 characters after the indent.
    EXPECT_TRUE(Has(init, i + "TP_TFT_Init(320, 240, 13, 12);" + std::string(34, ' ') + "// Initialize touch panel"));
    EXPECT_TRUE(Has(init, i + "PressedObjectType" + (c ? " = " : " := ") + "-1;"));
    if (!c) {
      // Finds the head and reads the line directly after it, which must be begin; the head
      // therefore has to be present in init. C has no such line, as its brace stands on the head
      // itself.
      EXPECT_EQ(init[std::find(init.begin(), init.end(), "procedure InitializeTouchPanel(); // static") - init.begin() + 1],
                "  begin");
    }
    EXPECT_EQ(start.front(), c ? "void Start_TP() {" : "procedure Start_TP();");
    EXPECT_TRUE(Has(start, i + "InitializeTouchPanel();"));
    EXPECT_TRUE(Has(start, i + "// You can get calibration constants using touch panel calibration example"));
    // A resistive panel gets its calibration as four plain arguments, in the order the board holds
    // them. The STMPE610 design further down passes the address of a struct instead.
    EXPECT_TRUE(Has(start, i + "TP_TFT_Set_Calibration_Consts(120, 930, 110, 920);    // Set calibration constants"));
    EXPECT_TRUE(Has(start, i + "display_width" + (c ? " = " : " := ") + "Main.Width;"));
    // This design passes the start screen by address, written & in C and @ in Pascal. The design
    // with a constant screen in the DrawScreen test below has a routine that takes a screen
    // number.
    EXPECT_TRUE(Has(start, i + (c ? "DrawScreen(&Main);" : "DrawScreen(@Main);")));
    // In Pascal, Start_TP also closes the unit: "end." after the routine's own "end;" marks the
    // end of the source, so no further routine may be appended after these lines. C needs nothing
    // beyond the closing brace.
    if (c)
      EXPECT_EQ(start.back(), "}");
    else
      EXPECT_EQ(TStringList(start.end() - 3, start.end()), (TStringList{"  end;", "", "end."}));
  }
  for (const uint8_t language : {olC, olPascal}) {
    SCOPED_TRACE(int(language));
    TScreenFixture f({"Generic_STMPE610_320x240", "ILI9341_8bit", "STMPE610", "320x240", _arAVR, "ATmega2560"},
                     language);
    CompleteBoard(f.Board(), true);
    f.AddButton(f.AddScreen("Main", false, true), "B1");
    f.Generator.FillUsedObjectTypes();
    TStringList start;
    AddStartTP(f.Generator, start);
    if (language == olC) {
      EXPECT_EQ(start[1], "TTPConstants TPConstsStruct;");
      // The success branch is empty on purpose of the flow: startup simply goes on when the
      // controller answers with STMPE610_OK. On failure the program stays in the endless loop and
      // does not reach the code after the test.
      const TStringList check = {"  if (STMPE610_Config() == STMPE610_OK) {", "  } else {", "    while(1);", "  }"};
      EXPECT_NE(std::search(start.begin(), start.end(), check.begin(), check.end()), start.end());
      EXPECT_TRUE(Has(start, "  STMPE610_SetCalibrationConsts(&TPConstsStruct);"));
    } else {
      // Pascal wants declarations ahead of the body, so the calibration struct must come before
      // the begin expected at the next index.
      EXPECT_EQ(start[1], "var TPConstsStruct : TTPConstants;");
      EXPECT_EQ(start[2], "  begin");
      // The empty success block closes with "end" and no semicolon, since else follows. The
      // endless loop is a single statement and needs no block of its own.
      const TStringList check = {"    if (STMPE610_Config() = STMPE610_OK) then", "      begin", "      end", "    else",
                                 "      while (TRUE) do ;"};
      EXPECT_NE(std::search(start.begin(), start.end(), check.begin(), check.end()), start.end());
      EXPECT_TRUE(Has(start, "    STMPE610_SetCalibrationConsts(@TPConstsStruct);"));
    }
  }
}

}  // namespace
}  // namespace test_c_pascal_dispatch
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_c_pascal_dispatch {
namespace {

// DrawScreen and SetCurrentOvScreenByIndex in C and Pascal: heads, the
// size test, one loop block and the copy lines of the table.
TEST(ScreenDrawScreenCPascal, HeadsSizeTestLoopAndCopies) {
  {
    TScreenFixture f({}, olC);
    f.AddButton(f.AddScreen("Main"), "B1");
    f.Generator.FillUsedObjectTypes();
    TStringList lines;
    AddDrawScreen(f.Context, lines);
    // Pins the head and the declarations by position. The order variable is indented by one blank
    // and the others by two; the comparison is exact, so this spacing is part of what is expected.
    EXPECT_EQ(TStringList(lines.begin(), lines.begin() + 6),
              (TStringList{"", "void DrawScreen(TScreen *aScreen) {", " unsigned int order;",
                           "  unsigned short button_idx;", "  TButton *local_button;",
                           "  char save_bled, save_bled_direction;"}));
    EXPECT_TRUE(Has(lines, "  CurrentScreen = aScreen;"));
    EXPECT_TRUE(Has(lines,
                    "  if ((display_width != CurrentScreen->Width) || (display_height != CurrentScreen->Height)) {"));
    EXPECT_TRUE(Has(lines, "    TFT_Init_ILI9341_8bit(CurrentScreen->Width, CurrentScreen->Height);"));
    EXPECT_TRUE(Has(lines, "  } else {"));
    // Objects are drawn by rising Order, whatever their kind. With one button of Order 0 and both
    // counters at 0, the button matches, is drawn and moves both counters to 1, which ends the
    // loop. The count test must come before GetButton, or an index past the last button would be
    // used.
    const TStringList block = {"  while (order < CurrentScreen->ObjectsCount) {",
                               "    if (button_idx < CurrentScreen->ButtonsCount) {",
                               "      local_button = GetButton(button_idx);",
                               "      if (order == local_button->Order) {",
                               "        button_idx++;",
                               "        order++;",
                               "        DrawButton(local_button);",
                               "      }",
                               "    }",
                               "",
                               "  }",
                               "}"};
    // The distance 12 must equal the number of lines in block; whoever adds a line to one has to
    // change the other.
    EXPECT_EQ(TStringList(lines.end() - 12, lines.end()), block);
  }
  {
    TScreenFixture f({}, olPascal);
    // A constant button on the first screen and a RAM button on the second give the design both
    // sorts of object. Here DrawScreen takes a number and works on CurrentOvScreen, so the copying
    // routine is generated and checked as well.
    f.AddButton(f.AddScreen("Main", true), "B1", true);
    f.AddButton(f.AddScreen("Other"), "B2");
    f.Generator.FillUsedObjectTypes();
    TStringList lines, copy;
    AddDrawScreen(f.Context, lines);
    AddSetCurrentOvScreenByIndex(f.Context, copy);
    EXPECT_EQ(lines[1], "procedure DrawScreen(aScreenID : word);");
    EXPECT_EQ(lines[2], "var order : word;");
    EXPECT_TRUE(Has(lines, "var button_idx : byte;"));
    EXPECT_TRUE(Has(lines, "    local_button : ^TButton;"));
    EXPECT_TRUE(Has(lines, "var save_bled, save_bled_direction : byte;"));
    EXPECT_TRUE(Has(lines, "    SetCurrentOvScreenByIndex(aScreenID);"));
    EXPECT_TRUE(Has(lines, "    CurrentScreenID := aScreenID;"));
    // CurrentOvScreen is a record and not a pointer, hence the plain dot where the C routine above
    // writes an arrow. Both sizes are compared, so a change of width or height alone already
    // enters the block.
    const TStringList size = {
        "    if (display_width <> CurrentOvScreen.Width) or (display_height <> CurrentOvScreen.Height) then",
        "      begin"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), size.begin(), size.end()), lines.end());
    const TStringList loop = {"    while (order < CurrentOvScreen.ObjectsCount) do", "      begin",
                              "        if (button_idx < CurrentOvScreen.ButtonsCount) then", "          begin",
                              "            local_button := GetButton(button_idx);",
                              "            if (order = local_button^.Order) then", "              begin",
                              "                Inc(button_idx);", "                Inc(order);",
                              "                DrawButton(local_button);", "              end;", "          end;"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), loop.begin(), loop.end()), lines.end());
    EXPECT_EQ(lines.back(), "end;");
    // Bit 0x8000 of the number is a marker and must be removed before the number can serve as an
    // index: 0x8001 xor 0x8000 gives 1. The memset beforehand makes fields that are not copied
    // read as zero instead of keeping the previous screen's values.
    EXPECT_EQ(TStringList(copy.begin(), copy.begin() + 7),
              (TStringList{"", "procedure SetCurrentOvScreenByIndex(aScreenID : word);", "begin",
                           "  memset(@CurrentOvScreen, 0, sizeof(CurrentOvScreen));", "  if (aScreenID and 0x8000) then",
                           "    begin", "      aScreenID := aScreenID xor 0x8000;"}));
    // The same record is filled from two arrays, CScreens and DScreens, whose elements are
    // pointers, so the source needs a caret and the target does not. The padding around the
    // assignment is part of the exact line.
    EXPECT_TRUE(Has(copy, "      CurrentOvScreen.Color        :=  CScreens[aScreenID]^.Color;"));
    EXPECT_TRUE(Has(copy, "      CurrentOvScreen.Width        :=  DScreens[aScreenID]^.Width;"));
    EXPECT_EQ(TStringList(copy.end() - 2, copy.end()), (TStringList{"    end;", "end;"}));
  }
}

}  // namespace
}  // namespace test_c_pascal_dispatch
}  // namespace qb::generators::test
