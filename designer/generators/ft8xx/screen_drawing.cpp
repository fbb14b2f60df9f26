// The screen drawing of the FT8xx BASIC generator's driver module: the
// routines that make a screen current and draw its objects in order, the
// EVE widgets' animated frames, and the driver module around them.
#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/gen_utils.h"
#include "platform/paths.h"

namespace qb::generators::ft8xx {

using S = std::string;

// With static screens the current screen's record is copied into the variable CurrentOvScreen and
// its fields are read there; with dynamic screens alone they are reached through the CurrentScreen
// pointer. The generated code below builds its field accesses on this prefix, so a new routine
// should take it from here and not spell out one of the forms.
S TCodeGeneratorFT800_Basic::ScreenPrefix() const {
  return HasStaticScreens() ? "CurrentOvScreen." : "CurrentScreen^.";
}

TObjTypeSet TCodeGeneratorFT800_Basic::LayoutObjectTypes() const {
  // The base asks the registered widget classes; the text capability of a
  // class not registered yet is taken from what the class is known to have.
  TObjTypeSet types = GRamObjectTypes();
  for (int t = 1; t <= kMaxObjType; ++t)
    if (UsedTypes.Has(t) && (WidgetCapabilities(ObjTypeClass(t)) & wcText) != 0) types.Include(t);
  return types;
}

// DrawScreenO writes its call of LoadCurrentScreenResToGRAM only when this holds. If the two
// conditions drifted apart, the generated module would call a routine that was not written, or
// carry one that nothing calls.
bool TCodeGeneratorFT800_Basic::LoadsScreenResources() const {
  // The condition under which the loading routine is written.
  const TFt8xxResourceSets r = ResourceSets();
  return !r.Static.Empty() || !r.Dynamic.Empty();
}

// ---- EVE frames ---------------------------------------------------------------------------------

void TCodeGeneratorFT800_Basic::AddAnimationPreamble(TStringList& l, int type) {
  // Writes the declaration, then opens an if that it does not close, leaving the indent at 2 for
  // the widget's body. EveAnimation points to a cell that holds the address of the animated
  // widget, so of several such widgets on a screen just the one whose address is stored there runs
  // its body.
  SetIndentLevel(0);
  AddLine(&l, "dim animationPtr as ^TBytePtr");
  l.emplace_back();
  SetIndentLevel(1);
  AddLine(&l, "animationPtr = " + ScreenPrefix() + "EveAnimation");
  AddLine(&l, "if (animationPtr^ = TBytePtr(" + DrawParameterName(type) + ")) then");
  SetIndentLevel(2);
}

void TCodeGeneratorFT800_Basic::AddDrawEveScrollBar(TStringList& l) {
  AddDrawRoutine(l, 31, "( dim ", "Ptr)", {"dim drawOptions as longword"},
                 &TCodeGeneratorFT800_Basic::AddEveScrollBarBody);
}
void TCodeGeneratorFT800_Basic::AddDrawEveSlider(TStringList& l) {
  AddDrawRoutine(l, 33, "( dim ", "Ptr)", {"dim drawOptions as longword"}, &TCodeGeneratorFT800_Basic::AddEveSliderBody);
}
void TCodeGeneratorFT800_Basic::AddDrawEveToggle(TStringList& l) {
  AddDrawRoutine(l, 32, "(dim ", "Ptr)", {"dim drawOptions as longword"}, &TCodeGeneratorFT800_Basic::AddEveToggleBody);
}

void TCodeGeneratorFT800_Basic::AddDrawEveScreenSaver(TStringList& l) {
  AddRoutineHead(l, 35, "( dim ", "Ptr)");
  AddAnimationPreamble(l, 35);
  AddEveScreenSaverBody(l, DrawParameterName(35), 35);
  AddLine(&l, "end if");
  SetIndentLevel(0);
  AddLine(&l, "end sub");
}

// This routine is declared with a byte result: DrawScreenO reads it to learn whether a spinner has
// started, and then ends the frame in another way.
void TCodeGeneratorFT800_Basic::AddDrawEveSpinner(TStringList& l) {
  AddRoutineHead(l, 34, "( dim ", "Ptr) as byte");
  AddAnimationPreamble(l, 34);
  AddEveSpinnerBody(l, DrawParameterName(34), 34);
  SetIndentLevel(0);
  AddLine(&l, "end sub");
}

// The generated routine computes where the sketch bitmap lies inside its frame. The results go out
// through pointers, each tested against 0 first, so a caller can ask for just the ones it needs.
void TCodeGeneratorFT800_Basic::AddGetEveSketchBmpCfg(TStringList& l) {
  const S a = "AEveSketch";
  SetIndentLevel(0);
  l.emplace_back();
  AddLine(&l, "sub procedure GetEveSketchBmpCfg(dim " + a + " as ^TEveSketch, dim xPos, yPos as ^integer, dim bmpCfg as ^T" +
                  FTChipName + "BmpConfig)");
  AddLine(&l, "dim");
  SetIndentLevel(1);
  AddLine(&l, "tmpPenW as word");
  // Half the pen plus one pixel keeps the bitmap off the frame line. A pen width of 4 gives 3, so
  // a sketch at Left_ 10 with Width 100 gets a bitmap that starts at x 13 and is 94 wide.
  AddLine(&l, "tmpPenW = (" + a + "^.Pen_Width div 2) + 1");
  l.emplace_back();
  AddLine(&l, "if (xPos <> 0) then");
  AddLineAt(l, 2, "xPos^ = " + a + "^.Left_ + tmpPenW");
  AddLine(&l, "end if");
  AddLine(&l, "if (yPos <> 0) then");
  AddLineAt(l, 2, "yPos^ = " + a + "^.Top + tmpPenW");
  AddLine(&l, "end if");
  l.emplace_back();
  AddLine(&l, "if (bmpCfg <> 0) then");
  AddLineAt(l, 2,
            FTChipName + "_Canvas_BmpParamsToCfg(" + a + "^.Source, " + a + "^.Width - (2 * tmpPenW), " + a +
                "^.Height - (2 * tmpPenW), " + a + "^.ColorFormat, bmpCfg)");
  AddLine(&l, "end if");
  SetIndentLevel(0);
  AddLine(&l, "end sub");
}

void TCodeGeneratorFT800_Basic::AddDrawEveSketch(TStringList& l) {
  const S a = DrawParameterName(36);
  const S left = a + "^.Left_", top = a + "^.Top", right = a + "^.Left_ + " + a + "^.Width",
          bottom = a + "^.Top + " + a + "^.Height";
  AddRoutineHead(l, 36, "( dim ", "Ptr)");
  AddLine(&l, "dim");
  SetIndentLevel(1);
  AddLine(&l, "bmpCfg as T" + FTChipName + "BmpConfig");
  AddLine(&l, "sketchBmpX, sketchBmpY as integer");
  AddLine(&l, "animationPtr as ^TBytePtr");
  AddLine(&l, "");
  AddLine(&l, "GetEveSketchBmpCfg(" + a + ", @sketchBmpX, @sketchBmpY, @bmpCfg)");
  l.emplace_back();
  // Clearing stands outside the Visible test, so a hidden sketch is cleared as well. The cast to
  // longword keeps the byte count from overflowing 16 bits: a stride of 400 over 240 lines is
  // already 96000 bytes.
  AddLine(&l, "if(" + a + "^.Clear_ <> 0) then");
  AddLineAt(l, 2, FTChipName + "_CP_CmdMemZero(" + a + "^.Source, longword(bmpCfg.Layout.LineStride) * bmpCfg.Layout.Height)");
  AddLine(&l, "end if");
  l.emplace_back();
  AddLine(&l, "if(" + a + "^.Visible <> 0) then");
  SetIndentLevel(2);
  AddObjectTag(l, a, 36);
  l.emplace_back();
  // An opaque sketch gets a filled box; a transparent one gets at most its outline, and none with
  // a pen width of 0.
  AddLine(&l, "if(" + a + "^.Transparent = 0) then");
  SetIndentLevel(3);
  AddBrushSingleColor(l, SolidStyle(), a + "^.Background_Color", a + "^.Opacity");
  AddPen(l, a + "^.Pen_Width", a + "^.Pen_Color", a + "^.Opacity");
  AddScreenBox(l, left, top, a + "^.Left_ + " + a + "^.Width - 1", a + "^.Top + " + a + "^.Height-1");
  SetIndentLevel(2);
  AddLine(&l, "else if(" + a + "^.Pen_Width > 0) then");
  SetIndentLevel(4);
  AddPen(l, a + "^.Pen_Width", a + "^.Pen_Color", a + "^.Opacity");
  AddScreenLine(l, left, top, right, top);
  AddScreenLine(l, right, top, right, bottom);
  AddScreenLine(l, left, bottom, right, bottom);
  AddScreenLine(l, left, top, left, bottom);
  SetIndentLevel(3);
  // In the generated BASIC the else if opens a second, nested if, so two end if lines are needed:
  // this one for the pen test and the next for the Transparent test.
  AddLine(&l, "end if");
  SetIndentLevel(2);
  AddLine(&l, "end if");
  l.emplace_back();
  AddLine(&l, FTChipName + "_Canvas_Bitmap(0, @bmpCfg, " + a + "^.Draw_Color, " + a + "^.Opacity)");
  AddLine(&l, "animationPtr = " + ScreenPrefix() + "EveAnimation");
  // Only the sketch whose address is the registered animation gets the sketch command, which lets
  // touches draw into its bitmap. The bitmap call after it runs for each visible sketch, so a
  // finished drawing stays on the screen.
  AddLine(&l, "if (animationPtr^ = TBytePtr(" + a + ")) then");
  AddLineAt(l, 3, FTChipName + "_Screen_SketchCP(sketchBmpX, sketchBmpY, bmpCfg.Size.Width, bmpCfg.Size.Height)");
  AddLine(&l, "end if");
  AddLine(&l, FTChipName + "_Screen_Bitmap(sketchBmpX, sketchBmpY)");
  SetIndentLevel(1);
  AddLine(&l, "end if");
  SetIndentLevel(0);
  AddLine(&l, "end sub");
}

void TCodeGeneratorFT800_Basic::AddLineAt(TStringList& l, int level, const S& text) {
  const int saved = IndentLevel;
  SetIndentLevel(level);
  AddLine(&l, text);
  SetIndentLevel(saved);
}

// ---- the draw routines of the used types -----------------------------------------------------------

void TCodeGeneratorFT800_Basic::AddDrawRoutines(TStringList& l) {
  // A paired type takes two numbers, n for the RAM form and n + 1 for the constant form, and the
  // flag tells the writer which one to produce. With only type 6 used, the pair at 5 writes the
  // constant label routine and no RAM one.
  auto pair = [&](int ram, void (TCodeGeneratorFT800_Basic::*add)(TStringList&, bool)) {
    if (UsedTypes.Has(ram)) (this->*add)(l, false);
    if (UsedTypes.Has(ram + 1)) (this->*add)(l, true);
  };
  auto single = [&](int type, void (TCodeGeneratorFT800_Basic::*add)(TStringList&)) {
    if (UsedTypes.Has(type)) (this->*add)(l);
  };
  pair(1, &TCodeGeneratorFT800_Basic::AddDrawButton);
  pair(3, &TCodeGeneratorFT800_Basic::AddDrawButtonRound);
  pair(5, &TCodeGeneratorFT800_Basic::AddDrawLabel);
  pair(7, &TCodeGeneratorFT800_Basic::AddDrawImage);
  pair(9, &TCodeGeneratorFT800_Basic::AddDrawCircle);
  pair(11, &TCodeGeneratorFT800_Basic::AddDrawCircleButton);
  pair(13, &TCodeGeneratorFT800_Basic::AddDrawBox);
  pair(15, &TCodeGeneratorFT800_Basic::AddDrawBoxRound);
  pair(17, &TCodeGeneratorFT800_Basic::AddDrawLine);
  single(21, &TCodeGeneratorFT800_Basic::AddDrawCheckBox);
  single(22, &TCodeGeneratorFT800_Basic::AddDrawRadioButton);
  single(23, &TCodeGeneratorFT800_Basic::AddDrawProgressBar);
  if (UsedTypes.Has(25)) AddDrawEveClock(l, false);
  if (UsedTypes.Has(26)) AddDrawEveGauge(l, false);
  if (UsedTypes.Has(27)) AddDrawEveDial(l, false);
  single(32, &TCodeGeneratorFT800_Basic::AddDrawEveToggle);
  if (UsedTypes.Has(30)) AddDrawEveProgressBar(l, false);
  single(33, &TCodeGeneratorFT800_Basic::AddDrawEveSlider);
  single(31, &TCodeGeneratorFT800_Basic::AddDrawEveScrollBar);
  pair(28, &TCodeGeneratorFT800_Basic::AddDrawEveKeys);
  single(34, &TCodeGeneratorFT800_Basic::AddDrawEveSpinner);
  single(35, &TCodeGeneratorFT800_Basic::AddDrawEveScreenSaver);
  // The helper goes first because the sketch routine calls it.
  if (UsedTypes.Has(36)) {
    AddGetEveSketchBmpCfg(l);
    AddDrawEveSketch(l);
  }
  pair(37, &TCodeGeneratorFT800_Basic::AddDrawEveButton);
  pair(39, &TCodeGeneratorFT800_Basic::AddDrawEveGradient);
  pair(41, &TCodeGeneratorFT800_Basic::AddDrawEveText);
  pair(43, &TCodeGeneratorFT800_Basic::AddDrawEveNumber);
  SetIndentLevel(0);
}

// ---- screen routines --------------------------------------------------------------------------

void TCodeGeneratorFT800_Basic::AddSetCurrentOvScreenByIndex(TStringList& l) {
  if (!HasStaticScreens()) return;
  l.emplace_back();
  // The top bit of a screen id tells the two screen lists apart: 0x8002 is static screen 2 and
  // 0x0002 is dynamic screen 2. The record is zeroed before the copy, so in a project without
  // dynamic screens an id lacking the bit leaves an empty record and not the previous screen.
  l.insert(l.end(), {"sub procedure SetCurrentOvScreenByIndex(dim aScreenID as word)",
                     "  memset(@CurrentOvScreen, 0, sizeof(CurrentOvScreen))", "", "  if (aScreenID and 0x8000) then"});
  AddScreenCopyStatements(l, true);
  if (HasDynamicScreens()) {
    l.push_back("  else");
    AddScreenCopyStatements(l, false);
  }
  l.insert(l.end(), {"  end if", "end sub"});
}

void TCodeGeneratorFT800_Basic::AddEveAnimationRoutines(TStringList& l) {
  if (!UsesEveAnimationTypes()) return;
  SetIndentLevel(0);
  // Projects with dynamic screens alone address a screen by pointer; the others use ids, in which
  // the top bit picks the list.
  if (!HasDynamicScreens() || HasStaticScreens()) {
    auto byId = [&](const S& head, const S& value) {
      l.emplace_back();
      SetIndentLevel(0);
      AddLine(&l, head);
      SetIndentLevel(1);
      AddLine(&l, "if (aScreenID and 0x8000) then");
      SetIndentLevel(2);
      AddLine(&l, "aScreenID = aScreenID xor 0x8000");
      // The value is stored through the record's EveAnimation pointer, not in the record itself.
      // That lets a static screen have its animation switched at run time although its record is
      // not written.
      AddLine(&l, "CScreens[aScreenID]^.EveAnimation^ = " + value);
      if (HasDynamicScreens()) {
        SetIndentLevel(1);
        AddLine(&l, "else");
        SetIndentLevel(2);
        AddLine(&l, "DScreens[aScreenID]^.EveAnimation^ = " + value);
      }
      SetIndentLevel(1);
      AddLine(&l, "end if");
      SetIndentLevel(0);
      AddLine(&l, "end sub");
    };
    byId("sub procedure DisableEveAnimation(dim aScreenID as word)", "0");
    byId("sub procedure EnableEveAnimation(dim aScreenID as word, dim AEveAnimation as TBytePtr)", "AEveAnimation");
  } else {
    auto byPointer = [&](const S& head, const S& value) {
      l.emplace_back();
      SetIndentLevel(0);
      AddLine(&l, head);
      SetIndentLevel(1);
      AddLine(&l, "AScreen^.EveAnimation^ = " + value);
      SetIndentLevel(0);
      AddLine(&l, "end sub");
    };
    byPointer("sub procedure DisableEveAnimation(dim AScreen as ^TScreen)", "0");
    byPointer("sub procedure EnableEveAnimation(dim AScreen as ^TScreen, dim AEveAnimation as TBytePtr)",
              "AEveAnimation");
  }
  SetIndentLevel(0);
}

void TCodeGeneratorFT800_Basic::AddDrawObject(TStringList& l) {
  l.emplace_back();
  // The pressed object is known only by an untyped pointer and its type number, so DrawScreenO
  // draws it through this table. A zero entry is passed over; aObjType must lie within the table.
  l.insert(l.end(), {"sub procedure DrawObject(dim aObj as TPointer, dim aObjType as byte) ",
                     "  dim drawHandler as TDrawHandler", "", "  drawHandler = DrawHandlerTable[aObjType]",
                     "  if (drawHandler) then", "    drawHandler(aObj)", "  end if", "end sub"});
}

// The generated routine makes the screen current, loads its resources, draws the objects in
// ascending Order and shows the frame. Whatever reads the screen through the prefix has to come
// after the current screen is set.
void TCodeGeneratorFT800_Basic::AddDrawScreenO(TStringList& l) {
  const bool byId = HasStaticScreens();
  const S& c = FTChipName;
  const S P = ScreenPrefix();
  const int shw = MaxShortNameLength(UsedTypes);
  l.emplace_back();
  l.push_back(byId ? "sub procedure DrawScreenO(dim aScreenID as word, dim aOptions as byte)"
                   : "sub procedure DrawScreenO(dim aScreen as TScreenPtr, dim aOptions as byte)");
  l.insert(l.end(), {"  dim cOrder, saveOrder as byte", "  dim actObjOrder as integer", "  dim pwmDuty as byte"});
  l.push_back("  ' counter variables");
  AddCounterDeclarations(l, UsedTypes);
  l.push_back("  ' pointer variables");
  AddTypedPointerDeclarations(l, UsedTypes);
  // The duty is read before dimming because the end of the routine restores the backlight from it.
  // The step is the duty over 32 rounded up: 128 gives 4, and a duty of 1 still gives 1 and not 0.
  // Without the cast to word, 255 + 31 would not fit a byte. When both effect bits are set, fading
  // wins.
  l.insert(l.end(), {"", "  ' process screen switching effects", "  if (aOptions and PNRA_DISPLAY_EFF_LIGHTS_FADE) then",
                     "    " + c + "_PWM_Get(0, @pwmDuty)",
                     "    " + c + "_PWM_FadeOut(pwmDuty, 0, (word(pwmDuty)+31) div 32, 1)", "  else",
                     "    if (aOptions and PNRA_DISPLAY_EFF_LIGHTS_OFF) then", "      " + c + "_PWM_Get(0, @pwmDuty)",
                     "      " + c + "_PWM_Duty(0)", "    end if", "  end if", ""});
  // This comparison must run before the new screen is stored. A redraw of the same screen keeps
  // the active object, so a pressed object stays pressed through its own repaint.
  l.push_back(byId ? "  if (CurrentScreenID <> aScreenID) then" : "  if (CurrentScreen <> aScreen) then");
  l.insert(l.end(), {"    ' clear active object when drawing to new screen",
                     "    memset(@TouchS.ActObjInfo, 0, sizeof(TObjInfo))", "  end if", ""});
  if (byId)
    l.insert(l.end(), {"  SetCurrentOvScreenByIndex(aScreenID)", "  CurrentScreenID = aScreenID"});
  else
    l.push_back("  CurrentScreen = aScreen");
  l.emplace_back();
  if (LoadsScreenResources()) l.insert(l.end(), {"  LoadCurrentScreenResToGRAM(aOptions)", ""});
  l.push_back("  ' init counter variables");
  AddCounterAssignments(l, P, UsedTypes);
  l.push_back("  ' init pointer variables");
  // The audio type has no pointer (nothing of it is drawn).
  for (int t = 1; t < 48; ++t)
    if (UsedTypes.Has(t) && t != 24 && !ObjTypeShortName(t).empty())
      l.push_back("  p" + PadRight(ObjTypeShortName(t), shw) + " = " + P + ObjTypeArrayName(t));
  l.emplace_back();
  l.push_back("  " + c + "_Screen_BeginUpdateCP()");
  const qb::designer::TBoard* board = TGenerationContext::Board();
  const int controller = board != nullptr ? int(board->GetControllerType()) : 0;
  // On these controllers the driver follows a screen's orientation: going from 480 by 272 to 272
  // by 480 stores the new size, drops clipping and sets the rotation. Rotation 0 or 1 stands for
  // landscape and 2 or 3 for portrait, the odd numbers being turned by 180 degrees.
  if (controller >= qb::designer::_ctFT810 && controller <= qb::designer::_ctFT813) {
    l.insert(l.end(), {"", "  if ((" + c + "_Controller.Display.Width <> " + P + "Width) or",
                       "      (" + c + "_Controller.Display.Height <> " + P + "Height)) then",
                       "    " + c + "_Controller.Display.Width = " + P + "Width",
                       "    " + c + "_Controller.Display.Height = " + P + "Height", "    " + c + "_Canvas_UnClip()", "",
                       "    if (" + c + "_Controller.Display.Width > " + c + "_Controller.Display.Height) then",
                       "      " + c + "_CP_CmdSetRotate(PNRA_" + c + "_CONFIG_DISPLAY.Rotate180 mod 2)", "    else",
                       "      " + c + "_CP_CmdSetRotate((PNRA_" + c + "_CONFIG_DISPLAY.Rotate180 mod 2) + 2)",
                       "    end if", "  end if", ""});
  }
  SetIndentLevel(1);
  AddBrushSingleColor(l, SolidStyle(), P + "Color", "255");
  SetIndentLevel(0);
  // Tag 0 marks the background, and the touch code starts no object search for it. CmdStop ends a
  // spinner, sketch or screen saver still running from the previous frame, before a new one may
  // start.
  l.insert(l.end(), {"  " + c + "_Canvas_Tag(0)", "  " + c + "_Screen_Clear(_" + c + "_CLEAR_ALL)",
                     "  " + c + "_CP_CmdStop()", ""});
  // This is an integer because -1 must differ from every byte value of cOrder; it means that no
  // object is held back.
  l.insert(l.end(), {"  actObjOrder = -1", "  if (TouchS.ActObjInfo.Obj) then",
                     "    if (TouchS.ActObjInfo.Flags and PNRA_INT_BRING_TO_FRONT) then",
                     "      actObjOrder = TouchS.ActObjInfo.Order", "    end if", "  end if", ""});
  l.insert(l.end(), {"  cOrder = 0", "  while (cOrder < " + P + "ObjectsCount)", "    saveOrder = cOrder"});
  // The loop merges the type lists, each sorted by Order. With buttons at 0, 1 and 3 and a label
  // at 2, the first pass draws 0 and 1, the changed cOrder restarts the type sequence, the second
  // pass draws the label and the third button 3. A list whose counter reaches 0 gets a zero
  // pointer, so it is not read past its end.
  for (int t = 1; t < 48; ++t) {
    // Spinners are drawn after the loop; polygons and audio objects have
    // no drawing routine (their orders are skipped).
    if (!UsedTypes.Has(t) || t == 34 || !HasDrawRoutine(t)) continue;
    const S sn = ObjTypeShortName(t), p = "p" + sn, cnt = "cnt" + sn;
    l.insert(l.end(), {"    if (" + p + ") then", "      while (" + p + "^^.Order = cOrder)",
                       "        if (actObjOrder <> cOrder) then ' draw pressed object at the end",
                       "          Draw" + sn + "(" + p + "^)", "        end if", "        Inc(cOrder)",
                       "        Inc(" + p + ")", "        Dec(" + cnt + ")", "        if (" + cnt + " = 0)  then",
                       "          " + p + " = 0", "          break", "        end if", "      wend",
                       "      if (saveOrder <> cOrder) then", "        continue", "      end if", "    end if", ""});
  }
  // Reached only when no list drew or skipped an object at the current order, as with spinners.
  // Without this step such an order would keep the loop from ending.
  l.insert(l.end(), {"    inc(cOrder)", "  wend", ""});
  l.insert(l.end(), {"  ' draw pressed object now", "  if (TouchS.ActObjInfo.Obj) then",
                     "    DrawObject(TouchS.ActObjInfo.Obj, TouchS.ActObjInfo.Type)", "  end if", ""});
  SetIndentLevel(1);
  // Spinners wait until the rest is drawn. After a nonzero result the break leaves the counter
  // above 0, even for the last spinner, and the counter then chooses the ending. At 0 the frame is
  // finished and shown as usual; otherwise the update is closed without Screen_Show and the driver
  // waits for the swap, because a running spinner swaps the display list itself.
  if (UsedTypes.Has(34)) {
    AddLine(&l, "while (cntEveSpinner > 0) ");
    SetIndentLevel(2);
    AddLine(&l, "if (DrawEveSpinner(pEveSpinner^) <> 0) then");
    AddLineAt(l, 3, "break");
    AddLine(&l, "end if");
    AddLine(&l, "Inc(pEveSpinner)");
    AddLine(&l, "Dec(cntEveSpinner)");
    SetIndentLevel(1);
    AddLine(&l, "wend");
    l.emplace_back();
    AddLine(&l, "if (cntEveSpinner = 0) then");
    AddLineAt(l, 2, c + "_Screen_EndUpdate()");
    AddLineAt(l, 2, c + "_Screen_Show()");
    AddLine(&l, "else");
    AddLineAt(l, 2, c + "_CP_EndUpdate()");
    AddLineAt(l, 2, c + "_Display_WaitSwapComplete(2000)");
    AddLine(&l, "end if");
  } else {
    AddLine(&l, c + "_Screen_EndUpdate()");
    AddLine(&l, c + "_Screen_Show()");
  }
  SetIndentLevel(0);
  // Mirrors the start of the routine and depends on pwmDuty, which was read there under the same
  // option bits. The backlight returns only after the frame has been handed over.
  l.insert(l.end(), {"", "  ' process screen switching effects", "  if (aOptions and PNRA_DISPLAY_EFF_LIGHTS_FADE) then",
                     "    " + c + "_PWM_FadeIn(0, pwmDuty, 1, 3)", "  else",
                     "    if (aOptions and PNRA_DISPLAY_EFF_LIGHTS_OFF) then", "      " + c + "_PWM_Duty(pwmDuty)",
                     "    end if", "  end if", "", "end sub"});
}

void TCodeGeneratorFT800_Basic::AddDrawScreen(TStringList& l) {
  l.emplace_back();
  // Resources are loaded and the light is faded only on a real change of screen. Passing the
  // current screen, as the touch code does for repaints, redraws it without either, so a press
  // does not dim the display.
  if (HasStaticScreens())
    l.insert(l.end(), {"sub procedure DrawScreen(dim aScreenID as word)", "  if (aScreenID <> CurrentScreenID) then",
                       "    DrawScreenO(aScreenID, PNRA_LOAD_RES_ALL or PNRA_DISPLAY_EFF_LIGHTS_FADE)", "  else",
                       "    DrawScreenO(aScreenID, PNRA_LOAD_RES_NONE)"});
  else
    l.insert(l.end(), {"sub procedure DrawScreen(dim aScreen as TScreenPtr)", "  if (aScreen <> CurrentScreen) then",
                       "    DrawScreenO(aScreen, PNRA_LOAD_RES_ALL or PNRA_DISPLAY_EFF_LIGHTS_FADE)", "  else",
                       "    DrawScreenO(aScreen, PNRA_LOAD_RES_NONE)"});
  l.insert(l.end(), {"  end if", "end sub"});
}

bool TCodeGeneratorFT800_Basic::AddDriverBody(TStringList& l) {
  // The order puts routines after the ones they call: DrawScreenO needs the screen copy, the
  // resource loading and DrawObject, and the touch code needs IsInsideObject and DrawScreen. A new
  // routine should be placed by the same rule.
  AddIsInsideObject(l);
  AddDrawRoutines(l);
  AddSetCurrentOvScreenByIndex(l);
  AddEveAnimationRoutines(l);
  AddResourceLoading(l);
  AddDrawObject(l);
  AddDrawScreenO(l);
  AddDrawScreen(l);
  AddTouchProcessing(l);
  l.emplace_back();
  AddInitObjectsRoutine(l);
  SetIndentLevel(0);
  AddBoardInitMcuCode(&l);
  AddExtMemGetDataCode(&l);
  AddExtMemInitCode(&l);
  return AddInitPNRAStack(l);
}

// ---- the driver module ------------------------------------------------------------------------

std::unique_ptr<TStringList> TCodeGeneratorFT800_Basic::GenerateDriver() {
  const auto* project = TGenerationContext::Project();
  if (project == nullptr || !CheckGenerationInputs()) return nullptr;
  ScreenAccessToken = ScreenPrefix();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  TStringList side;
  m.insert(m.end(), {"module " + ProjectName + "_driver", "", "include " + ProjectName + "_types",
                     "include " + ProjectName + "_objects", "include " + ProjectName + "_resources",
                     "include " + ProjectName + "_events_code", ""});
  AddExtMemDeclarations(&m);
  AddModuleConnections(m);
  // Both passes run the same blocks in the same order, first into the module and then, with
  // external set, into the side file. A declaration block added to this list thus reaches both.
  for (bool external : {false, true}) {
    TStringList& l = external ? side : m;
    const std::function<void()> blocks[] = {
        [&] { AddTextAlignConstants(l, external); }, [&] { AddObjectTypeConstants(l, olBasic, external); },
        [&] { AddEventTypeConstants(l, olBasic, external); }, [&] { AddSoundActionConstants(l, external); },
        [&] { AddResourceLoadingConstants(l, external); }, [&] { AddDisplayEffectConstants(l, external); },
        [&] { AddStackFlagConstants(l, olBasic, external); },
        [&] { external ? AddConfigurationDeclarations(l) : AddConfigurationRecords(l); }};
    for (const auto& block : blocks) {
      block();
      l.emplace_back();
    }
    l.emplace_back();
    AddScreenDeclarations(l, external);
    l.emplace_back();
  }
  m.insert(m.end(), {"implements", ""});
  // A failure here returns before the side file is written, so no new declarations are left
  // without a driver.
  if (!AddDriverBody(m)) return nullptr;
  m.push_back("end.");
  S fileName = project->DriverFileName;
  // Without a configured name the file goes next to the project file: a ProjectName of Demo gives
  // Demo_driver.qbas in that folder.
  if (fileName.empty())
    fileName = platform::IncludeTrailingPathDelimiter(platform::ExtractFilePath(ProjectFile)) + ProjectName +
               "_driver.qbas";
  if (!WriteSideFile(fileName, side)) return nullptr;
  return module;
}

}  // namespace qb::generators::ft8xx
