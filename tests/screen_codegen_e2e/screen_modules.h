// The modules of a fixture design as the generated program lays them out,
// made from the emitters under test, for the end-to-end tests: the objects
// module, a resources module (the stub font library's tables and the
// picture arrays), the driver module's parts that exist, an events module
// with a skeleton per handler, and a main program around them; written into
// a folder and built with qbavr in the private test installation.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

#include "designer/generators/draw_routines.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/object_code.h"
#include "designer/generators/object_declarations.h"
#include "designer/generators/object_initializers.h"
#include "designer/generators/record_types.h"
#include "designer/generators/screen_records.h"
#include "devkit/files.h"
#include "tests/support/screen_build.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {

inline std::string Text(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The handler names the widgets of the screens name, sorted, each once.
inline TStringList UsedHandlers(const TScreenList& screens) {
  TStringList names;
  for (const TatDiagram* s : screens)
    for (size_t i = 0; i < s->ControlCount(); ++i)
      if (auto* e = qb::diagram::query<qb::diagram::IOvEventsProperty>(s->Controls(i)))
        for (const std::string& n : {e->GetOnUp(), e->GetOnDown(), e->GetOnClick(), e->GetOnPress()})
          if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  std::sort(names.begin(), names.end());
  return names;
}

// The objects module: head, the constants of the used widgets, record
// types, the screen records, pointer types and the screen numbers.
inline TStringList ObjectsModule(TScreenFixture& f) {
  TCodeGeneratorAbstract& g = f.Generator;
  TStringList m = {"module Demo_objects", "", "typedef TOnEventPtr as procedure()", "", "typedef TBytePtr as ^byte", ""};
  if (g.UsedTypes.Has(23)) m.insert(m.end(), {"const  _pbsClearSector = 0", "const  _pbsFillSector  = 1", ""});
  if (g.UsesCaptionObjectTypes())
    m.insert(m.end(), {"const  _taLeft   = 2", "const  _taCenter = 3", "const  _taRight  = 4", "",
                       "const  _tavTop    = 2", "const  _tavMiddle = 3", "const  _tavBottom = 4", ""});
  AddObjectRecordTypes(f.Context, CoordinateTypeName(olBasic), m);
  if (g.HasStaticScreens()) {
    m.push_back("structure TCScreen");
    AddScreenRecordFields(f.Context, g.UsedTypesStatic, true, m);
  }
  if (g.HasDynamicScreens()) {
    m.push_back("structure TScreen");
    AddScreenRecordFields(f.Context, g.UsedTypesDynamic, false, m);
  }
  if (g.HasStaticScreens()) {
    m.push_back("structure TOvScreen");
    AddScreenRecordFields(f.Context, g.UsedTypes, false, m);
  }
  for (int t = 1; t <= 23; ++t)
    if (g.UsedTypes.Has(t)) m.push_back("typedef " + ObjTypeRecordName(t) + "Ptr as ^" + ObjTypeRecordName(t));
  if (g.HasDynamicScreens()) m.push_back("typedef TScreenPtr as ^TScreen");
  if (g.HasStaticScreens()) {
    m.push_back("typedef TCScreenPtr as ^TCScreen");
    m.emplace_back();
    for (TatDiagram* s : f.Screens)
      m.push_back(PadTo22("  const " + s->Name + "ScreenID") + " = " + std::to_string(g.ScreenID(s)));
    m.emplace_back();
  }
  m.insert(m.end(), {"implements", "", "end."});
  return m;
}

// The resources module: the font tables of the font library (the stub's,
// unless the fixture was given another) and the picture arrays, after the
// generator collected both.
inline TStringList ResourcesModule(TScreenFixture& f) {
  f.Generator.CollectFonts(f.Generator.Fonts);
  f.Generator.Images.Clear();
  f.Generator.CollectImages(&f.Generator.Images);
  TStringList m = {"module Demo_resources", ""};
  for (const auto& e : f.Generator.Fonts.Entries) m.insert(m.end(), e.Lines.begin(), e.Lines.end());
  AddImageArrays(f.Context, &m);
  m.insert(m.end(), {"", "implements", "", "end."});
  if (!f.Project.UseBinaryResources()) return m;
  // With binary resources each font and picture is an offset into the
  // resource file: the arrays become numbered constants.
  TStringList offsets;
  long next = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    const std::string& line = m[i];
    const size_t as = line.find(" as ");
    if (line.rfind("const ", 0) != 0 || as == std::string::npos || line.find('[', as) == std::string::npos) {
      offsets.push_back(line);
      continue;
    }
    offsets.push_back(line.substr(0, as) + " as longword = " + std::to_string(next));
    next += 0x1000;
    while (i < m.size() && m[i].rfind(")", 0) != 0) ++i;  // the array's lines up to its closing line
  }
  return offsets;
}

// The driver module from its head to InitializeObjects, closed by "end.";
// with `routines` also the routine half up to DrawScreen (the variables
// the start-up and touch parts of the driver declare, display size,
// object_pressed and the backlight pins, in the interface part).
// `forwards`: routine declarations of the interface part besides the
// generated ones (what the test's main program calls).
inline TStringList DriverDeclarations(TScreenFixture& f, const TStringList& forwards, bool routines = false) {
  TCodeGeneratorAbstract& g = f.Generator;
  TStringList m = {"module Demo_driver", "", "include Demo_objects", "include Demo_resources", "",
                   "' External Declarations"};
  AddEventRoutineDeclarations(f.Context, m, true);
  m.insert(m.end(), {"'/////////////////////////", ""});
  m.insert(m.end(), forwards.begin(), forwards.end());
  m.emplace_back();
  if (routines) {
    const std::string p = f.Context.DisplayPrefix;
    m.insert(m.end(), {"dim display_width, display_height as word", "dim object_pressed as byte",
                       "dim " + p + "BLED as sbit at PORTA.0", "dim " + p + "BLED_Direction as sbit at DDRA.0",
                       "const ADC_THRESHOLD = 900", ""});
  }
  AddExtMemInterface(f.Context, m);
  m.emplace_back();
  m.insert(m.end(), {"", ""});
  if (g.HasStaticScreens())
    m.push_back("dim CurrentScreenID as word");
  else if (g.HasDynamicScreens())
    m.push_back("dim CurrentScreen as ^TScreen");
  m.emplace_back();
  AddObjectDeclarations(f.Context, m);
  // The frame starts the display itself: the touch panel's initialisation
  // routines that follow "implements" belong to the whole driver module
  // (test_touch_run.cpp).
  m.erase(std::find(m.begin(), m.end(), "implements") + 2, m.end());
  AddInitializeObjects(f.Context, m);
  if (routines) {
    SetCaptionTokenNames(f.Context);
    AddInsideTestAndAccessors(f.Context, m);
    AddDrawRoutines(f.Context, m);
    if (g.HasStaticScreens()) AddSetCurrentOvScreenByIndex(f.Context, m);
    AddDrawScreen(f.Context, m);
  }
  m.insert(m.end(), {"", "end."});
  return m;
}

// The events module: a skeleton per used handler.
inline TStringList EventsModule(TScreenFixture& f) {
  TStringList m = {"module Demo_events_code", "", "include Demo_driver", ""};
  AddEventRoutineDeclarations(f.Context, m, false);
  m.insert(m.end(), {"", "implements", ""});
  AddHandlerSkeletons(f.Context, m);
  m.push_back("end.");
  return m;
}

// Writes the modules and the main program into `dir` and builds them with
// the libraries the generator asks for.
inline qb::test::TScreenBuild BuildDesign(TScreenFixture& f, const std::filesystem::path& dir, const TStringList& driver,
                                          const TStringList& main, const std::string& device = "ATmega2560") {
  using qb::test::WriteAll;
  WriteAll(dir / "Demo_objects.qbas", Text(ObjectsModule(f)));
  WriteAll(dir / "Demo_resources.qbas", Text(ResourcesModule(f)));
  WriteAll(dir / "Demo_driver.qbas", Text(driver));
  WriteAll(dir / "Demo_events_code.qbas", Text(EventsModule(f)));
  WriteAll(dir / "Demo_main.qbas", Text(main));
  const auto libraries = f.Generator.RequiredLibraries();
  return qb::test::BuildScreenProject(
      dir, "Demo", device,
      {"Demo_main.qbas", "Demo_objects.qbas", "Demo_resources.qbas", "Demo_driver.qbas", "Demo_events_code.qbas"},
      *libraries);
}

// The word address of a routine in the listing's table of routines
// ("0x0077       [6]    _Handler"); -1 when it is not there.
inline long RoutineAddress(const std::filesystem::path& listing, const std::string& routine) {
  const std::string text = qb::test::ReadAll(listing);
  const size_t table = text.find("//** Routines locations **");
  if (table == std::string::npos) return -1;
  const std::string key = "    _" + routine;
  size_t at = table;
  while ((at = text.find(key, at + 1)) != std::string::npos)
    if (at + key.size() < text.size() && (text[at + key.size()] == '\r' || text[at + key.size()] == '\n')) break;
  if (at == std::string::npos) return -1;
  const size_t line = text.rfind('\n', at) + 1;
  return std::stol(text.substr(line, at - line), nullptr, 16);
}

}  // namespace qb::generators::test
