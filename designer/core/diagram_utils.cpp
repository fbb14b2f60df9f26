/*
 * Holds the shared helpers of the designer: cutting marked sections out of line lists, converting
 * text, reading and writing XML through pugixml, and looking up controllers in definition files.
 * For a section, ExtractSection settles the end marker and hands over to ExtractLines or
 * ExtractPairs; the resulting NAME=value entries are then searched with ValueOfName. Texts are
 * cp1252 in the program and UTF-8 inside a pugixml tree, so the XML routines convert on the way in
 * and out. The two controller classes load their document when constructed, and FindController
 * then copies one controller's data into their fields. Input that cannot be accepted is reported
 * by throwing EDesignerError.
 */
#include "designer/core/diagram_utils.h"

#include <pcre2.h>

#include <sstream>

#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::designer {

namespace {

// A compiled regular expression over 8-bit text (no UTF mode: one byte, one
// character), with the captured groups of the last match.
class TRegex {
 public:
  explicit TRegex(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), 0, &error, &offset,
                          nullptr);
    // When the constructor throws, the destructor does not run; nothing leaks, because a failed
    // compile leaves no code block to free.
    if (FCode == nullptr) throw EDesignerError("Invalid pattern '" + pattern + "'");
    // Sized from the pattern, so there is room for the offsets of every group it defines. Each
    // Match overwrites this block.
    FMatch = pcre2_match_data_create_from_pattern(FCode, nullptr);
  }
  ~TRegex() {
    pcre2_match_data_free(FMatch);
    pcre2_code_free(FCode);
  }
  // The destructor frees both PCRE2 blocks, so a copied object would free them a second time.
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  // Whether the subject matches; groups[i] is the i-th captured group.
  bool Match(const std::string& subject, std::vector<std::string>* groups = nullptr) {
    const int rc =
        pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, FMatch, nullptr);
    // "No match" and a matching error are both negative and both give false. The groups of the
    // caller are not touched in that case.
    if (rc < 0) return false;
    if (groups != nullptr) {
      groups->clear();
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(FMatch);
      // rc is one more than the highest group that took part, so index 0 is the whole match and
      // the list can be shorter than the number of groups in the pattern. A group skipped in
      // between becomes an empty text, which keeps the later indexes right.
      for (int i = 0; i < rc; ++i)
        groups->push_back(ov[2 * i] == PCRE2_UNSET ? std::string()
                                                   : subject.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
    }
    return true;
  }

 private:
  pcre2_code* FCode = nullptr;
  pcre2_match_data* FMatch = nullptr;
};

constexpr std::string_view kEndOfList = "END_OF_LIST";

// Index of the first line equal to the marker (case-insensitive, untrimmed);
// -1 when there is none.
long FindLine(const TStringList& lines, std::string_view marker) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (platform::AnsiSameText(lines[i], marker)) return static_cast<long>(i);
  return -1;
}

// Start and end of a section; false when either is missing.
bool SectionBounds(const TStringList& source, std::string_view start, std::string_view end, long& s,
                   long& e) {
  // Each marker is searched from the first line and its first occurrence counts, so e can come out
  // smaller than s; the extracting loops then copy nothing. END_OF_LIST is not searched for: it
  // stands for the position just behind the last line.
  s = FindLine(source, start);
  e = end == kEndOfList ? static_cast<long>(source.size()) : FindLine(source, end);
  return s >= 0 && e >= 0;
}

// Text put in is not searched again, because pos moves past the match in the source. `from` must
// not be empty, or pos would stand still and the loop would not end.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  size_t pos = 0;
  while (true) {
    const size_t found = text.find(from, pos);
    if (found == std::string_view::npos) break;
    result.append(text.substr(pos, found - pos));
    result.append(to);
    pos = found + from.size();
  }
  result.append(text.substr(pos));
  return result;
}

}  // namespace

// ---- section text parser --------------------------------------------------------

std::string EndMarkerOf(std::string_view startMarker) { return ReplaceAll(startMarker, "_START", "_END"); }

void ExtractSection(TStringList& dest, const TStringList& source, std::string_view startMarker,
                    std::string_view endMarker, bool toEndOfList, bool pairsMode) {
  // The first rule that fits wins: an explicit end marker, then the two special start markers,
  // then toEndOfList, and last the derived name. So "PINS_START" ends at "PINS_END", while
  // toEndOfList has no effect for "0" or "SCREEN_SECTION".
  std::string end;
  if (!endMarker.empty())
    end = endMarker;
  else if (startMarker == "0")
    end = "SCREEN_SECTION";
  else if (startMarker == "SCREEN_SECTION")
    end = "SCREEN_SECTION_END";
  else if (toEndOfList)
    end = kEndOfList;
  else
    end = EndMarkerOf(startMarker);
  // dest must not be the same list as source, since it is emptied before source is read. A section
  // that is not found therefore leaves dest empty.
  dest.clear();
  if (pairsMode)
    ExtractPairs(dest, source, startMarker, end);
  else
    ExtractLines(dest, source, startMarker, end);
}

// Appends the lines strictly between the markers, untrimmed. It does not clear dest, so a direct
// caller can collect several sections in one list.
void ExtractLines(TStringList& dest, const TStringList& source, std::string_view startMarker,
                  std::string_view endMarker) {
  long s = 0, e = 0;
  if (!SectionBounds(source, startMarker, endMarker, s, e)) return;
  for (long i = s + 1; i < e; ++i) dest.push_back(source[static_cast<size_t>(i)]);
}

// Appends one trimmed NAME=value entry for each pair line and leaves out embedded code blocks.
// Like ExtractLines it does not clear dest.
void ExtractPairs(TStringList& dest, const TStringList& source, std::string_view startMarker,
                  std::string_view endMarker) {
  long s = 0, e = 0;
  if (!SectionBounds(source, startMarker, endMarker, s, e)) return;
  // The two fixed patterns are compiled once and kept for later calls; the END pattern below
  // depends on the block's name and is built for each block.
  static TRegex pairPattern("^(.+)=(.+)$");
  static TRegex blockPattern("^\\s*([a-zA-Z_]+)_START\\s*$");
  std::vector<std::string> groups;
  long i = s + 1;
  while (i < e) {
    const std::string& line = source[static_cast<size_t>(i)];
    // Tested before the pair pattern because code lines such as "x = 1;" inside a block would
    // otherwise be taken as pairs. "INIT_CODE_START" gives the name "INIT_CODE" and skips through
    // "INIT_CODE_END". Unlike the section markers, block markers are matched with exact case but
    // may have blanks around them.
    if (blockPattern.Match(line, &groups)) {
      // A code block: skip it through its END line (the rest of the
      // section when there is none). The name holds letters and "_" only,
      // so it goes into the pattern as it is.
      TRegex endPattern("^\\s*(" + groups[1] + "_END)\\s*$");
      long j = i + 1;
      while (j < e && !endPattern.Match(source[static_cast<size_t>(j)])) ++j;
      i = j + 1;
      continue;
    }
    // Both sides need at least one character: "KEY=" yields no entry, while "KEY= " yields "KEY=",
    // as trimming comes after the match.
    if (pairPattern.Match(line, &groups))
      dest.push_back(platform::Trim(groups[1]) + "=" + platform::Trim(groups[2]));
    ++i;
  }
}

// Removes the markers as well as the lines between them: with s = 2 and e = 5, four lines go. A
// missing marker, or an end before the start, leaves the list unchanged. END_OF_LIST has no
// special meaning here.
void RemoveSection(TStringList& list, std::string_view startMarker, std::string_view endMarker) {
  const long s = FindLine(list, startMarker);
  const long e = FindLine(list, endMarker);
  if (s < 0 || e < 0 || e < s) return;
  list.erase(list.begin() + s, list.begin() + e + 1);
}

// Returns what follows the first "=" of the first entry with that name, so "A=1=2" gives "1=2" for
// "a". The name part is not trimmed, which is why ExtractPairs trims its entries. An absent name
// and an empty value look the same to the caller.
void ValueOfName(const TStringList* list, std::string_view name, std::string& value) {
  value.clear();
  if (list == nullptr || name.empty()) return;
  for (const auto& entry : *list) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (platform::AnsiSameText(std::string_view(entry).substr(0, eq), name)) {
      value = entry.substr(eq + 1);
      return;
    }
  }
}

std::string ValueOfName(const TStringList& list, std::string_view name) {
  std::string value;
  ValueOfName(&list, name, value);
  return value;
}

// ---- conversions --------------------------------------------------------------------

int32_t StrToIntChecked(std::string_view text) {
  const std::string trimmed = platform::Trim(text);
  // Only digits with one optional leading sign get through, so a text such as "0x1F" is refused
  // here whatever other notations TryStrToInt may accept. The range is left to TryStrToInt.
  bool decimal = !trimmed.empty();
  for (size_t i = 0; i < trimmed.size(); ++i)
    if (!(trimmed[i] >= '0' && trimmed[i] <= '9') && !(i == 0 && (trimmed[i] == '-' || trimmed[i] == '+')))
      decimal = false;
  int32_t value = 0;
  if (!decimal || !platform::TryStrToInt(trimmed, value))
    throw EDesignerError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

// Accepts "true" and "false" in any case and otherwise a number, where "0.0" is false and "-2" is
// true. On failure, value keeps what it had.
bool TryStrToBool(std::string_view text, bool& value) {
  const std::string trimmed = platform::Trim(text);
  if (platform::SameText(trimmed, "true")) {
    value = true;
    return true;
  }
  if (platform::SameText(trimmed, "false")) {
    value = false;
    return true;
  }
  double number = 0;
  if (!trimmed.empty() && platform::TryStrToFloat(trimmed, number)) {
    value = number != 0;
    return true;
  }
  return false;
}

bool StrToBoolChecked(std::string_view text) {
  bool value = false;
  if (!TryStrToBool(text, value)) throw EDesignerError("'" + std::string(text) + "' is not a valid boolean value");
  return value;
}

// ---- XML routines -----------------------------------------------------------------------

std::string XmlNodeText(const pugi::xml_node& node) { return platform::Utf8ToCp1252(node.child_value()); }

void XmlChildText(const pugi::xml_node& node, std::string_view name, std::string& text) {
  text.clear();
  if (!node) return;
  // pugixml expects a zero-terminated name, which a string_view does not promise, hence the
  // temporary string. The lookup is case-sensitive.
  const pugi::xml_node child = node.child(std::string(name).c_str());
  if (child) text = XmlNodeText(child);
}

std::string XmlChildText(const pugi::xml_node& node, std::string_view name) {
  std::string text;
  XmlChildText(node, name, text);
  return text;
}

int32_t XmlChildInt(const pugi::xml_node& node, std::string_view name) {
  if (!node) return 0;
  const pugi::xml_node child = node.child(std::string(name).c_str());
  // A missing element counts as 0, but one that is present and empty goes on to StrToIntChecked
  // and throws.
  if (!child) return 0;
  return StrToIntChecked(XmlNodeText(child));
}

void XmlChildTexts(const pugi::xml_node& node, TStringList* strings) {
  if (!node || strings == nullptr) return;
  strings->clear();
  // Only elements count, so text nodes between them add no entries. Their names are ignored;
  // XmlChildPairs is the variant that keeps them.
  for (const pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element) strings->push_back(XmlNodeText(child));
}

void XmlChildPairs(const pugi::xml_node& node, TStringList* strings) {
  if (!node || strings == nullptr) return;
  strings->clear();
  for (const pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element)
      strings->push_back(platform::Utf8ToCp1252(child.name()) + "=" + XmlNodeText(child));
}

// Without a child of that name the list keeps its old content; with one, its content is replaced,
// even by nothing when the child has no elements.
void XmlNamedChildPairs(const pugi::xml_node& node, std::string_view name, TStringList* list) {
  if (!node || list == nullptr) return;
  const pugi::xml_node child = node.child(std::string(name).c_str());
  if (child) XmlChildPairs(child, list);
}

// Checks the cp1252 bytes before conversion, so one byte is one character and accented letters are
// accepted. IsValidXmlElementName below is stricter and takes ASCII only.
bool IsXmlElementName(std::string_view name) {
  if (name.empty()) return false;
  auto startChar = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0xC0; };
  if (!startChar(static_cast<unsigned char>(name[0]))) return false;
  for (const char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!(startChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7)) return false;
  }
  return true;
}

void XmlAddTextChild(pugi::xml_node node, std::string_view name, std::string_view text, pugi::xml_node* child) {
  // Cleared first, so the caller holds a null node, not a stale one, when the parent is null or
  // the name is refused.
  if (child != nullptr) *child = pugi::xml_node();
  if (!node) return;
  const std::string upper = platform::AnsiUpperCase(name);
  // Checked before anything is appended, so a refused name leaves the tree as it was.
  if (!IsXmlElementName(upper)) throw EDesignerError("'" + std::string(name) + "' cannot name an XML element");
  pugi::xml_node added = node.append_child(platform::Cp1252ToUtf8(upper).c_str());
  // An empty value stays an empty element (no empty text node, which would
  // keep the formatter from indenting the element's children).
  if (!text.empty()) added.text().set(platform::Cp1252ToUtf8(text).c_str());
  if (child != nullptr) *child = added;
}

// Unlike XmlChildTexts, this empties the list even for a null node, so no code from an earlier
// read stays behind.
void ReadLanguageCodeBlock(const pugi::xml_node& node, TStringList* strings) {
  if (strings == nullptr) return;
  strings->clear();
  if (!node) return;
  const pugi::xml_node language = node.child(std::string(kLanguageElement).c_str());
  if (language) XmlChildTexts(language, strings);
}

void WriteLanguageCodeBlock(pugi::xml_node node, const TStringList& lines, pugi::xml_node* child) {
  if (child != nullptr) *child = pugi::xml_node();
  if (!node) return;
  pugi::xml_node language = node.append_child(std::string(kLanguageElement).c_str());
  // Each line gets its own element, also when it is blank, so blank code lines keep their place
  // when ReadLanguageCodeBlock reads the block back.
  for (const auto& line : lines) language.append_child("LINE").text().set(platform::Cp1252ToUtf8(line).c_str());
  if (child != nullptr) *child = language;
}

// The returned root is a handle into `document` and is valid only while that document lives and is
// not loaded again.
pugi::xml_node LoadXmlFile(pugi::xml_document& document, const std::string& fileName) {
  // "\" separators are read as "/", and a name that is not found as given
  // is looked up without regard to case.
  std::string bytes;
  platform::TReadError why;
  if (!platform::ReadFileBytes(platform::NormalizePath(fileName), bytes, kMaxXmlFileBytes, &why))
    throw EDesignerError("Cannot load '" + fileName + "': " + platform::ReadErrorText(why) + ".");
  // load_buffer works on its own copy of the data, so the local buffer may go away on return.
  const pugi::xml_parse_result parsed =
      document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed)
    throw EDesignerError("Cannot load '" + fileName + "': " + parsed.description() + " at offset " +
                         platform::IntToStr(parsed.offset) + ".");
  const pugi::xml_node root = document.document_element();
  if (!root) throw EDesignerError("Cannot load '" + fileName + "': the document has no root element.");
  return root;
}

// ---- controller names ------------------------------------------------------------------

namespace {

struct TControllerName {
  std::string_view Name;
  TCompatibleController Type;
};
// The names are matched without regard to case but as a whole: "ft800" is found, while plain
// "ILI9341" is not, as only its 8-bit and 16-bit forms are listed. The order here is also the
// order DisplayControllerNames returns.
constexpr TControllerName kControllerNames[] = {
    {"HX8347-D", _ctHX8347_D},         {"HX8347-D_16BIT", _ctHX8347_D_16bit}, {"ILI9340_8bit", _ctILI9340_8bit},
    {"ILI9340", _ctILI9340},           {"ILI9341_8bit", _ctILI9341_8bit},     {"ILI9341_16bit", _ctILI9341_16bit},
    {"ILI9342", _ctILI9342},           {"ILI9481_8bit", _ctILI9481_8bit},     {"ILI9481", _ctILI9481},
    {"HX8352A", _ctHX8352A},           {"SSD1963", _ctSSD1963},               {"R61526", _ctR61526},
    {"ST7715R", _ctST7715R},           {"HX8347G", _ctHX8347G},               {"HX8347G_16bit", _ctHX8347G_16bit},
    {"SSD1963_8bit", _ctSSD1963_8bit}, {"FT800", _ctFT800},                   {"FT801", _ctFT801},
    {"FT810", _ctFT810},               {"FT811", _ctFT811},                   {"FT812", _ctFT812},
    {"FT813", _ctFT813},               {"TIVA", _ctTIVA},                     {"ST7789V_8BIT", _ctST7789V_8bit},
    {"ST7789V_16BIT", _ctST7789V_16bit}};
// Adding or removing a row means changing this count too, or the build stops.
static_assert(std::size(kControllerNames) == 25);

// The position fixes the code, which is the index plus one: "Default" is 1, "FT80x" is 4 and
// "FT81x" is 5. The last two are the values the header gives for TouchEngineCode, so entries must
// not be reordered.
constexpr std::string_view kTouchNames[] = {"Default", "STMPE610", "TSC2006", "FT80x", "FT81x"};

}  // namespace

TCompatibleController ControllerTypeFromName(std::string_view name) {
  for (const auto& entry : kControllerNames)
    if (platform::AnsiSameText(entry.Name, name)) return entry.Type;
  // An unknown display name has its own "none" value, whereas the touch lookup below falls back to
  // 1, the code of "Default".
  return _ctNone;
}

uint8_t TouchControllerTypeFromName(std::string_view name) {
  for (size_t i = 0; i < std::size(kTouchNames); ++i)
    if (platform::AnsiSameText(kTouchNames[i], name)) return static_cast<uint8_t>(i + 1);
  return 1;
}

const std::vector<std::string_view>& DisplayControllerNames() {
  // Built on the first call and kept until the program ends. The views point at string literals,
  // so they stay valid as long as the returned list does.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const auto& entry : kControllerNames) all.push_back(entry.Name);
    return all;
  }();
  return names;
}

const std::vector<std::string_view>& TouchControllerNames() {
  static const std::vector<std::string_view> names(std::begin(kTouchNames), std::end(kTouchNames));
  return names;
}

// ---- controller definition files -------------------------------------------------------

namespace {

pugi::xml_node ControllerElement(pugi::xml_document& document, std::string_view name) {
  const pugi::xml_node root = document.document_element();
  if (!root || name.empty()) return {};
  // Definition files carry upper-case element names and pugixml compares case exactly, so "FT80x"
  // has to be looked up as "FT80X".
  return root.child(platform::Cp1252ToUtf8(platform::AnsiUpperCase(name)).c_str());
}

}  // namespace

// Throws when the file cannot be loaded, so an existing object has a parsed document. The nodes
// FindController returns point into that document and must not outlive it.
TOvDisplayController::TOvDisplayController(const std::string& fileName)
    : FFileName(fileName), FDocument(std::make_unique<pugi::xml_document>()) {
  LoadXmlFile(*FDocument, fileName);
}

pugi::xml_node TOvDisplayController::FindController(std::string_view name) {
  const pugi::xml_node node = ControllerElement(*FDocument, name);
  // An unknown controller leaves the fields at their earlier values, so the caller must test the
  // returned node before using them.
  if (!node) return node;
  XmlNamedChildPairs(node, "TFT_MODULE_CONNECTIONS", &ModuleConnections);
  int32_t value = 0;
  // A maximum that is not a decimal number keeps what it had.
  if (platform::TryStrToInt(platform::Trim(XmlChildText(node, "MAX_DISP_WIDTH")), value)) MaxDisplayWidth = value;
  if (platform::TryStrToInt(platform::Trim(XmlChildText(node, "MAX_DISP_HEIGHT")), value)) MaxDisplayHeight = value;
  // An element whose name is not in the controller table still returns its node, with the type set
  // to _ctNone.
  ControllerType = ControllerTypeFromName(name);
  return node;
}

TOvTPController::TOvTPController(const std::string& fileName)
    : FFileName(fileName), FDocument(std::make_unique<pugi::xml_document>()) {
  LoadXmlFile(*FDocument, fileName);
}

pugi::xml_node TOvTPController::FindController(std::string_view name) {
  const pugi::xml_node node = ControllerElement(*FDocument, name);
  if (!node) return node;
  // The limits are collected here first and stored only after all four have been read, so a bad
  // number throws before any field has changed. A missing limit is 0.
  int32_t limits[4] = {};
  const char* keys[4] = {"X_MIN", "X_MAX", "Y_MIN", "Y_MAX"};
  for (int i = 0; i < 4; ++i) {
    try {
      limits[i] = XmlChildInt(node, keys[i]);
    } catch (const EDesignerError& e) {
      // Adds the file and the element path to the plain conversion error, for example
      // "'touch.xml', TSC2006/X_MIN: 'abc' is not a valid integer value".
      throw EDesignerError("'" + FFileName + "', " + std::string(platform::AnsiUpperCase(name)) + "/" + keys[i] +
                           ": " + e.what());
    }
  }
  XmlNamedChildPairs(node, "TOUCH_PANEL_MODULE_CONNECTIONS", &ModuleConnections);
  TouchControllerType = TouchControllerTypeFromName(name);
  XMin = limits[0];
  XMax = limits[1];
  YMin = limits[2];
  YMax = limits[3];
  return node;
}

// ---- external memory -------------------------------------------------------------------

void TExtMem::Assign(const TExtMem& source) {
  // The fields are copied one by one, so a field added to TExtMem needs its own line here.
  Name = source.Name;
  Selected = source.Selected;
  DeclarationCode = source.DeclarationCode;
  InitialisationCode = source.InitialisationCode;
  ReadCode = source.ReadCode;
  ResourcesAsCode = source.ResourcesAsCode;
  JpegToBmp = source.JpegToBmp;
  FileSystem = source.FileSystem;
}

// ---- designer utility routines ---------------------------------------------------------

namespace {

// Plain ASCII ranges, independent of the locale, so accented cp1252 letters do not count as
// letters in the name checks below.
bool AsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool AsciiDigit(char c) { return c >= '0' && c <= '9'; }

void RemoveEvery(std::string& text, std::string_view part) {
  // An empty part would be found at every position without shortening the text, and the loop would
  // not end.
  if (part.empty()) return;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos)) text.erase(pos, part.size());
}

}  // namespace

// Drops dots, turns other unsuitable characters into "_" and puts "_" before an unsuitable first
// one. "my pic.bmp" becomes "my_picbmp" and "1a.b" becomes "_1ab". An empty text stays empty.
void FileNameToIdentifier(std::string_view text, std::string& identifier) {
  identifier.assign(text);
  // Every position is looked at once; after a removal the character that
  // moves into the position is taken as it is.
  for (size_t i = 0; i < identifier.size(); ++i) {
    const char c = identifier[i];
    if (c == '.') {
      RemoveEvery(identifier, ".");
    } else if (i == 0) {
      // The old first character moves to position 1 and is checked there in the next round: a
      // digit stays, while "-a" ends as "__a".
      if (!AsciiLetter(c) && c != '_') identifier.insert(0, "_");
    } else if (!AsciiLetter(c) && !AsciiDigit(c) && c != '_') {
      identifier[i] = '_';
    }
  }
}

std::string FileNameToIdentifier(std::string_view text) {
  std::string identifier;
  FileNameToIdentifier(text, identifier);
  return identifier;
}

bool CheckResourceName(std::string_view fileName, std::string_view kind, const TResourceNameWarning& warn) {
  std::string label;
  // Upper case lets the extension removal below work for any spelling, such as ".Bmp".
  std::string name = platform::AnsiUpperCase(platform::ExtractFileName(fileName));
  if (platform::SameText(kind, "project")) {
    label = "Project";
    RemoveEvery(name, ".PNRA");
  } else if (platform::SameText(kind, "picture")) {
    label = "Image";
    RemoveEvery(name, ".BMP");
    RemoveEvery(name, ".JPG");
    RemoveEvery(name, ".JPEG");
  }
  // The first character must be a letter or "_"; digits may only follow. "logo 1.bmp" as a picture
  // is reduced to "LOGO 1" and fails on the blank. For a kind other than project or picture no
  // extension is removed, so its dot makes the name invalid.
  bool valid = !name.empty() && (AsciiLetter(name[0]) || name[0] == '_');
  for (const char c : name)
    if (!AsciiLetter(c) && !AsciiDigit(c) && c != '_') valid = false;
  // Fonts get the verdict without a message, and an empty callback is allowed. The return value is
  // the same either way.
  if (!valid && !platform::SameText(kind, "font") && warn)
    warn("Wrong " + label + " name", label + " names can not contain spaces or punctuation marks.",
         label + " names can not start with spaces, numbers or punctuation marks");
  return valid;
}

bool IsValidXmlElementName(std::string_view text) {
  // XML reserves names beginning with "xml" in any mix of case.
  if (text.size() >= 3 && platform::SameText(text.substr(0, 3), "xml")) return false;
  // ^[a-zA-Z_]+[0-9a-zA-Z_.-]*$
  if (text.empty() || !(AsciiLetter(text[0]) || text[0] == '_')) return false;
  for (const char c : text)
    if (!AsciiLetter(c) && !AsciiDigit(c) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

int64_t FontStyleFromText(std::string_view text) {
  // Bits 0 to 3 stand for bold, italic, underline and strikeout. The words are found anywhere in
  // the text but only in lower case, so "bold,italic," gives 1 + 2 = 3 and unknown words are
  // ignored.
  int64_t style = 0;
  if (text.find("bold") != std::string_view::npos) style |= 1 << 0;
  if (text.find("italic") != std::string_view::npos) style |= 1 << 1;
  if (text.find("underline") != std::string_view::npos) style |= 1 << 2;
  if (text.find("strikeout") != std::string_view::npos) style |= 1 << 3;
  return style;
}

void FontStyleToText(int64_t style, std::string& text) {
  text.clear();
  // The first three words bring their own comma, so 1 gives "bold," and 9 gives "bold,strikeout".
  // FontStyleFromText searches for the words and is not disturbed by a trailing comma.
  if (style & (1 << 0)) text += "bold,";
  if (style & (1 << 1)) text += "italic,";
  if (style & (1 << 2)) text += "underline,";
  if (style & (1 << 3)) text += "strikeout";
}

std::string FontStyleToText(int64_t style) {
  std::string text;
  FontStyleToText(style, text);
  return text;
}

void MakeVerticalText(std::string_view text, bool vertical, std::string& result) {
  std::string plain(text);
  // Existing breaks go first, so text that is already vertical does not get them doubled, and
  // vertical = false turns it back into one line. "ABC" becomes "A", "B" and "C" joined by CR LF.
  RemoveEvery(plain, "\r\n");
  if (!vertical || plain.empty()) {
    result = plain;
    return;
  }
  result.assign(1, plain[0]);
  for (size_t i = 1; i < plain.size(); ++i) {
    result += "\r\n";
    result += plain[i];
  }
}

std::string MakeVerticalText(std::string_view text, bool vertical) {
  std::string result;
  MakeVerticalText(text, vertical, result);
  return result;
}

void BoolToDigit(bool value, std::string& text) { text = value ? "1" : "0"; }

void BoldItem(TStringList& list, int index) {
  // An index outside the list, such as -1 for no selection, is ignored.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
  list[static_cast<size_t>(index)] = "<b>" + list[static_cast<size_t>(index)] + "</b>";
}

void ObjectPropertyName(TObjectProperty property, std::string& name) {
  const std::string_view full = EnumName(property);
  // Cuts the three-character prefix off the enumerator's name. The length test matters because
  // substr(3) throws for a shorter text; such names give an empty result.
  name = full.size() > 3 ? std::string(full.substr(3)) : std::string();
}

std::unique_ptr<TStringList> SpinnerStyleNames() {
  return std::make_unique<TStringList>(TStringList{"_ssCircleDots", "_ssLineDots", "_ssRotatingClock", "_ssOrbitingDots"});
}

std::unique_ptr<TStringList> SpinnerScaleNames() {
  return std::make_unique<TStringList>(TStringList{"_scNone", "_scHalf_Screen", "_scFull_Screen"});
}

std::unique_ptr<TStringList> StringArrayToList(const std::vector<std::string>& strings) {
  return std::make_unique<TStringList>(strings);
}

void StringsToArray(const TStringList& strings, std::vector<std::string>& array) { array = strings; }

void ControlClassFromCaption(std::string_view caption, std::string& className) {
  static constexpr std::pair<std::string_view, std::string_view> kPalette[] = {
      {"Button", "TDgrButton"},
      {"Rounded Button", "TDgrButtonRound"},
      {"Circle Button", "TDgrCircleButton"},
      {"Box", "TDgrBox"},
      {"Rounded Box", "TDgrBoxRound"},
      {"Circle", "TDgrCircle"},
      {"Line", "TDgrLine"},
      {"Image", "TDgrImage"},
      {"Label", "TDgrLabel"},
      {"CheckBox", "TDgrCheckBox"},
      {"Radio Button", "TDgrRadioButton"},
      {"ProgressBar", "TDgrProgressBar"},
      {"EveClock", "TDgrEveClock"},
      {"EveGauge", "TDgrEveGauge"},
      {"EveKeys", "TDgrEveKeys"},
      {"EveProgressBar", "TDgrEveProgressBar"},
      {"EveButton", "TDgrEveButton"},
      {"EveGradient", "TDgrEveGradient"},
      {"EveSlider", "TDgrEveSlider"},
      {"EveScrollBar", "TDgrEveScrollBar"},
      {"EveDial", "TDgrEveDial"},
      {"EveToggle", "TDgrEveToggle"},
      {"EveText", "TDgrEveText"},
      {"EveNumber", "TDgrEveNumber"},
      {"Audio", "TDgrAudio"},
      {"EveSpinner", "TDgrEveSpinner"},
      {"EveScreenSaver", "TDgrEveScreenSaver"},
      {"EveSketch", "TDgrEveSketch"},
  };
  // Cleared before the search, so a caption that is not in the table gives an empty class name.
  // Captions are compared with exact case.
  className.clear();
  for (const auto& [entry, cls] : kPalette)
    if (entry == caption) {
      className = cls;
      return;
    }
}

}  // namespace qb::designer
