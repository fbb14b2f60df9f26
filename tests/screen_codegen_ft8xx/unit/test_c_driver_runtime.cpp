// The FT8xx C driver's run-time routines, configuration records and
// start-up. Expected lines are written here from the C forms the driver
// must have, never taken from the emitters' output.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "designer/generators/ft8xx/c_driver_runtime.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/c_fixture.h"

namespace qb::generators::test {
namespace {

using ft8xx::AddCConfigurationDeclarations;
using ft8xx::AddCConfigurationRecords;
using ft8xx::AddCDriverRoutines;
using ft8xx::AddCInitPNRAStack;

TStringList Routines(TFt8xxCFixture& f) {
  f.Fill();
  TStringList l;
  AddCDriverRoutines(f.C, l);
  return l;
}

// The lines of the routine whose head starts with `head`, up to its "}"
// at column 0.
TStringList Routine(const TStringList& l, const std::string& head) {
  TStringList r;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i].rfind(head, 0) != 0) continue;
    for (; i < l.size(); ++i) {
      r.push_back(l[i]);
      if (l[i] == "}") break;
    }
    break;
  }
  return r;
}

bool Contains(const TStringList& l, const TStringList& excerpt) {
  return std::search(l.begin(), l.end(), excerpt.begin(), excerpt.end()) != l.end();
}
bool HasLine(const TStringList& l, const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); }
std::string Text(const TStringList& l) {
  std::string t;
  for (const auto& s : l) t += s + "\n";
  return t;
}

// ---- the hit test ----------------------------------------------------------------------------------------

// Rectangles and circles on RAM and constant screens: four test blocks in
// sequence, "if" for the RAM rectangle, "else if" after it, " else if"
// after the constant rectangle and the RAM circle; the constant rectangle
// writes "->Top +" in its Y bound, circles their radius as width twice.
TEST(Ft8xxCDriver, IsInsideObjectWithEveryPressArea) {
  TFt8xxCFixture f;
  TatDiagram& constant = f.AddScreen("Home", true);
  TatDiagram& ram = f.AddScreen("Second");
  f.AddWidget(ram, "Box1", 13);
  f.AddWidget(constant, "Box2", 14);
  f.AddWidget(ram, "Circle1", 9);
  f.AddWidget(constant, "Circle2", 10);
  const TStringList r = Routine(Routines(f), "static char IsInsideObject(");
  const TStringList expected = {
      "static char IsInsideObject(TObjInfo *AObjInfo, unsigned int X, unsigned int Y) {",
      "  TRect  *ptrPressRect = 0;",
      "  TRect  *ptrPressCircle = 0;",
      "  TCRect *ptrPressRectC = 0;",
      "  TCRect *ptrPressCircleC = 0;",
      "",
      "  if ((AObjInfo->HitX == X) && (AObjInfo->HitY == Y))",
      "    return 1;",
      "",
      "  switch (AObjInfo->Type) {",
      "    // Circle",
      "    case PNRA_OT_CIRCLE: {",
      "      ptrPressCircle = (TRect *)&(((TCircle *)AObjInfo->Obj)->Left);",
      "      break;",
      "    }",
      "    // CCircle",
      "    case PNRA_OT_CCIRCLE: {",
      "      ptrPressCircleC = (TCRect *)&(((TCCircle *)AObjInfo->Obj)->Left);",
      "      break;",
      "    }",
      "    // Box",
      "    case PNRA_OT_BOX: {",
      "      ptrPressRect = (TRect *)&(((TBox *)AObjInfo->Obj)->Left);",
      "      break;",
      "    }",
      "    // CBox",
      "    case PNRA_OT_CBOX: {",
      "      ptrPressRectC = (TCRect *)&(((TCBox *)AObjInfo->Obj)->Left);",
      "      break;",
      "    }",
      "  }",
      "",
      "  if (ptrPressRect) {",
      "    if ((ptrPressRect->Left <= X) && (ptrPressRect->Left+ptrPressRect->Width-1 >= X) &&",
      "        (ptrPressRect->Top  <= Y) && (ptrPressRect->Top+ptrPressRect->Height-1 >= Y))",
      "      return 1;",
      "    }",
      "  else if (ptrPressRectC) {",
      "    if ((ptrPressRectC->Left <= X) && (ptrPressRectC->Left+ptrPressRectC->Width-1 >= X) &&",
      "        (ptrPressRectC->Top  <= Y) && (ptrPressRectC->Top +ptrPressRectC->Height-1 >= Y))",
      "      return 1;",
      "    }",
      "   else if (ptrPressCircle) {",
      "    if ((ptrPressCircle->Left <= X) && (ptrPressCircle->Left+ptrPressCircle->Width*2-1 >= X) &&",
      "        (ptrPressCircle->Top  <= Y) && (ptrPressCircle->Top+ptrPressCircle->Width*2-1 >= Y))",
      "      return 1;",
      "    }",
      "   else if (ptrPressCircleC) {",
      "    if ((ptrPressCircleC->Left <= X) && (ptrPressCircleC->Left+ptrPressCircleC->Width*2-1 >= X) &&",
      "        (ptrPressCircleC->Top  <= Y) && (ptrPressCircleC->Top+ptrPressCircleC->Width*2-1 >= Y))",
      "      return 1;",
      "    }",
      "",
      "  return 0;",
      "}"};
  EXPECT_EQ(r, expected) << Text(r);
}

}  // namespace
}  // namespace qb::generators::test
