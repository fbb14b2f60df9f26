// The FT8xx C driver's run-time routines, configuration records and
// start-up, written from the BASIC twin's text (see the header).
#include "designer/generators/ft8xx/c_driver_runtime.h"

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <utility>
#include <vector>

#include "designer/generators/ft8xx/c_syntax.h"
#include "designer/generators/ft8xx/code_generator_ft800_c.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;
using G = TCodeGeneratorFT800_C;
using B = TCodeGeneratorFT800_Basic;

namespace {

// ---- reading the BASIC twin's text ------------------------------------------------------------

// One routine of the BASIC text: its name, its lines from the head to
// "end sub", and whether an empty line stood before its head.
struct TBasicRoutine {
  S Name;
  TStringList Lines;
  bool EmptyLineBefore = false;

  // A plain substring search over head, body and comments alike. The emitters use it to ask
  // whether the twin wrote a feature for this design, so a changed wording in the BASIC text
  // silently changes the C text.
  bool Has(const S& text) const {
    for (const S& line : Lines)
      if (line.find(text) != S::npos) return true;
    return false;
  }
  // The lines from the first holding `from` (inclusive) up to the first
  // later one holding `to` (exclusive; the end without it).
  TStringList Between(const S& from, const S& to) const {
    TStringList part;
    bool in = false;
    for (const S& line : Lines) {
      // The line that opens the part is not tested against `to`. The check for an empty `to` is
      // needed because an empty string is found in any line and would end the part after its first
      // line.
      if (!in && line.find(from) != S::npos) in = true;
      else if (in && !to.empty() && line.find(to) != S::npos) break;
      if (in) part.push_back(line);
    }
    return part;
  }
};

// Cuts the twin's text at each line that starts with "sub procedure" or "sub function" and a name
// with an opening parenthesis. Text between an "end sub" and the next head belongs to no routine
// and is dropped.
std::vector<TBasicRoutine> SplitRoutines(const TStringList& basic) {
  static const std::regex head(R"(^sub (procedure|function) (\w+)\s*\()");
  std::vector<TBasicRoutine> routines;
  bool inside = false;
  for (size_t i = 0; i < basic.size(); ++i) {
    std::smatch m;
    if (std::regex_search(basic[i], m, head)) {
      routines.push_back({m[2].str(), {}, i > 0 && basic[i - 1].empty()});
      inside = true;
    }
    // The head opens the routine before this line and "end sub" closes it after, so both are among
    // its lines. "end sub" has to stand alone and without indentation to be recognised.
    if (inside) routines.back().Lines.push_back(basic[i]);
    if (basic[i] == "end sub") inside = false;
  }
  return routines;
}

// Looks a type up by its short name, trying the numbers from 1 upwards. The result 0 is no type,
// and callers use it to tell a type's comment from any other one-word comment.
int TypeOfShortName(const S& shortName) {
  for (int t = 1; t <= kMaxObjType; ++t)
    if (ObjTypeShortName(t) == shortName) return t;
  return 0;
}
int TypeOfConstant(const S& constant) {
  for (int t = 1; t <= kMaxObjType; ++t)
    if (ObjTypeConstantName(t) == constant) return t;
  return 0;
}

// The object types a BASIC walk visits, in its order: each walk and each
// case of a type opens with the comment line "' " + short name.
std::vector<int> WalkedTypes(const TStringList& lines) {
  // The comment must be a single word up to the end of the line, so "' dynamic resources
  // allocation" does not match. A type whose comment occurs twice is listed twice, so a caller
  // that wants one walk per type must pass only the part that holds it.
  static const std::regex comment(R"(^\s*' (\w+)$)");
  std::vector<int> types;
  for (const S& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, comment))
      if (const int t = TypeOfShortName(m[1].str())) types.push_back(t);
  }
  return types;
}

// The lines of one type's walk or case: from its comment line to the next
// type's.
TStringList TypeSection(const TStringList& lines, int type) {
  static const std::regex comment(R"(^\s*' (\w+)$)");
  TStringList part;
  bool in = false;
  for (const S& line : lines) {
    std::smatch m;
    // Only a type's own comment switches the section on or off; other comments leave it as it is
    // and stay inside the section. When the type occurs in several places, all of its pieces are
    // joined.
    if (std::regex_match(line, m, comment) && TypeOfShortName(m[1].str()) != 0) in = m[1].str() == ObjTypeShortName(type);
    if (in) part.push_back(line);
  }
  return part;
}
bool SectionHas(const TStringList& section, const S& text) {
  for (const S& line : section)
    if (line.find(text) != S::npos) return true;
  return false;
}

// A BASIC line whose C form is the same line in C spelling: a comment
// with "//", a statement with its ";"; the indentation kept.
S CLine(const S& basic) {
  const size_t a = basic.find_first_not_of(' ');
  if (a == S::npos) return basic;
  const S indent = basic.substr(0, a), text = basic.substr(a);
  if (text[0] == '\'') return indent + "//" + text.substr(1);
  return indent + CStatement(text);
}
void AddCLines(TStringList& l, const TStringList& basic) {
  for (const S& line : basic) l.push_back(CLine(line));
}

// ---- the walks ----------------------------------------------------------------------------------

struct TWalk {
  S P, E, A, R;  // typed pointer, element pointer, screen array, record type
  // True for a constant type on a 32-bit architecture: its array is then walked with the RAM
  // types' ptrO, and the assignment gets a (void *) cast. Elsewhere the constant types have ptrCO
  // of their own.
  bool StaticWide = false;
};
TWalk WalkOf(const G& g, int t) {
  const bool staticType = IsStaticObjTypeByName(t);
  return {"p" + ObjTypeShortName(t), staticType && !B::Is32BitArchitecture() ? "ptrCO" : "ptrO",
          g.ScreenPrefix() + ObjTypeArrayName(t), ObjTypeRecordName(t), staticType && B::Is32BitArchitecture()};
}

// The walk of a resource routine (first element upwards), its body lines
// as given, at `indent` blanks.
void AddResourceWalk(TStringList& l, const G& g, int t, const S& indent, const TStringList& body) {
  // The generated loop tests the count before it lowers it, so an empty array is not read at all.
  // The element pointer advances after `body`, so a body line with "continue" would skip that step
  // and handle the same element again.
  const TWalk w = WalkOf(g, t);
  l.insert(l.end(), {indent + "// " + ObjTypeShortName(t), indent + "i    = " + w.A + "Count;",
                     w.StaticWide ? indent + w.E + " = (void *)(" + w.A + ");" : indent + w.E + " = " + w.A + ";",
                     indent + "while (i--) {", indent + "  " + w.P + " = (" + w.R + " *)(*" + w.E + ");"});
  l.insert(l.end(), body.begin(), body.end());
  l.insert(l.end(), {indent + "  " + w.E + "++;", indent + "}"});
}

// ---- the hit test ---------------------------------------------------------------------------------

void AddIsInsideObject(G& g, TStringList& l, const TBasicRoutine& b) {
  // On a 32-bit architecture constant and RAM objects share the TRect pointers. On the others each
  // kind has its own pair, declared only if the design holds such objects. The same two flags
  // choose the tests at the end, so none of these uses an undeclared pointer.
  const bool wide = B::Is32BitArchitecture();
  const bool ram = wide || g.HasDynamicObjects;
  const bool constant = !wide && g.HasStaticObjects;
  l.push_back("static char IsInsideObject(TObjInfo *AObjInfo, unsigned int X, unsigned int Y) {");
  if (wide) {
    l.insert(l.end(), {"  TRect *ptrPressRect = 0;", "  TRect *ptrPressCircle = 0;"});
  } else {
    if (ram) l.insert(l.end(), {"  TRect  *ptrPressRect = 0;", "  TRect  *ptrPressCircle = 0;"});
    if (constant) l.insert(l.end(), {"  TCRect *ptrPressRectC = 0;", "  TCRect *ptrPressCircleC = 0;"});
  }
  // The generated shortcut: GetActiveObjectByXY stores the position of its hit in HitX and HitY,
  // so a release at exactly that point counts as inside without any geometry.
  l.insert(l.end(), {"", "  if ((AObjInfo->HitX == X) && (AObjInfo->HitY == Y))", "    return 1;", ""});
  if (b.Has("select case")) {
    l.push_back("  switch (AObjInfo->Type) {");
    // Each case takes the address of the object's Left field and reads the record from there as a
    // rectangle, so Left, Top, Width and Height must lie in the record as they do in TRect or
    // TCRect. One pointer is set per object and the others stay 0.
    for (const int t : WalkedTypes(b.Lines)) {
      const bool c = IsStaticObjTypeByName(t) && !wide;
      const bool round = B::HasCircularPressArea(t);
      const S v = c ? (round ? "ptrPressCircleC" : "ptrPressRectC") : (round ? "ptrPressCircle" : "ptrPressRect");
      l.insert(l.end(), {"    // " + ObjTypeShortName(t), "    case " + ObjTypeConstantName(t) + ": {",
                         "      " + v + " = (" + (c ? "TCRect *" : "TRect *") + ")&(((" + ObjTypeRecordName(t) +
                             " *)AObjInfo->Obj)->Left);",
                         "      break;", "    }"});
    }
    l.insert(l.end(), {"  }", ""});
  }
  // The tests follow one another; the keyword of each depends on the block
  // before it.
  S keyword = "if";
  auto block = [&](const S& v, bool circle, bool constantForm, const S& next) {
    // For a circle the Width field holds the radius, so both sides are twice that. With Left 100
    // and radius 20 the last column inside is 100 + 20*2 - 1 = 139.
    const S w = circle ? "Width*2-1" : "Width-1", h = circle ? "Width*2-1" : "Height-1";
    l.insert(l.end(), {"  " + keyword + " (" + v + ") {",
                       "    if ((" + v + "->Left <= X) && (" + v + "->Left+" + v + "->" + w + " >= X) &&",
                       "        (" + v + "->Top  <= Y) && (" + v + "->Top" + (constantForm && !circle ? " " : "") + "+" +
                           v + "->" + h + " >= Y))",
                       "      return 1;", "    }"});
    keyword = next;
  };
  if (ram) block("ptrPressRect", false, false, "else if");
  if (constant) block("ptrPressRectC", false, true, " else if");
  if (ram) block("ptrPressCircle", true, false, " else if");
  if (constant) block("ptrPressCircleC", true, true, " else if");
  l.insert(l.end(), {"", "  return 0;", "}"});
}

// ---- the touched object's search ----------------------------------------------------------------

// The pressed-look flags of a found object, in the rows the BASIC search
// wrote for its type.
void AddFlagLines(G& g, TStringList& l, const TStringList& section, const S& p) {
  const S x = "        ";
  if (SectionHas(section, "PNRA_INT_INTRINSIC_CLICK_EFF"))
    l.push_back(x + "AObjInfo->Flags |= PNRA_INT_INTRINSIC_CLICK_EFF;");
  // The first match decides, so the tests run from the richer condition to the poorer: a section
  // that compares both Gradient and Press_Color gets the three-part test, not the single one.
  if (SectionHas(section, "^.Background_Color <> ")) {
    l.push_back(x + "if (" + p + "->Background_Color != " + p + "->Color)");
  } else if (SectionHas(section, "^.Gradient <> ")) {
    l.insert(l.end(), {x + "if ((" + p + "->Press_Color != " + p + "->Color) ||",
                       x + "    ((" + p + "->Gradient != _" + g.FTChipName + "_BRUSH_GR_NONE) &&",
                       x + "     (" + p + "->Press_ColorTo != " + p + "->ColorTo)))"});
  } else if (SectionHas(section, "^.Press_ColorTo <> ")) {
    l.insert(l.end(), {x + "if ((" + p + "->Press_Color != " + p + "->Color) ||",
                       x + "    (" + p + "->Press_ColorTo != " + p + "->ColorTo))"});
  } else if (SectionHas(section, "^.Press_Color <> ")) {
    l.push_back(x + "if (" + p + "->Press_Color != " + p + "->Color)");
  } else {
    // No comparison in the section means no repaint flags for press and release. Returning here
    // matters, since the line below is the body of an "if" and would otherwise stand without its
    // condition.
    return;
  }
  l.insert(l.end(), {x + "  AObjInfo->Flags |= PNRA_INT_REPAINT_ON_DOWN | PNRA_INT_REPAINT_ON_UP;", ""});
}

// Writes both searches, which share the walk over the types and the filling of AObjInfo and differ
// in the test of an object. Objects are visited from the last array element down to the first.
void AddSearch(G& g, TStringList& l, const TBasicRoutine& b, bool byXY) {
  const S obj = g.HasStaticObjects || !g.HasDynamicObjects ? "TPointer" : "void *";
  l.push_back(byXY ? "char GetActiveObjectByXY(int X, int Y, TObjInfo *AObjInfo) {"
                   : "char GetActiveObjectByTag(char ATag, TObjInfo *AObjInfo) {");
  l.push_back("  char i;");
  if (byXY) l.push_back("  int  hiOrder;");
  g.AddObjectPointerDeclarations(l, g.UsedTypes, false);
  l.insert(l.end(), {"", "  // clear current object info", "  memset(AObjInfo, 0, sizeof(TObjInfo));", ""});
  if (byXY)
    l.insert(l.end(), {"  // Find object with highest order at specified position.",
                       "  // Objects lists are sorted by object order ascending.", "  hiOrder = -1;", ""});
  else
    l.insert(l.end(), {"  // Find object with specified tag value.", ""});
  for (const int t : WalkedTypes(b.Lines)) {
    const TWalk w = WalkOf(g, t);
    const S& p = w.P;
    l.insert(l.end(), {"  // " + ObjTypeShortName(t), "  i    = " + w.A + "Count;",
                       w.StaticWide ? "  " + w.E + " = (void *)(" + w.A + "+" + w.A + "Count-1);"
                                    : "  " + w.E + " = " + w.A + "+" + w.A + "Count-1;",
                       "  while (i--) {", "    " + p + " = (" + w.R + " *)(*" + w.E + ");"});
    if (byXY) {
      // Orders fall as the walk goes down, so the first one below hiOrder ends the type. After a
      // hit with order 7, a type with orders 9 and 4 has its 9 tested and stops at the 4.
      l.insert(l.end(), {"    if (" + p + "->Order < hiOrder)", "      break;", "    if (" + p + "->Active) {"});
      const bool round = B::HasCircularPressArea(t);
      if (round) l.push_back("      // for circle objects common object width is its radius property");
      const S wd = round ? "Radius*2-1" : "Width-1", ht = round ? "Radius*2-1" : "Height-1";
      l.insert(l.end(), {"      if ((" + p + "->Left <= X) && (" + p + "->Left+" + p + "->" + wd + " >= X) &&",
                         "          (" + p + "->Top  <= Y) && (" + p + "->Top+" + p + "->" + ht + " >= Y)) {"});
    } else {
      // The break for this search stands outside the Active test: a matching tag ends the walk of
      // its type even if the object is inactive. The types that follow are still searched.
      l.insert(l.end(), {"    if (" + p + "->Tag == ATag) {", "      if (" + p + "->Active) {"});
    }
    l.insert(l.end(), {"        AObjInfo->Obj   = (" + obj + ")" + p + ";",
                       "        AObjInfo->Type  = " + ObjTypeConstantName(t) + ";",
                       "        AObjInfo->Order = " + p + "->Order;",
                       "        AObjInfo->Flags = PNRA_INT_BRING_TO_FRONT;"});
    AddFlagLines(g, l, TypeSection(b.Lines, t), p);
    // The coordinate search records the order of its hit, which objects of the later types then
    // have to reach or exceed, so the object lying on top wins.
    if (byXY)
      l.insert(l.end(), {"", "        hiOrder         = " + p + "->Order;", "", "        break;", "      }", "    }",
                         "    " + w.E + "--;", "  }", ""});
    else
      l.insert(l.end(), {"      }", "      break;", "    }", "    " + w.E + "--;", "  }", ""});
  }
  l.push_back("  if (AObjInfo->Obj) {");
  if (byXY)
    l.insert(l.end(), {"    AObjInfo->HitX = X;", "    AObjInfo->HitY = Y;"});
  else
    l.push_back("    AObjInfo->HitTag = ATag;");
  l.insert(l.end(), {"    return 1;", "  }", "  else {", "    return 0;", "  }", "}"});
}

// ---- event dispatch ---------------------------------------------------------------------------------

void AddProcessEvent(G& g, TStringList& l, const TBasicRoutine& b) {
  // Two routines from one text: the constant form differs in name, parameter type and parameter
  // name. The sound is started or stopped before the handler is called, and a null event does
  // nothing.
  const bool constant = b.Name == "ProcessCEvent";
  const S e = constant ? "pEventC" : "pEvent", c = g.FTChipName;
  l.insert(l.end(), {constant ? "static void ProcessCEvent(TCEvent *pEventC) {" : "static void ProcessEvent(TEvent *pEvent) {",
                     "  if (" + e + ") {", "    if (" + e + "->Sound.SndAct == PNRA_SNDACT_PLAY) ",
                     "      " + c + "_Sound_SetAndPlay(" + e + "->Sound.Effect, " + e + "->Sound.Pitch, " + e +
                         "->Sound.Volume);",
                     "    else if (" + e + "->Sound.SndAct == PNRA_SNDACT_STOP) ", "      " + c + "_Sound_Stop();",
                     "    if (" + e + "->Action) ", "      " + e + "->Action();", "  }", "}"});
}

void AddOnEvent(G& g, TStringList& l, const TBasicRoutine& b) {
  const bool wide = B::Is32BitArchitecture();
  const bool ram = wide || g.HasDynamicObjects;
  const bool constant = !wide && g.HasStaticObjects;
  l.push_back("static void OnEvent(TObjInfo *AObjInfo, char AEventType){");
  if (ram) l.insert(l.end(), {"  TEvent **ppEvent;", "  TEvent  *pEvent = 0;"});
  if (constant)
    l.insert(l.end(), {"  TCEvent *" + CodeMemoryQualifier(olC) + " *ppEventC;", "  TCEvent *pEventC = 0;"});
  if (b.Has("select case")) {
    l.insert(l.end(), {"", "  switch (AObjInfo->Type) {"});
    for (const int t : WalkedTypes(b.Lines)) {
      const bool staticType = IsStaticObjTypeByName(t);
      const S pp = staticType && !wide ? "ppEventC" : "ppEvent", pv = staticType && !wide ? "pEventC" : "pEvent";
      // OnUp is taken as the start of an array of event pointers and AEventType as its index, so
      // the event fields of a record must follow OnUp in the order of the PNRA_EVT_ numbers.
      l.insert(l.end(), {"    // " + ObjTypeShortName(t), "    case " + ObjTypeConstantName(t) + ": {",
                         "      " + pp + " = " + (staticType && wide ? "(void*)" : "") + "&(((" + ObjTypeRecordName(t) +
                             " *)AObjInfo->Obj)->OnUp);",
                         "      " + pv + "  = " + pp + "[AEventType];", "      break;", "    }"});
    }
    l.push_back("  } // end switch");
  }
  if (ram) l.insert(l.end(), {"", "  if (pEvent) {", "    ProcessEvent(pEvent);", "  }"});
  if (constant) l.insert(l.end(), {"", "  if (pEventC) {", "    ProcessCEvent(pEventC);", "  }"});
  l.push_back("}");
}

// The redraw statement the BASIC routine writes (by number or by pointer).
S RedrawLine(const TBasicRoutine& b, const S& indent) {
  // Finds the first call of DrawScreen; "DrawScreenO(" does not match because of the parenthesis
  // in the search text. The caller's indentation replaces the BASIC one.
  for (const S& line : b.Lines)
    if (line.find("DrawScreen(") != S::npos) return indent + CStatement(line.substr(line.find_first_not_of(' ')));
  return {};
}

void AddProcessIntrinsicClickEffects(G&, TStringList& l, const TBasicRoutine& b) {
  std::vector<int> cases;
  static const std::regex caseLine(R"(^\s*case (\w+)$)");
  for (const S& line : b.Lines) {
    std::smatch m;
    if (std::regex_match(line, m, caseLine))
      if (const int t = TypeOfConstant(m[1].str())) cases.push_back(t);
  }
  l.push_back("static void ProcessIntrinsicClickEffects(TObjInfo *AObjInfo) {");
  // The step is 65535 / 15 = 4369, and 15 steps of it make exactly 65535, so a State that starts
  // at 0 ends at the far limit without a remainder.
  if (b.Has("toggleStepVal as integer"))
    l.insert(l.end(), {"  char i;", "  int  toggleStepVal;", "  const char TOGGLE_STEP_CNT = 15;"});
  l.insert(l.end(), {"", "  if (!(AObjInfo->Flags & PNRA_INT_INTRINSIC_CLICK_EFF))", "    return;", "",
                     "  switch (AObjInfo->Type) {"});
  for (const int t : cases) {
    const S r = "((" + ObjTypeRecordName(t) + " *)AObjInfo->Obj)";
    l.insert(l.end(), {"    case " + ObjTypeConstantName(t) + ":", "    {"});
    // The check box flips, while the radio button is just set. The toggle's branch clears
    // PNRA_INT_REPAINT_ON_UP because its loop has already drawn the final state, and Process_TP_Up
    // tests that flag after this routine.
    if (t == 21) {
      l.push_back("      " + r + "->Checked ^= 1;");
    } else if (t == 22) {
      l.push_back("      " + r + "->Checked = 1;");
    } else {
      // The toggle slides to its other end in 15 steps, drawn one by one.
      l.insert(l.end(), {"      toggleStepVal = 65535/TOGGLE_STEP_CNT;", "      if (" + r + "->State)", "      {",
                         "        toggleStepVal = -toggleStepVal;", "      }", "      for (i=0; i<TOGGLE_STEP_CNT; i++)",
                         "      {", "        " + r + "->State += toggleStepVal;", RedrawLine(b, "        "), "      }",
                         "      AObjInfo->Flags &= ~PNRA_INT_REPAINT_ON_UP;"});
    }
    l.insert(l.end(), {"      break;", "    }"});
  }
  l.insert(l.end(), {"  }", "}"});
}

// ---- touch phases and the poll ----------------------------------------------------------------------

void AddScreenEventBlock(G& g, TStringList& l, const S& event) {
  // Press, up and down events reach the screen only if it sniffs object events or no object is
  // active. A tag change has no such condition, so its lines also stand one level less deep.
  const bool sniff = event != "OnTagChange";
  const S x = sniff ? "  " : "";
  // CurrentOvScreen can hold a copy of either kind of screen; its Static field picks the routine
  // for constant or RAM events. Without static screens CurrentScreen points to the screen and only
  // ProcessEvent is needed.
  if (g.HasStaticScreens()) {
    l.push_back("  if (CurrentOvScreen.Active)");
    if (sniff) l.push_back("    if ((CurrentOvScreen.SniffObjectEvents) || (!TouchS.ActObjInfo.Obj))");
    l.insert(l.end(), {x + "    if (CurrentOvScreen.Static)", x + "      ProcessCEvent(CurrentOvScreen." + event + ");",
                       x + "    else", x + "      ProcessEvent(CurrentOvScreen." + event + ");"});
  } else {
    l.push_back("  if (CurrentScreen->Active)");
    if (sniff) l.push_back("    if ((CurrentScreen->SniffObjectEvents) || (!TouchS.ActObjInfo.Obj))");
    l.push_back(x + "    ProcessEvent(CurrentScreen->" + event + ");");
  }
}

// Writes the four touch routines, told apart by name; the last branch takes Process_TP_TagChange.
// They share TouchS, where the down phase stores the object found, the press phase uses it and the
// up phase clears it.
void AddTouchPhase(G& g, TStringList& l, const TBasicRoutine& b) {
  const S& n = b.Name;
  l.push_back("static void " + n + "() {");
  if (n == "Process_TP_Press") {
    l.push_back("  // Screen Event");
    AddScreenEventBlock(g, l, "OnPress");
    l.insert(l.end(), {"", "  // Object Event", "  if (!TouchS.ActObjInfo.Obj)", "    return;", "",
                       "  OnEvent(&TouchS.ActObjInfo, PNRA_EVT_PRESS);"});
  } else if (n == "Process_TP_Up") {
    // The screen event comes first because its condition still reads TouchS.ActObjInfo. The object
    // is then moved to a local copy and the shared record cleared before the redraw, so
    // DrawScreenO no longer finds a pressed object to draw on top.
    l.insert(l.end(), {"  char     isClick;", "  TObjInfo actObj;", "", "  // Screen Event"});
    AddScreenEventBlock(g, l, "OnUp");
    l.insert(l.end(), {"", "  actObj = TouchS.ActObjInfo;", "  // Cler active object info",
                       "  memset(&TouchS.ActObjInfo, 0, sizeof(TObjInfo));", "", "  // Object Event",
                       "  if (!actObj.Obj)", "    return;", "", "  isClick = IsInsideObject(&actObj, TouchS.X, TouchS.Y);",
                       ""});
    // Runs ahead of the repaint test, so the redraw shows the new Checked state, and a repaint
    // flag cleared by the effect is respected.
    if (b.Has("ProcessIntrinsicClickEffects("))
      l.insert(l.end(), {"  if (isClick) {", "    ProcessIntrinsicClickEffects(&actObj);", "  }", ""});
    l.insert(l.end(), {"  if (actObj.Flags & PNRA_INT_REPAINT_ON_UP)", RedrawLine(b, "    "), "",
                       "  OnEvent(&actObj, PNRA_EVT_UP);", "  if (isClick)", "    OnEvent(&actObj, PNRA_EVT_CLICK);"});
  } else if (n == "Process_TP_Down") {
    // Tag 0 skips both searches and 255 goes straight to the coordinates; any other tag is tried
    // first and falls back to them. The search precedes the screen event, whose condition depends
    // on whether an object was found.
    l.insert(l.end(), {"  // Search for active object", "  if (TouchS.Tag) {        // objects must not have zero for tag value",
                       "    if (TouchS.Tag != 255) // can not search objects by default tag value",
                       "      GetActiveObjectByTag(TouchS.Tag, &TouchS.ActObjInfo);",
                       "    if (!TouchS.ActObjInfo.Obj) // object not found by tag, search by coordinates",
                       "      GetActiveObjectByXY(TouchS.X, TouchS.Y, &TouchS.ActObjInfo);", "  }", "",
                       "  // Screen Event"});
    AddScreenEventBlock(g, l, "OnDown");
    l.insert(l.end(), {"", "  // Object Event", "  if (!TouchS.ActObjInfo.Obj)", "    return;", "",
                       "  if (TouchS.ActObjInfo.Flags & PNRA_INT_REPAINT_ON_DOWN)", RedrawLine(b, "    "),
                       "  OnEvent(&TouchS.ActObjInfo, PNRA_EVT_DOWN);"});
  } else {
    l.push_back("  // Screen Event");
    AddScreenEventBlock(g, l, "OnTagChange");
  }
  l.push_back("}");
}

// The poll keeps the touch state while nothing is pressed: tag,
// coordinates and the pressed flag change on a press and on the first
// poll after its release.
void AddProcessPNRAStack(G& g, TStringList& l, const TBasicRoutine&) {
  // In the generated poll Process_TP_Down runs once per touch and Process_TP_Press on each pressed
  // poll, the first included. Process_TP_Up runs before the coordinates are replaced, so its
  // inside test uses the last pressed position. Going from tag 0 to tag 5 gives down, press and
  // tag change; letting go sets the tag to 0 and gives up, then tag change.
  const S c = g.FTChipName;
  l.insert(l.end(), {"void ProcessPNRAStack() {",
                     "  char         Tag, oldTag;",
                     "  unsigned int X, Y;",
                     "",
                     "  oldTag = TouchS.Tag;",
                     "",
                     "  if (" + c + "_Touch_GetTagXY(&X, &Y) == 1) {",
                     "    " + c + "_Touch_GetTag(&Tag);",
                     "",
                     "    TouchS.Tag = Tag;",
                     "    TouchS.X = X;",
                     "    TouchS.Y = Y;",
                     "",
                     "    if (!TouchS.Pressed) {",
                     "      TouchS.Pressed = 1;",
                     "      Process_TP_Down();",
                     "    }",
                     "",
                     "    Process_TP_Press();",
                     "  }",
                     "  else if (TouchS.Pressed) {",
                     "    Process_TP_Up();",
                     "",
                     "    TouchS.Tag = 0;",
                     "    TouchS.X   = X;",
                     "    TouchS.Y   = Y;",
                     "",
                     "    TouchS.Pressed = 0;",
                     "  }",
                     "",
                     "  if (oldTag != TouchS.Tag)",
                     "    Process_TP_TagChange();",
                     "}"});
}

// ---- graphics-RAM loading ---------------------------------------------------------------------------

S NameParameterHead(const S& routine, const S& parameter) {
  // With the suffix "Ext" the name is passed as a TPointer, otherwise as a character pointer into
  // code memory. The second parameter is the address in both.
  return B::ExtSuffix() == "Ext"
             ? "void " + routine + "(TPointer " + parameter + ", unsigned long ASource) {"
             : "void " + routine + "(" + CodeMemoryQualifier(olC) + " char *" + parameter + ", unsigned long ASource) {";
}

// One emitter for pictures and fonts, chosen by the routine's name. The generated test compares
// with == and so matches names by address, not by their characters: two equal texts at different
// addresses count as different resources.
void AddSetIdenticalSources(G& g, TStringList& l, const TBasicRoutine& b) {
  const bool images = b.Name == "SetIdenticalImageSources";
  const TFt8xxResourceSets r = g.ResourceSets();
  const S field = images ? "Picture_Name" : "FontName", parameter = images ? "APictureName" : "AFontName";
  l.insert(l.end(), {NameParameterHead(b.Name, parameter), "  char i;"});
  g.AddObjectPointerDeclarations(l, images ? r.Images : r.Fonts, true);
  for (const int t : WalkedTypes(b.Lines)) {
    const S p = "p" + ObjTypeShortName(t);
    l.emplace_back();
    AddResourceWalk(l, g, t, "  ", {"    if (" + p + "->" + field + " == " + parameter + ")", "      " + p + "->Source = ASource;"});
  }
  l.push_back("}");
}

// Sets each dynamic Source to 0xFFFFFFFF, the value the loader takes as "not loaded yet". Without
// this a second load would keep the old addresses.
void AddClearDynObjSource(G& g, TStringList& l, const TBasicRoutine& b) {
  l.insert(l.end(), {"static void ClearDynObjSource() {", "  char i;"});
  g.AddObjectPointerDeclarations(l, g.ResourceSets().Clear, true);
  for (const int t : WalkedTypes(b.Lines)) {
    l.emplace_back();
    AddResourceWalk(l, g, t, "  ", {"    p" + ObjTypeShortName(t) + "->Source = 0xFFFFFFFF;"});
  }
  l.push_back("}");
}

// One type's loading: pictures by their name, text objects with a custom
// font by the font's; a static object's resource lies at its own address,
// a dynamic one's is allocated once (a Source of 0xFFFFFFFF is not loaded).
void AddLoadBlock(G& g, TStringList& l, const TBasicRoutine& b, int t) {
  const TStringList section = TypeSection(b.Lines, t);
  const S p = "p" + ObjTypeShortName(t), c = g.FTChipName, ext = B::ExtSuffix();
  // Decides between the two forms. A resource at a fixed address is loaded only if it lies above
  // currSource, which each load sets anew: with currSource at 4000 a Source of 4000 is passed over
  // and one of 9000 is loaded.
  const bool atAddress = SectionHas(section, "^.Source > currSource");
  TStringList body;
  if (SectionHas(section, "^.Picture_Name")) {
    if (atAddress)
      body.insert(body.end(), {"      if (" + p + "->Source > currSource) {",
                               "        currSource = " + c + "_RES_LoadBitmapAddr" + ext + "(" + p + "->Source, " + p +
                                   "->Picture_Name);"});
    else
      body.insert(body.end(), {"      if (" + p + "->Source == 0xFFFFFFFF) {",
                               "        currSource = " + c + "_RES_LoadBitmap" + ext + "(" + p + "->Picture_Name);",
                               "        " + p + "->Source = currSource;"});
    // Hands the new address to the other objects with the same picture. In the dynamic form they
    // are then no longer at 0xFFFFFFFF, and the picture is not loaded again for them.
    if (SectionHas(section, "SetIdenticalImageSources("))
      body.push_back("        SetIdenticalImageSources(" + p + "->Picture_Name, currSource);");
    body.push_back("      }");
  } else {
    // A font handle of 16 or more loads nothing. This outer "if" has no brace of its own, so the
    // inner one must stay a single statement with its block.
    body.push_back("      if (" + p + "->FontHandle < 16)");
    if (atAddress)
      body.insert(body.end(), {"        if (" + p + "->Source > currSource) {",
                               "          currSource = " + c + "_RES_LoadFontAddr" + ext + "(" + p + "->Source, " + p +
                                   "->FontName);"});
    else
      body.insert(body.end(), {"        if (" + p + "->Source == 0xFFFFFFFF) {",
                               "          currSource = " + c + "_RES_LoadFont" + ext + "(" + p + "->FontName);",
                               "          " + p + "->Source = currSource;"});
    if (SectionHas(section, "SetIdenticalFontSources("))
      body.push_back("          SetIdenticalFontSources(" + p + "->FontName, currSource);");
    body.push_back("        }");
  }
  l.emplace_back();
  AddResourceWalk(l, g, t, "    ", body);
}

void AddLoadCurrentScreenResToGRAM(G& g, TStringList& l, const TBasicRoutine& b) {
  const TFt8xxResourceSets r = g.ResourceSets();
  const S c = g.FTChipName, P = g.ScreenPrefix();
  TObjTypeSet loaded;
  for (int t = 1; t <= kMaxObjType; ++t)
    if (r.Static.Has(t) || r.Dynamic.Has(t)) loaded.Include(t);
  l.insert(l.end(), {"void LoadCurrentScreenResToGRAM(char loadOptions) {", "  char i;", "  long currSource = -1;",
                     "  long tmpDynResStart;"});
  g.AddObjectPointerDeclarations(l, loaded, true);
  if (b.Has("eveSketchRawBmpSize as"))
    l.insert(l.end(), {"  T" + c + "BmpConfig bmpCfg;", "  unsigned long eveSketchRawBmpSize;"});
  if (b.Has("ClearDynObjSource()"))
    l.insert(l.end(), {"", "  // clear dynamic resource addresses first, if necessary",
                       "  if (loadOptions & PNRA_LOAD_RES_DYNAMIC)", "    ClearDynObjSource();"});
  if (b.Has("PNRA_LOAD_RES_STATIC")) {
    l.insert(l.end(), {"", "  // static resources are allocated by PNRA tool,", "  // starting from address 0 in G Ram",
                       "  if (loadOptions & PNRA_LOAD_RES_STATIC) {"});
    // The walk is limited to the static phase; read over the whole routine it would also list the
    // types of the dynamic phase.
    for (const int t : WalkedTypes(b.Between("PNRA_LOAD_RES_STATIC", "' dynamic resources allocation")))
      AddLoadBlock(g, l, b, t);
    l.push_back("  }");
  }
  if (b.Has("' dynamic resources allocation")) {
    // A copy of the routine cut down to its dynamic phase, so the tests, walks and type sections
    // below see only that part.
    const TBasicRoutine dynamic{b.Name, b.Between("' dynamic resources allocation", ""), false};
    l.insert(l.end(), {"", "  // dynamic resources allocation", "  if (loadOptions & PNRA_LOAD_RES_DYNAMIC) {", "",
                       "    tmpDynResStart = " + P + "DynResStart;"});
    // Sketch bitmaps are placed first and tmpDynResStart moves past each, so the resources loaded
    // afterwards start behind them: a stride of 200 and a height of 100 move the start from 50000
    // to 70000. The cast to unsigned long keeps the product from overflowing where int has 16
    // bits.
    if (dynamic.Has("pEveSketch = "))
      l.insert(l.end(), {"",
                         "    i  = " + P + "EveSketchesCount;",
                         "    ptrO = " + P + "EveSketches;",
                         "    while (i--) {",
                         "      pEveSketch = (TEveSketch *)(*ptrO);",
                         "      pEveSketch->Source = tmpDynResStart;",
                         "",
                         "      GetEveSketchBmpCfg(pEveSketch, 0, 0, &bmpCfg);",
                         "      eveSketchRawBmpSize = (unsigned long)bmpCfg.Layout.LineStride * bmpCfg.Layout.Height;",
                         "",
                         "      tmpDynResStart += eveSketchRawBmpSize;",
                         "",
                         "      " + c + "_CP_BeginUpdate();",
                         "      " + c + "_CP_CmdMemZero(pEveSketch->Source, eveSketchRawBmpSize);",
                         "      " + c + "_CP_EndUpdate();",
                         "",
                         "      ptrO++;",
                         "    }",
                         ""});
    if (dynamic.Has("_RES_BeginLoad(")) {
      // In the generated code a nonzero result of the begin call leaves the routine at once,
      // without loading anything and without the matching end call.
      l.insert(l.end(), {"    if (" + c + "_RES_BeginLoad(tmpDynResStart)) {", "      return;", "    }"});
      for (const int t : WalkedTypes(dynamic.Lines)) AddLoadBlock(g, l, dynamic, t);
      l.insert(l.end(), {"", "    " + c + "_RES_EndLoad();"});
    }
    l.push_back("  }");
  }
  l.push_back("}");
}

// ---- screen selection and drawing -------------------------------------------------------------------

void AddSetCurrentOvScreenByIndex(G& g, TStringList& l, const TBasicRoutine& b) {
  // The copy is zeroed first, then filled. Bit 15 of the number marks a static screen: 0x8002
  // takes the first branch, 2 the other.
  l.insert(l.end(), {"void SetCurrentOvScreenByIndex(unsigned aScreenID){",
                     "  memset(&CurrentOvScreen, 0, sizeof(CurrentOvScreen));", "", "  if (aScreenID & 0x8000){"});
  g.AddScreenCopyStatements(l, true);
  l.push_back("  }");
  // The comparison is with the whole line, so an "else" nested deeper in the BASIC text does not
  // count; only the one on the routine's first level calls for a branch for dynamic screens.
  if (std::find(b.Lines.begin(), b.Lines.end(), "  else") != b.Lines.end()) {
    l.push_back("  else{");
    g.AddScreenCopyStatements(l, false);
    l.push_back("  }");
  }
  l.push_back("}");
}

void AddEveAnimationSwitch(G& g, TStringList& l, const TBasicRoutine& b) {
  const bool enable = b.Name == "EnableEveAnimation";
  const S value = enable ? "AEveAnimation;" : "0;";
  g.SetIndentLevel(0);
  // Screens are addressed by number or by pointer, as the BASIC text shows. By number, the
  // exclusive-or removes bit 15, known to be set there: 0x8002 becomes index 2 of CScreens.
  if (b.Has("aScreenID")) {
    g.AddLine(&l, enable ? "void EnableEveAnimation(unsigned long aScreenID, void * AEveAnimation) {"
                         : "void DisableEveAnimation(unsigned int aScreenID) {");
    g.SetIndentLevel(1);
    g.AddLine(&l, "if (aScreenID & 0x8000) {");
    g.SetIndentLevel(2);
    g.AddLine(&l, "aScreenID ^= 0x8000;");
    g.AddLine(&l, "*CScreens[aScreenID]->EveAnimation = " + value);
    g.SetIndentLevel(1);
    g.AddLine(&l, "}");
    if (b.Has("DScreens[")) {
      g.AddLine(&l, "else {");
      g.SetIndentLevel(2);
      g.AddLine(&l, "*DScreens[aScreenID]->EveAnimation = " + value);
      g.SetIndentLevel(1);
      g.AddLine(&l, "}");
    }
  } else {
    g.AddLine(&l, enable ? "void EnableEveAnimation(TScreen *AScreen, void * AEveAnimation) {"
                         : "void DisableEveAnimation(TScreen *AScreen) {");
    g.SetIndentLevel(1);
    g.AddLine(&l, "*AScreen->EveAnimation = " + value);
  }
  g.SetIndentLevel(0);
  g.AddLine(&l, "}");
}

// Draws through a table indexed by type number, and an entry of 0 is passed over. DrawScreenO uses
// the routine for the pressed object, whose type is known only at run time.
void AddDrawObject(G&, TStringList& l, const TBasicRoutine&) {
  l.insert(l.end(), {"void DrawObject(TPointer aObj, char aObjType) {", "  TDrawHandler drawHandler;", "",
                     "  drawHandler = DrawHandlerTable[aObjType];", "  if (drawHandler)", "    drawHandler(aObj);", "}"});
}

void AddDrawScreenO(G& g, TStringList& l, const TBasicRoutine& b) {
  const bool byId = b.Has("aScreenID");
  const S c = g.FTChipName, P = g.ScreenPrefix();
  const int shw = MaxShortNameLength(g.UsedTypes), rw = MaxRecordNameLength(g.UsedTypes);
  const S qualifier = CodeMemoryQualifier(olC);
  l.push_back(byId ? "void DrawScreenO(unsigned int aScreenID, char aOptions) {"
                   : "void DrawScreenO(TScreen *aScreen, char aOptions) {");
  l.insert(l.end(), {"  unsigned short cOrder, saveOrder;", "  signed   int   actObjOrder;", "  unsigned short pwmDuty;",
                     "  // counter variables"});
  // The counters and pointers of the BASIC routine, one per used type.
  static const std::regex counter(R"(^  dim cnt(\w+?)\s+as byte$)"), pointer(R"(^  dim p(\w+?)\s+as \^)");
  // Counters and pointers are collected separately, in the order of the BASIC declarations; names
  // that belong to no type are left out. The lists then drive both the C declarations and the
  // start values, so the two agree.
  std::vector<int> counted, pointed;
  for (const S& line : b.Lines) {
    std::smatch m;
    if (std::regex_search(line, m, counter) && TypeOfShortName(m[1].str()) != 0)
      counted.push_back(TypeOfShortName(m[1].str()));
    if (std::regex_search(line, m, pointer) && TypeOfShortName(m[1].str()) != 0)
      pointed.push_back(TypeOfShortName(m[1].str()));
  }
  for (const int t : counted) l.push_back("  char cnt" + ObjTypeShortName(t) + ";");
  l.push_back("  // pointer variables");
  for (const int t : pointed)
    l.push_back("  " + PadRight(ObjTypeRecordName(t), rw) + " *" + qualifier + " *p" + ObjTypeShortName(t) + ";");
  // Fade-out in steps of a 32nd of the duty, at least 1.
  l.insert(l.end(), {"", "  // process screen switching effects", "  if (aOptions & PNRA_DISPLAY_EFF_LIGHTS_FADE) {",
                     "    " + c + "_PWM_Get(0, &pwmDuty);",
                     "    " + c + "_PWM_FadeOut(pwmDuty, 0, pwmDuty/32? pwmDuty/32 : 1, 1);", "  }",
                     "  else if (aOptions & PNRA_DISPLAY_EFF_LIGHTS_OFF) {", "    " + c + "_PWM_Get(0, &pwmDuty);",
                     "    " + c + "_PWM_Duty(0);", "  }", ""});
  // The comparison needs the old current screen, so it stands before the assignment that follows.
  // A redraw of the same screen keeps the pressed object.
  l.insert(l.end(), {byId ? "  if (CurrentScreenID != aScreenID) {" : "  if (CurrentScreen != aScreen) {",
                     "  // clear active object when drawing to new screen",
                     "    memset(&TouchS.ActObjInfo, 0, sizeof(TObjInfo));", "  }", ""});
  if (byId)
    l.insert(l.end(), {"  SetCurrentOvScreenByIndex(aScreenID);", "  CurrentScreenID = aScreenID;"});
  else
    l.push_back("  CurrentScreen = aScreen;");
  l.emplace_back();
  // The loader reads its arrays through the screen prefix, so it is called after the screen has
  // been selected above, and before the frame is begun.
  if (b.Has("LoadCurrentScreenResToGRAM(aOptions)")) l.insert(l.end(), {"  LoadCurrentScreenResToGRAM(aOptions);", ""});
  l.push_back("  // init counter variables");
  for (const int t : counted)
    l.push_back("  cnt" + PadRight(ObjTypeShortName(t), shw) + " = " + P + ObjTypeArrayName(t) + "Count;");
  l.push_back("  // init pointer variables");
  for (const int t : pointed) l.push_back("  p" + PadRight(ObjTypeShortName(t), shw) + " = " + P + ObjTypeArrayName(t) + ";");
  l.insert(l.end(), {"", "  " + c + "_Screen_BeginUpdateCP();"});
  // The rotation is 0 or 1 for a screen wider than high and 2 or 3 for the others: with Rotate180
  // at 1, 480 by 272 gives 1 and 272 by 480 gives 3. The block takes effect only if the screen's
  // size differs from the size set before.
  if (b.Has("_Controller.Display.Width <> "))
    l.insert(l.end(), {"", "  if ((" + c + "_Controller.Display.Width != " + P + "Width) ||",
                       "      (" + c + "_Controller.Display.Height != " + P + "Height)) {",
                       "    " + c + "_Controller.Display.Width = " + P + "Width;",
                       "    " + c + "_Controller.Display.Height = " + P + "Height;", "    " + c + "_Canvas_UnClip();", "",
                       "    if (" + c + "_Controller.Display.Width > " + c + "_Controller.Display.Height) {",
                       "      " + c + "_CP_CmdSetRotate(PNRA_" + c + "_CONFIG_DISPLAY.Rotate180 % 2);", "    }",
                       "    else {", "      " + c + "_CP_CmdSetRotate((PNRA_" + c + "_CONFIG_DISPLAY.Rotate180 % 2) + 2);",
                       "    }", "  }", ""});
  // The background and the start of the frame: the BASIC lines in C.
  AddCLines(l, b.Between("_Canvas_BrushSingleColor(", "actObjOrder = -1"));
  // An actObjOrder of -1 equals no object's order, so without a pressed object the loop draws them
  // all; with one, the loop leaves it out and the code after the loop draws it on top.
  l.insert(l.end(), {"  actObjOrder = -1;", "  if (TouchS.ActObjInfo.Obj)",
                     "    if (TouchS.ActObjInfo.Flags & PNRA_INT_BRING_TO_FRONT)",
                     "      actObjOrder = TouchS.ActObjInfo.Order;", "",
                     "  cOrder = 0;", "  while (cOrder < " + P + "ObjectsCount) {", "    saveOrder = cOrder;"});
  static const std::regex drawn(R"(^    if \(p(\w+)\) then$)");
  // Merges the types' lists, each sorted by order, into one drawing order. With buttons at 0, 1
  // and 3 and a label at 2, buttons 0 and 1 are drawn and cOrder is 2; "continue" starts over, the
  // label follows, then button 3. A list that runs out has its pointer set to 0 and is not read
  // past its end.
  for (const S& line : b.Lines) {
    std::smatch m;
    if (!std::regex_match(line, m, drawn)) continue;
    const S sn = m[1].str(), p = "p" + sn, cnt = "cnt" + sn;
    l.insert(l.end(), {"    if (" + p + ") {", "      while ((*" + p + ")->Order == cOrder) {",
                       "        if (actObjOrder != cOrder) // draw pressed object at the end",
                       "          Draw" + sn + "(*" + p + ");", "        cOrder++;", "        " + p + "++;",
                       "        " + cnt + "--;", "        if (!" + cnt + ") {", "          " + p + " = 0;",
                       "          break;", "        }", "      }", "      if (saveOrder != cOrder)", "        continue;",
                       "    }", ""});
  }
  // This increment is reached only when no type drew an object at this order, so a gap in the
  // numbers is stepped over and the loop cannot stall.
  l.insert(l.end(), {"    cOrder++;", "  }", "", "  // draw pressed object now", "  if (TouchS.ActObjInfo.Obj)",
                     "    DrawObject(TouchS.ActObjInfo.Obj, TouchS.ActObjInfo.Type);", ""});
  g.SetIndentLevel(1);
  if (b.Has("cntEveSpinner > 0")) {
    // Spinners after the frame: the first one animating keeps the frame
    // on the coprocessor's list.
    g.AddLine(&l, "while(cntEveSpinner > 0) {");
    g.SetIndentLevel(2);
    g.AddLine(&l, "if(DrawEveSpinner(*pEveSpinner) != 0) {");
    g.SetIndentLevel(3);
    g.AddLine(&l, "break;");
    g.SetIndentLevel(2);
    g.AddLine(&l, "}");
    g.AddLine(&l, "pEveSpinner++;");
    g.AddLine(&l, "cntEveSpinner--;");
    g.SetIndentLevel(1);
    g.AddLine(&l, "}");
    l.emplace_back();
    // A count of 0 means the loop ran to its end and no spinner is animating, so the frame is
    // finished and shown as usual. After a break the count is still above 0, and the generated
    // code takes the other ending.
    g.AddLine(&l, "if(cntEveSpinner == 0) {");
    g.SetIndentLevel(2);
    g.AddLine(&l, c + "_Screen_EndUpdate();");
    g.AddLine(&l, c + "_Screen_Show();");
    g.SetIndentLevel(1);
    g.AddLine(&l, "}");
    g.AddLine(&l, "else {");
    g.SetIndentLevel(2);
    g.AddLine(&l, c + "_CP_EndUpdate();");
    g.AddLine(&l, c + "_Display_WaitSwapComplete(2000);");
    g.SetIndentLevel(1);
    g.AddLine(&l, "}");
  } else {
    g.AddLine(&l, c + "_Screen_EndUpdate();");
    g.AddLine(&l, c + "_Screen_Show();");
  }
  g.SetIndentLevel(0);
  // Mirrors the branches at the start of the routine in the same order, since pwmDuty is read only
  // there: with neither option it holds no value and is not used.
  l.insert(l.end(), {"", "  // process screen switching effects", "  if (aOptions & PNRA_DISPLAY_EFF_LIGHTS_FADE) {",
                     "    " + c + "_PWM_FadeIn(0, pwmDuty, 1, 3);", "  }",
                     "  else if (aOptions & PNRA_DISPLAY_EFF_LIGHTS_OFF) {", "    " + c + "_PWM_Duty(pwmDuty);", "  }",
                     "", "}"});
}

void AddDrawScreen(G&, TStringList& l, const TBasicRoutine& b) {
  // Changing the screen loads its resources and fades; drawing the current one again does neither.
  // DrawScreenO stores the screen it draws, so the next call with the same one takes the short
  // way.
  if (b.Has("aScreenID"))
    l.insert(l.end(), {"void DrawScreen(unsigned int aScreenID) {", "  if (aScreenID != CurrentScreenID)",
                       "    DrawScreenO(aScreenID, PNRA_LOAD_RES_ALL | PNRA_DISPLAY_EFF_LIGHTS_FADE);", "  else",
                       "    DrawScreenO(aScreenID, PNRA_LOAD_RES_NONE);", "}"});
  else
    l.insert(l.end(), {"void DrawScreen(TScreen *aScreen) {", "  if (aScreen != CurrentScreen)",
                       "    DrawScreenO(aScreen, PNRA_LOAD_RES_ALL | PNRA_DISPLAY_EFF_LIGHTS_FADE);", "  else",
                       "    DrawScreenO(aScreen, PNRA_LOAD_RES_NONE);", "}"});
}

// ---- the drawing routines ---------------------------------------------------------------------------

// A canvas call of the BASIC line emitters at the current level, in C.
void AddCCall(TStringList& l, const std::function<void(TStringList&)>& emit) {
  TStringList basic;
  emit(basic);
  AddCLines(l, basic);
}

// The EVE widgets drawn inside their Visible test (scroll bar, toggle,
// slider).
void AddEveFrame(G& g, TStringList& l, int type, void (G::*body)(TStringList&, const S&, int)) {
  // The body is a member function of the generator, run at level 2 inside the Visible test. The
  // levels are set anew afterwards and not counted down, so a body may leave another level behind.
  const S a = B::DrawParameterName(type);
  g.SetIndentLevel(0);
  g.AddLine(&l, "void Draw" + ObjTypeShortName(type) + "(" + ObjTypeRecordName(type) + " *" + a + ") {");
  g.SetIndentLevel(1);
  g.AddLine(&l, "unsigned long drawOptions;");
  g.AddLine(&l, "");
  g.AddLine(&l, "if (" + a + "->Visible) {");
  g.SetIndentLevel(2);
  (g.*body)(l, a, type);
  g.SetIndentLevel(1);
  g.AddLine(&l, "}");
  g.SetIndentLevel(0);
  g.AddLine(&l, "}");
}

// The animated EVE widgets: their bodies test the screen's running
// animation themselves.
void AddEveAnimatedFrame(G& g, TStringList& l, int type) {
  const S a = B::DrawParameterName(type);
  g.SetIndentLevel(0);
  // Type 34 returns a char because DrawScreenO tests the result of DrawEveSpinner to decide how
  // the frame ends; type 35 returns nothing.
  g.AddLine(&l, S(type == 34 ? "char Draw" : "void Draw") + ObjTypeShortName(type) + "(" + ObjTypeRecordName(type) +
                    " *" + a + ") {");
  g.SetIndentLevel(1);
  if (type == 34)
    g.AddEveSpinnerBody(l, a, type);
  else
    g.AddEveScreenSaverBody(l, a, type);
  g.SetIndentLevel(0);
  g.AddLine(&l, "}");
}

void AddGetEveSketchBmpCfg(G& g, TStringList& l) {
  const S a = "AEveSketch";
  g.SetIndentLevel(0);
  g.AddLine(&l, "void GetEveSketchBmpCfg(TEveSketch *" + a + ", int *xPos, int *yPos, T" + g.FTChipName +
                    "BmpConfig *bmpCfg) {");
  g.SetIndentLevel(1);
  g.AddLine(&l, "unsigned int tmpPenW;");
  l.emplace_back();
  // The margin on each side is half the pen width plus one: a pen of 4 gives 3, and a sketch 100
  // wide leaves 100 - 2 * 3 = 94 for its bitmap.
  g.AddLine(&l, "tmpPenW = (" + a + "->Pen_Width / 2) + 1;");
  l.emplace_back();
  // Writes one guarded statement. A caller may pass 0 for an output it does not want, as the
  // resource loading does for both positions.
  auto test = [&](const S& head, const S& statement) {
    g.SetIndentLevel(1);
    g.AddLine(&l, head);
    g.SetIndentLevel(2);
    g.AddLine(&l, statement);
    g.SetIndentLevel(1);
    g.AddLine(&l, "}");
  };
  test("if(xPos != 0) {", "*xPos = " + a + "->Left + tmpPenW;");
  test("if(yPos != 0) {", "*yPos = " + a + "->Top + tmpPenW;");
  l.emplace_back();
  test("if(bmpCfg != 0) {", g.FTChipName + "_Canvas_BmpParamsToCfg(" + a + "->Source, " + a +
                                "->Width - (2 * tmpPenW), " + a + "->Height - (2 * tmpPenW), " + a +
                                "->ColorFormat, bmpCfg);");
  g.SetIndentLevel(0);
  g.AddLine(&l, "}");
}

void AddDrawEveSketch(G& g, TStringList& l) {
  const S a = B::DrawParameterName(36), c = g.FTChipName;
  // These texts stay in BASIC spelling, with "^.", because they go to the BASIC emitters inside
  // AddCCall, which turns the finished lines into C.
  const S left = a + "^.Left_", top = a + "^.Top", right = a + "^.Left_ + " + a + "^.Width",
          bottom = a + "^.Top + " + a + "^.Height";
  g.SetIndentLevel(0);
  g.AddLine(&l, "void DrawEveSketch(TEveSketch *" + a + ") {");
  g.SetIndentLevel(1);
  g.AddLine(&l, "T" + c + "BmpConfig bmpCfg;");
  g.AddLine(&l, "int sketchBmpX, sketchBmpY;");
  g.AddLine(&l, "");
  g.AddLine(&l, "GetEveSketchBmpCfg(" + a + ", &sketchBmpX, &sketchBmpY, &bmpCfg);");
  l.emplace_back();
  // Clearing stands outside the Visible test, so a hidden sketch is wiped too. It needs the layout
  // from the call above, and so does the drawing.
  g.AddLine(&l, "if(" + a + "->Clear != 0) {");
  g.SetIndentLevel(2);
  g.AddLine(&l, c + "_CP_CmdMemZero(" + a + "->Source, (unsigned long)bmpCfg.Layout.LineStride * bmpCfg.Layout.Height);");
  g.SetIndentLevel(1);
  g.AddLine(&l, "}");
  l.emplace_back();
  g.AddLine(&l, "if(" + a + "->Visible != 0) {");
  g.SetIndentLevel(2);
  g.AddObjectTag(l, a, 36);
  l.emplace_back();
  g.AddLine(&l, "if(" + a + "->Transparent == 0) {");
  g.SetIndentLevel(3);
  // The qualifier B:: calls the BASIC class's own version of each emitter, even if the C class has
  // one of the same name; text already in C would be translated a second time.
  AddCCall(l, [&](TStringList& s) {
    g.B::AddBrushSingleColor(s, g.SolidStyle(), a + "^.Background_Color", a + "^.Opacity");
    g.B::AddPen(s, a + "^.Pen_Width", a + "^.Pen_Color", a + "^.Opacity");
    g.B::AddScreenBox(s, left, top, a + "^.Left_ + " + a + "^.Width - 1", a + "^.Top + " + a + "^.Height-1");
  });
  g.SetIndentLevel(2);
  g.AddLine(&l, "}");
  g.AddLine(&l, "else if(" + a + "->Pen_Width > 0) {");
  g.SetIndentLevel(3);
  AddCCall(l, [&](TStringList& s) {
    g.B::AddPen(s, a + "^.Pen_Width", a + "^.Pen_Color", a + "^.Opacity");
    g.B::AddScreenLine(s, left, top, right, top);
    g.B::AddScreenLine(s, right, top, right, bottom);
    g.B::AddScreenLine(s, left, bottom, right, bottom);
    g.B::AddScreenLine(s, left, top, left, bottom);
  });
  g.SetIndentLevel(2);
  g.AddLine(&l, "}");
  l.emplace_back();
  g.AddLine(&l, c + "_Canvas_Bitmap(0, &bmpCfg, " + a + "->Draw_Color, " + a + "->Opacity);");
  g.AddLine(&l, "if (*" + g.ScreenPrefix() + "EveAnimation == (unsigned short*)" + a + ") {");
  g.SetIndentLevel(3);
  g.AddLine(&l, c + "_Screen_SketchCP(sketchBmpX, sketchBmpY, bmpCfg.Size.Width, bmpCfg.Size.Height);");
  g.SetIndentLevel(2);
  g.AddLine(&l, "}");
  g.AddLine(&l, c + "_Screen_Bitmap(sketchBmpX, sketchBmpY);");
  g.SetIndentLevel(1);
  g.AddLine(&l, "}");
  g.SetIndentLevel(0);
  g.AddLine(&l, "}");
}

// The drawing routine of a type: the C generator's own for the widgets it
// draws in one piece (with its leading empty line), the frames above for
// the EVE widgets. False for a routine that is no drawing routine.
bool AddDrawRoutine(G& g, TStringList& l, const TBasicRoutine& b) {
  if (b.Name.rfind("Draw", 0) != 0) return false;
  const int t = TypeOfShortName(b.Name.substr(4));
  if (t == 0) return false;
  const bool constant = IsStaticObjType(t);
  using Paired = void (G::*)(TStringList&, bool);
  using Single = void (G::*)(TStringList&);
  static const std::map<int, Paired> paired = {
      {1, &G::AddDrawButton},     {3, &G::AddDrawButtonRound},   {5, &G::AddDrawLabel},     {7, &G::AddDrawImage},
      {9, &G::AddDrawCircle},     {11, &G::AddDrawCircleButton}, {13, &G::AddDrawBox},      {15, &G::AddDrawBoxRound},
      {17, &G::AddDrawLine},      {25, &G::AddDrawEveClock},     {26, &G::AddDrawEveGauge}, {27, &G::AddDrawEveDial},
      {28, &G::AddDrawEveKeys},   {30, &G::AddDrawEveProgressBar}, {37, &G::AddDrawEveButton},
      {39, &G::AddDrawEveGradient}, {41, &G::AddDrawEveText},    {43, &G::AddDrawEveNumber}};
  static const std::map<int, Single> single = {
      {21, &G::AddDrawCheckBox}, {22, &G::AddDrawRadioButton}, {23, &G::AddDrawProgressBar}};
  // A constant type has the number after its RAM partner and shares its emitter: type 14 is looked
  // up as 13 and calls AddDrawBox with `constant` set.
  const int ram = constant ? t - 1 : t;
  if (auto it = paired.find(ram); it != paired.end()) {
    (g.*(it->second))(l, constant);
    return true;
  }
  if (auto it = single.find(t); it != single.end()) {
    (g.*(it->second))(l);
    return true;
  }
  if (b.EmptyLineBefore) l.emplace_back();
  switch (t) {
    case 31:
      AddEveFrame(g, l, t, &G::AddEveScrollBarBody);
      break;
    case 32:
      AddEveFrame(g, l, t, &G::AddEveToggleBody);
      break;
    case 33:
      AddEveFrame(g, l, t, &G::AddEveSliderBody);
      break;
    case 34:
    case 35:
      AddEveAnimatedFrame(g, l, t);
      break;
    case 36:
      AddDrawEveSketch(g, l);
      break;
    default:
      return false;
  }
  return true;
}

// ---- the routine table -------------------------------------------------------------------------------

using TEmitter = void (*)(G&, TStringList&, const TBasicRoutine&);

// Keyed by the exact BASIC routine name. An emitter listed under several names reads b.Name where
// it has to know which one is wanted. The table is built at the first call and shared from then
// on.
const std::map<S, TEmitter>& Emitters() {
  static const std::map<S, TEmitter> emitters = {
      {"IsInsideObject", &AddIsInsideObject},
      {"SetCurrentOvScreenByIndex", &AddSetCurrentOvScreenByIndex},
      {"DisableEveAnimation", &AddEveAnimationSwitch},
      {"EnableEveAnimation", &AddEveAnimationSwitch},
      {"SetIdenticalImageSources", &AddSetIdenticalSources},
      {"SetIdenticalFontSources", &AddSetIdenticalSources},
      {"ClearDynObjSource", &AddClearDynObjSource},
      {"LoadCurrentScreenResToGRAM", &AddLoadCurrentScreenResToGRAM},
      {"DrawObject", &AddDrawObject},
      {"DrawScreenO", &AddDrawScreenO},
      {"DrawScreen", &AddDrawScreen},
      {"GetActiveObjectByXY", [](G& g, TStringList& l, const TBasicRoutine& b) { AddSearch(g, l, b, true); }},
      {"GetActiveObjectByTag", [](G& g, TStringList& l, const TBasicRoutine& b) { AddSearch(g, l, b, false); }},
      {"ProcessEvent", &AddProcessEvent},
      {"ProcessCEvent", &AddProcessEvent},
      {"OnEvent", &AddOnEvent},
      {"ProcessIntrinsicClickEffects", &AddProcessIntrinsicClickEffects},
      {"Process_TP_Press", &AddTouchPhase},
      {"Process_TP_Up", &AddTouchPhase},
      {"Process_TP_Down", &AddTouchPhase},
      {"Process_TP_TagChange", &AddTouchPhase},
      {"ProcessPNRAStack", &AddProcessPNRAStack},
  };
  return emitters;
}

// ---- configuration records ------------------------------------------------------------------------

// One element line: the value with its comma padded to 16, the comment.
S ElementLine(const S& value, const S& comment) { return "  " + PadRight(value + ",", 16) + " // " + comment; }

}  // namespace

void AddCDriverRoutines(G& g, TStringList& l) {
  // The BASIC driver body up to the touch machinery, as the twin writes it.
  TStringList basic;
  B& twin = g;
  // The order of these calls fixes the order of the C routines, since the loop below goes through
  // the text from top to bottom. IsInsideObject, for one, thus stands before Process_TP_Up, which
  // calls it.
  twin.AddIsInsideObject(basic);
  twin.AddDrawRoutines(basic);
  twin.AddSetCurrentOvScreenByIndex(basic);
  twin.AddEveAnimationRoutines(basic);
  twin.AddResourceLoading(basic);
  twin.AddDrawObject(basic);
  twin.AddDrawScreenO(basic);
  twin.AddDrawScreen(basic);
  twin.AddTouchProcessing(basic);
  for (const TBasicRoutine& b : SplitRoutines(basic)) {
    if (b.Name == "GetEveSketchBmpCfg") {
      if (b.EmptyLineBefore) l.emplace_back();
      AddGetEveSketchBmpCfg(g, l);
      continue;
    }
    if (const auto it = Emitters().find(b.Name); it != Emitters().end()) {
      if (b.EmptyLineBefore) l.emplace_back();
      it->second(g, l, b);
      continue;
    }
    AddDrawRoutine(g, l, b);
  }
  g.SetIndentLevel(0);
}

void AddCConfigurationRecords(G& g, TStringList& l) {
  TStringList basic;
  g.B::AddConfigurationRecords(basic);
  static const std::regex head(R"(^const (PNRA_\w+_CONFIG_\w+) as (\w+) =\s*$)");
  // Splits an element into value and comment. A comma is optional here and left out of the value,
  // since ElementLine adds one to each element; C allows it after the last as well.
  static const std::regex element(R"(^  (.*?),?\s* ' (.*)$)");
  std::vector<size_t> elements;  // of the record being written
  S record;
  for (const S& line : basic) {
    std::smatch m;
    if (line.rfind("' ~", 0) == 0) continue;  // C closes the records with their braces alone
    if (line.rfind("' ", 0) == 0) {
      l.push_back("//" + line.substr(1));
    } else if (std::regex_match(line, m, head)) {
      record = m[1].str();
      l.push_back("const " + m[2].str() + " " + record + " =");
    } else if (line == "(") {
      l.push_back("{");
    } else if (line == ")") {
      l.push_back("};");
    } else if (std::regex_match(line, m, element)) {
      S value = m[1].str(), comment = m[2].str();
      // The sound record's effect and pitch are one inner record.
      if (record.size() > 6 && record.compare(record.size() - 6, 6, "_SOUND") == 0) {
        // An effect of 2 and a pitch of 60 become "{2," and "60},", the braces of the inner
        // record. This relies on Effect standing before Pitch.
        if (comment == "Effect") value = "{" + value;
        if (comment == "Pitch") value += "}";
      }
      if (comment == "Format_") comment = "Format";
      l.push_back(ElementLine(value, comment));
    } else {
      l.push_back(line);
    }
  }
}

void AddCConfigurationDeclarations(G& g, TStringList& l) {
  TStringList basic;
  g.B::AddConfigurationDeclarations(basic);
  // The chip name in the constant has to return in the type: "const PNRA_FT800_CONFIG_DISPLAY as
  // TFT800Display external" gives an extern declaration with the type TFT800Display. Lines that
  // are neither this nor a comment are dropped, empty ones included.
  static const std::regex declaration(R"(^const\s+(PNRA_(\w+)_CONFIG_\w+) as T\2(\w+) external$)");
  for (const S& line : basic) {
    std::smatch m;
    if (std::regex_match(line, m, declaration))
      l.push_back("extern const T" + m[2].str() + PadRight(m[3].str(), 15) + m[1].str() + ";");
    else if (line.rfind("' ", 0) == 0)
      l.push_back("//" + line.substr(1));
  }
}

bool AddCInitPNRAStack(G& g, TStringList& l) {
  TStringList basic;
  // A refusal is passed on before anything is added to `l`; GenerateDriver then returns no module.
  if (!g.B::AddInitPNRAStack(basic)) return false;
  const S c = g.FTChipName;
  const bool wide = B::Is32BitArchitecture();
  // The record copies through the byte buffer become copies into the
  // union's member of the record's type.
  static const std::regex copy(R"(^  T\w+?(Display|Audio|Sound|Interrupt|PWM|GPIO|TouchTransform|Touch)Ptr\(@cfgBuff\)\^ = (\w+)$)");
  static const std::regex set(R"(^  (\w+)_SetConfig\(T\w+Ptr\(@cfgBuff\)\)$)");
  static const std::regex member(R"(^  typedef T\w+?(Display|Audio|Sound|Interrupt|PWM|GPIO|TouchTransform|Touch)Ptr\s)");
  auto unionMember = [](const S& record) { return record == "TouchTransform" ? S("TTransform") : record; };
  // The SetConfig lines of the BASIC text name only the buffer, so the member to pass is the one
  // filled by the copy line before.
  S lastCopied;
  bool typedefs = false, buffers = false;
  for (size_t i = 0; i < basic.size(); ++i) {
    const S& line = basic[i];
    std::smatch m;
    if (line == "sub procedure InitPNRAStack()") {
      l.push_back("void InitPNRAStack() {");
    } else if (std::regex_search(line, m, member)) {
      // The record pointer types become the union's members (none on a
      // 32-bit architecture, which passes the records' own addresses).
      if (!wide && !typedefs) l.push_back("  union {");
      typedefs = true;
      // With the chip name FT800 the typedef for Display gives a member of type TFT800Display
      // named Display. The members share their storage, so the union holds one record at a time.
      if (!wide) l.push_back("    T" + c + PadRight(m[1].str(), 9) + " " + unionMember(m[1].str()) + ";");
    } else if (typedefs && line.empty()) {
      typedefs = false;
      if (!wide) l.insert(l.end(), {"  } cfg;", ""});
    } else if (line.rfind("dim   cfgBuff", 0) == 0 || line.rfind("const calText", 0) == 0) {
      // Neither declaration has a C counterpart: the union replaces cfgBuff, and calText is
      // written as a literal where it is used.
      buffers = true;
    } else if (buffers && line.empty()) {
      buffers = false;  // the empty line after the BASIC buffers
    } else if (line == "  ' Init globals") {
      // The globals get their start values where the driver defines them.
      while (i + 1 < basic.size() && !basic[i + 1].empty()) ++i;
      // Steps onto the empty line after the block, and the loop's own increment then passes it, so
      // both the block and its empty line are left out.
      ++i;
    } else if (std::regex_match(line, m, copy)) {
      lastCopied = unionMember(m[1].str());
      l.push_back("  cfg." + lastCopied + " = " + m[2].str() + ";");
    } else if (std::regex_match(line, m, set)) {
      l.push_back("  " + m[1].str() + "_SetConfig(&cfg." + lastCopied + ");");
    } else if (line.find("SPI_Set_Active(") != S::npos || line.find("_Register_GetExtData(") != S::npos) {
      // Routines are passed by their names.
      S text = line;
      for (size_t at; (at = text.find('@')) != S::npos;) text.erase(at, 1);
      l.push_back(CLine(text));
    } else if (line.find("@calText") != S::npos) {
      S text = line;
      text.replace(text.find("@calText"), 8, QuoteCString("Touch blinking point on the screen!"));
      l.push_back(CLine(text));
    } else if (line == "end sub") {
      l.push_back("}");
    } else {
      l.push_back(CLine(line));
    }
  }
  return true;
}

}  // namespace qb::generators::ft8xx
