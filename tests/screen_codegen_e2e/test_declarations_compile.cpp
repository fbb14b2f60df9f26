// The declaration half of the driver module (object declarations, caption
// variables and constants, pointer and screen arrays, InitializeObjects)
// compiled by qbavr in the private test installation with the objects,
// resources and events modules, and InitializeObjects run in qbsim.
#include <gtest/gtest.h>

#include "tests/screen_codegen_e2e/screen_modules.h"
#include "devkit/scratch.h"

namespace qb::generators::test {
namespace test_declarations_compile {
namespace {

using namespace qb::designer;

// Every widget class of the designer's palette on the screen, static where
// the class has a static variant and `isStatic` asks for it; the names
// begin with `p`.
void AddEveryClass(TScreenFixture& f, TatDiagram& s, const std::string& p, bool isStatic, const std::string& picture) {
  auto& button = f.AddButton(s, p + "Button", isStatic);
  // Handler and object names all start with the prefix, so a design can call this for several
  // screens without two objects or handlers sharing a name.
  button.SetCaption("OK");
  button.SetOnClick(p + "ButtonClick");
  f.Add<TRoundButtonStandIn>(s, p + "RButton", isStatic).SetCaption("Round");
  auto& label = f.Add<TLabelStandIn>(s, p + "Label", isStatic);
  // The caption holds both quotes and a line break, which the generated source has to carry
  // without ending its string literal early.
  label.SetCaption("Say \"hi\"\r\nthere");
  label.OnPress = p + "LabelPress";
  f.Add<TPictureStandIn>(s, p + "Image", isStatic).Path = picture;
  f.Add<TCircleStandIn>(s, p + "Circle", isStatic).Width = 27;
  f.Add<TCircleButtonStandIn>(s, p + "CButton", isStatic).SetCaption("C");
  f.AddBlock(s, p + "Group");
  f.Add<TBoxStandIn>(s, p + "Box", isStatic).OnDown = p + "BoxDown";
  f.Add<TRoundBoxStandIn>(s, p + "RBox", isStatic);
  auto& line = f.Add<TLineStandIn>(s, p + "Line", isStatic);
  line.X1 = 1, line.Y1 = 2, line.X2 = 200.5, line.Y2 = 100;  // inside the smallest display, 240 x 128
  // The check box, radio button and progress bar do not take isStatic, so even a call with the
  // flag set mixes both forms on one screen.
  f.Add<TCheckBoxStandIn>(s, p + "Check").SetCaption("On\r\nOff");
  f.Add<TRadioButtonStandIn>(s, p + "Radio").SetCaption("On\r\nOff");
  f.Add<TProgressBarStandIn>(s, p + "Bar").SetCaption("50%");
}

// The main program: InitializeObjects, then BREAK.
TStringList MainProgram(const TStringList& declarations = {}, const TStringList& body = {}) {
  TStringList m = {"program Demo_main", "", "include Demo_driver", "include Demo_events_code", ""};
  // The declarations land between the includes and the main label. The body runs after
  // InitializeObjects and before BREAK, so it reads filled records and its results are still in
  // the globals when the simulator stops.
  m.insert(m.end(), declarations.begin(), declarations.end());
  m.insert(m.end(), {"", "main:", "  InitializeObjects()"});
  m.insert(m.end(), body.begin(), body.end());
  m.insert(m.end(), {"  asm", "    BREAK", "  end asm", "end."});
  return m;
}

// Each driver built in these tests ends with InitializeObjects, so this is the one routine that
// needs a forward declaration.
const TStringList kForwards = {"sub procedure InitializeObjects()"};

// Four designs: dynamic screens only, static screens only, both with every
// class, and a board with a 16-bit display bus.
TEST(ScreenDeclarationsCompile, FourDesigns) {
  const auto root = qb::test::ScratchFolder("declarations");
  const std::string picture = (root / "logo.bmp").string();
  // The picture is written before any design is made, because the image objects only hold its
  // path.
  qb::test::WriteAll(picture, TestBitmapBytes());
  struct Case {
    const char* Name;
    TBoardSpec Board;
    // A plain function pointer takes only lambdas without captures, so the picture path is passed
    // as an argument.
    void (*Make)(TScreenFixture&, const std::string&);
  } cases[] = {
      {"dynamic screens only", {},
       [](TScreenFixture& f, const std::string& pic) {
         AddEveryClass(f, f.AddScreen("Home", false, true), "M", false, pic);
         TFixtureScreen& b = f.AddScreen("Second", false, false, 0);
         // This button names the handler that the button on Home already uses, so one routine
         // serves two objects and must not be generated twice.
         f.AddButton(b, "NextButton").SetOnClick("MButtonClick");
         f.AddScreen("Spare");
       }},
      {"static screens only", {"b", "ILI9341_8bit", "Default", "240x128", _arAVR, "ATmega1284P"},
       [](TScreenFixture& f, const std::string& pic) {
         AddEveryClass(f, f.AddScreen("Home", true, true), "M", true, pic);
         // The form of a screen and the form of its objects are chosen separately: this screen is
         // static, but its objects are not.
         AddEveryClass(f, f.AddScreen("Other", true), "O", false, pic);
         f.AddScreen("Spare", true);
       }},
      {"static and dynamic screens, every class", {},
       [](TScreenFixture& f, const std::string& pic) {
         AddEveryClass(f, f.AddScreen("Fixed", true, true), "F", true, pic);
         AddEveryClass(f, f.AddScreen("Live"), "L", false, pic);
         AddEveryClass(f, f.AddScreen("Both", true, false, 0), "B", false, pic);
         // The reverse mix: a static button on a screen that is not static.
         f.AddButton(f.AddScreen("Last"), "LastButton", true);
       }},
      {"16-bit display bus", {"quormedia_for_ATmega", "HX8347D", "Default", "320x240", _arAVR, "ATmega2560"},
       [](TScreenFixture& f, const std::string& pic) {
         AddEveryClass(f, f.AddScreen("Fixed", true, true), "F", true, pic);
         AddEveryClass(f, f.AddScreen("Live"), "L", false, pic);
       }},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TScreenFixture f(k.Board);
    k.Make(f, picture);
    // The handlers are collected once the screens are filled. The generator receives the list by
    // address, so it is kept in a named variable that outlives the generation below.
    const TStringList handlers = UsedHandlers(f.Screens);
    f.Generator.SetUsedHandlerNames(&handlers);
    f.Generator.FillUsedObjectTypes();
    // A failed ASSERT leaves the whole test and skips the remaining designs, while the EXPECT
    // checks after the build let the loop go on to the next one.
    ASSERT_TRUE(f.Generator.CheckGenerationInputs());
    const auto dir = root / ("case" + std::to_string(++n));
    ResourcesModule(f);  // fonts and pictures first, as a generation does
    const TStringList driver = DriverDeclarations(f, kForwards);
    // The device comes from the board of the case, so the 240x128 design is built for the
    // ATmega1284P and not for the default.
    const auto build = BuildDesign(f, dir, driver, MainProgram(), k.Board.Device);
    EXPECT_TRUE(build.Compiled()) << build.Errors();
    EXPECT_EQ(build.ExitCode, 0);
    // The message indexes Shown[0] only when the check fails, that is, when the list has at least
    // one entry.
    EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Dialogs.Shown[0].Content;
  }
}

// InitializeObjects run in the simulator: the RAM records hold what the
// designer shows, the click pointer the handler's address.
TEST(ScreenDeclarationsCompile, InitializeObjectsFillsTheRecords) {
  TScreenFixture f;  // 320 x 240: coordinates are words
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& box = f.Add<TBoxStandIn>(s, "Box1", true);
  box.Left = 7, box.Top = 8;
  f.AddBlock(s, "Group1");
  auto& button = f.AddButton(s, "Button1");
  // The half pixel is deliberate input: the record's word field is expected to hold 10.
  button.SetLeft(10.5), button.SetTop(20), button.SetWidth(60), button.SetHeight(25);
  button.SetCaption("OK");
  button.SetOnClick("Button1Click");
  auto& check = f.Add<TCheckBoxStandIn>(s, "Check1");
  check.SetCaption("Go");
  check.Checked = true;
  const TStringList handlers = UsedHandlers(f.Screens);
  f.Generator.SetUsedHandlerNames(&handlers);
  f.Generator.FillUsedObjectTypes();
  ResourcesModule(f);
  const auto dir = qb::test::ScratchFolder("initobjects");
  // The program copies record fields into plain globals, which the test can look up by name. The
  // static box is read through a ^TCBox pointer, and ownerOk becomes 1 only if the button's owner
  // address equals that of Screen1.
  const TStringList main = MainProgram(
      {"dim btnLeft, btnClick, btnCaption as word", "dim btnOrder, chkOrder, chkChecked, boxOrder as byte",
       "dim boxLeft as word", "dim boxPtr as ^TCBox", "dim ownerOk as byte"},
      {"  btnLeft = Button1.Left_", "  btnOrder = Button1.Order", "  btnClick = Button1.OnClickPtr",
       "  btnCaption = Button1.Caption", "  chkOrder = Check1.Order", "  chkChecked = Check1.Checked",
       "  boxPtr = @Box1", "  boxOrder = boxPtr^.Order", "  boxLeft = boxPtr^.Left_", "  ownerOk = 0",
       "  if Button1.OwnerScreenAddress = @Screen1 then", "    ownerOk = 1", "  end if"});
  const auto build = BuildDesign(f, dir, DriverDeclarations(f, kForwards), main);
  ASSERT_TRUE(build.Compiled()) << build.Errors();
  const auto globals = qb::test::RunScreenProgram(build.DebugFile, 1000000);
  ASSERT_FALSE(globals.empty()) << "the program did not stop at BREAK";
  EXPECT_EQ(globals.at("btnLeft"), "10");
  EXPECT_EQ(globals.at("btnOrder"), "1") << "the static box is drawn first, the group block takes no place";
  EXPECT_EQ(globals.at("chkOrder"), "2");
  EXPECT_EQ(globals.at("chkChecked"), "1");
  EXPECT_EQ(globals.at("boxOrder"), "0");
  EXPECT_EQ(globals.at("boxLeft"), "7");
  EXPECT_EQ(globals.at("ownerOk"), "1");
  // The caption variable holds "OK" and the record points at it.
  EXPECT_EQ(globals.at("Button1_Caption").substr(0, 8), "4F 4B 00");
  // Eight characters of the dump are three bytes with their spaces: "G", "o" and the closing zero.
  EXPECT_EQ(globals.at("Check1_Caption").substr(0, 8), "47 6F 00");
  const long handler = RoutineAddress(dir / "Demo.lst", "Button1Click");
  ASSERT_GT(handler, 0);
  EXPECT_EQ(std::stol(globals.at("btnClick")), handler);
  EXPECT_NE(handler, 0xFFFF);
  // The globals give a variable's contents but not its address, so the simulator is run again with
  // the same limit and its printed output is searched.
  const std::string out = qb::test::RunTool({QB_QBSIM, "-defs", std::string(QB_SCREEN_INSTALL_DIR) + "/Defs", "-n",
                                             "1000000", build.DebugFile.string()})
                              .Output;
  // The leading spaces and the " = " keep the search from stopping at a longer name that contains
  // this one.
  const size_t at = out.find("  Button1_Caption = ");
  ASSERT_NE(at, std::string::npos);
  const size_t bracket = out.find("[0x", at);
  // Skipping the bracket leaves "0x" and four hex digits, six characters in all: "[0x0204" would
  // give 516, to be compared with the pointer stored in the record.
  EXPECT_EQ(std::stol(globals.at("btnCaption")), std::stol(out.substr(bracket + 1, 6), nullptr, 16));
}

// Bad input: a caption of 300 characters without MaxLength, captions of
// quotes and line breaks only, a screen of 255 objects.
TEST(ScreenDeclarationsCompile, BadInputCompiles) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  TFixtureScreen& fixed = f.AddScreen("Fixed", true);
  f.AddButton(s, "LongCaption").SetCaption(std::string(300, 'x'));
  f.Add<TLabelStandIn>(fixed, "LongLabel", true).SetCaption(std::string(300, 'y'));
  // Seven characters: a quote, CR LF, two quotes, CR LF. Index 6 is therefore the last line feed.
  const std::string quotes = "\"\r\n\"\"\r\n";
  f.AddButton(s, "Quotes").SetCaption(quotes);
  f.Add<TRadioButtonStandIn>(s, "QRadio").SetCaption(quotes);
  f.Add<TCheckBoxStandIn>(s, "QCheck").SetCaption(quotes);
  f.Add<TLabelStandIn>(fixed, "QLabel", true).SetCaption(quotes);
  TFixtureScreen& crowded = f.AddScreen("Crowded");
  // The remainder by 3 gives 85 objects of each class, and the even-numbered boxes are static, so
  // both forms share the screen.
  for (int i = 0; i < 255; ++i) {
    const std::string n = std::to_string(i);
    if (i % 3 == 0)
      f.Add<TBoxStandIn>(crowded, "Box" + n, i % 2 == 0);
    else if (i % 3 == 1)
      f.Add<TLineStandIn>(crowded, "Line" + n);
    else
      f.Add<TLabelStandIn>(crowded, "Label" + n).SetCaption(n);
  }
  // No object in this design names an event handler, so no handler list is set here.
  f.Generator.FillUsedObjectTypes();
  // 255 is the largest count a byte can hold, and the orders 0 to 254 still fit in one.
  ASSERT_EQ(f.Generator.CountUsedObjectsOnScreen(&crowded), 255);
  ResourcesModule(f);
  const auto dir = qb::test::ScratchFolder("badinput");
  // Index 299 is the last of the 300 characters, so a shortened caption would not show an "x"
  // there.
  const TStringList main = MainProgram({"dim longLast, radioLength as byte"},
                                       {"  longLast = LongCaption_Caption[299]", "  radioLength = QRadio_Caption[6]"});
  const auto build = BuildDesign(f, dir, DriverDeclarations(f, kForwards), main);
  ASSERT_TRUE(build.Compiled()) << build.Errors();
  const auto globals = qb::test::RunScreenProgram(build.DebugFile, 5000000);
  ASSERT_FALSE(globals.empty());
  EXPECT_EQ(globals.at("longLast"), "120");  // 'x'
  EXPECT_EQ(globals.at("radioLength"), "10") << "the line break stays inside the caption's room";
  // Unlike the radio button, the check box drops the line breaks: only the three quotes remain
  // before the zero.
  EXPECT_EQ(globals.at("QCheck_Caption").substr(0, 11), "22 22 22 00");  // string[3]: three quotes and the end
}

}  // namespace
}  // namespace test_declarations_compile
}  // namespace qb::generators::test
