// The Pascal generator of boards with an FT8xx display controller, chosen
// when the output-language byte is 2. It takes every decision of the BASIC
// generator (which routines, blocks, tests and calls, the graphics-RAM
// layout, the column widths) and renders its lines in Pascal through the
// statement table of pascal_statements.h: a routine's body is built by the
// BASIC generator and written again in Pascal, so the two stay twins.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "designer/generators/ft8xx/code_generator_ft800_basic.h"

namespace qb::generators::ft8xx {

class TCodeGeneratorFT800_Pascal : public TCodeGeneratorFT800_Basic {
 public:
  // The BASIC generator's creation, then the Pascal tokens: address-of
  // "@", comment "//", list open "(", list close ");", statement end ";".
  explicit TCodeGeneratorFT800_Pascal(TGenerationContext& context);

  // The statement terminator (";").
  const std::string& StatementTerminator() const { return FTerminator; }

  // ---- drawing -----------------------------------------------------------------------------------
  // Runs a block of the BASIC generator (an emitter, a canvas-state block,
  // a body) at the current level and appends its Pascal form.
  void AddPascalBlock(TStringList& l, const std::function<void(TStringList&)>& basicBlock);
  // True for the types whose drawing routine has the plain frame (every
  // drawn type but the EVE spinner, screen saver and sketch, which the
  // driver frames with the animation test).
  static bool HasPlainDrawFrame(int type);
  // The drawing routine of the type: an empty line, "procedure Draw" +
  // short name + "(" + parameter + ": " + record + "Ptr);", the locals,
  // "begin", the Visible test around the body, "end;". Nothing for a type
  // without a plain frame.
  void AddPascalDrawRoutine(TStringList& l, int type);

  // ---- pieces other modules borrow --------------------------------------------------------------
  // The copy of the chosen screen into CurrentOvScreen (constant screens
  // from CScreens, RAM screens from DScreens).
  void AddPascalScreenCopyStatements(TStringList& lines, bool constant);
  // The field lines of a screen record over the type set: kind 0
  // TOvScreen, 1 TCScreen, 2 TScreen.
  void AddPascalScreenRecordFields(TStringList& lines, const TObjTypeSet& types, int kind) const;
  // The object pointers of the driver routines that walk the object
  // arrays ("var p" + short name, the pointer type written out) and the
  // byte pointers ptrO and ptrCO, at the left margin.
  void AddPascalObjectPointerDeclarations(TStringList& lines, const TObjTypeSet& types, bool withScreenSaver);

  // ---- modules -------------------------------------------------------------------------------------
  void AddPascalHeaderComment(TStringList& lines) const;
  // Empty without an active designer project.
  std::unique_ptr<TStringList> GenerateMain() override;
  // The events text with a stub per missing handler, in the order of the
  // names, before its "end." line (else before its last line).
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& eventsText, const TStringList& names) override;
  // The events unit: the user declarations, user code and handlers of the
  // previous text kept between their markers.
  std::unique_ptr<TStringList> GenerateEvents(const TStringList& previousText) override;
  // The types unit (pascal_types.cpp): the BASIC module's records and
  // fields as Pascal declarations.
  std::unique_ptr<TStringList> GenerateTypes() override;
  // The modules whose Pascal form this version does not write: each says
  // so in the error dialog and delivers nothing.
  std::unique_ptr<TStringList> GenerateObjects() override;
  std::unique_ptr<TStringList> GenerateDriver() override;
  std::unique_ptr<TStringList> GenerateResources() override;

 private:
  void ReportPascalNotGenerated(const std::string& module) const;
  // The BASIC routine of a type with a plain frame, into `l`.
  void AddBasicDrawRoutine(TStringList& l, int type);
  std::string FTerminator;
};

}  // namespace qb::generators::ft8xx
