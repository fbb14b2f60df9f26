// The generic TFT generator in BASIC: the generator class that the editor
// model drives, and the assemblers of its objects, resources, events and
// main modules. The assemblers are free routines over the context's
// current generator; each returns or fills a module text as whole lines.
#pragma once

#include <memory>
#include <string>

#include "designer/generators/code_generator_base.h"

namespace qb::generators {

// The four marker lines of the events module that keep the user's code
// over every regeneration, and the two lines framing the externals.
inline constexpr const char* kUserDeclarationsStart = "'-------------- User code declarations ---------------'";
inline constexpr const char* kUserDeclarationsEnd = "'----------- End of User code declarations -----------'";
inline constexpr const char* kUserCodeStart = "'--------------------- User code ---------------------'";
inline constexpr const char* kUserCodeEnd = "'----------------- End of User code ------------------'";
inline constexpr const char* kExternalsStart = "'--------------------- Externals ---------------------'";
inline constexpr const char* kExternalsEnd = "'----------------- End of Externals ------------------'";

class TCodeGenerator_B : public TCodeGeneratorBase {
 public:
  explicit TCodeGenerator_B(TGenerationContext& context);

  // The BASIC skeletons "sub procedure <name>()" ... "end sub", each
  // inserted right above the text's "end." line (else above its last
  // line, or at the start of an empty text); later names land above
  // earlier ones.
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& eventsText, const TStringList& names) override;
  std::unique_ptr<TStringList> GenerateObjects() override;
  // The design size of the start screen, then the whole driver module
  // (AddDriverModule).
  std::unique_ptr<TStringList> GenerateDriver() override;
  std::unique_ptr<TStringList> GenerateEvents(const TStringList& previousText) override;
  std::unique_ptr<TStringList> GenerateMain() override;
  // The generic generator has no types module (only FT8xx boards ask for
  // one): nothing is delivered.
  std::unique_ptr<TStringList> GenerateTypes() override;
  // The constant or RAM initialiser of the object's kind (Order: the
  // object's index).
  void AddObjectInitializer(TStringList& lines, const std::string& screenName, bool constant, int objectIndex,
                            TCustomDiagramBlock& object) override;

  // The generation's checks, made once for this generator (one generate
  // sequence): CheckGenerationInputs and a project name that can name the
  // generated modules. The modules are generated only when they pass.
  bool InputsAccepted() override;
  // The display connections the driver declares (CheckDisplayConnections).
  bool CheckBoardConnections() const override;

 private:
  int FInputsState = 0;  // 0 not checked, 1 accepted, 2 refused
};

// ---- module assemblers ---------------------------------------------------------------------

// The objects module: the event routine type, the constants the draw
// routines compare with, the object and screen records, the pointer types
// and, with static screens, the screen numbers.
std::unique_ptr<TStringList> BuildObjectsModule(TGenerationContext& context);

// The resources module of a project that keeps its resources in code: the
// font tables of the generator's font list and the picture arrays of its
// image list (setting the context's picture switches), in the context's
// language. BASIC: "module p_resources" ... "implements", "end.", the last
// line of each font table ending in " code " (+ " far" on dsPIC and AVR).
// Pascal: "unit p_resources;" ... "implementation", "end.", the font's last
// line ending in " code; " (+ " far;"). C: no frame; the font's first line
// takes the code-memory words (CFontTableHead). Only the C form writes
// header lines: BuildResourcesModule turns the first line of every font
// table and picture array into its declaration (CHeaderDeclaration). With
// no module list the module lines are dropped.
void AddResourceSources(TGenerationContext& context, TStringList* header, TStringList* module);
void BuildResourcesModule(TGenerationContext& context, TStringList* header, TStringList* module);

// The marker lines of the events module in an output language: BASIC the
// constants above and "' Event Handlers"; C and Pascal the same texts
// between "//" marks and "// Event Handlers".
struct TEventsMarkers {
  std::string DeclarationsStart, DeclarationsEnd, UserCodeStart, UserCodeEnd, ExternalsStart, ExternalsEnd, Handlers;
};
TEventsMarkers EventsMarkers(uint8_t language);

// The events module over the context's previous events text: the user
// declarations, the user code and the handler section carried over, or
// fresh skeletons for the used handlers. When the previous text held
// something that cannot be carried over (the user-code start marker was
// edited or is missing), the previous text is first saved beside the
// events module's file as "<file>.bak" and a message says so. When that
// copy cannot be written, the error dialog says so and no module is
// returned, so the previous text stays where it is.
std::unique_ptr<TStringList> BuildEventsModule(TGenerationContext& context);

// The lines strictly between the first line holding `startMarker` and the
// next line holding `endMarker`. Without that end marker the copy stops at
// the first later line holding `stopLine` (when given), else at the end of
// the text. Nothing without the start marker.
TStringList KeptLinesBetweenMarkers(const TStringList& lines, const std::string& startMarker,
                                    const std::string& endMarker, const std::string& stopLine = {});

// The main module: the header comment and the program that starts the
// touch panel and polls it for ever.
std::unique_ptr<TStringList> BuildMainModule(TGenerationContext& context);
// The header comment of the main module (project, tool, date, device,
// board, clock and compiler with their product pages).
void AddMainHeaderComment(TGenerationContext& context, TStringList& lines);
// Puts the touch-poll line into a main-module text (commented out when the
// project has touch disabled).
void PlaceCheckTPCall(uint8_t language, TStringList& lines);

// The index of the first line whose trimmed text is "end." (any case),
// else the last line's index; -1 for an empty text.
long FindEndDotLine(const TStringList& lines);

// The handler routines an events text implements: the name of every line
// "sub procedure Name(...)" after its "implements" line (the whole text
// without one; letter case of the words ignored, the interface's forward
// declarations not counted), in their order, each once (BASIC names are
// compared without regard to case).
TStringList HandlerRoutineNames(const TStringList& eventsText);

// The same for an events text of the given output language: BASIC as
// above; Pascal every "procedure Name" after its "implementation" line; C
// every "void Name(" that is not a prototype (its line does not end in
// ";").
TStringList HandlerRoutineNames(const TStringList& eventsText, uint8_t language);

}  // namespace qb::generators
