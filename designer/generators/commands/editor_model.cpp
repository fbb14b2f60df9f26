/*
 * Turns named commands into generated module texts and hands them to the observers attached to the
 * model. The controller takes a command, renews or refreshes the generator where needed and passes
 * the command to the model, which calls the generator, wraps the lines in a command and notifies.
 * Failures collect in the model, partly through a dialog wrapper, and the generate sequence reads
 * them to decide its result. That sequence sends its commands in a fixed order and relies on each
 * having run to its end when the send returns, because it reads the failures right afterwards.
 */
#include "designer/generators/commands/editor_model.h"

#include <algorithm>
#include <cstdint>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_basic.h"
#include "designer/generators/code_generator_c_pascal.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/ft8xx/code_generator_ft800_c.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators {

using qb::designer::TCommand;
using qb::designer::TObject;
using qb::designer::TTextLines;

// The IDE's dialogs, with every error shown also recorded as a failure of
// the running sequence.
class TEditorModel::TRecordingDialogs : public IGeneratorDialogs {
 public:
  // The model passes itself in while its own members are still being constructed, so this may
  // store the reference but must not call the model yet.
  TRecordingDialogs(IGeneratorDialogs& dialogs, TEditorModel& model) : FDialogs(dialogs), FModel(model) {}
  void ShowError(const std::string& instruction, const std::string& content, const std::string& detail) override {
    // The detail text is not recorded. A failure reads like "Events module: The events module ...
    // cannot be read", or is the instruction alone when the content is empty.
    FModel.AddFailure(content.empty() ? instruction : instruction + ": " + content);
    FDialogs.ShowError(instruction, content, detail);
  }
  // A plain message does not count as a failure. Code that shows one for a failed step has to call
  // AddFailure itself, as GenerateByKind does.
  void ShowMessage(const std::string& text) override { FDialogs.ShowMessage(text); }

 private:
  IGeneratorDialogs& FDialogs;
  TEditorModel& FModel;
};

namespace {

// The module texts of the "generate ..." commands by kind.
int KindOfCommand(const std::string& name) {
  // These numbers are shared with KindName and the switch in GenerateByKind, so a new kind has to
  // be added in all three places. 0 means that the command generates no module text; 7 is not used
  // here.
  if (name == "generate main file") return 1;
  if (name == "generate driver file") return 2;
  if (name == "generate events file") return 3;
  if (name == "generate objects file") return 4;
  if (name == "generate resource file") return 5;
  if (name == "generate resource header file") return 6;
  if (name == "generate types file") return 8;
  return 0;
}

const char* KindName(int kind) {
  switch (kind) {
    case 1: return "main";
    case 2: return "driver";
    case 3: return "events";
    case 4: return "objects";
    case 5: return "resources";
    case 6: return "resource header";
    case 8: return "types";
    default: return "unknown";
  }
}

// Whether an events text still has the frame a handler's skeleton goes
// into: BASIC and Pascal a line "implements" ("implementation") with an
// "end." line after it; C has no frame.
bool HasEventsFrame(const TStringList& lines, uint8_t language) {
  if (language == olC) return true;
  const char* start = language == olPascal ? "implementation" : "implements";
  bool started = false;
  for (const std::string& line : lines) {
    const std::string text = platform::Trim(line);
    // The closing line counts only once the opening line has been found. A text with "end." above
    // "implements" and none below it therefore has no frame, and neither has an empty text.
    if (!started)
      started = platform::SameText(text, start);
    else if (platform::SameText(text, "end."))
      return true;
  }
  return false;
}

// The last two names have no kind number, so they are listed here to get past the filter in
// HandlePointer. GenerateFile then saves the binary file for the first and returns without a text
// for "load PNRA from file".
bool IsFileCommand(const std::string& name) {
  return KindOfCommand(name) != 0 || name == "generate binary resource file" || name == "load PNRA from file";
}

}  // namespace

// ---- TEditorModel ----------------------------------------------------------------------------------

TEditorModel::TEditorModel(uint8_t language, IGeneratorDialogs& dialogs, TGenerationServices services)
    : FDialogs(std::make_unique<TRecordingDialogs>(dialogs, *this)),
      FContext(std::make_unique<TGenerationContext>(language, *FDialogs, std::move(services))) {
  // The maker is optional. It runs in the constructor body, when the dialogs and the context
  // already exist, so an observer may use them while it is being made.
  if (const TObserverMaker& maker = StandingObserverMaker()) {
    FStandingObserver = maker(*this);
    Attach(FStandingObserver.get());
  }
}

// The generator holds pointers to FScreens and FHandlerNames and was built on the context, so it
// is destroyed here, before the members themselves go.
TEditorModel::~TEditorModel() { FGenerator.reset(); }

TEditorModel::TObserverMaker& TEditorModel::StandingObserverMaker() {
  // One maker serves all models of the process. As a local static it is constructed at the first
  // call, so it can also be set during static initialisation of another source file.
  static TObserverMaker maker;
  return maker;
}

void TEditorModel::SetStandingObserver(TObserverMaker maker) { StandingObserverMaker() = std::move(maker); }

// Takes the generator over only when a project with a board is open. On refusal the generator
// passed in is destroyed and the one already held stays in place, which is why RenewGenerator
// releases the old one first.
bool TEditorModel::SetGenerator(std::unique_ptr<TCodeGeneratorAbstract> generator) {
  if (generator == nullptr) return false;
  const auto* project = TGenerationContext::Project();
  if (project == nullptr || project->Board() == nullptr) return false;
  FGenerator = std::move(generator);
  FGenerator->SetProjectFile(project->FileName);
  return true;
}

void TEditorModel::ReleaseGenerator() { FGenerator.reset(); }

// The generator receives the addresses of the model's own members, so a later call refreshes what
// it sees. With handlerNames false, both the stored names and the generator's pointer to them stay
// as they were.
void TEditorModel::SetGeneratorInputs(const IScreenSource& source, bool handlerNames) {
  if (FGenerator == nullptr) return;
  FScreens = source.Screens();
  FGenerator->SetScreens(&FScreens);
  FGenerator->ResourceScreen = source.ResourceScreen();
  if (handlerNames) {
    FHandlerNames = source.UsedHandlerNames();
    FGenerator->SetUsedHandlerNames(&FHandlerNames);
  }
}

std::unique_ptr<TCodeGeneratorAbstract> TEditorModel::CreateCodeGenerator() {
  // The output-language byte chooses C (1), Pascal (2) or BASIC (3).
  if (qb::designer::IsFT8xxController()) return ft8xx::MakeFt8xxGenerator(*FContext);
  // An unknown language byte gives null here, which SetGenerator refuses, so the model is then
  // left without a generator.
  return CreateGenericCodeGenerator(*FContext);
}

TStringList TEditorModel::EditorLinesOfKind(int kind) const {
  TStringList lines;
  ReadEditorLines(kind, lines);
  return lines;
}

// An open editor page of the project wins over the file on disk, and only the events kind falls
// back to the file. True with no lines means that there is no earlier text, which is a normal
// first generation. False means that an existing events file could not be read; callers must then
// stop, or the user's code in it would be replaced by fresh skeletons.
bool TEditorModel::ReadEditorLines(int kind, TStringList& lines) const {
  lines.clear();
  if (EditorPages != nullptr)
    for (size_t i = 0; i < EditorPages->PageCount(); ++i)
      if (EditorPages->PageEditorType(i) == kind && qb::designer::EditorFileInProject(EditorPages->PageFileName(i))) {
        lines = EditorPages->PageLines(i);
        return true;
      }
  const auto* project = TGenerationContext::Project();
  if (kind != qb::designer::_etEvents || project == nullptr || project->EventsFileName.empty() ||
      !platform::FileExists(project->EventsFileName))
    return true;
  std::string unread;
  if (qb::designer::LoadTextLines(project->EventsFileName, lines, &unread)) return true;
  lines.clear();
  // The context's dialogs are the recording ones, so this error also makes a running generate
  // sequence end as failed.
  FContext->Dialogs().ShowError("Events module",
                                "The events module " + project->EventsFileName +
                                    " cannot be read (" + unread +
                                    "), so no events text was generated: the code you wrote in it would be lost.",
                                "Check that the file can be read, then generate the code again.");
  return false;
}

// Looks in the same places as ReadEditorLines, page first and then file, but stays silent: a file
// that cannot be read gives an empty list, without a dialog or a recorded failure.
TStringList TEditorModel::EventsHandlerNames() const {
  if (EditorPages != nullptr)
    for (size_t i = 0; i < EditorPages->PageCount(); ++i)
      if (EditorPages->PageEditorType(i) == qb::designer::_etEvents &&
          qb::designer::EditorFileInProject(EditorPages->PageFileName(i)))
        return HandlerRoutineNames(EditorPages->PageLines(i));
  const auto* project = TGenerationContext::Project();
  TStringList lines;
  if (project == nullptr || project->EventsFileName.empty() || !platform::FileExists(project->EventsFileName) ||
      !qb::designer::LoadTextLines(project->EventsFileName, lines))
    return {};
  return HandlerRoutineNames(lines);
}

std::unique_ptr<TStringList> TEditorModel::GenerateByKind(int kind) {
  if (FGenerator == nullptr) {
    FContext->Dialogs().ShowMessage("CodeGenerator is NIL");
    AddFailure("CodeGenerator is NIL: the " + std::string(KindName(kind)) + " module was not generated");
    return nullptr;
  }
  std::unique_ptr<TStringList> text;
  switch (kind) {
    case 1: text = FGenerator->GenerateMain(); break;
    case 2: text = FGenerator->GenerateDriver(); break;
    case 3: {
      TStringList previous;
      // When the read fails, the text stays null and the check below the switch records the
      // missing module as well, so one unreadable file leaves two failures.
      if (ReadEditorLines(qb::designer::_etEvents, previous)) text = FGenerator->GenerateEvents(previous);
      // The handlers the earlier text implements are kept as they are; a
      // handler the design names without a body there (a declaration
      // ahead is none) gets an empty one.
      if (text != nullptr) text = WithMissingHandlers(std::move(text));
      break;
    }
    case 4: text = FGenerator->GenerateObjects(); break;
    case 5: text = FGenerator->GenerateResources(); break;
    case 6: text = FGenerator->GenerateResourcesHeader(); break;
    case 8: text = FGenerator->GenerateTypes(); break;
    default: return nullptr;
  }
  // A null resource header is accepted without a failure; for the other kinds null means that the
  // module is missing. The generic generator never delivers a types module, but the generate
  // sequence asks for one only with an FT8xx controller.
  if (text == nullptr && kind != 6) AddFailure("The " + std::string(KindName(kind)) + " module was not generated");
  return text;
}

void TEditorModel::GenerateFile(const std::string& name) {
  if (name == "generate binary resource file") return SaveBinaryResource();
  const int kind = KindOfCommand(name);
  if (kind == 0) return;
  std::unique_ptr<TStringList> text = GenerateByKind(kind);
  if (text == nullptr) return;
  // The payload lives until this method returns, so observers have to copy the lines they want to
  // keep during Notify. A null text never gets this far, which leaves the observers' present text
  // alone.
  auto payload = std::make_unique<TTextLines>(std::move(*text));
  TCommand command(name, nullptr, payload.get());
  Notify(&command);
}

void TEditorModel::HandleTextCommand(const std::string& name, const std::string& text) {
  if (name != "SAVE ALL PNRA EDITORS CODE TO HISTORY" && name != "load 2 editor from file") return;
  TCommand command(name, nullptr, nullptr, text);
  Notify(&command);
}

void TEditorModel::HandleObjectCommand(const std::string& name, TObject* object) {
  if (name == "PNRA file generated response" || name == "inspector changed") {
    // The object stays with the incoming command.
    TCommand command(name, nullptr, object);
    Notify(&command);
  } else if (name == "fill used object types on screens" || name == "edit project ok button") {
    if (FGenerator == nullptr) return;
    FGenerator->FillUsedObjectTypes();
    UpdateProjectLibraries();
  } else if (name == "add missing handler functions") {
    // A null object or one of another type gives an empty name list. The command still goes on and
    // sends the events text, with no skeleton added if its frame is intact.
    const auto* names = dynamic_cast<TTextLines*>(object);
    auto text = AddMissingHandlers(names ? names->Lines : TStringList());
    if (text == nullptr) return;
    auto payload = std::make_unique<TTextLines>(std::move(*text));
    TCommand command(name, nullptr, payload.get());
    Notify(&command);
  }
}

// Null means that the events text could not be read or written anew, and the caller then sends
// nothing. Without a generator the text comes back unchanged.
std::unique_ptr<TStringList> TEditorModel::AddMissingHandlers(const TStringList& names) {
  TStringList events;
  if (!ReadEditorLines(qb::designer::_etEvents, events)) return nullptr;
  if (FGenerator == nullptr) return std::make_unique<TStringList>(std::move(events));
  // A skeleton put into a module that lost its frame would stand outside
  // any module, and the handler would still count as missing: the module
  // is written anew as a generation writes it (its earlier text kept as
  // "<module>.bak" where something of it would be lost), with an empty body
  // for each handler the design names.
  if (!HasEventsFrame(events, FContext->Language())) return GenerateByKind(KindOfCommand("generate events file"));
  return FGenerator->AddMissingHandlers(events, UnimplementedHandlers(events, names));
}

TStringList TEditorModel::UnimplementedHandlers(const TStringList& events, const TStringList& names) const {
  // A routine the text implements already, or a name given twice, gets no
  // second skeleton: the module would declare it twice.
  const uint8_t language = FContext->Language();
  TStringList present = HandlerRoutineNames(events, language), wanted;
  for (const std::string& name : names) {
    auto same = [&](const std::string& other) {
      return language == olC ? other == name : platform::SameText(other, name);
    };
    if (std::none_of(present.begin(), present.end(), same)) {
      wanted.push_back(name);
      // Adding the name to the present ones catches later duplicates in the same list. With
      // "btnclick" in the text and the names BtnClick, BtnClick and Foo, BASIC and Pascal want
      // only Foo, while C, which compares letter case, wants BtnClick once and Foo.
      present.push_back(name);
    }
  }
  return wanted;
}

// Works on the text just generated, not on the earlier one, so handlers that were carried over or
// freshly written count as present. The names are those given by SetGeneratorInputs; without them
// the text passes through unchanged.
std::unique_ptr<TStringList> TEditorModel::WithMissingHandlers(std::unique_ptr<TStringList> events) {
  const TStringList* used = FGenerator->UsedHandlerNames();
  if (used == nullptr) return events;
  const TStringList wanted = UnimplementedHandlers(*events, *used);
  if (wanted.empty()) return events;
  return FGenerator->AddMissingHandlers(*events, wanted);
}

void TEditorModel::SaveBinaryResource() {
  const auto* project = TGenerationContext::Project();
  if (FGenerator == nullptr || project == nullptr) return;
  const std::string stream = FGenerator->BuildBinaryResource();
  std::string base = platform::ExtractFileName(project->FileName);
  // The name is cut at its first dot, then to eight bytes: "MyLongProject.v2.x" becomes
  // "MyLongProject" and then "MyLongPr", giving "MyLongPr.RES". A name without a dot is kept whole
  // before the second cut.
  base = base.substr(0, base.find('.'));
  if (base.size() > 8) base.resize(8);
  const std::string file = platform::ExtractFilePath(project->FileName) + base + ".RES";
  // The generator gets the bare file name without its folder, and gets it even when the build
  // delivered no bytes.
  FGenerator->BinaryResourceFile = base + ".RES";
  // A builder that failed delivered no bytes and said why: the file of an
  // earlier generation is then left as it is.
  if (stream.empty()) return;
  if (!platform::WriteFileReplacing(file, stream))
    FContext->Dialogs().ShowError("Binary resources", "The binary resource file " + file + " cannot be written.",
                                  "Check that the project folder can be written and has room, then generate the "
                                  "code again.");
}

void TEditorModel::UpdateProjectLibraries() {
  auto* project = TGenerationContext::Project();
  if (project == nullptr || FGenerator == nullptr) return;
  // The libraries added by the previous call are taken out first, so one that is no longer
  // required leaves the project. If {A, B} was added before and {B, C} is required now, A and B
  // are removed, then B and C are added. A null result leaves the list empty.
  for (const std::string& name : FAddedLibraries) project->RemoveUsedLibrary(name);
  FAddedLibraries.clear();
  if (auto libraries = FGenerator->RequiredLibraries()) FAddedLibraries = std::move(*libraries);
  for (const std::string& name : FAddedLibraries) project->AddUsedLibrary(name);
  TCommand command("update library manager", nullptr, project);
  Notify(&command);
}

// ---- TEditorController ------------------------------------------------------------------------------

TEditorController::TEditorController(uint8_t language, IGeneratorDialogs& dialogs, TGenerationServices services)
    : FModel(std::make_unique<TEditorModel>(language, dialogs, std::move(services))) {}

TEditorController::~TEditorController() {
  // The callback captures this controller, so it must be cleared before the controller goes. The
  // container has to be still alive at this point.
  if (FContainer != nullptr) FContainer->SetEventsChangedCallback(nullptr);
}

void TEditorController::BindEditorContainer() {
  IEditorContainer* container = FFindContainer ? FFindContainer() : nullptr;
  // With no finder or no container yet, FContainer stays null and HandlePointer tries again at the
  // next file command.
  if (container == nullptr) return;
  FContainer = container;
  FModel->Attach(container);
  container->SetEventsChangedCallback([this](const TStringList& lines) { EventsFileChanged(lines); });
}

void TEditorController::EventsFileChanged(const TStringList& lines) {
  // The display compares the handlers the design names with the routines
  // the events module implements, not with its lines.
  auto payload = new TTextLines(HandlerRoutineNames(lines));
  // The final true hands the payload to the command, so nothing is deleted here. The number
  // payloads of the generate sequence pass false instead.
  SendCommand(std::make_unique<TCommand>("update events file changed", nullptr, payload, std::string(), 0, true));
}

// The old generator goes first, so a refused new one leaves none behind rather than one for an
// earlier board or language. A new generator also repeats its input checks, whose result
// TCodeGenerator_B keeps for its lifetime. The handler names are left out here and are supplied by
// HandlePointer or the add-handlers command.
void TEditorController::RenewGenerator() {
  FModel->ReleaseGenerator();
  if (FModel->SetGenerator(FModel->CreateCodeGenerator()) && FScreens != nullptr)
    FModel->SetGeneratorInputs(*FScreens, false);
}

void TEditorController::HandleText(const std::string& name, const std::string& text) {
  if (name == "SAVE ALL PNRA EDITORS CODE TO HISTORY" || name == "load 2 editor from file")
    FModel->HandleTextCommand(name, text);
}

void TEditorController::HandleObject(const std::string& name, TObject* object) {
  if (name == "fill used object types on screens" || name == "PNRA file generated response" ||
      name == "edit project ok button") {
    RenewGenerator();
    FModel->HandleObjectCommand(name, object);
  } else if (name == "inspector changed") {
    FModel->HandleObjectCommand(name, object);
  } else if (name == "add missing handler functions") {
    // An existing generator is reused here, unlike in the commands above, and one is made only if
    // there is none.
    if (FModel->Generator() == nullptr) RenewGenerator();
    // With the handler names: a module written anew declares them.
    if (FModel->Generator() != nullptr && FScreens != nullptr) FModel->SetGeneratorInputs(*FScreens, true);
    FModel->HandleObjectCommand(name, object);
  }
}

void TEditorController::HandlePointer(const std::string& name, void*) {
  if (!IsFileCommand(name)) return;
  // The container has to be attached before the generation, since the generated text reaches it
  // through the model's Notify. The inputs are then read again for each file command, so a module
  // sees the screens and handler names as they are now. The pointer argument is ignored.
  if (FContainer == nullptr) BindEditorContainer();
  if (FModel->Generator() != nullptr && FScreens != nullptr) FModel->SetGeneratorInputs(*FScreens, true);
  FModel->GenerateFile(name);
}

// ---- the generate sequence -----------------------------------------------------------------------------

bool RunGenerateSequence(qb::designer::TController& sender, TEditorModel& model,
                         const TGenerateSequenceOptions& options) {
  auto* project = TGenerationContext::Project();
  const std::string path = project != nullptr ? project->FileName : std::string();
  const std::string fileName = platform::ExtractFileName(path);
  auto write = [&](const std::string& line) {
    if (options.WriteMessage) options.WriteMessage(line);
  };
  const uint8_t language = model.Context().Language();
  // The language number itself travels in the pointer's bits. It points to no memory and must
  // never be dereferenced or freed.
  auto* number = reinterpret_cast<void*>(uintptr_t(language));
  auto sendNumber = [&](const char* name) {
    // The number payload is no memory of the command's: not owned.
    sender.SendCommand(std::make_unique<TCommand>(name, number, nullptr, std::string(), 0, false));
  };

  // Failures left from an earlier run would otherwise make this one count as refused before it
  // began.
  model.ClearFailures();
  write("  122\t0\t" + path + "\tPNRA Code Generation started");
  // The inputs are checked before anything is written: a refused
  // generation leaves every module, the history and the project as they
  // were (the checks' dialog says why).
  sender.Send("fill used object types on screens");
  // The checks run before the failures are looked at, because they may record their own through
  // the dialogs; the general line is added only when they recorded nothing. With no generator at
  // all the checks are skipped, and each module command then records its own failure.
  if (model.Generator() != nullptr && !model.Generator()->InputsAccepted() && model.Failures().empty())
    model.AddFailure("The inputs of the code generation were refused");
  const bool accepted = model.Failures().empty();
  if (accepted) {
    sender.Send("on generate code");
    sender.Send("fill used events");
    sendNumber("generate resource file");
    if (language == olC) sendNumber("generate resource header file");
    if (qb::designer::IsFT8xxController() && (language == olPascal || language == olBasic))
      sendNumber("generate types file");
    if (project != nullptr && project->UseBinaryResources()) sendNumber("generate binary resource file");
    for (const char* name : {"generate driver file", "generate events file", "generate main file", "generate objects file"})
      sendNumber(name);
    sender.Send("after generate code");
    // The project is marked as modified once the inputs were accepted, even if some module failed
    // afterwards.
    if (project != nullptr) project->SetModified(true);
  }

  const bool succeeded = model.Failures().empty();
  if (succeeded) {
    write("  123\t0\t" + fileName + "\tPNRA Code Generation succesfully finished");
    if (!options.PartOfBuild && options.ShowCodeGeneratedMsg && options.ShowInformation)
      options.ShowInformation("Code generated", "Your code has been succesfully generated.",
                              "You can check your generated code in editors.");
  } else {
    // Each failure is copied, so the line breaks replaced below stay in the model's own list.
    for (std::string failure : model.Failures()) {
      // One message line each: the line breaks of a dialog's text become
      // blanks.
      for (char& c : failure)
        if (c == '\r' || c == '\n') c = ' ';
      write("  123\t0\t" + fileName + "\t" + failure);
    }
    write("  123\t0\t" + fileName + "\tPNRA Code Generation finished with errors");
  }
  // This line is written after a failed generation too; the returned value is what tells the
  // caller whether the build has complete modules to work with.
  if (options.PartOfBuild) write("  123\t0\t" + fileName + "\tInitiate project build");
  return succeeded;
}

}  // namespace qb::generators
