// The base of every screen code generator: the virtual operations through
// which the generate commands drive a generator, the screens with their
// counts and numbers, the object types used on static and dynamic screens,
// the indenting line writer of the FT8xx generators, and the questions on
// object types and on the board that several module emitters share.
//
// A screen is the diagram of a designer screen page. The generators read a
// screen's settings through its published properties (Static_,
// StartScreen, Orientation, Color) and its controls through the diagram's
// control list, in the diagram's order; they change a screen only where a
// rule below says so.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "designer/diagram/diagram.h"
#include "designer/core/value_ranges.h"
#include "designer/generators/generation_context.h"
#include "designer/generators/obj_types.h"
#include "designer/generators/resources.h"

namespace qb::generators {

using qb::diagram::TatDiagram;
using qb::diagram::TCustomDiagramBlock;

// The screens of a design in the order of the screen tabs (not owned).
using TScreenList = std::vector<TatDiagram*>;

// ---- screen settings --------------------------------------------------------------

// The screen is kept as a constant record in code memory (its number
// carries the bit 0x8000). False for no screen or a screen without the
// property.
bool ScreenIsStatic(const TatDiagram* screen);
// The screen is shown first.
bool ScreenIsStartScreen(const TatDiagram* screen);
// 0 portrait, 1 landscape (the default of a screen without the property).
int ScreenOrientation(const TatDiagram* screen);
// The background colour (the published Color, else the diagram's own).
int32_t ScreenColor(const TatDiagram* screen);

// The state of one FT8xx object initialiser being written.
struct TInitElementBasicInfo {
  TInitElementBasicInfo() { Clear(); }
  // No list, no owner name, width -1 (nothing is written), assignment form,
  // no line prefix.
  void Clear();
  TStringList* List = nullptr;  // not owned
  std::string OwnerName;
  int32_t Width = -1;
  bool ListForm = false;
  std::string LinePrefix;
};

class TCodeGeneratorAbstract {
 public:
  // The base creation: no indentation, empty lists, no handler names,
  // every other field zero or empty.
  explicit TCodeGeneratorAbstract(TGenerationContext& context);
  // Stops being the context's current generator.
  virtual ~TCodeGeneratorAbstract();
  TCodeGeneratorAbstract(const TCodeGeneratorAbstract&) = delete;
  TCodeGeneratorAbstract& operator=(const TCodeGeneratorAbstract&) = delete;

  // ---- the virtual operations, in their fixed order --------------------------------
  // ProjectFile := path; ProjectName := its file name without folder and
  // last extension.
  virtual void SetProjectFile(const std::string& path);
  // The graphics-RAM layout of the FT8xx generators; the base has none.
  virtual void ComputeGRamLayout() {}
  // The elements of one object record (FT8xx generators).
  virtual void AddObjectInitializer(TStringList& lines, const std::string& screenName, bool constant,
                                    int objectIndex, TCustomDiagramBlock& object) = 0;
  // The types module (FT8xx generators); a new list owned by the caller.
  virtual std::unique_ptr<TStringList> GenerateTypes() = 0;
  // The events text with a skeleton for each of the names added.
  virtual std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& eventsText,
                                                          const TStringList& names) = 0;
  virtual std::unique_ptr<TStringList> GenerateObjects() = 0;
  virtual std::unique_ptr<TStringList> GenerateDriver() = 0;
  // previousText: the current text of the events module's editor page
  // (empty when none is open).
  virtual std::unique_ptr<TStringList> GenerateEvents(const TStringList& previousText) = 0;
  virtual std::unique_ptr<TStringList> GenerateMain() = 0;
  // The resources module of a project that keeps its resources in a binary
  // file (built from the lists as they are); null otherwise.
  virtual std::unique_ptr<TStringList> GenerateResources();
  // The same with the resource header lines.
  virtual std::unique_ptr<TStringList> GenerateResourcesHeader();
  // The resource builder over the font and picture lists; a builder that
  // fails, or none handed in, is reported in the error dialog and delivers
  // nothing.
  virtual void BuildResources(TStringList& moduleLines, TStringList& headerLines, std::string& stream);
  // Collects fonts and pictures afresh and returns the resource file's bytes.
  virtual std::string BuildBinaryResource();
  // One entry per distinct font of the screens and of the resource screen,
  // each rendered by the font library; entries of the system font are left
  // out at the end.
  virtual void CollectFonts(TFontList& fonts);

  // ---- the line writer of the FT8xx generators ---------------------------------------
  // IndentText := 2 x level blanks (kept when it has that length already).
  void SetIndentLevel(int32_t level);
  void Indent() { SetIndentLevel(IndentLevel + 1); }
  void Outdent() { SetIndentLevel(IndentLevel - 1); }
  // Appends IndentText + text; nothing without a list.
  void AddLine(TStringList* lines, const std::string& text) const;

  // ---- inputs handed in before each command ----------------------------------------------
  // Keeps the list (not owned) and counts its static and dynamic screens.
  void SetScreens(const TScreenList* screens);
  const TScreenList* Screens() const { return ScreenList; }
  void SetUsedHandlerNames(const TStringList* names) { HandlerNames = names; }
  const TStringList* UsedHandlerNames() const { return HandlerNames; }
  // The counts of the stored list, counted afresh on every call.
  int32_t StaticScreenCount() const;
  int32_t DynamicScreenCount() const;
  bool HasStaticScreens() const { return StaticScreenCount() > 0; }
  bool HasDynamicScreens() const { return DynamicScreenCount() > 0; }
  // "FT800", "FT810" or "FT812" by the board's FT8xx display controller;
  // any other controller leaves the chip word as it is.
  void SetFTChipName();

  // ---- screens and objects ----------------------------------------------------------
  // Clears and fills UsedTypes, UsedTypesStatic, UsedTypesDynamic,
  // HasStaticObjects and HasDynamicObjects from every control of every
  // screen; nothing changes without a screen list.
  void FillUsedObjectTypes();
  // The number of the screen's controls of the type.
  int32_t CountObjectsOfType(const TatDiagram* screen, int type) const;
  // The number of the screen's controls whose type is in UsedTypes, type 0
  // left out: group blocks, legacy widgets and framework blocks take no
  // drawing order, so counting them would leave the generated DrawScreen
  // loop waiting for an order no object has. 0 for no screen.
  int32_t CountUsedObjectsOnScreen(const TatDiagram* screen) const;
  // The place of the screen's control `index` in the screen's drawing
  // sequence (its Order): the number of controls before it that
  // CountUsedObjectsOnScreen counts, so that a screen's drawn objects carry
  // the orders 0 to ObjectsCount - 1 whatever group blocks stand between
  // them.
  int32_t DrawingOrder(const TatDiagram* screen, size_t index) const;
  // DrawingOrder of every control of the screen, in one pass (the loops
  // over a screen's controls take them from here, so that a generation
  // stays linear in the widgets).
  std::vector<int32_t> DrawingOrders(const TatDiagram* screen) const;
  // Static screens are numbered 0x8000, 0x8001 ... and dynamic screens 0,
  // 1 ..., each in list order; a screen not in the list gets the number of
  // listed screens of its kind, without the bit.
  int32_t ScreenID(const TatDiagram* screen) const;
  // The first start screen in list order is portrait; false without one.
  bool StartScreenIsPortrait() const;
  // For every control of the screen with a text cell: its use of the
  // screen font is switched off; controls of the type add AddressToken +
  // name + "," to dest.
  void AddObjectNamesOfType(TatDiagram* screen, TStringList& dest, int type) const;

  // ---- fonts and pictures ---------------------------------------------------------------
  // Renders the font's characters through the font library into `dest`
  // (the glyph table without the library's header lines, its declaration
  // naming `identifier`): the source name of the table made an identifier,
  // "_Regular" or "_" + the style name appended. False, after the error
  // dialog naming the font, when the library fails or returns fewer than
  // nine lines.
  bool RenderFontSource(const TFontSpec& font, TStringList* dest, std::string& identifier, uint8_t language);
  std::string FindFontName(qb::diagram::TPersistent* widget) const { return Fonts.FindFontName(widget); }
  std::string FontEntryName(size_t index) const { return Fonts.GetFontName(index); }
  // "Tahoma10x11_Regular" with binary resources is the display library's
  // own font ("TFT_defaultFont", "TFT_16bit_defaultFont" on a 16-bit bus);
  // any other identifier stays.
  std::string MapFontName(const std::string& identifier) const;
  // The used types whose widget class has the text capability, and the
  // used picture types 7, 8, 35 and 36. A class is asked through a widget
  // of it made for the question (classes not registered count as without).
  TObjTypeSet GRamObjectTypes() const;
  // The pictures of the screens' image widgets when a picture type (7, 8,
  // 35) is used, and of the resource screen when the project keeps external
  // resources. Nothing without a list.
  void CollectImages(TMyImageList* images);
  // The source array of every collected picture; each array's first line
  // also goes to ImageHeads.
  void AddImageSources(TStringList& lines);

  // ---- board code ------------------------------------------------------------------------
  // With binary resources: the board's external-memory declarations
  // between comment lines, its initialisation and its get-data code
  // ("%FILE_NAME" in any case replaced by BinaryResourceFile; in the
  // get-data code "Ext_Data_Buffer" by "f16_sector.fSect" when the board
  // reads resources through its file system), each after a blank line.
  // Nothing without a list or lines.
  void AddExtMemDeclarations(TStringList* lines) const;
  void AddExtMemInitCode(TStringList* lines) const;
  void AddExtMemGetDataCode(TStringList* lines) const;
  // A blank line and the board's MCU initialisation lines, when it has any.
  void AddBoardInitMcuCode(TStringList* lines) const;

  // ---- required libraries and shared constant blocks ---------------------------------------
  // The library flags of the board, the touch controller and the used
  // types; 0 without an active designer project.
  uint32_t LibraryFlags() const;
  // The compiler libraries the generated program needs, sorted without
  // regard to case, each once.
  std::unique_ptr<TStringList> RequiredLibraries() const;
  // The constant blocks of the FT8xx generators, in the language given
  // (definitions, or with `external` the external declarations).
  void AddObjectTypeConstants(TStringList& lines, uint8_t language, bool external) const;
  void AddEventTypeConstants(TStringList& lines, uint8_t language, bool external) const;
  void AddStackFlagConstants(TStringList& lines, uint8_t language, bool external) const;
  void AddAnimationTable(TStringList& lines, uint8_t language, bool external) const;
  void AddDrawHandlerTable(TStringList& lines, uint8_t language, bool external) const;

  // ---- object type predicates -------------------------------------------------------------
  // Not a line, progress bar, audio, spinner or screen saver (17, 18, 23,
  // 24, 30, 34, 35).
  static bool HasPressArea(int type);
  static bool AnyPressAreaType(const TObjTypeSet& set);
  // Circles, circle buttons, clock, gauge, dial (9 to 12, 25 to 27).
  static bool HasCircularPressArea(int type);
  bool UsesEveAnimationTypes() const;
  // Widgets with a caption (1 to 4, 11, 12, 21, 22, 29, 38, 41 to 44).
  bool UsesCaptionObjectTypes() const;

  // ---- board predicates --------------------------------------------------------------------
  static bool Is16BitControllerType();
  // The 16-bit display bus test that selects the 16-bit display library.
  static bool Uses16BitTFTLibrary();
  static bool Is16BitDsPicOrPic32Board();
  static bool Is32BitArchitecture();

  // ---- the generation's checks -------------------------------------------------------------
  // Whether a module can be generated: an active designer project with a
  // board whose size text is two numbers joined by "x", at least one
  // screen, and no widget of a class the generators do not know. Shows the
  // error dialog naming the first fault and gives false.
  // Then every screen, widget and handler name must be a BASIC identifier,
  // none of the designer's reserved words and names, and not declared by
  // the device's definition unit (when the context names the compiler
  // folder): the first that is not is named in the error dialog, and the
  // answer is false. The display size and every widget's position and
  // size must fit the numbers of the generated program (CheckValueRanges),
  // and the board must name the display's connections
  // (CheckBoardConnections).
  bool CheckGenerationInputs() const;
  // Whether the generate sequence may write any module: the checks above
  // (a generator may add its own). A refused generation writes nothing.
  virtual bool InputsAccepted() { return CheckGenerationInputs(); }
  // The type the generated records keep widgets' positions and sizes in:
  // bytes or words by the display's size (CoordinateType); the FT8xx
  // records keep integers.
  virtual qb::designer::TValueType CoordinateValueType() const;
  // A number of a widget's record that the design gives and that the record
  // keeps in a byte or a word.
  struct TRecordValue {
    std::string Field;
    double Value = 0;
    qb::designer::TValueType Type = qb::designer::TValueType::Byte;
  };
  // Those numbers of a widget (its position and size aside): the generic
  // records' pen width, corner radius, picture ratio and progress bar
  // positions.
  virtual std::vector<TRecordValue> RecordValues(const TCustomDiagramBlock& control) const;
  // The most widgets a screen may hold: the records keep a widget's place
  // in its screen's drawing order (Order) in a byte, 0 to 255.
  virtual int32_t MaxWidgetsOnScreen() const { return 256; }
  // Whether the board names every display connection the driver declares;
  // false after the error dialog naming the board and what it lacks. The
  // base asks for none.
  virtual bool CheckBoardConnections() const { return true; }

  TGenerationContext& Context() const { return FContext; }
  // Makes this the generator the context's emitters write for.
  void MakeCurrent() { FContext.Generator = this; }

  // ---- fields ---------------------------------------------------------------------------------
  std::string IndentText;
  int32_t IndentLevel = 0;
  TObjTypeSet UsedTypes, UsedTypesStatic, UsedTypesDynamic;
  bool HasStaticObjects = false;
  bool HasDynamicObjects = false;
  std::string ProjectFile;
  TatDiagram* ResourceScreen = nullptr;  // not owned
  std::string ProjectName;
  // The FT8xx generators' tokens; the generic generators keep them empty.
  std::string AddressToken, CommentToken, OpenToken, CloseToken, ScreenAccessToken;
  std::string FTChipName;
  std::string BinaryResourceFile;
  TFontList Fonts;
  TMyImageList Images;
  TStringList ImageHeads;

 protected:
  TGenerationContext& FContext;

 private:
  // The font names whose stand-in a message named in this generation.
  std::set<std::string> FSubstitutedFonts;
  // Adds an entry for every text widget of the diagram whose font is not
  // listed, and widens an entry whose range a widget extends.
  void AddFontEntries(TFontList& fonts, const TatDiagram* diagram);
  // The name part of CheckGenerationInputs.
  bool CheckNames() const;
  // The number part of CheckGenerationInputs: the board's display size, the
  // number of widgets on each screen (MaxWidgetsOnScreen), the position and
  // size of every widget in CoordinateValueType and its RecordValues; the
  // first that does not fit is named (screen, widget, property, the limit)
  // in the error dialog.
  bool CheckValueRanges() const;
  // The source array of one picture entry (nothing, after a dialog naming
  // the file, for a file that cannot be read or is no BMP or JPEG); the
  // kind of array written in `kind` (0 none, 1 bitmap, 2 JPEG).
  TStringList PictureArray(const TImageInfo& entry, int& kind) const;
  friend void AddImageArrays(TGenerationContext&, TStringList*, TStringList*);

  const TScreenList* ScreenList = nullptr;
  const TStringList* HandlerNames = nullptr;
};

}  // namespace qb::generators
