// The BASIC generator of boards with an FT8xx display controller (FT800,
// FT801, FT810, FT811, FT812, FT813): the module frames and file names, the
// main, types and resources modules with the resources ".inc", and the
// graphics-RAM layout that the later modules read.
//
// A generation runs the resources module first: it collects the fonts and
// pictures and lays every screen's static resources out in graphics RAM.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/ft8xx/gram_layout.h"

namespace qb::generators::ft8xx {

// The graphics RAM of the chips: 256 KB on FT800 and FT801, 1 MB on the
// FT81x.
uint32_t GRamSizeOfChip(const std::string& chipWord);

// The type sets of the driver's graphics-RAM loading.
struct TFt8xxResourceSets {
  TObjTypeSet G;        // the used types that take graphics RAM
  TObjTypeSet Images;   // 7 and 35: pictures that share their sources
  TObjTypeSet Fonts;    // dynamic text types
  TObjTypeSet Clear;    // the dynamic types whose sources are cleared
  TObjTypeSet Static;   // loaded at their fixed addresses
  TObjTypeSet Dynamic;  // allocated at run time
  bool DynamicFonts = false;
};

class TCodeGeneratorFT800_Basic : public TCodeGeneratorAbstract {
 public:
  // The base creation, then the chip word of the board's controller and
  // the BASIC tokens "@", "'", "(", ")".
  explicit TCodeGeneratorFT800_Basic(TGenerationContext& context);

  // ---- the virtual operations --------------------------------------------------------------
  // Every screen laid out in list order; NoGRamFonts true while no screen
  // uses a custom font. A screen whose static resources do not fit into
  // the chip's graphics RAM, and a custom font beyond the fourteenth of a
  // screen (handle 0), are reported through the dialogs by screen name.
  void ComputeGRamLayout() override;
  std::unique_ptr<TStringList> GenerateTypes() override;
  // Empty without an active designer project.
  std::unique_ptr<TStringList> GenerateMain() override;
  // Collects the pictures and fonts and computes the layout; with binary
  // resources the base's module (no ".inc"); else the module of font tables
  // and picture arrays, and its declarations written to the resources
  // ".inc" (CR LF). A side file that cannot be written is reported and no
  // module is returned.
  std::unique_ptr<TStringList> GenerateResources() override;

  // The elements of one object record, its fields as the types module
  // declares them for the object's widget class.
  void AddObjectInitializer(TStringList& lines, const std::string& screenName, bool constant, int objectIndex,
                            TCustomDiagramBlock& object) override;
  // The objects module, its ".inc" written beside it (CR LF); nothing
  // after the generation's checks refused the design (a screen or object
  // name that is no BASIC identifier, a reserved word or a name of the
  // device's definition unit, ...).
  std::unique_ptr<TStringList> GenerateObjects() override;
  // The events text with an empty handler for each name, all placed before
  // the first "end." line (the last name's first); without such a line
  // before the last line, and at the start of an empty text.
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& eventsText, const TStringList& names) override;
  // The driver module and its ".inc": after the generation's checks (names
  // included) the head with its constant blocks, configuration records and
  // screen declarations, then the driver body.
  std::unique_ptr<TStringList> GenerateDriver() override;
  // The board must connect the chip's RST and CS pins and their direction
  // registers (any value; an empty or "TODO" one is reported with the
  // module connections): without them the driver would use pins that
  // nothing declares.
  bool CheckBoardConnections() const override;
  // The FT8xx records also keep in bytes and words a widget's tag, its
  // clock time, its ticks, its value, range and size and a number's
  // length; a screen counts its widgets (and those of each type) in a byte,
  // so it holds at most 255.
  std::vector<TRecordValue> RecordValues(const TCustomDiagramBlock& control) const override;
  int32_t MaxWidgetsOnScreen() const override { return 255; }
  // The FT8xx records keep positions and sizes in integers.
  qb::designer::TValueType CoordinateValueType() const override { return qb::designer::TValueType::Integer; }
  // The events module around the user's blocks of the earlier text (the
  // open page's lines; with an empty text the module's file). An earlier
  // text that loses a block because its marker lines were edited is saved
  // as "<module>.qbas.bak" first, which the dialog says; when that cannot be
  // written nothing is generated.
  std::unique_ptr<TStringList> GenerateEvents(const TStringList& previousText) override;

  // ---- module parts -----------------------------------------------------------------------------
  // The chip's ROM font handle (16..31) of a text object with a system font.
  static int RomFontHandle(TCustomDiagramBlock* control);
  void AddHeaderComment(TStringList& lines) const;
  // The reset and chip-select pins of the board's FT8xx display record. A
  // pin whose value is missing (empty, or holding "TODO") is still written
  // as it stands, and the missing names are reported once in the error
  // dialog.
  void AddModuleConnections(TStringList& lines) const;
  // The font tables into the module, the first line of each into
  // `declarations`.
  void AddFontBlocks(TStringList& module, TStringList& declarations);

  // Writes a side file: the module file name with ".inc", CR LF lines.
  // False, after the error dialog naming the file, when it cannot be
  // written.
  bool WriteSideFile(const std::string& moduleFileName, const TStringList& lines) const;
  // The resources module's side file: the project's resources file, else
  // "<project>_resources.qbas" beside the project file.
  std::string ResourcesSideFileName() const;

  // ---- initialisers (initializers.cpp) ---------------------------------------------------------
  // One element of the record being written (InitInfo): in the list form
  // the padded value, its comma and a comment naming the field; else the
  // assignment.
  void AddInitElement(const std::string& field, const std::string& value);
  void AddScreenRecordInitializer(TStringList& lines, TatDiagram* screen, bool constant);
  void AddEventInitializer(TStringList& lines, const std::string& name, bool constant, int volume,
                           const std::string& pitch, const std::string& tone, const std::string& sound,
                           const std::string& handler);
  // The routine InitObjects: the RAM screens', RAM objects' and their
  // events' assignments.
  void AddInitObjectsRoutine(TStringList& lines);

  // ---- declarations (declarations.cpp) ------------------------------------------------------------
  // The objects module's body, or with `external` its ".inc" declarations.
  void AddObjectsDeclarations(TStringList& lines, bool external);
  // The objects module's side file: the project's objects file, else
  // "<project>_objects.qbas" beside the project file.
  std::string ObjectsSideFileName() const;
  // The driver's screen tables, current-screen variables and routine
  // declarations (definitions, or the ".inc" declarations).
  void AddScreenDeclarations(TStringList& lines, bool external);
  // The copy of the screen chosen by aScreenID into CurrentOvScreen
  // (constant screens from CScreens, RAM screens from DScreens).
  void AddScreenCopyStatements(TStringList& lines, bool constant);
  // Driver-routine locals over a type set: object pointers p<short name>
  // (with the byte pointers ptrO/ptrCO), counters cnt<short name>, typed
  // array pointers, and the assignments of counters and pointers from
  // `prefix` + array name.
  void AddObjectPointerDeclarations(TStringList& lines, const TObjTypeSet& types, bool withScreenSaver);
  void AddCounterDeclarations(TStringList& lines, const TObjTypeSet& types);
  void AddTypedPointerDeclarations(TStringList& lines, const TObjTypeSet& types);
  void AddCounterAssignments(TStringList& lines, const std::string& prefix, const TObjTypeSet& types);
  void AddPointerAssignments(TStringList& lines, const std::string& prefix, const TObjTypeSet& types);

  // ---- canvas-state emitters (canvas_emitters.cpp) --------------------------------------------
  // Line emitters: one call of the chip's library (chip word + routine),
  // arguments as given, joined by ", ".
  void AddBrushSingleColor(TStringList& l, const std::string& style, const std::string& color,
                           const std::string& opacity);
  void AddBrushDualColor(TStringList& l, const std::string& style, const std::string& first,
                         const std::string& second, const std::string& opacity);
  void AddBrush(TStringList& l, const std::string& style, const std::string& gradient, const std::string& first,
                const std::string& second, const std::string& third, const std::string& opacity);
  void AddBrushGradient(TStringList& l, const std::string& style, const std::string& gradient,
                        const std::string& start, const std::string& end, const std::string& opacity);
  void AddPen(TStringList& l, const std::string& width, const std::string& color, const std::string& opacity);
  void AddTag(TStringList& l, const std::string& tag);
  void AddDrawingOptions(TStringList& l, const std::string& options);
  void AddTime(TStringList& l, const std::string& hours, const std::string& minutes, const std::string& seconds,
               const std::string& milliseconds);
  void AddRange(TStringList& l, const std::string& range);
  void AddValue(TStringList& l, const std::string& value);
  void AddSize(TStringList& l, const std::string& size);
  void AddFontSystem(TStringList& l, const std::string& handle, const std::string& color,
                     const std::string& opacity);
  void AddScreenBox(TStringList& l, const std::string& left, const std::string& top, const std::string& right,
                    const std::string& bottom);
  void AddScreenBoxRound(TStringList& l, const std::string& left, const std::string& top, const std::string& right,
                         const std::string& bottom, const std::string& radius);
  void AddScreenRectangleRound(TStringList& l, const std::string& left, const std::string& top,
                               const std::string& right, const std::string& bottom, const std::string& radius);
  void AddScreenLine(TStringList& l, const std::string& x1, const std::string& y1, const std::string& x2,
                     const std::string& y2);
  void AddScreenNumber(TStringList& l, const std::string& x, const std::string& y, const std::string& value);
  void AddScreenGradient(TStringList& l, const std::string& x, const std::string& y, const std::string& width,
                         const std::string& height);
  void AddScreenProgressBar(TStringList& l, const std::string& x, const std::string& y, const std::string& width,
                            const std::string& height);
  void AddScreenScrollBar(TStringList& l, const std::string& x, const std::string& y, const std::string& width,
                          const std::string& height);
  void AddScreenSlider(TStringList& l, const std::string& x, const std::string& y, const std::string& width,
                       const std::string& height);
  void AddScreenToggle(TStringList& l, const std::string& x, const std::string& y, const std::string& width,
                       const std::string& state, const std::string& offText, const std::string& onText);
  // With a suffix between the routine and "(": ext for the font and
  // picture calls, the const suffix for the texts.
  void AddFont(TStringList& l, const std::string& ext, const std::string& handle, const std::string& name,
               const std::string& source, const std::string& color, const std::string& opacity);
  void AddBitmapFullSize(TStringList& l, const std::string& ext, const std::string& first, const std::string& name,
                         const std::string& source, const std::string& blend, const std::string& opacity);
  void AddScreenButton(TStringList& l, const std::string& cs, const std::string& x, const std::string& y,
                       const std::string& width, const std::string& height, const std::string& text);
  void AddScreenText(TStringList& l, const std::string& cs, const std::string& x, const std::string& y,
                     const std::string& text);
  void AddScreenKeys(TStringList& l, const std::string& cs, const std::string& x, const std::string& y,
                     const std::string& width, const std::string& height, const std::string& keys);
  void AddScreenTextPos(TStringList& l, const std::string& cs, const std::string& x, const std::string& y,
                        const std::string& text);
  // Calls spread over three lines (the continuation lines under the
  // first argument), and the two-line major and minor marks.
  void AddScreenCircle(TStringList& l, const std::string& x, const std::string& y, const std::string& radius);
  void AddScreenClock(TStringList& l, const std::string& x, const std::string& y, const std::string& radius);
  void AddScreenDial(TStringList& l, const std::string& x, const std::string& y, const std::string& radius);
  void AddScreenGauge(TStringList& l, const std::string& x, const std::string& y, const std::string& radius);
  void AddMajorMinor(TStringList& l, const std::string& major, const std::string& minor);

  // The texts the emitters build: "Ext" with binary resources; "_Const"
  // for a static object type off the 32-bit architectures; the brush style
  // constant; the test that the object is the touched one (the short form
  // on 32-bit architectures, with the type constant on the others).
  static std::string ExtSuffix();
  static std::string ConstSuffix(int type);
  std::string SolidStyle() const;
  std::string PressedLookTest(const std::string& obj, int type) const;

  // Object blocks: canvas state and shapes from the fields of the object
  // record `obj` points to.
  void AddObjectPen(TStringList& l, const std::string& obj, int type);
  void AddObjectTag(TStringList& l, const std::string& obj, int type);
  void AddObjectTime(TStringList& l, const std::string& obj, int type);
  void AddObjectMajorMinor(TStringList& l, const std::string& obj, int type);
  void AddObjectRange(TStringList& l, const std::string& obj, int type);
  void AddObjectValue(TStringList& l, const std::string& obj, int type);
  void AddObjectSize(TStringList& l, const std::string& obj, int type);
  void AddObjectFont(TStringList& l, const std::string& obj, int type);
  void AddObjectBrushSingle(TStringList& l, const std::string& obj, int type);
  void AddObjectBrushSingleByFields(TStringList& l, const std::string& obj, const std::string& pressedField,
                                    const std::string& normalField, int type);
  void AddObjectBrushGradient(TStringList& l, const std::string& obj, int type);
  void AddObjectBrushDual(TStringList& l, const std::string& obj, int type);
  void AddObjectBrushDualByFields(TStringList& l, const std::string& obj, const std::string& pressedField,
                                  const std::string& normalField, const std::string& secondField, int type);
  void AddEveObjectBrush(TStringList& l, const std::string& obj, int type);
  void AddObjectDrawingOptions(TStringList& l, const std::string& obj, int type);
  void AddObjectBox(TStringList& l, const std::string& obj, int type);
  void AddObjectButton(TStringList& l, const std::string& obj, int type);
  void AddObjectKeys(TStringList& l, const std::string& obj, int type);
  void AddObjectText(TStringList& l, const std::string& obj, int type);
  void AddObjectTextPos(TStringList& l, const std::string& obj, int type);
  void AddObjectNumber(TStringList& l, const std::string& obj, int type);
  void AddObjectGradient(TStringList& l, const std::string& obj, int type);
  void AddObjectProgressBar(TStringList& l, const std::string& obj, int type);
  void AddObjectScrollBar(TStringList& l, const std::string& obj, int type);
  void AddObjectSlider(TStringList& l, const std::string& obj, int type);
  void AddObjectToggle(TStringList& l, const std::string& obj, int type);
  void AddObjectCircle(TStringList& l, const std::string& obj, int type);
  void AddObjectClock(TStringList& l, const std::string& obj, int type);
  void AddObjectDial(TStringList& l, const std::string& obj, int type);
  void AddObjectGauge(TStringList& l, const std::string& obj, int type);
  void AddObjectLine(TStringList& l, const std::string& obj, int type);

  // ---- drawing routines (drawing_routines.cpp) ---------------------------------------------------
  // The parameter of a type's routine: "A" + its short name.
  static std::string DrawParameterName(int type);
  // Every type but polygons and audio objects (19, 20, 24) is drawn by a
  // routine of its own.
  static bool HasDrawRoutine(int type);
  // The draw-handler table of the used types that have a drawing routine:
  // the entries of polygons and audio objects are 0 (DrawObject draws
  // nothing for them), as if their types were not used.
  void AddDrawnTypesHandlerTable(TStringList& lines, uint8_t language, bool external);
  // One routine per kind; with `constant` the const form (the even type).
  // Each starts at level 0 with an empty line and ends at level 0.
  void AddDrawButton(TStringList& l, bool constant);
  void AddDrawButtonRound(TStringList& l, bool constant);
  void AddDrawLabel(TStringList& l, bool constant);
  void AddDrawImage(TStringList& l, bool constant);
  void AddDrawCircle(TStringList& l, bool constant);
  void AddDrawCircleButton(TStringList& l, bool constant);
  void AddDrawBox(TStringList& l, bool constant);
  void AddDrawBoxRound(TStringList& l, bool constant);
  void AddDrawLine(TStringList& l, bool constant);
  void AddDrawCheckBox(TStringList& l);
  void AddDrawRadioButton(TStringList& l);
  void AddDrawProgressBar(TStringList& l);
  void AddDrawEveClock(TStringList& l, bool constant);
  void AddDrawEveGauge(TStringList& l, bool constant);
  void AddDrawEveDial(TStringList& l, bool constant);
  void AddDrawEveKeys(TStringList& l, bool constant);
  void AddDrawEveProgressBar(TStringList& l, bool constant);
  void AddDrawEveButton(TStringList& l, bool constant);
  void AddDrawEveGradient(TStringList& l, bool constant);
  void AddDrawEveText(TStringList& l, bool constant);
  void AddDrawEveNumber(TStringList& l, bool constant);
  // Bodies: the blocks at the current level, `p` the routine's parameter.
  void AddBoxBody(TStringList& l, const std::string& p, int type);
  void AddCircleBody(TStringList& l, const std::string& p, int type);
  void AddButtonBody(TStringList& l, const std::string& p, int type);
  void AddCaptionLayout(TStringList& l, const std::string& p, int type);
  void AddLabelBody(TStringList& l, const std::string& p, int type);
  void AddLineBody(TStringList& l, const std::string& p, int type);
  void AddImageBody(TStringList& l, const std::string& p, int type);
  // Alignments other than left and right place the box (the circle) and
  // the caption as the left one.
  void AddCheckBoxBody(TStringList& l, const std::string& p, int type);
  void AddRadioButtonBody(TStringList& l, const std::string& p, int type);
  // A bar whose Max equals its Min stands at 0 per cent (no division).
  void AddProgressBarBody(TStringList& l, const std::string& p, int type);
  void AddEveClockBody(TStringList& l, const std::string& p, int type);
  void AddEveGaugeBody(TStringList& l, const std::string& p, int type);
  void AddEveDialBody(TStringList& l, const std::string& p, int type);
  void AddEveKeysBody(TStringList& l, const std::string& p, int type);
  void AddEveProgressBarBody(TStringList& l, const std::string& p, int type);
  void AddEveScrollBarBody(TStringList& l, const std::string& p, int type);
  void AddEveToggleBody(TStringList& l, const std::string& p, int type);
  void AddEveSliderBody(TStringList& l, const std::string& p, int type);
  // Inside the animation test: closes it with Result 0 in its else branch.
  void AddEveSpinnerBody(TStringList& l, const std::string& p, int type);
  // Inside the animation test, which it leaves one level out.
  void AddEveScreenSaverBody(TStringList& l, const std::string& p, int type);
  void AddEveButtonBody(TStringList& l, const std::string& p, int type);
  void AddEveGradientBody(TStringList& l, const std::string& p, int type);
  void AddEveTextBody(TStringList& l, const std::string& p, int type);
  void AddEveNumberBody(TStringList& l, const std::string& p, int type);

  // ---- screen drawing (screen_drawing.cpp) ----------------------------------------------------------
  // "CurrentOvScreen." with constant screens, else "CurrentScreen^.".
  std::string ScreenPrefix() const;
  // The types whose objects take graphics RAM (pictures, texts).
  TObjTypeSet LayoutObjectTypes() const;
  // DrawScreenO loads the screen's resources: a picture type is used, or a
  // text type while some screen has a custom font.
  bool LoadsScreenResources() const;
  // The EVE widgets framed with the screen drawing.
  void AddDrawEveScrollBar(TStringList& l);
  void AddDrawEveSlider(TStringList& l);
  void AddDrawEveToggle(TStringList& l);
  void AddDrawEveScreenSaver(TStringList& l);
  void AddDrawEveSpinner(TStringList& l);
  void AddGetEveSketchBmpCfg(TStringList& l);
  void AddDrawEveSketch(TStringList& l);
  // The routines of every used type, in the driver's order.
  void AddDrawRoutines(TStringList& l);
  void AddSetCurrentOvScreenByIndex(TStringList& l);
  void AddEveAnimationRoutines(TStringList& l);
  void AddDrawObject(TStringList& l);
  void AddDrawScreenO(TStringList& l);
  void AddDrawScreen(TStringList& l);
  // The driver's implementation section: the hit test, the drawing
  // routines, the screen drawing with the graphics-RAM loading, the touch
  // machinery, InitObjects, the board's code and InitPNRAStack. False when
  // the start-up cannot be written (the dialog said why).
  bool AddDriverBody(TStringList& l);

  // ---- graphics-RAM loading (resource_loading.cpp) -------------------------------------------
  // The type sets of the loading routines (from the used types that take
  // graphics RAM): pictures that share their source, fonts that share it,
  // the types whose sources are cleared, the static and the dynamic loads.
  TFt8xxResourceSets ResourceSets() const;
  void AddSetIdenticalImageSources(TStringList& l);
  void AddSetIdenticalFontSources(TStringList& l);
  void AddClearDynObjSource(TStringList& l);
  void AddLoadCurrentScreenResToGRAM(TStringList& l);
  // The four routines, each under its own condition.
  void AddResourceLoading(TStringList& l);

  // ---- touch processing and event dispatch (touch_dispatch.cpp) -------------------------------
  void AddIsInsideObject(TStringList& l);
  void AddGetActiveObjectByXY(TStringList& l);
  void AddGetActiveObjectByTag(TStringList& l);
  void AddProcessEvents(TStringList& l);
  void AddOnEvent(TStringList& l);
  void AddProcessIntrinsicClickEffects(TStringList& l);
  // Process_TP_Press, Process_TP_Up, Process_TP_Down, Process_TP_TagChange.
  void AddTouchPhases(TStringList& l);
  void AddProcessPNRAStack(TStringList& l);
  // Everything after the screen drawing, when the touch panel is enabled.
  void AddTouchProcessing(TStringList& l);

  // ---- chip configuration and start-up (chip_config.cpp) ----------------------------------------
  // The record values computed from the board's display record.
  static std::string SwizzleValue(int rgbOrder, int bitOrder);
  static std::string OutBitsValue(int red, int green, int blue);
  static std::string RotateValue(const std::string& rotate);
  // "true"/"false" in any case, or a whole number (0 false); false for
  // another text.
  static bool ParseTruth(const std::string& text, bool& value);
  static bool ResistiveTouchChip();
  static bool TouchEnabled();
  static bool PresetCalibration();
  // The first screen marked as the start screen; null when none is.
  TatDiagram* StartScreen() const;
  // The records into the driver module, their declarations into its ".inc".
  void AddConfigurationRecords(TStringList& l);
  void AddConfigurationDeclarations(TStringList& l);
  // A driver without a marked start screen starts with the first screen
  // (the dialog says so). False, after the dialog, for a board whose
  // SHARED_SPI_LINES the start-up needs but cannot read as true or false.
  bool AddInitPNRAStack(TStringList& l);

  // ---- events module (events_module.cpp) ------------------------------------------------------
  // Copies the lines after the handlers marker (letter case ignored), the
  // first "end." among them left out; false without the marker.
  static bool ExtractEventHandlers(TStringList& target, const std::string& marker, const TStringList& text);
  void AddHandlerDeclarations(TStringList& l) const;
  void AddEmptyHandlers(TStringList& l) const;
  // The events module's file: the designer project's, else beside the
  // project file.
  std::string EventsFileName() const;

  const TFT800GRamInfoList& GRamLayout() const { return *FLayout; }
  TInitElementBasicInfo InitInfo;
  bool NoGRamFonts = false;

 private:
  // "DrawScreen(CurrentScreenID)" with constant screens, else by pointer.
  std::string RedrawCurrentScreen() const;
  // The pressed-look flag lines of a found object (touch search by
  // coordinates, or by tag with the shorter indentation).
  void AddFlagLines(TStringList& l, int type, const std::string& p, bool byXY);
  void AddScreenEventBlock(TStringList& l, const std::string& event);
  void AddLoadBlock(TStringList& l, int type, bool dynamicFonts);
  // Declarations' parts.
  void AddScreenDeclaration(TStringList& lines, TatDiagram* screen, bool external);
  void AddEventDeclarations(TStringList& lines, qb::diagram::TPersistent* owner, const std::string& ownerName, bool constant,
                            bool screen, size_t& nameWidth, size_t& typeWidth, bool external);
  void AddObjectDeclaration(TStringList& lines, TCustomDiagramBlock* object, bool external,
                            const TObjTypeSet& screenTypes, int objectIndex, TatDiagram* screen);
  void AddObjectArrayDeclaration(TStringList& lines, TatDiagram* screen, int type, int form, size_t nameWidth,
                                 size_t recordWidth);
  void AddScreenArrayElements(TStringList& lines, bool constant);
  // chip word + routine + suffix + "(" + the arguments + ")".
  void Call(TStringList& l, const std::string& routine, const std::string& suffix,
            std::initializer_list<std::string> arguments);
  // The three-line calls: the continuation lines start with `blanks`.
  void Call3(TStringList& l, const std::string& routine, int blanks, const std::string& x, const std::string& y,
             const std::string& radius);
  // The routine's head at level 0 after an empty line.
  void AddRoutineHead(TStringList& l, int type, const std::string& h1, const std::string& h2);
  // Head, locals (and a line of the indentation), the Visible test around
  // the body, "end sub".
  void AddDrawRoutine(TStringList& l, int type, const std::string& h1, const std::string& h2,
                      const std::vector<std::string>& locals,
                      void (TCodeGeneratorFT800_Basic::*body)(TStringList&, const std::string&, int));
  // The blocks, one empty line between each two.
  void AddBlocks(TStringList& l, std::initializer_list<std::function<void()>> blocks);
  // "dim animationPtr ..." at level 0 and the test of the screen's running
  // animation; leaves the level at 2.
  void AddAnimationPreamble(TStringList& l, int type);
  void AddLineAt(TStringList& l, int level, const std::string& text);
  // "if (" obj "^." test ") then", the option added, "end if".
  void OptionTest(TStringList& l, const std::string& test, const std::string& option);
  std::unique_ptr<TFT800GRamInfoList> FLayout;
};

}  // namespace qb::generators::ft8xx
