// The Pascal objects unit and its ".inc", the Pascal initialisers and the
// Pascal InitObjects. The expected lines are written by hand from the
// unit's layout: the names with their colons and the types with their
// semicolons in aligned columns, the code-memory qualifier "code; far;" of
// the AVR boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "designer/diagram/ov_diagram.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/dgr_ft_toggle.h"
#include "tests/screen_codegen_ft8xx/unit/pascal_fixture.h"

namespace qb::generators::test {
namespace test_pascal_objects {
namespace {

using namespace qb::generators::ft8xx;
using qb::test::ReadAll;

std::string Joined(const TStringList& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}
size_t Count(const TStringList& lines, const std::string& line) {
  return size_t(std::count(lines.begin(), lines.end(), line));
}
bool Has(const TStringList& lines, const std::string& line) { return Count(lines, line) > 0; }
// The side file's lines (CR LF).
TStringList Lines(const std::string& text) {
  TStringList lines;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  return lines;
}
std::string Blanks(size_t n) { return std::string(n, ' '); }

qb::widgets::TDgrButton& Button(TatDiagram& screen, const std::string& name, const std::string& caption,
                                bool isStatic) {
  auto& b = static_cast<qb::widgets::TDgrButton&>(screen.AddControl(std::make_unique<qb::widgets::TDgrButton>()));
  b.Name = name;
  b.SetStatic(isStatic);
  query<IOvTextProperty>(&b)->SetCaption(caption);
  return b;
}

// A designer screen with its events, put into the fixture's screen list.
template <class Fixture>
TOvDiagram& Screen(Fixture& f, std::vector<std::unique_ptr<TOvDiagram>>& owned, const std::string& name,
                   bool isStatic) {
  owned.push_back(std::make_unique<TOvDiagram>());
  TOvDiagram& s = *owned.back();
  s.Name = name;
  s.Static_ = isStatic;
  f.Screens.push_back(&s);
  return s;
}

TEST(Ft8xxPascalObjects, ConstantScreenWithTwoButtons) {
  TFt8xxPascalFixture f;
  auto& main = f.AddScreen("Main", true);
  Button(main, "B1", "One", true);
  Button(main, "B2", "Two", true);
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateObjects();
  ASSERT_NE(module, nullptr) << f.Shown();
  const TStringList& m = *module;
  ASSERT_GE(m.size(), 10u);
  EXPECT_EQ(TStringList(m.begin(), m.begin() + 6),
            (TStringList{"unit Demo_objects;", "", "uses Demo_types, Demo_resources, Demo_events_code;", "",
                         "{$I Demo_driver.inc}", ""}));
  EXPECT_EQ(TStringList(m.end() - 4, m.end()), (TStringList{"", "implementation", "", "end."}));

  // The object list declared before the screen record that points to it:
  // name column "Main_CButtons:", type column "TCButton" + 18 + 1.
  const std::string forward = "const Main_CButtons: array[002] of TCButtonPtr;  code; far; forward;";
  const auto at = std::find(m.begin(), m.end(), forward);
  ASSERT_NE(at, m.end()) << Joined(m);
  EXPECT_EQ(*(at - 1), "");
  EXPECT_EQ(*(at + 1), "");
  EXPECT_EQ(*(at + 2), "const Main: TCScreen = (");
  EXPECT_EQ(*(at + 3), "  // Main: Init block start");
  // The value column: at least 16 (the "@Main_CButtons," of 15 needs no
  // more).
  EXPECT_TRUE(Has(m, "  @Main_CButtons," + Blanks(1) + " // Main.CButtons")) << Joined(m);
  EXPECT_TRUE(Has(m, "  0" + Blanks(15) + " // Main.OnPress")) << "the last element without its comma";

  // The buttons: the caption and the record in the object's two columns
  // ("B1_Caption:" and "string[4]" + 1).
  EXPECT_TRUE(Has(m, "const B1_Caption: string[4] = 'One'; code; far;")) << Joined(m);
  const auto b1 = std::find(m.begin(), m.end(), "const B1:         TCButton  = (");
  ASSERT_NE(b1, m.end()) << Joined(m);
  // The value column: the gradient constant "_FT800_BRUSH_GR_NONE" + 1.
  EXPECT_EQ(*(b1 + 1), "  32768," + Blanks(15) + " // B1.OwnerScreenID");
  EXPECT_EQ(*(b1 + 2), "  0," + Blanks(19) + " // B1.Order");
  EXPECT_TRUE(Has(m, "  _FT800_BRUSH_GR_NONE, // B1.Gradient"));
  EXPECT_TRUE(Has(m, "  @B1_Caption," + Blanks(9) + " // B1.Caption"));
  EXPECT_TRUE(std::any_of(b1, m.end(), [](const std::string& l) { return l.size() > 11 && l.substr(l.size() - 11) == " // B1.Left"; }))
      << "Left_ is Left in Pascal";
  const auto close = std::find(b1, m.end(), "); code; far;");
  ASSERT_NE(close, m.end());
  EXPECT_EQ((close - 1)->substr(0, 3), "  0") << "the last element, OnPress, has no comma";
  EXPECT_EQ((close - 1)->find(','), std::string::npos);

  // The list itself after the screen's objects.
  const auto full = std::find(m.begin(), m.end(), "const Main_CButtons: array[002] of TCButtonPtr  = (");
  ASSERT_NE(full, m.end()) << Joined(m);
  EXPECT_EQ(*(full - 1), "");
  EXPECT_EQ(*(full + 1), "  @B1,                  ");
  EXPECT_EQ(*(full + 2), "  @B2                   ");
  EXPECT_EQ(*(full + 3), "); code; far;");
  EXPECT_EQ(*(full + 4), "");
  EXPECT_TRUE(Has(m, "const DrawHandlerTable: array[44] of TPointer = ("));
  EXPECT_TRUE(Has(m, "  @DrawCButton," + Blanks(3) + " // CButton draw handler"));

  // The ".inc": every declaration external, the button list's twice.
  const TStringList inc = Lines(ReadAll(f.Folder / "Demo_objects.inc"));
  EXPECT_EQ(Count(inc, "const Main_CButtons: array[002] of TCButtonPtr;  code; far; external;"), 2u)
      << Joined(inc);
  for (const char* line :
       {"const Main: TCScreen; external;", "const B1_Caption: string[4]; code; far; external;",
        "const B1:         TCButton;  code; far; external;", "var CurrentOvScreen: TOvScreen; external;",
        "var CurrentScreenID: word; external;", "const DrawHandlerTable: array[44] of TPointer; external;"})
    EXPECT_TRUE(Has(inc, line)) << line << "\n" << Joined(inc);
  for (const std::string& line : inc) EXPECT_EQ(line.find(" = "), std::string::npos) << line;
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
}

TEST(Ft8xxPascalObjects, RamObjectsAndCaptionsWithQuotesAndControlCharacters) {
  TFt8xxPascalFixture f;
  auto& main = f.AddScreen("Main");
  Button(main, "B1", "It's\tok", false);
  Button(main, "B2", "Say \"hi\"", true);
  auto& toggle = static_cast<qb::widgets::TDgrEveToggle&>(
      main.AddControl(std::make_unique<qb::widgets::TDgrEveToggle>()));
  toggle.Name = "T1";
  toggle.SetStateOffCaption("don't");
  toggle.SetStateOnCaption("on");
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateObjects();
  ASSERT_NE(module, nullptr) << f.Shown();
  const TStringList& m = *module;
  // RAM screens' object lists are declared as well, in both outputs; the
  // columns: "Main_EveToggles:" and "TEveToggle" + 18 + 1.
  const std::string buttons = "const Main_Buttons:" + Blanks(3) + " array[001] of TButtonPtr;" + Blanks(4) + " code; far;";
  EXPECT_TRUE(Has(m, buttons + " forward;")) << Joined(m);
  EXPECT_TRUE(Has(m, "const Main_CButtons:" + Blanks(2) + " array[001] of TCButtonPtr;" + Blanks(3) + " code; far; forward;"));
  EXPECT_TRUE(Has(m, "const Main_EveToggles: array[001] of TEveTogglePtr;" + Blanks(1) + " code; far; forward;"));
  EXPECT_TRUE(Has(m, "var   Main: TScreen;"));
  // Seven characters: storage of eight.
  EXPECT_TRUE(Has(m, "var   B1_Caption: string[8];"));
  EXPECT_TRUE(Has(m, "var   B1:         TButton;  "));
  // A toggle's two captions, each stored with one character more; the
  // name column starts at "T1_StateOFF_Caption:", the type column at
  // "TEveToggle" + 1.
  EXPECT_TRUE(Has(m, "var   T1_StateOFF_Caption: string[6]; ")) << Joined(m);
  EXPECT_TRUE(Has(m, "var   T1_StateON_Caption:  string[3]; "));
  EXPECT_TRUE(Has(m, "var   T1:                  TEveToggle;"));
  // A constant caption with a single quote or a control character: the
  // character as a Chr piece, joined to the quoted runs.
  EXPECT_TRUE(Has(m, "const B2_Caption: string[9] = 'Say \"hi\"'; code; far;")) << Joined(m);
  const TStringList inc = Lines(ReadAll(f.Folder / "Demo_objects.inc"));
  EXPECT_TRUE(Has(inc, "var CurrentScreen: TScreenPtr; external;")) << Joined(inc);
  EXPECT_TRUE(Has(inc, "var   B1_Caption: string[8]; external;"));
  EXPECT_EQ(Count(inc, buttons + " external;"), 2u);

  // The RAM button's caption is set at run time.
  TStringList init;
  f.Generator.AddPascalInitObjectsRoutine(init);
  ASSERT_GE(init.size(), 4u);
  EXPECT_EQ(init[1], "procedure InitObjects();");
  EXPECT_EQ(init[2], "begin");
  EXPECT_EQ(init.back(), "end;");
  const auto caption = std::find_if(init.begin(), init.end(),
                                    [](const std::string& l) { return l.rfind("  B1_Caption ", 0) == 0; });
  ASSERT_NE(caption, init.end()) << Joined(init);
  EXPECT_EQ(caption->substr(caption->find(" := ")), " := 'It' + Chr(39) + 's' + Chr(9) + 'ok';");
  EXPECT_EQ(*(caption + 1), "  B1.Caption       := @B1_Caption;");
  const auto off = std::find_if(init.begin(), init.end(),
                                [](const std::string& l) { return l.rfind("  T1_StateOFF_Caption ", 0) == 0; });
  ASSERT_NE(off, init.end()) << Joined(init);
  EXPECT_EQ(off->substr(off->find(" := ")), " := 'don' + Chr(39) + 't';");
  EXPECT_EQ((off + 1)->substr((off + 1)->find(" := ")), " := 'on';");
  EXPECT_EQ(*(off + 2), "  T1.StateOFF_Caption := @T1_StateOFF_Caption;");
}

// Objects without a text cell (boxes) are listed as well: the screen
// record names their list, so the list must exist and count them all.
TEST(Ft8xxPascalObjects, BoxListsCountEveryBox) {
  TFt8xxPascalFixture f;
  auto& main = f.AddScreen("Main", true);
  for (const char* name : {"Box1", "Box2"}) {
    auto& b = static_cast<qb::widgets::TDgrBox&>(main.AddControl(std::make_unique<qb::widgets::TDgrBox>()));
    b.Name = name;
    query<IOvStaticProperty>(&b)->SetStatic(true);
    ASSERT_EQ(b.TextCells.Count(), 0u);
  }
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateObjects();
  ASSERT_NE(module, nullptr) << f.Shown();
  const auto list = std::find_if(module->begin(), module->end(), [](const std::string& l) {
    return l.rfind("const Main_CBoxes", 0) == 0 && l.find("array[002] of TCBoxPtr") != std::string::npos;
  });
  EXPECT_NE(list, module->end());
}

TEST(Ft8xxPascalObjects, ConstantCaptionsAsChrPieces) {
  struct Case {
    std::string Caption, Literal;
  };
  const Case cases[] = {
      {"It's", "'It' + Chr(39) + 's'"},
      {"a\tb", "'a' + Chr(9) + 'b'"},
      {"'", "Chr(39) + ''"},
      {"", "''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    TFt8xxPascalFixture f;
    auto& main = f.AddScreen("Main", true);
    Button(main, "B1", c.Caption, true);
    f.Generator.FillUsedObjectTypes();
    const auto module = f.Generator.GenerateObjects();
    ASSERT_NE(module, nullptr) << f.Shown();
    const auto line = std::find_if(module->begin(), module->end(),
                                   [](const std::string& l) { return l.rfind("const B1_Caption:", 0) == 0; });
    ASSERT_NE(line, module->end()) << Joined(*module);
    EXPECT_EQ(line->substr(line->find(" = ")), " = " + c.Literal + "; code; far;");
  }
}

TEST(Ft8xxPascalObjects, PlainCodeMemoryOffTheFarArchitectures) {
  TFt8xxPascalFixture f;
  f.Board().Architecture = qb::designer::_arPIC32;
  Button(f.AddScreen("Main", true), "B1", "One", true);
  f.Generator.FillUsedObjectTypes();
  const auto module = f.Generator.GenerateObjects();
  ASSERT_NE(module, nullptr) << f.Shown();
  EXPECT_TRUE(Has(*module, "const Main_CButtons: array[001] of TCButtonPtr;  code; forward;")) << Joined(*module);
  EXPECT_TRUE(Has(*module, "const B1_Caption: string[4] = 'One'; code;"));
  EXPECT_EQ(Count(*module, "); code;"), 2u) << "the button's record and the list";
  for (const std::string& line : *module) EXPECT_EQ(line.find("far"), std::string::npos) << line;
}

TEST(Ft8xxPascalObjects, AnUnwritableIncFileGivesNoUnit) {
  TFt8xxPascalFixture f;
  Button(f.AddScreen("Main", true), "B1", "One", true);
  f.Generator.FillUsedObjectTypes();
  std::filesystem::create_directories(f.Folder / "Demo_objects.inc");
  EXPECT_EQ(f.Generator.GenerateObjects(), nullptr);
  EXPECT_NE(f.Shown().find("Demo_objects.inc"), std::string::npos) << f.Shown();
}

TEST(Ft8xxPascalObjects, EventRecordsWidenTheColumns) {
  for (bool constant : {true, false}) {
    SCOPED_TRACE(constant);
    std::vector<std::unique_ptr<TOvDiagram>> owned;
    TFt8xxPascalFixture f;
    auto& main = Screen(f, owned, "Main", constant);
    main.OnPress = "MainPress";
    auto& b1 = Button(main, "B1", "Go", constant);
    auto* events = query<IOvEventsProperty>(&b1);
    events->SetOnUp("B1Up");
    events->SetSoundUp("Play");
    events->SetVolumeUp(50);
    f.Generator.FillUsedObjectTypes();
    const auto module = f.Generator.GenerateObjects();
    ASSERT_NE(module, nullptr) << f.Shown();
    const TStringList& m = *module;
    const TStringList inc = Lines(ReadAll(f.Folder / "Demo_objects.inc"));
    if (constant) {
      // The screen's name column is widened to "Main_OnPress:".
      const auto event = std::find(m.begin(), m.end(), "const Main_OnPress: TCEvent  = (");
      ASSERT_NE(event, m.end()) << Joined(m);
      // The event's elements: one value column for the action and the
      // sound, "(" and ")" around the sound.
      const size_t column = (event + 1)->find(" // ");
      EXPECT_EQ((event + 1)->substr(0, 13), "  @MainPress,");
      EXPECT_EQ((event + 1)->substr(column), " // Main_OnPress.Action");
      EXPECT_EQ(*(event + 2), "  (");
      EXPECT_EQ((event + 3)->substr(0, 19), "  PNRA_SNDACT_NONE,");
      EXPECT_EQ((event + 3)->substr(column), " // Main_OnPress.Sound.SndAct");
      EXPECT_EQ((event + 6)->substr(column), " // Main_OnPress.Sound.Volume");
      EXPECT_EQ((event + 6)->find(','), std::string::npos) << "the sound's last element without its comma";
      EXPECT_EQ(*(event + 7), "  )");
      EXPECT_EQ(*(event + 8), ");");
      EXPECT_EQ(*(event + 9), "const Main:         TCScreen = (");
      EXPECT_TRUE(Has(m, "  @Main_OnPress" + Blanks(3) + " // Main.OnPress")) << "the last element";
      const auto up = std::find(m.begin(), m.end(), "const B1_OnUp:    TCEvent   = (");
      ASSERT_NE(up, m.end()) << Joined(m);
      EXPECT_EQ((up + 3)->substr(0, 19), "  PNRA_SNDACT_PLAY,");
      EXPECT_EQ((up + 6)->substr(0, 6), "  127 ") << "volume 50 of 255";
      EXPECT_TRUE(Has(inc, "const Main_OnPress: TCEvent;  external;")) << Joined(inc);
      EXPECT_TRUE(Has(inc, "const Main:         TCScreen; external;"));
      EXPECT_TRUE(Has(inc, "const B1_OnUp:    TCEvent;   external;"));
    } else {
      EXPECT_TRUE(Has(m, "var   Main_OnPress: TEvent; ")) << Joined(m);
      EXPECT_TRUE(Has(m, "var   Main:         TScreen;"));
      EXPECT_TRUE(Has(m, "var   B1_OnUp:    TEvent;   "));
      EXPECT_TRUE(Has(inc, "var   Main_OnPress: TEvent;  external;")) << Joined(inc);
      EXPECT_TRUE(Has(inc, "var   B1_OnUp:    TEvent;    external;"));
      // Their values are set at run time.
      TStringList init;
      f.Generator.AddPascalInitObjectsRoutine(init);
      EXPECT_TRUE(Has(init, "  // Main: Init block start")) << Joined(init);
      EXPECT_TRUE(Has(init, "  Main.OnPress           := @Main_OnPress;"));
      EXPECT_TRUE(Has(init, "  Main_OnPress.Action       := @MainPress;"));
      EXPECT_TRUE(Has(init, "  B1_OnUp.Sound.Volume := 127;"));
      EXPECT_TRUE(Has(init, "  B1.OnUp          := @B1_OnUp;"));
      EXPECT_TRUE(std::any_of(init.begin(), init.end(), [](const std::string& l) { return l.rfind("  B1.Left ", 0) == 0; }));
      // Every statement ends in ";".
      for (size_t i = 3; i + 1 < init.size(); ++i)
        if (!init[i].empty() && init[i].find("//") != 2) {
          EXPECT_EQ(init[i].back(), ';') << init[i];
        }
    }
    EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  }
}

TEST(Ft8xxPascalObjects, ListColumnsCountTheAddressSign) {
  TFt8xxPascalFixture f;
  auto& settings = f.AddScreen("Settings", true);
  Button(settings, "B1", "One", true);
  auto& label = static_cast<TTextStandIn&>(f.AddWidget(settings, "Heading1", 6));
  label.SetCaption("Hi");
  f.Generator.FillUsedObjectTypes();
  // "@Heading1_Caption," is 18 wide (BASIC counts the name without "@").
  TStringList object;
  f.Generator.AddObjectInitializer(object, "Settings", true, 1, label);
  EXPECT_TRUE(Has(object, "  @Heading1_Caption, // Heading1.Caption")) << Joined(object);
  EXPECT_TRUE(Has(object, "  32768," + Blanks(12) + " // Heading1.OwnerScreenID"));

  TStringList lines;
  f.Generator.AddPascalScreenRecordInitializer(lines, &settings, true);
  // "@Settings_CButtons," is 19 wide: the column is too (BASIC: 17, raised
  // to 16 + 1 by nothing else).
  EXPECT_TRUE(Has(lines, "  @Settings_CButtons, // Settings.CButtons")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "  1," + Blanks(17) + " // Settings.CButtonsCount"));
  EXPECT_EQ(lines.back(), "  0" + Blanks(18) + " // Settings.OnPress");
}

// The names a unit declares: "const X:" / "var X:" in Pascal, "const X as"
// / "dim X as" in BASIC.
std::set<std::string> DeclaredNames(const TStringList& lines, bool pascal) {
  static const std::regex p(R"(^(const|var) +([A-Za-z_][A-Za-z0-9_]*):)");
  static const std::regex b(R"(^(const|dim) +([A-Za-z_][A-Za-z0-9_]*) +as )");
  std::set<std::string> names;
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_search(line, m, pascal ? p : b)) names.insert(m[2].str());
  }
  return names;
}

TEST(Ft8xxPascalObjects, EveryBasicDeclarationHasItsPascalTwin) {
  // A design with constant and RAM screens, captions, a toggle, events and
  // objects without captions; the BASIC generator on the same design.
  // Text widgets of the same kind for both generators.
  auto text = [](TatDiagram& screen, const std::string& name, int type) {
    auto& w = static_cast<TTextStandIn&>(
        screen.AddControl(std::make_unique<TTextStandIn>(std::string(ObjTypeClass(type)), TObjTypes(type), qb::designer::_otUnknown)));
    w.Name = name;
    w.SetCaption(name);
  };
  auto build = [&](auto& f, std::vector<std::unique_ptr<TOvDiagram>>& owned) {
    auto& main = Screen(f, owned, "Main", true);
    main.OnUp = "MainUp";
    auto& setup = Screen(f, owned, "Setup", false);
    Button(main, "B1", "One", true);
    auto& b2 = Button(main, "B2", "Two", false);
    query<IOvEventsProperty>(&b2)->SetOnClick("B2Click");
    text(setup, "Text1", 41);
    text(setup, "Toggle1", 32);
    f.AddWidget(setup, "Box1", 13);
    f.Generator.FillUsedObjectTypes();
  };
  // One active project at a time: the BASIC run first.
  std::set<std::string> basicNames, basicIncNames;
  {
    std::vector<std::unique_ptr<TOvDiagram>> owned;
    TFt8xxFixture basic;
    build(basic, owned);
    const auto b = basic.Generator.GenerateObjects();
    ASSERT_NE(b, nullptr) << basic.Shown();
    basicNames = DeclaredNames(*b, false);
    basicIncNames = DeclaredNames(Lines(ReadAll(basic.Folder / "Demo_objects.inc")), false);
  }
  std::vector<std::unique_ptr<TOvDiagram>> owned;
  TFt8xxPascalFixture pascal;
  build(pascal, owned);
  const auto p = pascal.Generator.GenerateObjects();
  ASSERT_NE(p, nullptr) << pascal.Shown();
  EXPECT_GE(basicNames.size(), 14u);
  EXPECT_EQ(DeclaredNames(*p, true), basicNames);
  const TStringList pascalInc = Lines(ReadAll(pascal.Folder / "Demo_objects.inc"));
  EXPECT_EQ(DeclaredNames(pascalInc, true), basicIncNames);

  // Structure: the unit ends "end.", every "= (" list is closed by a line
  // starting ")", and every declaration line ends in ";".
  const TStringList& m = *p;
  EXPECT_EQ(m.back(), "end.");
  int open = 0;
  for (const std::string& line : m) {
    if (line.size() >= 3 && line.substr(line.size() - 3) == "= (") ++open;
    if (line.rfind(")", 0) == 0) --open;
    EXPECT_GE(open, 0) << line;
    if (line.rfind("const ", 0) == 0 || line.rfind("var ", 0) == 0) {
      const std::string t = line.substr(0, line.find_last_not_of(' ') + 1);
      EXPECT_TRUE(t.back() == ';' || t.substr(t.size() - 3) == "= (") << line;
    }
  }
  EXPECT_EQ(open, 0);
  for (const std::string& line : pascalInc)
    if (!line.empty() && line.rfind("//", 0) != 0) {
      EXPECT_EQ(line.substr(line.size() - 9), "external;") << line;
    }
}

}  // namespace
}  // namespace test_pascal_objects
}  // namespace qb::generators::test
