// The driver's drawing routines and screen drawing as text: which routines
// are written, their heads and frames, the const calls by architecture, the
// blank-line rule, and the screen routines' variants by screen kinds and
// chip. What the routines compute is run in the simulator by the e2e area.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {
namespace test_drawing_routines {
namespace {

bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool Contains(const TStringList& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}
std::string Joined(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += "[" + l + "]\n";
  return text;
}
// The lines of the routine whose head starts with `head`, to its "end sub".
TStringList Routine(const TStringList& lines, const std::string& head) {
  auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  auto end = std::find(at, lines.end(), "end sub");
  return at == lines.end() || end == lines.end() ? TStringList{} : TStringList(at, end + 1);
}

struct TDesign {
  std::string Chip = "FT800";
  qb::designer::TArhitecture Architecture = qb::designer::_arAVR;
  std::vector<std::pair<int, bool>> Objects;  // type, on a constant screen
  bool ConstantScreen = true, RamScreen = false;
};

TStringList DriverBody(const TDesign& d) {
  TFt8xxFixture f({d.Chip});
  f.Board().Architecture = d.Architecture;
  TatDiagram* constant = d.ConstantScreen ? &f.AddScreen("Home", true) : nullptr;
  TatDiagram* ram = d.RamScreen ? &f.AddScreen("Second") : nullptr;
  int n = 0;
  for (const auto& [type, onConstant] : d.Objects) {
    TatDiagram& screen = onConstant ? *constant : *ram;
    if (ft8xx::WidgetCapabilities(ObjTypeClass(type)) & ft8xx::wcText)
      f.AddText(screen, "W" + std::to_string(n++), type, "DejaVu Sans", 10);
    else
      f.AddWidget(screen, "W" + std::to_string(n++), type);
  }
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  f.Generator.AddDriverBody(lines);
  EXPECT_EQ(f.Generator.IndentLevel, 0);
  return lines;
}

TEST(Ft8xxDrawingRoutines, RoutinesWrittenAndTheirConstCalls) {
  // Only constant buttons: the const form alone; on AVR its caption calls
  // take the "_Const" variants, on ARM not.
  TDesign avr;
  avr.Objects = {{2, true}};
  const TStringList a = DriverBody(avr);
  const TStringList button = Routine(a, "sub procedure DrawCButton");
  ASSERT_FALSE(button.empty()) << Joined(a);
  EXPECT_EQ(button[0], "sub procedure DrawCButton(dim ACButton as TCButtonPtr)");
  EXPECT_FALSE(Contains(a, "DrawButton(")) << "no RAM form";
  EXPECT_TRUE(Has(button, "    textWidth  = FT800_Canvas_TextWidth_Const(ACButton^.Caption)"));
  EXPECT_TRUE(Contains(button, "FT800_Screen_TextPos_Const(ACButton^.Left_+(ACButton^.Pen_Width)+1, "));
  TDesign arm = avr;
  arm.Architecture = qb::designer::_arARM;
  const TStringList b = DriverBody(arm);
  EXPECT_TRUE(Has(b, "    textWidth  = FT800_Canvas_TextWidth(ACButton^.Caption)")) << Joined(b);
  EXPECT_FALSE(Contains(b, "_Const(")) << Joined(b);

  // Heads: the blanks after "(", the trailing blank, the lower-case b of
  // the scroll bar's record, the spinner's function.
  TDesign eve;
  eve.Objects = {{23, true}, {31, true}, {34, true}, {32, true}, {43, true}};
  const TStringList e = DriverBody(eve);
  for (const char* head : {"sub procedure DrawProgressBar(dim AProgressBar as TProgressBarPtr) ",
                           "sub procedure DrawEveScrollBar( dim AEveScrollBar as TEveScrollbarPtr)",
                           "sub procedure DrawEveToggle(dim AEveToggle as TEveTogglePtr)",
                           "sub procedure DrawEveNumber( dim AEveNumber as TEveNumberPtr) ",
                           "sub function DrawEveSpinner( dim AEveSpinner as TEveSpinnerPtr) as byte"})
    EXPECT_TRUE(Has(e, head)) << head << "\n" << Joined(e);
  // A progress bar whose range is empty is not divided by it (the
  // simulator does not stop at a division by 0, so the run cannot tell).
  const TStringList bar = Routine(e, "sub procedure DrawProgressBar");
  const TStringList guard = {"    if (AProgressBar^.Max = AProgressBar^.Min) then", "      relPos = 0", "    else",
                             "      relPos = (longint(AProgressBar^.Position-AProgressBar^.Min)*100) div "
                             "(AProgressBar^.Max-AProgressBar^.Min)",
                             "    end if"};
  EXPECT_NE(std::search(bar.begin(), bar.end(), guard.begin(), guard.end()), bar.end()) << Joined(bar);
  // The spinner draws only as its screen's running animation and says so.
  const TStringList spinner = Routine(e, "sub function DrawEveSpinner");
  EXPECT_EQ(TStringList(spinner.begin() + 1, spinner.begin() + 5),
            (TStringList{"dim animationPtr as ^TBytePtr", "", "  animationPtr = CurrentOvScreen.EveAnimation",
                         "  if (animationPtr^ = TBytePtr(AEveSpinner)) then"}));
  EXPECT_EQ(TStringList(spinner.end() - 6, spinner.end()),
            (TStringList{"    FT800_Screen_SpinnerCP(AEveSpinner^.Left_, AEveSpinner^.Top)", "    Result = 1", "  else",
                         "    Result = 0", "  end if", "end sub"}));
}

// The blank line after a routine's locals holds the indentation; the empty
// lines between body blocks hold nothing; the caption layout's own blank
// line holds its level's.
TEST(Ft8xxDrawingRoutines, BlankLines) {
  TDesign d;
  d.Objects = {{1, true}};
  d.Objects[0].second = false;
  d.RamScreen = true;
  const TStringList r = Routine(DriverBody(d), "sub procedure DrawButton");
  ASSERT_GT(r.size(), 4u);
  EXPECT_EQ(r[1], "  dim textWidth  as integer");
  EXPECT_EQ(r[3], "  ");
  EXPECT_EQ(r[4], "  if (AButton^.Visible) then");
  std::vector<std::string> blanks;
  for (const auto& l : r)
    if (l.find_first_not_of(' ') == std::string::npos) blanks.push_back(l);
  EXPECT_EQ(blanks, (std::vector<std::string>{"  ", "", "", "", "    "})) << Joined(r);
}

struct TScreenCase {
  const char* What;
  TDesign Design;
  std::vector<std::string> Present, Absent;
};

TEST(Ft8xxScreenDrawing, VariantsByScreensChipAndTypes) {
  TDesign ft800;
  ft800.Objects = {{14, true}};
  TDesign ft810 = ft800;
  ft810.Chip = "FT810";
  TDesign mixed = ft800;
  mixed.RamScreen = true;
  mixed.Objects.push_back({13, false});
  TDesign ramOnly;
  ramOnly.ConstantScreen = false;
  ramOnly.RamScreen = true;
  ramOnly.Objects = {{13, false}, {34, false}};
  TDesign spinner = ft800;
  spinner.Objects.push_back({34, true});
  const std::vector<TScreenCase> cases = {
      {"FT800: no display-size block, constant screens only: no else branch, no animation routines", ft800,
       {"sub procedure SetCurrentOvScreenByIndex(dim aScreenID as word)",
        "sub procedure DrawScreenO(dim aScreenID as word, dim aOptions as byte)",
        "  FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, CurrentOvScreen.Color, 255)",
        "  FT800_Screen_EndUpdate()", "    DrawScreenO(aScreenID, PNRA_LOAD_RES_ALL or PNRA_DISPLAY_EFF_LIGHTS_FADE)"},
       {"_Controller.Display", "DisableEveAnimation", "DScreens", "  LoadCurrentScreenResToGRAM(aOptions)"}},
      {"FT810: the display-size and rotation block", ft810,
       {"  if ((FT810_Controller.Display.Width <> CurrentOvScreen.Width) or",
        "      FT810_CP_CmdSetRotate((PNRA_FT810_CONFIG_DISPLAY.Rotate180 mod 2) + 2)"},
       {}},
      {"constant and RAM screens: both copy blocks", mixed,
       {"    CurrentOvScreen.Static_           = 0",
        "    CurrentOvScreen.Color             = DScreens[aScreenID]^.Color"},
       {}},
      {"RAM screens only: screens by pointer, animation routines by pointer", ramOnly,
       {"sub procedure DrawScreenO(dim aScreen as TScreenPtr, dim aOptions as byte)", "  CurrentScreen = aScreen",
        "  while (cOrder < CurrentScreen^.ObjectsCount)", "sub procedure DisableEveAnimation(dim AScreen as ^TScreen)",
        "  AScreen^.EveAnimation^ = AEveAnimation", "    DrawScreenO(aScreen, PNRA_LOAD_RES_NONE)"},
       {"SetCurrentOvScreenByIndex", "CurrentScreenID"}},
      {"spinners after the loop, their frame closed by the spinner block", spinner,
       {"  while (cntEveSpinner > 0) ", "    if (DrawEveSpinner(pEveSpinner^) <> 0) then", "    FT800_CP_EndUpdate()",
        "    FT800_Display_WaitSwapComplete(2000)", "    CScreens[aScreenID]^.EveAnimation^ = 0",
        "    CurrentOvScreen.EveAnimation      = CScreens[aScreenID]^.EveAnimation"},
       {"    if (pEveSpinner) then", "    DScreens[aScreenID]^.EveAnimation^ = 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TStringList body = DriverBody(c.Design);
    for (const auto& line : c.Present) EXPECT_TRUE(Has(body, line)) << line << "\n" << Joined(body);
    for (const auto& part : c.Absent) EXPECT_FALSE(Contains(body, part)) << part;
    // The copy of a RAM screen is the else branch of the constant screen's.
    const TStringList copy = Routine(body, "sub procedure SetCurrentOvScreenByIndex");
    EXPECT_EQ(Has(copy, "  else"), c.Design.ConstantScreen && c.Design.RamScreen);
  }
}

// The drawing loop's block of one type, and the routines' order in the
// body: the draw routines, the screen copy, DrawObject, DrawScreenO,
// DrawScreen, InitObjects.
TEST(Ft8xxScreenDrawing, LoopBlockAndRoutineOrder) {
  TDesign d;
  d.Objects = {{14, true}, {2, true}};
  const TStringList body = DriverBody(d);
  const TStringList block = {"    if (pCBox) then",
                             "      while (pCBox^^.Order = cOrder)",
                             "        if (actObjOrder <> cOrder) then ' draw pressed object at the end",
                             "          DrawCBox(pCBox^)",
                             "        end if",
                             "        Inc(cOrder)",
                             "        Inc(pCBox)",
                             "        Dec(cntCBox)",
                             "        if (cntCBox = 0)  then",
                             "          pCBox = 0",
                             "          break",
                             "        end if",
                             "      wend",
                             "      if (saveOrder <> cOrder) then",
                             "        continue",
                             "      end if",
                             "    end if",
                             ""};
  EXPECT_NE(std::search(body.begin(), body.end(), block.begin(), block.end()), body.end()) << Joined(body);
  std::vector<size_t> at;
  for (const char* head : {"sub procedure DrawCButton(", "sub procedure DrawCBox(", "sub procedure SetCurrentOvScreenByIndex(",
                           "sub procedure DrawObject(", "sub procedure DrawScreenO(", "sub procedure DrawScreen(",
                           "sub procedure InitObjects("}) {
    const auto it = std::find_if(body.begin(), body.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
    ASSERT_NE(it, body.end()) << head;
    at.push_back(size_t(it - body.begin()));
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
}

}  // namespace
}  // namespace test_drawing_routines
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_drawing_routines {
namespace {

// The driver module: its head up to "implements", the body, "end."; the
// same constant blocks and screen declarations as external declarations
// in its ".inc" (CR LF).
TEST(Ft8xxDriverModule, HeadBodyAndInc) {
  TFt8xxFixture f;
  f.AddWidget(f.AddScreen("Home", true), "Box1", 14);
  f.Generator.FillUsedObjectTypes();
  f.Generator.GenerateResources();
  const auto module = f.Generator.GenerateDriver();
  ASSERT_NE(module, nullptr) << f.Shown();
  const TStringList& m = *module;
  EXPECT_EQ(TStringList(m.begin(), m.begin() + 8),
            (TStringList{"module Demo_driver", "", "include Demo_types", "include Demo_objects",
                         "include Demo_resources", "include Demo_events_code", "", "' TFT module connections"}));
  EXPECT_EQ(m.back(), "end.");
  const auto implements = std::find(m.begin(), m.end(), "implements");
  ASSERT_NE(implements, m.end());
  EXPECT_TRUE(Has(TStringList(m.begin(), implements), "dim CurrentOvScreen as TOvScreen"));
  EXPECT_TRUE(Has(TStringList(implements, m.end()), "sub procedure DrawCBox( dim ACBox as TCBoxPtr)"));
  const std::string inc = qb::test::ReadAll(f.Folder / "Demo_driver.inc");
  EXPECT_NE(inc.find("\r\ndim CurrentOvScreen as TOvScreen external\r\n"), std::string::npos) << inc;
  EXPECT_NE(inc.find("\r\nsub procedure DrawCBox(dim ACBox as TCBoxPtr) external\r\n"), std::string::npos) << inc;
  EXPECT_EQ(inc.find("implements"), std::string::npos);
  // No screen is marked as the start screen: the start-up draws the first
  // one, and the user is told.
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u) << f.Shown();
  EXPECT_EQ(f.Dialogs.Shown[0].Content,
            "No screen is marked as the start screen. The program starts with the first screen, Home.");
  EXPECT_TRUE(Has(TStringList(implements, m.end()), "  DrawScreen(HomeScreenID)"));
}

}  // namespace
}  // namespace test_drawing_routines
}  // namespace qb::generators::test
