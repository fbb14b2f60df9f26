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
namespace test_c_driver_runtime {
namespace {

using ft8xx::AddCConfigurationDeclarations;
using ft8xx::AddCConfigurationRecords;
using ft8xx::AddCDriverRoutines;
using ft8xx::AddCInitPNRAStack;

// Fill runs before the emitter, so a test must add its screens and widgets and set its project and
// board options before calling this. A test that needs GenerateResources between the two steps
// writes the sequence out itself, as EveFrames and FontLoading do.
TStringList Routines(TFt8xxCFixture& f) {
  f.Fill();
  TStringList l;
  AddCDriverRoutines(f.C, l);
  return l;
}

// The lines of the routine whose head starts with `head`, up to its "}"
// at column 0.
TStringList Routine(const TStringList& l, const std::string& head) {
  // Stays empty when no line starts with the head. Callers that index into the result or take
  // iterators at fixed offsets therefore check its size first.
  TStringList r;
  for (size_t i = 0; i < l.size(); ++i) {
    // Searching backwards from position 0 can match at position 0 alone, which makes this a prefix
    // test: a call to the routine on an indented line is passed over.
    if (l[i].rfind(head, 0) != 0) continue;
    // The inner loop goes on with the same index, so the head line itself becomes the first line
    // of the result. If no closing line follows, everything up to the end of the list is taken.
    for (; i < l.size(); ++i) {
      r.push_back(l[i]);
      // The comparison is with the whole line, so the indented braces of inner blocks and the "};"
      // of a record do not end the routine.
      if (l[i] == "}") break;
    }
    // Leaves after the first match; otherwise the outer loop would go on and append later routines
    // with the same head.
    break;
  }
  return r;
}

// The excerpt has to appear as one unbroken run of whole lines, blanks included, so a match also
// proves that nothing stands between its lines. An empty excerpt matches any list that is not
// empty.
bool Contains(const TStringList& l, const TStringList& excerpt) {
  return std::search(l.begin(), l.end(), excerpt.begin(), excerpt.end()) != l.end();
}
// Compares whole lines, indentation included. To show that something is absent the tests search
// the joined text instead, where a fragment of a line is enough to fail.
bool HasLine(const TStringList& l, const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); }
// Joins the lines with a line feed after each one. The result serves both as the readable dump in
// failure messages and as the text for substring searches.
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
  // The boxes are added before the circles, yet the expected switch lists circles first, and the
  // RAM form ahead of the constant one. The order of the cases thus does not follow the order in
  // which widgets were added.
  f.AddWidget(ram, "Box1", 13);
  f.AddWidget(constant, "Box2", 14);
  f.AddWidget(ram, "Circle1", 9);
  f.AddWidget(constant, "Circle2", 10);
  const TStringList r = Routine(Routines(f), "static char IsInsideObject(");
  // Both edges count as inside: Left 10 with Width 20 accepts X from 10 to 29. For a circle the
  // same numbers accept 10 to 49, since Width is doubled, and the area tested is the bounding
  // square, not the round outline. The first test answers 1 at once when the point equals the
  // stored hit point. A type without a case leaves the four pointers at 0 and falls through to
  // "return 0".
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
  // Equality over the whole routine, not an excerpt: one extra, missing or differently indented
  // line fails the test.
  EXPECT_EQ(r, expected) << Text(r);
}

// ---- screen drawing ------------------------------------------------------------------------------------

// The fade-out step is a 32nd of the duty, at least 1; constant screens
// take the ID forms and a screen selection without a RAM branch, RAM
// screens the pointer forms and no selection routine.
TEST(Ft8xxCDriver, ScreenRoutinesByScreenKinds) {
  struct TCase {
    const char* Name;
    bool Static;
    // Has holds complete lines, matched with their indentation. HasNot holds fragments that may
    // appear nowhere in the joined text of the routines.
    TStringList Has, HasNot;
  };
  // The missing RAM branch is proved through the fragment "  else{", which is how the selection
  // routine opens that branch when both kinds of screens exist. For RAM screens the bare name
  // "CurrentOvScreen" is barred, which rules out the variable as well as the selection routine.
  const TCase cases[] = {
      {"constant screens",
       true,
       {"void DrawScreenO(unsigned int aScreenID, char aOptions) {", "  if (CurrentScreenID != aScreenID) {",
        "  SetCurrentOvScreenByIndex(aScreenID);", "void DrawScreen(unsigned int aScreenID) {",
        "    DrawScreenO(aScreenID, PNRA_LOAD_RES_ALL | PNRA_DISPLAY_EFF_LIGHTS_FADE);",
        "void SetCurrentOvScreenByIndex(unsigned aScreenID){", "  cntCBox = CurrentOvScreen.CBoxesCount;"},
       {"  else{", "CurrentScreen->"}},
      {"RAM screens",
       false,
       {"void DrawScreenO(TScreen *aScreen, char aOptions) {", "  if (CurrentScreen != aScreen) {",
        "  CurrentScreen = aScreen;", "void DrawScreen(TScreen *aScreen) {", "  if (aScreen != CurrentScreen)",
        "  cntBox = CurrentScreen->BoxesCount;", "  pBox = CurrentScreen->Boxes;"},
       {"void SetCurrentOvScreenByIndex(", "CurrentOvScreen", "aScreenID"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh fixture for each case keeps the constant screen of the first out of the second,
    // which must have RAM screens alone.
    TFt8xxCFixture f;
    // The widget's number changes together with the screen's kind: 14 on a constant screen and 13
    // on a RAM screen, the same pairing as in the other tests here.
    f.AddWidget(f.AddScreen("Home", c.Static), "Box1", c.Static ? 14 : 13);
    const TStringList l = Routines(f);
    for (const auto& line : c.Has) EXPECT_TRUE(HasLine(l, line)) << line << "\n" << Text(l);
    for (const auto& part : c.HasNot)
      EXPECT_EQ(Text(l).find(part), std::string::npos) << part;
    // Both kinds of screens must produce the same block. The division is a whole-number one: a
    // duty of 128 fades in steps of 4, while a duty of 20 divides to 0 and takes the step 1
    // instead. In both branches the duty is read into pwmDuty before it is changed.
    EXPECT_TRUE(Contains(l, {"  // process screen switching effects", "  if (aOptions & PNRA_DISPLAY_EFF_LIGHTS_FADE) {",
                             "    FT800_PWM_Get(0, &pwmDuty);",
                             "    FT800_PWM_FadeOut(pwmDuty, 0, pwmDuty/32? pwmDuty/32 : 1, 1);", "  }",
                             "  else if (aOptions & PNRA_DISPLAY_EFF_LIGHTS_OFF) {", "    FT800_PWM_Get(0, &pwmDuty);",
                             "    FT800_PWM_Duty(0);", "  }"}))
        << Text(l);
  }
}

// With RAM screens as well the selection copies either kind, each branch
// closed by its own brace.
TEST(Ft8xxCDriver, ScreenSelectionOfBothKinds) {
  TFt8xxCFixture f;
  f.AddWidget(f.AddScreen("Home", true), "Box1", 14);
  f.AddWidget(f.AddScreen("Second"), "Box2", 13);
  const TStringList r = Routine(Routines(f), "void SetCurrentOvScreenByIndex(");
  // The iterator ranges below reach 6 lines in from the start and 2 back from the end, which would
  // be undefined on a shorter or empty result. ASSERT ends the test here if the routine was not
  // found.
  ASSERT_GT(r.size(), 8u);
  // Bit 0x8000 of the ID marks a constant screen. Because the test has just found the bit set, the
  // exclusive-or clears it and leaves the index: 0x8002 becomes 2. The record is zeroed before
  // either branch fills it, so a member that a branch does not write reads as 0.
  EXPECT_EQ(TStringList(r.begin(), r.begin() + 6),
            (TStringList{"void SetCurrentOvScreenByIndex(unsigned aScreenID){",
                         "  memset(&CurrentOvScreen, 0, sizeof(CurrentOvScreen));", "", "  if (aScreenID & 0x8000){",
                         "    aScreenID ^= 0x8000;", ""}));
  // The lines must be adjacent, so the brace that ends the constant branch stands directly before
  // "else{". Static is set to 0 here, and the touch routines read it later to choose between the
  // two kinds of events.
  EXPECT_TRUE(Contains(r, {"  }", "  else{", "    CurrentOvScreen.Static            = 0;"})) << Text(r);
  // The indented brace ends the RAM branch and the one at column 0 ends the routine.
  EXPECT_EQ(TStringList(r.end() - 2, r.end()), (TStringList{"  }", "}"}));
}

// The EVE widgets' frames: the Visible test around the body with the
// options local; the spinner answers whether it animates; the sketch's
// configuration routine, its drawing and its buffers allocated by the
// loading before any other dynamic resource.
TEST(Ft8xxCDriver, EveFrames) {
  TFt8xxCFixture f;
  TatDiagram& home = f.AddScreen("Home");
  f.AddWidget(home, "Scroll1", 31);
  f.AddWidget(home, "Spinner1", 34);
  f.AddWidget(home, "Sketch1", 36);
  f.Fill();
  // Resources are generated after Fill and before the routines are emitted, which is why the
  // Routines helper is not used here. A null result ends the test and prints what the fixture has
  // shown.
  ASSERT_NE(f.C.GenerateResources(), nullptr) << f.Shown();
  TStringList l;
  ft8xx::AddCDriverRoutines(f.C, l);
  const TStringList scroll = Routine(l, "void DrawEveScrollBar(");
  ASSERT_GT(scroll.size(), 6u);
  // The head and the tail alone are compared, so the lines that build drawOptions can change
  // without touching this test. The third line is two blanks, not an empty string, and has to stay
  // so.
  EXPECT_EQ(TStringList(scroll.begin(), scroll.begin() + 4),
            (TStringList{"void DrawEveScrollBar(TEveScrollbar *AEveScrollBar) {", "  unsigned long drawOptions;", "  ",
                         "  if (AEveScrollBar->Visible) {"}));
  // The two neighbouring literals have no comma between them and join into one expected line. A
  // comma added there would make two list elements and break the comparison.
  EXPECT_EQ(TStringList(scroll.end() - 3, scroll.end()),
            (TStringList{"    FT800_Screen_ScrollBarCP(AEveScrollBar->Left, AEveScrollBar->Top, AEveScrollBar->Width, "
                         "AEveScrollBar->Height);",
                         "  }", "}"}));
  const TStringList spinner = Routine(l, "char DrawEveSpinner(");
  ASSERT_GT(spinner.size(), 4u);
  // The widget's address is compared with the one that the screen's EveAnimation leads to, so the
  // body and its "return 1" run for the widget currently animated and any other spinner answers 0.
  EXPECT_EQ(spinner[1], "  if(*CurrentScreen->EveAnimation == (unsigned short*)AEveSpinner) {");
  EXPECT_EQ(TStringList(spinner.end() - 4, spinner.end()), (TStringList{"    return 1;", "  }", "  return 0;", "}"}));
  // The drawing area is inset on each side by half the pen width plus one. With Pen_Width 4 the
  // inset is 3, so a sketch at Left 10 with Width 100 gets its bitmap at 13 with a width of 94.
  // Each output pointer is tested on its own, so a caller may pass 0 for whatever it does not
  // need.
  EXPECT_EQ(Routine(l, "void GetEveSketchBmpCfg("),
            (TStringList{"void GetEveSketchBmpCfg(TEveSketch *AEveSketch, int *xPos, int *yPos, TFT800BmpConfig *bmpCfg) {",
                         "  unsigned int tmpPenW;",
                         "",
                         "  tmpPenW = (AEveSketch->Pen_Width / 2) + 1;",
                         "",
                         "  if(xPos != 0) {",
                         "    *xPos = AEveSketch->Left + tmpPenW;",
                         "  }",
                         "  if(yPos != 0) {",
                         "    *yPos = AEveSketch->Top + tmpPenW;",
                         "  }",
                         "",
                         "  if(bmpCfg != 0) {",
                         "    FT800_Canvas_BmpParamsToCfg(AEveSketch->Source, AEveSketch->Width - (2 * tmpPenW), "
                         "AEveSketch->Height - (2 * tmpPenW), AEveSketch->ColorFormat, bmpCfg);",
                         "  }",
                         "}"}));
  const TStringList sketch = Routine(l, "void DrawEveSketch(");
  // The configuration is fetched first because the clearing takes its byte count from bmpCfg. The
  // cast applies to LineStride before the multiplication, so the product is formed in unsigned
  // long and not in a narrower int.
  EXPECT_TRUE(Contains(sketch, {"void DrawEveSketch(TEveSketch *AEveSketch) {", "  TFT800BmpConfig bmpCfg;",
                                "  int sketchBmpX, sketchBmpY;", "  ",
                                "  GetEveSketchBmpCfg(AEveSketch, &sketchBmpX, &sketchBmpY, &bmpCfg);", "",
                                "  if(AEveSketch->Clear != 0) {",
                                "    FT800_CP_CmdMemZero(AEveSketch->Source, (unsigned long)bmpCfg.Layout.LineStride * "
                                "bmpCfg.Layout.Height);",
                                "  }"}))
      << Text(sketch);
  // The sketch command is sent when this sketch is the widget that EveAnimation leads to, but the
  // bitmap is drawn in either case. A sketch that is no longer active thus still shows what its
  // buffer holds.
  EXPECT_TRUE(Contains(sketch, {"    FT800_Canvas_Bitmap(0, &bmpCfg, AEveSketch->Draw_Color, AEveSketch->Opacity);",
                                "    if (*CurrentScreen->EveAnimation == (unsigned short*)AEveSketch) {",
                                "      FT800_Screen_SketchCP(sketchBmpX, sketchBmpY, bmpCfg.Size.Width, bmpCfg.Size.Height);",
                                "    }", "    FT800_Screen_Bitmap(sketchBmpX, sketchBmpY);", "  }", "}"}))
      << Text(sketch);
  const TStringList load = Routine(l, "void LoadCurrentScreenResToGRAM(");
  // The excerpt runs without a gap from the declarations to the first Source assignment, and that
  // is what proves the order: any other loading placed ahead of the sketches would break the run.
  // The first buffer starts at the screen's DynResStart.
  EXPECT_TRUE(Contains(load, {"  TFT800BmpConfig bmpCfg;", "  unsigned long eveSketchRawBmpSize;", "",
                              "  // dynamic resources allocation", "  if (loadOptions & PNRA_LOAD_RES_DYNAMIC) {", "",
                              "    tmpDynResStart = CurrentScreen->DynResStart;", "",
                              "    i  = CurrentScreen->EveSketchesCount;", "    ptrO = CurrentScreen->EveSketches;",
                              "    while (i--) {", "      pEveSketch = (TEveSketch *)(*ptrO);",
                              "      pEveSketch->Source = tmpDynResStart;"}))
      << Text(load);
  // A sketch alone allocates no other resource and clears no source.
  EXPECT_EQ(Text(load).find("BeginLoad"), std::string::npos);
  EXPECT_EQ(Text(load).find("ClearDynObjSource"), std::string::npos);
}

// ---- touch --------------------------------------------------------------------------------------------

// A RAM button found by its coordinates: one combined test, the hit lines
// 8 blanks deep, the gradient's pressed-look test; a check box found by
// its tag gets the click effect and the plain pressed-look test.
TEST(Ft8xxCDriver, SearchesOfTheTouchedObject) {
  TFt8xxCFixture f;
  TatDiagram& home = f.AddScreen("Home");
  f.AddWidget(home, "Button1", 1);
  f.AddText(home, "Check1", 21, "DejaVu Sans", 10);
  const TStringList l = Routines(f);
  const TStringList xy = Routine(l, "char GetActiveObjectByXY(");
  // The walk goes from the last button back to the first and stops at the first one whose Order is
  // below hiOrder: with hiOrder 5, a button of Order 3 ends it. That is right as long as the array
  // is in ascending Order. The Flags line with "=" must come before those with "|=", or it would
  // wipe them. An inactive button does not end the walk, because the break sits inside the Active
  // test.
  EXPECT_TRUE(Contains(xy, {"  // Button",
                            "  i    = CurrentScreen->ButtonsCount;",
                            "  ptrO = CurrentScreen->Buttons+CurrentScreen->ButtonsCount-1;",
                            "  while (i--) {",
                            "    pButton = (TButton *)(*ptrO);",
                            "    if (pButton->Order < hiOrder)",
                            "      break;",
                            "    if (pButton->Active) {",
                            "      if ((pButton->Left <= X) && (pButton->Left+pButton->Width-1 >= X) &&",
                            "          (pButton->Top  <= Y) && (pButton->Top+pButton->Height-1 >= Y)) {",
                            "        AObjInfo->Obj   = (void *)pButton;",
                            "        AObjInfo->Type  = PNRA_OT_BUTTON;",
                            "        AObjInfo->Order = pButton->Order;",
                            "        AObjInfo->Flags = PNRA_INT_BRING_TO_FRONT;",
                            "        if ((pButton->Press_Color != pButton->Color) ||",
                            "            ((pButton->Gradient != _FT800_BRUSH_GR_NONE) &&",
                            "             (pButton->Press_ColorTo != pButton->ColorTo)))",
                            "          AObjInfo->Flags |= PNRA_INT_REPAINT_ON_DOWN | PNRA_INT_REPAINT_ON_UP;",
                            "",
                            "",
                            "        hiOrder         = pButton->Order;",
                            "",
                            "        break;",
                            "      }",
                            "    }",
                            "    ptrO--;",
                            "  }"}))
      << Text(xy);
  // The hit point is stored when an object was found, and IsInsideObject compares against it
  // first, so a later test of the same point succeeds without looking at the object's bounds.
  EXPECT_EQ(TStringList(xy.end() - 9, xy.end()),
            (TStringList{"  if (AObjInfo->Obj) {", "    AObjInfo->HitX = X;", "    AObjInfo->HitY = Y;", "    return 1;",
                         "  }", "  else {", "    return 0;", "  }", "}"}));
  const TStringList tag = Routine(l, "char GetActiveObjectByTag(");
  // Here the break stands outside the Active test: a matching tag ends the search even if the
  // check box is inactive, and then nothing is written to AObjInfo. The search by coordinates
  // differs, since there an inactive object is passed over and the walk goes on.
  EXPECT_TRUE(Contains(tag, {"    if (pCheckBox->Tag == ATag) {",
                             "      if (pCheckBox->Active) {",
                             "        AObjInfo->Obj   = (void *)pCheckBox;",
                             "        AObjInfo->Type  = PNRA_OT_CHECKBOX;",
                             "        AObjInfo->Order = pCheckBox->Order;",
                             "        AObjInfo->Flags = PNRA_INT_BRING_TO_FRONT;",
                             "        AObjInfo->Flags |= PNRA_INT_INTRINSIC_CLICK_EFF;",
                             "        if (pCheckBox->Press_Color != pCheckBox->Color)",
                             "          AObjInfo->Flags |= PNRA_INT_REPAINT_ON_DOWN | PNRA_INT_REPAINT_ON_UP;",
                             "",
                             "      }",
                             "      break;",
                             "    }",
                             "    ptrO--;",
                             "  }"}))
      << Text(tag);
  // The check box's click toggles it; the release runs the click effects.
  EXPECT_TRUE(Contains(Routine(l, "static void ProcessIntrinsicClickEffects("),
                       {"    case PNRA_OT_CHECKBOX:", "    {", "      ((TCheckBox *)AObjInfo->Obj)->Checked ^= 1;",
                        "      break;", "    }"}));
  // The click effects run before the repaint, so a check box is drawn with its new Checked value.
  // In the opposite order the screen would show the old state until the next drawing.
  EXPECT_TRUE(Contains(Routine(l, "static void Process_TP_Up("),
                       {"  if (isClick) {", "    ProcessIntrinsicClickEffects(&actObj);", "  }", "",
                        "  if (actObj.Flags & PNRA_INT_REPAINT_ON_UP)", "    DrawScreen(CurrentScreen);"}));
}

// Objects on both kinds of screens: each kind's event pointer taken from
// the record's event members; the poll's reset belongs to the release.
TEST(Ft8xxCDriver, EventDispatchAndPoll) {
  TFt8xxCFixture f;
  // One box on a constant screen and one on a RAM screen, so that both event types and both
  // branches of the screen event have to be written.
  f.AddWidget(f.AddScreen("Home", true), "Box1", 14);
  f.AddWidget(f.AddScreen("Second"), "Box2", 13);
  const TStringList l = Routines(f);
  const TStringList on = Routine(l, "static void OnEvent(");
  // AEventType is an index counted from the OnUp member: 0 gives OnUp itself and 1 the event
  // pointer after it. The event members of the record must therefore lie next to each other in the
  // order of the event numbers. Both event pointers start at 0, so a type without a case, or an
  // event that is not set, calls nothing.
  EXPECT_TRUE(Contains(on, {"static void OnEvent(TObjInfo *AObjInfo, char AEventType){", "  TEvent **ppEvent;",
                            "  TEvent  *pEvent = 0;", "  TCEvent *far const code *ppEventC;", "  TCEvent *pEventC = 0;",
                            "", "  switch (AObjInfo->Type) {", "    // Box", "    case PNRA_OT_BOX: {",
                            "      ppEvent = &(((TBox *)AObjInfo->Obj)->OnUp);", "      pEvent  = ppEvent[AEventType];",
                            "      break;", "    }", "    // CBox", "    case PNRA_OT_CBOX: {",
                            "      ppEventC = &(((TCBox *)AObjInfo->Obj)->OnUp);",
                            "      pEventC  = ppEventC[AEventType];", "      break;", "    }", "  } // end switch", "",
                            "  if (pEvent) {", "    ProcessEvent(pEvent);", "  }", "", "  if (pEventC) {",
                            "    ProcessCEvent(pEventC);", "  }", "}"}))
      << Text(on);
  // The two condition lines end in a blank that belongs to the expected text; an editor that
  // strips trailing blanks would break the test if it reached inside these literals.
  EXPECT_TRUE(Contains(Routine(l, "static void ProcessCEvent("),
                       {"    if (pEventC->Sound.SndAct == PNRA_SNDACT_PLAY) ",
                        "      FT800_Sound_SetAndPlay(pEventC->Sound.Effect, pEventC->Sound.Pitch, pEventC->Sound.Volume);",
                        "    else if (pEventC->Sound.SndAct == PNRA_SNDACT_STOP) ", "      FT800_Sound_Stop();"}));
  // The "else" belongs to the inner "if", so an inactive screen raises no event at all. Static, as
  // set by the screen selection, decides which of the two processors receives the same OnTagChange
  // member.
  EXPECT_TRUE(Contains(Routine(l, "static void Process_TP_TagChange("),
                       {"  // Screen Event", "  if (CurrentOvScreen.Active)", "    if (CurrentOvScreen.Static)",
                        "      ProcessCEvent(CurrentOvScreen.OnTagChange);", "    else",
                        "      ProcessEvent(CurrentOvScreen.OnTagChange);", "}"}));
  // Process_TP_Up runs before the reset and still sees the tag of the last touch. The comparison
  // with oldTag comes after the reset, so a release counts as a tag change too: with oldTag 5 the
  // tag becomes 0 and Process_TP_TagChange is called.
  EXPECT_TRUE(Contains(Routine(l, "void ProcessPNRAStack("),
                       {"    Process_TP_Press();", "  }", "  else if (TouchS.Pressed) {", "    Process_TP_Up();", "",
                        "    TouchS.Tag = 0;", "    TouchS.X   = X;", "    TouchS.Y   = Y;", "",
                        "    TouchS.Pressed = 0;", "  }", "", "  if (oldTag != TouchS.Tag)",
                        "    Process_TP_TagChange();", "}"}));
}

// On a 32-bit architecture constant objects are walked through the one
// element pointer ptrO, their arrays' addresses cast to "void *", and
// their event members reached the same way; the hit test has RAM
// rectangles only.
TEST(Ft8xxCDriver, ThirtyTwoBitForms) {
  TFt8xxCFixture f;
  // Has to be set before Routines emits the text, because the architecture decides which pointer
  // types and casts are written.
  f.Board().Architecture = qb::designer::_arARM;
  f.AddWidget(f.AddScreen("Home", true), "Box1", 14);
  const TStringList l = Routines(f);
  const TStringList inside = Routine(l, "static char IsInsideObject(");
  // The blank line straight after the two pointers shows that no constant variants are declared.
  // These declarations also have one blank before the star, not the two of the other form.
  EXPECT_TRUE(Contains(inside, {"static char IsInsideObject(TObjInfo *AObjInfo, unsigned int X, unsigned int Y) {",
                                "  TRect *ptrPressRect = 0;", "  TRect *ptrPressCircle = 0;", ""}))
      << Text(inside);
  // The constant box is cast to TRect and goes into the same pointer as a RAM box, so one
  // rectangle block serves both.
  EXPECT_TRUE(HasLine(inside, "      ptrPressRect = (TRect *)&(((TCBox *)AObjInfo->Obj)->Left);"));
  EXPECT_EQ(Text(inside).find("TCRect"), std::string::npos);
  // The cast encloses the complete address of the last element, so the pointer arithmetic is still
  // done on the type of CBoxes and the conversion comes after it.
  EXPECT_TRUE(Contains(Routine(l, "char GetActiveObjectByXY("),
                       {"  // CBox", "  i    = CurrentOvScreen.CBoxesCount;",
                        "  ptrO = (void *)(CurrentOvScreen.CBoxes+CurrentOvScreen.CBoxesCount-1);", "  while (i--) {",
                        "    pCBox = (TCBox *)(*ptrO);"}));
  // The plain ppEvent is used here where the other form has a separate ppEventC.
  EXPECT_TRUE(HasLine(Routine(l, "static void OnEvent("), "      ppEvent = (void*)&(((TCBox *)AObjInfo->Obj)->OnUp);"));
}

// With touch disabled the hit test stays and nothing of the touch
// machinery is written.
TEST(Ft8xxCDriver, TouchOff) {
  TFt8xxCFixture f;
  // The one setting that differs from the project used elsewhere; a widget is still added so that
  // the hit test has an object type to write.
  f.Project.TouchPanelEnabled = false;
  f.AddWidget(f.AddScreen("Home", true), "Box1", 14);
  const std::string t = Text(Routines(f));
  // Also guards the absence checks that follow, which would pass on an empty text without having
  // shown anything.
  EXPECT_NE(t.find("static char IsInsideObject("), std::string::npos);
  // The parts are fragments, so one entry can cover several routines: "GetActiveObject" stands for
  // the searches by coordinates and by tag, and "Process_TP_" for press, release and tag change.
  for (const char* part : {"GetActiveObject", "OnEvent", "Process_TP_", "ProcessPNRAStack", "ProcessEvent"})
    EXPECT_EQ(t.find(part), std::string::npos) << part;
}

// ---- graphics-RAM loading ---------------------------------------------------------------------------

// A RAM label with a custom font: its load is guarded by the built-in
// font test without a brace, the source's "not loaded" mark is
// 0xFFFFFFFF, and ClearDynObjSource resets it.
TEST(Ft8xxCDriver, FontLoading) {
  TFt8xxCFixture f;
  f.AddText(f.AddScreen("Home"), "Label1", 5, "DejaVu Sans", 12);
  f.Fill();
  // As with the sketches, the resources must exist before the routines are emitted, so the steps
  // are written out here in place of the Routines helper.
  ASSERT_NE(f.C.GenerateResources(), nullptr) << f.Shown();
  TStringList l;
  ft8xx::AddCDriverRoutines(f.C, l);
  // The outer test has no brace and governs the whole braced "if" below it. A label with
  // FontHandle 3 and Source 0xFFFFFFFF is loaded; one with FontHandle 20 is skipped, and so is one
  // whose Source is already set, so a second pass does not load the same label again. "ptrO++"
  // stands outside both tests, since the walk must advance for skipped labels too.
  EXPECT_TRUE(Contains(Routine(l, "void LoadCurrentScreenResToGRAM("),
                       {"    // Label", "    i    = CurrentScreen->LabelsCount;", "    ptrO = CurrentScreen->Labels;",
                        "    while (i--) {", "      pLabel = (TLabel *)(*ptrO);", "      if (pLabel->FontHandle < 16)",
                        "        if (pLabel->Source == 0xFFFFFFFF) {",
                        "          currSource = FT800_RES_LoadFont(pLabel->FontName);",
                        "          pLabel->Source = currSource;",
                        "          SetIdenticalFontSources(pLabel->FontName, currSource);", "        }", "      ptrO++;",
                        "    }", "", "    FT800_RES_EndLoad();", "  }", "}"}))
      << Text(l);
  // The loop has no font test, so labels with a built-in font are reset as well. That does no harm
  // to the loading, which checks FontHandle before it looks at Source.
  EXPECT_TRUE(Contains(l, {"static void ClearDynObjSource() {", "  char i;", "  TLabel *pLabel;",
                           "  void *far const code *ptrO;", "", "  // Label", "  i    = CurrentScreen->LabelsCount;",
                           "  ptrO = CurrentScreen->Labels;", "  while (i--) {", "    pLabel = (TLabel *)(*ptrO);",
                           "    pLabel->Source = 0xFFFFFFFF;", "    ptrO++;", "  }", "}"}))
      << Text(l);
  EXPECT_TRUE(HasLine(l, "void SetIdenticalFontSources(far const code char *AFontName, unsigned long ASource) {"));
}

// ---- configuration records and start-up ----------------------------------------------------------------

// The sound record's effect and pitch form an inner brace pair, every
// element keeps its comma, the audio format is "Format", and no closing
// comment follows; the declarations name the records in the header's
// order and column.
TEST(Ft8xxCDriver, ConfigurationRecords) {
  TFt8xxCFixture f;
  TStringList l;
  // Fill is not called and no screen is added: the records are written from the fixture's initial
  // settings alone.
  AddCConfigurationRecords(f.C, l);
  // front() and back() are undefined on an empty list, so the test has to stop here if nothing was
  // written.
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.front(), "// Default configuration parameters");
  EXPECT_TRUE(Contains(l, {"const TFT800Display PNRA_FT800_CONFIG_DISPLAY =", "{",
                           "  48000000,        // Frequency          = main clock frequency"}));
  // The inner braces open before the effect and close after the pitch, with the comma outside
  // them. The empty line at the end of the excerpt separates this record from the next.
  EXPECT_TRUE(Contains(l, {"const TFT800Sound PNRA_FT800_CONFIG_SOUND =", "{", "  0,               // Volume",
                           "  {0,              // Effect", "  0},              // Pitch", "  0,               // Play",
                           "};", ""}));
  EXPECT_TRUE(Contains(l, {"  8000,            // Frequency", "  0,               // Format",
                           "  0,               // Loop = audio playback mode", "  0,               // Play", "};"}));
  // The list ends with the closing line of its last record, without the blank line that follows
  // the sound record.
  EXPECT_EQ(l.back(), "};");
  TStringList d;
  AddCConfigurationDeclarations(f.C, d);
  // The complete list is compared, so both the order and the padding count: the types are filled
  // up with blanks until all the record names begin in the same column.
  EXPECT_EQ(d, (TStringList{"// Default configuration parameters",
                            "extern const TFT800PWM            PNRA_FT800_CONFIG_PWM;",
                            "extern const TFT800GPIO           PNRA_FT800_CONFIG_GPIO;",
                            "extern const TFT800Sound          PNRA_FT800_CONFIG_SOUND;",
                            "extern const TFT800Audio          PNRA_FT800_CONFIG_AUDIO;",
                            "extern const TFT800Display        PNRA_FT800_CONFIG_DISPLAY;",
                            "extern const TFT800Interrupt      PNRA_FT800_CONFIG_INTERRUPT;",
                            "extern const TFT800Touch          PNRA_FT800_CONFIG_TOUCH;"}));
}

// The start-up by board: off the 32-bit architectures every record goes
// through the union (its touch members only with touch), on them the
// records' own addresses; the calibration's prompt is a string literal;
// no globals are set; the start screen by number or by address.
TEST(Ft8xxCDriver, StartUpByBoard) {
  struct TCase {
    const char* Name;
    std::string Chip;
    bool Touch, Preset, Arm, Static;
    // Has is matched as whole lines, HasNot as fragments of the whole text; the short entry
    // "Touch" therefore bars the union member, the configuration call and the calibration
    // together.
    TStringList Has, HasNot;
  };
  // The calibration call is expected with touch on and no preset. In the ARM case the chip is
  // FT813, but the expected calls and records carry the FT812 prefix. Its fragment
  // "_Touch_SetConfig" does not match "FT812_TouchTransform_SetConfig", because "Transform" stands
  // between, so the two checks do not contradict each other.
  const TCase cases[] = {
      {"FT800 resistive, manual calibration",
       "FT800",
       true,
       false,
       false,
       true,
       {"void InitPNRAStack() {", "  union {", "    TFT800PWM       PWM;", "    TFT800GPIO      GPIO;",
        "    TFT800Audio     Audio;", "    TFT800Sound     Sound;", "    TFT800Touch     Touch;",
        "    TFT800Display   Display;", "    TFT800Interrupt Interrupt;", "  } cfg;", "", "  SPI1_Init();", "",
        "  // Init all dynamic objects", "  InitObjects();", "  FT800_Core_ClockPLL(_FT800_CLK_PLL_48MHz);",
        "  cfg.Display = PNRA_FT800_CONFIG_DISPLAY;", "  FT800_Display_SetConfig(&cfg.Display);",
        "  cfg.Touch = PNRA_FT800_CONFIG_TOUCH;", "  FT800_Touch_SetConfig(&cfg.Touch);",
        "  FT800_Touch_Calibrate(_FT800_FONT_ROBOTO_SIZE_10, \"Touch blinking point on the screen!\");",
        "  // Draw start screen", "  DrawScreen(HomeScreenID);", "}"},
       {"memset", "globals", "calText", "cfgBuff", "typedef", "TTransform"}},
      {"touch off",
       "FT800",
       false,
       false,
       false,
       true,
       {"  } cfg;", "  cfg.GPIO = PNRA_FT800_CONFIG_GPIO;"},
       {"Touch", "Calibrate"}},
      {"ARM, FT813 capacitive, preset calibration, RAM screens",
       "FT813",
       true,
       true,
       true,
       false,
       {"  FT812_Display_SetConfig(&PNRA_FT812_CONFIG_DISPLAY);",
        "  FT812_Touch_Mode(_FT812_TOUCH_SMPL_MODE_CONTINUOUS, _FT812_TOUCH_OP_MODE_COMPATIBILITY);",
        "  FT812_TouchTransform_SetConfig(&PNRA_FT812_CONFIG_TOUCHTRANSFORM);", "  DrawScreen(&Home);"},
       {"union", "cfg.", "Calibrate", "_Touch_SetConfig"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The chip is handed over when the fixture is built, whereas touch, calibration and
    // architecture are set on the finished fixture; all of them have to be in place before the
    // start-up is emitted.
    TFt8xxSpec spec;
    spec.Chip = c.Chip;
    TFt8xxCFixture f(spec);
    f.Project.TouchPanelEnabled = c.Touch;
    f.Board().SetCalibrationPreset(c.Preset);
    if (c.Arm) f.Board().Architecture = qb::designer::_arARM;
    auto& home = f.AddScreen("Home", c.Static);
    // Marks the screen that the last call of the start-up draws: "HomeScreenID" for a constant
    // screen and "&Home" for a RAM screen.
    home.StartScreen = true;
    f.AddWidget(home, "Box1", c.Static ? 14 : 13);
    f.Fill();
    TStringList l;
    // The emitter reports refusal through its result. ASSERT leaves the whole test, not just this
    // round of the loop, so after a refusal the remaining cases do not run.
    ASSERT_TRUE(AddCInitPNRAStack(f.C, l)) << f.Shown();
    for (const auto& line : c.Has) EXPECT_TRUE(HasLine(l, line)) << line << "\n" << Text(l);
    for (const auto& part : c.HasNot) EXPECT_EQ(Text(l).find(part), std::string::npos) << part << "\n" << Text(l);
    // The emitted text opens with its own blank separator line, and the head comes second. This
    // also covers the cases whose Has list does not name the head.
    EXPECT_EQ(l.front(), "");
    EXPECT_EQ(l[1], "void InitPNRAStack() {");
  }
}

// Resources in external memory: the chip reads them through the
// driver's routine, passed by its name; a board whose SHARED_SPI_LINES
// cannot be read refuses the start-up as the BASIC driver does, and
// nothing is written.
TEST(Ft8xxCDriver, ExternalMemorySetUp) {
  // Two values that can be read and one that cannot; each gets its own fixture, so the pins
  // changed in one round do not reach the next.
  for (const std::string value : {"true", "false", "maybe"}) {
    SCOPED_TRACE(value);
    TFt8xxCFixture f;
    f.Board().ExtMem.ResourcesAsCode = false;
    // The name in this head is the one that the expected registration line passes, so the two have
    // to be changed together.
    f.Board().ExtMem.ReadCode = {"char PNRA_GetExtData() {", "}"};
    // Taken by reference, so the removal and the addition below change the board's own pin list
    // and not a copy.
    auto& pins = f.Board().GetFT800Parameters()->Pins;
    // Removes any entry the board already has for this key, so that the value added next is the
    // sole one the emitter can find.
    std::erase_if(pins, [](const std::string& p) { return p.rfind("SHARED_SPI_LINES=", 0) == 0; });
    pins.push_back("SHARED_SPI_LINES=" + value);
    f.AddScreen("Home", true).StartScreen = true;
    f.Fill();
    TStringList l;
    // The result is kept, not asserted at once, because one of the three values is meant to fail.
    const bool written = AddCInitPNRAStack(f.C, l);
    // A refusal has to leave the list untouched, not half written, and the message has to quote
    // the value that could not be read. The rest of the round is skipped, as there is no text to
    // compare.
    if (value == "maybe") {
      EXPECT_FALSE(written);
      EXPECT_TRUE(l.empty());
      EXPECT_NE(f.Shown().find("SHARED_SPI_LINES value 'maybe'"), std::string::npos) << f.Shown();
      continue;
    }
    ASSERT_TRUE(written) << f.Shown();
    // The excerpt is put together for each value. With "true" the sharing call stands between the
    // heading and the registration; with "false" the registration follows the heading directly,
    // and since the lines must be adjacent, that also proves the sharing call is absent.
    TStringList expected = {"  // External memory setup"};
    if (value == "true") expected.push_back("  FT800_SPI_SharedWithExtMem();");
    // Running on to the closing brace fixes the position: the memory is set up immediately before
    // the start screen is drawn, and nothing comes after that drawing.
    expected.insert(expected.end(), {"  FT800_Register_GetExtData(PNRA_GetExtData);", "", "  // Draw start screen",
                                     "  DrawScreen(HomeScreenID);", "}"});
    EXPECT_TRUE(Contains(l, expected)) << Text(l);
  }
}

}  // namespace
}  // namespace test_c_driver_runtime
}  // namespace qb::generators::test
