// Shared readers of the designer's settings: the section text parser over
// lists of lines (the PROJECT_INFO block of the designer file and the text
// form of the configuration records), the XML routines for child elements,
// name/value pairs and code blocks, the controller-name tables and the
// readers of the display and touch controller definition files, and the
// external-memory settings of a board.
//
// Text is Windows-1252 bytes; XML documents hold UTF-8, converted at the
// routines here. Failures throw EDesignerError with a message naming the
// file or the value.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "designer/core/pnra_constants.h"
#include "designer/core/patterns.h"

namespace qb::designer {

using TStringList = std::vector<std::string>;

// A designer file, board file or value the designer cannot use.
class EDesignerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- section text parser ------------------------------------------------------

// Fills Dest from the section of Source that starts at the first line equal
// to StartMarker (whole lines, compared without regard to case, not
// trimmed). The end marker: EndMarker when given; "SCREEN_SECTION" for the
// start marker "0"; "SCREEN_SECTION_END" for "SCREEN_SECTION"; the end of the
// list ("END_OF_LIST") with ToEndOfList; else StartMarker with "_START"
// replaced by "_END". PairsMode collects "name=value" settings (code blocks
// skipped), otherwise the lines in between are copied unchanged.
void ExtractSection(TStringList& dest, const TStringList& source, std::string_view startMarker,
                    std::string_view endMarker, bool toEndOfList, bool pairsMode);
void ExtractPairs(TStringList& dest, const TStringList& source, std::string_view startMarker,
                  std::string_view endMarker);
void ExtractLines(TStringList& dest, const TStringList& source, std::string_view startMarker,
                  std::string_view endMarker);
// Deletes the lines from the first StartMarker line through the first
// EndMarker line when both exist and the end does not come first.
void RemoveSection(TStringList& list, std::string_view startMarker, std::string_view endMarker);
// The value of the first "name=value" entry whose name equals Name without
// regard to case; empty when there is none.
void ValueOfName(const TStringList* list, std::string_view name, std::string& value);
std::string ValueOfName(const TStringList& list, std::string_view name);

// The "_START" -> "_END" rule of the end markers (case-sensitive, every
// occurrence).
std::string EndMarkerOf(std::string_view startMarker);

// ---- conversions of texts in files ----------------------------------------------

// A decimal integer (blanks around allowed); throws EDesignerError
// "'<text>' is not a valid integer value".
int32_t StrToIntChecked(std::string_view text);
// "True"/"False" in any case, or a number (non-zero is true); throws
// EDesignerError "'<text>' is not a valid boolean value".
bool StrToBoolChecked(std::string_view text);
bool TryStrToBool(std::string_view text, bool& value);
inline std::string BoolToStr(bool value) { return value ? "True" : "False"; }

// ---- XML routines -------------------------------------------------------------------

// The text of an element as Windows-1252 bytes.
std::string XmlNodeText(const pugi::xml_node& node);
void XmlChildText(const pugi::xml_node& node, std::string_view name, std::string& text);
std::string XmlChildText(const pugi::xml_node& node, std::string_view name);
// The child's value as an integer, 0 when the node or the child is missing;
// a value that is not a number throws EDesignerError.
int32_t XmlChildInt(const pugi::xml_node& node, std::string_view name);
void XmlChildTexts(const pugi::xml_node& node, TStringList* strings);
void XmlChildPairs(const pugi::xml_node& node, TStringList* strings);
void XmlNamedChildPairs(const pugi::xml_node& node, std::string_view name, TStringList* list);
// Appends a child named Name in upper case with Text; a null child without a
// node. A name that XML cannot hold as an element name throws
// EDesignerError (the file would not load again).
void XmlAddTextChild(pugi::xml_node node, std::string_view name, std::string_view text,
                     pugi::xml_node* child = nullptr);
// The output language's element of a code block.
inline constexpr std::string_view kLanguageElement = "QUORBASIC";
void ReadLanguageCodeBlock(const pugi::xml_node& node, TStringList* strings);
void WriteLanguageCodeBlock(pugi::xml_node node, const TStringList& lines, pugi::xml_node* child = nullptr);
// True when the text can name an XML element.
bool IsXmlElementName(std::string_view name);

// The most read of a board, display or touch description: far more than
// any such file holds.
inline constexpr uint64_t kMaxXmlFileBytes = uint64_t(16) << 20;

// Loads an XML file into a document; a file that is missing, not a regular
// file, larger than kMaxXmlFileBytes, unreadable, not well-formed or without
// a root element throws EDesignerError naming the file (and what it is when
// it is no regular file).
pugi::xml_node LoadXmlFile(pugi::xml_document& document, const std::string& fileName);

// ---- controller names ----------------------------------------------------------------

// Display controller type by name, without regard to case; 0 for a name the
// table does not hold.
TCompatibleController ControllerTypeFromName(std::string_view name);
// Touch controller code: "Default" 1, "STMPE610" 2, "TSC2006" 3, "FT80x" 4,
// "FT81x" 5, without regard to case; any other name 1.
uint8_t TouchControllerTypeFromName(std::string_view name);
// The 25 display controller names of the table, in table order.
const std::vector<std::string_view>& DisplayControllerNames();
// The five touch controller names.
const std::vector<std::string_view>& TouchControllerNames();

// ---- controller definition files -------------------------------------------------------

// The display controller definition file ("Display_Controllers.xml"): a root
// whose children are named after the controllers in upper case.
class TOvDisplayController : public TObject {
 public:
  // Loads the file; throws EDesignerError when it is missing or malformed.
  explicit TOvDisplayController(const std::string& fileName);

  // The controller's element (null when the file has none); fills the
  // connections, the maxima and the type from it.
  pugi::xml_node FindController(std::string_view name);

  const std::string& FileName() const { return FFileName; }
  pugi::xml_document& Document() { return *FDocument; }
  TCompatibleController ControllerType = _ctNone;
  TStringList ModuleConnections;
  int32_t MaxDisplayWidth = 0;
  int32_t MaxDisplayHeight = 0;

 private:
  std::string FFileName;
  std::unique_ptr<pugi::xml_document> FDocument;
};

// The touch controller definition file ("TP_Controllers.xml").
class TOvTPController : public TObject {
 public:
  explicit TOvTPController(const std::string& fileName);

  // The controller's element (null when the file has none). A limit that is
  // not a number throws EDesignerError naming the file; the fields then keep
  // what they had.
  pugi::xml_node FindController(std::string_view name);

  const std::string& FileName() const { return FFileName; }
  pugi::xml_document& Document() { return *FDocument; }
  uint8_t TouchControllerType = 0;
  TStringList ModuleConnections;
  int32_t XMin = 0, XMax = 0, YMin = 0, YMax = 0;

 private:
  std::string FFileName;
  std::unique_ptr<pugi::xml_document> FDocument;
};

// ---- external memory --------------------------------------------------------------------

// The external-memory settings of a board.
class TExtMem : public TObject {
 public:
  void Assign(const TExtMem& source);
  bool operator==(const TExtMem& other) const {
    return Name == other.Name && Selected == other.Selected && ResourcesAsCode == other.ResourcesAsCode &&
           JpegToBmp == other.JpegToBmp && FileSystem == other.FileSystem &&
           DeclarationCode == other.DeclarationCode && InitialisationCode == other.InitialisationCode &&
           ReadCode == other.ReadCode;
  }

  std::string Name;
  bool Selected = false;
  bool ResourcesAsCode = true;
  bool JpegToBmp = true;
  bool FileSystem = true;
  TStringList DeclarationCode;
  TStringList InitialisationCode;
  TStringList ReadCode;
};

// ---- designer utility routines ---------------------------------------------------------
//
// Small routines the designer's views, inspector, import and generators
// share. Those that need the diagram blocks (caption measuring, event
// actions, the selection record) live with the blocks in designer/diagram.


// Makes an identifier of a file name: a leading character that cannot start
// one gets "_" in front, other characters that cannot stand in one become
// "_", and every "." is removed.
void FileNameToIdentifier(std::string_view text, std::string& identifier);
std::string FileNameToIdentifier(std::string_view text);

// What CheckResourceName shows for a bad name: instruction, content and
// detail text of the warning dialog.
using TResourceNameWarning =
    std::function<void(const std::string& instruction, const std::string& content, const std::string& detail)>;
// Whether the file name part of FileName (without ".PNRA" for Kind
// "project", ".BMP", ".JPG" and ".JPEG" for Kind "picture") can name a
// resource: not empty, a letter or "_" first, then letters, digits and "_".
// A bad name is reported through Warn, except for Kind "font".
bool CheckResourceName(std::string_view fileName, std::string_view kind, const TResourceNameWarning& warn);
// Whether the text can be an element name of a board definition file (never
// one starting with "xml" in any case).
bool IsValidXmlElementName(std::string_view text);

// Font styles as text: "bold,", "italic,", "underline," and "strikeout" in
// this order; the bits are those of the diagram fonts (bold 0, italic 1,
// underline 2, strike-out 3).
int64_t FontStyleFromText(std::string_view text);
void FontStyleToText(int64_t style, std::string& text);
std::string FontStyleToText(int64_t style);

// The text without CR LF pairs; when Vertical, one character per line.
void MakeVerticalText(std::string_view text, bool vertical, std::string& result);
std::string MakeVerticalText(std::string_view text, bool vertical);

void BoolToDigit(bool value, std::string& text);
// Puts the entry at Index between "<b>" and "</b>"; an index outside the
// list is ignored.
void BoldItem(TStringList& list, int index);
// The property's name without its "_op" prefix.
void ObjectPropertyName(TObjectProperty property, std::string& name);
// The names of the spinner's styles and scales, as the inspector offers them.
std::unique_ptr<TStringList> SpinnerStyleNames();
std::unique_ptr<TStringList> SpinnerScaleNames();
std::unique_ptr<TStringList> StringArrayToList(const std::vector<std::string>& strings);
void StringsToArray(const TStringList& strings, std::vector<std::string>& array);
// The widget class of a palette caption ("Button" gives "TDgrButton"); empty
// for a caption the palette does not have.
void ControlClassFromCaption(std::string_view caption, std::string& className);

// One screen of an older designer file, every value as text.
class TImportPNRAScreenStruct : public TObject {
 public:
  std::string Name, Layer, StartScreen, Static, Color, Orientation, Active, SniffObjectEvents;
  std::string OnUp, OnDown, OnPress, OnTagChange;
  std::string ToneUp, ToneDown, TonePress, ToneTagChange;
  std::string PitchUp, PitchDown, PitchTagChange, PitchPress;
  std::string SoundUp, SoundDown, SoundTagChange, SoundPress;
  std::string VolumeUp, VolumeDown, VolumeTagChange, VolumePress;
};


}  // namespace qb::designer
