// The types module: its frame, the common types, the screen structures by
// kind of screens, and the object structures of the 44 object types as the
// capabilities of their widget classes make them.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {
namespace test_types_module {
namespace {

using namespace qb::generators::ft8xx;

// The lines of the structure `record`, "structure" to "end structure ...".
TStringList Structure(const TStringList& m, const std::string& record) {
  // The head line must match exactly. A structure whose head carries a trailing blank, such as
  // "structure TCEvent ", is not found this way and has to be looked up with Has. An empty result
  // stands for "not declared", which the tests use to check absence.
  const auto head = std::find(m.begin(), m.end(), "structure " + record);
  if (head == m.end()) return {};
  auto end = head;
  while (end != m.end() && end->rfind("end structure", 0) != 0) ++end;
  // The closing line is part of the result, so back() shows the ending, for example "end structure
  // code far". If no closing line is found, the result runs to the end of the module and `end + 1`
  // is not formed.
  return TStringList(head, end == m.end() ? end : end + 1);
}

// Compares whole lines, so a field in the wrong column or with a missing trailing blank counts as
// absent.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const TStringList& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

TEST(Ft8xxTypesModule, OnlyAConstantButton) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main", true);
  f.AddWidget(main, "B1", 2);
  f.Generator.FillUsedObjectTypes();
  const auto m = *f.Generator.GenerateTypes();
  // Four lines are the least that the fixed indexes 0 to 3 and `m.end() - 4` below need.
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(m[0], "module Demo_types");
  EXPECT_EQ(m[1], "");
  EXPECT_EQ(m[2], "");
  EXPECT_EQ(m[3], "typedef TPointer   as longword");
  EXPECT_EQ(TStringList(m.end() - 4, m.end()), (TStringList{"", "implements", "", "end."}));
  const TStringList b = Structure(m, "TCButton");
  ASSERT_FALSE(b.empty()) << Joined(m);
  EXPECT_EQ(b.back(), "end structure code far");
  EXPECT_TRUE(Has(m, "typedef TCButtonPtr as ^TCButton"));
  // The only button sits on a static screen, so its RAM twin must not be declared.
  EXPECT_TRUE(Structure(m, "TButton").empty());
  // A button's record, with static screens: owner number, width 13, the
  // constant caption and event pointers, the text alignment.
  EXPECT_EQ(b[1], "  dim OwnerScreenID as word");
  // Names are padded to 13 characters, the length of OwnerScreenID and Press_ColorTo, plus one
  // blank: Order has 5 letters and so gets 9 blanks before "as".
  EXPECT_EQ(b[2], "  dim Order         as byte");
  // The trailing blank after "char" belongs to the expected line here and for FontName, whereas an
  // image's Picture_Name is expected without one.
  EXPECT_TRUE(Has(b, "  dim Caption       as ^code far char "));
  EXPECT_TRUE(Has(b, "  dim TextAlign     as TTextAlign"));
  EXPECT_TRUE(Has(b, "  dim FontName      as ^code far char "));
  EXPECT_TRUE(Has(b, "  dim Press_ColorTo as word"));
  EXPECT_TRUE(Has(b, "  dim OnPress       as ^TCEvent"));
  // The 2 are the head and the closing line, the 27 the fields between them. The count catches a
  // field too many, which the checks by name above would miss.
  EXPECT_EQ(b.size(), 2u + 27u) << Joined(b);
  // Only static screens: TCScreen and TOvScreen, no TScreen.
  const TStringList cs = Structure(m, "TCScreen");
  ASSERT_FALSE(cs.empty());
  // The constant screen ends in "code" alone, unlike the button's "code far".
  EXPECT_EQ(cs.back(), "end structure code");
  EXPECT_TRUE(Has(cs, "  dim CButtonsCount     as byte"));
  // The "as" stands one column further right here than in the CButtonsCount line, so the two lines
  // cannot share one padding.
  EXPECT_TRUE(Has(cs, "  dim CButtons           as ^code far ^TCButton"));
  EXPECT_TRUE(Has(cs, "  dim OnTagChange       as ^TCEvent"));
  EXPECT_FALSE(Structure(m, "TOvScreen").empty());
  EXPECT_EQ(Structure(m, "TOvScreen")[1], "  dim Static_           as byte");
  // The event is a plain TPointer in this record, while TCScreen has typed ^TCEvent pointers.
  EXPECT_TRUE(Has(Structure(m, "TOvScreen"), "  dim OnUp              as TPointer"));
  EXPECT_TRUE(Structure(m, "TScreen").empty());
}

TEST(Ft8xxTypesModule, RecordsByScreensAndCapabilities) {
  // One widget type on one screen: the lines its structure must have and those it must not have.
  struct Case {
    const char* What;
    bool StaticScreen;
    int Type;
    std::vector<std::string> Present, Absent;
  };
  // An Absent line needs the padding its record would really use, otherwise it is missing for the
  // wrong reason and proves nothing. For the label, TextAlign is padded to 11 like the fields that
  // are present. The image shows that names longer than the column do not widen it: ScaleX stays
  // at 13 beside RotationCenterLeft.
  const std::vector<Case> cases = {
      {"a label has no TextAlign, width 11 without static screens", false, 5,
       {"  dim OwnerScreen as TPointer", "  dim Tag         as byte", "  dim Caption     as ^char",
        "  dim FontHandle  as byte"},
       {"  dim TextAlign   as TTextAlign"}},
      {"a label with static screens is 13 wide", true, 5,
       {"  dim OwnerScreenID as word", "  dim Tag           as byte"}, {}},
      {"a check box is 16 wide", true, 21,
       {"  dim Tag              as byte", "  dim Background_Color as word", "  dim TextAlign        as TTextAlign",
        "  dim Corner_Radius    as byte", "  dim Checked          as byte"},
       {}},
      {"an image's long names", true, 8,
       {"  dim RotationCenterLeft as integer", "  dim RotationCenterTop as integer", "  dim ScaleX        as float",
        "  dim Picture_Name  as ^code far char", "  dim Blend_Color   as word", "  dim OnUp          as ^TCEvent"},
       {}},
      {"a spinner has no order and no size", true, 34,
       {"  dim Tag           as byte", "  dim Left_         as integer", "  dim Style         as byte"},
       {"  dim Order         as byte", "  dim Width         as integer", "  dim Press_Color   as word"}},
      {"a screen saver has no position", true, 35, {"  dim Width         as integer"},
       {"  dim Left_         as integer", "  dim Visible       as byte"}},
      {"a line", true, 18, {"  dim Second_Point_X as integer", "  dim Pen_Color      as word"},
       {"  dim Left_          as integer"}},
      {"a toggle's captions", false, 32,
       {"  dim StateOFF_Caption as ^byte", "  dim State            as word", "  dim OnUp             as ^TEvent"},
       {"  dim Caption          as ^char", "  dim TextAlign        as TTextAlign"}},
      {"a number", false, 43, {"  dim Text_Length as byte", "  dim Value       as longint", "  dim Signed      as byte"},
       {}},
      {"a progress bar", false, 23,
       {"  dim Show_Percentage  as byte", "  dim Color            as word", "  dim Min              as word"},
       {"  dim Press_Color      as word", "  dim Active           as byte"}},
      {"the audio block", false, 24, {"  dim Order       as byte", "  dim Tag         as byte"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh fixture for each case keeps the types used by one case from widening the module of
    // the next.
    TFt8xxFixture f;
    auto& screen = f.AddScreen("Main", c.StaticScreen);
    f.AddWidget(screen, "W", c.Type);
    f.Generator.FillUsedObjectTypes();
    // The generated module is a temporary that lives until the end of this statement; Structure
    // returns copies of the lines, so `r` stays valid.
    const TStringList r = Structure(*f.Generator.GenerateTypes(), ObjTypeRecordName(c.Type));
    ASSERT_FALSE(r.empty());
    for (const auto& line : c.Present) EXPECT_TRUE(Has(r, line)) << line << "\n" << Joined(r);
    for (const auto& line : c.Absent) EXPECT_FALSE(Has(r, line)) << line << "\n" << Joined(r);
  }
}

TEST(Ft8xxTypesModule, EveryObjectTypeHasItsStructure) {
  TFt8xxFixture f;
  auto& s = f.AddScreen("Static", true);
  auto& d = f.AddScreen("Ram", false);
  // Each type goes on the screen that suits it, static or RAM, so a single module has to declare
  // all 44 structures.
  for (int t = 1; t <= 44; ++t) f.AddWidget(IsStaticObjType(t) ? s : d, "W" + std::to_string(t), t);
  f.Generator.FillUsedObjectTypes();
  const auto m = *f.Generator.GenerateTypes();
  for (int t = 1; t <= 44; ++t) {
    SCOPED_TRACE(t);
    const TStringList r = Structure(m, ObjTypeRecordName(t));
    ASSERT_FALSE(r.empty());
    // The predicate that chose the screen also decides the expected memory of the structure.
    EXPECT_EQ(r.back(), IsStaticObjType(t) ? "end structure code far" : "end structure");
    EXPECT_TRUE(Has(m, "typedef " + ObjTypeRecordName(t) + "Ptr as ^" + ObjTypeRecordName(t)));
  }
  // All three screens; the animation member has no "dim".
  for (const char* s : {"TCScreen", "TScreen", "TOvScreen"}) EXPECT_FALSE(Structure(m, s).empty()) << s;
  EXPECT_TRUE(Has(Structure(m, "TScreen"), "  EveAnimation         as ^^byte"));
  EXPECT_TRUE(Has(Structure(m, "TScreen"), "  dim EveScreenSaversCount as byte"));
  // Looked up with Has because the trailing blank in the head keeps Structure from finding it.
  EXPECT_TRUE(Has(m, "structure TCEvent "));
  EXPECT_TRUE(Has(m, "  dim Sound  as TEvtSound "));
  // With constant objects in the project the touched object is a TPointer; the test with RAM
  // objects alone expects TBytePtr.
  EXPECT_TRUE(Has(m, "  dim Obj   as TPointer"));
}

TEST(Ft8xxTypesModule, ColourAndResourceTypesFollowTheBoard) {
  TFt8xxFixture f({"FT812"});
  // Has to be set before the types are generated. Font and picture names are then expected as
  // TPointer, where the tests above expect ^code far char.
  f.Board().ExtMem.ResourcesAsCode = false;
  auto& screen = f.AddScreen("Main");
  // Types 1 and 7 are the RAM button and image, so the records are TButton and TImage without the
  // C.
  f.AddWidget(screen, "B", 1);
  f.AddWidget(screen, "I", 7);
  f.Generator.FillUsedObjectTypes();
  const auto m = *f.Generator.GenerateTypes();
  // Colours are uintcolor_ft on this board, in objects and screens alike, where the default
  // fixture gives word.
  EXPECT_TRUE(Has(Structure(m, "TButton"), "  dim Color         as uintcolor_ft"));
  EXPECT_TRUE(Has(Structure(m, "TButton"), "  dim FontName      as TPointer"));
  EXPECT_TRUE(Has(Structure(m, "TImage"), "  dim Picture_Name  as TPointer"));
  EXPECT_TRUE(Has(Structure(m, "TScreen"), "  dim Color             as uintcolor_ft"));
  EXPECT_TRUE(Has(m, "  dim Obj   as TBytePtr")) << "RAM objects only";
}

TEST(Ft8xxTypesModule, RegisteredClassesAnswerAsTheirTableSays) {
  // The classes that exist are asked; what they answer must be what the
  // generator assumes of them where they are not registered.
  for (const char* name : {"TDgrButton", "TDgrEveButton", "TDgrBox", "TDgrBoxRound", "TDgrCircle", "TDgrEveClock"}) {
    SCOPED_TRACE(name);
    const uint32_t asked = RegisteredWidgetCapabilities(name);
    // Without this check two answers of 0 would compare equal below and pass as agreement.
    ASSERT_NE(asked, 0u);
    EXPECT_EQ(asked, KnownWidgetCapabilities(name));
  }
}

}  // namespace
}  // namespace test_types_module
}  // namespace qb::generators::test
