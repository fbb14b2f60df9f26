// The Pascal units of three designs (constant screens on FT800, RAM
// screens only on FT810, every object type with pictures) checked for
// their structure: each unit ends with its one "end.", every "begin" and
// "record" is closed by an "end", every value list "(" by a ")", every
// declaration ends in ";", and every name the BASIC generator declares in
// a module is declared by its Pascal twin.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>

#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/unit/pascal_fixture.h"

namespace qb::generators::test {
namespace test_pascal_structure {
namespace {

using qb::test::ReadAll;
using qb::test::WriteAll;

// Strips blanks only, not tabs. A line that is empty or all blanks returns early, so the substr
// below can count on a first and a last character being found.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
// The size test comes first because the unsigned subtraction after it would wrap for a string
// shorter than the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
std::string Joined(const TStringList& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

// A text widget with a font, and a picture widget, for either fixture.
TTextStandIn& Text(TatDiagram& screen, const std::string& name, int type, int size) {
  // The constant form of a type is numbered directly after its RAM form, and either number may be
  // passed. If 2 is a static type, both 1 and 2 give ram 1 and a constant type of 2; a type
  // without a constant neighbour gets _otUnknown.
  const int ram = IsStaticObjType(type) ? type - 1 : type;
  const bool hasConstant = IsStaticObjType(type) || IsStaticObjType(type + 1);
  auto& w = static_cast<TTextStandIn&>(screen.AddControl(std::make_unique<TTextStandIn>(
      std::string(ObjTypeClass(type)), TObjTypes(ram), hasConstant ? TObjTypes(ram + 1) : qb::designer::_otUnknown)));
  w.Name = name;
  w.Static = IsStaticObjType(type);
  w.SetCaption(name);
  w.SetFontName("DejaVu Sans");
  w.SetFontSize(size);
  return w;
}
void Image(TatDiagram& screen, const std::string& name, const std::filesystem::path& file, int side, bool isStatic) {
  auto& w = static_cast<TSizedImage&>(screen.AddControl(
      std::make_unique<TSizedImage>("TDgrImage", qb::designer::_otImage, qb::designer::_otStaticImage)));
  w.Name = name;
  w.Path = file.string();
  w.Static = isStatic;
  w.Width_ = side;
  w.Height_ = side;
}

// Build takes its makers as std::function, so one design can be built on the BASIC and on the
// Pascal fixture although these are different classes.
struct TDesign {
  const char* Name;
  const char* Chip;
  const char* Device;
  // Builds the screens: the fixture's screen maker, its widget maker and
  // its folder.
  std::function<void(const std::function<TatDiagram&(const std::string&, bool)>&,
                     const std::function<void(TatDiagram&, const std::string&, int)>&, const std::filesystem::path&)>
      Build;
};

// The list is made once, but each Build runs once per fixture. It therefore writes its bitmaps
// into the folder it is handed and keeps no state between runs.
const std::vector<TDesign>& Designs() {
  static const std::vector<TDesign> designs = {
      {"static screens on FT800", "FT800", "ATmega2560",
       [](auto screen, auto widget, const std::filesystem::path& folder) {
         auto& main = screen("Main", true);
         auto& other = screen("Other", true);
         Text(main, "Button1", 2, 12);
         Text(main, "Label1", 6, 12);
         widget(other, "Box1", 14);
         WriteAll(folder / "logo.bmp", BmpBytes(16, 4, 1, {0x000000, 0xFFFFFF}));
         Image(other, "Logo", folder / "logo.bmp", 4, true);
       }},
      {"RAM screens only on FT810", "FT810", "ATmega1284P",
       [](auto screen, auto widget, const std::filesystem::path&) {
         auto& main = screen("Main", false);
         Text(main, "Button1", 1, 10);
         Text(main, "Text1", 41, 10);
         widget(main, "Gauge1", 26);
         widget(main, "Spinner1", 34);
       }},
      {"every type with pictures", "FT800", "ATmega2560",
       [](auto screen, auto widget, const std::filesystem::path& folder) {
         auto& s = screen("Constant", true);
         auto& d = screen("Ram", false);
         for (int t = 1; t <= 44; ++t) {
           auto& on = IsStaticObjType(t) ? s : d;
           if (t == 7 || t == 8) continue;
           // The capability bit decides the maker: types with text go through Text and so get a
           // caption and a font, the others through the fixture's widget maker. The type number in
           // the name keeps the declared names distinct.
           if (ft8xx::WidgetCapabilities(ObjTypeClass(t)) & ft8xx::wcText)
             Text(on, "W" + std::to_string(t), t, 10);
           else
             widget(on, "W" + std::to_string(t), t);
         }
         WriteAll(folder / "photo.bmp", BmpBytes(4, 4, 24));
         Image(s, "Bmp", folder / "photo.bmp", 4, true);
         Image(d, "RamBmp", folder / "photo.bmp", 4, false);
       }},
  };
  return designs;
}

// The units of a generator, by module name.
using TUnits = std::map<std::string, TStringList>;

// Builds the design, then runs the generator and gathers its output as plain lines.
// FillUsedObjectTypes has to follow Build, as it needs the finished screens, and the ".inc" files
// are read only after the objects and resources modules have been generated.
template <class Fixture>
TUnits Generate(Fixture& f, const TDesign& design) {
  design.Build([&](const std::string& name, bool isStatic) -> TatDiagram& { return f.AddScreen(name, isStatic); },
               [&](TatDiagram& screen, const std::string& name, int type) { f.AddWidget(screen, name, type); },
               f.Folder);
  f.Generator.FillUsedObjectTypes();
  // Static because the generator is given the address of the list, and the caller's fixture lives
  // on after this function returns.
  static const TStringList handlers = {"Button1Click", "MainUp"};
  f.Generator.SetUsedHandlerNames(&handlers);
  TUnits units;
  // A null module is recorded as a failure and left out of the map, so the remaining modules are
  // still generated and the caller's count of units comes out short.
  auto put = [&](const char* name, std::unique_ptr<TStringList> lines) {
    EXPECT_NE(lines, nullptr) << name << "\n" << f.Shown();
    if (lines != nullptr) units[name] = *lines;
  };
  put("resources", f.Generator.GenerateResources());
  put("types", f.Generator.GenerateTypes());
  put("objects", f.Generator.GenerateObjects());
  put("events_code", f.Generator.GenerateEvents({}));
  put("main", f.Generator.GenerateMain());
  for (const char* inc : {"objects", "resources"}) {
    const std::string text = ReadAll(f.Folder / (std::string("Demo_") + inc + ".inc"));
    TStringList lines;
    size_t from = 0;
    // Only text closed by CR LF becomes a line: "a\r\nb" would give just "a".
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
      lines.push_back(text.substr(from, at - from));
    units[std::string(inc) + ".inc"] = lines;
  }
  return units;
}

// The names a unit declares or defines: its constants, variables, types
// and routines.
std::set<std::string> Names(const TStringList& lines, bool pascal) {
  // Anchored at the line start, so indented lines are passed over. "const Tahoma10_Regular :
  // array[3] of byte = (" gives Tahoma10_Regular, and "procedure InitObjects();" gives
  // InitObjects.
  static const std::regex p(R"(^(?:const|var|type|procedure|function) +([A-Za-z_][A-Za-z0-9_]*) *[:=(])");
  static const std::regex b(
      R"(^(?:const|dim|typedef|structure|sub procedure|sub function) +([A-Za-z_][A-Za-z0-9_]*)(?: +as |\(| *$))");
  // A set, so a name declared forward and again in full counts once, and the order of declarations
  // does not matter.
  std::set<std::string> names;
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_search(line, m, pascal ? p : b)) names.insert(m[1].str());
  }
  return names;
}

// Works on one unit at a time by counting open blocks and open value lists line by line. The
// ASSERT leaves the function on an empty unit, before back() would be called on it.
void CheckStructure(const std::string& unit, const TStringList& lines) {
  SCOPED_TRACE(unit);
  const bool inc = EndsWith(unit, ".inc");
  if (!inc) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "end."), 1);
  }
  // For an event record, "= (" raises lists to 1, the "(" of the sound to 2, its ")" lowers it to
  // 1 and the closing ");" to 0. Neither count may drop below zero on the way, which catches a
  // close that comes before its open.
  int blocks = 0, lists = 0;
  for (const std::string& line : lines) {
    const std::string t = Trim(line);
    if (t.rfind("//", 0) == 0 || t.empty()) continue;
    if (t == "begin" || EndsWith(t, "= record")) ++blocks;
    // The program's block closes with "end.".
    if (t == "end" || t.rfind("end;", 0) == 0 || (t == "end." && unit == "main")) --blocks;
    if (t == "(" || EndsWith(t, "= (")) ++lists;
    if (t.rfind(")", 0) == 0) --lists;
    EXPECT_GE(blocks, 0) << line;
    EXPECT_GE(lists, 0) << line;
    // Lines inside a list or a block are not top-level declarations, so the ending is checked only
    // when both counts are zero.
    if (lists == 0 && blocks == 0)
      for (const char* word : {"const ", "var ", "type ", "procedure ", "unit ", "uses ", "program "})
        if (t.rfind(word, 0) == 0) {
          EXPECT_TRUE(EndsWith(t, ";") || EndsWith(t, "= (") || EndsWith(t, "= record")) << line;
        }
    if (inc) {
      EXPECT_TRUE(EndsWith(t, "external;")) << line;
    }
  }
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(lists, 0);
}

TEST(Ft8xxPascalStructure, ThreeDesignsAgainstTheirBasicModules) {
  for (const TDesign& design : Designs()) {
    SCOPED_TRACE(design.Name);
    // One active project at a time: the BASIC modules first.
    TFt8xxSpec spec;
    spec.Chip = design.Chip;
    spec.Device = design.Device;
    // Declared outside the block below so that the copied lines outlive the BASIC fixture.
    TUnits basic;
    {
      TFt8xxFixture f(spec);
      basic = Generate(f, design);
      EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
    }
    // Declared before the fixture that receives its address, so it is destroyed after it.
    TPascalFontEngine engine;
    TFt8xxPascalFixture f(spec, &engine);
    const TUnits pascal = Generate(f, design);
    EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
    // Five modules and two ".inc" files.
    ASSERT_EQ(pascal.size(), 7u);
    for (const auto& [unit, lines] : pascal) {
      CheckStructure(unit, lines);
      if (unit == "main") continue;
      // A unit missing from the BASIC run yields an empty entry here. The next check reports it,
      // as two empty sets would otherwise compare equal.
      const std::set<std::string> want = Names(basic[unit], false);
      EXPECT_FALSE(want.empty()) << unit;
      // Equality works both ways: a Pascal name without a BASIC counterpart fails as well as a
      // missing one.
      EXPECT_EQ(Names(lines, true), want) << unit << "\n" << Joined(lines);
    }
    EXPECT_EQ(pascal.at("objects").front(), "unit Demo_objects;");
    EXPECT_EQ(pascal.at("resources").front(), "unit Demo_resources;");
    EXPECT_EQ(pascal.at("types").front(), "unit Demo_types;");
    EXPECT_EQ(pascal.at("events_code").front(), "unit Demo_events_code;");
  }
}

}  // namespace
}  // namespace test_pascal_structure
}  // namespace qb::generators::test
