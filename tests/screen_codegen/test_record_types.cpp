// The record types of the generated objects module (BASIC).
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/record_types.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_record_types {
namespace {

using namespace qb::designer;

// The lines from "structure <name>" to its closing line.
TStringList Record(const TStringList& lines, const std::string& name) {
  // The comparison takes the whole line, so asking for "TButton" does not stop at "structure
  // TButton_Round".
  const auto head = std::find(lines.begin(), lines.end(), "structure " + name);
  // A name with no record gives an empty list. Callers that index the result must first prove the
  // record exists, as the ASSERT checks on the size or on Heads do below.
  if (head == lines.end()) return {};
  // Only the start of the closing line is compared, because the ending varies: "end structure",
  // "end structure code" or "end structure code far".
  const auto tail = std::find_if(head, lines.end(), [](const std::string& l) { return l.rfind("end structure", 0) == 0; });
  // The closing line belongs to the result, hence the + 1. When no closing line is found, tail is
  // already the end iterator and must not be advanced, so the rest of the output is returned.
  return TStringList(head, tail == lines.end() ? tail : tail + 1);
}

// Collects record names in output order. The prefix must sit at position 0, so "end structure"
// lines are not counted, and the 10 dropped characters are the length of "structure " with its
// space: "structure TLine" gives "TLine".
std::vector<std::string> Heads(const TStringList& lines) {
  std::vector<std::string> heads;
  for (const auto& l : lines)
    if (l.rfind("structure ", 0) == 0) heads.push_back(l.substr(10));
  return heads;
}

// Puts one constant button on a static screen and one plain button on another screen, so the same
// kind of widget yields both a constant and a RAM record. The constant record is checked line by
// line, the RAM record by its differences.
TEST(ScreenRecordTypes, ButtonsOnAnAvrBoard) {
  TScreenFixture f;  // AVR, 320 x 240
  TFixtureScreen& s = f.AddScreen("Screen1", true);
  f.AddButton(s, "Button1", true);
  f.AddButton(f.AddScreen("Screen2"), "Button2");
  // Every test keeps this order: add the screens and widgets, fill the used types, then ask for
  // the record lines.
  f.Generator.FillUsedObjectTypes();
  const auto lines = RecordTypeLines(f.Context);
  // Names are padded to 20 characters, the length of Gradient_Orientation, so the "as" column
  // lines up. The padding is part of each compared string, so a change in width breaks these
  // expectations.
  const TStringList constant = {"structure TCButton",
                                "  dim OwnerScreenID        as word",
                                "  dim Order                as byte",
                                "  dim Left_                as word",
                                "  dim Top                  as word",
                                "  dim Width                as word",
                                "  dim Height               as word",
                                "  dim Pen_Width            as byte",
                                "  dim Pen_Color            as word",
                                "  dim Visible              as byte",
                                "  dim Active               as byte",
                                "  dim Transparent          as byte",
                                "  dim Caption              as ^ const far char",
                                "  dim TextAlign            as byte",
                                "  dim TextAlignVertical    as byte",
                                "  dim Fontname             as ^ const far byte",
                                "  dim Font_Color           as word",
                                "  dim VerticalText         as byte",
                                "  dim Gradient             as byte",
                                "  dim Gradient_Orientation as byte",
                                "  dim Gradient_Start_Color as word",
                                "  dim Gradient_End_Color   as word",
                                "  dim Color                as word",
                                "  dim PressColEnabled      as byte",
                                "  dim Press_Color          as word",
                                "  dim OnUpPtr              as ^TOnEventPtr",
                                "  dim OnDownPtr            as ^TOnEventPtr",
                                "  dim OnClickPtr           as ^TOnEventPtr",
                                "  dim OnPressPtr           as ^TOnEventPtr",
                                "end structure code far"};
  EXPECT_EQ(Record(*lines, "TCButton"), constant);
  TStringList ram = Record(*lines, "TButton");
  // Stops the test on a size mismatch, since the fixed indexes below would otherwise read past the
  // end of a missing or short record.
  ASSERT_EQ(ram.size(), constant.size());
  // Index 0 is the "structure" line, 1 the owner and 2 Order, which puts Caption at 12 and
  // Fontname at 15. The caption pointer loses its const in RAM, while the font still points to
  // constant far data.
  EXPECT_EQ(ram[12], "  dim Caption              as ^char");
  EXPECT_EQ(ram[15], "  dim Fontname             as ^ const far byte");
  EXPECT_EQ(ram.back(), "end structure");
  // Each record is followed by one blank line; the RAM record comes first.
  EXPECT_EQ(Heads(*lines), (std::vector<std::string>{"TButton", "TCButton"}));
  // The constant record has 30 lines, so with its blank line each takes 31 and the whole output is
  // 62. An extra line anywhere would fail here.
  EXPECT_EQ(lines->size(), 2 * (constant.size() + 1));
  EXPECT_EQ(lines->back(), "");
}

TEST(ScreenRecordTypes, OwnerFieldFollowsTheScreensAndTypesTheBoard) {
  struct Case {
    const char* Size;
    TArhitecture Architecture;
    bool AnyStaticScreen;
    // Owner is the whole expected line, Coordinate, Caption and Data are the bare types that
    // follow "as", and Tail is the closing line of the constant record.
    const char *Owner, *Coordinate, *Caption, *Data, *Tail;
  };
  // A side of 320 does not fit a byte, whose top value is 255, so that board expects word; sides
  // of 160 and 128 fit and expect byte. The far qualifier is expected on AVR and dsPIC but not on
  // ARM.
  const Case cases[] = {
      {"320x240", _arAVR, false, "  dim OwnerScreenAddress   as ^byte", "word", "^ const far char",
       "^ const far byte", "end structure code far"},
      {"128x160", _arDsPIC, true, "  dim OwnerScreenID        as word", "byte", "^ const far char",
       "^ const far byte", "end structure code far"},
      {"160x128", _arARM, true, "  dim OwnerScreenID        as word", "byte", "^ const char", "^ const byte",
       "end structure code"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Size);
    // A new fixture per case keeps screens and used types from carrying over to the next board.
    TScreenFixture f({"b", "ILI9341_8bit", "Default", k.Size, k.Architecture});
    TFixtureScreen& dynamicScreen = f.AddScreen("Dynamic");
    f.AddWidget(dynamicScreen, "TDgrLabel", "Label1", _otLabel, _otStaticLabel, true);  // a constant label
    f.AddWidget(dynamicScreen, "TDgrLine", "Line1", _otLine, _otStaticLine);
    // This screen holds no widgets, yet its presence switches the owner field from an address to
    // an ID, even for the two widgets that sit on the dynamic screen.
    if (k.AnyStaticScreen) f.AddScreen("Empty", true);
    f.Generator.FillUsedObjectTypes();
    const auto lines = RecordTypeLines(f.Context);
    // Guards the indexing below: both records must exist before element 1, the owner line, is
    // read.
    ASSERT_EQ(Heads(*lines), (std::vector<std::string>{"TCLabel", "TLine"}));
    for (const char* name : {"TCLabel", "TLine"}) EXPECT_EQ(Record(*lines, name)[1], k.Owner) << name;
    const TStringList label = Record(*lines, "TCLabel");
    EXPECT_EQ(label[3], std::string("  dim Left_                as ") + k.Coordinate);
    EXPECT_EQ(label[7], std::string("  dim Caption              as ") + k.Caption);
    EXPECT_EQ(label[8], std::string("  dim Fontname             as ") + k.Data);
    EXPECT_EQ(label.back(), k.Tail);
    const TStringList line = Record(*lines, "TLine");
    EXPECT_EQ(line[6], std::string("  dim Second_Point_Y       as ") + k.Coordinate);
    // The RAM record closes plainly on every board, even where the constant record ends in "code
    // far".
    EXPECT_EQ(line.back(), "end structure");
  }
}

// The fields after the owner field and Order, by record.
TEST(ScreenRecordTypes, FieldsOfEveryKind) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  const std::tuple<const char*, TObjTypes> kinds[] = {
      {"TDgrButtonRound", _otButton_Round}, {"TDgrImage", _otImage},       {"TDgrCircle", _otCircle},
      {"TDgrCircleButton", _otCircleButton}, {"TDgrBox", _otBox},          {"TDgrBoxRound", _otBox_Round},
      {"TDgrPolygon", _otPolygon},           {"TDgrCheckBox", _otCheckBox}, {"TDgrRadioButton", _otRadioButton},
      {"TDgrProgressBar", _otProgressBar}};
  int n = 0;
  for (const auto& [cls, type] : kinds) f.AddWidget(s, cls, "W" + std::to_string(++n), type);
  f.Generator.FillUsedObjectTypes();
  const auto lines = RecordTypeLines(f.Context);
  // Reduces a record to its field names. The name starts after the 6 characters of "  dim " and
  // runs to the next space, so "  dim Top                  as word" becomes "Top".
  auto fields = [&](const std::string& name) {
    std::vector<std::string> out;
    for (const auto& l : Record(*lines, name))
      if (l.rfind("  dim ", 0) == 0) out.push_back(l.substr(6, l.find(' ', 6) - 6));
    // Drops the owner field and Order. The min keeps the range valid for a missing record, which
    // then compares as an empty list and fails normally.
    return std::vector<std::string>(out.begin() + std::min<size_t>(2, out.size()), out.end());
  };
  using V = std::vector<std::string>;
  const V events = {"OnUpPtr", "OnDownPtr", "OnClickPtr", "OnPressPtr"};
  // Takes the first list by value, so the shared fragments stay unchanged. Nested calls read from
  // the inside out, which gives the field order.
  auto with = [](V a, const V& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
  const V gradient = {"Gradient", "Gradient_Orientation", "Gradient_Start_Color", "Gradient_End_Color", "Color"};
  const V box = {"Left_", "Top", "Width", "Height", "Pen_Width", "Pen_Color", "Visible", "Active", "Transparent"};
  const V caption = {"Caption", "TextAlign", "TextAlignVertical", "Fontname", "Font_Color", "VerticalText"};
  EXPECT_EQ(fields("TButton_Round"),
            with(with(with(with(box, caption), gradient), {"Corner_Radius", "PressColEnabled", "Press_Color"}), events));
  EXPECT_EQ(fields("TImage"), with(V{"Left_", "Top", "Width", "Height", "Picture_Name", "Visible", "Active",
                                     "Picture_Type", "Picture_Ratio"},
                                   events));
  // Radius stands where box has Width and Height.
  const V circle = {"Left_", "Top", "Radius", "Pen_Width", "Pen_Color", "Visible", "Active", "Transparent"};
  EXPECT_EQ(fields("TCircle"), with(with(with(circle, gradient), {"PressColEnabled", "Press_Color"}), events));
  EXPECT_EQ(fields("TCircleButton"),
            with(with(with(with(circle, caption), gradient), {"PressColEnabled", "Press_Color"}), events));
  EXPECT_EQ(fields("TBox"), with(with(with(box, gradient), {"PressColEnabled", "Press_Color"}), events));
  EXPECT_EQ(fields("TBox_Round"),
            with(with(with(box, gradient), {"Corner_Radius", "PressColEnabled", "Press_Color"}), events));
  // The polygon has Press_Color without PressColEnabled, unlike the other shapes with a press
  // colour.
  EXPECT_EQ(fields("TPolygon"), with(with(with(box, gradient), {"Press_Color"}), events));
  // Written out in full because Checked comes between Active and Transparent, and because
  // TextAlignVertical and VerticalText are absent, so neither box nor caption can be reused.
  const V check = {"Left_",   "Top",       "Width",      "Height",   "Pen_Width", "Pen_Color", "Visible",
                   "Active",  "Checked",   "Transparent", "Caption", "TextAlign", "Fontname",  "Font_Color"};
  EXPECT_EQ(fields("TCheckBox"), with(with(with(with(check, gradient), {"Background_Color", "Rounded",
                                                                        "Corner_Radius"}),
                                           {"PressColEnabled", "Press_Color"}),
                                      events));
  EXPECT_EQ(fields("TRadioButton"),
            with(with(with(check, gradient), {"Background_Color", "PressColEnabled", "Press_Color"}), events));
  // The progress bar has no Active, press colour or event fields, so events is not appended.
  EXPECT_EQ(fields("TProgressBar"),
            with(with(V{"Left_", "Top", "Width", "Height", "Pen_Width", "Pen_Color", "Visible", "Transparent",
                        "Caption", "Fontname", "Font_Color"},
                      gradient),
                 {"Background_Color", "Min", "Max", "Position", "Prev_Position", "Show_Position", "Show_Percentage",
                  "Smooth", "Rounded", "Corner_Radius"}));
  // The captions of these three are always RAM pointers.
  for (const char* name : {"TCheckBox", "TRadioButton", "TProgressBar"}) {
    // Record returns a new list on each call, so it is kept in a variable to let begin and end
    // refer to the same container.
    const TStringList r = Record(*lines, name);
    EXPECT_NE(std::find(r.begin(), r.end(), "  dim Caption              as ^char"), r.end()) << name;
  }
}

// The widgets are added as bar, check box, box, but the records are expected the other way round,
// so the output does not follow the order of adding.
TEST(ScreenRecordTypes, OnlyTheUsedValuesUpToTwentyThreeInOrder) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1", true);
  f.AddWidget(s, "TDgrProgressBar", "Bar1", _otProgressBar);
  f.AddWidget(s, "TDgrCheckBox", "Check1", _otCheckBox, _otUnknown, true);  // static screen, still RAM
  // Here a constant type is passed along with the flag, and the record becomes TCBox_Round; the
  // check box above passes _otUnknown in that place and keeps its RAM record.
  f.AddWidget(s, "TDgrBoxRound", "Box1", _otBox_Round, _otStaticBox_Round, true);
  f.AddEveButton(s, "Eve1");  // 37: no record here
  f.AddBlock(s, "Group1");    // 0: no record
  f.Generator.FillUsedObjectTypes();
  EXPECT_EQ(Heads(*RecordTypeLines(f.Context)), (std::vector<std::string>{"TCBox_Round", "TCheckBox", "TProgressBar"}));

  // With nothing but a group present, the result is still a list that can be dereferenced, just an
  // empty one, and no dialog is shown.
  TScreenFixture none;
  none.AddBlock(none.AddScreen("Screen1"), "Group1");
  none.Generator.FillUsedObjectTypes();
  EXPECT_TRUE(RecordTypeLines(none.Context)->empty());
  EXPECT_TRUE(none.Dialogs.Shown.empty());
}

}  // namespace
}  // namespace test_record_types
}  // namespace qb::generators::test
