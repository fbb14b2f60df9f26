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

  // ---- initialisers (pascal_objects.cpp) -----------------------------------------------------
  // The BASIC generator's elements in Pascal: a constant list's elements
  // "  " + Pad(value + ",", W) + " // " + field (the caption references
  // counted with their "@"), or the assignments " := " + value + ";" with
  // the captions as Pascal literals.
  void AddObjectInitializer(TStringList& lines, const std::string& screenName, bool constant, int objectIndex,
                            TCustomDiagramBlock& object) override;
  // A screen record's elements (the array addresses counted with "@" and
  // the screen's "_"), an event record's elements.
  void AddPascalScreenRecordInitializer(TStringList& lines, TatDiagram* screen, bool constant);
  void AddPascalEventInitializer(TStringList& lines, const std::string& name, bool constant, int volume,
                                 const std::string& pitch, const std::string& tone, const std::string& sound,
                                 const std::string& handler);
  // The driver's routine InitObjects: an empty line, "procedure
  // InitObjects();", "begin", the animation table, the assignments of the
  // RAM screens, their events and the RAM objects, "end;".
  void AddPascalInitObjectsRoutine(TStringList& lines);

  // ---- objects unit (pascal_objects.cpp) ------------------------------------------------------
  // The unit's body, or with `external` its ".inc" declarations: per
  // screen the object-list declarations, the screen's event records and
  // record, its objects and the object lists.
  void AddPascalObjectsDeclarations(TStringList& lines, bool external);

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
  // The objects unit (pascal_objects.cpp), its ".inc" written beside it;
  // nothing after the generation's checks refused the design.
  std::unique_ptr<TStringList> GenerateObjects() override;
  // The resources unit (pascal_resources.cpp): with binary resources the
  // base's module; else the font tables and picture arrays, their
  // declarations written to the unit's ".inc" (CR LF). A side file that
  // cannot be written is reported and no unit is returned.
  std::unique_ptr<TStringList> GenerateResources() override;
  // The font tables into the unit, each table's first line into
  // `declarations`.
  void AddPascalFontBlocks(TStringList& module, TStringList& declarations);
  // The modules whose Pascal form this version does not write: each says
  // so in the error dialog and delivers nothing.
  std::unique_ptr<TStringList> GenerateDriver() override;

 private:
  // The lines of a BASIC initialiser in Pascal; `width` widens the value
  // column of a list, `literal` gives the Pascal text of a caption
  // assignment by its name (empty: the BASIC value stays).
  TStringList PascalInitializerLines(const TStringList& basic, bool listForm, size_t width,
                                     const std::function<std::string(const std::string&)>& literal) const;
  // A screen's object lists: the declarations (forward, or with
  // `external`), or the definitions with their elements.
  void AddPascalObjectLists(TStringList& lines, TatDiagram* screen, bool definitions, bool external);
  // The owner's event records; the two widths are the columns of the
  // owner's declarations (name with its colon, type with its semicolon),
  // widened by the records.
  void AddPascalEventDeclarations(TStringList& lines, qb::diagram::TPersistent* owner, const std::string& ownerName,
                                  bool constant, bool screen, size_t& nameWidth, size_t& typeWidth, bool external);
  void AddPascalScreenDeclaration(TStringList& lines, TatDiagram* screen, bool external);
  void AddPascalObjectDeclaration(TStringList& lines, TCustomDiagramBlock* object, bool external, int objectIndex,
                                  TatDiagram* screen);
  // The BASIC routine of a type with a plain frame, into `l`.
  void AddBasicDrawRoutine(TStringList& l, int type);
  std::string FTerminator;
};

}  // namespace qb::generators::ft8xx
