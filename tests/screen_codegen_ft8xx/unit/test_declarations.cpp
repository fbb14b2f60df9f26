// The initialisers, the objects module's declarations with its ".inc", the
// driver's screen declarations and InitObjects.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/ft8xx/init_values.h"
#include "designer/widgets/dgr_button.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {
namespace test_declarations {
namespace {

using namespace qb::generators::ft8xx;
using qb::test::ReadAll;
using qb::test::WriteAll;

// Matches a complete line, blanks included. A search for "dim B1 as TButton" therefore doesn't
// find the same text with a blank after it, and several expected strings below end in blanks on
// purpose.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// Puts the lines into one text for failure messages, so that a missed line can be compared with
// what was generated.
std::string Joined(const TStringList& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

// Adds a button to the screen and returns a reference to it. The screen takes over the object
// through the unique_ptr, so the reference is good only as long as the screen keeps the control.
qb::widgets::TDgrButton& Button(TatDiagram& screen, const std::string& name, const std::string& caption,
                                bool isStatic) {
  // The cast is valid because AddControl hands back the control just passed in, which was created
  // as a TDgrButton on this same line.
  auto& b = static_cast<qb::widgets::TDgrButton&>(screen.AddControl(std::make_unique<qb::widgets::TDgrButton>()));
  b.Name = name;
  // Decides how the button is declared later: a static one becomes a "const ... as TCButton" with
  // its values in the record, the other a "dim ... as TButton" filled in by InitObjects.
  b.SetStatic(isStatic);
  // The caption is set through the text interface, and the query result is used without a test, so
  // the button type has to offer that interface.
  query<IOvTextProperty>(&b)->SetCaption(caption);
  return b;
}

// Both sides are strings, so text helpers and RoundEven share one table. Percent255 cuts off the
// fraction: 50 percent of 255 is 127.5 and gives 127. RoundEven takes a tie to the even neighbour,
// so 2.5 gives 2 and 3.5 gives 4.
TEST(Ft8xxInitValues, SoundsOpacityAndVolume) {
  struct Case {
    std::string Got, Want;
  };
  // The characters # and * can't be part of a name, so they become HASH and STAR; "C#5" becomes
  // C_HASH_5. Action names are case-sensitive: "Stop" is recognised, while "stop" falls through to
  // PNRA_SNDACT_NONE.
  const Case cases[] = {
      {Percent255(100), "255"},
      {Percent255(0), "0"},
      {Percent255(50), "127"},
      {SoundEffect("FT800", "DTMF_#"), "_FT800_SOUND_DTMF_HASH"},
      {SoundEffect("FT800", "DTMF_*"), "_FT800_SOUND_DTMF_STAR"},
      {SoundEffect("FT810", ""), "0"},
      {SoundPitch("FT800", "C#5"), "_FT800_SOUND_PITCH_C_HASH_5"},
      {SoundPitch("FT800", ""), "0"},
      {SoundAction("Play"), "PNRA_SNDACT_PLAY"},
      {SoundAction("Start"), "PNRA_SNDACT_PLAY"},
      {SoundAction("Stop"), "PNRA_SNDACT_STOP"},
      {SoundAction("stop"), "PNRA_SNDACT_NONE"},
      {std::to_string(RoundEven(2.5)), "2"},
      {std::to_string(RoundEven(3.5)), "4"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want);
}

// Runs the same button through a RAM screen and a constant screen. Only the owner line differs;
// the caption and the events must come out alike.
TEST(Ft8xxInitializers, RamButtonAssignments) {
  for (bool constantScreen : {false, true}) {
    SCOPED_TRACE(constantScreen);
    TFt8xxFixture f;
    // A RAM button on a RAM screen, and on the first constant screen.
    auto& main = f.AddScreen("Main", constantScreen);
    // The button itself is in RAM in both passes, which is why it needs assignments at run time
    // even when its screen is constant.
    auto& b1 = Button(main, "B1", "Press me", false);
    auto* events = query<IOvEventsProperty>(&b1);
    events->SetOnUp("B1OnUp");
    events->SetSoundUp("Play");
    events->SetVolumeUp(100);
    events->SetToneUp("DTMF_#");
    // Comes after the last object is added and before the first generating call, an order that
    // each generating test in this file keeps.
    f.Generator.FillUsedObjectTypes();
    TStringList lines;
    f.Generator.AddInitObjectsRoutine(lines);
    // rfind with position 0 is a prefix test. The dot in "  B1." leaves out B1_Caption and
    // B1_OnUp, so this finds the first assignment to the button's own fields.
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("  B1.", 0) == 0; });
    ASSERT_NE(at, lines.end()) << Joined(lines);
    if (constantScreen) {
      // A constant screen is known by number: its index with the top bit of the word set. Main is
      // the first one, so 0x8000 + 0 = 32768.
      EXPECT_EQ(*at, "  B1.OwnerScreenID = 32768") << Joined(lines);
      EXPECT_EQ(*(at + 1), "  B1.Order         = 0");
    } else {
      // A RAM screen is known by its address instead, so the field is a pointer and has another
      // name.
      EXPECT_EQ(*at, "  B1.OwnerScreen   = @Main") << Joined(lines);
      EXPECT_EQ(*(at + 1), "  B1.Order         = 0");
    }
    const auto caption = std::find(lines.begin(), lines.end(), "  B1_Caption       = \"Press me\"");
    ASSERT_NE(caption, lines.end()) << Joined(lines);
    // The text is assigned first and the pointer to it directly after. The two lines are checked
    // as neighbours to fix that order.
    EXPECT_EQ(*(caption + 1), "  B1.Caption       = @B1_Caption");
    EXPECT_TRUE(Has(lines, "  B1_OnUp.Action       = @B1OnUp")) << Joined(lines);
    // The volume of 100 percent set above, scaled to the chip's full 255.
    EXPECT_TRUE(Has(lines, "  B1_OnUp.Sound.Volume = 255"));
    EXPECT_TRUE(Has(lines, "  B1_OnUp.Sound.Effect = _FT800_SOUND_DTMF_HASH"));
    // The event has a record of its own, B1_OnUp, and the button holds its address. An event that
    // isn't used gets 0 instead, as OnDown does in the next check.
    EXPECT_TRUE(Has(lines, "  B1.OnUp          = @B1_OnUp"));
    EXPECT_TRUE(Has(lines, "  B1.OnDown        = 0"));
    EXPECT_EQ(lines.back(), "end sub");
  }
}

// Covers values that need no resources: the screen's record and a text in a font of the chip.
// FT812 is chosen because its colours are written with 24 bits.
TEST(Ft8xxInitializers, ScreenRecordsAndFonts) {
  TFt8xxFixture f({"FT812"});
  auto& main = f.AddScreen("Main", true);
  main.Color = 0xFFFFFF;
  auto& rom = f.AddText(main, "T1", 42, "Roboto", 24);
  // Makes the generator look for a font in the chip's ROM, so this test needs no font file and
  // raises no message.
  rom.SystemFont = true;
  f.Generator.FillUsedObjectTypes();
  TStringList screen, object;
  f.Generator.AddScreenRecordInitializer(screen, &main, true);
  // Guards the fixed indexes 0 to 2 used below.
  ASSERT_GE(screen.size(), 3u);
  EXPECT_EQ(screen[0], "  ' Main: Init block start");
  // The value column is 16 wide: "Main_" and "CEveTexts" make only 14.
  EXPECT_EQ(screen[1], "  0xFFFFFF,        ' Main.Color") << "24 bits on FT812";
  EXPECT_EQ(screen[2], "  480,             ' Main.Width");
  // This entry fills the column exactly: "@", "Main_", "CEveTexts" and the comma are 1 + 5 + 9 + 1
  // = 16 characters, leaving a single blank before the comment.
  EXPECT_TRUE(Has(screen, "  @Main_CEveTexts, ' Main.CEveTexts")) << Joined(screen);
  EXPECT_EQ(screen.back(), "  0                ' Main.OnPress") << "the last element loses its comma";
  f.Generator.AddObjectInitializer(object, "Main", true, 0, rom);
  // For a ROM font, name and handle hold the same number, 31. As it is at least 16, the test
  // written by AddObjectFont chooses the FontSystem call, which doesn't use Source; that field
  // gets -1.
  EXPECT_TRUE(Has(object, "  31,              ' T1.FontName")) << Joined(object);
  EXPECT_TRUE(Has(object, "  31,              ' T1.FontHandle"));
  EXPECT_TRUE(Has(object, "  -1,              ' T1.Source"));
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
}

// The records are initialised by position, so a value that can't be worked out must still be
// written. Leaving it out would move each later value into the wrong field. Instead a neutral
// value is written and a message shown.
TEST(Ft8xxInitializers, RecordsKeepTheirFieldCount) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main", true);
  auto& text = f.AddText(main, "T1", 42, "Tahoma", 10);
  // The file exists, but its first bytes are neither those of a BMP nor of a JPEG. The hex escape
  // ends at "P", which is no hex digit, so the content is four bytes.
  qb::test::WriteAll(f.Folder / "pic.png", "\x89PNG");
  auto& image = f.AddImage(main, "I1", f.Folder / "pic.png", 4, 4);
  f.Generator.FillUsedObjectTypes();
  // No resources command ran: the custom font has no place in graphics RAM.
  TStringList lines;
  f.Generator.AddObjectInitializer(lines, "Main", true, 0, text);
  f.Generator.AddObjectInitializer(lines, "Main", true, 1, image);
  // A custom font without a place in graphics RAM gets handle 0 and source -1, and the record goes
  // on.
  EXPECT_TRUE(Has(lines, "  0,               ' T1.FontHandle")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "  -1,              ' T1.Source"));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("' I1.Picture_Ratio") != std::string::npos; }));
  // One message for the font and one for the picture. The exact count also shows that neither
  // problem is reported twice.
  ASSERT_EQ(f.Dialogs.Shown.size(), 2u) << f.Shown();
  EXPECT_NE(f.Shown().find("The custom font of T1 has no place in graphics RAM"), std::string::npos);
  EXPECT_NE(f.Shown().find("pic.png of I1 is neither a BMP nor a JPEG file"), std::string::npos);
}

// Checks the order the BASIC program needs. The screen's record holds the address of its button
// table, and the table holds the addresses of the buttons, so the table is first announced with
// "forward", then the screen is written, and the full table is given on its own.
TEST(Ft8xxDeclarations, ConstantScreenWithTwoButtons) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main", true);
  Button(main, "B1", "One", true);
  Button(main, "B2", "Two", true);
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateObjects();
  ASSERT_NE(module, nullptr) << f.Shown();
  const TStringList& m = *module;
  // The count is padded to three digits, so two buttons give [002]. The ending "forward" tells
  // this line from the full definition, searched for below by its ending " = (".
  const auto forward = std::find(m.begin(), m.end(), "const Main_CButtons as TCButtonPtr[002] code far forward");
  ASSERT_NE(forward, m.end()) << Joined(m);
  EXPECT_EQ(*(forward - 1), "");
  EXPECT_EQ(*(forward + 1), "const Main as  TCScreen = (");
  // Three characters and the closing zero make char[4].
  EXPECT_TRUE(Has(m, "const B1_Caption as char[4] = \"One\" code far"));
  EXPECT_TRUE(Has(m, "const B1 as TCButton  = ("));
  const auto full = std::find(m.begin(), m.end(), "const Main_CButtons as TCButtonPtr[002] = (");
  ASSERT_NE(full, m.end());
  // Values are padded to one width, and the last has a blank where the others have a comma, so the
  // closing bracket follows a complete list.
  EXPECT_EQ(*(full + 1), "  @B1,                  ");
  EXPECT_EQ(*(full + 2), "  @B2                   ");
  EXPECT_EQ(*(full + 3), ") code far");
  EXPECT_TRUE(Has(m, "const DrawHandlerTable as TPointer[44] = ("));
  // A fixed index, so a line added to or taken from the module's header moves the include and
  // fails here.
  EXPECT_EQ(m[6], "#I Demo_driver.inc");
  // GenerateObjects returns the module's lines but writes the ".inc" to the folder itself, so the
  // declarations for other modules are read back from disk.
  const std::string inc = ReadAll(f.Folder / "Demo_objects.inc");
  // Each string is searched for on its own, so their order isn't checked. The Windows line ends
  // and the uneven blanks before "external" are part of the expected text. B1 is a const in the
  // module but is announced here with "dim".
  for (const char* line : {"const Main_CButtons as TCButtonPtr[002] code far external \r\n",
                           "const Main as  TCScreen external\r\n", "const B1_Caption as char[4] code far  external\r\n",
                           "dim B1 as TCButton external\r\n", "dim CurrentOvScreen as TOvScreen external \r\n",
                           "dim CurrentScreenID as word external \r\n",
                           "const DrawHandlerTable as TPointer[44] external\r\n"})
    EXPECT_NE(inc.find(line), std::string::npos) << line << "\n" << inc;
}

// The counterpart without a constant screen: objects are plain variables, and the current screen
// is kept as a pointer, not as a number.
TEST(Ft8xxDeclarations, RamObjectsAndDriverDeclarations) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main");
  Button(main, "B1", "Seven 7", false);
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateObjects();
  ASSERT_NE(module, nullptr);
  // "Seven 7" has seven characters and takes char[8]. The three blanks after "dim" and the blank
  // at the end are part of the line.
  EXPECT_TRUE(Has(*module, "dim   B1_Caption as char[8] ")) << Joined(*module);
  EXPECT_TRUE(Has(*module, "dim B1 as TButton"));
  EXPECT_TRUE(Has(*module, "dim   Main as  TScreen"));
  EXPECT_NE(ReadAll(f.Folder / "Demo_objects.inc").find("dim CurrentScreen as TScreenPtr  external \r\n"),
            std::string::npos);
  TStringList driver;
  // False asks for the definitions in the driver itself; true, used in the next test, asks for the
  // external forms.
  f.Generator.AddScreenDeclarations(driver, false);
  EXPECT_EQ(driver[0], "dim CurrentScreen as TScreenPtr");
  // With RAM screens alone, DrawScreen takes the screen's address. Once a constant screen exists
  // it takes a number, as the next test shows.
  EXPECT_TRUE(Has(driver, "sub procedure DrawScreen(dim aScreen as TScreenPtr)"));
  EXPECT_TRUE(Has(driver, "sub procedure DrawButton(dim AButton as TButtonPtr)"));
  EXPECT_TRUE(Has(driver, "sub procedure ProcessPNRAStack()"));
}

// The two kinds of screens are numbered separately, each from 0, and constant ones get 0x8000
// added. Main, Setup and Info therefore become 32768, 0 and 32769, and each number without its top
// bit is the index into CScreens or DScreens.
TEST(Ft8xxDeclarations, DriverTablesWithBothKindsOfScreens) {
  TFt8xxFixture f;
  f.AddScreen("Main", true);
  f.AddScreen("Setup");
  f.AddScreen("Info", true);
  // The screens are kept in the order they were added, so index 1 is Setup, the only one in RAM.
  auto& setup = *f.Screens[1];
  f.AddWidget(setup, "Spinner1", 34);
  f.Generator.FillUsedObjectTypes();
  TStringList d, e;
  f.Generator.AddScreenDeclarations(d, false);
  f.Generator.AddScreenDeclarations(e, true);
  EXPECT_EQ(d[0], "const MainScreenID  as word = 32768");
  EXPECT_EQ(d[1], "const SetupScreenID as word = 0");
  EXPECT_EQ(d[2], "const InfoScreenID  as word = 32769");
  EXPECT_TRUE(Has(d, "const DScreens as TScreenPtr[1] = (")) << Joined(d);
  // The only entry, and so the last: it has no comma.
  EXPECT_TRUE(Has(d, "  @Setup           ' SetupScreenID = 0"));
  EXPECT_TRUE(Has(d, "const CScreens as  TCScreenPtr[2] = ("));
  EXPECT_TRUE(Has(d, "  @Main,           ' MainScreenID = 32768"));
  EXPECT_TRUE(Has(d, "  @Info            ' InfoScreenID = 32769"));
  // This table counts both kinds of screens together: one in RAM and two constant ones.
  EXPECT_TRUE(Has(d, "dim ScreensEveAnimationTable as TBytePtr[3]"));
  EXPECT_TRUE(Has(d, "sub function  DrawEveSpinner(dim AEveSpinner as TEveSpinnerPtr) as byte"));
  EXPECT_TRUE(Has(e, "const CScreens as TCScreenPtr[2] code far external"));
  // A word can stand for both kinds of screens, since its top bit tells them apart; one typed
  // pointer could not.
  EXPECT_TRUE(Has(e, "sub procedure DrawScreen(dim aScreenID as word) external"));
}

TEST(Ft8xxDeclarations, LongCaptionsAndOddSounds) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main");
  // 300 letters and a double quote are 301 characters; with the closing zero this gives the
  // char[302] expected below.
  auto& b = Button(main, "B1", std::string(300, 'x') + "\"", false);
  query<IOvEventsProperty>(&b)->SetToneDown("DTMF_?");
  query<IOvEventsProperty>(&b)->SetSoundDown("Play");
  query<IOvOpacityProperty>(&b)->SetOpacity(255);
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateObjects();
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(Has(*module, "dim   B1_Caption as char[302] "));
  TStringList lines;
  f.Generator.AddInitObjectsRoutine(lines);
  // A double quote can't stand inside a BASIC string literal, so the literal is closed and the
  // character added with Chr(34).
  EXPECT_TRUE(Has(lines, "  B1_Caption       = \"" + std::string(300, 'x') + "\" + Chr(34)")) << Joined(lines);
  // A tone that names no sound of the chip plays none; an opacity above
  // 100 percent is the full 255; both are named.
  EXPECT_TRUE(Has(lines, "  B1_OnDown.Sound.Effect = 0")) << Joined(lines);
  // The value is held at 255. Scaled as a percentage, 255 would give 650, which is more than a
  // byte can hold.
  EXPECT_TRUE(Has(lines, "  B1.Opacity       = 255"));
  // The message names the event's record and not just the button, so the user can see which of its
  // events has the wrong tone.
  EXPECT_NE(f.Shown().find("The tone \"DTMF_?\" of B1_OnDown names no sound of the FT800"), std::string::npos)
      << f.Shown();
  EXPECT_NE(f.Shown().find("The opacity 255 of B1 is not a percentage"), std::string::npos) << f.Shown();
}

}  // namespace
}  // namespace test_declarations
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_declarations {
namespace {

// Uses one set of types for the local variables of the driver's routines, then checks the copying
// of a constant screen into CurrentOvScreen.
TEST(Ft8xxDeclarations, DriverRoutineLocalsAndScreenCopy) {
  TFt8xxFixture f;
  auto& s = f.AddScreen("Main", true);
  f.AddWidget(s, "B", 2);
  f.AddWidget(s, "L", 18);
  auto& d = f.AddScreen("Ram");
  f.AddWidget(d, "E", 41);
  f.Generator.FillUsedObjectTypes();
  const TObjTypeSet set{2, 18, 41};
  TStringList p, c, t, ca, pa, copy;
  f.Generator.AddObjectPointerDeclarations(p, set, false);
  // Type 18, the constant line, has no pointer here, though the counters and typed pointers below
  // do include it. The comparison is complete, so the two general pointers must come last and
  // nothing else may appear.
  EXPECT_EQ(p, (TStringList{"  dim pCButton as TCButtonPtr", "  dim pEveText as TEveTextPtr",
                            "  dim ptrCO as ^code far ^code far byte", "  dim ptrO as ^code far ^byte"}))
      << "no pointer of a line";
  f.Generator.AddCounterDeclarations(c, set);
  EXPECT_EQ(c[0], "  dim cntCButton as byte");
  f.Generator.AddTypedPointerDeclarations(t, set);
  EXPECT_EQ(t[1], "  dim pCLine   as ^code far ^TCLine");
  f.Generator.AddCounterAssignments(ca, "CurrentOvScreen.", set);
  // Index 2 belongs to the third type of the set, so the line in between has a counter as well.
  EXPECT_EQ(ca[2], "  cntEveText = CurrentOvScreen.EveTextsCount");
  f.Generator.AddPointerAssignments(pa, "CurrentOvScreen.", set);
  // The prefix passed in is put before each field, and the tables of a screen are named in the
  // plural, CButtons for pCButton.
  EXPECT_EQ(pa[0], "  pCButton = CurrentOvScreen.CButtons");
  f.Generator.AddScreenCopyStatements(copy, true);
  ASSERT_GE(copy.size(), 4u);
  // Takes off the mark of a constant screen before the number is used as an index: 32769 xor
  // 0x8000 gives 1, the second entry of CScreens. It has to be the first line, as the later copies
  // read CScreens[aScreenID].
  EXPECT_EQ(copy[0], "    aScreenID = aScreenID xor 0x8000");
  EXPECT_EQ(copy[2], "    CurrentOvScreen.Static_           = 1");
  EXPECT_EQ(copy[3], "    CurrentOvScreen.Color             = CScreens[aScreenID]^.Color");
  EXPECT_TRUE(Has(copy, "    CurrentOvScreen.CButtonsCount     = CScreens[aScreenID]^.CButtonsCount"));
  EXPECT_EQ(copy.back(), "    CurrentOvScreen.OnPress           = CScreens[aScreenID]^.OnPress");
}

}  // namespace
}  // namespace test_declarations
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_declarations {
namespace {

// A block without an object type takes no drawing order: the orders run
// from 0 to ObjectsCount - 1, or the drawing loop would stop before the
// last object.
TEST(Ft8xxDeclarations, OrderCountsTheObjectsTheScreenCounts) {
  TFt8xxFixture f;
  auto& main = f.AddScreen("Main");
  // Added before the buttons on purpose. If it took a number, CB would start at 1 and RB would get
  // 2, beyond the last index of a screen that counts two objects.
  auto& block = main.AddControl(std::make_unique<TCustomDiagramBlock>());
  block.Name = "Frame";
  Button(main, "CB", "C", true);
  Button(main, "RB", "R", false);
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateObjects();
  ASSERT_NE(module, nullptr);
  const TStringList& m = *module;
  EXPECT_FALSE(std::any_of(m.begin(), m.end(), [](const std::string& l) { return l.find("Frame") != std::string::npos; }))
      << "a block without an object type is not declared";
  EXPECT_TRUE(Has(m, "  0,                    ' CB.Order")) << Joined(m);
  TStringList init;
  f.Generator.AddInitObjectsRoutine(init);
  // RB is the third control on the screen but the second that counts, so its order is 1. It is
  // read from InitObjects because RB is in RAM; CB, a constant, has its order in the module.
  EXPECT_TRUE(Has(init, "  RB.Order         = 1")) << Joined(init);
  EXPECT_TRUE(std::any_of(init.begin(), init.end(), [](const std::string& l) {
    // Checking the ending avoids depending on the padding before "=". The substr can't start
    // before the line does, since the first condition has already found a longer text in it.
    return l.find("Main.ObjectsCount") != std::string::npos && l.substr(l.size() - 4) == " = 2";
  })) << Joined(init);
}

}  // namespace
}  // namespace test_declarations
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_declarations {
namespace {

// Screen and object names become names of the generated program: those it
// cannot hold are refused before the objects module or the driver is
// written, with the reason.
TEST(Ft8xxDeclarations, NamesTheProgramCannotHoldAreRefused) {
  const auto compilerFolder = qb::test::ScratchFolder("ft8xxdefs");
  std::filesystem::create_directory(compilerFolder / "Defs");
  // A small definition unit with a single declaration is enough to make PORTB a taken name.
  WriteAll(compilerFolder / "Defs" / "ATmega2560.qbas", "module ATmega2560\r\n\r\ndim PORTB as byte absolute 0x25\r\n");
  struct Case {
    const char* Screen;
    const char* Object;
    const char* Why;
  } cases[] = {{"1st", "B1", "The screen \"1st\" is named \"1st\", which is no BASIC identifier"},
               {"Home", "My Button", "Home.My Button is named \"My Button\", which is no BASIC identifier"},
               {"Home", "PORTB", "which the device's definition unit \"ATmega2560.qbas\" declares already"},
               {"Home", "end", "which is a reserved word of the generated program"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Screen) + "." + c.Object);
    TFt8xxSpec spec;
    spec.CompilerFolder = compilerFolder.string() + "/";
    // A new fixture for each case keeps the messages apart, while the definition folder is shared
    // by them all.
    TFt8xxFixture f(spec);
    f.AddWidget(f.AddScreen(c.Screen, true), c.Object, 14);
    f.Generator.FillUsedObjectTypes();
    EXPECT_EQ(f.Generator.GenerateObjects(), nullptr);
    // The driver is asked for separately, because it must refuse by its own check and not rely on
    // the objects module having been tried first.
    EXPECT_EQ(f.Generator.GenerateDriver(), nullptr);
    // One message from each of the two calls. ASSERT protects the access to the first one below.
    ASSERT_EQ(f.Dialogs.Shown.size(), 2u) << f.Shown();
    EXPECT_NE(f.Dialogs.Shown[0].Content.find(c.Why), std::string::npos) << f.Shown();
    EXPECT_FALSE(std::filesystem::exists(f.Folder / "Demo_objects.inc")) << "nothing written";
  }
}

}  // namespace
}  // namespace test_declarations
}  // namespace qb::generators::test
