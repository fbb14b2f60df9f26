// The Pascal types unit: its head and tail, the common, event and
// rectangle types line by line, the object and screen records' endings
// and the fields whose Pascal names or types differ. Expected lines are
// written by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/screen_codegen_ft8xx/unit/pascal_fixture.h"

namespace qb::generators::test {
namespace test_pascal_types {
namespace {

// Each test builds a small project in a fixture, has the generator collect the used object types
// and then compares the generated Pascal types unit, a list of lines, with text written by hand.
// One test mixes a constant screen with a RAM screen, the other has RAM objects alone. The widgets
// are added first, then FillUsedObjectTypes runs, then GenerateTypes. Lines are matched whole in
// most checks, so column padding and trailing blanks count; the brackets put around each line in
// failure output make such blanks visible.
std::string Joined(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += "[" + l + "]\n";
  return text;
}
// Cuts out `count` lines, starting at the first one equal to `first`. The result is empty when
// that line is absent or fewer than `count` lines remain, so the range never runs past the end.
TStringList Excerpt(const TStringList& lines, const std::string& first, size_t count) {
  auto at = std::find(lines.begin(), lines.end(), first);
  if (at == lines.end() || size_t(lines.end() - at) < count) return {};
  return TStringList(at, at + long(count));
}

TEST(Ft8xxPascalTypes, CommonEventAndRectangleTypes) {
  TFt8xxPascalFixture f;  // ATmega2560: constants beyond 64 KB, "code; far;"
  auto& home = f.AddScreen("Home", true);
  f.AddWidget(home, "B1", 2);
  // The second screen is added without the constant flag, so one unit has to hold both kinds of
  // record: type 2 on Home gives TCButton, type 7 here gives TImage.
  f.AddWidget(f.AddScreen("Two"), "I1", 7);
  f.Generator.FillUsedObjectTypes();
  const auto unit = f.Generator.GenerateTypes();
  ASSERT_NE(unit, nullptr);
  const TStringList& t = *unit;
  const TStringList head = {"unit Demo_types;",
                            "",
                            "type TPointer   = dword;",
                            "type TBytePtr   = ^byte;",
                            "type TTextAlign = byte;",
                            "",
                            "type TObjInfo = record",
                            "  Obj:    TPointer;",
                            "  Type_:  byte;",
                            "  Order:  byte;",
                            "  Flags:  byte;",
                            "",
                            "  HitTag: byte;",
                            "  HitX:   integer;",
                            "  HitY:   integer;",
                            "end;",
                            "type TObjInfoPtr = ^TObjInfo;",
                            "",
                            "type TTouchStat = record",
                            "  Pressed: byte;",
                            "",
                            "  Tag: byte;",
                            "  X:   integer;",
                            "  Y:   integer;",
                            "",
                            "  ActObjInfo: TObjInfo;",
                            "end;",
                            "",
                            "type TDrawHandlerProc = Procedure(aObj: TPointer);",
                            "type TDrawHandler     = ^TDrawHandlerProc;",
                            "",
                            "type TEvtActionProc = procedure();",
                            "type TEvtAction     = ^TEvtActionProc;",
                            "",
                            "type TEvtSound = record",
                            "  SndAct: byte;",
                            "  Effect: byte;",
                            "  Pitch:  byte;",
                            "  Volume: byte;",
                            "end;",
                            "",
                            "type TCEvent = record",
                            "  Action: TEvtAction;",
                            "  Sound:  TEvtSound;",
                            "end; code; far;",
                            "",
                            "type TEvent = record",
                            "  Action: TEvtAction;",
                            "  Sound:  TEvtSound;",
                            "end;",
                            "",
                            "type TCRect = record",
                            "  Left:   integer;",
                            "  Top:    integer;",
                            "  Width:  integer;",
                            "  Height: integer;",
                            "end; code; far;",
                            "type TCRectPtr = ^TCRect;",
                            "",
                            "type TRect = record",
                            "  Left:   integer;",
                            "  Top:    integer;",
                            "  Width:  integer;",
                            "  Height: integer;",
                            "end;",
                            "type TRectPtr = ^TRect;",
                            ""};
  // Must stop the test on failure, since the next line steps head.size() lines into the unit. The
  // unit has to be strictly longer, as object records and the tail follow the head.
  ASSERT_GT(t.size(), head.size());
  // Compares the head as one block, so the order of the declarations and the blank lines between
  // them are checked too.
  EXPECT_EQ(TStringList(t.begin(), t.begin() + long(head.size())), head) << Joined(t);
  EXPECT_EQ(TStringList(t.end() - 4, t.end()), (TStringList{"", "implementation", "", "end."}));

  // Object records: RAM ones end "end; " (a trailing blank), constant ones
  // in code memory; the constant screen record ends "end; code;" even
  // where constants lie beyond 64 KB.
  for (const auto& [first, last] : std::vector<std::pair<std::string, std::string>>{
           {"type TCButton = record", "end; code; far;"},
           {"type TImage = record", "end; "}, {"type TCScreen = record", "end; code;"},
           {"type TScreen = record", "end;"}, {"type TOvScreen = record", "end;"}}) {
    // The whole line has to match, so "type TScreen = record" cannot stop at TCScreen or
    // TOvScreen.
    auto at = std::find(t.begin(), t.end(), first);
    ASSERT_NE(at, t.end()) << first << "\n" << Joined(t);
    // Takes the first line from the record's head on that begins with "end;", whatever follows it.
    // Field lines begin with two blanks and cannot match. The exact ending, trailing blank
    // included, is left to the comparison below.
    auto end = std::find_if(at, t.end(), [](const std::string& l) { return l.rfind("end;", 0) == 0; });
    ASSERT_NE(end, t.end());
    EXPECT_EQ(*end, last) << first;
    // The pointer type must follow directly after the record. Its name is cut from the head line:
    // in "type TCButton = record" the name starts at 5 and the next blank is at 13, so 8
    // characters give "TCButton" and the expected line is "type TCButtonPtr = ^TCButton;".
    EXPECT_EQ(*(end + 1), "type " + first.substr(5, first.find(' ', 5) - 5) + "Ptr = ^" +
                              first.substr(5, first.find(' ', 5) - 5) + ";");
  }
  // The constant button's column is its longest field "Press_ColorTo"
  // with the colon and a blank; the image's unaligned rotation fields stay
  // unaligned.
  for (const char* field : {"  Left:          integer;", "  Caption:       ^code far char;",
                            "  FontName:      ^code far char;", "  ScaleX:        real;",
                            "  Picture_Name:  ^code far char;", "  RotationCenterLeft: integer;"})
    EXPECT_NE(std::find(t.begin(), t.end(), field), t.end()) << field << "\n" << Joined(t);
  // An excerpt of two lines is the head and the first field, so back() is that field. Pascal keeps
  // the name Static, where the other types module writes Static_.
  EXPECT_EQ(Excerpt(t, "type TOvScreen = record", 2).back(), "  Static:            byte;");
  // No line may keep the notation of the other types module, which writes "dim Left_ as integer"
  // and "longword" where this unit has "Left: integer;" and "dword".
  for (const std::string& line : t) {
    EXPECT_EQ(line.find(" as "), std::string::npos) << line;
    EXPECT_EQ(line.find("Left_"), std::string::npos) << line;
    EXPECT_EQ(line.find("longword"), std::string::npos) << line;
  }
}

TEST(Ft8xxPascalTypes, RamOnlyObjectsAndToggleCaptions) {
  // With RAM objects only, the touched object is still a TPointer; the
  // toggle's state captions are text pointers.
  TFt8xxPascalFixture f;
  // Type 32 on a screen without the constant flag gives the RAM record TEveToggle.
  f.AddWidget(f.AddScreen("Home"), "T1", 32);
  f.Generator.FillUsedObjectTypes();
  const auto unit = f.Generator.GenerateTypes();
  ASSERT_NE(unit, nullptr);
  const TStringList& t = *unit;
  EXPECT_NE(std::find(t.begin(), t.end(), "  Obj:    TPointer;"), t.end()) << Joined(t);
  auto toggle = std::find(t.begin(), t.end(), "type TEveToggle = record");
  ASSERT_NE(toggle, t.end());
  // Only the start and the end of the line are compared, so the width of the padding between name
  // and type is left open. The search runs from the toggle's head to the end of the unit.
  EXPECT_NE(std::find_if(toggle, t.end(), [](const std::string& l) {
              return l.rfind("  StateOFF_Caption:", 0) == 0 && l.size() > 7 && l.substr(l.size() - 7) == "^ char;";
            }),
            t.end())
      << Joined(t);
  // Without a constant screen the constant screen record must be left out altogether.
  EXPECT_EQ(std::find(t.begin(), t.end(), "type TCScreen = record"), t.end());
}

}  // namespace
}  // namespace test_pascal_types
}  // namespace qb::generators::test
