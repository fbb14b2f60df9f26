// The screen records, screen declarations, pointer arrays, the events
// module's handler section, event pointer rows and object accessors.
#include <gtest/gtest.h>

#include "designer/generators/object_code.h"
#include "designer/generators/screen_records.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_screen_records {
namespace {

using namespace qb::designer;

TEST(ScreenRecords, RecordFieldsByTypeSetAndBoard) {
  TScreenFixture f;  // AVR
  TStringList lines;
  // Four type numbers give three count and pointer pairs, so one number in the set adds no field.
  // On AVR the pointers and the closing line both carry far.
  AddScreenRecordFields(f.Context, {1, 19, 23, 37}, true, lines);
  EXPECT_EQ(lines, (TStringList{"  dim Color                     as word", "  dim Width                     as word",
                                "  dim Height                    as word", "  dim ObjectsCount              as word",
                                "  dim ButtonsCount              as word",
                                "  dim Buttons                   as ^ const code far ^TButton",
                                "  dim PolygonesCount            as word",
                                "  dim Polygones                 as ^ const code far ^TPolygon",
                                "  dim ProgressBarsCount         as word",
                                "  dim ProgressBars              as ^ const code far ^TProgressBar",
                                "end structure code far", ""}));
  TScreenFixture arm({"b", "ILI9341_8bit", "Default", "320x240", _arARM});
  lines.clear();
  AddScreenRecordFields(arm.Context, {20}, false, lines);
  // The four fixed fields take indexes 0 to 3, so the count is at 4, the pointer at 5 and the
  // closing line at 6. ARM drops far, and the false argument drops code from the closing line.
  EXPECT_EQ(lines[5], "  dim CPolygones                as ^ const code ^TCPolygon");
  EXPECT_EQ(lines[6], "end structure");
  lines.clear();
  AddScreenRecordFields(arm.Context, {}, true, lines);
  EXPECT_EQ(lines[4], "end structure code");
}

TEST(ScreenRecords, ConstantScreenInitialisers) {
  TScreenFixture f;  // 320 x 240, AVR
  TFixtureScreen& full = f.AddScreen("Screen1", true, false, 0);  // portrait
  TFixtureScreen& empty = f.AddScreen("Empty", true);
  // Each channel is cut to its RGB565 width: 92 >> 3 is 11 for red and blue, 92 >> 2 is 23 for
  // green. The sum 0x5800 + 0x02E0 + 0x000B gives 0x5AEB.
  full.Color = 0x5C5C5C;  // red, green and blue 92: 0x5AEB in RGB565
  f.AddButton(full, "Button1");
  f.AddButton(full, "Button2");
  f.AddBlock(full, "Group1");
  f.AddWidget(full, "TDgrRadioButton", "Radio1", _otRadioButton);
  // Used types are gathered over the whole project, so this check box also gives Screen1 a check
  // box count and pointer, both 0.
  f.AddWidget(empty, "TDgrCheckBox", "Check1", _otCheckBox);
  // Must follow the adding of controls, because the initialisers write rows for the types gathered
  // here.
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  AddScreenDeclaration(f.Context, lines, full);
  const std::string nine(9, ' ');
  // Values are padded to 22 characters so that the comments line up. The portrait screen swaps 320
  // x 240 to a Width of 240 and a Height of 320.
  EXPECT_EQ(lines, (TStringList{"const Screen1           as TCScreen =", nine + "(",
                                nine + "0x5AEB                ,'  Screen1.Color",
                                nine + "240                   ,'  Screen1.Width",
                                nine + "320                   ,'  Screen1.Height",
                                // the group block takes no drawing order
                                nine + "3                     ,'  Screen1.ObjectsCount",
                                nine + "2                     ,'  Screen1.ButtonsCount",
                                nine + "@Screen1_Buttons      ,'  Screen1.Buttons",
                                nine + "0                     ,'  Screen1.CheckBoxesCount",
                                nine + "0                     ,'  Screen1._CheckBoxes",
                                nine + "1                     ,'  Screen1.RadioButtonsCount",
                                nine + "@Screen1_RadioButtons '  Screen1._RadioButtons",
                                nine + ") code far", ""}))
      << "the last value loses its first comma";
  lines.clear();
  AddConstScreenInitializer(f.Context, lines, empty);
  // The initialiser alone has no const line in front, so each row sits one index lower than in the
  // declaration above: Width is at 2, not 3.
  EXPECT_EQ(lines[2], nine + "320                   ,'  Empty.Width");
  EXPECT_EQ(lines[4], nine + "1                     ,'  Empty.ObjectsCount");
  EXPECT_EQ(lines[7], nine + "1                     ,'  Empty.CheckBoxesCount");
  EXPECT_EQ(lines[8], nine + "@Empty_CheckBoxes     ,'  Empty.CheckBoxes");
  EXPECT_EQ(lines[10], nine + "0                     '  Empty._RadioButtons");

  // A group block and one button: one object to draw.
  TScreenFixture g;
  TFixtureScreen& one = g.AddScreen("One", true);
  g.AddBlock(one, "Group1");
  g.AddButton(one, "Button1", true);
  g.Generator.FillUsedObjectTypes();
  lines.clear();
  AddConstScreenInitializer(g.Context, lines, one);
  EXPECT_EQ(lines[4], nine + "1                     ,'  One.ObjectsCount");

  TFixtureScreen& ram = f.AddScreen("Main");
  lines.clear();
  // A screen that is not constant is a RAM variable, declared in one line. For the constant
  // screen, the extra ";" argument ends the line after "code far" and leaves out the value rows.
  AddScreenDeclaration(f.Context, lines, ram);
  AddScreenDeclaration(f.Context, lines, full, ";");
  EXPECT_EQ(lines, (TStringList{"dim Main           as TScreen", "const Screen1           as TCScreen code far ;"}));
  // The array name joins screen and field with an underscore and must match the @Screen1_Buttons
  // that the initialiser writes. The forward line is complete, while the head ends in "=" for the
  // values to follow.
  EXPECT_EQ(AddForwardObjectArray("Buttons", "TButton", 2, "Screen1"),
            "const Screen1_Buttons as TButtonPtr[2]  code far forward");
  EXPECT_EQ(AddObjectArrayHead("Buttons", "TButton", 2, "Screen1"), "      const Screen1_Buttons  as TButtonPtr[2] =");
}

TEST(ScreenRecords, HandlerSectionKeepsTheUsersRoutines) {
  const std::string marker = "'--------------------- User code ---------------------'";
  struct Case {
    const char* Name;
    TStringList Previous;
    TStringList Section;  // after "' Event Handlers"
  };
  // The fallback section: an empty routine for each used handler name, in the order the names are
  // given.
  const TStringList skeletons = {"sub procedure Button1OnClick()", "", "end sub", "",
                                 "sub procedure Screen1OnPress()", "", "end sub", ""};
  // Old text is kept only if it has the marker and something other than blanks to copy. It is then
  // copied to its last line, and no skeleton is added for a used handler it lacks, such as
  // Screen1OnPress in the first case. Without a section line, copying starts at index 1, so a
  // marker in the first line is not repeated.
  const Case cases[] = {
      {"kept line for line", {"module p", marker, "' Event Handlers", "sub procedure Button1OnClick()", "",
                              "  inc(n)", "end sub", "", "end."},
       {"sub procedure Button1OnClick()", "", "  inc(n)", "end sub", "", "end."}},
      {"a marker with a trailing blank", {marker + " ", "' Event Handlers", "sub procedure Mine()", "end sub"},
       {"sub procedure Mine()", "end sub"}},
      {"only blank lines after the section", {marker, "' Event Handlers", "", "  ", ""}, skeletons},
      {"no marker", {"' Event Handlers", "sub procedure Mine()", "end sub"}, skeletons},
      {"no section line: from the second line on", {marker, "sub procedure Mine()"}, {"sub procedure Mine()"}},
      {"no previous text", {}, skeletons},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TScreenFixture f;
    const TStringList names = {"Button1OnClick", "Screen1OnPress"};
    f.Generator.SetUsedHandlerNames(&names);
    // The context points at the case's lines, so they must outlive the call below. "No previous
    // text" means an empty list here, not a null pointer.
    f.Context.PreviousEventsText = &k.Previous;
    TStringList lines;
    AddEventHandlersSection(f.Context, lines);
    TStringList expected = {"' Event Handlers"};
    expected.insert(expected.end(), k.Section.begin(), k.Section.end());
    EXPECT_EQ(lines, expected);
  }
  // The marker is recognised in any letter case and with blanks around it, but the closing "End of
  // User code" line does not count as one.
  EXPECT_FALSE(LacksUserCodeMarker({"  '--------------------- USER CODE ---------------------'  "}));
  EXPECT_TRUE(LacksUserCodeMarker({"'----------------- End of User code ------------------'"}));
}

TEST(ScreenRecords, CustomDisplayRoutines) {
  TScreenFixture f;
  f.Board().AdditionalCode = {"' aux"};
  f.Board().SetIndex = {"sub procedure Set_Index(dim index as byte)", "end sub"};
  f.Board().WriteCommand = {"' command"};
  f.Board().WriteData = {"' data"};
  TStringList lines;
  // The routine gets only the output list, so it finds the board through shared state. With
  // CustomTFTRoutines off it writes nothing, even though all four texts are filled.
  AddCustomTFTRoutines(lines);
  EXPECT_TRUE(lines.empty());
  f.Board().CustomTFTRoutines = true;
  AddCustomTFTRoutines(lines);
  EXPECT_EQ(lines, (TStringList{"", "' aux", "", "sub procedure Set_Index(dim index as byte)", "end sub", "",
                                "' command", "", "' data", ""}));
}

TEST(ScreenObjectCode, EventPointerRows) {
  TScreenFixture f;
  auto& button = f.AddButton(f.AddScreen("Screen1"), "Button1");
  button.SetOnClick("Button1OnClick");
  TStringList lines;
  AddConstEventPointers(lines, button);
  AddEventPointerAssignments(lines, button);
  // Both forms keep the order up, down, click, press and write 0 for an event without a handler.
  // In the constant rows the last comma becomes a blank, which keeps the comments aligned.
  EXPECT_EQ(lines, (TStringList{"         0                     , '  Button1.OnUpPtr",
                                "         0                     , '  Button1.OnDownPtr",
                                "         @Button1OnClick       , '  Button1.OnClickPtr",
                                "         0                       '  Button1.OnPressPtr",
                                "  Button1.OnUpPtr             = 0", "  Button1.OnDownPtr           = 0",
                                "  Button1.OnClickPtr          = @Button1OnClick",
                                "  Button1.OnPressPtr          = 0"}));
  button.SetOnUp("AVeryLongHandlerNameIndeed");
  lines.clear();
  AddConstEventPointers(lines, button);
  // With its @ the name has 27 characters, more than the 22 of the value column, so the comma
  // follows it directly and the comment moves right.
  EXPECT_EQ(lines[0], "         @AVeryLongHandlerNameIndeed, '  Button1.OnUpPtr");  // nothing is cut
  TCustomDiagramBlock line;  // no events
  line.Name = "Line1";
  lines.clear();
  AddConstEventPointers(lines, line);
  AddEventPointerAssignments(lines, line);
  // Four lines in all means that the constant form still writes its four rows, to keep the
  // record's layout, while the assignment form writes nothing for an object without events.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "         0                       '  Line1.OnPressPtr");
}

TEST(ScreenObjectCode, AccessorsOfEveryTypeName) {
  // Names are not formed by one rule: Button_Round turns into GetRoundButton but Box_Round into
  // GetBox_Round, and the plural ending goes before _Round, as in Boxes_Round.
  const std::tuple<const char*, const char*, const char*> names[] = {
      {"Button", "GetButton", "Buttons"},
      {"CButton_Round", "GetCRoundButton", "CButtons_Round"},
      {"Button_Round", "GetRoundButton", "Buttons_Round"},
      {"CCircleButton", "GetCCircleButton", "CCircleButtons"},
      {"Box", "GetBox", "Boxes"},
      {"CBox", "GetCBox", "CBoxes"},
      {"Box_Round", "GetBox_Round", "Boxes_Round"},
      {"CBox_Round", "GetCBox_Round", "CBoxes_Round"},
      {"CheckBox", "GetCheckBox", "CheckBoxes"},
      {"RadioButton", "GetRadioButton", "RadioButtons"},
      {"Polygon", "GetPolygon", "Polygones"},  // the screen records' field
  };
  TScreenFixture f;
  f.AddScreen("Main");
  for (const auto& [n, getter, array] : names) {
    TStringList lines;
    AddObjectAccessor(f.Context, lines, n);
    // The screen's array holds pointers, so objPtr is a pointer to a pointer and one dereference
    // yields the object's address.
    EXPECT_EQ(lines, (TStringList{std::string("sub function ") + getter + " (dim index as byte) as ^T" + n + " ' static",
                                  std::string("dim objPtr as ^ const code far ^T") + n,
                                  std::string("  objPtr = CurrentScreen^.") + array + " + index", "  Result = objPtr^",
                                  "end sub", ""}));
  }
  TScreenFixture arm({"b", "ILI9341_8bit", "Default", "320x240", _arARM});
  arm.AddScreen("Fixed", true);
  TStringList lines;
  AddObjectAccessor(arm.Context, lines, "Label");
  EXPECT_EQ(lines[1], "dim objPtr as ^ const code ^TLabel");
  // With a constant screen on ARM the array is a member of CurrentOvScreen itself, reached without
  // the ^ that CurrentScreen needs.
  EXPECT_EQ(lines[2], "  objPtr = CurrentOvScreen.Labels + index");
}

}  // namespace
}  // namespace test_screen_records
}  // namespace qb::generators::test
