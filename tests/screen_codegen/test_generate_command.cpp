// The generic generator's objects, resources, events and main modules, its
// missing-handler skeletons, and the generate commands through the editor
// controller and model (in-memory display, pages and container).
#include <gtest/gtest.h>

#include "designer/generators/gen_utils.h"
#include "platform/ini.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_generate_command {
namespace {

using namespace qb::designer;

// The lines from `from` on.
TStringList Tail(const TStringList& lines, size_t from) {
  // Callers pass `size() - 5` and the like. On a module shorter than that the subtraction wraps to
  // a huge number, which fails this test and gives an empty list, so the comparison fails instead
  // of reading outside the text. A `from` equal to the size gives an empty list too.
  return from <= lines.size() ? TStringList(lines.begin() + std::ptrdiff_t(from), lines.end()) : TStringList();
}

// Finds the first line that equals `line` exactly, blanks and letter case included, or gives -1.
// Where the result is used as an index or added to `begin()`, the line has to be there, since -1
// is not caught at that point.
long IndexOf(const TStringList& lines, const std::string& line) {
  const auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : long(it - lines.begin());
}

// A generic generator over a fixture design on a complete board, with its
// own context.
struct TBasicRig {
  // The clock is a lambda with a fixed time, so that the creation date in the main module's header
  // can be compared as plain text. The context also takes the fixture's dialogs, and through them
  // the tests see what a refused generation shows.
  explicit TBasicRig(const TBoardSpec& spec = {})
      : F(spec), Context(olBasic, F.Dialogs, {[] { return std::string("01.02.2024 03:04:05"); }, &F.Fonts, {}, {}}),
        Generator(Context) {
    // The generator refuses a board that lacks display connections, so the board is completed
    // before it is used.
    CompleteBoard(F.Board(), true);
    // The module names come from this file's base name: Demo.qbpav gives `Demo_objects`,
    // `Demo_main` and so on. The project of the fixture has a file name of its own, which tests
    // set separately when real files are involved.
    Generator.SetProjectFile("/work/demo/Demo.qbpav");
    Generator.SetScreens(&F.Screens);
    // Passed by address, so a derived rig can still fill the list after this constructor has run,
    // as TEventsRig does.
    Generator.SetUsedHandlerNames(&Handlers);
  }
  // The order of these members matters: they are built from top to bottom, the context takes parts
  // of `F`, and the generator takes the context. Destruction runs the other way, so the generator
  // goes before what it refers to.
  TScreenFixture F;
  TStringList Handlers;
  TGenerationContext Context;
  TCodeGenerator_B Generator;
};

// ---- missing handlers ---------------------------------------------------------------------------

TEST(ScreenGenericGenerator, MissingHandlersLandAboveEndInReverseOrder) {
  // "end." sits at index 10, so `Tail(*result, 10)` begins with the first inserted line. A
  // skeleton has four lines (blank, header, blank, "end sub"), so two of them push "end." to index
  // 18. "after" stays behind it.
  TBasicRig r;
  TStringList text(10, "x");
  text.push_back("end.");
  text.push_back("after");
  const auto result = r.Generator.AddMissingHandlers(text, {"A", "B"});
  EXPECT_EQ(Tail(*result, 10), (TStringList{"", "sub procedure B()", "", "end sub", "", "sub procedure A()", "",
                                            "end sub", "end.", "after"}));
  EXPECT_EQ(TStringList(result->begin(), result->begin() + 10), TStringList(10, "x"));

  // Without "end." above the last line; an empty text takes them at its start.
  EXPECT_EQ(*r.Generator.AddMissingHandlers({"a", "last"}, {"H"}),
            (TStringList{"a", "", "sub procedure H()", "", "end sub", "last"}));
  EXPECT_EQ(*r.Generator.AddMissingHandlers({}, {"H"}), (TStringList{"", "sub procedure H()", "", "end sub"}));
  // "End." in other case, with blanks around, is the end line too.
  EXPECT_EQ(*r.Generator.AddMissingHandlers({"  End.  ", "tail"}, {"H"}),
            (TStringList{"", "sub procedure H()", "", "end sub", "  End.  ", "tail"}));
}

// 240 by 320 is the upright form of the 320x240 in the board's name, and the two screens differ in
// their last two arguments. The size has to come from B, although A was added first.
TEST(ScreenGenericGenerator, DesignSizeFollowsThePortraitStartScreen) {
  TBasicRig r;
  r.F.AddScreen("A", false, false, 1);
  r.F.AddScreen("B", false, true, 0);
  r.Generator.SetDesignSize();
  EXPECT_EQ(r.Generator.DesignWidth, 240);
  EXPECT_EQ(r.Generator.DesignHeight, 320);
}

// ---- objects module ---------------------------------------------------------------------------------

TEST(ScreenObjectsModule, OneDynamicScreenWithoutTextWidgets) {
  TBasicRig r;
  // A box has no text, and the screen is a single dynamic one. This is the smallest case: neither
  // the alignment constants nor the two other screen structures are wanted.
  r.F.Add<TBoxStandIn>(r.F.AddScreen("Main"), "Box1");
  r.Generator.FillUsedObjectTypes();
  const auto m = r.Generator.GenerateObjects();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TStringList(m->begin(), m->begin() + 6), (TStringList{"module Demo_objects", "",
                                                                  "typedef TOnEventPtr as procedure()", "",
                                                                  "typedef TBytePtr as ^byte", ""}));
  // Absence is checked with the exact spelling, double blanks included, so a changed spacing in
  // the generator would let these checks pass unnoticed. The next test expects the same lines to
  // be present and so catches such a change.
  EXPECT_EQ(IndexOf(*m, "const  _taLeft   = 2"), -1);
  EXPECT_EQ(IndexOf(*m, "const  _pbsClearSector = 0"), -1);
  EXPECT_GE(IndexOf(*m, "structure TBox"), 0);
  EXPECT_GE(IndexOf(*m, "structure TScreen"), 0);
  EXPECT_EQ(IndexOf(*m, "structure TCScreen"), -1);
  EXPECT_EQ(IndexOf(*m, "structure TOvScreen"), -1);
  EXPECT_EQ(Tail(*m, m->size() - 5),
            (TStringList{"typedef TBoxPtr as ^TBox", "typedef TScreenPtr as ^TScreen", "implements", "", "end."}));
}

TEST(ScreenObjectsModule, StaticAmongDynamicScreensNumbersEveryScreen) {
  // A static screen between two dynamic ones shows that it takes no number from their count: Main
  // is 0, Other is 1, and Fixed gets 32768, which is 2 to the power of 15.
  TBasicRig r;
  r.F.AddButton(r.F.AddScreen("Main"), "B1");
  r.F.AddButton(r.F.AddScreen("Fixed", true), "B2", true);
  // The buttons and the progress bar are here for the constants that the box-only test finds
  // absent.
  r.F.Add<TProgressBarStandIn>(r.F.AddScreen("Other"), "Bar");
  r.Generator.FillUsedObjectTypes();
  const auto m = r.Generator.GenerateObjects();
  ASSERT_NE(m, nullptr);
  for (const char* line : {"structure TCScreen", "structure TScreen", "structure TOvScreen",
                           "typedef TScreenPtr as ^TScreen", "typedef TCScreenPtr as ^TCScreen",
                           "const  _pbsClearSector = 0", "const  _taLeft   = 2", "const  _tavBottom = 4"})
    EXPECT_GE(IndexOf(*m, line), 0) << line;
  // With a static screen present, the screen numbers stand between the pointer types and
  // "implements". In the test with one dynamic screen "implements" follows the pointer types
  // directly.
  EXPECT_EQ(Tail(*m, m->size() - 9),
            (TStringList{"typedef TCScreenPtr as ^TCScreen", "", "  const MainScreenID   = 0",
                         "  const FixedScreenID  = 32768", "  const OtherScreenID  = 1", "", "implements", "", "end."}));
}

// ---- resources module -------------------------------------------------------------------------------

TEST(ScreenResourcesModule, FrameFontsAndPictureSwitches) {
  {
    // With neither a font nor a picture in use, the module is just its six-line frame, which the
    // next two blocks fill.
    TBasicRig r;
    r.F.Add<TBoxStandIn>(r.F.AddScreen("Main"), "Box1");
    r.Generator.FillUsedObjectTypes();
    EXPECT_EQ(*r.Generator.GenerateResources(),
              (TStringList{"module Demo_resources", "", "", "implements", "", "end."}));
  }
  // The words that put a table into code memory differ between the two architectures, so the same
  // screen is generated for both. The label brings in a font and the image brings in a picture.
  for (auto arch : {_arAVR, _arARM}) {
    TBoardSpec spec;
    spec.Architecture = arch;
    TBasicRig r(spec);
    TFixtureScreen& s = r.F.AddScreen("Main");
    r.F.AddTextWidget(s, "TDgrLabel", "Label1", _otLabel);
    r.F.AddImageWidget(s, "Image1", "logo.png");
    r.Generator.FillUsedObjectTypes();
    const auto m = r.Generator.GenerateResources();
    // The stub library's table ends in ") code far"; the module adds the
    // code-memory words after the table's last line.
    EXPECT_GE(IndexOf(*m, arch == _arAVR ? ") code far code  far" : ") code far code "), 0);
    // A ".png" is reported and shows the empty bitmap.
    EXPECT_TRUE(r.Context.BitmapPictureUsed);
    EXPECT_FALSE(r.Context.JpegPictureUsed);
    // The dot in the file name becomes an underscore, since the constant needs a valid identifier:
    // "logo.png" gives `logo_png`.
    EXPECT_GE(IndexOf(*m, "const logo_png as byte[6] = ("), 0);
  }
  {
    // The picture is given as a relative path with a backslash, so it is found only if the
    // project's file name points to the folder that holds the bitmap. The empty dialog list below
    // shows that it was found without complaint.
    const auto dir = qb::test::ScratchFolder("resbmp");
    qb::test::WriteAll(dir / "logo.bmp", TestBitmapBytes());
    TBasicRig r;
    r.F.Project.SetFileName((dir / "Demo.qbpav").string());
    r.F.AddImageWidget(r.F.AddScreen("Main"), "Image1", ".\\logo.bmp");
    r.Generator.FillUsedObjectTypes();
    const auto m = r.Generator.GenerateResources();
    EXPECT_TRUE(r.Context.BitmapPictureUsed);
    EXPECT_TRUE(r.F.Dialogs.Shown.empty());
    // Index 2 is the line after the module line and one blank, which is itself blank when there is
    // no resource. The picture's constant takes that place.
    EXPECT_NE(m->at(2).find("logo_bmp"), std::string::npos) << m->at(2);
  }
}

// ---- events module ----------------------------------------------------------------------------------

struct TEventsRig : TBasicRig {
  // The base constructor has already given the generator the address of `Handlers`, so assigning
  // the list here is enough. It is filled by hand with the name set on the button, and the two
  // must agree. The project file lies in a scratch folder because a backup of the events module is
  // written beside it.
  TEventsRig() {
    r_dir = qb::test::ScratchFolder("events");
    F.Project.SetFileName((r_dir / "Demo.qbpav").string());
    auto& b = F.AddButton(F.AddScreen("Main"), "B1");
    b.SetOnClick("B1Click");
    Handlers = {"B1Click"};
    Generator.FillUsedObjectTypes();
  }
  // Dereferences the result at once, so it suits only generations that are expected to succeed. An
  // empty `previous` stands for a first generation.
  TStringList Events(const TStringList& previous) { return *Generator.GenerateEvents(previous); }
  std::filesystem::path r_dir;
};

// The handler's header appears twice in a fresh module: once as a declaration before "implements"
// and once with its body under "' Event Handlers". Tests that edit the body therefore have to
// search from that heading on.
TEST(ScreenEventsModule, FirstGeneration) {
  TEventsRig r;
  EXPECT_EQ(r.Events({}), (TStringList{"module Demo_events_code", "", "include Demo_objects", "include Demo_resources",
                                       "include Demo_driver", "", "sub procedure B1Click()", kExternalsStart,
                                       kExternalsEnd, "", kUserDeclarationsStart, kUserDeclarationsEnd, "",
                                       "implements", "", kUserCodeStart, "", kUserCodeEnd, "", "' Event Handlers",
                                       "sub procedure B1Click()", "", "end sub", "", "end."}));
}

// Like IndexOf, but starts at `from`, to get past a handler's declaration to its body. If the
// heading that gives `from` was not found, its -1 turns into a huge number, the loop does not run
// and the result is -1 again.
long IndexFrom(const TStringList& lines, const std::string& line, size_t from) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return long(i);
  return -1;
}

// Each edit is made where the user may write. Generating from the edited text must give that very
// text back, so a lost, moved or doubled line shows up in the one comparison.
TEST(ScreenEventsModule, UserCodeAndHandlersSurvive) {
  TEventsRig r;
  TStringList previous = r.Events({});
  // A declaration, two lines of code (the second blank), a handler body and
  // the end line in other case.
  previous.insert(previous.begin() + IndexOf(previous, kUserDeclarationsEnd), "dim counter as byte");
  // Taken after the declaration was inserted, because that insertion moves the lines below it. A
  // fresh block is the start marker, a blank line and the end marker. Overwriting `code + 1` and
  // inserting at `code + 2` gives two lines of code and pushes the end marker to `code + 3`.
  const long code = IndexOf(previous, kUserCodeStart);
  previous[size_t(code) + 1] = "' first";
  previous.insert(previous.begin() + code + 2, "");
  const long body = IndexFrom(previous, "sub procedure B1Click()", size_t(IndexOf(previous, "' Event Handlers")));
  previous.insert(previous.begin() + body + 1, "  Inc(counter)");
  previous.back() = "End.";
  const TStringList next = r.Events(previous);
  EXPECT_EQ(next, previous) << "a second generation changes nothing";
  // The closing line was changed to "End.", so a count of zero proves that it was recognised and
  // kept, and that no second end line was added.
  EXPECT_EQ(std::count(next.begin(), next.end(), "end."), 0);
  EXPECT_TRUE(r.F.Dialogs.Shown.empty());
  // The old text could be carried over in full, so no backup may be written.
  EXPECT_FALSE(std::filesystem::exists(r.r_dir / "Demo_events_code.qbas.bak"));
}

// Without its end marker the user's block runs on to the "' Event Handlers" heading. It then holds
// "' mine" and the blank line before the heading, and the new module puts the end marker after
// those two.
TEST(ScreenEventsModule, LostEndMarkerStopsAtTheHandlerSection) {
  TEventsRig r;
  TStringList previous = r.Events({});
  const long code = IndexOf(previous, kUserCodeStart);
  previous[size_t(code) + 1] = "' mine";
  previous.erase(previous.begin() + code + 2);  // the user-code end marker
  const TStringList next = r.Events(previous);
  const long start = IndexOf(next, kUserCodeStart);
  EXPECT_EQ(next[size_t(start) + 1], "' mine");
  EXPECT_EQ(next[size_t(start) + 3], kUserCodeEnd);  // "' mine", the blank line before the handlers
  // Exactly one heading and one end line show that the handler section was not swallowed into the
  // user's block and then written again.
  EXPECT_EQ(std::count(next.begin(), next.end(), "' Event Handlers"), 1);
  EXPECT_EQ(std::count(next.begin(), next.end(), "end."), 1);
}

TEST(ScreenEventsModule, EditedStartMarkerSavesTheOldTextAndWritesSkeletons) {
  TEventsRig r;
  TStringList previous = r.Events({});
  // The index is taken before the marker is damaged, as the search could not find it afterwards.
  const long code = IndexOf(previous, kUserCodeStart);
  previous[size_t(code)].erase(1, 1);  // one dash less
  previous[size_t(code) + 1] = "' my code";
  const long body = IndexFrom(previous, "sub procedure B1Click()", size_t(IndexOf(previous, "' Event Handlers")));
  // The handler section itself is intact, yet this line is not carried over either: when the start
  // marker is not recognised, the module is written from scratch and the old text survives in the
  // backup.
  previous.insert(previous.begin() + body + 1, "  DrawScreen(@Main)");
  const TStringList next = r.Events(previous);
  EXPECT_EQ(IndexOf(next, "' my code"), -1);
  EXPECT_EQ(IndexOf(next, "  DrawScreen(@Main)"), -1);
  EXPECT_EQ(Tail(next, next.size() - 5), (TStringList{"sub procedure B1Click()", "", "end sub", "", "end."}));
  // The old text is kept beside the module, and the message names it.
  const auto backup = r.r_dir / "Demo_events_code.qbas.bak";
  std::string saved;
  // The backup ends every line with CR and LF, the last one included, so the expected bytes are
  // built the same way.
  for (const auto& l : previous) saved += l + "\r\n";
  EXPECT_EQ(qb::test::ReadAll(backup), saved);
  ASSERT_EQ(r.F.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(r.F.Dialogs.Shown[0].Kind, "ShowMessage");
  EXPECT_NE(r.F.Dialogs.Shown[0].Content.find(backup.string()), std::string::npos);
}

TEST(ScreenEventsModule, BlankHandlerSectionGetsSkeletons) {
  TEventsRig r;
  TStringList previous = r.Events({});
  // Cuts the text right after the heading, which drops the handler and the closing "end." with it.
  // Lines of blanks and tabs alone must count as an empty section, so the skeleton and the end
  // line are both written again.
  previous.resize(size_t(IndexOf(previous, "' Event Handlers")) + 1);
  previous.insert(previous.end(), {"", "  ", "\t"});
  const TStringList next = r.Events(previous);
  EXPECT_EQ(Tail(next, next.size() - 5), (TStringList{"sub procedure B1Click()", "", "end sub", "", "end."}));
}

// ---- main module --------------------------------------------------------------------------------------

TEST(ScreenMainModule, HeaderAndProgram) {
  TBasicRig r;
  // A compiler name with a known product link gets a second line under "SW:". The name "unknown"
  // further down gets none, so that header is one line shorter.
  r.F.Project.Compiler = "quorBasic Tavik for AVR";
  r.F.AddScreen("Main");
  const auto m = r.Generator.GenerateMain();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(*m, (TStringList{"' *", "' * Project name:", "'     Demo.qbpav", "' * Generated by:", "'     Panora",
                             "' * Date of creation", "'     01.02.2024 03:04:05", "' * Test configuration:",
                             "'     MCU:             ATmega2560", "'                      " + DeviceProductLink(),
                             "'     Dev.Board:       Generic_Resistive_320x240", "'     Oscillator:      8000000 Hz",
                             "'     SW:              quorBasic Tavik for AVR",
                             "'                      " + CompilerProductLink("quorBasic Tavik for AVR"), "' *", "",
                             "program Demo_main", "", "  main:", "    Start_TP()", "", "    while TRUE",
                             "      Check_TP()", "    wend", "  end."}));
  // The same generator is used again and has to follow the changed project. With the touch panel
  // off, `Start_TP()` stays in the program and the `Check_TP()` call is written as a comment.
  r.F.Project.TouchPanelEnabled = false;
  r.F.Project.Compiler = "unknown";
  const auto off = r.Generator.GenerateMain();
  EXPECT_EQ(Tail(*off, off->size() - 12), (TStringList{"'     SW:              unknown", "' *", "", "program Demo_main",
                                                       "", "  main:", "    Start_TP()", "", "    while TRUE",
                                                       "      'Check_TP()", "    wend", "  end."}));
}

TEST(ScreenMainModule, ProjectNameThatNamesNoModuleIsRefused) {
  TBasicRig r;
  r.F.AddScreen("Main");
  // The blank in "my demo" makes it unusable as a module name. GenerateMain gives null and shows
  // one dialog. GenerateObjects is refused as well but must not repeat the message, so the dialog
  // count stays at 1.
  r.Generator.SetProjectFile("/work/demo/my demo.qbpav");
  EXPECT_EQ(r.Generator.GenerateMain(), nullptr);
  ASSERT_EQ(r.F.Dialogs.Shown.size(), 1u);
  EXPECT_NE(r.F.Dialogs.Shown[0].Content.find("\"my demo\", which is no BASIC identifier"), std::string::npos);
  EXPECT_EQ(r.Generator.GenerateObjects(), nullptr);
  EXPECT_EQ(r.F.Dialogs.Shown.size(), 1u) << "checked once per generator";
}

// ---- the generate commands --------------------------------------------------------------------------

TEST(ScreenGenerateCommand, SequenceFillsTheContainerAndReportsSuccess) {
  const auto dir = qb::test::ScratchFolder("sequence");
  TGenerationRig rig(dir);
  auto& b = rig.F.AddButton(rig.F.AddScreen("Home", false, true), "B1");
  b.SetOnClick("B1Click");
  // On failure the first recorded reason is printed. The list is checked for being empty first,
  // because the message is built only when the check fails and there might be no reason to show.
  EXPECT_TRUE(rig.Generate()) << (rig.Model().Failures().empty() ? "" : rig.Model().Failures()[0]);
  for (const char* c : {"generate resource file", "generate driver file", "generate events file", "generate main file",
                        "generate objects file"})
    EXPECT_FALSE(rig.Module(c).empty()) << c;
  EXPECT_GE(IndexOf(rig.Module("generate main file"), "program Demo_main"), 0);
  EXPECT_EQ(rig.Module("generate objects file")[0], "module Demo_objects");
  EXPECT_GE(IndexOf(rig.Module("generate events file"), "sub procedure B1Click()"), 0);
  // The language byte 3 on a board without FT8xx: no header, no types, no binary file.
  for (const char* c : {"generate resource header file", "generate types file"})
    EXPECT_EQ(std::count(rig.Container.Names.begin(), rig.Container.Names.end(), c), 0) << c;
  // Message fields are separated by tabs. The start line carries the full path of the project and
  // the closing line just its file name, which is why the scratch folder is part of the first text
  // alone.
  EXPECT_EQ(rig.Messages, (std::vector<std::string>{
                              "  122\t0\t" + (dir / "Demo.qbpav").string() + "\tPNRA Code Generation started",
                              "  123\t0\tDemo.qbpav\tPNRA Code Generation succesfully finished"}));
  EXPECT_EQ(rig.Informations, std::vector<std::string>{"Code generated"});
  EXPECT_TRUE(rig.F.Project.Modified);
  EXPECT_NE(rig.Controller->Container(), nullptr);
}

TEST(ScreenGenerateCommand, FailuresAreListedNotReportedAsSuccess) {
  // A board without its display connections: the driver would drive pins
  // nothing declares, so the generation is refused, naming the board, and
  // writes no module.
  const auto dir = qb::test::ScratchFolder("failing");
  TGenerationRig rig(dir);
  // Taking the list away altogether is a different case from a list that lacks some pins, which
  // the next test covers.
  rig.F.Board().DisplayConfig = nullptr;
  rig.F.AddButton(rig.F.AddScreen("Home"), "B1");
  EXPECT_FALSE(rig.Generate());
  for (const char* c : {"generate driver file", "generate events file", "generate main file", "generate objects file"})
    EXPECT_TRUE(rig.Module(c).empty()) << c;
  ASSERT_FALSE(rig.Model().Failures().empty());
  EXPECT_NE(rig.Model().Failures()[0].find("The board \"Generic_Resistive_320x240\" has no display connection list"),
            std::string::npos)
      << rig.Model().Failures()[0];
  // A failed run has at least three messages: the start line, one failure and the closing line.
  // The check stops the test here if there are fewer, because the code below calls `back()` and
  // indexes the list.
  ASSERT_GE(rig.Messages.size(), 3u);
  // The word has to be spelled as in the generator's success message, which the test above
  // compares in full. Spelled otherwise, it would never be found and this loop would prove
  // nothing.
  for (const auto& m : rig.Messages) EXPECT_EQ(m.find("succesfully"), std::string::npos) << m;
  EXPECT_EQ(rig.Messages.back(), "  123\t0\tDemo.qbpav\tPNRA Code Generation finished with errors");
  EXPECT_EQ(rig.Messages.size(), rig.Model().Failures().size() + 2);
  // Covers the messages between the first and the last. `i + 1 < size()` avoids a subtraction that
  // would wrap on an empty list, and `rfind(..., 0) == 0` tests whether the line begins with the
  // prefix.
  for (size_t i = 1; i + 1 < rig.Messages.size(); ++i) {
    EXPECT_EQ(rig.Messages[i].rfind("  123\t0\tDemo.qbpav\t", 0), 0u) << rig.Messages[i];
    EXPECT_EQ(rig.Messages[i].find_first_of("\r\n"), std::string::npos) << "one line per failure";
  }
  EXPECT_TRUE(rig.Informations.empty());
}

TEST(ScreenGenerateCommand, ABoardLackingDisplayPinsIsRefusedNamingThem) {
  // `Shown` begins at "does not connect", so the first missing pin must follow directly, and two
  // missing pins must be listed in the order given here.
  struct TCase {
    std::vector<std::string> Dropped;  // connections taken off the complete board
    const char* Shown;                 // a piece of the dialog; empty: accepted
  } cases[] = {
      {{}, ""},
      {{"TFT_BLED"}, "does not connect TFT_BLED,"},
      {{"TFT_DataPort", "TFT_WR_Direction"}, "does not connect TFT_DataPort, TFT_WR_Direction,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    TBasicRig r;
    auto* pins = r.F.Board().GetTFTConnection();
    ASSERT_NE(pins, nullptr);
    // Connections are stored as "name=value". The "=" belongs to the compared prefix, because
    // without it dropping TFT_WR would also drop TFT_WR_Direction.
    for (const std::string& name : c.Dropped)
      std::erase_if(pins->Pins, [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
    r.F.AddButton(r.F.AddScreen("Main"), "B1");
    r.Generator.FillUsedObjectTypes();
    const auto driver = r.Generator.GenerateDriver();
    // `*c.Shown == 0` is true for the empty string, the case that expects a driver. The other
    // cases expect null.
    EXPECT_EQ(driver != nullptr, *c.Shown == 0);
    if (*c.Shown != 0) {
      ASSERT_EQ(r.F.Dialogs.Shown.size(), 1u);
      EXPECT_NE(r.F.Dialogs.Shown[0].Content.find(c.Shown), std::string::npos) << r.F.Dialogs.Shown[0].Content;
      EXPECT_NE(r.F.Dialogs.Shown[0].Content.find("Generic_Resistive_320x240"), std::string::npos);
      // After the refusal the same generator gives no other module either, although the main
      // module itself drives no pins.
      EXPECT_EQ(r.Generator.GenerateMain(), nullptr) << "no module of the generation";
    }
  }
}

TEST(ScreenGenerateCommand, NoBoardShowsCodeGeneratorIsNilAndRunsOn) {
  const auto dir = qb::test::ScratchFolder("noboard");
  TGenerationRig rig(dir);
  rig.F.AddScreen("Home");
  rig.F.Project.SetBoard(nullptr);
  EXPECT_FALSE(rig.Generate());
  // Adds up the dialogs with exactly this text. Other dialogs may be shown as well, so the total
  // number of dialogs would not do. A count of five means that the sequence went on after the
  // first command without a generator.
  size_t nil = 0;
  for (const auto& s : rig.F.Dialogs.Shown) nil += s.Kind == "ShowMessage" && s.Content == "CodeGenerator is NIL";
  EXPECT_EQ(nil, 5u);  // resources, driver, events, main, objects
  }

// The binary resource file is named after the first 8 characters of the
// project's name; a project whose name is no identifier generates nothing,
// so the file of an earlier generation stays as it was.
TEST(ScreenGenerateCommand, BinaryResourceFileNames) {
  struct Case {
    const char* Project;
    const char* Res;
    bool Written;
  } cases[] = {{"LongProjectName.qbpav", "LongProj.RES", true}, {"my.demo.project.qbpav", "my.RES", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Project);
    const auto dir = qb::test::ScratchFolder("binres");
    // The old file is made longer than the header so that a write over its beginning would leave a
    // remainder. The search for "old contents" below would then find it.
    qb::test::WriteAll(dir / k.Res, "old contents that are longer than the header");
    TGenerationRig rig(dir, {}, nullptr, k.Project);
    // With the resources kept out of the code, the generation writes them to the .RES file.
    rig.F.Board().ExtMem.ResourcesAsCode = false;
    rig.F.AddButton(rig.F.AddScreen("Home"), "B1");
    EXPECT_EQ(rig.Generate(), k.Written);
    const std::string bytes = qb::test::ReadAll(dir / k.Res);
    if (!k.Written) {
      EXPECT_EQ(bytes, "old contents that are longer than the header");
      continue;
    }
    EXPECT_EQ(rig.Model().Generator()->BinaryResourceFile, k.Res);
    ASSERT_GE(bytes.size(), 7u);
    // The length is given because the text contains zero bytes. Built from the literal alone, the
    // string would end at the first of them and hold 4 bytes instead of 7.
    EXPECT_EQ(bytes.substr(0, 7), std::string("\x52\x53\x43\x01\x00\x00\x00", 7));
    EXPECT_EQ(bytes.find("old contents"), std::string::npos);
  }
}

TEST(ScreenGenerateCommand, UnwritableResourceFileIsReportedAndTheModulesFollow) {
  const auto dir = qb::test::ScratchFolder("rofolder");
  TGenerationRig rig(dir);
  rig.F.Board().ExtMem.ResourcesAsCode = false;
  rig.F.AddButton(rig.F.AddScreen("Home"), "B1");
  // A folder in the place of the file: it cannot be replaced (also as root).
  std::filesystem::create_directories(dir / "Demo.RES" / "inside");
  EXPECT_FALSE(rig.Generate());
  // The failure has to name the file with its full path. Every message is searched, so the test
  // does not depend on where in the list it stands.
  bool named = false;
  for (const auto& m : rig.Messages) named = named || m.find((dir / "Demo.RES").string()) != std::string::npos;
  EXPECT_TRUE(named);
  // Unlike a board without display connections, a resource file that cannot be written does not
  // keep the sequence from generating these modules.
  for (const char* c : {"generate driver file", "generate events file", "generate main file", "generate objects file"})
    EXPECT_FALSE(rig.Module(c).empty()) << c;
}

TEST(ScreenGenerateCommand, SecondSequenceDropsLibrariesNoLongerNeeded) {
  const auto dir = qb::test::ScratchFolder("libraries");
  TGenerationRig rig(dir);
  TFixtureScreen& s = rig.F.AddScreen("Home");
  rig.F.AddButton(s, "B1");
  rig.F.Add<TProgressBarStandIn>(s, "Bar");
  rig.Generate();
  // Saves the project and reads the library list back from the file, so the test sees what is
  // stored and not just what the model holds. The save is checked with EXPECT because an ASSERT
  // returns without a value, which a lambda that returns a list cannot do.
  auto useses = [&] {
    EXPECT_TRUE(rig.F.Project.SaveToFile(rig.F.Project.FileName)) << rig.F.Project.DesignerError();
    platform::TIniFile ini(rig.F.Project.FileName);
    std::vector<std::string> names;
    const int count = ini.ReadInteger("Useses", "Count", 0);
    for (int i = 0; i < count; ++i) names.push_back(ini.ReadString("Useses", "File" + std::to_string(i), ""));
    return names;
  };
  auto first = useses();
  EXPECT_NE(std::find(first.begin(), first.end(), "Conversions"), first.end());
  // Index 1 is the progress bar, as the button was added first. The bar is what needed
  // "Conversions", so the second run must drop that library from the list.
  s.RemoveControl(s.Controls(1));
  rig.Generate();
  auto second = useses();
  EXPECT_EQ(std::find(second.begin(), second.end(), "Conversions"), second.end());
  EXPECT_EQ(rig.Model().AddedLibraries(), second);
}

TEST(ScreenGenerateCommand, ClosedEventsPageKeepsTheUserCodeOfTheFile) {
  const auto dir = qb::test::ScratchFolder("closedpage");
  TGenerationRig rig(dir);
  // The handler name is set before the first run, so that run already writes the routine which the
  // test then edits.
  rig.F.AddButton(rig.F.AddScreen("Home"), "B1").SetOnClick("B1Click");
  rig.Generate();
  TStringList events = rig.Module("generate events file");
  const long body = IndexFrom(events, "sub procedure B1Click()", size_t(IndexOf(events, "' Event Handlers")));
  events.insert(events.begin() + body + 1, "  DrawScreen(@Home)");
  ASSERT_TRUE(SaveTextLines(rig.F.Project.EventsFileName, events));
  rig.Generate();
  EXPECT_EQ(rig.Module("generate events file"), events);

  // An open page of the project wins over the file.
  TStringList page = events;
  // `body + 1` is the line inserted above, so the page and the file differ in that one line, and
  // the result shows which of the two was read.
  page[size_t(body) + 1] = "  ' edited in the page";
  rig.Pages.Pages.push_back({rig.F.Project.EventsFileName, _etEvents, page});
  rig.Generate();
  EXPECT_EQ(rig.Module("generate events file"), page);
}

TEST(ScreenGenerateCommand, AddMissingHandlerFunctionsCommand) {
  const auto dir = qb::test::ScratchFolder("missing");
  TGenerationRig rig(dir);
  rig.F.AddButton(rig.F.AddScreen("Home"), "B1");
  rig.Pages.Pages.push_back({rig.F.Project.EventsFileName, _etEvents, {"module x", "implements", "end."}});
  // The first file command binds the editor container.
  rig.Centre.SendPointer("load PNRA from file", nullptr);
  ASSERT_TRUE(rig.Container.EventsChanged);
  EXPECT_TRUE(rig.Container.Texts.empty()) << "it generates nothing";
  qb::workspace::TTextLines names({"A", "B"});
  rig.Centre.SendObject("add missing handler functions", &names);
  // The result goes to the container and not into the open page. That is why the test copies it
  // into the page before the command is sent again.
  EXPECT_EQ(rig.Container.Texts["add missing handler functions"],
            (TStringList{"module x", "implements", "", "sub procedure B()", "", "end sub", "", "sub procedure A()", "",
                         "end sub", "end."}));
  // A name the text implements already (in other letter case), or one
  // given twice, gets no second routine.
  rig.Pages.Pages.back().Lines = rig.Container.Texts["add missing handler functions"];
  // "a" is already there as "A" and must add nothing. "C" is new but given twice and must add one
  // routine.
  qb::workspace::TTextLines again({"a", "C", "C"});
  rig.Centre.SendObject("add missing handler functions", &again);
  // This refers to the container's own entry, which the next command writes again, so the checks
  // on it have to come before that command is sent.
  const TStringList& text = rig.Container.Texts["add missing handler functions"];
  EXPECT_EQ(std::count(text.begin(), text.end(), "sub procedure C()"), 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), "sub procedure a()"), 0);

  // A module that lost its frame (here "implements") is written anew, with
  // the marked blocks a generation writes around the handlers.
  rig.Pages.Pages.back().Lines = {"module x", "sub procedure A()", "end sub", "end."};
  rig.Centre.SendObject("add missing handler functions", &again);
  const TStringList& anew = rig.Container.Texts["add missing handler functions"];
  EXPECT_NE(std::find(anew.begin(), anew.end(), "implements"), anew.end());
  EXPECT_NE(std::find(anew.begin(), anew.end(), "' Event Handlers"), anew.end());
  EXPECT_EQ(anew.back(), "end.");
}

TEST(ScreenEventsModule, HandlerRoutineNamesAreTheImplementedRoutines) {
  // The names come in the order of their first appearance and in the spelling used there, so "One"
  // stays although "one" follows. In the last text a function, a comment, a missing blank, a name
  // that begins with a digit and a header without a name are all passed over.
  const struct {
    TStringList Text;
    TStringList Names;
  } cases[] = {
      // The interface's forward declarations are no routines.
      {{"module m", "sub procedure Declared()", "implements", "sub procedure Done()", "end sub", "end."}, {"Done"}},
      // Letter case, blanks and tabs; a name given twice counts once.
      {{"implements", "  SUB   Procedure\tOne( )", "Sub procedure one()", "sub procedure Two_2(dim x as byte)"},
       {"One", "Two_2"}},
      // Without an "implements" line the whole text counts; other lines do not.
      {{"sub procedure A()", "sub function B() as byte", "' sub procedure C()", "subprocedure D()",
        "sub procedure 9x()", "sub procedure"},
       {"A"}},
  };
  for (const auto& c : cases) EXPECT_EQ(HandlerRoutineNames(c.Text), c.Names);
}

}  // namespace
}  // namespace test_generate_command
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_generate_command {
namespace {

// Bad input: a long events file with the page closed keeps every line of
// its handler section; when a text that cannot be carried over cannot be
// saved either, no events module replaces it and the sequence says why.
TEST(ScreenGenerateCommand, LongEventsFileAndUnwritableBackup) {
  const auto dir = qb::test::ScratchFolder("longevents");
  TGenerationRig rig(dir);
  rig.F.AddButton(rig.F.AddScreen("Home"), "B1").SetOnClick("B1Click");
  rig.Generate();
  TStringList events = rig.Module("generate events file");
  // The end line is taken off and put back after the loop, so the 100000 lines land inside the
  // handler section, behind the last "end sub". They belong to no routine and must be kept all the
  // same.
  events.pop_back();  // "end."
  for (int i = 0; i < 100000; ++i) events.push_back("' line " + std::to_string(i));
  events.push_back("end.");
  ASSERT_TRUE(SaveTextLines(rig.F.Project.EventsFileName, events));
  EXPECT_TRUE(rig.Generate());
  EXPECT_EQ(rig.Module("generate events file"), events);

  // The start marker edited, and a folder where the backup would go.
  events[size_t(IndexOf(events, kUserCodeStart))] = "' User code";
  ASSERT_TRUE(SaveTextLines(rig.F.Project.EventsFileName, events));
  // The folder has a folder inside it, so it is not empty and cannot simply be replaced by the
  // backup file.
  std::filesystem::create_directories(rig.F.Project.EventsFileName + ".bak/x");
  // The texts of the earlier runs are removed, so what the container holds afterwards was written
  // by the run below. Without this the count of zero for the events file could not hold.
  rig.Container.Texts.clear();
  EXPECT_FALSE(rig.Generate());
  // Index 1 is the first message after the start line. This relies on the messages of the earlier
  // runs being gone, as the first run would otherwise have its closing line there.
  EXPECT_NE(rig.Messages[1].find("could not be saved as " + rig.F.Project.EventsFileName + ".bak"), std::string::npos)
      << rig.Messages[1];
  // No events text replaces the file's, whose lines stay as they were.
  EXPECT_EQ(rig.Container.Texts.count("generate events file"), 0u);
  EXPECT_FALSE(rig.Module("generate main file").empty());
  // Reads the file back from disk to show that the refused run left it alone, the edited marker
  // included.
  TStringList file;
  ASSERT_TRUE(LoadTextLines(rig.F.Project.EventsFileName, file));
  EXPECT_EQ(file, events);
}

}  // namespace
}  // namespace test_generate_command
}  // namespace qb::generators::test
