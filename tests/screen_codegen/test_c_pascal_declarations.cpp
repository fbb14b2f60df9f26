// The C and Pascal forms of the screen records, the object declarations and
// the handler section; the C declarations of a whole design compiled with
// avr-gcc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <unistd.h>

#include "designer/generators/gen_utils.h"
#include "designer/generators/object_declarations.h"
#include "designer/generators/object_initializers.h"
#include "designer/generators/record_types.h"
#include "designer/generators/screen_records.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_c_pascal_declarations {
namespace {

using namespace qb::designer;

// The indent of the initialiser lines; entries of the screen arrays use it twice, which makes 18
// spaces. The count comes first in this constructor: with the arguments swapped it would build 32
// tab characters.
const std::string kNine(9, ' ');

// Looks for a whole line, with its leading and trailing spaces. Part of a line does not count, so
// the expected text must carry the padding as generated.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The fields come in two groups: four that are there for any screen, then a count and a pointer
// for each object type in the set. With two types that gives 4 + 2 * 2 fields, the closing line
// and a blank line, ten in all. The head of the record is not written by this function.
TEST(ScreenRecordsCPascal, ScreenRecordFields) {
  for (const uint8_t language : {olC, olPascal}) {
    TScreenFixture f({}, language);  // AVR
    // The set is filled by hand, so no screen or object has to exist for this test.
    TObjTypeSet types;
    types.Include(_otButton);
    types.Include(_otCheckBox);
    TStringList lines;
    // The true asks for the constant form of the record. In Pascal it shows in the closing line,
    // "end; code; far;" on AVR; in C the closing line is a plain "};".
    AddScreenRecordFields(f.Context, types, true, lines);
    if (language == olC)
      EXPECT_EQ(lines, (TStringList{"  unsigned int           Color;", "  unsigned int           Width;",
                                    "  unsigned int           Height;", "  unsigned int           ObjectsCount;",
                                    "  unsigned int           ButtonsCount;",
                                    "  TButton                * const code far *Buttons;",
                                    "  unsigned int           CheckBoxesCount;",
                                    "  TCheckBox              * const code far *CheckBoxes;", "};", ""}));
    else
      EXPECT_EQ(lines, (TStringList{"  Color                      : word;", "  Width                      : word;",
                                    "  Height                     : word;", "  ObjectsCount               : word;",
                                    "  ButtonsCount               : word;",
                                    "  Buttons                    : ^ const code far ^TButton;",
                                    "  CheckBoxesCount            : word;",
                                    "  CheckBoxes                 : ^ const code far ^TCheckBox;", "end; code; far;",
                                    ""}));
  }
  // On ARM the constant form ends in "code;" without "far;". The values fill the board's fields by
  // position, so they depend on the order in which TBoardSpec declares them.
  TScreenFixture arm({"b", "ILI9341_8bit", "Default", "320x240", _arARM}, olPascal);
  TStringList lines;
  AddScreenRecordFields(arm.Context, TObjTypeSet(), true, lines);
  // Appends to the same list. An empty set gives four fields, the end and a blank line, six lines
  // a call, so the first end is at index 4 and the second at 6 + 4 = 10.
  AddScreenRecordFields(arm.Context, TObjTypeSet(), false, lines);
  EXPECT_EQ(lines[4], "end; code;");
  EXPECT_EQ(lines[10], "end;");
}

// A constant screen with two constant buttons and a RAM screen, declared in
// both languages: declaration, initialiser, forward line and array head.
TEST(ScreenRecordsCPascal, ScreenDeclarationsAndArrays) {
  for (const uint8_t language : {olC, olPascal}) {
    // Converted to int because a uint8_t would be streamed as a character.
    SCOPED_TRACE(int(language));
    TScreenFixture f({}, language);
    // The reference is used again after "Moving" has been added, so the fixture must not move its
    // screens in memory when it gets another one.
    TFixtureScreen& fixed = f.AddScreen("Fixed", true, false, 0);  // portrait
    // The true makes the button constant. Its type is then TCButton and its array Fixed_CButtons,
    // not TButton and Fixed_Buttons.
    f.AddButton(fixed, "B1", true);
    f.AddButton(fixed, "B2", true);
    TFixtureScreen& moving = f.AddScreen("Moving");
    f.Generator.FillUsedObjectTypes();
    TStringList lines;
    AddScreenDeclaration(f.Context, lines, fixed);
    AddScreenDeclaration(f.Context, lines, moving);
    const bool c = language == olC;
    const std::string cm = c ? ",//  Fixed" : ",//  Fixed";
    // The constant screen gets a full initialiser, the RAM screen a single declaration without
    // values. The values are padded to one width so that the comments line up, and the last entry
    // has no comma. A portrait screen on the 320x240 board is 240 wide and 320 high, and its two
    // buttons are counted in ObjectsCount and in CButtonsCount.
    const TStringList expected = {
        c ? "  TCScreen                Fixed=" : "const Fixed           : TCScreen =",
        kNine + (c ? "{" : "("),
        kNine + "0xFFFF                " + cm + ".Color",
        kNine + "240                   " + cm + ".Width",
        kNine + "320                   " + cm + ".Height",
        kNine + "2                     " + cm + ".ObjectsCount",
        kNine + "2                     " + cm + ".CButtonsCount",
        kNine + (c ? "Fixed_CButtons        " : "@Fixed_CButtons       ") + "//  Fixed.CButtons",
        kNine + (c ? "};" : "); code; far;"),
        "",
        c ? "  TScreen                Moving;" : "var Moving           : TScreen;"};
    EXPECT_EQ(lines, expected);
    // Pascal needs the array announced before the screen that points to it; for C the function
    // answers an empty string. Unlike AddScreenDeclaration it returns its line and does not append
    // it.
    EXPECT_EQ(AddForwardObjectArray("CButtons", "TCButton", 2, "Fixed", language),
              c ? "" : "const Fixed_CButtons  : array[2] of ^TCButton; code; far; forward;");
    EXPECT_EQ(AddObjectArrayHead("CButtons", "TCButton", 2, "Fixed", "=", language),
              c ? "  TCButton               * const code far Fixed_CButtons[2]="
                : "      const Fixed_CButtons  : array[2] of ^TCButton =");
  }
  // With the "extern " prefix the constant screen shrinks to one line without its initialiser. The
  // fifth argument of AddObjectArrayHead ends the head: "=" when values follow, ";" when the line
  // is only a declaration.
  TScreenFixture f({}, olC);
  TFixtureScreen& fixed = f.AddScreen("Fixed", true);
  f.AddScreen("Moving");
  TStringList lines;
  AddScreenDeclaration(f.Context, lines, fixed, "extern ");
  EXPECT_EQ(lines, TStringList{"extern   TCScreen                Fixed;"});
  EXPECT_EQ(AddObjectArrayHead("Buttons", "TButton", 1, "Moving", ";", olC, "extern "),
            "extern   TButton                * const code far Moving_Buttons[1];");
}

// The section either carries over the user's earlier handler text or is written afresh with an
// empty body for each used handler; it does not mix the two.
TEST(ScreenRecordsCPascal, HandlerSection) {
  // Stands outside both blocks because the generators are given its address, so it has to live
  // longer than each fixture.
  const TStringList names = {"Go", "Stop"};
  {
    TScreenFixture f({}, olC);
    f.Generator.SetUsedHandlerNames(&names);
    // Only blank lines follow the heading, which counts as no earlier code, so both handlers get
    // new empty bodies.
    const TStringList previous = {"// Event Handlers", "", "  "};  // nothing kept: C needs no marker
    f.Context.PreviousEventsText = &previous;
    TStringList lines;
    AddEventHandlersSection(f.Context, lines);
    EXPECT_EQ(lines, (TStringList{"// Event Handlers", "void Go() {", "", "}", "void Stop() {", "", "}"}));
    // The "x" before the heading is dropped, and everything from the heading on is copied as it
    // stands, with the blank line at the end. No body for Stop is added although it is among the
    // used names.
    const TStringList kept = {"x", "// Event Handlers", "void Go() { run(); }", ""};
    f.Context.PreviousEventsText = &kept;
    lines.clear();
    AddEventHandlersSection(f.Context, lines);
    EXPECT_EQ(lines, (TStringList{"// Event Handlers", "void Go() { run(); }", ""}));
  }
  {
    TScreenFixture f({}, olPascal);
    f.Generator.SetUsedHandlerNames(&names);
    // The two texts differ in the marker's delimiters: slashes for Pascal, apostrophes for BASIC.
    // A Pascal design accepts only its own form.
    const TStringList withMarker = {"//--------------------- User code ---------------------//", "// Event Handlers",
                                    "procedure Go();", "  begin", "  end;"};
    const TStringList basicMarker = {"'--------------------- User code ---------------------'", "// Event Handlers",
                                     "procedure Go();"};
    EXPECT_FALSE(LacksUserCodeMarker(withMarker, olPascal));
    EXPECT_TRUE(LacksUserCodeMarker(basicMarker, olPascal));
    // The marker is the BASIC one, so the text below its heading is not taken over and both
    // procedures are written anew with empty bodies.
    f.Context.PreviousEventsText = &basicMarker;
    TStringList lines;
    AddEventHandlersSection(f.Context, lines);
    EXPECT_EQ(lines, (TStringList{"// Event Handlers", "procedure Go();", "  begin", "", "  end;", "",
                                  "procedure Stop();", "  begin", "", "  end;", ""}));
    // With the Pascal marker the text is kept. The copy starts at the heading, so the marker line
    // itself is not part of the result.
    f.Context.PreviousEventsText = &withMarker;
    lines.clear();
    AddEventHandlersSection(f.Context, lines);
    EXPECT_EQ(lines, (TStringList{"// Event Handlers", "procedure Go();", "  begin", "  end;"}));
  }
}

// Declares a single object at a time and clears the list between calls, because the functions
// append to it. The last argument numbers the objects in the order in which they were added to the
// screen.
TEST(ScreenObjectDeclarationsCPascal, ObjectsAndCaptions) {
  {
    TScreenFixture f({}, olC);
    TFixtureScreen& s = f.AddScreen("Screen1");
    auto& ok = f.AddButton(s, "Button1");
    ok.SetCaption("OK");
    auto& label = f.Add<TLabelStandIn>(s, "Label1", true);
    label.SetCaption("a\"b");
    auto& radio = f.Add<TRadioButtonStandIn>(s, "Radio1");
    radio.SetCaption("On\r\nOff");
    auto& box = f.Add<TBoxStandIn>(s, "Box1");
    f.Generator.FillUsedObjectTypes();
    // The fonts are collected into the generator's own list, after the last object is there and
    // before the first declaration is written.
    f.Generator.CollectFonts(f.Generator.Fonts);
    TStringList lines;
    AddObjectDeclaration(f.Context, lines, ok, "Screen1", 0);
    // The C array has room for the text and its closing zero: "OK" takes 2 + 1 = 3.
    EXPECT_EQ(lines, (TStringList{"  TButton               Button1;", "char Button1_Caption[3] = \"OK\";", ""}));
    lines.clear();
    AddObjectDeclaration(f.Context, lines, label, "Screen1", 1);
    // Keeps size() - 3 below from wrapping round. The end is addressed from the back, so the
    // number of field lines in the initialiser does not matter here.
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "  TCLabel                 Label1 = ");
    EXPECT_EQ(lines[1], kNine + "{");
    EXPECT_EQ(lines[lines.size() - 3], kNine + "};");
    // The constant caption array holds the three characters and the zero.
    EXPECT_EQ(lines[lines.size() - 2], "const far char Label1_Caption[4] = \"a\\\"b\";");
    lines.clear();
    AddObjectDeclaration(f.Context, lines, radio, "Screen1", 2);
    // The line break stays in a radio button's caption and has its room.
    EXPECT_EQ(lines, (TStringList{"  TRadioButton          Radio1;", "char Radio1_Caption[8] = \"On\\r\\nOff\";", ""}));
    lines.clear();
    // An object without a caption gives one line only; the caption array and the blank line after
    // it are both absent.
    AddObjectDeclaration(f.Context, lines, box, "Screen1", 3);
    EXPECT_EQ(lines, TStringList{"  TBox                  Box1;"});
    lines.clear();
    // Lists the captions without their sizes, the constant one with "const far". The box has no
    // caption and does not appear, and no handlers were set, so the events part is only its
    // heading.
    AddCExternDeclarations(f.Context, lines);
    EXPECT_EQ(lines, (TStringList{"/////////////////////////", "// Events Code Declarations",
                                  "/////////////////////////", "", "/////////////////////////////////",
                                  "// Caption variables Declarations", "extern char Button1_Caption[];",
                                  "extern const far char Label1_Caption[];", "extern char Radio1_Caption[];",
                                  "/////////////////////////////////", ""}));
  }
  {
    TScreenFixture f({}, olPascal);
    TFixtureScreen& s = f.AddScreen("Screen1");
    auto& ok = f.AddButton(s, "Button1");
    ok.SetCaption("It's");
    auto& label = f.Add<TLabelStandIn>(s, "Label1", true);
    label.SetCaption("Hi");
    f.Generator.FillUsedObjectTypes();
    f.Generator.CollectFonts(f.Generator.Fonts);
    TStringList lines;
    AddObjectDeclaration(f.Context, lines, ok, "Screen1", 0);
    // Pascal counts the characters alone: "It's" is string[4], with no place for a zero. The
    // caption of a RAM object is declared without its text.
    EXPECT_EQ(lines, (TStringList{"var Button1 : TButton;", "    Button1_Caption : string[4];", ""}));
    lines.clear();
    AddObjectDeclaration(f.Context, lines, label, "Screen1", 1);
    ASSERT_GT(lines.size(), 3u);
    // In Pascal the constant caption comes before its object, whereas in C it follows the object's
    // initialiser.
    EXPECT_EQ(lines[0], "    const Label1_Caption : string[2] = 'Hi'; code; far;");
    EXPECT_EQ(lines[1], "    const Label1 : TCLabel = ");
    EXPECT_EQ(lines[lines.size() - 2], kNine + "); code; far;");
    lines.clear();
    // The extern lines belong to C; for Pascal the function must leave the list untouched.
    AddCExternDeclarations(f.Context, lines);
    EXPECT_TRUE(lines.empty());
  }
}

// The Pascal declarations part: forward lines, array lists, screen arrays,
// the working screen and "implementation".
TEST(ScreenObjectDeclarationsCPascal, PascalDeclarationsPart) {
  // One constant and one RAM screen, each with one button of its own kind, so that both screen
  // arrays, CScreens and DScreens, get exactly one entry.
  TScreenFixture f({}, olPascal);
  TFixtureScreen& fixed = f.AddScreen("Fixed", true);
  f.AddButton(fixed, "B1", true);
  TFixtureScreen& moving = f.AddScreen("Moving");
  f.AddButton(moving, "B2");
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  TStringList lines;
  AddObjectDeclarations(f.Context, lines);
  // Checked by index, not with Has: the forward line has to be the very first, ahead of anything
  // that could refer to the array.
  EXPECT_EQ(lines[0], "const Fixed_CButtons  : array[1] of ^TCButton; code; far; forward;");
  EXPECT_TRUE(Has(lines, "      const Fixed_CButtons  : array[1] of ^TCButton ="));
  EXPECT_TRUE(Has(lines, "const Moving_Buttons  : array[1] of ^TButton; code; far; forward;"));
  EXPECT_TRUE(Has(lines, kNine + "@B2                   "));
  // The head of DScreens ends in "=" and that of CScreens in "= ". Has compares whole lines, so
  // the trailing space matters.
  EXPECT_TRUE(Has(lines, "const DScreens : array[1] of ^TScreen ="));
  EXPECT_TRUE(Has(lines, "const CScreens : array[1] of ^TCScreen = "));
  EXPECT_TRUE(Has(lines, kNine + kNine + "@Fixed                //   FixedScreenID = 32768"));
  EXPECT_TRUE(Has(lines, kNine + "); code; far;"));
  // The position is kept because Has would only show that the line exists; here "implementation"
  // must follow it directly.
  const auto at = std::find(lines.begin(), lines.end(), "var CurrentOvScreen : TOvScreen;");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "implementation");
  // " as " is BASIC's way to give a type, so one occurrence means that a BASIC form slipped into
  // the Pascal text.
  for (const auto& l : lines) EXPECT_EQ(l.find(" as "), std::string::npos) << l;
}

// ---- the C declarations of a design, compiled ------------------------------------------

std::string RunAvrGcc(const std::string& source, const std::string& name) {
  // Compiles one C text and answers an empty string on success, otherwise the status, the
  // compiler's messages and the source, so that a failed comparison shows the whole case. The
  // process number in the folder's name keeps test programs that run at the same time apart.
  const auto dir = std::filesystem::temp_directory_path() / ("qb_c_decl_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / (name + ".c");
  // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
  // file before the compiler opens it.
  std::ofstream(file) << source;
  // The folder is removed below, so this copy is the one that can be looked at afterwards. The
  // variable only has to be set; its value is not read.
  if (std::getenv("QB_KEEP_C") != nullptr) std::ofstream("/tmp/g111_" + name + ".c") << source;
  // Compiles without linking, so the text needs no main. The -Werror option makes a call to an
  // undeclared function a failure, and the redirections put both output streams into the log.
  const std::string cmd = "avr-gcc -mmcu=atmega2560 -std=gnu11 -Werror=implicit-function-declaration -c " +
                          file.string() + " -o " + (dir / "out.o").string() + " > " + (dir / "log.txt").string() +
                          " 2>&1";
  const int rc = std::system(cmd.c_str());
  // The log has to be read before the folder that holds it is removed.
  std::ifstream log(dir / "log.txt");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  return rc == 0 ? std::string() : "exit " + std::to_string(rc) + "\n" + text + "\n---\n" + source;
}

// Puts a line end after the last line too, so texts joined one after another never run together on
// a line.
std::string Join(const TStringList& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Screens of both kinds with every kind of object and captions holding
// quotes, question marks, backslashes and line breaks: the objects header
// part (records, screen records, extern declarations) and the driver part
// (objects, arrays, InitializeObjects) compile. The screen record heads and
// the text-alignment types belong to the objects header's assembly and are
// written here by hand.
TEST(ScreenObjectDeclarationsC, DesignCompilesWithAvrGcc) {
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  // Without a constant screen the records CScreen and OvScreen are left out of the header, so the
  // design has to compile both with and without them.
  for (const bool withStatic : {false, true}) {
    SCOPED_TRACE(withStatic);
    TScreenFixture f({}, olC);
    const TStringList handlers = {"B1Click", "B2Press"};
    f.Generator.SetUsedHandlerNames(&handlers);
    TFixtureScreen& main = f.AddScreen("Main");
    auto& b1 = f.AddButton(main, "B1");
    // Each of these characters needs care in a C literal: a bare quote or line break would end it,
    // and a single backslash before "dir" would start an escape.
    b1.SetCaption("Say \"hi\"? C:\\dir 'x'\r\nnext");
    b1.SetOnClick("B1Click");
    auto& b2 = f.AddButton(main, "B2", true);
    b2.SetCaption("?\?=");  // a trigraph in the generated C
    b2.SetOnPress("B2Press");
    // A lone backslash left as it is would escape the closing quote of the generated literal. The
    // next label covers the opposite edge, a caption with no characters.
    f.Add<TLabelStandIn>(main, "L1", true).SetCaption("\\");
    f.Add<TLabelStandIn>(main, "L2").SetCaption("");
    f.Add<TBoxStandIn>(main, "Box1", true);
    f.Add<TBoxStandIn>(main, "Box2");
    f.Add<TLineStandIn>(main, "Line1");
    f.Add<TCheckBoxStandIn>(main, "Check1").SetCaption("A\"1");
    f.Add<TRadioButtonStandIn>(main, "Radio1").SetCaption("On\r\nOff");
    f.Add<TProgressBarStandIn>(main, "Bar1").SetCaption("?%");
    f.AddBlock(main, "Group1");
    // Adds a constant screen with objects and one with none, so the declarations of a constant
    // screen without any object array are compiled as well.
    if (withStatic) {
      TFixtureScreen& fixed = f.AddScreen("Fixed", true);
      f.AddButton(fixed, "B3", true).SetCaption("Fixed");
      f.Add<TBoxStandIn>(fixed, "Box3", true);
      f.AddScreen("Empty2", true);
    }
    f.Generator.FillUsedObjectTypes();
    f.Generator.CollectFonts(f.Generator.Fonts);
    ASSERT_TRUE(f.Dialogs.Shown.empty());

    // avr-gcc does not know the words "code" and "far", so they are defined as nothing. The screen
    // types are only announced here; their structs are completed further down, after the object
    // records, which may already point to them.
    std::string source =
        "#define code\n#define far\n"
        "typedef enum { _taLeft, _taCenter, _taRight } TTextAlign;\n"
        "typedef enum { _tavTop, _tavMiddle, _tavBottom } TTextAlignVertical;\n"
        "typedef struct Screen TScreen;\ntypedef const struct CScreen TCScreen;\n"
        "typedef struct OvScreen TOvScreen;\n";
    // Each font name gets a small array, enough for the objects' references to it to compile; the
    // glyphs do not matter here.
    for (size_t i = 0; i < f.Generator.Fonts.Count(); ++i)
      source += "const far char " + f.Generator.FontEntryName(i) + "[] = {0};\n";
    // The order is that of the C text: object records, then the screen records that point to them,
    // then the extern lines. Only the head of each screen record is written here, since
    // AddScreenRecordFields adds the fields and the closing "};".
    TStringList header;
    AddObjectRecordTypes(f.Context, "unsigned int", header);
    header.push_back("struct Screen {");
    AddScreenRecordFields(f.Context, f.Generator.UsedTypesDynamic, false, header);
    if (f.Generator.HasStaticScreens()) {
      header.push_back("struct  CScreen {");
      AddScreenRecordFields(f.Context, f.Generator.UsedTypesStatic, true, header);
      // OvScreen takes the whole UsedTypes set, where the two records before it take the dynamic
      // and the static set, and it uses the form that is not constant.
      header.push_back("struct OvScreen {");
      AddScreenRecordFields(f.Context, f.Generator.UsedTypes, false, header);
    }
    AddCExternDeclarations(f.Context, header);
    // The same function writes the extern lines here and the definitions for the driver below. As
    // both end up in one text, the compiler rejects an object whose two forms disagree in type.
    AddObjectDeclarations(f.Context, header, "extern ");
    TStringList driver;
    AddObjectDeclarations(f.Context, driver);
    AddInitializeObjects(f.Context, driver);
    // The bodies come at the very end, so any earlier use of a handler has to rest on a
    // declaration in the header part.
    for (const auto& h : handlers) driver.push_back("void " + h + "() {}");
    // A call to InitializeObjects by name: if the generator did not define it, the implicit
    // declaration would stop the compilation.
    driver.push_back("void Start(void) { InitializeObjects(); }");
    source += Join(header) + Join(driver);
    // Checked a second time because the declarations were generated after the first check and
    // could have raised a message of their own.
    ASSERT_TRUE(f.Dialogs.Shown.empty());
    EXPECT_EQ(RunAvrGcc(source, withStatic ? "with_static" : "dynamic"), "");
  }
}

}  // namespace
}  // namespace test_c_pascal_declarations
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_c_pascal_declarations {
namespace {

// The identifiers of a text that match the pattern.
std::set<std::string> Names(const TStringList& lines, const std::regex& pattern) {
  // Collects the first group of each match, so a pattern passed in must have one. The set drops
  // repeats and order: two texts are equal here if they mention the same names, however often and
  // wherever.
  std::set<std::string> names;
  for (const auto& l : lines)
    for (std::sregex_iterator i(l.begin(), l.end(), pattern), end; i != end; ++i) names.insert((*i)[1].str());
  return names;
}

// The three languages declare the same records, objects, screens, pointer
// arrays and captions for one design (the names, not the texts).
TEST(ScreenDeclarationsAllLanguages, SameNames) {
  // By language: element 0 holds the names of the record types, element 1 the names of the
  // declared objects, screens, arrays and captions.
  std::map<uint8_t, std::array<std::set<std::string>, 2>> found;
  for (const uint8_t language : {olBasic, olC, olPascal}) {
    // The language is fixed when the fixture is constructed, so the same design is built anew for
    // each of the three.
    TScreenFixture f({}, language);
    TFixtureScreen& main = f.AddScreen("Main");
    f.AddButton(main, "B1").SetCaption("a");
    f.AddButton(main, "B2", true).SetCaption("b");
    f.Add<TLabelStandIn>(main, "L1", true).SetCaption("c");
    f.Add<TCheckBoxStandIn>(main, "Check1").SetCaption("d");
    f.Add<TLineStandIn>(main, "Line1");
    TFixtureScreen& fixed = f.AddScreen("Fixed", true);
    f.Add<TBoxStandIn>(fixed, "Box1", true);
    f.Add<TProgressBarStandIn>(fixed, "Bar1").SetCaption("%");
    f.Generator.FillUsedObjectTypes();
    f.Generator.CollectFonts(f.Generator.Fonts);
    TStringList records, declarations;
    AddObjectRecordTypes(f.Context, CoordinateTypeName(language), records);
    AddObjectDeclarations(f.Context, declarations);
    // The record names: the BASIC head, the Pascal head, the C tail.
    found[language][0] = Names(records, std::regex(R"(^(?:structure |type |\} )(\w+)(?: = record|;)?$)"));
    // Matches a name of the design with an optional suffix, such as Check1_Caption or
    // Fixed_CBoxes, anywhere in a line. FixedScreenID does not match, because neither an
    // underscore nor a word boundary follows "Fixed".
    found[language][1] = Names(
        declarations, std::regex(R"(\b((?:Main|Fixed|B1|B2|L1|Check1|Line1|Box1|Bar1)(?:_[A-Za-z_]+)?)\b)"));
  }
  // BASIC serves as the reference; with C and Pascal each equal to it, they are equal to each
  // other.
  EXPECT_EQ(found[olC][0], found[olBasic][0]);
  EXPECT_EQ(found[olPascal][0], found[olBasic][0]);
  EXPECT_EQ(found[olC][1], found[olBasic][1]);
  EXPECT_EQ(found[olPascal][1], found[olBasic][1]);
  // Equal sets could also be equally empty. These two names and the count below make sure that the
  // patterns still find something.
  EXPECT_TRUE(found[olBasic][1].count("Fixed_CBoxes") == 1 && found[olBasic][1].count("Check1_Caption") == 1);
  // The label and the box exist only as constants, so TLabel and TBox are absent, while the
  // buttons bring both TButton and TCButton.
  EXPECT_EQ(found[olBasic][0].size(), 7u);  // TButton TCButton TCLabel TLine TCBox TCheckBox TProgressBar
}

}  // namespace
}  // namespace test_c_pascal_declarations
}  // namespace qb::generators::test
