/*
 * Assembles the objects, resources, events and main modules of a generated display project as
 * lists of source lines, in BASIC, Pascal or C by the context's language. The generator class is a
 * thin front: a typical Generate call makes the generator the context's current one, tests the
 * inputs and hands over to a free Build function, which fetches the generator back from the
 * context, so MakeCurrent has to come first. Refused inputs, or a failed backup of the user's
 * events text, give a null module. The events builder also reads its own earlier output: it cuts
 * the user's lines out between marker comments, so the markers written now are the ones searched
 * for next time. The functions at the end read events text back to find handler names and the
 * closing line.
 */
#include "designer/generators/code_generator_basic.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/board_connections.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/object_declarations.h"
#include "designer/generators/object_initializers.h"
#include "designer/generators/record_types.h"
#include "designer/generators/screen_records.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

bool IsBlank(const std::string& line) { return platform::Trim(line).empty(); }

// An empty list, or a start index past the end, counts as blank, so a project without earlier
// events text is treated like one whose text holds only empty lines.
bool AllBlank(const TStringList& lines, size_t from) {
  for (size_t i = from; i < lines.size(); ++i)
    if (!IsBlank(lines[i])) return false;
  return true;
}

// Matches a part of a line, not the whole line, so a marker is still found when the user has
// indented it or written something after it. The index is signed because -1 stands for "not
// found".
long FirstLineHolding(const TStringList& lines, const std::string& part, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(part) != std::string::npos) return long(i);
  return -1;
}

// Whether the previous events text holds lines that this generation
// cannot carry over: without the user-code start marker neither the user's
// code nor the handler bodies are kept. With the marker everything is kept
// (a handler section that is replaced by skeletons holds blank lines only).
bool DropsPreviousText(const TStringList& previous, uint8_t language) {
  // The blank test comes first: a first generation, which has nothing to lose, must not ask for a
  // backup just because the marker is missing.
  return !AllBlank(previous, 0) && LacksUserCodeMarker(previous, language);
}

}  // namespace

// ---- the generator ------------------------------------------------------------------------

TCodeGenerator_B::TCodeGenerator_B(TGenerationContext& context) : TCodeGeneratorBase(context) {}

bool TCodeGenerator_B::CheckBoardConnections() const { return CheckDisplayConnections(*this); }

// The verdict is kept in FInputsState: 0 not yet tested, 1 accepted, 2 refused. Several modules
// are generated one after another from one generator, and the stored verdict keeps the same error
// dialogs from appearing again for each of them. The method never returns the state to 0, so
// inputs corrected later are not tested again through it.
bool TCodeGenerator_B::InputsAccepted() {
  if (FInputsState == 0) {
    bool accepted = CheckGenerationInputs();
    // Tested only when the general checks have passed. The project name becomes part of module
    // names such as name + "_objects", so a name like "2panel" or "my panel" would give a module
    // head the BASIC compiler cannot read.
    if (accepted && !IsBasicIdentifier(ProjectName)) {
      FContext.Dialogs().ShowError(
          "Code generation",
          "The project \"" + platform::ExtractFileName(ProjectFile) + "\" gives the generated modules the name \"" +
              ProjectName + "\", which is no BASIC identifier (letters, digits and \"_\", not beginning with a digit). "
              "No code was generated.",
          "Save the project under a name of letters, digits and \"_\" and generate the code again.");
      accepted = false;
    }
    FInputsState = accepted ? 1 : 2;
  }
  return FInputsState == 1;
}

// Works on a copy and leaves the caller's text unchanged. The names are taken as they come, so the
// caller has to leave out handlers that already exist; HandlerRoutineNames gives the ones present
// in a text.
std::unique_ptr<TStringList> TCodeGenerator_B::AddMissingHandlers(const TStringList& eventsText,
                                                                  const TStringList& names) {
  auto text = std::make_unique<TStringList>(eventsText);
  const long found = FindEndDotLine(*text);
  // FindEndDotLine gives -1 only for an empty list; inserting at 0 then avoids an iterator before
  // the beginning.
  const auto at = std::ptrdiff_t(found < 0 ? 0 : found);
  // Each skeleton goes in at the same index, in front of the closing line, and pushes the earlier
  // ones down. The names A, B therefore come out as B, A.
  for (const std::string& name : names)
    text->insert(text->begin() + at, {"", "sub procedure " + name + "()", "", "end sub"});
  return text;
}

std::unique_ptr<TStringList> TCodeGenerator_B::GenerateObjects() {
  MakeCurrent();
  if (!InputsAccepted()) return nullptr;
  return BuildObjectsModule(FContext);
}

// The design size is worked out anew on each call, before the driver lines are appended, so that
// DesignWidth and DesignHeight follow the present start screen and board instead of an earlier
// run.
std::unique_ptr<TStringList> TCodeGenerator_B::GenerateDriver() {
  MakeCurrent();
  if (!InputsAccepted()) return nullptr;
  SetDesignSize();
  auto module = std::make_unique<TStringList>();
  AddDriverModule(*module);
  return module;
}

// The context only borrows the address of the previous text while the module is being built. The
// pointer is cleared afterwards because the caller's list may be gone by the time the context is
// used again.
std::unique_ptr<TStringList> TCodeGenerator_B::GenerateEvents(const TStringList& previousText) {
  MakeCurrent();
  if (!InputsAccepted()) return nullptr;
  FContext.PreviousEventsText = &previousText;
  auto module = BuildEventsModule(FContext);
  FContext.PreviousEventsText = nullptr;
  return module;
}

std::unique_ptr<TStringList> TCodeGenerator_B::GenerateMain() {
  MakeCurrent();
  if (!InputsAccepted()) return nullptr;
  return BuildMainModule(FContext);
}

// This generator has no separate types module; the record types are written into the objects
// module by BuildObjectsModule. Callers have to accept the null result.
std::unique_ptr<TStringList> TCodeGenerator_B::GenerateTypes() { return nullptr; }

// Writes the initializer of a single object: constant objects and objects in RAM go to different
// writers. There is no input check here, unlike in the Generate methods, so the caller answers for
// the inputs.
void TCodeGenerator_B::AddObjectInitializer(TStringList& lines, const std::string& screenName, bool constant,
                                            int objectIndex, TCustomDiagramBlock& object) {
  MakeCurrent();
  if (constant)
    AddConstObjectInitializer(FContext, lines, screenName, object, objectIndex);
  else
    AddRamObjectInitializer(FContext, lines, screenName, object, objectIndex);
}

// ---- objects module -----------------------------------------------------------------------

namespace {

// The C draw routine prototypes of types 1 to 23.
const char* const kCDrawPrototypes[] = {
    "void DrawButton(TButton *aButton);",
    "void DrawCButton(TCButton *aCButton);",
    "void DrawRoundButton(TButton_Round *Around_button);",
    "void DrawCRoundButton(TCButton_Round *ACround_button);",
    "void DrawLabel(TLabel *ALabel);",
    "void DrawCLabel(TCLabel *ALabel);",
    "void DrawImage(TImage *AImage);",
    "void DrawCImage(TCImage *AImage);",
    "void DrawCircle(TCircle *ACircle);",
    "void DrawCCircle(TCCircle *ACircle);",
    "void DrawCircleButton(TCircleButton *ACircle_button);",
    "void DrawCCircleButton(TCCircleButton *ACircle_button);",
    "void DrawBox(TBox *ABox);",
    "void DrawCBox(TCBox *ABox);",
    "void DrawRoundBox(TBox_Round *Around_box);",
    "void DrawCRoundBox(TCBox_Round *Around_box);",
    "void DrawLine(TLine *Aline);",
    "void DrawCLine(TCLine *Aline);",
    "void DrawPolygon(TPolygon *APolygon);",
    "void DrawCPolygon(TCPolygon *APolygon);",
    "void DrawCheckBox(TCheckBox *ACheckBox);",
    "void DrawRadioButton(TRadioButton *ARadioButton);",
    "void DrawProgressBar(TProgressBar *AProgressBar);",
};

// The C objects header's structures of the controller settings: the raster
// timing of the MCU-internal display controller and the calibration
// constants of the STMPE610 and TSC2006 touch controllers.
void AddCControllerStructures(const TCodeGeneratorAbstract& g, TStringList& m) {
  // Without a board neither controller can be known, so no structure is written.
  const auto* board = TGenerationContext::Board();
  if (board == nullptr) return;
  if (board->GetControllerType() == qb::designer::_ctTIVA)
    m.insert(m.end(), {"typedef struct {", "  unsigned long  config;", "  unsigned int   displayWidth;",
                       "  unsigned int   displayHeight;", "  unsigned int   horizontalFrontPorch;",
                       "  unsigned int   horizontalBackPorch;", "  unsigned int   horizontalSyncWidth;",
                       "  unsigned short verticalFrontPorch;", "  unsigned short verticalBackPorch;",
                       "  unsigned short verticalSyncWidth;", "  unsigned short biasLineCount;",
                       "} TLCDRasterTiming;", ""});
  const auto* generic = dynamic_cast<const TCodeGeneratorBase*>(&g);
  // The touch code is declared in TCodeGeneratorBase, not reached through the abstract type, hence
  // the cast. A generator of another kind gets 0, which matches neither touch controller and so
  // leaves TTPConstants out.
  const uint8_t touch = generic != nullptr ? generic->TouchControllerCode() : 0;
  if (touch == 2 || touch == 3)
    m.insert(m.end(), {"typedef struct {", "  unsigned int X_Min;", "  unsigned int X_Max;", "  unsigned int Y_Min;",
                       "  unsigned int Y_Max;", "  char         Rotate;", "} TTPConstants;", ""});
}

// The C objects header's prototypes of the driver's routines.
void AddCRoutinePrototypes(const TCodeGeneratorAbstract& g, TStringList& m) {
  // DrawScreen takes a screen record only when all the screens are dynamic. With static screens
  // alone, with both kinds, or with no screen at all it takes a number, since one parameter type
  // could not point to both TCScreen and TScreen records.
  const bool byNumber = g.HasStaticScreens() || !g.HasDynamicScreens();
  m.push_back(byNumber ? "void DrawScreen(unsigned int aScreenID);" : "void DrawScreen(TScreen *aScreen);");
  // Type numbers begin at 1 and the table at 0, so type 1 reads entry 0 and type 23 the last
  // entry, 22. A new type needs its prototype at the matching place and a higher loop limit.
  for (int t = 1; t <= 23; ++t) {
    if (!g.UsedTypes.Has(t)) continue;
    m.emplace_back(kCDrawPrototypes[t - 1]);
    if (t == qb::designer::_otProgressBar) m.emplace_back("void UpdatePBPosition(TProgressBar *AProgressBar);");
  }
  m.insert(m.end(), {"void Check_TP();", "void Start_TP();"});
  const auto* generic = dynamic_cast<const TCodeGeneratorBase*>(&g);
  // The three handlers are declared only when the driver polls the panel, while Check_TP and
  // Start_TP are declared in any case because the main module calls Start_TP whether or not touch
  // is enabled.
  if (generic != nullptr && generic->TouchProcessingEnabled())
    m.insert(m.end(), {"void Process_TP_Press(unsigned int X, unsigned int Y);",
                       "void Process_TP_Up(unsigned int X, unsigned int Y);",
                       "void Process_TP_Down(unsigned int X, unsigned int Y);"});
}

}  // namespace

// Writes the declarations the other modules build on, in an order the compilers depend on: basic
// types and constants, object records, screen records, then pointers, screen numbers and tables.
// For C the result is a header, for BASIC and Pascal a module whose implementation part is empty.
std::unique_ptr<TStringList> BuildObjectsModule(TGenerationContext& context) {
  TCodeGeneratorAbstract& g = context.CurrentGenerator("a module assembled");
  const std::string p = g.ProjectName;
  const uint8_t language = context.Language();
  const bool c = language == olC, pascal = language == olPascal;
  const std::string end = pascal ? ";" : "";
  // The screen counts are taken afresh from the screen list on every
  // question, so the module reads the screens as they are now.
  const bool hasStatic = g.HasStaticScreens();
  const bool hasDynamic = g.HasDynamicScreens();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  if (pascal)
    m.insert(m.end(), {"unit " + p + "_objects;", "", "type TOnEventPtr = procedure();", "",
                       "type TBytePtr = ^byte;", ""});
  else if (!c)
    m.insert(m.end(), {"module " + p + "_objects", "", "typedef TOnEventPtr as procedure()", "",
                       "typedef TBytePtr as ^byte", ""});
  // The sector and alignment constants are written only when an object type needs them. In C the
  // enum counts from 0, which for the two sectors gives the same 0 and 1 as the constants of the
  // other languages.
  if (g.UsedTypes.Has(qb::designer::_otProgressBar)) {
    if (c)
      m.insert(m.end(), {"typedef enum {_pbsClearSector, _pbsFillSector} TProgressBarSector;", ""});
    else
      m.insert(m.end(), {"const  _pbsClearSector = 0" + end, "const  _pbsFillSector  = 1" + end, ""});
  }
  // The alignment names are the same in the three languages but their numbers are not: _taLeft is
  // 0 in the C enum and 2 in BASIC and Pascal. Generated code should therefore use the names.
  if (g.UsesCaptionObjectTypes()) {
    if (c)
      m.insert(m.end(), {"typedef enum {_taLeft, _taCenter, _taRight} TTextAlign;", "",
                         "typedef enum {_tavTop, _tavMiddle, _tavBottom} TTextAlignVertical;", ""});
    else
      m.insert(m.end(), {"const  _taLeft   = 2" + end, "const  _taCenter = 3" + end, "const  _taRight  = 4" + end, "",
                         "const  _tavTop    = 2" + end, "const  _tavMiddle = 3" + end, "const  _tavBottom = 4" + end,
                         ""});
  }
  if (c) {
    // The screen records' names come first: the object records point to
    // their owner screen.
    if (hasStatic) m.push_back("typedef " + CodeMemoryQualifier(olC) + " struct CScreen TCScreen;");
    if (hasDynamic) m.emplace_back("typedef struct Screen TScreen;");
    if (hasStatic) m.emplace_back("typedef struct OvScreen TOvScreen;");
    m.emplace_back();
    AddCControllerStructures(g, m);
  }
  AddObjectRecordTypes(context, CoordinateTypeName(language), m);
  // Only the head of a screen record is pushed here; its fields and its closing line are left to
  // AddScreenRecordFields. TCScreen gets fields for the object types found on static screens,
  // TScreen for those on dynamic screens.
  if (hasStatic) {
    m.push_back(c ? " struct  CScreen {" : pascal ? "type TCScreen = record" : "structure TCScreen");
    AddScreenRecordFields(context, g.UsedTypesStatic, true, m);
  }
  if (hasDynamic) {
    m.push_back(c ? "struct Screen {" : pascal ? "type TScreen = record" : "structure TScreen");
    AddScreenRecordFields(context, g.UsedTypesDynamic, false, m);
  }
  // Unlike the two records before it, TOvScreen is given the object types used anywhere in the
  // project, though it is written only when there is a static screen.
  if (hasStatic) {
    m.push_back(c ? "struct OvScreen {" : pascal ? "type TOvScreen = record" : "structure TOvScreen");
    AddScreenRecordFields(context, g.UsedTypes, false, m);
  }
  // BASIC needs a named pointer type for each record. These come after the records because they
  // refer to them by name.
  if (!c && !pascal) {
    for (int t = 1; t <= 23; ++t)
      if (g.UsedTypes.Has(t)) m.push_back("typedef " + ObjTypeRecordName(t) + "Ptr as ^" + ObjTypeRecordName(t));
    if (hasDynamic) m.push_back("typedef TScreenPtr as ^TScreen");
    if (hasStatic) m.push_back("typedef TCScreenPtr as ^TCScreen");
  }
  // Screen numbers and tables are needed only when DrawScreen selects by number, so a project with
  // dynamic screens alone gets neither; its DrawScreen is handed the record itself.
  if (hasStatic) {
    const TScreenList* screens = g.Screens();
    if (c) {
      // The numbers' values stand in the driver.
      if (screens != nullptr)
        for (const TatDiagram* s : *screens)
          if (s != nullptr) m.push_back("extern const " + s->Name + "ScreenID;");
      m.emplace_back();
      const std::string far = FarArchitecture() ? "far " : "";
      // The array bounds come from the screen counts and have to agree with the definitions of the
      // same tables. Two dynamic and three static screens give DScreens[2] and CScreens[3]; on an
      // architecture with far code memory both also carry "far".
      if (hasDynamic)
        m.push_back("extern TScreen  * const code " + far + "DScreens[" + std::to_string(g.DynamicScreenCount()) + "];");
      m.push_back("extern TCScreen * const code " + far + "CScreens[" + std::to_string(g.StaticScreenCount()) + "];");
    } else {
      m.emplace_back();
      if (screens != nullptr)
        for (const TatDiagram* s : *screens)
          if (s != nullptr)
            m.push_back(PadTo22("  const " + s->Name + "ScreenID") + " = " + std::to_string(g.ScreenID(s)) + end);
      m.emplace_back();
    }
  }
  // A C header ends with the extern declarations and prototypes and has no closing line, so the
  // function returns before the "end." that the other two languages require.
  if (c) {
    AddObjectDeclarations(context, m, "extern ");
    AddCExternDeclarations(context, m);
    AddCRoutinePrototypes(g, m);
    return module;
  }
  if (pascal)
    m.insert(m.end(), {"implementation", "", "end."});
  else
    m.insert(m.end(), {"implements", "", "end."});
  return module;
}

// ---- resources module ---------------------------------------------------------------------

void AddResourceSources(TGenerationContext& context, TStringList* header, TStringList* module) {
  TCodeGeneratorAbstract& g = context.CurrentGenerator("a module assembled");
  const uint8_t language = context.Language();
  const bool far = FarArchitecture();
  if (module != nullptr) {
    if (language == olBasic) module->insert(module->end(), {"module " + g.ProjectName + "_resources", ""});
    if (language == olPascal) module->insert(module->end(), {"unit " + g.ProjectName + "_resources;", ""});
  }
  for (const TFontEntry& entry : g.Fonts.Entries) {
    // A copy, because the code-memory words are added to it below. Changing the stored entry would
    // add them once more on every later generation.
    TStringList lines = entry.Lines;
    if (lines.empty()) continue;
    switch (language) {
      case olC:
        // The code-memory words go into the declaration, which the header
        // declares again.
        lines.front() = CFontTableHead(lines.front());
        if (header != nullptr) header->push_back(lines.front());
        break;
      case olPascal:
        // In Pascal and BASIC the storage words follow the table's last line, whereas C needs them
        // in its first. Pascal also ends each word with a semicolon: " code; " and then " far;".
        lines.back() += " code; ";
        if (far) lines.back() += " far;";
        break;
      default:
        lines.back() += " code ";
        if (far) lines.back() += " far";
        break;
    }
    if (module != nullptr) module->insert(module->end(), lines.begin(), lines.end());
  }
  // The picture arrays set the picture switches even when no module list
  // takes them: the image draw routine of the driver reads the switches.
  AddImageArrays(context, module, language == olC ? header : nullptr);
  if (module != nullptr) {
    if (language == olBasic) module->insert(module->end(), {"", "implements", "", "end."});
    if (language == olPascal) module->insert(module->end(), {"", "implementation", "", "end."});
  }
}

// The heads are gathered in a list of their own first, because each one must be turned from the
// start of a definition into a declaration before it enters the header. Only C fills that list, so
// for BASIC and Pascal the header stays as it was.
void BuildResourcesModule(TGenerationContext& context, TStringList* header, TStringList* module) {
  TStringList collected;
  AddResourceSources(context, header != nullptr ? &collected : nullptr, module);
  if (header != nullptr)
    for (const std::string& head : collected) header->push_back(CHeaderDeclaration(head));
}

// ---- events module ------------------------------------------------------------------------

TStringList KeptLinesBetweenMarkers(const TStringList& lines, const std::string& startMarker,
                                    const std::string& endMarker, const std::string& stopLine) {
  TStringList kept;
  const long start = FirstLineHolding(lines, startMarker);
  if (start < 0) return kept;
  long end = FirstLineHolding(lines, endMarker, size_t(start) + 1);
  // When the user has deleted the end marker, the stop line bounds the kept part. Without it the
  // following section would be taken for user text and then be written a second time.
  if (end < 0 && !stopLine.empty()) end = FirstLineHolding(lines, stopLine, size_t(start) + 1);
  if (end < 0) end = long(lines.size());
  // The end is searched from start + 1 on, so it can never lie before the first kept line;
  // adjacent markers give an empty range.
  kept.assign(lines.begin() + start + 1, lines.begin() + end);
  return kept;
}

TEventsMarkers EventsMarkers(uint8_t language) {
  // The values are given by position and must follow the member order of TEventsMarkers. Pascal
  // shares the "//" marks with C; only BASIC has its own comment sign. Changing a text here cuts
  // the link to modules already written with the old one.
  if (language == olBasic)
    return {kUserDeclarationsStart, kUserDeclarationsEnd, kUserCodeStart, kUserCodeEnd, kExternalsStart, kExternalsEnd,
            "' Event Handlers"};
  return {"//-------------- User code declarations ---------------//",
          "//-------------- End of User code declarations --------//",
          "//--------------------- User code ---------------------//",
          "//----------------- End of User code ------------------//",
          "//--------------------- Externals ---------------------//",
          "//----------------- End of Externals ------------------//",
          "// Event Handlers"};
}

// The sequence protects the user's text: first it is decided whether something would be lost, then
// that text is backed up, and only then are the kept parts cut out and the new module written
// around them. A null previous text is treated as an empty one.
std::unique_ptr<TStringList> BuildEventsModule(TGenerationContext& context) {
  TCodeGeneratorAbstract& g = context.CurrentGenerator("a module assembled");
  static const TStringList none;
  const TStringList& previous = context.PreviousEventsText != nullptr ? *context.PreviousEventsText : none;
  const std::string p = g.ProjectName;
  const uint8_t language = context.Language();
  const TEventsMarkers markers = EventsMarkers(language);

  // C carries the handler section over without the marker test, but the
  // user code between the markers is still lost without the start marker.
  const bool drops = language == olC ? !AllBlank(previous, 0) && FirstLineHolding(previous, markers.UserCodeStart) < 0
                                     : DropsPreviousText(previous, language);
  if (drops) {
    const auto* project = TGenerationContext::Project();
    const std::string file = project != nullptr ? project->EventsFileName : std::string();
    const std::string backup = file + ".bak";
    std::string bytes;
    // Every line, the last one too, is closed with CR and LF, so the copy is a text file with
    // Windows line ends.
    for (const std::string& line : previous) bytes += line + "\r\n";
    // A project without an events file name has nowhere to put the copy and is handled like a
    // failed write. The short-circuit also keeps a file called just ".bak" from being written.
    if (!file.empty() && platform::WriteFileReplacing(backup, bytes))
      context.Dialogs().ShowMessage(
          "The events module has no line \"" + markers.UserCodeStart +
          (language == olC ? std::string("\", so its user code cannot be carried over. ")
                           : std::string("\", so its user code and event handlers cannot be carried over; the module "
                                         "is written anew with empty handlers. ")) +
          "Its previous text was saved as " + backup + ".");
    else {
      // Without the copy the new text would replace the only one the user
      // has: no events module this time.
      context.Dialogs().ShowError(
          "Events module",
          "The events module has no user-code start line and its previous text could not be saved as " + backup +
              ", so the events module was not generated.",
          "Put the line \"" + markers.UserCodeStart + "\" back into the events module, or make room for the "
          "copy, and generate the code again.");
      return nullptr;
    }
  }

  // Each section's stop line is the marker that follows it in the written module: the handler
  // heading for the user code, the user-code start for the declarations.
  const TStringList userCode =
      KeptLinesBetweenMarkers(previous, markers.UserCodeStart, markers.UserCodeEnd, markers.Handlers);
  const TStringList declarations =
      KeptLinesBetweenMarkers(previous, markers.DeclarationsStart, markers.DeclarationsEnd, markers.UserCodeStart);

  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  switch (language) {
    case olC:
      m.insert(m.end(), {"#include \"" + p + "_objects.h\"", "#include \"" + p + "_resources.h\"", ""});
      break;
    case olPascal:
      m.insert(m.end(), {"unit " + p + "_events_code;", "",
                         "uses " + p + "_objects, " + p + "_resources, " + p + "_driver;", ""});
      break;
    default:
      m.insert(m.end(), {"module " + p + "_events_code", "", "include " + p + "_objects",
                         "include " + p + "_resources", "include " + p + "_driver", ""});
      break;
  }
  if (language != olC) {
    AddEventRoutineDeclarations(context, m, false);
    m.insert(m.end(), {markers.ExternalsStart, markers.ExternalsEnd, "", markers.DeclarationsStart});
    m.insert(m.end(), declarations.begin(), declarations.end());
    m.insert(m.end(), {markers.DeclarationsEnd, "", language == olPascal ? "implementation" : "implements", ""});
  }
  m.push_back(markers.UserCodeStart);
  // One blank line keeps the two markers apart and gives the user a place to type. The next
  // generation reads that blank line back as the kept code, so the gap does not grow from run to
  // run.
  if (userCode.empty())
    m.emplace_back();
  else
    m.insert(m.end(), userCode.begin(), userCode.end());
  m.insert(m.end(), {markers.UserCodeEnd, ""});
  AddEventHandlersSection(context, m);
  // A handler section carried over from the previous text can bring its own "end." along. The
  // closing line is added only when no line of the module is one yet, so that the module is not
  // closed twice.
  if (language != olC &&
      std::none_of(m.begin(), m.end(), [](const std::string& l) { return platform::SameText(l, "end."); }))
    m.push_back("end.");
  return module;
}

// ---- main module ----------------------------------------------------------------------------

void AddMainHeaderComment(TGenerationContext& context, TStringList& lines) {
  const auto* project = TGenerationContext::Project();
  const auto* board = TGenerationContext::Board();
  const std::string column = "'                      ";
  TStringList comment;
  // A link line is written only when there is an address, so a device, board or compiler without
  // one leaves no empty column in the comment.
  auto link = [&](const std::string& address) {
    if (!address.empty()) comment.push_back(column + address);
  };
  const std::string compiler = project != nullptr ? project->Compiler : std::string();
  comment.insert(comment.end(), {"' *", "' * Project name:",
                                 "'     " + platform::ExtractFileName(project != nullptr ? project->FileName : ""),
                                 "' * Generated by:", "'     Panora", "' * Date of creation",
                                 "'     " + context.DateText(), "' * Test configuration:",
                                 "'     MCU:             " + (project != nullptr ? project->DeviceName : std::string())});
  link(DeviceProductLink());
  comment.push_back("'     Dev.Board:       " + (board != nullptr ? board->Name : std::string()));
  link(ProjectBoardProductLink());
  comment.push_back("'     Oscillator:      " + ClockText() + " Hz");
  comment.push_back("'     SW:              " + compiler);
  link(CompilerProductLink(compiler));
  comment.push_back("' *");
  const uint8_t language = context.Language();
  if (language == olC || language == olPascal) {
    // A block comment: its first and last lines open and close it, the
    // BASIC comment marks of the others give way to blanks.
    for (std::string& line : comment) {
      // The comment is first built with BASIC marks, then converted. "' * Project name:" becomes "
      // * Project name:", and "'     MCU:" becomes the same text with the quote dropped. The
      // product link lines also begin with the quote and five blanks, so the second case covers
      // them.
      if (line.rfind("' * ", 0) == 0)
        line = " * " + line.substr(4);
      else if (line.rfind("'     ", 0) == 0)
        line = "     " + line.substr(6);
    }
    // The first and last lines are a bare "' *" without the trailing blank, which neither case
    // above matches. They are replaced whole, so they have to stay the first and last lines of the
    // list.
    comment.front() = language == olC ? "/*" : "{*";
    comment.back() = language == olC ? " */" : " *}";
  }
  lines.insert(lines.end(), comment.begin(), comment.end());
  lines.emplace_back();
}

void PlaceCheckTPCall(uint8_t language, TStringList& lines) {
  const auto* project = TGenerationContext::Project();
  // Without a project the touch panel counts as disabled.
  InsertCheckTPLine(project != nullptr && project->TouchPanelEnabled, language, &lines);
}

std::unique_ptr<TStringList> BuildMainModule(TGenerationContext& context) {
  TCodeGeneratorAbstract& g = context.CurrentGenerator("a module assembled");
  const uint8_t language = context.Language();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  PlaceCheckTPCall(language, m);
  AddMainHeaderComment(context, m);
  switch (language) {
    case olC:
      m.insert(m.end(), {"#include \"" + g.ProjectName + "_objects.h\"", "", "void main() {", "", "  Start_TP();", "",
                         "  while (1) {"});
      // At this moment the loop has been opened but not closed, so a line appended here falls into
      // the loop body and runs on each pass. The same holds for the Pascal and BASIC forms below.
      PlaceCheckTPCall(language, m);
      m.insert(m.end(), {"  }", "}"});
      break;
    case olPascal:
      m.insert(m.end(), {"program " + g.ProjectName + "_main;", "", "  begin", "", "    Start_TP();", "",
                         "    while (TRUE) do", "       begin"});
      PlaceCheckTPCall(language, m);
      m.insert(m.end(), {"       end;", "  end."});
      break;
    default:
      m.insert(m.end(), {"program " + g.ProjectName + "_main", "", "  main:", "    Start_TP()", "", "    while TRUE"});
      PlaceCheckTPCall(language, m);
      m.insert(m.end(), {"    wend", "  end."});
      break;
  }
  return module;
}

// Gives the first line that is "end." apart from blanks and letter case. Without one it gives the
// last index, and -1 for an empty list, so a caller has to test for a negative result before using
// it.
long FindEndDotLine(const TStringList& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (platform::SameText(platform::Trim(lines[i]), "end.")) return long(i);
  return long(lines.size()) - 1;
}

namespace {

// The text after a leading word of a line (letter case ignored) that ends
// at a blank; none when the line does not begin with the word.
std::optional<std::string_view> AfterWord(std::string_view text, std::string_view word) {
  // A text no longer than the word is refused, which also guarantees that a character is left to
  // look at after the word is removed. "sub procedure X" with "sub" gives "procedure X", while
  // "subprocedure X" gives nothing. The result is a view into the caller's text, which must
  // outlive it.
  if (text.size() <= word.size() || !platform::SameText(std::string(text.substr(0, word.size())), std::string(word)))
    return std::nullopt;
  text.remove_prefix(word.size());
  if (text.front() != ' ' && text.front() != '\t') return std::nullopt;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

}  // namespace

TStringList HandlerRoutineNames(const TStringList& eventsText) {
  size_t from = 0;
  // Reading begins after "implements", so routines merely declared in the module's upper part are
  // not taken for existing handlers. Without that line the whole text is read.
  for (size_t i = 0; i < eventsText.size(); ++i)
    if (platform::SameText(platform::Trim(eventsText[i]), "implements")) {
      from = i + 1;
      break;
    }
  TStringList names;
  for (size_t i = from; i < eventsText.size(); ++i) {
    const std::string line = platform::Trim(eventsText[i]);
    const auto afterSub = AfterWord(line, "sub");
    // Both words must follow each other, with any number of blanks or tabs between them; a "sub
    // function" line is passed over.
    const auto rest = afterSub ? AfterWord(*afterSub, "procedure") : std::nullopt;
    if (!rest) continue;
    size_t end = 0;
    // The name runs to the first character that is no letter, digit or "_", so "sub procedure
    // Button1Click()" gives "Button1Click". A missing name, or one beginning with a digit, is
    // skipped.
    while (end < rest->size() && (std::isalnum(static_cast<unsigned char>((*rest)[end])) || (*rest)[end] == '_'))
      ++end;
    const std::string name(rest->substr(0, end));
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) continue;
    // BASIC does not distinguish letter case, so "Button1Click" and "BUTTON1CLICK" are one
    // handler; the spelling met first is kept.
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return platform::SameText(n, name); }))
      names.push_back(name);
  }
  return names;
}

// BASIC and any unknown language code go to the reader above. C has no line dividing declarations
// from code, so its text is read from the top, while Pascal is read from the line after
// "implementation".
TStringList HandlerRoutineNames(const TStringList& eventsText, uint8_t language) {
  if (language != olC && language != olPascal) return HandlerRoutineNames(eventsText);
  const char* head = language == olC ? "void" : "procedure";
  size_t from = 0;
  if (language == olPascal)
    for (size_t i = 0; i < eventsText.size(); ++i)
      if (platform::SameText(platform::Trim(eventsText[i]), "implementation")) {
        from = i + 1;
        break;
      }
  TStringList names;
  for (size_t i = from; i < eventsText.size(); ++i) {
    const std::string line = platform::Trim(eventsText[i]);
    const auto rest = AfterWord(line, head);
    if (!rest) continue;
    size_t end = 0;
    while (end < rest->size() && (std::isalnum(static_cast<unsigned char>((*rest)[end])) || (*rest)[end] == '_'))
      ++end;
    const std::string name(rest->substr(0, end));
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) continue;
    // In C a closing semicolon marks a prototype: "void Foo();" is skipped and "void Foo() {"
    // counts. The test must not apply to Pascal, where the head of a real procedure ends with a
    // semicolon too.
    if (language == olC && !line.empty() && line.back() == ';') continue;
    // C names differ by letter case, so Foo and foo are two handlers there, but one in Pascal.
    const auto same = [&](const std::string& n) { return language == olC ? n == name : platform::SameText(n, name); };
    if (std::none_of(names.begin(), names.end(), same)) names.push_back(name);
  }
  return names;
}

}  // namespace qb::generators
