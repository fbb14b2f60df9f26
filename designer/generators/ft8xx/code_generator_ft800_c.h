// The C generator of boards with an FT8xx display controller, made when
// the output language is C. It is the twin of the BASIC generator: it runs
// the same emitters, at the same points and under the same conditions, and
// writes their lines in C (c_syntax.h). Its own text is what C lays out
// differently: the screen structures' members, the object-pointer
// declarations, the animation guards of the spinner and the screen saver,
// and the stubs of missing handlers.
#pragma once

#include <memory>
#include <string>

#include "designer/generators/ft8xx/code_generator_ft800_basic.h"

namespace qb::generators::ft8xx {

class TCodeGeneratorFT800_C : public TCodeGeneratorFT800_Basic {
 public:
  // The BASIC generator's construction, then the C tokens "&", "//", "{"
  // and "};".
  explicit TCodeGeneratorFT800_C(TGenerationContext& context);

  // The events text with, after its last line, an empty line,
  // "void <name>() {", an empty line and "}" per name in list order.
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& eventsText, const TStringList& names) override;

  // The BASIC header comment as a C comment: "/*" for its first line, the
  // other lines without their "'", " */" before its closing empty line.
  void AddHeaderComment(TStringList& lines) const;
  // The header comment, the objects header's include and main() with the
  // start-up and the stack's loop (its call a comment when touch is off);
  // empty without an active designer project.
  std::unique_ptr<TStringList> GenerateMain() override;
  // The events module in C around the user's blocks of the earlier text,
  // which the BASIC twin reads and checks (markers by language, the
  // earlier text saved when a marker was edited): the two headers'
  // includes, the user code between its markers, "// Event Handlers" and
  // the handlers, or an empty handler per used name.
  std::unique_ptr<TStringList> GenerateEvents(const TStringList& previousText) override;

  // ---- the objects header and the driver module (c_objects.cpp, c_driver.cpp) ---------------
  // The objects header: the chip's types header copied first, then the
  // guards, the text-alignment enumeration, the screens' forward names, the
  // shared types, the screen structures, the constant blocks' declarations,
  // the screens and objects declared, the handler, caption and event lists
  // and the routine prototypes. Empty without an active designer project.
  std::unique_ptr<TStringList> GenerateObjects() override;
  // The driver module: the includes, the board's external-memory
  // declarations, the module connections, the constant blocks and the
  // global tables, the screen tables, the screens' and objects' definitions
  // and the driver's routines.
  std::unique_ptr<TStringList> GenerateDriver() override;
  // With C output on an FT8xx board: the chip's types header
  // (<chip word>_Types.h) from the IDE's "Resources/" folder into the
  // project folder, replacing a file of that name. A copy that fails is
  // reported in the error dialog (and so in the build messages) and gives
  // false; the modules are generated all the same.
  bool CopyChipTypesHeader() const;
  // The constant blocks of the objects header (`external`) or the driver.
  void AddConstantBlocks(TStringList& l, bool external);
  // The screens, their event records, the objects with their event records
  // and caption arrays, and the per-screen object arrays: declared
  // (`external`, the objects header) or defined (the driver).
  void AddObjectsDeclarations(TStringList& l, bool external);
  // The objects header's lists of the user's handlers, the caption arrays
  // and the event records.
  void AddHandlerCaptionEventLists(TStringList& l);
  void AddPrototypes(TStringList& l);

  // ---- resources (c_resources.cpp) -----------------------------------------------------------------
  // Collects the pictures and fonts and computes the layout; with binary
  // resources the base's module. Else the font tables (their first line in
  // code memory) and the picture arrays in C, each table's first line kept
  // in ImageHeads for the resources header. No frame, no side file.
  std::unique_ptr<TStringList> GenerateResources() override;
  // With binary resources the base's header; else the declarations of the
  // tables of this generation's resources module between guards.
  std::unique_ptr<TStringList> GenerateResourcesHeader() override;

  // ---- initialisers (c_initializers.cpp) --------------------------------------------------------
  // The elements of one object record in C (the BASIC twin's elements with
  // C names and values): "value, // path" lines, or "path = value;".
  void AddObjectInitializer(TStringList& lines, const std::string& screenName, bool constant, int objectIndex,
                            TCustomDiagramBlock& object) override;
  void AddScreenRecordInitializer(TStringList& lines, TatDiagram* screen, bool constant);
  // An event record's five elements after an empty line: the handler (or
  // "(void *)0") and the four sound elements, flat.
  void AddEventInitializer(TStringList& lines, const std::string& name, bool constant, int volume,
                           const std::string& pitch, const std::string& tone, const std::string& sound,
                           const std::string& handler);
  // "static void InitObjects() {": the RAM screens' and RAM objects'
  // assignments with their events'.
  void AddInitObjectsRoutine(TStringList& lines);

  // The objects header's shared types: TPointer, TObjInfo, TTouchStat,
  // the handler and action types, TEvtSound, TCEvent/TEvent, with an
  // active project TCRect/TRect, then the record type of every used type.
  void AddSharedTypes(TStringList& l);
  // The record type of one object type: the BASIC twin's members, in its
  // order and under its conditions, as C members (the type column padded).
  void AddObjectRecordType(TStringList& l, int type);

  // "CurrentOvScreen." with constant screens, else "CurrentScreen->".
  std::string ScreenPrefix() const;

  // The members of a screen structure over `types`: the current screen's
  // (with Static, events as TPointer), else the constant screens'
  // (`constantScreens`, events TCEvent *) or the RAM screens' (TEvent *).
  void AddScreenRecordFields(TStringList& l, const TObjTypeSet& types, bool currentScreen, bool constantScreens);
  // The copy of the screen chosen by aScreenID into CurrentOvScreen.
  void AddScreenCopyStatements(TStringList& l, bool constant);
  // The object pointers of the routines that walk a screen's arrays, with
  // ptrO/ptrCO; the screen saver's only with `withScreenSaver`.
  void AddObjectPointerDeclarations(TStringList& l, const TObjTypeSet& types, bool withScreenSaver);

  // ---- drawing routines and their blocks, in C -------------------------------------------------
#define QB_FT8XX_C_ROUTINE(name) void name(TStringList& l, bool constant);
#define QB_FT8XX_C_ROUTINE1(name) void name(TStringList& l);
#define QB_FT8XX_C_BLOCK(name) void name(TStringList& l, const std::string& obj, int type);
#include "designer/generators/ft8xx/c_emitters.def"
#undef QB_FT8XX_C_ROUTINE
#undef QB_FT8XX_C_ROUTINE1
#undef QB_FT8XX_C_BLOCK
  // The spinner under its guard, which returns 1 after drawing and 0 when
  // the spinner is not the screen's running animation.
  void AddEveSpinnerBody(TStringList& l, const std::string& p, int type);
  // The screen saver under its guard.
  void AddEveScreenSaverBody(TStringList& l, const std::string& p, int type);

 private:
  // Runs a BASIC emitter at the current level and appends its lines in C.
  template <class Emit>
  void InC(TStringList& l, Emit&& emit) {
    TStringList basic;
    emit(basic);
    const TStringList c = RenderBasicAsCLines(basic);
    l.insert(l.end(), c.begin(), c.end());
  }
  static TStringList RenderBasicAsCLines(const TStringList& basic);
};

// The FT8xx generator of the context's output language: the C generator
// for C (byte 1), the BASIC one for BASIC (byte 3, the IDE's); null for a
// language without an FT8xx generator here.
std::unique_ptr<TCodeGeneratorFT800_Basic> MakeFt8xxGenerator(TGenerationContext& context);

}  // namespace qb::generators::ft8xx
