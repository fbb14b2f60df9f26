// The driver's touch machinery: the hit test of a release, the search of
// the touched object by tag and by coordinates, the dispatch of screen and
// object events with their sounds, the click effects of check boxes, radio
// buttons and EVE toggles, the four touch phases and the poll routine the
// main loop calls.
#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

namespace {

// The numbers left out belong to types that never become the touched object: lines, both kinds of
// progress bar, audio objects, spinners and the screen saver. Both searches skip them, so a touch
// on one goes to a searched object at that place or to the screen alone.
bool Searched(int t) { return !(t == 17 || t == 18 || t == 23 || t == 24 || t == 30 || t == 34 || t == 35); }

}  // namespace

S TCodeGeneratorFT800_Basic::RedrawCurrentScreen() const {
  return HasStaticScreens() ? "DrawScreen(CurrentScreenID)" : "DrawScreen(CurrentScreen)";
}

// The generated function decides whether a release counts as a click. On 32-bit targets one
// pointer type reaches RAM and constant objects alike; elsewhere constant objects need the
// TCRectPtr form, so just the forms the project's objects call for are declared.
void TCodeGeneratorFT800_Basic::AddIsInsideObject(TStringList& l) {
  const bool wide = Is32BitArchitecture();
  const bool ram = wide || HasDynamicObjects;
  const bool constant = !wide && HasStaticObjects;
  l.insert(l.end(), {"", "sub function IsInsideObject(dim AObjInfo as TObjInfoPtr, dim X as word, dim Y as word) as byte"});
  if (ram) l.insert(l.end(), {"  dim ptrPressRect   as TRectPtr", "  dim ptrPressCircle as TRectPtr"});
  if (constant) l.insert(l.end(), {"  dim ptrPressRectC   as TCRectPtr", "  dim ptrPressCircleC as TCRectPtr"});
  l.insert(l.end(), {"", "  Result = 0", ""});
  if (ram) l.insert(l.end(), {"  ptrPressRect   = 0", "  ptrPressCircle = 0", ""});
  if (constant) l.insert(l.end(), {"  ptrPressRectC   = 0", "  ptrPressCircleC = 0", ""});
  // A release at the very point stored by the coordinate search is inside without further tests.
  // The tag search stores HitTag instead, so its objects normally go on to the rectangle test.
  l.insert(l.end(), {"  if ((AObjInfo^.HitX = X) and (AObjInfo^.HitY = Y)) then", "    result = 1", "    exit",
                     "  end if", ""});
  if (AnyPressAreaType(UsedTypes)) {
    l.push_back("  select case AObjInfo^.Type ");
    for (int t = 1; t < 48; ++t) {
      if (!UsedTypes.Has(t) || !HasPressArea(t)) continue;
      const bool c = IsStaticObjTypeByName(t) && !wide;
      const bool round = HasCircularPressArea(t);
      const S v = c ? (round ? "ptrPressCircleC" : "ptrPressRectC") : (round ? "ptrPressCircle" : "ptrPressRect");
      // The record's fields from Left_ onward are read as a rectangle, so they must lie in the
      // record as they do in the rectangle type. In a circular object the radius sits where the
      // rectangle has its Width.
      l.insert(l.end(), {"    ' " + ObjTypeShortName(t), "    case " + ObjTypeConstantName(t),
                         "      " + v + " = " + (c ? "TCRectPtr" : "TRectPtr") + "(TPointer(@" + ObjTypeRecordName(t) +
                             "Ptr(AObjInfo^.Obj)^.Left_))"});
    }
    l.insert(l.end(), {"  end select", ""});
  }
  S prefix;
  int blocks = 0;
  auto block = [&](const S& v, bool circle, bool constantForm) {
    if (blocks > 0) l.push_back(prefix + "else");
    // For circles the test uses the enclosing square: Left_ 10 and radius 20 reach to x 49, the
    // last pixel inside. The corners of that square therefore count as hits.
    const S w = circle ? "Width*2-1" : "Width-1";
    const S h = circle ? "Width*2-1" : "Height-1";
    l.insert(l.end(), {prefix + "  if (" + v + ") then", prefix + "    if (" + v + "^.Left_ <= X) then",
                       prefix + "      if (" + v + "^.Top  <= Y) then",
                       prefix + "        if (" + v + "^.Left_+" + v + "^." + w + " >= X) then",
                       prefix + "          if (" + v + "^.Top" + (constantForm && !circle ? " " : "") + "+" + v + "^." +
                           h + " >= Y) then",
                       prefix + "            Result = 1", prefix + "          end if", prefix + "        end if",
                       prefix + "      end if", prefix + "    end if"});
    ++blocks;
    // Each further test goes into the else branch of the one before, two spaces deeper. That is
    // enough because the select sets at most one of the pointers.
    prefix += "  ";
  };
  if (ram) block("ptrPressRect", false, false);
  if (constant) block("ptrPressRectC", false, true);
  if (ram) block("ptrPressCircle", true, false);
  if (constant) block("ptrPressCircleC", true, true);
  // Closes the nested tests from the innermost outward, one end if for each block, while the
  // prefix shrinks back to nothing.
  while (!prefix.empty()) {
    prefix.resize(prefix.size() - 2);
    if (blocks > 0) l.push_back(prefix + "  end if");
  }
  l.push_back("end sub");
}

void TCodeGeneratorFT800_Basic::AddFlagLines(TStringList& l, int t, const S& p, bool byXY) {
  const S c = FTChipName;
  const S x14 = byXY ? S(14, ' ') : S(8, ' ');
  const S x16 = byXY ? S(16, ' ') : S(10, ' ');
  const S x18 = byXY ? S(18, ' ') : S(12, ' ');
  const S x19 = byXY ? S(19, ' ') : S(13, ' ');
  const S then = byXY ? ")  then" : ") then";
  // Labels, images, sketches, EVE texts and EVE numbers get no further flags and keep only the
  // bring-to-front one, so pressing them asks for no repaint.
  if (t == 5 || t == 6 || t == 7 || t == 8 || t == 36 || t == 41 || t == 42 || t == 43 || t == 44) return;
  if (t == 21 || t == 22 || t == 32) l.push_back(x14 + "AObjInfo^.Flags = AObjInfo^.Flags or PNRA_INT_INTRINSIC_CLICK_EFF");
  // A repaint is asked for only if pressing changes the look, and the generated code compares the
  // object's colours at the moment of the touch. For these types the second colour counts just
  // when a gradient is set: with equal Color and Press_Color and no gradient, differing end
  // colours cause no repaint.
  if (t == 1 || t == 2 || t == 13 || t == 14) {
    l.insert(l.end(), {x14 + "if ((" + p + "^.Press_Color <> " + p + "^.Color) or",
                       x18 + "((" + p + "^.Gradient <> _" + c + "_BRUSH_GR_NONE) and",
                       x19 + "(" + p + "^.Press_ColorTo <> " + p + "^.ColorTo))) then"});
  } else if (t == 28 || t == 29 || t == 37 || t == 38 || t == 39 || t == 40) {
    l.insert(l.end(), {x14 + "if ((" + p + "^.Press_Color <> " + p + "^.Color) or",
                       x18 + "(" + p + "^.Press_ColorTo <> " + p + "^.ColorTo)) then"});
  } else if (t == 32) {
    l.push_back(x14 + "if (" + p + "^.Background_Color <> " + p + "^.Color" + then);
  } else {
    l.push_back(x14 + "if (" + p + "^.Press_Color <> " + p + "^.Color" + then);
  }
  // Both flags go together: the repaint on down shows the pressed colours and the one on up takes
  // them away again.
  l.insert(l.end(), {x16 + "AObjInfo^.Flags = AObjInfo^.Flags or PNRA_INT_REPAINT_ON_DOWN or PNRA_INT_REPAINT_ON_UP",
                     x14 + "end if"});
}

// Each list is searched from its last entry, so the first hit is the topmost of its type. hiOrder
// carries the best hit across types: after a button hit at order 7, a label list holding 3 and 9
// is tested at 9 and, if that misses, left at 3, since a lower order cannot win.
void TCodeGeneratorFT800_Basic::AddGetActiveObjectByXY(TStringList& l) {
  const S P = ScreenPrefix();
  l.insert(l.end(), {"", "sub function GetActiveObjectByXY(dim X as integer, dim Y as integer, dim AObjInfo as TObjInfoPtr) as byte",
                     "  dim i as byte", "  dim hiOrder as integer"});
  AddObjectPointerDeclarations(l, UsedTypes, false);
  l.insert(l.end(), {"", "  ' clear current object info", "  memset(AObjInfo, 0, sizeof(TObjInfo))", "",
                     "  ' Find object with highest order at specified position.",
                     "  ' Objects lists are sorted by object order ascending.", "  hiOrder = -1", ""});
  for (int t = 1; t < 48; ++t) {
    if (!UsedTypes.Has(t) || !Searched(t)) continue;
    const S p = "p" + ObjTypeShortName(t), A = P + ObjTypeArrayName(t);
    const bool staticType = IsStaticObjTypeByName(t);
    const S e = staticType && !Is32BitArchitecture() ? "ptrCO" : "ptrO";
    l.insert(l.end(), {"  ' " + ObjTypeShortName(t), "  i    = " + A + "Count"});
    if (staticType && Is32BitArchitecture())
      l.push_back("  " + e + " = TBytePtr(" + A + "+" + A + "Count-1)");
    else
      l.push_back("  " + e + " = " + A + "+" + A + "Count-1");
    l.insert(l.end(), {"  while (i)", "    dec(i)", "    " + p + " = " + ObjTypeRecordName(t) + "Ptr(" + e + "^)",
                       "    if (" + p + "^.Order < hiOrder) then", "      break", "    end if",
                       "    if (" + p + "^.Active) then"});
    if (HasCircularPressArea(t))
      l.insert(l.end(), {"      ' for circle objects common object width is its radius property",
                         "      if (" + p + "^.Left_ <= X) then", "        if (" + p + "^.Top  <= Y) then",
                         "          if (" + p + "^.Left_+" + p + "^.Radius*2-1 >= X) then",
                         "            if (" + p + "^.Top+" + p + "^.Radius*2-1 >= Y) then"});
    else
      l.insert(l.end(), {"      if (" + p + "^.Left_ <= X) then", "        if (" + p + "^.Top  <= Y) then",
                         "          if (" + p + "^.Left_+" + p + "^.Width-1 >= X) then",
                         "            if (" + p + "^.Top+" + p + "^.Height-1 >= Y) then"});
    // The plain assignment to Flags comes first; AddFlagLines only ors more bits in, so its lines
    // have to follow.
    l.insert(l.end(), {"              AObjInfo^.Obj   = TPointer(" + p + ")",
                       "              AObjInfo^.Type  = " + ObjTypeConstantName(t),
                       "              AObjInfo^.Order = " + p + "^.Order",
                       "              AObjInfo^.Flags = PNRA_INT_BRING_TO_FRONT"});
    AddFlagLines(l, t, p, true);
    l.insert(l.end(), {"", "              hiOrder         = " + p + "^.Order", "", "              break",
                       "            end if", "          end if", "        end if", "      end if", "    end if",
                       "    dec(" + e + ")", "  wend", ""});
  }
  // The hit point is kept for IsInsideObject, which accepts a release there at once.
  l.insert(l.end(), {"  if (AObjInfo^.Obj) then", "    AObjInfo^.HitX = X", "    AObjInfo^.HitY = Y", "    result = 1",
                     "  else ", "    result = 0", "  end if", "end sub"});
}

// Here a match ends the search of its own list only, and the remaining lists are still run
// through. The result relies on tags being unique among the searched objects, as a later match
// would replace an earlier one.
void TCodeGeneratorFT800_Basic::AddGetActiveObjectByTag(TStringList& l) {
  const S P = ScreenPrefix();
  const S cast = HasStaticObjects || !HasDynamicObjects ? "TPointer" : "TBytePtr";
  l.insert(l.end(), {"", "sub function GetActiveObjectByTag(dim ATag as byte, dim AObjInfo as TObjInfoPtr) as byte",
                     "  dim i as byte"});
  AddObjectPointerDeclarations(l, UsedTypes, false);
  l.insert(l.end(), {"", "  ' clear current object info", "  memset(AObjInfo, 0, sizeof(TObjInfo))", "",
                     "  ' Find object with specified tag value.", ""});
  for (int t = 1; t < 48; ++t) {
    if (!UsedTypes.Has(t) || !Searched(t)) continue;
    const S p = "p" + ObjTypeShortName(t), A = P + ObjTypeArrayName(t);
    const bool staticType = IsStaticObjTypeByName(t);
    const S e = staticType && !Is32BitArchitecture() ? "ptrCO" : "ptrO";
    l.insert(l.end(), {"  ' " + ObjTypeShortName(t), "  i    = " + A + "Count"});
    if (staticType && Is32BitArchitecture())
      l.push_back("  " + e + " = TBytePtr(" + A + "+" + A + "Count-1)");
    else
      l.push_back("  " + e + " = " + A + "+" + A + "Count-1");
    l.insert(l.end(), {"  while (i)", "    dec(i)", "    " + p + " = " + ObjTypeRecordName(t) + "Ptr(" + e + "^)",
                       "    if (" + p + "^.Tag = ATag) then", "      if (" + p + "^.Active) then",
                       "        AObjInfo^.Obj   = " + cast + "(" + p + ")",
                       "        AObjInfo^.Type  = " + ObjTypeConstantName(t),
                       "        AObjInfo^.Order = " + p + "^.Order",
                       "        AObjInfo^.Flags = PNRA_INT_BRING_TO_FRONT"});
    AddFlagLines(l, t, p, false);
    // The break stands outside the Active test: an inactive object with the tag ends its list
    // without a result. If no other list supplies an object, Process_TP_Down then tries the
    // coordinates.
    l.insert(l.end(), {"      end if", "      break", "    end if", "    dec(" + e + ")", "  wend", ""});
  }
  l.insert(l.end(), {"  if (AObjInfo^.Obj) then", "    AObjInfo^.HitTag = ATag", "    result = 1", "  else ",
                     "    result = 0", "  end if", "end sub"});
}

void TCodeGeneratorFT800_Basic::AddProcessEvents(TStringList& l) {
  const S c = FTChipName;
  // The same body is written for both event types, since a constant object's event needs the
  // TCEvent pointer. A zero event pointer is ignored, so callers may pass an unassigned event; the
  // sound is started or stopped before the action runs.
  for (const S& e : {S("pEvent"), S("pEventC")}) {
    l.emplace_back();
    l.push_back(e == "pEvent" ? "sub procedure ProcessEvent(dim pEvent as ^TEvent)"
                              : "sub procedure ProcessCEvent(dim pEventC as ^TCEvent)");
    l.insert(l.end(), {"  if (" + e + ") then", "    if (" + e + "^.Sound.SndAct = PNRA_SNDACT_PLAY) then",
                       "      " + c + "_Sound_SetAndPlay(" + e + "^.Sound.Effect, " + e + "^.Sound.Pitch, " + e +
                           "^.Sound.Volume)",
                       "    else", "      if (" + e + "^.Sound.SndAct = PNRA_SNDACT_STOP) then",
                       "        " + c + "_Sound_Stop()", "      end if", "    end if", "    if (" + e + "^.Action) then",
                       "      " + e + "^.Action()", "    end if", "  end if", "end sub"});
  }
}

void TCodeGeneratorFT800_Basic::AddOnEvent(TStringList& l) {
  const bool wide = Is32BitArchitecture();
  const bool ram = wide || HasDynamicObjects;
  const bool constant = !wide && HasStaticObjects;
  l.insert(l.end(), {"", "sub procedure OnEvent(dim AObjInfo as TObjInfoPtr, dim AEventType as byte)"});
  if (ram) l.insert(l.end(), {"  dim ppEvent as ^^TEvent", "  dim pEvent  as  ^TEvent"});
  if (constant)
    l.insert(l.end(), {"  dim ppEventC as ^" + CodeMemoryQualifier(olBasic) + " ^TCEvent", "  dim pEventC  as ^TCEvent"});
  l.emplace_back();
  if (ram) l.push_back("  pEvent = 0");
  if (constant) l.push_back("  pEventC = 0");
  if (AnyPressAreaType(UsedTypes)) {
    l.push_back("  select case AObjInfo^.Type");
    for (int t = 1; t < 48; ++t) {
      if (!UsedTypes.Has(t) || !HasPressArea(t)) continue;
      const bool staticType = IsStaticObjTypeByName(t);
      const S pp = staticType && !wide ? "ppEventC" : "ppEvent";
      const S pv = staticType && !wide ? "pEventC" : "pEvent";
      // A constant object's event pointers are reached through the object's
      // untyped address: the typed pointer of a constant record points
      // into RAM for the compiler, the event pointer into code memory.
      const S cast = staticType ? (wide ? "longword" : "TPointer") : "";
      // The events are reached by position: AEventType is an offset in pointers from OnUp, so 0
      // picks OnUp and 1 the pointer after it. The PNRA_EVT_ values must therefore keep the order
      // of the event fields in the record.
      l.insert(l.end(), {"    ' " + ObjTypeShortName(t), "    case " + ObjTypeConstantName(t),
                         "      " + pp + " = " + cast + "(@" + ObjTypeRecordName(t) + "Ptr(AObjInfo^.Obj)^.OnUp)",
                         "      " + pp + " = " + pp + " + AEventType", "      " + pv + "  = " + pp + "^"});
    }
    l.push_back("  end select ' end switch");
  }
  if (ram) l.insert(l.end(), {"", "  if (pEvent) then", "    ProcessEvent(pEvent)", "  end if"});
  if (constant) l.insert(l.end(), {"", "  if (pEventC) then", "    ProcessCEvent(pEventC)", "  end if"});
  l.push_back("end sub");
}

void TCodeGeneratorFT800_Basic::AddProcessIntrinsicClickEffects(TStringList& l) {
  // Process_TP_Up writes its call under a test of the same three types, so both tests must change
  // together.
  if (!UsedTypes.Has(21) && !UsedTypes.Has(22) && !UsedTypes.Has(32)) return;
  l.insert(l.end(), {"", "sub procedure ProcessIntrinsicClickEffects(dim AObjInfo as TObjInfoPtr) "});
  if (UsedTypes.Has(32))
    l.insert(l.end(), {"  dim i as byte", "      toggleStepVal as integer", "  const TOGGLE_STEP_CNT as byte = 15"});
  l.insert(l.end(), {"", "  if (AObjInfo^.Flags and PNRA_INT_INTRINSIC_CLICK_EFF = 0) then", "    Exit", "  end if", "",
                     "  select case (AObjInfo^.Type) "});
  // The xor with 1 turns 0 into 1 and back, so each click flips the box. The radio button below is
  // only ever set, and a second click leaves it checked.
  if (UsedTypes.Has(21)) {
    const S r = ObjTypeRecordName(21) + "Ptr(AObjInfo^.Obj)^.Checked";
    l.insert(l.end(), {"    case PNRA_OT_CHECKBOX", "      " + r + " =" + r + " xor 1"});
  }
  if (UsedTypes.Has(22))
    l.insert(l.end(), {"    case PNRA_OT_RADIOBUTTON", "      " + ObjTypeRecordName(22) + "Ptr(AObjInfo^.Obj)^.Checked = 1"});
  // 65535 div 15 is 4369 without remainder, so fifteen steps lead exactly from 0 to 65535, or back
  // from there when State was nonzero. Each step redraws the screen, which makes the movement
  // visible. The last step already shows the final state, so the repaint-on-up flag is removed
  // before Process_TP_Up tests it.
  if (UsedTypes.Has(32)) {
    const S r = ObjTypeRecordName(32) + "Ptr(AObjInfo^.Obj)^.State";
    l.insert(l.end(), {"    case PNRA_OT_EVETOGGLE", "      toggleStepVal = 65535 div TOGGLE_STEP_CNT",
                       "      if (" + r + ") then", "        toggleStepVal = -toggleStepVal", "      end if",
                       "      for i=1 to TOGGLE_STEP_CNT", "        " + r + " = " + r + " + toggleStepVal",
                       "        " + RedrawCurrentScreen(), "      next i",
                       "      AObjInfo^.Flags = AObjInfo^.Flags and not PNRA_INT_REPAINT_ON_UP"});
  }
  l.insert(l.end(), {"  end select", "end sub"});
}

// The screen's handler sees a touch that hit an object only if SniffObjectEvents is set; the tag
// change is exempt and needs just an active screen. With static screens in the project, the
// Static_ field decides at run time whether the event pointer refers to a constant or a RAM event.
void TCodeGeneratorFT800_Basic::AddScreenEventBlock(TStringList& l, const S& e) {
  const bool sniff = e != "OnTagChange";
  const S x = sniff ? "  " : "";
  if (HasStaticScreens()) {
    l.push_back("  if (CurrentOvScreen.Active) then");
    if (sniff) l.push_back("    if ((CurrentOvScreen.SniffObjectEvents) or (TouchS.ActObjInfo.Obj = 0)) then");
    l.insert(l.end(), {x + "    if (CurrentOvScreen.Static_) then", x + "      ProcessCEvent(CurrentOvScreen." + e + ")",
                       x + "    else", x + "      ProcessEvent(CurrentOvScreen." + e + ")", x + "    end if"});
  } else {
    l.push_back("  if (CurrentScreen^.Active) then");
    if (sniff) l.push_back("    if ((CurrentScreen^.SniffObjectEvents) or (TouchS.ActObjInfo.Obj = 0)) then");
    l.push_back(x + "    ProcessEvent(CurrentScreen^." + e + ")");
  }
  if (sniff) l.push_back("    end if");
  l.push_back("  end if");
}

void TCodeGeneratorFT800_Basic::AddTouchPhases(TStringList& l) {
  // Runs on each poll while the panel is touched, the first one included, and reports to the
  // object found by Process_TP_Down even if the finger has moved off it.
  l.insert(l.end(), {"", "sub procedure Process_TP_Press()", "  ' Screen Event"});
  AddScreenEventBlock(l, "OnPress");
  l.insert(l.end(), {"", "  ' Object Event", "  if (TouchS.ActObjInfo.Obj = 0) then", "    exit", "  end if", "",
                     "  OnEvent(@TouchS.ActObjInfo, PNRA_EVT_PRESS)", "end sub"});

  l.insert(l.end(), {"", "sub procedure Process_TP_Up()", "  dim isClick as byte", "  dim actObj  as TObjInfo", "",
                     "  ' Screen Event"});
  AddScreenEventBlock(l, "OnUp");
  // The screen event comes first because its test reads ActObjInfo. The info is then copied and
  // cleared, so that the redraws below no longer hold the object back as the pressed one. The
  // click test uses TouchS.X and TouchS.Y, which still have the last touched position, since the
  // poll replaces them afterwards.
  l.insert(l.end(), {"", "  actObj = TouchS.ActObjInfo", "  ' Cler active object info",
                     "  memset(@TouchS.ActObjInfo, 0, sizeof(TObjInfo))", "", "  ' Object Event",
                     "  if (actObj.Obj = 0) then", "    exit", "  end if", "",
                     "  isClick = IsInsideObject(@actObj, TouchS.X, TouchS.Y)", ""});
  if (UsedTypes.Has(21) || UsedTypes.Has(22) || UsedTypes.Has(32))
    l.insert(l.end(), {"  if (isClick) then", "    ProcessIntrinsicClickEffects(@actObj)", "  end if", ""});
  // The repaint follows the click effect, so it shows a check box in its new state, and precedes
  // the handlers. Up is reported before click, and it comes even when the finger has left the
  // object.
  l.insert(l.end(), {"  if (actObj.Flags and PNRA_INT_REPAINT_ON_UP) then", "    " + RedrawCurrentScreen(), "  end if", "",
                     "  OnEvent(@actObj, PNRA_EVT_UP)", "  if (isClick) then", "    OnEvent(@actObj, PNRA_EVT_CLICK)",
                     "  end if", "end sub"});

  // The tag search is tried first, and the coordinates serve as a fallback for tag 255 or a tag
  // that gave no object. Tag 0 skips both searches and leaves the touch to the screen. The screen
  // event waits for the search because its test needs to know whether an object was hit.
  l.insert(l.end(), {"", "sub procedure Process_TP_Down()", "  ' Search for active object",
                     "  if (TouchS.Tag) then          ' objects must not have zero for tag value",
                     "    if (TouchS.Tag <> 255) then ' can not search objects by default tag value",
                     "      GetActiveObjectByTag(TouchS.Tag, @TouchS.ActObjInfo)", "    end if",
                     "    if (TouchS.ActObjInfo.Obj = 0) then  ' object not found by tag, search by coordinates",
                     "      GetActiveObjectByXY(TouchS.X, TouchS.Y, @TouchS.ActObjInfo)", "    end if", "  end if", "",
                     "  ' Screen Event"});
  AddScreenEventBlock(l, "OnDown");
  // The repaint runs before the event, so the pressed look is on the screen before the handler
  // starts its work.
  l.insert(l.end(), {"", "  ' Object Event", "  if (TouchS.ActObjInfo.Obj = 0) then", "    exit", "  end if", "",
                     "  if (TouchS.ActObjInfo.Flags and PNRA_INT_REPAINT_ON_DOWN) then", "    " + RedrawCurrentScreen(),
                     "  end if", "  OnEvent(@TouchS.ActObjInfo, PNRA_EVT_DOWN)", "end sub"});

  l.insert(l.end(), {"", "sub procedure Process_TP_TagChange()", "  ' Screen Event"});
  AddScreenEventBlock(l, "OnTagChange");
  l.push_back("end sub");
}

void TCodeGeneratorFT800_Basic::AddProcessPNRAStack(TStringList& l) {
  const S c = FTChipName;
  // Pressed turns the polled state into phases: Down runs once at the first touched poll, Press at
  // each touched poll and Up once at the release. Tag and position are replaced only after Up,
  // which still needs the old position. A finger moving from tag 5 to 7 raises a tag change
  // without a new Down; the change from 0 to a tag and back to 0 raises one as well.
  l.insert(l.end(), {"",
                     "sub procedure ProcessPNRAStack()",
                     "  dim Tag, oldTag as byte",
                     "  dim X, Y as word",
                     "",
                     "  oldTag = TouchS.Tag",
                     "",
                     "  if (" + c + "_Touch_GetTagXY(@X, @Y) = 1) then",
                     "    " + c + "_Touch_GetTag(@Tag)",
                     "",
                     "    TouchS.Tag = Tag",
                     "    TouchS.X = X",
                     "    TouchS.Y = Y",
                     "",
                     "    if (TouchS.Pressed = 0)  then",
                     "      TouchS.Pressed = 1",
                     "      Process_TP_Down()",
                     "    end if",
                     "",
                     "    Process_TP_Press()",
                     "  else",
                     "    if (TouchS.Pressed) then",
                     "      Process_TP_Up()",
                     "    end if",
                     "",
                     "    TouchS.Tag = 0",
                     "    TouchS.X   = X",
                     "    TouchS.Y   = Y",
                     "",
                     "    TouchS.Pressed = 0",
                     "  end if",
                     "",
                     "  if (oldTag <> TouchS.Tag) then",
                     "    Process_TP_TagChange()",
                     "  end if",
                     "end sub"});
}

void TCodeGeneratorFT800_Basic::AddTouchProcessing(TStringList& l) {
  const auto* project = TGenerationContext::Project();
  // Without a touch panel none of these routines is written, so generated code outside this group
  // must not rely on them. The calls below put callees first and end with the poll routine, which
  // drives the four phases.
  if (project == nullptr || !project->TouchPanelEnabled) return;
  AddGetActiveObjectByXY(l);
  AddGetActiveObjectByTag(l);
  AddProcessEvents(l);
  AddOnEvent(l);
  AddProcessIntrinsicClickEffects(l);
  AddTouchPhases(l);
  AddProcessPNRAStack(l);
}

}  // namespace qb::generators::ft8xx
