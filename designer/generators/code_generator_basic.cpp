#include "designer/generators/code_generator_basic.h"

#include <algorithm>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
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

TCodeGeneratorAbstract& Current(const TGenerationContext& context) {
  if (context.Generator == nullptr) throw std::logic_error("a module assembled without a current generator");
  return *context.Generator;
}

bool IsBlank(const std::string& line) { return platform::Trim(line).empty(); }

bool AllBlank(const TStringList& lines, size_t from) {
  for (size_t i = from; i < lines.size(); ++i)
    if (!IsBlank(lines[i])) return false;
  return true;
}

long FirstLineHolding(const TStringList& lines, const std::string& part, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(part) != std::string::npos) return long(i);
  return -1;
}

// Whether the previous events text holds lines that this generation
// cannot carry over: without the user-code start marker neither the user's
// code nor the handler bodies are kept. With the marker everything is kept
// (a handler section that is replaced by skeletons holds blank lines only).
bool DropsPreviousText(const TStringList& previous) {
  return !AllBlank(previous, 0) && LacksUserCodeMarker(previous);
}

}  // namespace

// ---- the generator ------------------------------------------------------------------------

TCodeGenerator_B::TCodeGenerator_B(TGenerationContext& context) : TCodeGeneratorBase(context) {}

bool TCodeGenerator_B::InputsAccepted() {
  if (FInputsState == 0) {
    bool accepted = CheckGenerationInputs();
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

std::unique_ptr<TStringList> TCodeGenerator_B::AddMissingHandlers(const TStringList& eventsText,
                                                                  const TStringList& names) {
  auto text = std::make_unique<TStringList>(eventsText);
  const long found = FindEndDotLine(*text);
  const auto at = std::ptrdiff_t(found < 0 ? 0 : found);
  for (const std::string& name : names)
    text->insert(text->begin() + at, {"", "sub procedure " + name + "()", "", "end sub"});
  return text;
}

std::unique_ptr<TStringList> TCodeGenerator_B::GenerateObjects() {
  MakeCurrent();
  if (!InputsAccepted()) return nullptr;
  return BuildObjectsModule(FContext);
}

std::unique_ptr<TStringList> TCodeGenerator_B::GenerateDriver() {
  MakeCurrent();
  if (!InputsAccepted()) return nullptr;
  SetDesignSize();
  auto module = std::make_unique<TStringList>();
  AddDriverModule(*module);
  return module;
}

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

std::unique_ptr<TStringList> TCodeGenerator_B::GenerateTypes() { return nullptr; }

void TCodeGenerator_B::AddObjectInitializer(TStringList& lines, const std::string& screenName, bool constant,
                                            int objectIndex, TCustomDiagramBlock& object) {
  MakeCurrent();
  if (constant)
    AddConstObjectInitializer(FContext, lines, screenName, object, objectIndex);
  else
    AddRamObjectInitializer(FContext, lines, screenName, object, objectIndex);
}

// ---- objects module -----------------------------------------------------------------------

std::unique_ptr<TStringList> BuildObjectsModule(TGenerationContext& context) {
  TCodeGeneratorAbstract& g = Current(context);
  const std::string p = g.ProjectName;
  // The screen counts are taken afresh from the screen list on every
  // question, so the module reads the screens as they are now.
  const bool hasStatic = g.HasStaticScreens();
  const bool hasDynamic = g.HasDynamicScreens();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  m.insert(m.end(), {"module " + p + "_objects", "", "typedef TOnEventPtr as procedure()", "",
                     "typedef TBytePtr as ^byte", ""});
  if (g.UsedTypes.Has(qb::designer::_otProgressBar))
    m.insert(m.end(), {"const  _pbsClearSector = 0", "const  _pbsFillSector  = 1", ""});
  if (g.UsesCaptionObjectTypes())
    m.insert(m.end(), {"const  _taLeft   = 2", "const  _taCenter = 3", "const  _taRight  = 4", "",
                       "const  _tavTop    = 2", "const  _tavMiddle = 3", "const  _tavBottom = 4", ""});
  AddObjectRecordTypes(context, CoordinateTypeName(olBasic), m);
  if (hasStatic) {
    m.push_back("structure TCScreen");
    AddScreenRecordFields(context, g.UsedTypesStatic, true, m);
  }
  if (hasDynamic) {
    m.push_back("structure TScreen");
    AddScreenRecordFields(context, g.UsedTypesDynamic, false, m);
  }
  if (hasStatic) {
    m.push_back("structure TOvScreen");
    AddScreenRecordFields(context, g.UsedTypes, false, m);
  }
  for (int t = 1; t <= 23; ++t)
    if (g.UsedTypes.Has(t)) m.push_back("typedef " + ObjTypeRecordName(t) + "Ptr as ^" + ObjTypeRecordName(t));
  if (hasDynamic) m.push_back("typedef TScreenPtr as ^TScreen");
  if (hasStatic) {
    m.push_back("typedef TCScreenPtr as ^TCScreen");
    m.emplace_back();
    if (const TScreenList* screens = g.Screens())
      for (const TatDiagram* s : *screens)
        if (s != nullptr) m.push_back(PadTo22("  const " + s->Name + "ScreenID") + " = " + std::to_string(g.ScreenID(s)));
    m.emplace_back();
  }
  m.insert(m.end(), {"implements", "", "end."});
  return module;
}

// ---- resources module ---------------------------------------------------------------------

void AddResourceSources(TGenerationContext& context, TStringList* header, TStringList* module) {
  TCodeGeneratorAbstract& g = Current(context);
  const uint8_t language = context.Language();
  const bool far = FarArchitecture();
  if (module != nullptr) {
    if (language == olBasic) module->insert(module->end(), {"module " + g.ProjectName + "_resources", ""});
    if (language == olPascal) module->insert(module->end(), {"unit " + g.ProjectName + "_resources;", ""});
  }
  for (const TFontEntry& entry : g.Fonts.Entries) {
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
  if (end < 0 && !stopLine.empty()) end = FirstLineHolding(lines, stopLine, size_t(start) + 1);
  if (end < 0) end = long(lines.size());
  kept.assign(lines.begin() + start + 1, lines.begin() + end);
  return kept;
}

std::unique_ptr<TStringList> BuildEventsModule(TGenerationContext& context) {
  TCodeGeneratorAbstract& g = Current(context);
  static const TStringList none;
  const TStringList& previous = context.PreviousEventsText != nullptr ? *context.PreviousEventsText : none;
  const std::string p = g.ProjectName;

  if (DropsPreviousText(previous)) {
    const auto* project = TGenerationContext::Project();
    const std::string file = project != nullptr ? project->EventsFileName : std::string();
    const std::string backup = file + ".bak";
    std::string bytes;
    for (const std::string& line : previous) bytes += line + "\r\n";
    if (!file.empty() && platform::WriteFileReplacing(backup, bytes))
      context.Dialogs().ShowMessage(
          "The events module has no line \"" + std::string(kUserCodeStart) +
          "\", so its user code and event handlers cannot be carried over; the module is written anew with empty "
          "handlers. Its previous text was saved as " + backup + ".");
    else {
      // Without the copy the new text would replace the only one the user
      // has: no events module this time.
      context.Dialogs().ShowError(
          "Events module",
          "The events module has no user-code start line and its previous text could not be saved as " + backup +
              ", so the events module was not generated.",
          "Put the line \"" + std::string(kUserCodeStart) + "\" back into the events module, or make room for the "
          "copy, and generate the code again.");
      return nullptr;
    }
  }

  const TStringList userCode = KeptLinesBetweenMarkers(previous, kUserCodeStart, kUserCodeEnd, "' Event Handlers");
  const TStringList declarations =
      KeptLinesBetweenMarkers(previous, kUserDeclarationsStart, kUserDeclarationsEnd, kUserCodeStart);

  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  m.insert(m.end(), {"module " + p + "_events_code", "", "include " + p + "_objects", "include " + p + "_resources",
                     "include " + p + "_driver", ""});
  AddEventRoutineDeclarations(context, m, false);
  m.insert(m.end(), {kExternalsStart, kExternalsEnd, "", kUserDeclarationsStart});
  m.insert(m.end(), declarations.begin(), declarations.end());
  m.insert(m.end(), {kUserDeclarationsEnd, "", "implements", "", kUserCodeStart});
  if (userCode.empty())
    m.emplace_back();
  else
    m.insert(m.end(), userCode.begin(), userCode.end());
  m.insert(m.end(), {kUserCodeEnd, ""});
  AddEventHandlersSection(context, m);
  if (std::none_of(m.begin(), m.end(), [](const std::string& l) { return platform::SameText(l, "end."); }))
    m.push_back("end.");
  return module;
}

// ---- main module ----------------------------------------------------------------------------

void AddMainHeaderComment(TGenerationContext& context, TStringList& lines) {
  const auto* project = TGenerationContext::Project();
  const auto* board = TGenerationContext::Board();
  const std::string column = "'                      ";
  auto link = [&](const std::string& address) {
    if (!address.empty()) lines.push_back(column + address);
  };
  const std::string compiler = project != nullptr ? project->Compiler : std::string();
  lines.insert(lines.end(), {"' *", "' * Project name:",
                             "'     " + platform::ExtractFileName(project != nullptr ? project->FileName : ""),
                             "' * Generated by:", "'     Panora", "' * Date of creation", "'     " + context.DateText(),
                             "' * Test configuration:",
                             "'     MCU:             " + (project != nullptr ? project->DeviceName : std::string())});
  link(DeviceProductLink());
  lines.push_back("'     Dev.Board:       " + (board != nullptr ? board->Name : std::string()));
  link(ProjectBoardProductLink());
  lines.push_back("'     Oscillator:      " + ClockText() + " Hz");
  lines.push_back("'     SW:              " + compiler);
  link(CompilerProductLink(compiler));
  lines.insert(lines.end(), {"' *", ""});
}

void PlaceCheckTPCall(uint8_t language, TStringList& lines) {
  const auto* project = TGenerationContext::Project();
  InsertCheckTPLine(project != nullptr && project->TouchPanelEnabled, language, &lines);
}

std::unique_ptr<TStringList> BuildMainModule(TGenerationContext& context) {
  TCodeGeneratorAbstract& g = Current(context);
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  PlaceCheckTPCall(olBasic, m);
  AddMainHeaderComment(context, m);
  m.insert(m.end(), {"program " + g.ProjectName + "_main", "", "  main:", "    Start_TP()", "", "    while TRUE"});
  PlaceCheckTPCall(olBasic, m);
  m.insert(m.end(), {"    wend", "  end."});
  return module;
}

long FindEndDotLine(const TStringList& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (platform::SameText(platform::Trim(lines[i]), "end.")) return long(i);
  return long(lines.size()) - 1;
}

}  // namespace qb::generators
