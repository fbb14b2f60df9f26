// The declarations of the FT8xx BASIC generator: the screens and objects
// of the objects module and its ".inc", and the screen tables, current
// screen and routine declarations of the driver.
#include <algorithm>

#include "designer/core/project_pnra.h"
#include "designer/diagram/tft_utils.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/ft8xx/screen_objects.h"
#include "designer/generators/ft8xx/init_values.h"
#include "designer/generators/gen_utils.h"
#include "platform/paths.h"

namespace qb::generators::ft8xx {

using namespace qb::diagram;
using S = std::string;

namespace {

// Zeros go in front until the text has `width` characters; a longer number stays whole. With width
// 3, 7 becomes "007" and 1234 stays "1234". AddObjectArrayDeclaration relies on this for array
// sizes that line up.
S ZeroPad(int64_t value, int width) {
  S text = std::to_string(value);
  if (int(text.size()) < width) text.insert(0, size_t(width) - text.size(), '0');
  return text;
}

}  // namespace

// Matches the class itself and classes derived from it. The type sets, the object lists and the
// object declarations of this file leave group blocks out through this one test, so a change here
// moves them together.
bool IsGroupBlockByName(const TCustomDiagramBlock* control) { return IsClassOrDerived(control, "TGroupBlock"); }

// A control without an object type puts 0 into the set. The loops over type sets in this file
// start at 1, so that entry produces no list, counter or pointer. A screen with no controls gives
// an empty set.
TObjTypeSet ScreenObjectTypes(const TatDiagram* screen) {
  TObjTypeSet set;
  for (size_t i = 0; i < screen->ControlCount(); ++i)
    if (!IsGroupBlockByName(screen->Controls(i))) set.Include(ObjTypeOfControl(screen->Controls(i)));
  return set;
}

// The elements keep the order of the screen's controls, and that order becomes the order of the
// generated object list. The pointers are borrowed from the screen, so the result must not outlive
// it.
std::vector<TCustomDiagramBlock*> ScreenListElements(const TatDiagram* screen, int type) {
  std::vector<TCustomDiagramBlock*> elements;
  for (size_t i = 0; i < screen->ControlCount(); ++i) {
    TCustomDiagramBlock* c = screen->Controls(i);
    if (!IsGroupBlockByName(c) && ObjTypeOfControl(c) == type) elements.push_back(c);
  }
  return elements;
}

// Writes one object list in one of three forms: 0 is the forward declaration, 1 the external one,
// any other value the definition with its elements. The head is built once for the three, so name,
// type and size cannot differ between them. The widths come from the caller, which measures the
// whole type set of the screen, so the lists of one screen line up.
void TCodeGeneratorFT800_Basic::AddObjectArrayDeclaration(TStringList& lines, TatDiagram* screen, int type, int form,
                                                          size_t nameWidth, size_t recordWidth) {
  // The array is sized by the elements it lists.
  const std::vector<TCustomDiagramBlock*> elements = ScreenListElements(screen, type);
  // A type without elements writes nothing, not even the empty line, so no array of size zero is
  // declared.
  if (elements.empty()) return;
  const S q3 = CodeMemoryQualifier(olBasic);
  // The 8 added to the record width is the length of "Ptr[", three digits and "]". Three elements
  // of a record TFoo give "TFooPtr[003]", which is 4 + 8 = 12 characters.
  const S head = "const " + PadRight(screen->Name + "_" + ObjTypeArrayName(type), int(nameWidth)) + " as " +
                 PadRight(ObjTypeRecordName(type) + "Ptr[" + ZeroPad(int64_t(elements.size()), 3) + "]",
                          int(recordWidth) + 8);
  if (form == 0) {
    lines.push_back(head + " " + q3 + " forward");
  } else if (form == 1) {
    lines.push_back(head + " " + q3 + " external ");
  } else {
    lines.emplace_back();
    lines.push_back(head + " = (");
    for (size_t i = 0; i < elements.size(); ++i) {
      // The last element takes a blank where the others take a comma, so the list closes properly
      // and each element text keeps the same length before padding.
      S element = "@" + elements[i]->Name + (i + 1 < elements.size() ? "," : " ");
      lines.push_back("  " + PadRight(element, 22));
    }
    lines.push_back(") " + q3);
  }
}

// Declares a record for each of the owner's four events that has an action. A constant record
// outside the side file is written with its values; otherwise just the declaration line appears.
// The two widths are both input and output: they grow with each record and never shrink, and the
// caller may use them to align the owner's own line afterwards.
void TCodeGeneratorFT800_Basic::AddEventDeclarations(TStringList& lines, TPersistent* owner, const S& ownerName,
                                                     bool constant, bool screen, size_t& nameWidth,
                                                     size_t& typeWidth, bool external) {
  const S d = constant ? "const" : "dim  ";
  const S type = constant ? "TCEvent" : "TEvent";
  const S x = external ? " external" : "";
  for (int i = 0; i < 4; ++i) {
    // For a screen, the position i in the event name table differs from the index HasEventAction
    // expects, so it is mapped first. An object's events use i directly.
    const int index = screen ? kScreenEventIndexes[i] : i;
    if (!qb::diagram::HasEventAction(owner, index, screen)) continue;
    const S eventName = S("On") + (screen ? kScreenEvents[i] : kObjectEvents[i]);
    const TEventData e = screen ? ScreenEvent(*owner, screen ? kScreenEvents[i] : "") : ObjectEvent(*owner, i);
    const S name = ownerName + "_" + eventName;
    // Widening happens inside the loop, so a line already written keeps its narrower column. With
    // a start width of 4, a record named Main_OnUp raises it to 9, and the lines after it are
    // padded to at least 9.
    nameWidth = std::max(nameWidth, name.size());
    typeWidth = std::max(typeWidth, type.size());
    if (constant && !external) {
      lines.push_back(d + " " + name + " as" + " " + PadRight(type, int(typeWidth)) + " = " + "(");
      AddEventInitializer(lines, name, true, e.Volume, e.Pitch, e.Tone, e.Sound, e.Handler);
      lines.push_back(")");
    } else {
      // The 4 added to the name width is the length of " as ", which is padded together with the
      // name.
      lines.push_back(d + " " + PadRight(name + " as ", int(nameWidth) + 4) + " " +
                      PadRight(type, int(typeWidth) + 1) + x);
    }
  }
}

// Writes the screen's event records and then the screen record itself. Whether the screen is
// static decides the keyword, the record type and whether the values are written here; a RAM
// screen is just declared.
void TCodeGeneratorFT800_Basic::AddScreenDeclaration(TStringList& lines, TatDiagram* screen, bool external) {
  const bool constant = ScreenIsStatic(screen);
  const S d = constant ? "const" : "dim  ";
  const S type = constant ? "TCScreen" : "TScreen";
  const S name = screen->Name;
  size_t nameWidth = name.size(), typeWidth = type.size();
  // This call must come before the head is built, because it widens nameWidth and typeWidth. An
  // event record Main_OnUp turns the name column of screen Main from 4 into 9 characters.
  AddEventDeclarations(lines, screen, name, constant, true, nameWidth, typeWidth, external);
  const S head = d + " " + PadRight(name + " as ", int(nameWidth) + 4) + " " + PadRight(type, int(typeWidth));
  if (constant && !external) {
    lines.push_back(head + " = " + "(");
    AddScreenRecordInitializer(lines, screen, true);
    lines.push_back(")");
  } else {
    lines.push_back(head + (external ? " external" : ""));
  }
  lines.emplace_back();
}

// Writes what belongs to one object in a fixed order: caption arrays, event records, then the
// object record. Constant or RAM is decided per object by IsStaticControl, not taken from the
// screen. The type set parameter is unnamed because the body has no use for it; objectIndex is the
// drawing order handed on to the initialiser.
void TCodeGeneratorFT800_Basic::AddObjectDeclaration(TStringList& lines, TCustomDiagramBlock* object, bool external,
                                                     const TObjTypeSet&, int objectIndex, TatDiagram* screen) {
  const int type = ObjTypeOfControl(object);
  const S className(ObjTypeClass(type));
  const S n = object->Name;
  const bool constant = IsStaticControl(object);
  const S q3 = CodeMemoryQualifier(olBasic);
  const S x = external ? " external" : "";
  auto* text = query<IOvTextProperty>(object);
  auto* toggle = query<IOvToggleProperty>(object);
  // Number objects offer the text interface too, but they get no caption array.
  const bool hasCaption = text != nullptr && className != "TDgrEveNumber";
  const bool isToggle = className == "TDgrEveToggle";
  size_t m = 0;
  if (hasCaption) {
    const S caption = text->GetCaption();
    // An empty caption still counts as one character, so its array has room for one character and
    // the terminator.
    size_t k = caption.empty() ? 1 : caption.size();
    if (className == "TDgrProgressBar") {
      auto* progress = query<IOvProgressProperty>(object);
      // A progress bar is measured by the digits of its largest position, at least 4, and not by
      // its caption. A maximum of 100 gives 4, a maximum of 100000 gives 6.
      k = std::max<size_t>(4, std::to_string(progress != nullptr ? progress->GetMaxPos() : 0).size());
    }
    // A maximum length above zero set on the object wins. With zero or a negative value, a toggle
    // takes the longer of its two state captions and other objects take k.
    m = size_t(std::max(0, text->GetMaxLength()));
    if (m == 0)
      m = isToggle && toggle != nullptr
              ? std::max(toggle->GetStateOffCaption().size(), toggle->GetStateOnCaption().size())
              : k;
  }
  const S d = constant ? "const " : "dim   ";
  const S z = constant ? q3 + " " : "";
  lines.emplace_back();
  if (hasCaption) {
    auto captionLine = [&](const S& suffix, const S& value, size_t length) {
      // The extra element holds the terminating zero: a length of 10 declares char[11].
      const S head = d + n + suffix + " as char" + "[" + std::to_string(length + 1) + "]";
      if (constant && !external)
        lines.push_back(head + " = " + QuoteStringLiteral(olBasic, value) + " " + q3);
      else
        lines.push_back(head + " " + z + x);
    };
    if (isToggle) {
      const S off = toggle != nullptr ? toggle->GetStateOffCaption() : S();
      const S on = toggle != nullptr ? toggle->GetStateOnCaption() : S();
      // Each state caption gets an array of its own length. For a toggle, m serves just the type
      // column further down.
      captionLine("_StateOFF_Caption", off, off.size());
      captionLine("_StateON_Caption", on, on.size());
    } else {
      captionLine("_Caption", text->GetCaption(), m);
    }
  }
  if (query<IOvEventsProperty>(object) != nullptr) {
    // Start widths for the event columns: 17 is the length of "_StateOFF_Caption", the longer of
    // the two toggle suffixes, and 8 the length of "_Caption". The type column starts at the
    // length of "string[m]", which is 10 characters for m = 10.
    size_t nameWidth = hasCaption ? (isToggle ? 17 : 8) : 0;
    size_t typeWidth = hasCaption ? ("string[" + std::to_string(m) + "]").size() : 0;
    AddEventDeclarations(lines, object, n, constant, false, nameWidth, typeWidth, external);
  }
  const S record = ObjTypeRecordName(type);
  if (constant && !external) {
    lines.push_back("const " + n + " as " + record + " " + " = " + "(");
    AddObjectInitializer(lines, screen->Name, true, objectIndex, *object);
    lines.push_back(")");
  } else {
    lines.push_back("dim " + n + " as " + record + x);
  }
}

// Called twice by GenerateObjects, once for the module and once with `external` for the side file.
// For each screen it writes the forward lists, the screen, its objects and the list definitions.
// That order matters: the objects have to be declared before the lists that take their addresses,
// while a constant screen's record stands before both.
void TCodeGeneratorFT800_Basic::AddObjectsDeclarations(TStringList& lines, bool external) {
  const TScreenList* screens = Screens();
  if (screens != nullptr)
    for (TatDiagram* screen : *screens) {
      if (screen == nullptr) continue;
      const TObjTypeSet types = ScreenObjectTypes(screen);
      const size_t recordWidth = size_t(MaxRecordNameLength(types));
      const size_t nameWidth = screen->Name.size() + 1 + size_t(MaxArrayNameLength(types));
      // Type 0 is not looked at, so a screen holding nothing but group blocks or untyped controls
      // gets neither forward lists nor the closing empty line.
      bool any = false;
      for (int t = 1; t < 48; ++t) any = any || types.Has(t);
      // A static screen's record is written with its values ahead of the list definitions, so the
      // lists it refers to need a forward declaration. A RAM screen has no values at this point
      // and needs none.
      if (!external && ScreenIsStatic(screen) && any) {
        lines.emplace_back();
        for (int t = 1; t < 48; ++t)
          if (types.Has(t)) AddObjectArrayDeclaration(lines, screen, t, 0, nameWidth, recordWidth);
      }
      AddScreenDeclaration(lines, screen, external);
      // The object's drawing order: its place among the screen's objects
      // that ObjectsCount counts (blocks without an object type take
      // none), as InitObjects gives it.
      const std::vector<int32_t> orders = DrawingOrders(screen);
      // The index i also selects the drawing order, so it has to count the controls that are
      // skipped as well. Looping over a filtered list would give objects the order of a neighbour.
      for (size_t i = 0; i < screen->ControlCount(); ++i) {
        TCustomDiagramBlock* control = screen->Controls(i);
        if (IsGroupBlockByName(control)) continue;
        if (control->StateMarker != 1111 && ObjTypeOfControl(control) != 0)
          AddObjectDeclaration(lines, control, external, types, orders[i], screen);
      }
      // The definitions come after the screen's objects because their elements are the addresses
      // of those objects. In the side file the same loop writes external declarations.
      for (int t = 1; t < 48; ++t)
        if (types.Has(t)) AddObjectArrayDeclaration(lines, screen, t, external ? 1 : 2, nameWidth, recordWidth);
      if (any) lines.emplace_back();
    }
  if (external) {
    lines.emplace_back();
    // Static and RAM screens have different record types, so with static screens the current
    // screen is a TOvScreen that the chosen screen is copied into, next to its ID. With RAM
    // screens alone a pointer is enough. AddScreenDeclarations makes the same choice, and the two
    // must stay in step.
    if (HasStaticScreens()) {
      lines.push_back("dim CurrentOvScreen as TOvScreen external ");
      lines.push_back("dim CurrentScreenID as word external ");
    } else {
      lines.push_back("dim CurrentScreen as TScreenPtr  external ");
    }
    lines.emplace_back();
  }
}

// Writes the addresses of either the static or the RAM screens, in project order. The generated
// code indexes these arrays by screen ID, as AddScreenCopyStatements shows, so the order here has
// to agree with the numbers ScreenID gives.
void TCodeGeneratorFT800_Basic::AddScreenArrayElements(TStringList& lines, bool constant) {
  const TScreenList* screens = Screens();
  if (screens == nullptr) return;
  std::vector<TatDiagram*> kind;
  for (TatDiagram* s : *screens)
    if (s != nullptr && ScreenIsStatic(s) == constant) kind.push_back(s);
  size_t longest = 0;
  for (TatDiagram* s : kind) longest = std::max(longest, s->Name.size());
  // One column is added for the comma, and the width is at least 16. A longest name of 20 gives
  // 21; a longest name of 6 gives 16.
  const int width = int(std::max<size_t>(longest + 1, 16));
  for (size_t i = 0; i < kind.size(); ++i) {
    const S name = kind[i]->Name;
    lines.push_back("  @" + PadRight(name + (i + 1 < kind.size() ? "," : " "), width) + "' " + name +
                    "ScreenID = " + std::to_string(ScreenID(kind[i])));
  }
}

// Writes the driver's screen IDs, screen tables, current-screen variables and routine
// declarations, or their external counterparts. The external form leaves out values and elements
// but goes through the same conditions, so both describe the same set of names.
void TCodeGeneratorFT800_Basic::AddScreenDeclarations(TStringList& lines, bool external) {
  const S x = external ? " external" : "";
  const S q3 = CodeMemoryQualifier(olBasic);
  const TScreenList* screens = Screens();
  if (HasStaticScreens()) {
    size_t iw = 0;
    for (TatDiagram* s : *screens)
      if (s != nullptr) iw = std::max(iw, (s->Name + "ScreenID").size());
    for (TatDiagram* s : *screens) {
      if (s == nullptr) continue;
      const S head = "const " + PadRight(s->Name + "ScreenID", int(iw));
      lines.push_back(external ? head + " as word external" : head + " as word = " + std::to_string(ScreenID(s)));
    }
    // The table of RAM screens is needed just when static screens exist too, since then screens
    // are addressed by ID. A design of RAM screens alone passes pointers.
    if (HasDynamicScreens()) {
      lines.emplace_back();
      const S count = std::to_string(DynamicScreenCount());
      if (external) {
        lines.push_back("const DScreens as TScreenPtr[" + count + "] " + q3 + " external");
      } else {
        lines.push_back("const DScreens as TScreenPtr[" + count + "] = (");
        AddScreenArrayElements(lines, false);
        lines.push_back(") " + q3);
      }
    }
    lines.emplace_back();
    const S count = std::to_string(StaticScreenCount());
    if (external) {
      lines.push_back("const CScreens as TCScreenPtr[" + count + "] " + q3 + " external");
    } else {
      lines.push_back("const CScreens as  TCScreenPtr[" + count + "] " + "= (");
      AddScreenArrayElements(lines, true);
      lines.push_back(") " + q3);
    }
    lines.emplace_back();
    lines.push_back("dim CurrentOvScreen as TOvScreen" + x);
    lines.push_back("dim CurrentScreenID as word" + x);
  } else {
    lines.push_back("dim CurrentScreen as TScreenPtr" + x);
  }
  lines.push_back("dim TouchS as TTouchStat" + x);
  // The table is sized by the whole screen list, so static and RAM screens both have an entry.
  if (UsesEveAnimationTypes())
    lines.push_back("dim ScreensEveAnimationTable as TBytePtr[" +
                    std::to_string(screens != nullptr ? screens->size() : 0) + "]" + x);
  lines.emplace_back();
  lines.push_back("' Routine declarations");
  // Routines take a screen pointer when the design has RAM screens and no static ones. A mix of
  // both kinds uses the word ID, because one pointer type could not stand for both records.
  const bool pointerForm = HasDynamicScreens() && !HasStaticScreens();
  lines.push_back(pointerForm ? "sub procedure DrawScreenO(dim aScreen as TScreenPtr, dim aOptions as byte)" + x
                              : "sub procedure DrawScreenO(dim aScreenID as word, dim aOptions as byte)" + x);
  lines.push_back(pointerForm ? "sub procedure DrawScreen(dim aScreen as TScreenPtr)" + x
                              : "sub procedure DrawScreen(dim aScreenID as word)" + x);
  if (UsesEveAnimationTypes()) {
    lines.push_back(pointerForm ? "sub procedure DisableEveAnimation(dim AScreen as ^TScreen)" + x
                                : "sub procedure DisableEveAnimation(dim aScreenID as word)" + x);
    lines.push_back(pointerForm
                        ? "sub procedure EnableEveAnimation(dim AScreen as ^TScreen, dim AEveAnimation as TBytePtr)" + x
                        : "sub procedure EnableEveAnimation(dim aScreenID as word, dim AEveAnimation as TBytePtr)" + x);
    if (UsedTypes.Has(36))
      lines.push_back("sub procedure GetEveSketchBmpCfg(dim AEveSketch as ^TEveSketch, dim xPos, yPos as ^integer, "
                      "dim bmpCfg as ^T" +
                      FTChipName + "BmpConfig)" + x);
  }
  for (int t = 1; t <= kMaxObjType; ++t) {
    // Polygons and audio objects have no drawing routine to declare.
    if (!UsedTypes.Has(t) || !HasDrawRoutine(t)) continue;
    const S sn = ObjTypeShortName(t), rt = ObjTypeRecordName(t);
    // The drawing routine of type 34 returns a byte, so it is declared as a function; the others
    // are procedures.
    if (t == 34)
      lines.push_back("sub function  Draw" + sn + "(dim A" + sn + " as " + rt + "Ptr) as byte" + x);
    else
      lines.push_back("sub procedure Draw" + sn + "(dim A" + sn + " as " + rt + "Ptr)" + x);
  }
  const auto* project = TGenerationContext::Project();
  if (project != nullptr && project->TouchPanelEnabled) lines.push_back("sub procedure ProcessPNRAStack()" + x);
  lines.push_back("sub procedure InitPNRAStack()" + x);
  lines.push_back("' ~Routine declarations");
}

// Writes the field-by-field copy of the chosen screen into CurrentOvScreen. The lines are indented
// for a place inside a block of a routine that has aScreenID. The copied list fields follow the
// types used by that kind of screen, so static and RAM screens can copy different sets.
void TCodeGeneratorFT800_Basic::AddScreenCopyStatements(TStringList& lines, bool constant) {
  const S a = constant ? "CScreens" : "DScreens";
  const TObjTypeSet& set = constant ? UsedTypesStatic : UsedTypesDynamic;
  const int longest = MaxArrayNameLength(set);
  // The 5 is the length of "Count", the suffix of the longest list field, and 17 is the length of
  // "SniffObjectEvents", the longest fixed field. A longest array name of 14 gives 19.
  const int wc = std::max(longest > 0 ? longest + 5 : 0, 17);
  auto copy = [&](const S& field) {
    lines.push_back("    CurrentOvScreen." + PadRight(field, wc) + " = " + a + "[aScreenID]^." + field);
  };
  if (constant) {
    // IDs of static screens carry the top bit, and the xor removes it to leave the index into
    // CScreens: 0x8002 becomes 2. It must stand before the copies, which index with the result,
    // and must run once, since a second xor would set the bit again.
    lines.push_back("    aScreenID = aScreenID xor 0x8000");
    lines.emplace_back();
  }
  // This field is not copied but written as a literal, so that later code can tell which kind of
  // screen the copy came from.
  lines.push_back("    CurrentOvScreen." + PadRight("Static_", wc) + " =" + (constant ? " 1" : " 0"));
  for (const char* f : {"Color", "Width", "Height", "ObjectsCount"}) copy(f);
  lines.emplace_back();
  for (int t = 1; t < 48; ++t) {
    if (!set.Has(t) || ObjTypeArrayName(t).empty()) continue;
    copy(ObjTypeArrayName(t));
    copy(ObjTypeArrayName(t) + "Count");
  }
  copy("DynResStart");
  copy("Active");
  if (UsesEveAnimationTypes()) copy("EveAnimation");
  for (const char* f : {"SniffObjectEvents", "OnUp", "OnDown", "OnTagChange", "OnPress"}) copy(f);
}

// Declares one record pointer per type, plus the byte pointers for walking the object lists. Types
// 17, 18, 24 and 34 get no record pointer here, and type 35 gets one on request.
void TCodeGeneratorFT800_Basic::AddObjectPointerDeclarations(TStringList& lines, const TObjTypeSet& types,
                                                             bool withScreenSaver) {
  const int shw = MaxShortNameLength(types);
  const S q3 = CodeMemoryQualifier(olBasic);
  for (int t = 1; t < 48; ++t) {
    if (!types.Has(t) || ObjTypeShortName(t).empty()) continue;
    if (t == 17 || t == 18 || t == 24 || t == 34 || (t == 35 && !withScreenSaver)) continue;
    lines.push_back("  dim p" + PadRight(ObjTypeShortName(t), shw) + " as " + ObjTypeRecordName(t) + "Ptr");
  }
  // The object lists themselves are constant arrays for both kinds of objects, hence the first
  // qualifier. On architectures that are not 32-bit, the second qualifier separates constant
  // objects (ptrCO) from RAM objects (ptrO), and each pointer is declared if such objects exist.
  // With 32 bits ptrO alone is declared.
  if (Is32BitArchitecture()) {
    lines.push_back("  dim ptrO as ^" + q3 + " ^byte");
  } else {
    if (HasStaticObjects) lines.push_back("  dim ptrCO as ^" + q3 + " ^" + q3 + " byte");
    if (HasDynamicObjects) lines.push_back("  dim ptrO as ^" + q3 + " ^byte");
  }
}

// The names match those AddCounterAssignments fills, so both should be given the same type set. A
// byte counter holds up to 255 objects of a type.
void TCodeGeneratorFT800_Basic::AddCounterDeclarations(TStringList& lines, const TObjTypeSet& types) {
  const int shw = MaxShortNameLength(types);
  for (int t = 1; t < 48; ++t)
    if (types.Has(t) && !ObjTypeShortName(t).empty())
      lines.push_back("  dim " + PadRight("cnt" + ObjTypeShortName(t), shw + 3) + " as byte");
}

// Unlike AddObjectPointerDeclarations, these pointers carry the code-memory qualifier and point to
// list entries, so they can step through an object list.
void TCodeGeneratorFT800_Basic::AddTypedPointerDeclarations(TStringList& lines, const TObjTypeSet& types) {
  const int shw = MaxShortNameLength(types);
  const S q3 = CodeMemoryQualifier(olBasic);
  for (int t = 1; t < 48; ++t)
    if (types.Has(t) && t != 24 && !ObjTypeShortName(t).empty())
      lines.push_back("  dim " + PadRight("p" + ObjTypeShortName(t), shw + 1) + " as ^" + q3 + " ^" +
                      ObjTypeRecordName(t));
}

// The prefix is joined straight to the field name, so it must bring its own separator:
// "CurrentOvScreen." leads to "CurrentOvScreen." + array name + "Count".
void TCodeGeneratorFT800_Basic::AddCounterAssignments(TStringList& lines, const S& prefix, const TObjTypeSet& types) {
  const int shw = MaxShortNameLength(types);
  for (int t = 1; t < 48; ++t)
    if (types.Has(t) && !ObjTypeShortName(t).empty())
      lines.push_back("  cnt" + PadRight(ObjTypeShortName(t), shw) + " = " + prefix + ObjTypeArrayName(t) + "Count");
}

// Sets each pointer to the list field of its type, with the prefix used as in
// AddCounterAssignments. The column width comes from the type set passed in.
void TCodeGeneratorFT800_Basic::AddPointerAssignments(TStringList& lines, const S& prefix, const TObjTypeSet& types) {
  const int shw = MaxShortNameLength(types);
  for (int t = 1; t < 48; ++t)
    if (types.Has(t) && !ObjTypeShortName(t).empty())
      lines.push_back("  p" + PadRight(ObjTypeShortName(t), shw) + " = " + prefix + ObjTypeArrayName(t));
}

// Builds the objects module and its side file in one pass from the same routines, which differ
// just in the external flag, so the two cannot drift apart. Returns null when the checks refuse
// the design or the side file cannot be written.
std::unique_ptr<TStringList> TCodeGeneratorFT800_Basic::GenerateObjects() {
  // Screen and object names become the program's names: the generation's
  // checks refuse those that cannot be.
  if (!CheckGenerationInputs()) return nullptr;
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  TStringList side;
  m.insert(m.end(), {"module " + ProjectName + "_objects", "", "include " + ProjectName + "_types",
                     "include " + ProjectName + "_events_code", "include " + ProjectName + "_resources", "",
                     "#I " + ProjectName + "_driver" + ".inc", ""});
  AddObjectsDeclarations(m, false);
  AddObjectsDeclarations(side, true);
  AddDrawnTypesHandlerTable(m, olBasic, false);
  AddDrawnTypesHandlerTable(side, olBasic, true);
  m.insert(m.end(), {"", "implements", "", "end."});
  // The module is handed out after its side file has been written, so a caller does not receive a
  // module whose external declarations failed to reach the disk.
  if (!WriteSideFile(ObjectsSideFileName(), side)) return nullptr;
  return module;
}

// The project's own file name has priority. Without a project, or with an empty name there, the
// name is built from the project file's folder and the project name.
S TCodeGeneratorFT800_Basic::ObjectsSideFileName() const {
  const auto* project = TGenerationContext::Project();
  S fileName = project != nullptr ? project->ObjectsFileName : S();
  if (fileName.empty())
    fileName = platform::IncludeTrailingPathDelimiter(platform::ExtractFilePath(ProjectFile)) + ProjectName +
               "_objects.qbas";
  return fileName;
}

}  // namespace qb::generators::ft8xx
