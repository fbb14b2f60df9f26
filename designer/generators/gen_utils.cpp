/*
 * Supplies the yes/no decisions and text pieces needed to generate screen source code in C, Pascal
 * or Basic, with a language code choosing the syntax. Facts about the target come from the current
 * board and project in TGenerationContext, which must be set beforehand; the functions that read
 * it test for null first. FarArchitecture feeds the array and memory qualifier helpers, so they
 * agree on when "far" is written. Picture questions run from the bitmap format through the byte
 * lookup to the path resolver and the project folder. The remaining functions match device, board
 * and compiler names against fixed tables or scan and edit generated source lines. No state is
 * kept between calls.
 */
#include "designer/generators/gen_utils.h"

#include <array>

#include "designer/core/board.h"
#include "designer/core/picture.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/obj_types.h"
#include "designer/widgets/widget_base.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators {

using qb::designer::TBoard;

namespace {

// Takes unsigned char so that bytes from 128 up stay positive. As a signed char they would be
// negative, pass the c < 32 test and be escaped as control characters.
bool IsControlChar(unsigned char c) { return c < 32 || c == 127; }

// With no board set the answer is false, so callers treat the target as not 32-bit.
bool ThirtyTwoBitArchitecture() {
  const TBoard* board = TGenerationContext::Board();
  if (board == nullptr) return false;
  const int a = board->Architecture;
  return a == qb::designer::_arPIC32 || a == qb::designer::_arARM || a == qb::designer::_arARM_ST;
}

// A range test, so it relies on the controller constants from _ctFT800 to _ctFT813 staying in
// order with no unrelated constant between them.
bool IsFT8xxType(int controller) { return controller >= qb::designer::_ctFT800 && controller <= qb::designer::_ctFT813; }

bool ContainsText(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// ---- text pieces ----------------------------------------------------------------------

std::string QuoteWithChr(std::string_view text, int quoteCode) {
  const char quote = char(quoteCode);
  const std::string empty(2, quote);
  if (text.empty()) return empty;
  std::string out, run;
  int pieces = 0;
  // The separator goes before every piece but the first, so the result never starts or ends with a
  // plus sign.
  auto add = [&](const std::string& piece) {
    if (pieces++ > 0) out += " + ";
    out += piece;
  };
  // The empty check keeps two neighbouring Chr pieces, or a Chr piece at either end, from
  // producing a stray empty literal.
  auto flush = [&] {
    if (run.empty()) return;
    add(quote + run + quote);
    run.clear();
  };
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == quote || IsControlChar(c)) {
      // The pending run must be written before the Chr piece, or the characters would change
      // order.
      flush();
      add("Chr(" + std::to_string(int(c)) + ")");
    } else {
      run += ch;
    }
  }
  // Text after the last special character is still waiting in run at this point.
  flush();
  // One character that became a Chr piece: an empty literal makes the
  // expression a text.
  if (pieces == 1 && text.size() == 1 && (text[0] == quote || IsControlChar(static_cast<unsigned char>(text[0]))))
    out += " + " + empty;
  return out;
}

// Control characters other than CR and LF become two-digit hex escapes; bytes from 128 up are
// copied unchanged.
std::string QuoteCString(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  bool afterHexEscape = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool hexDigit = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    // A C hex escape takes in as many hex digits as follow it. Closing and reopening the literal
    // stops that: byte 1 followed by A gives "\x01" "A", which the compiler joins into two
    // characters instead of reading \x01A.
    if (afterHexEscape && hexDigit) out += "\" \"";
    afterHexEscape = false;
    // The question mark is escaped so that two in a row can't form a C trigraph.
    if (ch == '"' || ch == '\'' || ch == '?' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\n') {
      out += "\\n";
    } else if (IsControlChar(c)) {
      out += "\\x";
      // High digit first, then low: byte 127 gives 7 and F.
      out += kHex[c >> 4];
      out += kHex[c & 15];
      afterHexEscape = true;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// 39 is the apostrophe that delimits Pascal strings and 34 the double quote of Basic. An unknown
// language gives an empty string, not an empty literal.
std::string QuoteStringLiteral(uint8_t language, std::string_view text) {
  switch (language) {
    case olC:
      return QuoteCString(text);
    case olPascal:
      return QuoteWithChr(text, 39);
    case olBasic:
      return QuoteWithChr(text, 34);
    default:
      return {};
  }
}

bool FarArchitecture() {
  const TBoard* board = TGenerationContext::Board();
  return board != nullptr && (board->Architecture == qb::designer::_arDsPIC || board->Architecture == qb::designer::_arAVR);
}

// The values are inserted exactly as given, so they must already carry their indentation and
// commas. Languages other than C and Pascal get the Basic form.
void AddBracketedList(uint8_t language, TStringList& lines, const TStringList& values) {
  lines.push_back(language == olC ? "         {" : "         (");
  lines.insert(lines.end(), values.begin(), values.end());
  switch (language) {
    case olC:
      // C gets no memory qualifier here because it belongs in front of the declaration, whereas
      // Pascal and Basic put it after the closing bracket.
      lines.push_back("         };");
      break;
    case olPascal:
      lines.push_back(std::string("         );") + (FarArchitecture() ? " code; far;" : " code;"));
      break;
    default:
      lines.push_back(std::string("         )") + (FarArchitecture() ? " code far" : " code"));
      break;
  }
}

std::string CodeMemoryQualifier(uint8_t language) {
  const bool far = FarArchitecture();
  switch (language) {
    case olC:
      return far ? "far const code" : "const code";
    case olPascal:
      return far ? "code; far;" : "code;";
    case olBasic:
      return far ? "code far" : "code";
    default:
      return {};
  }
}

// Expects the array in Basic form and rewrites only its first and closing lines; the data rows
// stay as they are. "const Logo as byte[12] = (" becomes "const code unsigned char Logo[12] = {"
// in C and "const Logo : array[12] of byte = (" in Pascal. Basic, and a first line of another
// shape, come back unchanged.
TStringList ByteArrayInLanguage(uint8_t language, TStringList lines) {
  if (language != olC && language != olPascal) return lines;
  static constexpr std::string_view kConst = "const ", kAsByte = " as byte[", kOpen = "] = (";
  if (lines.empty()) return lines;
  // A reference into the vector, so the changes below act on the returned lines. It stays valid
  // because no line is added or removed.
  std::string& head = lines.front();
  const size_t as = head.find(kAsByte);
  // The size test comes before compare, since subtracting kOpen.size() from a shorter head would
  // wrap around.
  if (head.rfind(kConst, 0) != 0 || as == std::string::npos || head.size() < kOpen.size() ||
      head.compare(head.size() - kOpen.size(), kOpen.size(), kOpen) != 0)
    return lines;
  // The name is what lies between "const " and " as byte[".
  const std::string name = head.substr(kConst.size(), as - kConst.size());
  const size_t countAt = as + kAsByte.size();
  // The count is kept as text and never parsed, so a symbolic size passes through as well as a
  // number.
  const std::string count = head.substr(countAt, head.size() - kOpen.size() - countAt);
  const bool far = FarArchitecture();
  if (language == olC)
    head = std::string(far ? "const code far unsigned char " : "const code unsigned char ") + name + "[" + count +
           "] = {";
  else
    head = "const " + name + " : array[" + count + "] of byte = (";
  // The closing line is the last one that begins with ")".
  for (size_t i = lines.size(); i-- > 1;) {
    // The search goes upwards from the end and stops before index 0, so lines after the closing
    // bracket are skipped and the rewritten head can't be overwritten.
    if (lines[i].rfind(')', 0) != 0) continue;
    lines[i] = language == olC ? "};" : far ? "); code; far;" : "); code;";
    break;
  }
  return lines;
}

// Replaces the first match of each phrase: "const unsigned short F[] = {" becomes "const code char
// F[] = {", or "const code far char F[] = {" on a far architecture. A line with neither phrase is
// returned as it came.
std::string CFontTableHead(std::string line) {
  if (const size_t at = line.find("const"); at != std::string::npos) line.replace(at, 5, "const code");
  if (const size_t at = line.find("unsigned short"); at != std::string::npos)
    line.replace(at, 14, FarArchitecture() ? "far char" : "char");
  return line;
}

// Turns the opening line of a definition into a declaration: "const code char F[10] = {" becomes
// "const code char F[10];". The trim removes the space left before the erased part.
std::string CHeaderDeclaration(std::string head) {
  if (const size_t at = head.find("= {"); at != std::string::npos) head.erase(at, 3);
  return platform::Trim(head) + ";";
}

// Positions are found in an upper-case copy but the text is cut from the original, so unmatched
// parts keep their case. This needs UpperCase to preserve the length. Replacing AB with x in
// "Abcab" gives "xcx"; inserted text is not searched again.
std::string ReplaceAnyCase(const std::string& text, std::string_view what, const std::string& by) {
  // An empty key would match at every position without moving forward, and the loop would never
  // end.
  if (what.empty()) return text;
  const std::string upper = platform::UpperCase(text), key = platform::UpperCase(what);
  std::string out;
  size_t from = 0;
  for (size_t at; (at = upper.find(key, from)) != std::string::npos; from = at + key.size())
    out += text.substr(from, at - from) + by;
  return out + text.substr(from);
}

std::string PadRight(std::string_view text, int width) {
  std::string out(text);
  // The width is checked for sign before the cast, because a negative value would become a huge
  // size. Longer text is returned whole, never cut.
  if (width > 0 && out.size() < size_t(width)) out.resize(size_t(width), ' ');
  return out;
}

// Empty for non-constant objects and for 32-bit targets. Otherwise the FT8xx controllers take the
// form without an underscore; a missing board gets "Const_".
std::string ConstObjectPrefix(bool isConstant) {
  const TBoard* board = TGenerationContext::Board();
  if (!isConstant || ThirtyTwoBitArchitecture()) return {};
  return board != nullptr && IsFT8xxType(board->GetControllerType()) ? "Const" : "Const_";
}

std::string GradientBrushConstant(qb::diagram::TGradientDirection direction, std::string_view chipWord) {
  using namespace qb::diagram;
  // The top-to-bottom suffix doubles as the answer for any direction without a case below.
  const char* suffix = "_BRUSH_GR_TOP_TO_BOTTOM";
  switch (direction) {
    case grBottomTop:
      suffix = "_BRUSH_GR_BOTTOM_TO_TOP";
      break;
    case grLeftRight:
      suffix = "_BRUSH_GR_LEFT_TO_RIGHT";
      break;
    case grRightLeft:
      suffix = "_BRUSH_GR_RIGHT_TO_LEFT";
      break;
    case grLeftTopRightBottom:
      suffix = "_BRUSH_GR_TOP_LEFT_DIAGONAL";
      break;
    case grRightBottomLeftTop:
      suffix = "_BRUSH_GR_BOTTOM_RIGHT_DIAGONAL";
      break;
    default:
      break;
  }
  return "_" + std::string(chipWord) + suffix;
}

std::string BitmapFormatConstant(bool eightBit) { return eightBit ? "_BITMAP_FORMAT_L8" : "_BITMAP_FORMAT_L1"; }

std::string CoordinateTypeName(uint8_t language) {
  const TBoard* board = TGenerationContext::Board();
  if (TGenerationContext::Project() == nullptr || board == nullptr) return {};
  // Both sides must be under 256 for a coordinate to fit one byte: 240 x 128 gives byte, while 320
  // x 240 gives word because of its width.
  const bool small = board->GetDisplayWidth() < 256 && board->GetDisplayHeight() < 256;
  switch (language) {
    case olC:
      return small ? "char" : "unsigned int";
    case olPascal:
    case olBasic:
      return small ? "byte" : "word";
    default:
      return {};
  }
}

// The names are listed rather than assembled because the strike-out part varies: style 9 is
// "BoldStrike" but style 10 is "ItalicStrikeOut". Values outside 0 to 15 give an empty string.
std::string FontStyleName(qb::diagram::TFontStyles style) {
  // Indexed by the set: bit 0 bold, 1 italic, 2 underline, 3 strike-out.
  static const std::array<const char*, 16> kNames = {"",
                                                     "Bold",
                                                     "Italic",
                                                     "BoldItalic",
                                                     "UnderLine",
                                                     "BoldUnderLine",
                                                     "ItalicUnderLine",
                                                     "BoldItalicUnderLine",
                                                     "StrikeOut",
                                                     "BoldStrike",
                                                     "ItalicStrikeOut",
                                                     "BoldItalicStrike",
                                                     "UnderLineStrike",
                                                     "BoldUnderLineStrike",
                                                     "ItalicUnderLineStrike",
                                                     "BoldItalicUnderLineStrike"};
  if (style < 0 || style > 15) return {};
  return kNames[size_t(style)];
}

// ---- pictures ---------------------------------------------------------------------------

std::string PicturePathInProject(std::string_view path) {
  const std::string folder = ProjectFolder();
  if (path.size() >= 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\') && !folder.empty())
    return folder + platform::NormalizePath(path.substr(2));
  return platform::NormalizePath(path);
}

bool IsPlaceholderPicturePath(std::string_view path) {
  return platform::SameText(platform::ExtractFileName(platform::NormalizePath(path)), "NO_IMAGE.BMP");
}

// Tries the file on disk first, then the picture held by the widget, then the built-in
// placeholder, and reports through source which one supplied the bytes. An empty result comes with
// source None.
std::string WidgetPictureBytes(std::string_view path, const qb::diagram::TCustomDiagramBlock* widget,
                               TPictureSource& source) {
  source = TPictureSource::None;
  std::string bytes;
  // A missing, unreadable or empty file is not an error here; the search moves on to the next
  // source.
  if (!path.empty() && platform::ReadFileBytes(PicturePathInProject(path), bytes, qb::designer::kMaxPictureFileBytes, nullptr) &&
      !bytes.empty()) {
    source = TPictureSource::File;
    return bytes;
  }
  // A new image holds the placeholder itself.
  if (widget != nullptr && !widget->Picture.empty()) {
    source = IsPlaceholderPicturePath(path) ? TPictureSource::Placeholder : TPictureSource::Held;
    return widget->Picture;
  }
  if (IsPlaceholderPicturePath(path)) {
    try {
      // Source is set only after the read succeeds, so an exception leaves it at None and control
      // reaches the empty return.
      bytes = qb::widgets::ReadProgramResource("NO_IMAGE");
      source = TPictureSource::Placeholder;
      return bytes;
    } catch (const std::exception&) {
    }
  }
  return {};
}

// Returns 0 for a widget without image properties, 9 for a picture that is not a .BMP, and
// otherwise a code chosen by bit depth. A decoded 8-bit bitmap gives 3; a 24-bit one falls to the
// default 7.
int ImageBitmapFormat(qb::diagram::TCustomDiagramBlock* widget) {
  auto* image = qb::diagram::query<qb::diagram::IOvImageProperties>(widget);
  if (image == nullptr) return 0;
  const std::string path = image->GetPicturePath();
  // Both conditions count: an empty path with any other picture name is not "no image", and
  // lacking the .BMP extension it returns 9 on the next line.
  const bool noImage = path.empty() && image->GetPictureName() == "no image";
  if (!noImage && !platform::SameText(platform::ExtractFileExt(path), ".BMP")) return 9;
  int bitCount = 0;  // the device format
  // Only these two classes have their bitmap decoded. For other widgets, and when reading or
  // decoding fails, bitCount stays 0 and the result is 7.
  if (!noImage && (IsClassOrDerived(widget, "TDgrImage") || IsClassOrDerived(widget, "TDgrEveScreenSaver"))) {
    TPictureSource source;
    const std::string bytes = WidgetPictureBytes(path, widget, source);
    qb::designer::TBitmap bitmap;
    if (!bytes.empty() && qb::designer::DecodeBmp(bytes, bitmap)) bitCount = bitmap.BitCount;
  }
  switch (bitCount) {
    case 1:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return 7;
  }
}

// ---- widget questions -------------------------------------------------------------------

bool SupportsImageObject(qb::diagram::TPersistent* widget, qb::diagram::IOvBoundsProperty*& bounds,
                         qb::diagram::IOvImageProperties*& image, qb::diagram::IOvRotationProperty*& rotation) {
  bounds = qb::diagram::query<qb::diagram::IOvBoundsProperty>(widget);
  image = qb::diagram::query<qb::diagram::IOvImageProperties>(widget);
  if (bounds == nullptr || image == nullptr) {
    bounds = nullptr;
    image = nullptr;
    rotation = nullptr;
    return false;
  }
  rotation = qb::diagram::query<qb::diagram::IOvRotationProperty>(widget);
  return true;
}

// Both alignments must be at an edge; text centred in either direction does not count as being in
// a corner.
bool TextAlignedToCorner(qb::diagram::TPersistent* widget) {
  auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(widget);
  auto* vertical = qb::diagram::query<qb::diagram::IOvVerticalTextProperty>(widget);
  if (text == nullptr || vertical == nullptr) return false;
  const auto h = text->GetTextAlign();
  const auto v = vertical->GetTextAlignVertical();
  return (h == qb::diagram::_taLeft || h == qb::diagram::_taRight) &&
         (v == qb::diagram::_tavTop || v == qb::diagram::_tavBottom);
}

bool IsVerticalTextWidget(qb::diagram::TPersistent* widget) {
  auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(widget);
  auto* vertical = qb::diagram::query<qb::diagram::IOvVerticalTextProperty>(widget);
  return text != nullptr && vertical != nullptr && vertical->GetVerticalText();
}

// Takes the first control, in index order, that has an enabled property set to true, whatever its
// class. "0" stands for no such control and is also the answer for a null screen.
std::string FirstEnabledAnimationName(const qb::diagram::TatDiagram* screen) {
  if (screen != nullptr)
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      qb::diagram::TCustomDiagramBlock* control = screen->Controls(i);
      auto* enabled = qb::diagram::query<qb::diagram::IOvEnabledProperty>(control);
      if (enabled != nullptr && enabled->GetEnabled()) return control->Name;
    }
  return "0";
}

// ---- project, board and device ----------------------------------------------------------------

std::string ProjectFolder() {
  const auto* project = TGenerationContext::Project();
  if (project == nullptr || project->FileName.empty()) return {};
  return platform::IncludeTrailingPathDelimiter(platform::NormalizePath(platform::ExtractFileDir(project->FileName)));
}

bool IsLargeFlashDevice(std::string_view deviceName) {
  // The size is part of the type, so it must change with the list. If it were larger than the
  // list, the spare entries would be empty names that match an empty device name.
  static constexpr std::array<std::string_view, 24> kDevices = {
      "ATmega2560",    "ATmega2561",    "ATxmega128A1",  "ATxmega128A1U",  "ATxmega128A3",   "ATxmega128A3U",
      "ATxmega128A4U", "ATxmega128B1",  "ATxmega128B3",  "ATxmega128C3",   "ATxmega128D3",   "ATxmega128D4",
      "ATxmega192A3",  "ATxmega192A3U", "ATxmega192C3",  "ATxmega192D3",   "ATxmega256A3",   "ATxmega256A3B",
      "ATxmega256A3BU", "ATxmega256A3U", "ATxmega256C3", "ATxmega256D3",   "ATxmega384C3",   "ATxmega384D3"};
  for (std::string_view d : kDevices)
    if (platform::SameText(d, deviceName)) return true;
  return false;
}

// The name is upper-cased first because ContainsText is case-sensitive; "MZ" may stand anywhere in
// it.
bool IsPic32MzDevice(std::string_view deviceName) { return ContainsText(platform::UpperCase(deviceName), "MZ"); }

bool CustomTFTRoutinesEnabled() {
  const TBoard* board = TGenerationContext::Board();
  return board != nullptr && board->CustomTFTRoutines;
}

// Exact and case-sensitive, so a renamed board no longer matches.
bool BoardNeedsPinSelect(std::string_view boardName) {
  return boardName == "Quormedia_for_dsPIC33_EP" || boardName == "Vondle_Tavik_v7_for_dsPIC33EP";
}

// Three conditions hold together: "PLUS" in the board name in any case, one of the two SSD1963
// controllers, and a 32-bit architecture.
bool IsPlusSSD1963Board() {
  const TBoard* board = TGenerationContext::Board();
  if (board == nullptr) return false;
  const int controller = board->GetControllerType();
  return ContainsText(platform::UpperCase(board->Name), "PLUS") &&
         (controller == qb::designer::_ctSSD1963 || controller == qb::designer::_ctSSD1963_8bit) &&
         ThirtyTwoBitArchitecture();
}

bool IsSTM32Board() {
  const TBoard* board = TGenerationContext::Board();
  return board != nullptr && ContainsText(board->Name, "STM32");
}

bool IsSpecialCalibrationBoard() {
  const TBoard* board = TGenerationContext::Board();
  if (board == nullptr) return false;
  for (std::string_view name : qb::designer::SpecialBoardNames)
    if (platform::SameText(name, board->Name)) return true;
  return false;
}

// ---- product links ---------------------------------------------------------------------------

namespace {

constexpr std::string_view kSite = "https://www.orventa.example/";
constexpr std::string_view kDeviceSite = "https://devices.orventa.example/";

}  // namespace

// Builds each language and target pair and compares the whole name, ignoring case. Whole-name
// comparison keeps a target whose name contains another from being taken for the shorter one.
std::string CompilerProductLink(std::string_view compilerName) {
  static constexpr std::array<std::string_view, 3> kLanguages = {"quorC", "quorPascal", "quorBasic"};
  static constexpr std::array<std::string_view, 7> kTargets = {"PIC", "dsPIC", "AVR", "8051", "PIC32", "ARM", "FT90X"};
  for (std::string_view language : kLanguages)
    for (std::string_view target : kTargets)
      if (platform::SameText(std::string(language) + " Tavik for " + std::string(target), compilerName))
        return std::string(kSite) + "compilers/" + platform::LowerCase(language) + "-" + platform::LowerCase(target);
  return {};
}

std::string DeviceProductLink() {
  const auto* project = TGenerationContext::Project();
  const TBoard* board = TGenerationContext::Board();
  if (project == nullptr || board == nullptr) return {};
  std::string device = project->DeviceName;
  switch (board->Architecture) {
    case qb::designer::_arPIC:
    case qb::designer::_arDsPIC:
    case qb::designer::_arPIC32: {
      size_t at;
      // The longer patterns must be tried before the lone P, which would match the same names and
      // give the wrong prefix. "P33X" becomes "dsPIC33X", while "P18X" reaches the last branch and
      // becomes "PIC18X".
      if ((at = device.find("P30")) != std::string::npos)
        device.replace(at, 3, "dsPIC30");
      else if ((at = device.find("P33")) != std::string::npos)
        device.replace(at, 3, "dsPIC33");
      else if ((at = device.find('P')) != std::string::npos)
        device.replace(at, 1, "PIC");
      return std::string(kDeviceSite) + "pic/" + device;
    }
    case qb::designer::_arAVR:
      return std::string(kDeviceSite) + "avr/" + device + ".aspx";
    case qb::designer::_arARM:
      return std::string(kDeviceSite) + "arm/" + device;
    case qb::designer::_arFT90x:
      // One fixed page serves this whole architecture; the device name is not used.
      return std::string(kDeviceSite) + "ft90x/datasheet.pdf";
    default:
      return {};
  }
}

std::string BoardProductLink(std::string_view boardName) {
  // How strictly a table entry is compared: exactly, ignoring case, or as a case-sensitive part of
  // the board name.
  enum TMatch { ByCase, AnyCase, Containing };
  struct TBoardLink {
    std::string_view Name;
    TMatch Match;
    std::string_view Page;
  };
  static constexpr std::array<TBoardLink, 7> kBoards = {{
      {"quormedia_for_ATmega", AnyCase, "boards/quormedia-atmega"},
      {"quormedia_for_XMEGA", AnyCase, "boards/quormedia-xmega"},
      {"quormedia_for_STM32_M4", AnyCase, "boards/quormedia-stm32-m4"},
      {"Vondle_Tavik_v7_for_STM32_ARM", ByCase, "boards/vondle-tavik-v7-stm32"},
      {"Vondle_Tavik_v7_for_TIVA", ByCase, "boards/vondle-tavik-v7-tiva"},
      {"Quormedia_for_dsPIC33_EP", ByCase, "boards/quormedia-dspic33ep"},
      {"Pellam_v7", Containing, "boards/pellam-v7"},
  }};
  // The first hit wins, so the order of the table matters if a name could fit more than one entry.
  for (const TBoardLink& b : kBoards) {
    const bool hit = b.Match == ByCase    ? boardName == b.Name
                     : b.Match == AnyCase ? platform::SameText(boardName, b.Name)
                                          : ContainsText(boardName, b.Name);
    if (hit) return std::string(kSite) + std::string(b.Page);
  }
  return {};
}

std::string ProjectBoardProductLink() {
  const TBoard* board = TGenerationContext::Board();
  return board != nullptr ? BoardProductLink(board->Name) : std::string();
}

// ---- names ---------------------------------------------------------------------------------

namespace {

bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

// Letters are ASCII only, and a digit is accepted anywhere but in first place.
bool IsBasicIdentifier(std::string_view name) {
  if (name.empty() || !IsIdentifierStart(name[0])) return false;
  for (const char c : name)
    if (!IsIdentifierChar(c)) return false;
  return true;
}

// Collects the names defined in Basic source, looking only at the first words of each line. They
// are returned in upper case, in source order and with duplicates kept, so comparisons must use
// upper case too.
std::vector<std::string> DefinitionUnitNames(std::string_view unitText) {
  std::vector<std::string> names;
  for (const std::string& raw : platform::SplitLines(unitText)) {
    const std::string line = platform::Trim(raw);
    size_t at = 0;
    // Each call continues from at, skipping blanks and commas. It returns an empty string at the
    // end of the line or at any other character, which is what ends the dim loop: "dim a, b as
    // byte" yields A and B, then stops at AS.
    auto word = [&]() {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == ',')) ++at;
      const size_t start = at;
      while (at < line.size() && IsIdentifierChar(line[at])) ++at;
      return platform::UpperCase(line.substr(start, at - start));
    };
    const std::string first = word();
    if (first == "DIM") {
      // dim A, B as ...
      for (std::string name = word(); !name.empty() && name != "AS"; name = word()) names.push_back(name);
    } else if (first == "CONST" || first == "TYPEDEF" || first == "STRUCTURE" || first == "SYMBOL") {
      if (std::string name = word(); !name.empty()) names.push_back(name);
    } else if (first == "SUB") {
      // The result is dropped on purpose: in "sub procedure Init" the name is the third word.
      word();  // procedure or function
      if (std::string name = word(); !name.empty()) names.push_back(name);
    }
  }
  return names;
}

// ---- main module ---------------------------------------------------------------------------

void InsertCheckTPLine(bool touchEnabled, uint8_t language, TStringList* lines) {
  // This also keeps the size() - 1 below from wrapping around on an empty list.
  if (lines == nullptr || lines->size() < 2) return;
  std::string comment = "'", indent(6, ' '), end;
  if (language == olC) comment = "//", indent.assign(4, ' '), end = ";";
  if (language == olPascal) comment = "//", indent.assign(8, ' '), end = ";";
  // With touch off the call is written as a comment rather than left out, so the text can still be
  // found and switched on by a later call. In C that is four spaces followed by //Check_TP(); and
  // in Basic the comment sign is an apostrophe.
  const std::string poll = indent + (touchEnabled ? "" : comment) + "Check_TP()" + end;
  const size_t examined = lines->size() - 1;
  for (size_t i = 0; i < examined; ++i)
    if (ContainsText((*lines)[i], "Check_TP()")) {
      (*lines)[i] = poll;
      return;
    }
  for (size_t i = 0; i < examined; ++i)
    if (ContainsText((*lines)[i], "Start_TP()")) {
      lines->push_back(poll);
      return;
    }
}

}  // namespace qb::generators
