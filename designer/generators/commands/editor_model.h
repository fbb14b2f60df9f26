// The generate commands: the editor controller that the designer registers
// with the control centre, the editor model that owns the current screen
// code generator and turns each "generate ..." command into one module
// text for the editor container, and the fixed command sequence of the
// IDE's generate action with its build messages.
//
// Plain C++: the open editor pages, the display model's screens and
// handler names, the resource collection's screen and the editor container
// come in through the small interfaces below; the IDE implements them over
// its windows, the tests over lists in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/core/patterns.h"
#include "designer/generators/code_generator_abstract.h"

namespace qb::generators {

// The IDE's open editor pages in their order: the file, the generated-file
// kind (TEditorType, 0 for a page without a generated file) and a copy of
// the lines.
class IEditorPages {
 public:
  virtual ~IEditorPages() = default;
  virtual size_t PageCount() const = 0;
  virtual std::string PageFileName(size_t index) const = 0;
  virtual int PageEditorType(size_t index) const = 0;
  virtual TStringList PageLines(size_t index) const = 0;
};

// What the designer's display hands the generators: its screens in tab
// order, the sorted names of the handlers they use, and the resource
// collection's screen (none when there is no collection).
class IScreenSource {
 public:
  virtual ~IScreenSource() = default;
  virtual TScreenList Screens() const = 0;
  virtual TStringList UsedHandlerNames() const = 0;
  virtual TatDiagram* ResourceScreen() const = 0;
};

// The main window's editor container as the model's observer: it stores the
// texts of the notifications, and it reports an edited events page through
// the callback the controller installs (none clears it).
class IEditorContainer : public qb::designer::IObserver {
 public:
  virtual void SetEventsChangedCallback(std::function<void(const TStringList& lines)> callback) = 0;
};

class TEditorModel : public qb::designer::TObservable {
 public:
  // The generators of this model write in `language` and report through
  // `dialogs`; every error they show during a sequence is also recorded as
  // a failure of that sequence.
  TEditorModel(uint8_t language, IGeneratorDialogs& dialogs, TGenerationServices services = {});
  ~TEditorModel() override;

  // The IDE's open editor pages (not owned); none before the IDE hands
  // them in.
  void SetEditorPages(const IEditorPages* pages) { EditorPages = pages; }
  const IEditorPages* GetEditorPages() const { return EditorPages; }

  // Keeps the generator only while an active designer project with a
  // board exists, handing it the project file; any other is released.
  // False when it was not kept.
  bool SetGenerator(std::unique_ptr<TCodeGeneratorAbstract> generator);
  TCodeGeneratorAbstract* Generator() const { return FGenerator.get(); }
  // Releases the current generator (before a new one is made).
  void ReleaseGenerator();
  // Hands the display's screens, handler names and resource screen to the
  // current generator (copies kept for the generator's life).
  void SetGeneratorInputs(const IScreenSource& source, bool handlerNames);

  // A new generator for the active designer project's board in the
  // model's language: the FT8xx generator for an FT8xx display controller,
  // else the generic one; none for a language without a generator.
  std::unique_ptr<TCodeGeneratorAbstract> CreateCodeGenerator();

  // A copy of the lines of the first open page of the project holding a
  // module of that kind. For the events module without such a page, the
  // lines of the events module's file (when it exists), so that the user's
  // code survives a regeneration with the page closed.
  TStringList EditorLinesOfKind(int kind) const;
  // The same; false, after the error dialog, when the events module's file
  // exists but cannot be read (no events text is then generated, so that
  // nothing replaces the user's code).
  bool ReadEditorLines(int kind, TStringList& lines) const;
  // The handler routines the events module implements (HandlerRoutineNames)
  // as the open events page has them, else as its file has them; none when
  // neither can be read (nothing is shown: the inspector asks on every
  // selection).
  TStringList EventsHandlerNames() const;
  // The module text of a kind (1 main, 2 driver, 3 events, 4 objects,
  // 5 resources, 6 resource header, 8 types), or none. Without a generator
  // the message box "CodeGenerator is NIL".
  std::unique_ptr<TStringList> GenerateByKind(int kind);
  // A "generate ..." command: notifies the observers with the module text;
  // "generate binary resource file" saves the binary resource file.
  void GenerateFile(const std::string& name);
  void HandleTextCommand(const std::string& name, const std::string& text);
  void HandleObjectCommand(const std::string& name, qb::designer::TObject* object);
  // The events text with a skeleton for each name it does not implement
  // yet (each once); none when the events module's file exists but cannot
  // be read.
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& names);
  // The names of `names` the events text has no body for, each once.
  TStringList UnimplementedHandlers(const TStringList& events, const TStringList& names) const;
  // A generated events text with a skeleton for every handler the design
  // names that it does not implement.
  std::unique_ptr<TStringList> WithMissingHandlers(std::unique_ptr<TStringList> events);
  // Writes the generator's binary resource file as folder + the first 8
  // characters of the project name (up to its first ".") + ".RES",
  // replacing an older one; the file name goes to the generator's
  // BinaryResourceFile. A file that cannot be written is reported with its
  // path.
  void SaveBinaryResource();
  // Takes the libraries added last out of the project, adds the ones the
  // generator needs now and notifies "update library manager".
  void UpdateProjectLibraries();

  // ---- what a generate sequence records --------------------------------------------------
  // Empties the failure list (at the start of a sequence).
  void ClearFailures() { FFailures.clear(); }
  // Each failure of the sequence as one line: an error the generators
  // showed, a module not generated, a resource file not written.
  const std::vector<std::string>& Failures() const { return FFailures; }
  void AddFailure(const std::string& text) { FFailures.push_back(text); }

  const TStringList& AddedLibraries() const { return FAddedLibraries; }
  TGenerationContext& Context() { return *FContext; }

  // Views that follow every editor model the program makes (the IDE's
  // library manager): when set, each new model asks it for an observer,
  // owns what it gets and attaches it first. None: no such observer.
  using TObserverMaker = std::function<std::unique_ptr<qb::designer::IObserver>(TEditorModel& model)>;
  static void SetStandingObserver(TObserverMaker maker);

 private:
  class TRecordingDialogs;
  static TObserverMaker& StandingObserverMaker();
  std::unique_ptr<TRecordingDialogs> FDialogs;
  std::unique_ptr<TGenerationContext> FContext;
  const IEditorPages* EditorPages = nullptr;
  // The inputs the generator holds by reference.
  TScreenList FScreens;
  TStringList FHandlerNames;
  std::unique_ptr<TCodeGeneratorAbstract> FGenerator;
  TStringList FAddedLibraries;
  std::vector<std::string> FFailures;
  std::unique_ptr<qb::designer::IObserver> FStandingObserver;
};

class TEditorController : public qb::designer::TController {
 public:
  TEditorController(uint8_t language, IGeneratorDialogs& dialogs, TGenerationServices services = {});
  ~TEditorController() override;

  TEditorModel& Model() { return *FModel; }
  // Where the display's screens come from (not owned; none: the generator
  // gets no screens).
  void SetScreenSource(const IScreenSource* source) { FScreens = source; }
  // How the main window's editor container is found when the first file
  // command binds it.
  void SetContainerFinder(std::function<IEditorContainer*()> finder) { FFindContainer = std::move(finder); }
  IEditorContainer* Container() const { return FContainer; }
  // Binds the container: observer of the model, events-changed callback.
  void BindEditorContainer();
  // Sends "update events file changed" with the names of the handler
  // routines the new events text implements (HandlerRoutineNames).
  void EventsFileChanged(const TStringList& lines);

 protected:
  void HandleText(const std::string& name, const std::string& text) override;
  void HandleObject(const std::string& name, qb::designer::TObject* object) override;
  void HandlePointer(const std::string& name, void* pointer) override;

 private:
  // Replaces the model's generator by a new one with the display's inputs.
  void RenewGenerator();
  std::unique_ptr<TEditorModel> FModel;
  const IScreenSource* FScreens = nullptr;
  std::function<IEditorContainer*()> FFindContainer;
  IEditorContainer* FContainer = nullptr;
};

// ---- the generate sequence of the IDE's generate action --------------------------------------

struct TGenerateSequenceOptions {
  // Writes one build message line.
  std::function<void(const std::string& line)> WriteMessage;
  // The information dialog after a generation that succeeded (none: not
  // shown).
  std::function<void(const std::string& instruction, const std::string& content, const std::string& detail)>
      ShowInformation;
  // Generation as part of a build: no information dialog, and the last
  // message asks for the project build.
  bool PartOfBuild = false;
  // The designer setting ShowCodeGeneratedMsg.
  bool ShowCodeGeneratedMsg = true;
};

// Sends the fixed sequence of generate commands through `sender` (the
// control centre) for the active designer project and writes the build
// messages. The message of success is written only when nothing of the
// sequence failed; otherwise each failure is listed and the generation is
// reported as finished with errors. True when nothing failed.
bool RunGenerateSequence(qb::designer::TController& sender, TEditorModel& model,
                         const TGenerateSequenceOptions& options);

}  // namespace qb::generators
