// What one generation shares besides the designer project: the services the
// IDE hands in (the output language, its dialogs, the date of the header
// comment) and the state the generic generator's emitters keep between the
// module commands (the current generator, the token table, the caption-size
// names, the library call names and the switches), in the order in which a
// generation fills them.
//
// The designer project the generators read is the designer's active project
// (qb::designer::ActiveDesignerProject, with its board); the generators
// never own or replace it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb::designer {
class TProjectPNRA;
class TBoard;
}  // namespace qb::designer

namespace qb::generators {

using TStringList = std::vector<std::string>;

// The output languages of the generators (the process-wide language byte).
enum TOutputLanguage : uint8_t { olC = 1, olPascal = 2, olBasic = 3 };

// The IDE's dialogs as the generators use them. Both return when the user
// has closed the dialog.
class IGeneratorDialogs {
 public:
  virtual ~IGeneratorDialogs() = default;
  // The error task dialog ("Error", OK only): the instruction, the content
  // and the collapsible detail; an empty content or detail is not shown.
  virtual void ShowError(const std::string& instruction, const std::string& content, const std::string& detail) = 0;
  // A plain message box.
  virtual void ShowMessage(const std::string& text) = 0;
};

// The language words of the controller configuration routines.
struct TLanguageTokens {
  std::string Indent, BlockOpen, BlockClose, StatementEnd, BitOr, Assign, Then, Comment, AddressOf, LongPointer,
      WordPointer, EndIf, RoutineHead, HeadTail, Return, NotEqual;
  bool operator==(const TLanguageTokens&) const = default;
};

class TCodeGeneratorAbstract;
class IFontEngine;
class IResourceBuilder;

// What the IDE hands a generation besides the language and the dialogs.
struct TGenerationServices {
  // The date text of the header comment ("dd.mm.yyyy hh:nn:ss"); none: the
  // output date of the platform (SOURCE_DATE_EPOCH when set, else the local
  // time).
  std::function<std::string()> Date;
  // The font library; null: glyphforge itself.
  IFontEngine* FontEngine = nullptr;
  // Makes the builder of the binary resource file; none: the designer's
  // TResource (TResourceBuilder). A maker that answers null: such files
  // cannot be built (the generation says so in a dialog).
  std::function<std::unique_ptr<IResourceBuilder>()> MakeResourceBuilder;
  // The compiler folder (holding Defs/, with a trailing "/"): the names the
  // device's definition unit declares are not free for the generated
  // program. Empty: those names are not checked.
  std::string CompilerFolder;
};

class TGenerationContext {
 public:
  TGenerationContext(uint8_t language, IGeneratorDialogs& dialogs, TGenerationServices services = {});
  TGenerationContext(const TGenerationContext&) = delete;
  TGenerationContext& operator=(const TGenerationContext&) = delete;

  // ---- handed in -----------------------------------------------------------------
  uint8_t Language() const { return FLanguage; }
  IGeneratorDialogs& Dialogs() const { return FDialogs; }
  std::string DateText() const { return FServices.Date(); }
  IFontEngine& FontEngine() const;
  // A new builder of the binary resource file: the one handed in, else the
  // designer's TResource.
  std::unique_ptr<IResourceBuilder> MakeResourceBuilder() const;
  const std::string& CompilerFolder() const { return FServices.CompilerFolder; }

  // The active designer project and its board; null when none is open.
  static qb::designer::TProjectPNRA* Project();
  static qb::designer::TBoard* Board();
  // Whether the project's resources go to the binary resource file.
  static bool UseBinaryResources();
  // Whether the board's display controller is the microcontroller's own
  // (TIVA): the display library's calls then differ.
  static bool InternalController();
  // The board's touch panel controller type; 1 without a board.
  static uint8_t TouchControllerType();

  // ---- unit state of the generic generator --------------------------------------------
  // The current generator: the one the emitters write for. Not owned; set
  // when a generator becomes current, cleared by its destruction.
  TCodeGeneratorAbstract* Generator = nullptr;
  // The current generator; throws std::logic_error ("<what> without a
  // current generator") when none is set.
  TCodeGeneratorAbstract& CurrentGenerator(const char* what) const;
  // The token table of the configuration routines (InitLanguageTokens).
  TLanguageTokens Tokens;
  // The caption-size variable names (SetCaptionTokenNames).
  std::string CaptionHeightName, CaptionLengthName;
  // The library call names, set when a generic generator is made: display
  // prefix and suffix, touch prefix, the font and the image call.
  std::string DisplayPrefix, DisplaySuffix, TouchPrefix, FontCallName, ImageCallName;
  // The events module's text before this generation (not owned), kept for
  // the events module's assembler.
  const TStringList* PreviousEventsText = nullptr;
  // Whether the resources module wrote a bitmap or a JPEG array; the image
  // draw routine of the driver chooses its drawing calls by them.
  bool BitmapPictureUsed = false;
  bool JpegPictureUsed = false;

 private:
  uint8_t FLanguage;
  IGeneratorDialogs& FDialogs;
  TGenerationServices FServices;
};

}  // namespace qb::generators
