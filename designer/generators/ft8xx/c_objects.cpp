// The objects header of the FT8xx C generator and the declarations it
// shares with the driver module: C has no types module, so the header
// holds the types, the constant blocks' declarations, the screens and
// objects declared "extern", the handler, caption and event lists and the
// prototypes; the driver defines what the header declares.
#include <algorithm>
#include <functional>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/tft_utils.h"
#include "designer/generators/ft8xx/c_driver_runtime.h"
#include "designer/generators/ft8xx/code_generator_ft800_c.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/ft8xx/screen_objects.h"
#include "designer/generators/ft8xx/init_values.h"
#include "designer/generators/gen_utils.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::generators::ft8xx {

using namespace qb::diagram;
using S = std::string;

namespace {

// A control that is written as an object: no group block, no placeholder.
bool IsObject(TCustomDiagramBlock* control) {
  // AddObjectsDeclarations and AddHandlerCaptionEventLists both filter with this test, so the
  // lists name the same objects that are declared. A control whose type number is 0 has no record
  // type and cannot be written.
  return !IsGroupBlockByName(control) && control->StateMarker != 1111 && ObjTypeOfControl(control) != 0;
}

// A constant block between its comment lines.
void AddCBlock(TStringList& l, std::initializer_list<S> head, const TStringList& body, const S& tail) {
  l.insert(l.end(), head.begin(), head.end());
  l.insert(l.end(), body.begin(), body.end());
  l.push_back(tail);
}

// The C constant lines of a block: definitions "const NAME = VALUE;" with
// their comments, or declarations "extern const NAME;".
TStringList ConstantLines(std::initializer_list<std::pair<const char*, const char*>> constants, bool external) {
  TStringList lines;
  for (const auto& [name, value] : constants) {
    // The names carry trailing blanks only to line up the "=" of the definitions. A declaration
    // drops them, so "PNRA_SNDACT_NONE " becomes "extern const PNRA_SNDACT_NONE;" and not a name
    // with a gap before the ";".
    S n = name;
    while (!n.empty() && n.back() == ' ') n.pop_back();
    // The value text brings its own ";" and any comment after it, so the definition adds neither.
    // The declaration leaves the value out and therefore has to supply the ";" itself.
    lines.push_back(external ? "extern const " + n + ";" : S("const ") + name + " = " + value);
  }
  return lines;
}

}  // namespace

// Answers true when there is nothing to copy (another language, no project, another controller or
// no chip name) as well as after a good copy. False comes only after the error dialog, so a caller
// need not report the failure again.
bool TCodeGeneratorFT800_C::CopyChipTypesHeader() const {
  const auto* project = TGenerationContext::Project();
  if (FContext.Language() != olC || project == nullptr || !qb::designer::IsFT8xxController() || FTChipName.empty())
    return true;
  // The name has to stay equal to the one in the #include line that GenerateObjects writes: a chip
  // name of "FT800" gives "FT800_Types.h" in both places.
  const S name = FTChipName + "_Types.h";
  const S source = platform::IdeFolder() + "Resources/" + name;
  const S target = platform::IncludeTrailingPathDelimiter(platform::ExtractFilePath(project->FileName)) + name;
  S bytes, failure;
  // The source is read whole before the target is touched, so an unreadable source leaves the
  // project's existing copy as it was.
  if (!platform::ReadFileBytes(source, bytes))
    failure = "The IDE's copy " + source + " cannot be read.";
  else if (!platform::WriteFileReplacing(target, bytes))
    failure = "The file " + target + " cannot be written.";
  if (failure.empty()) return true;
  FContext.Dialogs().ShowError("The chip types header " + name + " was not copied into the project folder",
                               failure + " The C modules include it and do not build without it.", "");
  return false;
}

// One list of blocks serves both forms: the declarations of the header (external) and the
// definitions of the driver. A block added here appears in both in the same place, which keeps a
// declared constant from lacking its definition.
void TCodeGeneratorFT800_C::AddConstantBlocks(TStringList& l, bool external) {
  const std::function<void()> blocks[] = {
      [&] { AddObjectTypeConstants(l, olC, external); },
      [&] { AddEventTypeConstants(l, olC, external); },
      [&] {
        AddCBlock(l, {"// Sound action constants", "// Usage: sound event action property and ProcessEvent"},
              ConstantLines({{"PNRA_SNDACT_NONE ", "0;"}, {"PNRA_SNDACT_PLAY ", "1;"}, {"PNRA_SNDACT_STOP ", "2;"}},
                            external),
              "// ~Sound action constants");
      },
      [&] {
        // The values are bits: 0x01 and 0x02 combine to 0x03, the "all" value. They share the one
        // aOptions argument of DrawScreenO with the display effects, so they must not overlap
        // those.
        AddCBlock(l, {"// Resource loading constants.", "// Usage: DrawScreenO and LoadCurrentScreenResToGRAM"},
              ConstantLines({{"PNRA_LOAD_RES_NONE   ", "0x00; // do not load g-ram resources"},
                             {"PNRA_LOAD_RES_STATIC ", "0x01; // load g-ram resources for static objects"},
                             {"PNRA_LOAD_RES_DYNAMIC", "0x02; // load g-ram resources for dynamic objects"},
                             {"PNRA_LOAD_RES_ALL    ", "0x03; // load g-ram resources for all objects"}},
                            external),
              "// ~Resource loading constants");
      },
      [&] {
        // The effects start at 0x04, above the two loading bits. Fading while loading only the
        // static resources is thus 0x04 + 0x01 = 0x05 in a single char.
        AddCBlock(l, {"// Display effect constants", "// Usage: DrawScreenO"},
              ConstantLines(
                  {{"PNRA_DISPLAY_EFF_NONE       ", "0x00; // no effect when switching between screens"},
                   {"PNRA_DISPLAY_EFF_LIGHTS_FADE",
                    "0x04; // backlight: fade out before, fade in after drawing new screen"},
                   {"PNRA_DISPLAY_EFF_LIGHTS_OFF ",
                    "0x08; // backlight: turn off before, turn on after drawing new screen"}},
                  external),
              "// ~Display effect constants");
      },
      [&] { AddStackFlagConstants(l, olC, external); },
      [&] { AddDrawnTypesHandlerTable(l, olC, external); },
      [&] {
        // Without animation types this block writes nothing, but the loop below still adds its
        // empty line.
        if (UsesEveAnimationTypes()) AddAnimationTable(l, olC, external);
      },
      [&] { external ? AddCConfigurationDeclarations(*this, l) : AddCConfigurationRecords(*this, l); }};
  for (const auto& block : blocks) {
    block();
    l.emplace_back();
  }
}

// With external set it writes "extern" lines for the header; otherwise the definitions for the
// driver. Constant records get their initialiser here, while those in RAM are defined bare and
// filled at run time by InitObjects. A constant record's initialiser names events, captions and
// arrays that are written further down, so the definitions depend on the header's declarations
// coming before them.
void TCodeGeneratorFT800_C::AddObjectsDeclarations(TStringList& l, bool external) {
  const S qualifier = CodeMemoryQualifier(olC);
  const S x = external ? "extern " : "";
  // Writes the event records of one screen or object. An event without an action gets no record,
  // so nothing else may refer to its name.
  auto events = [&](TPersistent* owner, const S& ownerName, bool constant, bool screen, int width) {
    const S type = constant ? "TCEvent" : "TEvent";
    for (int i = 0; i < 4; ++i) {
      // Screens and objects number their events differently: an object's event index is i itself,
      // a screen's is looked up in kScreenEventIndexes. The name tables are indexed by i in both
      // cases.
      const int index = screen ? kScreenEventIndexes[i] : i;
      if (!qb::diagram::HasEventAction(owner, index, screen)) continue;
      const S name = ownerName + "_On" + (screen ? kScreenEvents[i] : kObjectEvents[i]);
      if (constant && !external) {
        const TEventData e = screen ? ScreenEvent(*owner, kScreenEvents[i]) : ObjectEvent(*owner, i);
        l.push_back("TCEvent " + name + " = {");
        AddEventInitializer(l, name, true, e.Volume, e.Pitch, e.Tone, e.Sound, e.Handler);
        l.push_back("};");
      } else {
        l.push_back(x + PadRight(type, width) + " " + name + ";");
      }
    }
  };
  const TScreenList* screens = Screens();
  if (screens != nullptr)
    for (TatDiagram* screen : *screens) {
      if (screen == nullptr) continue;
      const TObjTypeSet types = ScreenObjectTypes(screen);
      // The width of the type column for this screen's objects, taken from the longest record name
      // among the types it uses, so that the object names line up.
      const int w = MaxRecordNameLength(types);
      const bool constantScreen = ScreenIsStatic(screen);
      // The screen record and its events.
      l.emplace_back();
      if (external) {
        l.push_back(S("extern ") + (constantScreen ? "TCScreen " : "TScreen ") + screen->Name + ";");
      } else if (constantScreen) {
        l.push_back("TCScreen " + screen->Name + " = {");
        AddScreenRecordInitializer(l, screen, true);
        l.push_back("};");
      } else {
        l.push_back("TScreen " + screen->Name + ";");
      }
      // The widths are the lengths of "TCScreen" (8) and "TScreen" (7). "TCEvent" and "TEvent" are
      // one character shorter and get one blank more, which puts the event names under the
      // screen's name.
      events(screen, screen->Name, constantScreen, true, constantScreen ? 8 : 7);
      l.emplace_back();
      // The objects: record, event records, caption arrays.
      const std::vector<int32_t> orders = DrawingOrders(screen);
      // The drawing orders are indexed by the control's position on the screen, counting the
      // controls skipped below. The index i must therefore not be replaced by a count of the
      // objects written.
      for (size_t i = 0; i < screen->ControlCount(); ++i) {
        TCustomDiagramBlock* control = screen->Controls(i);
        if (!IsObject(control)) continue;
        const int type = ObjTypeOfControl(control);
        const S record = ObjTypeRecordName(type), n = control->Name;
        // Asked of the control itself, not derived from constantScreen, because the record, its
        // events and its captions follow the control's own storage.
        const bool constant = IsStaticControl(control);
        if (constant && !external) {
          l.push_back(PadRight(record, w) + " " + n + " = {");
          AddObjectInitializer(l, screen->Name, true, orders[i], *control);
          l.push_back("};");
        } else {
          l.push_back(x + PadRight(record, w) + " " + n + ";");
        }
        if (query<IOvEventsProperty>(control) != nullptr) events(control, n, constant, false, w);
        auto* text = query<IOvTextProperty>(control);
        const S className(ObjTypeClass(type));
        // The external form stops here, as caption declarations are left to
        // AddHandlerCaptionEventLists. An EVE number offers the text property but gets no caption
        // array, and that list makes the same exception.
        if (external || text == nullptr || className == "TDgrEveNumber") continue;
        const S q = PadRight((constant ? qualifier + " " : S()) + "char", w) + " ";
        // The array is one longer than the length asked for, to hold the terminating zero: the
        // caption "OK" with length 2 gives "[3]". A length above the text's own reserves room for
        // longer texts at run time.
        auto caption = [&](const S& suffix, const S& value, size_t length) {
          l.push_back(q + n + suffix + "[" + std::to_string(length + 1) + "] = " + QuoteStringLiteral(olC, value) + ";");
        };
        // A toggle has two texts in place of one caption, each sized by its own text; the maximum
        // length is not applied to them. A missing toggle property gives empty texts and arrays of
        // one char.
        if (className == "TDgrEveToggle") {
          auto* toggle = query<IOvToggleProperty>(control);
          const S off = toggle != nullptr ? toggle->GetStateOffCaption() : S();
          const S on = toggle != nullptr ? toggle->GetStateOnCaption() : S();
          caption("_StateOFF_Caption", off, off.size());
          caption("_StateON_Caption", on, on.size());
        } else {
          // The caption as it stands: a "%" of a progress bar's percentage
          // is plain text in a C string (an escape before it would be
          // written as a second character by the C quoting).
          const S value = text->GetCaption();
          size_t length = value.size();
          if (className == "TDgrProgressBar") {
            auto* progress = query<IOvProgressProperty>(control);
            // A progress bar's text changes with its position, so the array is sized by the
            // largest position and not by the present caption. A maximum of 100 has 3 digits, but
            // the lower bound of 4 makes room for "100%" and gives "[5]"; a maximum of 10000 gives
            // "[6]".
            length = std::max<size_t>(4, std::to_string(progress != nullptr ? progress->GetMaxPos() : 0).size());
          }
          // A maximum length set in the design overrides the lengths worked out above, the
          // progress bar's included. Zero or less means that none is set.
          if (text->GetMaxLength() > 0) length = size_t(text->GetMaxLength());
          caption("_Caption", value, length);
        }
      }
      // The screen's object arrays.
      l.emplace_back();
      for (int t = 1; t < 48; ++t) {
        if (!types.Has(t)) continue;
        const std::vector<TCustomDiagramBlock*> elements = ScreenListElements(screen, t);
        // A type can be used on the screen and still have no list elements. No array is written
        // then, since standard C has no arrays of size zero.
        if (elements.empty()) continue;
        const S record = ObjTypeRecordName(t);
        // The qualifier stands after the "*", so it applies to the pointers held in the array and
        // not to the objects they point to; those may well be in RAM. Header and driver build the
        // same text apart from padding, which keeps the two declarations compatible.
        const S head = (external ? PadRight(record, w) : record) + " *" + qualifier + " " + screen->Name + "_" +
                       ObjTypeArrayName(t) + "[" + std::to_string(elements.size()) + "]";
        if (external) {
          l.push_back(x + head + ";");
          continue;
        }
        l.push_back(head + " = {");
        // The last element gets a blank where the others have a comma, so the column keeps its
        // width.
        for (size_t k = 0; k < elements.size(); ++k)
          l.push_back("  " + PadRight("&" + elements[k]->Name + (k + 1 < elements.size() ? "," : " "), 22));
        l.insert(l.end(), {"};", ""});
      }
    }
  // With static screens the current screen is kept as a TOvScreen record and an ID; with dynamic
  // screens only, a TScreen pointer is enough. AddPrototypes chooses between ID and pointer
  // parameters along the same line.
  if (external) {
    l.emplace_back();
    if (HasStaticScreens())
      l.insert(l.end(), {"extern TOvScreen    CurrentOvScreen;", "extern unsigned int CurrentScreenID;"});
    else
      l.push_back("extern TScreen *CurrentScreen;");
    l.emplace_back();
  }
}

// The event descriptors are collected during the walk that writes the captions and are appended
// after it, so one pass over the screens yields two separate lists. They repeat events that
// AddObjectsDeclarations has already declared, which C accepts as long as both declarations give
// the same type.
void TCodeGeneratorFT800_C::AddHandlerCaptionEventLists(TStringList& l) {
  l.insert(l.end(), {"/////////////////////////", "// User Event Handlers"});
  if (const TStringList* names = UsedHandlerNames())
    for (const S& name : *names) l.push_back("void " + name + "();");
  l.insert(l.end(), {"/////////////////////////", "", "/////////////////////////////////", "// Captions"});
  const S codeChar = FarArchitecture() ? "extern const code far char " : "extern const code char ";
  TStringList descriptors;
  // Descriptors of constant owners name the type their records are
  // defined with (TCEvent); a TEvent declaration would conflict with it.
  auto collect = [&](TPersistent* owner, const S& ownerName, bool constant, bool screen) {
    for (int i = 0; i < 4; ++i)
      if (qb::diagram::HasEventAction(owner, screen ? kScreenEventIndexes[i] : i, screen))
        descriptors.push_back(S(constant ? "extern TCEvent " : "extern TEvent ") + ownerName + "_On" +
                              (screen ? kScreenEvents[i] : kObjectEvents[i]) + ";");
  };
  if (const TScreenList* screens = Screens())
    for (TatDiagram* screen : *screens) {
      if (screen == nullptr) continue;
      for (size_t i = 0; i < screen->ControlCount(); ++i) {
        TCustomDiagramBlock* control = screen->Controls(i);
        if (!IsObject(control)) continue;
        const S n = control->Name;
        const S className(ObjTypeClass(ObjTypeOfControl(control)));
        const bool constant = IsStaticControl(control);
        if (query<IOvTextProperty>(control) != nullptr && className != "TDgrEveNumber") {
          if (constant)
            l.push_back(codeChar + n + "_Caption[];");
          else if (className == "TDgrEveToggle")
            l.insert(l.end(), {"extern char " + n + "_StateOFF_Caption[];", "extern char " + n + "_StateON_Caption[];"});
          else
            l.push_back("extern char " + n + "_Caption[];");
        }
        if (query<IOvEventsProperty>(control) != nullptr) collect(control, n, constant, false);
      }
      collect(screen, screen->Name, ScreenIsStatic(screen), true);
    }
  l.emplace_back();
  // Without events the whole descriptor section is left out, heading included, whereas the handler
  // and caption headings are written even when their lists are empty.
  if (descriptors.empty()) return;
  l.insert(l.end(), {"/////////////////////////////////", "// Event Descriptors "});
  l.insert(l.end(), descriptors.begin(), descriptors.end());
  l.insert(l.end(), {"/////////////////////////////////", ""});
}

void TCodeGeneratorFT800_C::AddPrototypes(TStringList& l) {
  // The ID form is also the choice for a design with no screens at all; the pointer form is left
  // for designs whose screens are all dynamic. TScreen, which the pointer form needs, is declared
  // by GenerateObjects only when there are dynamic screens.
  const bool idForm = HasStaticScreens() || !HasDynamicScreens();
  if (idForm)
    l.insert(l.end(), {"void DrawScreenO(unsigned int aScreenID, char aOptions);", "void DrawScreen(unsigned int aScreenID);"});
  else
    l.insert(l.end(), {"void DrawScreenO(TScreen *aScreen, char aOptions);", "void DrawScreen(TScreen *aScreen);"});
  if (UsesEveAnimationTypes()) {
    if (idForm)
      l.insert(l.end(), {"void EnableEveAnimation(unsigned long aScreenID, void * AEveAnimation);",
                         "void DisableEveAnimation(unsigned int aScreenID);"});
    else
      l.insert(l.end(), {"void DisableEveAnimation(TScreen *AScreen);",
                         "void EnableEveAnimation(TScreen *AScreen, void * AEveAnimation);"});
    // The type of the last parameter is built from the chip name: "FT800" gives "TFT800BmpConfig".
    if (UsedTypes.Has(36))
      l.push_back("void GetEveSketchBmpCfg(TEveSketch *AEveSketch, int *xPos, int *yPos, T" + FTChipName +
                  "BmpConfig *bmpCfg);");
  }
  // Polygons and audio objects have no drawing routine to declare.
  for (int t = 1; t <= kMaxObjType; ++t) {
    if (!UsedTypes.Has(t) || !HasDrawRoutine(t)) continue;
    const S sn = ObjTypeShortName(t);
    // Type 34 is the one drawing routine that returns a value, a char; the prototype has to agree
    // with the routine that AddCDriverRoutines writes.
    l.push_back(S(t == 34 ? "char Draw" : "void Draw") + sn + "(" + ObjTypeRecordName(t) + " *A" + sn + ");");
  }
  l.insert(l.end(), {"void ProcessPNRAStack();", "void InitPNRAStack();"});
}

// Writes the header in the order C needs: typedef names, the shared types, the screen structures,
// then the variables and prototypes that use them. Without a project the answer is an empty list,
// not a null pointer.
std::unique_ptr<TStringList> TCodeGeneratorFT800_C::GenerateObjects() {
  auto lines = std::make_unique<TStringList>();
  if (TGenerationContext::Project() == nullptr) return lines;
  // A header that cannot be copied has been reported; the modules are
  // written all the same.
  CopyChipTypesHeader();
  TStringList& m = *lines;
  const S guard = platform::UpperCase(ProjectName + "_objects");
  m.insert(m.end(), {"#ifndef " + guard, "#define " + guard, "", "#include \"" + FTChipName + "_Types.h\"", ""});
  if (UsesCaptionObjectTypes())
    m.insert(m.end(),
             {"typedef enum {taNone, taLeft, taCenter, taRight, taCenterX, taCenterY, taRightX} TTextAlign;", ""});
  // The typedefs come before their structures are complete, so the shared types can already refer
  // to screens by pointer. The memory qualifier is part of TCScreen, so a variable of that type
  // needs none of its own.
  if (HasStaticScreens()) m.push_back("typedef " + CodeMemoryQualifier(olC) + " struct CScreen TCScreen;");
  if (HasDynamicScreens()) m.push_back("typedef struct Screen TScreen;");
  if (HasStaticScreens()) m.push_back("typedef struct OvScreen TOvScreen;");
  m.emplace_back();
  AddSharedTypes(m);
  if (HasStaticScreens()) {
    m.push_back("struct CScreen {");
    AddScreenRecordFields(m, UsedTypesStatic, false, true);
    m.insert(m.end(), {"};", ""});
  }
  if (HasDynamicScreens()) {
    m.push_back("struct Screen {");
    AddScreenRecordFields(m, UsedTypesDynamic, false, false);
    m.insert(m.end(), {"};", ""});
  }
  // The record of the current screen may stand for a screen of either kind, so its fields cover
  // the types used by both. The two structures above hold only the types of their own kind.
  if (HasStaticScreens()) {
    m.push_back("struct OvScreen {");
    AddScreenRecordFields(m, UsedTypes, true, false);
    m.insert(m.end(), {"};", ""});
  }
  m.emplace_back();
  AddConstantBlocks(m, true);
  m.push_back("extern TTouchStat TouchS;");
  if (HasStaticScreens()) {
    // Dynamic screens get an ID here too, because with static screens present DrawScreen takes an
    // ID for both kinds.
    for (TatDiagram* s : *Screens())
      if (s != nullptr) m.push_back("extern const " + s->Name + "ScreenID;");
    m.emplace_back();
    const S code = FarArchitecture() ? "*const code far " : "*const code ";
    // DScreens is declared only when it would have elements. CScreens needs no such test, as this
    // branch is entered only with static screens.
    if (HasDynamicScreens()) m.push_back("extern TScreen  " + code + "DScreens[" + std::to_string(DynamicScreenCount()) + "];");
    m.push_back("extern TCScreen " + code + "CScreens[" + std::to_string(StaticScreenCount()) + "];");
  }
  // These three come last because they use the record types, and the prototypes also the screen
  // types, declared above.
  AddObjectsDeclarations(m, true);
  AddHandlerCaptionEventLists(m);
  AddPrototypes(m);
  m.insert(m.end(), {"", "#endif"});
  return lines;
}

}  // namespace qb::generators::ft8xx
