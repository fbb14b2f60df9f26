// The C and Pascal forms of the generic generator's emitters: record types
// and object accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "designer/generators/object_code.h"
#include "designer/generators/record_types.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_c_pascal_emitters {
namespace {

using namespace qb::designer;

// The lines from the head that holds `head` to the next line starting with
// `tail`.
TStringList Block(const TStringList& lines, const std::string& head, const std::string& tail) {
  // The head must match a whole line, blanks included, so a record whose head is spelled
  // differently gives an empty list. Callers assert on the size or on emptiness before they index
  // into the result.
  const auto h = std::find(lines.begin(), lines.end(), head);
  if (h == lines.end()) return {};
  // The search starts after the head and matches only a prefix, because closing lines carry more
  // text: "} " finds "} TCButton;" and "end;" finds "end; code; far;".
  const auto t = std::find_if(h + 1, lines.end(), [&](const std::string& l) { return l.rfind(tail, 0) == 0; });
  // The closing line belongs to the block, so back() is the record's tail. Without a closing line
  // the block runs to the end of the list, which the exact size checks then catch.
  return TStringList(h, t == lines.end() ? t : t + 1);
}

// One static and one dynamic button of the same kind give two records, TCButton and TButton. The
// constant one is compared line by line; the RAM one has the same length and is checked where its
// pointers and tail matter.
TEST(ScreenRecordTypesC, ButtonsOnAnAvrBoard) {
  TScreenFixture f({}, olC);  // AVR, 320 x 240
  TFixtureScreen& s = f.AddScreen("Screen1", true);
  f.AddButton(s, "Button1", true);
  f.AddButton(f.AddScreen("Screen2"), "Button2");
  // The used types are gathered only after the last widget is added and before the record lines
  // are asked for. Every record test here keeps this order.
  f.Generator.FillUsedObjectTypes();
  const auto lines = RecordTypeLines(f.Context);
  // 30 lines: the head, 28 fields and the tail. The positions serve the RAM record too: the
  // caption is at 12, the font name at 15 and the event pointers are at 25 to 28.
  const TStringList constant = {"typedef const far struct  CButton {",
                                "  unsigned int  OwnerScreenID;",
                                "  char          Order;",
                                "  unsigned int  Left;",
                                "  unsigned int  Top;",
                                "  unsigned int  Width;",
                                "  unsigned int  Height;",
                                "  char          Pen_Width;",
                                "  unsigned int  Pen_Color;",
                                "  char          Visible;",
                                "  char          Active;",
                                "  char          Transparent;",
                                "  const far char      *Caption;",
                                "  TTextAlign    TextAlign;",
                                "  TTextAlignVertical TextAlignVertical;",
                                "  const far char    *FontName;",
                                "  unsigned int  Font_Color;",
                                "  char          VerticalText;",
                                "  char          Gradient;",
                                "  char          Gradient_Orientation;",
                                "  unsigned int  Gradient_Start_Color;",
                                "  unsigned int  Gradient_End_Color;",
                                "  unsigned int  Color;",
                                "  char          PressColEnabled;",
                                "  unsigned int  Press_Color;",
                                "  void          (*OnUpPtr)();",
                                "  void          (*OnDownPtr)();",
                                "  void          (*OnClickPtr)();",
                                "  void          (*OnPressPtr)();",
                                "} TCButton;"};
  EXPECT_EQ(Block(*lines, "typedef const far struct  CButton {", "} "), constant);
  const TStringList ram = Block(*lines, "typedef struct  Button {", "} ");
  // An assertion that stops the test, since the next lines index up to 15 and call back(), which
  // an empty or short block would not allow.
  ASSERT_EQ(ram.size(), constant.size());
  // The caption of a RAM object is a plain char pointer, so its text can be changed at run time.
  // The font name keeps its constant far pointer in both records, as fonts stay in constant
  // memory.
  EXPECT_EQ(ram[12], "  char          *Caption;");
  EXPECT_EQ(ram[15], "  const far char    *FontName;");
  EXPECT_EQ(ram.back(), "} TButton;");
  // Each record is followed by one blank line and nothing else is emitted: 2 * (30 + 1) = 62
  // lines, the last of them blank.
  EXPECT_EQ(lines->size(), 2 * (constant.size() + 1));
  EXPECT_EQ(lines->back(), "");
}

TEST(ScreenRecordTypesPascal, ButtonsOnAnAvrBoard) {
  TScreenFixture f({}, olPascal);
  TFixtureScreen& s = f.AddScreen("Screen1", true);
  f.AddButton(s, "Button1", true);
  f.AddButton(f.AddScreen("Screen2"), "Button2");
  f.Generator.FillUsedObjectTypes();
  const auto lines = RecordTypeLines(f.Context);
  const TStringList constant = Block(*lines, "type TCButton = record", "end;");
  // Pascal has the same 28 fields as C plus head and tail, so an index means the same field in
  // both languages: 12 is the caption and 15 the font name.
  ASSERT_EQ(constant.size(), 30u);
  EXPECT_EQ(constant[1], "  OwnerScreenID        : word;");
  EXPECT_EQ(constant[3], "  Left                 : word;");
  EXPECT_EQ(constant[12], "  Caption              : ^ const far char;");
  EXPECT_EQ(constant[15], "  Fontname             : ^ const far byte;");
  // The longest name checked here, 20 characters, fixes the column: names are padded to 21
  // characters before the colon, so OwnerScreenID with its 13 gets 8 blanks.
  EXPECT_EQ(constant[19], "  Gradient_Orientation : byte;");
  EXPECT_EQ(constant[25], "  OnUpPtr              : ^TOnEventPtr;");
  // In Pascal the storage qualifiers of a constant record stand after its end, not in its head as
  // in C. The RAM record below closes with a bare "end;".
  EXPECT_EQ(constant.back(), "end; code; far;");
  const TStringList ram = Block(*lines, "type TButton = record", "end;");
  ASSERT_EQ(ram.size(), 30u);
  EXPECT_EQ(ram[12], "  Caption              : ^char;");
  EXPECT_EQ(ram.back(), "end;");
}

// Owner field, coordinate type, pointers and tails by board and language.
TEST(ScreenRecordTypesCPascal, FormsFollowTheBoardAndTheScreens) {
  // The first four members set up the fixture; the strings are the expected lines. Data is the
  // label's font name line, and LineTail belongs to the line record, which stays in RAM.
  struct Case {
    uint8_t Language;
    const char* Size;
    TArhitecture Architecture;
    bool AnyStaticScreen;
    const char *LabelHead, *Owner, *Left, *Caption, *Data, *LabelTail, *LineTail;
  };
  // Board, screen size and the static screen change together between the two cases of a language.
  // AVR adds far to constant pointers and ARM does not; 320 x 240 needs a 16-bit coordinate, while
  // 160 x 128 fits in one byte; the last flag picks the owner field.
  const Case cases[] = {
      {olC, "320x240", _arAVR, false, "typedef const far struct  CLabel {", "  TScreen*  OwnerScreen;",
       "  unsigned int  Left;", "  const far char      *Caption;", "  const far char    *FontName;", "} TCLabel;",
       "} TLine;"},
      {olC, "160x128", _arARM, true, "typedef const struct  CLabel {", "  unsigned int  OwnerScreenID;",
       "  char  Left;", "  const char          *Caption;", "  const char    *FontName;", "} TCLabel;", "} TLine;"},
      {olPascal, "320x240", _arAVR, false, "type TCLabel = record", "  OwnerScreenAddress   : ^byte;",
       "  Left                 : word;", "  Caption              : ^ const far char;",
       "  Fontname             : ^ const far byte;", "end; code; far;", "end;"},
      {olPascal, "128x160", _arARM, true, "type TCLabel = record", "  OwnerScreenID        : word;",
       "  Left                 : byte;", "  Caption              : ^ const char;",
       "  Fontname             : ^ const byte;", "end; code;", "end;"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.LabelHead) + " " + k.Size);
    TScreenFixture f({"b", "ILI9341_8bit", "Default", k.Size, k.Architecture}, k.Language);
    TFixtureScreen& dynamicScreen = f.AddScreen("Dynamic");
    // The label is static although its screen is dynamic, so it uses the constant record TCLabel.
    // The line has no static flag and gives the RAM record.
    f.AddWidget(dynamicScreen, "TDgrLabel", "Label1", _otLabel, _otStaticLabel, true);
    f.AddWidget(dynamicScreen, "TDgrLine", "Line1", _otLine, _otStaticLine);
    // This screen holds no widget. Its presence alone turns the owner field from a screen pointer
    // into a screen ID, also for objects that sit on the dynamic screen.
    if (k.AnyStaticScreen) f.AddScreen("Empty", true);
    f.Generator.FillUsedObjectTypes();
    const auto lines = RecordTypeLines(f.Context);
    const std::string tail = k.Language == olC ? "} " : "end;";
    const TStringList label = Block(*lines, k.LabelHead, tail);
    // 16 fields between head and tail. The label has fewer fields ahead of its text than the
    // button, so the caption is at 7 and the font name directly after it at 8.
    ASSERT_EQ(label.size(), 18u);
    EXPECT_EQ(label[1], k.Owner);
    EXPECT_EQ(label[3], k.Left);
    EXPECT_EQ(label[7], k.Caption);
    EXPECT_EQ(label[8], k.Data);
    EXPECT_EQ(label.back(), k.LabelTail);
    // The C head has two blanks after struct for kinds that also have a constant form; the
    // RAM-only kinds in the next test have one.
    const TStringList line = Block(*lines, k.Language == olC ? "typedef struct  Line {" : "type TLine = record", tail);
    ASSERT_EQ(line.size(), 11u);
    EXPECT_EQ(line[1], k.Owner);
    EXPECT_EQ(line.back(), k.LineTail);
  }
}

// The three RAM-only kinds: one blank in the C head, and the check box has
// no background colour in C and Pascal (the radio button keeps it).
TEST(ScreenRecordTypesCPascal, CheckBoxRadioButtonAndProgressBar) {
  for (const uint8_t language : {olC, olPascal}) {
    SCOPED_TRACE(int(language));
    TScreenFixture f({}, language);
    TFixtureScreen& s = f.AddScreen("Screen1");
    f.AddWidget(s, "TDgrCheckBox", "C1", _otCheckBox);
    f.AddWidget(s, "TDgrRadioButton", "R1", _otRadioButton);
    f.AddWidget(s, "TDgrProgressBar", "P1", _otProgressBar);
    f.Generator.FillUsedObjectTypes();
    const auto lines = RecordTypeLines(f.Context);
    const bool c = language == olC;
    const std::string tail = c ? "} " : "end;";
    const TStringList check = Block(*lines, c ? "typedef struct CheckBox {" : "type TCheckBox = record", tail);
    const TStringList radio = Block(*lines, c ? "typedef struct RadioButton {" : "type TRadioButton = record", tail);
    const TStringList bar = Block(*lines, c ? "typedef struct ProgressBar {" : "type TProgressBar = record", tail);
    // Block gives an empty list for a missing head, and an empty list would pass the check that
    // the background colour is absent. These three stop the test before that can happen.
    ASSERT_FALSE(check.empty());
    ASSERT_FALSE(radio.empty());
    ASSERT_FALSE(bar.empty());
    // The blank before the name keeps a field from matching the end of a longer name. A C pointer
    // field has a star there instead, so captions are looked up by their full line below.
    auto has = [](const TStringList& r, const std::string& field) {
      return std::any_of(r.begin(), r.end(), [&](const std::string& l) { return l.find(" " + field) != std::string::npos; });
    };
    EXPECT_FALSE(has(check, "Background_Color"));
    EXPECT_TRUE(has(check, "Rounded"));
    EXPECT_TRUE(has(radio, "Background_Color"));
    EXPECT_TRUE(has(bar, "Background_Color"));
    const std::string ramCaption = c ? "  char          *Caption;" : "  Caption              : ^char;";
    for (const TStringList* r : {&check, &radio, &bar})
      EXPECT_NE(std::find(r->begin(), r->end(), ramCaption), r->end());
    if (c) {
      EXPECT_EQ(bar.back(), "} TProgressBar;");
    }
    // 2 + 28 - 1 fields: check box without its background colour.
    EXPECT_EQ(check.size(), 2u + 2u + 27u);
  }
}

// The C records of every kind compile with the target compiler (the words
// code and far are empty for it; the objects module's text-alignment types
// and screen record are declared ahead).
TEST(ScreenRecordTypesC, EveryKindCompilesWithAvrGcc) {
  // The shell returns a non-zero status when the compiler can't be started. The test is then
  // reported as skipped, so a machine without the AVR tools still passes the suite.
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  // Both values are compiled because the owner field differs: a TScreen pointer without a static
  // screen, an unsigned int ID with one.
  for (const bool anyStatic : {false, true}) {
    TScreenFixture f({}, olC);
    TFixtureScreen& s = f.AddScreen("Screen1", anyStatic);
    const std::tuple<const char*, TObjTypes, TObjTypes> kinds[] = {
        {"TDgrButton", _otButton, _otStaticButton},       {"TDgrButtonRound", _otButton_Round, _otStaticButton_Round},
        {"TDgrLabel", _otLabel, _otStaticLabel},          {"TDgrImage", _otImage, _otStaticImage},
        {"TDgrCircle", _otCircle, _otStaticCircle},       {"TDgrCircleButton", _otCircleButton, _otStaticCircleButton},
        {"TDgrBox", _otBox, _otStaticBox},                {"TDgrBoxRound", _otBox_Round, _otStaticBox_Round},
        {"TDgrLine", _otLine, _otStaticLine},             {"TDgrPolygon", _otPolygon, _otStaticPolygon}};
    // The counter gives the 20 widgets the distinct names W1 to W20. Each kind is added twice,
    // first dynamic and then static, to bring out both of its records.
    int n = 0;
    for (const auto& [cls, ram, constant] : kinds) {
      f.AddWidget(s, cls, "W" + std::to_string(++n), ram, constant);
      f.AddWidget(s, cls, "W" + std::to_string(++n), ram, constant, true);
    }
    f.AddWidget(s, "TDgrCheckBox", "C1", _otCheckBox);
    f.AddWidget(s, "TDgrRadioButton", "R1", _otRadioButton);
    f.AddWidget(s, "TDgrProgressBar", "P1", _otProgressBar);
    f.Generator.FillUsedObjectTypes();
    const auto lines = RecordTypeLines(f.Context);
    // Ten kinds with two records each and three RAM-only kinds: 10 * 2 + 3 = 23. A kind that was
    // left out would otherwise compile without notice.
    ASSERT_EQ(std::count_if(lines->begin(), lines->end(),
                            [](const std::string& l) { return l.rfind("typedef ", 0) == 0; }),
              23);
    // The process number keeps parallel test runs apart. Both passes of the loop use the same
    // folder, which is removed at the end of each pass.
    const auto dir = std::filesystem::temp_directory_path() / ("qb_records_c_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
      // The stream lives in its own scope, so the file is flushed and closed before the compiler
      // reads it.
      std::ofstream out(dir / "records.c");
      // These lines must come before the records that use the names. TScreen can stay an
      // incomplete type, because the records only hold pointers to it.
      out << "#define code\n#define far\n"
             "typedef enum { _taLeft, _taCenter, _taRight } TTextAlign;\n"
             "typedef enum { _tavTop, _tavMiddle, _tavBottom } TTextAlignVertical;\n"
             "typedef struct Screen TScreen;\n";
      for (const auto& l : *lines) out << l << "\n";
      // Taking the sizes makes the compiler prove that a constant record and a RAM-only record are
      // complete types under their typedef names.
      out << "unsigned int SizeOfButton(void) { return sizeof(TCButton) + sizeof(TProgressBar); }\n";
    }
    // With -Werror a mere warning fails the test, and -c stops before linking, so no main is
    // needed. Both output streams go to the log, which becomes the failure message.
    const std::string cmd = "avr-gcc -mmcu=atmega2560 -std=gnu11 -Wall -Werror -c " + (dir / "records.c").string() +
                            " -o " + (dir / "records.o").string() + " > " + (dir / "log.txt").string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream log(dir / "log.txt");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The log is read before the folder is removed.
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rc, 0) << text;
    std::filesystem::remove_all(dir);
  }
}


// The accessors: C macros padded to 38 columns (a longer head gets no
// blank), Pascal functions; the screen prefix follows the screens.
TEST(ScreenAccessorsCPascal, MacrosAndFunctions) {
  {
    TScreenFixture f({}, olC);
    f.AddScreen("Screen1");
    TStringList lines;
    AddObjectAccessor(f.Context, lines, "Button");
    AddObjectAccessor(f.Context, lines, "CheckBox");
    AddObjectAccessor(f.Context, lines, "CButton_Round");
    AddObjectAccessor(f.Context, lines, "CCircleButtonWithALongName");
    // "#define GetButton(index)" has 24 characters and gets 14 blanks to reach column 38; the last
    // head has 44 and gets none. Plurals are formed before the _Round suffix, as in
    // CButtons_Round, and CheckBox takes "es". The constant round button's macro is named
    // GetCRoundButton, unlike its array.
    EXPECT_EQ(lines, (TStringList{"#define GetButton(index)              CurrentScreen->Buttons[index]",
                                  "#define GetCheckBox(index)            CurrentScreen->CheckBoxes[index]",
                                  "#define GetCRoundButton(index)        CurrentScreen->CButtons_Round[index]",
                                  "#define GetCCircleButtonWithALongName(index)CurrentScreen->"
                                  "CCircleButtonWithALongNames[index]"}));
  }
  {
    TScreenFixture f({}, olC);
    // With a static screen in the design the accessor goes through CurrentOvScreen, a structure
    // reached with a dot, instead of the pointer CurrentScreen.
    f.AddScreen("Screen1", true);
    TStringList lines;
    AddObjectAccessor(f.Context, lines, "Box_Round");
    EXPECT_EQ(lines, TStringList{"#define GetBox_Round(index)           CurrentOvScreen.Boxes_Round[index]"});
  }
  // The array of a constant kind is itself constant and holds pointers, so the function steps to
  // the element first and then reads the object's address from it. The board changes only the
  // qualifier: far is added on AVR.
  for (const TArhitecture arch : {_arAVR, _arARM}) {
    TScreenFixture f({"b", "ILI9341_8bit", "Default", "320x240", arch}, olPascal);
    f.AddScreen("Screen1");
    TStringList lines;
    AddObjectAccessor(f.Context, lines, "CLabel");
    const std::string qualifier = arch == _arAVR ? " const code far " : " const code ";
    EXPECT_EQ(lines, (TStringList{"function GetCLabel (index : byte) : ^TCLabel; // static",
                                  "var objPtr : ^" + qualifier + "^TCLabel;", "  begin",
                                  "    objPtr := CurrentScreen^.CLabels + index;", "    Result := objPtr^;",
                                  "  end;", ""}));
  }
}

}  // namespace
}  // namespace test_c_pascal_emitters
}  // namespace qb::generators::test
