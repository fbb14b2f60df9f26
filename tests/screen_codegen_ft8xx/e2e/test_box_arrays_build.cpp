// A box has no text cell, yet its screen's record counts it and points at
// the screen's box array. The BASIC set of a design with a real box on a
// constant and on a RAM screen declares both arrays with the box in them,
// and qbavr builds the whole program in the private test installation
// against the FT8xx stub libraries.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/widgets/dgr_box.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"
#include "tests/support/screen_build.h"

namespace qb::generators::test {
namespace test_box_arrays_build {
namespace {

using qb::test::WriteAll;

std::string Text(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

qb::widgets::TDgrBox& Box(TatDiagram& screen, const std::string& name, bool isStatic) {
  auto& b = static_cast<qb::widgets::TDgrBox&>(screen.AddControl(std::make_unique<qb::widgets::TDgrBox>()));
  b.Name = name;
  query<IOvStaticProperty>(&b)->SetStatic(isStatic);
  return b;
}

TEST(Ft8xxBoxArrays, BoxesWithoutTextCellsAreListedAndTheProgramBuilds) {
  TFt8xxFixture f({"FT810", "ATmega1284P", {"RST=PORTD.0", "CS=PORTD.1", "RST_DIRECTION=DDRD.0", "CS_DIRECTION=DDRD.1"}});
  auto& constant = f.AddScreen("Fixed", true);
  auto& ram = f.AddScreen("Home");
  ram.StartScreen = true;
  ASSERT_EQ(Box(constant, "CBox1", true).TextCells.Count(), 0u);
  ASSERT_EQ(Box(ram, "Box1", false).TextCells.Count(), 0u);
  Box(ram, "Box2", false);
  f.Generator.FillUsedObjectTypes();
  ASSERT_TRUE(f.Generator.UsedTypes.Has(13) && f.Generator.UsedTypes.Has(14));
  const auto resources = f.Generator.GenerateResources();
  const auto types = f.Generator.GenerateTypes();
  const auto driver = f.Generator.GenerateDriver();
  const auto events = f.Generator.GenerateEvents({});
  const auto main = f.Generator.GenerateMain();
  const auto objects = f.Generator.GenerateObjects();
  ASSERT_TRUE(resources && types && driver && events && main && objects) << f.Shown();

  // Each array of the objects module is sized by the boxes its screen holds
  // and lists them all.
  const TStringList& d = *objects;
  auto array = [&](const std::string& name) {
    return std::find_if(d.begin(), d.end(), [&](const std::string& l) {
      return l.rfind("const " + name + " ", 0) == 0 && l.find(" = (") != std::string::npos;
    });
  };
  const auto fixed = array("Fixed_CBoxes"), home = array("Home_Boxes");
  ASSERT_NE(fixed, d.end()) << Text(d);
  ASSERT_NE(home, d.end()) << Text(d);
  EXPECT_NE(fixed->find("TCBoxPtr[001]"), std::string::npos) << *fixed;
  EXPECT_NE(home->find("TBoxPtr[002]"), std::string::npos) << *home;
  EXPECT_EQ(fixed[1].substr(0, 9), "  @CBox1 ");
  EXPECT_EQ(home[1].substr(0, 9), "  @Box1, ");
  EXPECT_EQ(home[2].substr(0, 9), "  @Box2  ");

  WriteAll(f.Folder / "Demo_main.qbas", Text(*main));
  WriteAll(f.Folder / "Demo_types.qbas", Text(*types));
  WriteAll(f.Folder / "Demo_resources.qbas", Text(*resources));
  WriteAll(f.Folder / "Demo_driver.qbas", Text(*driver));
  WriteAll(f.Folder / "Demo_events_code.qbas", Text(*events));
  WriteAll(f.Folder / "Demo_objects.qbas", Text(d));
  const auto build = qb::test::BuildScreenProject(
      f.Folder, "Demo", "ATmega1284P",
      {"Demo_main.qbas", "Demo_types.qbas", "Demo_resources.qbas", "Demo_events_code.qbas", "Demo_objects.qbas",
       "Demo_driver.qbas"},
      {"StubLog", "SPI", "FT810_Defs_LTE", "FT810_LTE", "FT810_Types_LTE", "String", "Conversions"});
  EXPECT_TRUE(build.Compiled()) << build.Errors();
}

}  // namespace
}  // namespace test_box_arrays_build
}  // namespace qb::generators::test
