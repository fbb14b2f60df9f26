// The declarations of the driver module: event routines, objects with their
// captions, pointer arrays, screen arrays, the board's code blocks, and the
// check of the names the generated program declares.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>

#include "designer/generators/gen_utils.h"
#include "designer/generators/object_declarations.h"
#include "designer/generators/object_initializers.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_object_declarations {
namespace {

// The generation's checks accept the design (shown empty), or refuse it
// with one dialog whose content holds the piece of text.
void ExpectChecked(TScreenFixture& f, const char* shown) {
  // A true result means acceptance, so the empty-text test doubles as the expected return value.
  // EXPECT instead of ASSERT lets the dialogs be compared even when the result is already wrong.
  EXPECT_EQ(f.Generator.CheckGenerationInputs(), *shown == 0);
  if (*shown == 0) {
    // Acceptance has to be silent: a single dialog of whatever kind fails the case, even when the
    // result was true.
    EXPECT_TRUE(f.Dialogs.Shown.empty());
    return;
  }
  // Exactly one dialog is wanted. The ASSERT is needed because the next lines index Shown[0]; on
  // failure it returns from this helper alone, and the calling test goes on with its next case.
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  // A substring search lets a case give just the telling part of a long message; the full content
  // is printed on a mismatch.
  EXPECT_NE(f.Dialogs.Shown[0].Content.find(shown), std::string::npos) << f.Dialogs.Shown[0].Content;
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("No code was generated."), std::string::npos);
}

using namespace qb::designer;

// Indentation of the brackets around a constant's value list.
const std::string kNine(9, ' ');

// The flag picks the form: true writes each header with "external" behind it, false writes the
// plain header. Both keep the order of the name list.
TEST(ScreenObjectDeclarations, EventRoutines) {
  TScreenFixture f;
  // The generator is given the address of this list, so it is a named local that outlives both
  // calls and not a temporary.
  const TStringList names = {"Button1Click", "Go"};
  f.Generator.SetUsedHandlerNames(&names);
  TStringList lines;
  // Both calls append to one list, so the comparison also shows that the second call leaves the
  // lines of the first alone.
  AddEventRoutineDeclarations(f.Context, lines, true);
  AddEventRoutineDeclarations(f.Context, lines, false);
  EXPECT_EQ(lines, (TStringList{"sub procedure Button1Click() external", "sub procedure Go() external",
                                "sub procedure Button1Click()", "sub procedure Go()"}));
}

// One object each: the declaration line, the caption variable or constant
// and its room, the blank line after a text widget.
TEST(ScreenObjectDeclarations, ObjectsAndCaptions) {
  TScreenFixture f;  // AVR
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& ok = f.AddButton(s, "Button1");
  ok.SetCaption("OK");
  auto& empty = f.AddButton(s, "Button2");
  // An empty button caption still gets room for one character, string[1], where "OK" gets
  // string[2].
  empty.SetCaption("");
  auto& label = f.Add<TLabelStandIn>(s, "Label1", true);
  // The constant form drops the line break: nine characters become the seven of "Hithere", and the
  // declared room shrinks with them to string[7].
  label.SetCaption("Hi\r\nthere");
  auto& box = f.Add<TBoxStandIn>(s, "Box1", true);
  auto& bar = f.Add<TProgressBarStandIn>(s, "Bar1");
  // An empty progress bar caption gets string[5], not the string[1] of an empty button caption.
  bar.SetCaption("");
  auto& radio = f.Add<TRadioButtonStandIn>(s, "Radio1");
  radio.SetCaption("On\r\nOff");
  auto& shortRoom = f.Add<TCheckBoxStandIn>(s, "Check1");
  shortRoom.SetCaption("Hello");
  // The room is the larger of caption length and MaxLength. Here 5 against 3 gives string[5]; for
  // Check2 below, 2 against 20 gives string[20].
  shortRoom.MaxLength = 3;
  auto& wide = f.Add<TCheckBoxStandIn>(s, "Check2");
  wide.SetCaption("Hi");
  wide.MaxLength = 20;
  f.AddBlock(s, "Group1");
  // A static widget is declared together with its value list, and a label's list names a font
  // entry. The used types and the fonts are therefore gathered before the first declaration is
  // written.
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);

  TStringList lines;
  AddObjectDeclaration(f.Context, lines, ok, "Screen1", 0);
  AddObjectDeclaration(f.Context, lines, empty, "Screen1", 1);
  EXPECT_EQ(lines, (TStringList{"dim Button1 as TButton", "    Button1_Caption as string[2]", "",
                                "dim Button2 as TButton", "    Button2_Caption as string[1]", ""}));
  lines.clear();
  AddObjectDeclaration(f.Context, lines, label, "Screen1", 2);
  // Guards the fixed indices 0 to 2 and the size() - 2 further down.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "    const Label1_Caption as string[7] = \"Hithere\" code far");
  EXPECT_EQ(lines[1], "    const Label1 as TCLabel = ");
  EXPECT_EQ(lines[2], kNine + "(");
  // The bracket is second to last because a widget with text closes with a blank line. Box1 below
  // has no text, so there the bracket is the last line itself.
  EXPECT_EQ(lines[lines.size() - 2], kNine + ") code far");
  EXPECT_EQ(lines.back(), "");
  lines.clear();
  AddObjectDeclaration(f.Context, lines, box, "Screen1", 3);
  EXPECT_EQ(lines[0], "    const Box1 as TCBox = ") << "no caption constant";
  EXPECT_EQ(lines.back(), kNine + ") code far") << "no blank line without text";
  lines.clear();
  // The casts give the braced list one element type, since the widgets are of different classes.
  // The last control is Group1, which was added after all the others.
  for (TCustomDiagramBlock* w : {static_cast<TCustomDiagramBlock*>(&bar), static_cast<TCustomDiagramBlock*>(&radio),
                                 static_cast<TCustomDiagramBlock*>(&shortRoom), static_cast<TCustomDiagramBlock*>(&wide),
                                 s.Controls(s.ControlCount() - 1)})
    AddObjectDeclaration(f.Context, lines, *w, "Screen1", 4);
  EXPECT_EQ(lines, (TStringList{"dim Bar1 as TProgressBar", "    Bar1_Caption as string[5]", "",
                                // the stored caption keeps its line break: room for all seven characters
                                "dim Radio1 as TRadioButton", "    Radio1_Caption as string[7]", "",
                                // a caption longer than its MaxLength gets room for the whole caption
                                "dim Check1 as TCheckBox", "    Check1_Caption as string[5]", "",
                                "dim Check2 as TCheckBox", "    Check2_Caption as string[20]", ""}))
      << "the group block gets nothing";

  // An ARM board: the caption constant with the near qualifier.
  TScreenFixture arm({"b", "ILI9341_8bit", "Default", "320x240", _arARM});
  TFixtureScreen& as = arm.AddScreen("S");
  auto& l2 = arm.Add<TLabelStandIn>(as, "L", true);
  l2.SetCaption("x");
  // Fonts are not collected for this fixture: the two lines compared below are the caption
  // constant and the closing bracket, and neither names a font.
  arm.Generator.FillUsedObjectTypes();
  lines.clear();
  AddObjectDeclaration(arm.Context, lines, l2, "S", 0);
  EXPECT_EQ(lines[0], "    const L_Caption as string[1] = \"x\" code");
  EXPECT_EQ(lines[lines.size() - 2], kNine + ") code");
}

// One pointer list holds the objects of one type on one screen. Asking for _otButton yields
// Button1 and Button2; the group block and the static Button3 are left out, the latter because
// static buttons have a list of their own.
TEST(ScreenObjectDeclarations, AddressLists) {
  TScreenFixture f;  // AVR
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddButton(s, "Button1");
  f.AddBlock(s, "Group1");
  f.AddButton(s, "Button2");
  f.AddButton(s, "Button3", true);
  f.Generator.FillUsedObjectTypes();
  // Establishes the state before the call. Without it, a flag that was false from the start would
  // let the loop after the call pass without proving anything.
  for (size_t i = 0; i < s.ControlCount(); ++i) ASSERT_TRUE(s.Controls(i)->DiagramFont);
  TStringList lines;
  AddObjectAddressList(f.Context, lines, s, _otButton);
  EXPECT_EQ(lines, (TStringList{"         (", "         @Button1,             ", "         @Button2              ",
                                "         ) code far"}));
  // The loop runs over all four controls, so the group block and the static button must have lost
  // the flag too, although neither appears in the list.
  for (size_t i = 0; i < s.ControlCount(); ++i)
    EXPECT_FALSE(s.Controls(i)->DiagramFont) << "every control stops using the screen's font";
  lines.clear();
  // A type without objects on the screen writes no line at all, not even the brackets.
  AddObjectAddressList(f.Context, lines, s, _otLabel);
  EXPECT_TRUE(lines.empty());

  TScreenFixture g({"b", "ILI9341_8bit", "Default", "320x240", _arPIC32});
  g.AddScreen("Main", true);
  // The dynamic screen stands between the two static ones, which shows that the kinds are numbered
  // apart: Main and About get 32768 and 32769 without a gap, and Edit gets 0 although it is the
  // second screen.
  g.AddScreen("Edit");
  g.AddScreen("About", true);
  lines.clear();
  AddScreenAddressList(g.Context, lines, true);
  EXPECT_EQ(lines, (TStringList{"         (", "                  @Main                 ,'   MainScreenID = 32768",
                                "                  @About                '   AboutScreenID = 32769",
                                "         ) code"}));
  lines.clear();
  // With false the list holds the dynamic screens. Edit is the single entry, right after the
  // opening bracket, so it has no comma.
  AddScreenAddressList(g.Context, lines, false);
  EXPECT_EQ(lines[1], "                  @Edit                 '   EditScreenID = 0");
}

// The whole declarations part of a design with a static and a dynamic
// screen and an empty one.
TEST(ScreenObjectDeclarations, DeclarationsPart) {
  // Each screen stands for one path: Fixed for constants, Main for RAM objects next to a block
  // without a type, and Empty for a screen with nothing to declare.
  TScreenFixture f;  // AVR
  TFixtureScreen& fixed = f.AddScreen("Fixed", true);
  TFixtureScreen& main = f.AddScreen("Main");
  f.AddScreen("Empty");
  f.AddButton(fixed, "Button1", true).SetCaption("A");
  f.AddBlock(main, "Group1");
  f.Add<TBoxStandIn>(main, "Box1");
  f.Add<TBoxStandIn>(main, "Box2");
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  TStringList lines;
  AddObjectDeclarations(f.Context, lines);
  // Index of the first line that equals the text exactly, or -1. Later checks are relative to such
  // an index, so they do not depend on how many lines a value list takes.
  auto at = [&](const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == text) return int(i);
    return -1;
  };
  // The pointer array is announced with "forward" ahead of its screen and defined after the
  // screen's objects. The count in brackets is already final here.
  EXPECT_EQ(lines[0], "const Fixed_CButtons as TCButtonPtr[1]  code far forward");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "const Fixed           as TCScreen =");
  const int head = at("      const Fixed_CButtons  as TCButtonPtr[1] =");
  // Stops the test when the line was not found: -1 cast to size_t would index far outside the
  // list.
  ASSERT_GT(head, 0);
  // From the array's header: +1 is the opening bracket, +2 the sole entry, +3 the closing bracket,
  // +4 a blank line. The next screen therefore starts at +5, which the check of main0 uses.
  EXPECT_EQ(lines[size_t(head) + 2], "         @Button1              ");
  EXPECT_EQ(lines[size_t(head) + 4], "");
  const int main0 = at("const Main_Boxes as TBoxPtr[2]  code far forward");
  EXPECT_EQ(main0, head + 5);
  EXPECT_EQ(lines[size_t(main0) + 1], "");
  EXPECT_EQ(lines[size_t(main0) + 2], "dim Main           as TScreen");
  // The boxes follow the screen directly, one line each, because they have no caption; Group1,
  // which precedes them on the screen, leaves no line.
  EXPECT_EQ(lines[size_t(main0) + 3], "dim Box1 as TBox");
  EXPECT_EQ(lines[size_t(main0) + 4], "dim Box2 as TBox");
  EXPECT_EQ(lines[size_t(main0) + 5], "      const Main_Boxes  as TBoxPtr[2] =");
  // A screen without objects: a blank line, its declaration, a blank line.
  const int empty = at("dim Empty           as TScreen");
  // Two blank lines meet here: the nearer one belongs to the empty screen, the one before it
  // closes Main's pointer array.
  EXPECT_EQ(lines[size_t(empty) - 1], "");
  EXPECT_EQ(lines[size_t(empty) - 2], "");
  EXPECT_EQ(lines[size_t(empty) + 1], "");
  // Then the touch panel's initialisation, which has tests of its own.
  const TStringList tail(lines.begin() + empty + 2, std::find(lines.begin(), lines.end(), "implements") + 2);
  // The slice begins two lines after the empty screen's declaration, past its blank line, and ends
  // with the line after "implements". Dynamic screens are listed before static ones although Fixed
  // was added first, and each list numbers from its own base.
  EXPECT_EQ(tail, (TStringList{"const DScreens as TScreenPtr[2] = ", "         (",
                               "                  @Main                 ,'   MainScreenID = 0",
                               "                  @Empty                '   EmptyScreenID = 1", "         ) code far",
                               "const CScreens as TCScreenPtr[1] = ", "         (",
                               "                  @Fixed                '   FixedScreenID = 32768",
                               "         ) code far", "", "dim CurrentOvScreen as TOvScreen", "implements", ""}));

  // Dynamic screens only: no screen arrays, no working copy.
  TScreenFixture d;
  d.AddScreen("One");
  d.Generator.FillUsedObjectTypes();
  lines.clear();
  AddObjectDeclarations(d.Context, lines);
  // Just the opening lines are compared, because the touch panel code follows them.
  EXPECT_EQ(TStringList(lines.begin(), lines.begin() + 5),
            (TStringList{"", "dim One           as TScreen", "", "implements", ""}));
  EXPECT_EQ(lines[6], "sub procedure InitializeTouchPanel() ' static");
  // Static screens only: CScreens without DScreens.
  TScreenFixture c;
  c.AddScreen("One", true);
  c.Generator.FillUsedObjectTypes();
  lines.clear();
  AddObjectDeclarations(c.Context, lines);
  // The whole output is searched, so a reference to the dynamic list further down would be found
  // as well.
  for (const auto& l : lines) EXPECT_EQ(l.find("DScreens"), std::string::npos);
  // The working copy is declared for static screens even when no dynamic screen exists, and it is
  // the last line before "implements".
  EXPECT_EQ(*(std::find(lines.begin(), lines.end(), "implements") - 1), "dim CurrentOvScreen as TOvScreen");
}

TEST(ScreenObjectDeclarations, BoardCodeBlocks) {
  TScreenFixture f;
  TBoard& b = f.Board();
  // The placeholder is written in lower case here and in upper case in the read code below; both
  // must be replaced by the resource file's name.
  b.ExtMem.DeclarationCode = {"dim f as string[12]", "const name = \"%file_name\""};
  b.ExtMem.ReadCode = {"sub function TFT_Get_Data() as ^byte", "  ' %FILE_NAME", "end sub"};
  b.ExtMem.InitialisationCode = {"sub procedure Init_Ext_Mem()", "end sub"};
  b.McuInit = {"sub procedure Init_MCU()", "end sub"};
  // The factory returns the general configuration type. The cast reaches the class that holds
  // AdcInitCode.
  auto touch = std::dynamic_pointer_cast<TTP_Default_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpDefault));
  touch->AdcInitCode = {"sub procedure Init_ADC()", "end sub"};
  b.TouchConfig = touch;
  TStringList lines;
  // Resources in code: no external-memory block.
  AddExtMemInterface(f.Context, lines);
  AddExtMemGetData(f.Context, lines);
  AddExtMemInit(f.Context, lines);
  // All three code lists are filled, so the empty result comes from ResourcesAsCode alone.
  EXPECT_TRUE(lines.empty());
  b.ExtMem.ResourcesAsCode = false;
  // This name replaces the placeholder in the declaration as well as in the comment of the read
  // code.
  f.Generator.BinaryResourceFile = "DEMO.RES";
  AddExtMemInterface(f.Context, lines);
  AddExtMemGetData(f.Context, lines);
  AddExtMemInit(f.Context, lines);
  AddTouchADCInitCode(f.Context, lines);
  AddMcuInitCode(f.Context, lines);
  // Fixes the blank lines as well as the text. Two stand in a row between the interface block and
  // the read code, one before each later block.
  EXPECT_EQ(lines, (TStringList{"' Extern memory interface", "dim f as string[12]", "const name = \"DEMO.RES\"",
                                "' End of extern memory interface", "", "", "sub function TFT_Get_Data() as ^byte",
                                "  ' DEMO.RES", "end sub", "", "sub procedure Init_Ext_Mem()", "end sub", "",
                                "sub procedure Init_ADC()", "end sub", "", "sub procedure Init_MCU()", "end sub"}));
  // Without touch, or without lines, nothing.
  f.Project.TouchPanelEnabled = false;
  // The touch configuration keeps its ADC lines, so the disabled panel alone has to silence that
  // block; the MCU block is silenced by its empty list.
  b.McuInit.clear();
  lines.clear();
  AddTouchADCInitCode(f.Context, lines);
  AddMcuInitCode(f.Context, lines);
  EXPECT_TRUE(lines.empty());
}

// Names the generated program declares: BASIC identifiers only, none the
// device's definition unit declares.
TEST(ScreenObjectDeclarations, NamesTheProgramCannotTake) {
  EXPECT_TRUE(IsBasicIdentifier("_Button1"));
  // In order: nothing at all, a leading digit, a space, a byte outside ASCII, and a hyphen.
  for (const char* bad : {"", "1st", "My Button", "Knopf\xE4", "a-b"}) EXPECT_FALSE(IsBasicIdentifier(bad)) << bad;
  // Names come back in upper case and in the order of the unit. The module's name and the line
  // commented out with an apostrophe are skipped, "dim X, y" gives two names, and an indented
  // "dim" counts like others.
  EXPECT_EQ(DefinitionUnitNames("module ATmega1\r\n' dim NotThis as byte\r\nconst TRUE = 255\r\n"
                                "dim R0 as byte absolute 0x0000 rx volatile\r\ndim X, y as word\r\n"
                                "  dim PINA7_bit as sbit at PINA.7\r\nsub procedure Delay_1ms()\r\nend."),
            (std::vector<std::string>{"TRUE", "R0", "X", "Y", "PINA7_BIT", "DELAY_1MS"}));

  const auto folder = qb::test::ScratchFolder("defs");
  // The unit sits in a Defs folder and carries the device's name. Its one name, PORTB, is what the
  // "portb" and "PORTB" cases collide with, whatever their letter case.
  qb::test::WriteAll(folder / "Defs" / "ATmega2560.qbas", "module ATmega2560\r\ndim PORTB as byte absolute 0x25\r\n");
  struct Case {
    const char* Screen;
    const char* Widget;
    const char* Handler;
    const char* Shown;  // a piece of the dialog's content; empty: accepted
  } cases[] = {
      {"Main", "Button1", "", ""},
      {"Main Screen", "Button1", "", "The screen \"Main Screen\" is named \"Main Screen\", which is no BASIC identifier"},
      {"Main", "2nd", "", "Main.2nd is named \"2nd\", which is no BASIC identifier"},
      {"Main", "portb", "", "Main.portb is named \"portb\", which the device's definition unit \"ATmega2560.qbas\" "
                            "declares already"},
      {"Main", "Next", "", "Main.Next is named \"Next\", which is a reserved word of the generated program"},
      {"Main", "TBox", "", "Main.TBox is named \"TBox\", which is a reserved word"},
      {"Main", "Button1", "on click", "The click handler of Main.Button1 is named \"on click\""},
      {"Main", "Button1", "PORTB", "The click handler of Main.Button1 is named \"PORTB\", which the device's"},
  };
  // Every case gets a fixture of its own, so dialogs and names from one cannot reach the next.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.Screen) + " " + k.Widget + " " + k.Handler);
    // The last argument is the folder that holds Defs; the slash is added here because string()
    // gives the path without one.
    TScreenFixture f({}, olBasic, nullptr, (folder.string() + "/"));
    TFixtureScreen& s = f.AddScreen(k.Screen);
    f.AddButton(s, k.Widget).SetOnClick(k.Handler);
    // The block's name holds a space and would be refused for a widget. The accepted first case
    // shows that blocks without a type are passed over.
    f.AddBlock(s, "not checked");
    f.Generator.FillUsedObjectTypes();
    ExpectChecked(f, k.Shown);
  }

  // A name the program would declare twice: widgets of two screens, a
  // widget and a screen, or a handler and a widget (letter case does not
  // tell them apart).
  struct Clash {
    const char* Second;  // the second screen's name
    const char* Widget;  // its button's name
    const char* Handler;  // that button's click handler
    const char* Shown;
  } clashes[] = {
      {"Other", "Button2", "Go", ""},
      {"Other", "BUTTON1", "", "Other.BUTTON1 has the name of Main.Button1"},
      {"Other", "main", "", "Other.main has the name of the screen \"Main\""},
      {"Button1", "Button2", "", "the screen \"Button1\" has the name of Main.Button1"},
      {"Other", "Button2", "button1", "The handler \"button1\" of Other.Button2 has the name of Main.Button1"},
  };
  for (const Clash& k : clashes) {
    SCOPED_TRACE(std::string(k.Second) + " " + k.Widget + " " + k.Handler);
    TScreenFixture f;
    // The first screen is the same in each case; what clashes with it comes second. The message
    // names the later declaration first, then the earlier one it repeats.
    f.AddButton(f.AddScreen("Main"), "Button1");
    f.AddButton(f.AddScreen(k.Second), k.Widget).SetOnClick(k.Handler);
    f.Generator.FillUsedObjectTypes();
    ExpectChecked(f, k.Shown);
  }
}

// A position, size or display size the generated program cannot hold is
// named with its widget and property, and nothing is generated.
TEST(ScreenObjectDeclarations, ValuesTheProgramCannotHold) {
  struct Case {
    const char* Size;  // the board's display size
    const char* Property;
    // A double, as the designer's own coordinates are, so that values such as 1e30 can be tried at
    // all.
    double Value;
    const char* Shown;  // a piece of the dialog's content; empty: accepted
  } cases[] = {
      {"320x240", "Height", 40, ""},
      {"320x240", "Height", 99999999, "Main.Button1: Height 99999999 is outside 0 to 65535, the range of a word"},
      {"320x240", "Width", 1e30, "Main.Button1: Width 1E30 is outside 0 to 65535"},
      {"320x240", "Left", -3, "Main.Button1: Left -3 is outside 0 to 65535"},
      {"200x160", "Top", 300, "Main.Button1: Top 300 is outside 0 to 255, the range of a byte"},
      {"99999x99999", "Top", 0, "the display size '99999x99999': a display of 99999 x 99999 pixels cannot be started"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.Size) + " " + k.Property);
    TBoardSpec spec;
    // The display size decides the range: 200x160 limits Top to a byte and refuses 300, while
    // 320x240 takes a word. In the last case the size itself is refused although Top 0 is fine.
    spec.Size = k.Size;
    TScreenFixture f(spec);
    auto& button = f.AddButton(f.AddScreen("Main"), "Button1");
    // All four start within range, so a refusal can come just from the one property that is
    // overwritten next.
    button.Left = 10, button.Top = 10, button.Width = 100, button.Height = 40;
    // A std::string makes the comparisons below compare text and not pointers. The conditional
    // expression yields the chosen member itself, which is why it can be assigned to; a name other
    // than Left, Top or Width ends at Height.
    const std::string property = k.Property;
    (property == "Left" ? button.Left : property == "Top" ? button.Top : property == "Width" ? button.Width
                                                                                            : button.Height) = k.Value;
    f.Generator.FillUsedObjectTypes();
    ExpectChecked(f, k.Shown);
  }
}

// A value of a widget that its record keeps in a byte or a word is named
// with its widget, its field and the range when it does not fit; the
// largest that fits is taken.
TEST(ScreenObjectDeclarations, RecordValuesTheProgramCannotHold) {
  struct Case {
    const char* What;
    // Adds the widget under test, named "W", and sets the one field of the case, since each kind
    // keeps its fields in a class of its own.
    std::function<void(TScreenFixture&, TatDiagram&)> Add;
    const char* Shown;  // empty: accepted
  } cases[] = {
      {"pen 255", [](TScreenFixture& f, TatDiagram& s) { f.Add<TBoxStandIn>(s, "W").Pen.Width = 255; }, ""},
      {"pen 256", [](TScreenFixture& f, TatDiagram& s) { f.Add<TBoxStandIn>(s, "W").Pen.Width = 256; },
       "Main.W: Pen_Width 256 is outside 0 to 255, the range of a byte"},
      {"corner", [](TScreenFixture& f, TatDiagram& s) { f.Add<TRoundBoxStandIn>(s, "W").CornerRadius = 300; },
       "Main.W: Corner_Radius 300 is outside 0 to 255"},
      {"ratio", [](TScreenFixture& f, TatDiagram& s) { f.Add<TPictureStandIn>(s, "W").PictureRatio = 256; },
       "Main.W: Picture_Ratio 256 is outside 0 to 255"},
      {"progress 65535", [](TScreenFixture& f, TatDiagram& s) { f.Add<TProgressBarStandIn>(s, "W").MaxPos = 65535; },
       ""},
      {"progress 65536", [](TScreenFixture& f, TatDiagram& s) { f.Add<TProgressBarStandIn>(s, "W").MaxPos = 65536; },
       "Main.W: Max 65536 is outside 0 to 65535, the range of a word"},
      {"position", [](TScreenFixture& f, TatDiagram& s) { f.Add<TProgressBarStandIn>(s, "W").Position = -1; },
       "Main.W: Position -1 is outside 0 to 65535"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    TScreenFixture f;
    TFixtureScreen& s = f.AddScreen("Main");
    k.Add(f, s);
    // The widget just added is the sole control of the screen, so index 0 reaches it without
    // knowing its class.
    TCustomDiagramBlock& w = *s.Controls(0);
    // The geometry is well within range, which leaves the record field as the one thing to refuse.
    w.Left = 10, w.Top = 10, w.Width = 40, w.Height = 20;
    f.Generator.FillUsedObjectTypes();
    ExpectChecked(f, k.Shown);
  }
}

}  // namespace
}  // namespace test_object_declarations
}  // namespace qb::generators::test
