/*
 * Passes the events of an import on to observers as named commands, and turns the text of an older
 * designer file into the version-7 form. The notify methods each accept a fixed set of names and
 * silently drop others. On the conversion side IsOlderDesignerProject picks the projects that
 * qualify, RenameLegacyClasses rewrites object headers in place, and NewProjectInfo builds a fresh
 * project block from two views of the old file: the parsed pairs for single values and the raw
 * lines for code blocks. A malformed dimension ends NewProjectInfo with an exception, so no
 * partial block comes back.
 */
#include "designer/core/import_model.h"

#include <initializer_list>

namespace qb::designer {

namespace {

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (const auto known : names)
    if (name == known) return true;
  return false;
}

}  // namespace

// Names are compared exactly, case included, and a name that belongs to NotifyObject or
// NotifyPointer does nothing here.
void TImportPNRAProjectModel::NotifyText(std::string_view name, std::string_view text) {
  if (!OneOf(name, {"import old PNRA project", "input project name has changed", "request for compiler project file",
                    "input PNRA file name has changed"}))
    return;
  Notify(std::make_unique<TCommand>(std::string(name), nullptr, nullptr, std::string(text)));
}

void TImportPNRAProjectModel::NotifyObject(std::string_view name, TObject* object) {
  if (!OneOf(name, {"input project name button clicked", "import form show", "import cancel button clicked"}))
    return;
  Notify(std::make_unique<TCommand>(std::string(name), nullptr, object));
}

void TImportPNRAProjectModel::NotifyPointer(std::string_view name, void* pointer) {
  // The spelling is part of the name: senders and observers must use it letter for letter.
  if (name != "update contrls style and colors") return;
  Notify(std::make_unique<TCommand>(std::string(name), pointer));
}

}  // namespace qb::designer

// ---- the conversion of an older designer file ------------------------------------------

#include <pcre2.h>

#include <filesystem>

#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/project_pnra.h"
#include "platform/numparse.h"
#include "platform/paths.h"

namespace qb::designer {

bool Importing = false;
// Anchored at the line start, so a property such as Caption = 'object a: b' does not match; a
// header without a name and colon, such as "object TFoo", does not either.
const char* const kObjectHeaderPattern = "^\\s*(object|inherited|inline)\\s+[A-Za-z_][A-Za-z0-9_]*\\s*:\\s*[A-Za-z_]";

namespace {

namespace fs = std::filesystem;

// One compiled PCRE2 pattern.
class TPattern {
 public:
  explicit TPattern(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
  }
  ~TPattern() { pcre2_code_free(FCode); }
  // A copy would share FCode, and both destructors would free it.
  TPattern(const TPattern&) = delete;
  TPattern& operator=(const TPattern&) = delete;

  // The match data is created and freed within the call. A result of 0 or more is a match; no
  // match and errors are negative and both give false.
  bool Matches(const std::string& subject) const {
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(FCode, nullptr);
    const int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, match,
                               nullptr);
    pcre2_match_data_free(match);
    return rc >= 0;
  }
 private:
  pcre2_code* FCode = nullptr;
};

const TPattern& HeaderPattern() {
  static const TPattern pattern(kObjectHeaderPattern);
  return pattern;
}

// Strips spaces and tabs, no other white space. The early return matters: substr throws when its
// start is npos.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string InfoValue(const TStringList& info, std::string_view key) { return Trimmed(ValueOfName(info, key)); }

namespace {

std::string Value(const TStringList& info, std::string_view key) { return InfoValue(info, key); }

// Without a given end, derives the end marker from the start marker: ADC_CODE_START gives
// ADC_CODE_END, where 6 is the length of _START. A block that yields no lines leaves out its
// markers as well.
void CopyMarkedBlock(TStringList& out, const TStringList& text, const std::string& start, const std::string& end = {}) {
  std::string endLine = end;
  if (endLine.empty()) {
    endLine = start;
    const size_t at = endLine.rfind("_START");
    if (at != std::string::npos) endLine.replace(at, 6, "_END");
  }
  TStringList lines;
  ExtractLines(lines, text, start, endLine);
  if (lines.empty()) return;
  out.push_back(start);
  out.insert(out.end(), lines.begin(), lines.end());
  out.push_back(endLine);
}

}  // namespace

int32_t DecimalValue(const std::string& text) {
  int32_t value = 0;
  const std::string t = Trimmed(text);
  // Limits the text to signs and digits before the conversion, so hexadecimal forms such as 0x1F
  // are refused here. Misplaced signs such as 1-2 pass this test and are left to TryStrToInt.
  const bool digits = !t.empty() && t.find_first_not_of("+-0123456789") == std::string::npos;
  if (!digits || !platform::TryStrToInt(t, value)) throw platform::EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

std::string GeneratedFileKey(const std::string& fileName) {
  static const std::pair<const char*, const char*> kKinds[] = {{"_main", "_etMain"},
                                                               {"_objects", "_etObjects"},
                                                               {"_driver", "_etDriver"},
                                                               {"_events_code", "_etEvents"},
                                                               {"_resources", "_etResources"},
                                                               {"_types", "_etTypes"}};
  // The first kind in table order wins, wherever its part stands: x_main_driver gives _etMain.
  for (const auto& [part, key] : kKinds)
    if (fileName.find(part) != std::string::npos) return key;
  return {};
}


bool IsOlderDesignerProject(const std::string& projectFile) {
  const std::string designerFile = GetProjectPNRAFile(projectFile);
  if (designerFile.empty()) return false;
  try {
    return ReadPNRAFileVersion(designerFile) < 7;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsObjectHeaderLine(const std::string& line) { return HeaderPattern().Matches(line); }

namespace {

// The end of the class name RenameLegacyClasses renames; npos for none.
size_t LegacyClassEnd(const std::string& line) {
  // The last ':' after at least one character that blanks and a class
  // "TDgr<letters>" follow; read from the end, each ':' once and each run
  // of blanks once, so the cost stays linear in the line.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Position 0 ends the search because the class needs text before its colon; this also keeps
  // colon - 1 from wrapping around.
  for (size_t colon = line.rfind(':'); colon != std::string::npos && colon > 0; colon = line.rfind(':', colon - 1)) {
    size_t at = colon + 1;
    while (at < line.size() && blank(line[at])) ++at;
    if (at == colon + 1 || line.compare(at, 4, "TDgr") != 0) continue;
    size_t end = at + 4;
    while (end < line.size() && letter(line[end])) ++end;
    if (end > at + 4) return end;
  }
  return std::string::npos;
}

}  // namespace

void RenameLegacyClasses(TStringList& lines) {
  for (auto& line : lines) {
    // Only object headers name a class; a property text such as
    // "Hint = 'Type: TDgrButton x'" is left byte for byte. The header keeps
    // what comes up to its class, which gets "Old"; the rest of the line
    // goes.
    if (!IsObjectHeaderLine(line)) continue;
    const size_t end = LegacyClassEnd(line);
    // For "object Label1: TDgrLabel [3]" the end lies after "TDgrLabel", so the line becomes
    // "object Label1: TDgrLabelOld". A second run would add "Old" again, so the lines must pass
    // through here once. Headers of other classes stay as they are.
    if (end != std::string::npos) line = line.substr(0, end) + "Old";
  }
}

// A key missing from the pairs still gets its line, with an empty value, while a block without
// lines leaves no trace.
TStringList NewProjectInfo(const TStringList& info, const TStringList& text, bool ft8xx) {
  TStringList out{"PROJECT_INFO_START", "VERSION       = 7"};
  out.push_back("BOARD         = " + Value(info, "BOARD"));
  out.push_back("COMPILER      = " + Value(info, "COMPILER"));
  out.push_back("CONTROLLER    = " + Value(info, "CONTROLLER"));
  out.push_back("TPCONTROLLER  = " + Value(info, "TPCONTROLLER"));
  out.push_back("CALIBRATION   = " + Value(info, "CALIBRATION"));
  // "1" becomes True, any other text becomes False, and without TP_ENABLE the text of TP_CHECKED
  // is taken over as it is.
  const std::string tpEnable = Value(info, "TP_ENABLE");
  out.push_back("TP_ENABLED    = " +
                (tpEnable == "1" ? std::string("True") : !tpEnable.empty() ? std::string("False") : Value(info, "TP_CHECKED")));
  const std::string dimensions = Value(info, "DIMENSIONS");
  const size_t x = dimensions.find('x');
  const int32_t first = DecimalValue(dimensions.substr(0, x));
  // Without an x the second number is an empty text, on which DecimalValue throws. With 240x320
  // the numbers are 240 and 320, and the line written below is 320x240.
  const int32_t second = DecimalValue(x == std::string::npos ? std::string() : dimensions.substr(x + 1));
  // Older files kept portrait sizes; the designer keeps the larger first.
  out.push_back("DIMENSIONS    = " + (first < second ? std::to_string(second) + "x" + std::to_string(first)
                                                      : std::to_string(first) + "x" + std::to_string(second)));
  for (const char* block : {"TFT_CONNECTION_START", "TP_CONNECTION_START", "TFT_PARAMETERS_START", "TOUCH_PANEL_START"})
    CopyMarkedBlock(out, text, block);
  if (!ft8xx) {
    out.push_back("TP_ADC_START");
    out.push_back("READ_X_CH_NO  = " + Value(info, "READX_ADCHNO"));
    out.push_back("READ_Y_CH_NO  = " + Value(info, "READY_ADCHNO"));
    out.push_back("ADC_THRESHOLD = " + Value(info, "THRESHOLD"));
    out.push_back("X_MIN         = " + Value(info, "XMIN"));
    out.push_back("X_MAX         = " + Value(info, "XMAX"));
    out.push_back("Y_MIN         = " + Value(info, "YMIN"));
    out.push_back("Y_MAX         = " + Value(info, "YMAX"));
    out.push_back("TP_ADC_END");
  }
  for (const char* block : {"ADC_CODE_START", "INIT_MCU_CODE_START"}) CopyMarkedBlock(out, text, block);
  if (!ft8xx) out.push_back("CUSTOM_TFT_ROUTINES         = " + Value(info, "CUSTOM_TFT_ROUTINES"));
  for (const char* block : {"AUXILIARY_CODE_START", "SET_INDEX_CODE_START", "WRITE_COMMAND_CODE_START",
                            "WRITE_DATA_CODE_START"})
    CopyMarkedBlock(out, text, block);
  out.push_back("EXT_MEM_TYPE         = " + Value(info, "EXT_MEM_TYPE"));
  for (const char* block : {"EXT_MEM_DECL_CODE_START", "INIT_EXT_MEM_CODE_START", "GET_DATA_CODE_START",
                            "TFT_TIVA_PARAMETERS_START", "TP_STMPE610_START", "TP_TSC2006_START"})
    CopyMarkedBlock(out, text, block);
  // These start markers lack _START, so the end must be given; derived, it would equal the start
  // marker.
  CopyMarkedBlock(out, text, "EXTERNAL_IMAGES_BEGIN", "EXTERNAL_IMAGES_END");
  CopyMarkedBlock(out, text, "EXTERNAL_FONTS_BEGIN", "EXTERNAL_FONTS_END");
  out.push_back("RSRC_FORMAT   = " + Value(info, "RSRC_FORMAT"));
  out.push_back("RSRC_JPEG2BMP = " + Value(info, "RSRC_JPEG2BMP"));
  out.push_back("RSRC_FILESYS  = " + Value(info, "RSRC_FILESYS"));
  out.push_back("EXT_RSRC      = " + Value(info, "EXT_RSRC"));
  out.push_back("ONE_PIXEL_SPACE_WIDTH    = " + Value(info, "ONE_PIXEL_SPACE_WIDTH"));
  out.push_back("PROJECT_INFO_END");
  return out;
}

}  // namespace qb::designer
