/*
 * Holds the display and touch settings of a board as records that convert themselves to and from
 * two forms: XML elements, and text blocks between START and END marker lines. The factory turns a
 * kind text into a record class; the caller then fills the record with ReadXML or ReadText and
 * puts it out with WriteXML or WriteText. Three classes keep their values in a list matched to a
 * key table, the others in fields of their own. Reading and writing share the key names, so a
 * changed key no longer fits files already saved. The predicates at the end answer questions about
 * the open project's board.
 */
#include "designer/core/configure.h"

#include <algorithm>

#include "designer/core/board.h"
#include "designer/core/board_defs.h"
#include "designer/core/project_pnra.h"
#include "platform/text.h"

namespace qb::designer {

namespace {

// The key and value of a "NAME=value" entry (split at the first "=").
std::pair<std::string, std::string> SplitEntry(const std::string& entry) {
  const size_t eq = entry.find('=');
  if (eq == std::string::npos) return {entry, std::string()};
  return {entry.substr(0, eq), entry.substr(eq + 1)};
}

// The pin list as child elements of a new element `name` under `node`.
void WritePinsXml(pugi::xml_node node, std::string_view name, const TStringList& pins) {
  pugi::xml_node element;
  XmlAddTextChild(node, name, "", &element);
  // Each pin name becomes a tag, so a name that XML does not accept makes the whole save fail.
  for (const auto& pin : pins) {
    const auto [key, value] = SplitEntry(pin);
    XmlAddTextChild(element, key, value);
  }
}

// The pairs of a text block (empty when the block is missing).
TStringList BlockPairs(const TStringList& lines, std::string_view startMarker) {
  TStringList pairs;
  ExtractSection(pairs, lines, startMarker, "", false, true);
  return pairs;
}

}  // namespace

// Pads the key so that the "=" signs line up, with at least one blank in any case. At width 16
// "ROTATE" gets ten blanks, while "BACKLIGHT_FREQUENCY", 19 characters long, gets one and pushes
// its "=" out of the column.
std::string ValueLine(std::string_view key, size_t width, std::string_view value) {
  std::string line(key);
  if (line.size() < width)
    line.append(width - line.size(), ' ');
  else
    line += ' ';
  line += "= ";
  line += value;
  return line;
}

// ---- TConfigure ---------------------------------------------------------------

TConfigure::TConfigure(pugi::xml_document* document, std::string_view kind) {
  // The kind is stored together with the document or not at all, so a record made with a null
  // document keeps both members at their defaults.
  if (document != nullptr) {
    FDocument = document;
    FKind = kind;
  }
}

// The match is exact, case included, and an unknown kind gives null, which the caller has to
// expect. The document pointer is passed on without ownership, so the document must outlive its
// use by the record.
IConfigure TConfigureFactory::CreateConfig(pugi::xml_document* document, std::string_view kindText) {
  if (kindText == kKindTftDefault) return std::make_shared<TTFT_Default_Connection>(document, kindText);
  if (kindText == kKindTftFT800) return std::make_shared<TTFTParameters_FT800>(document, kindText);
  if (kindText == kKindTftTiva) return std::make_shared<TTFTParameters_TIVA>(document, kindText);
  if (kindText == kKindTpDefault) return std::make_shared<TTP_Default_Configure>(document, kindText);
  if (kindText == kKindTpFT800) return std::make_shared<TTP_FT800_Configure>(document, kindText);
  if (kindText == kKindTpTsc2006) return std::make_shared<TTP_TSC2006>(document, kindText);
  if (kindText == kKindTpStmpe610) return std::make_shared<TTP_STMPE610_Configure>(document, kindText);
  return nullptr;
}

// ---- TKeyedConfigure ------------------------------------------------------------

TKeyedConfigure::TKeyedConfigure(pugi::xml_document* document, std::string_view kind,
                                 std::span<const std::string_view> keys)
    : TConfigure(document, kind), FValues(keys.size()), FKeys(keys) {}

// FValues[i] belongs to FKeys[i]. FKeys is a view of the table given to the constructor, so that
// table must live as long as the record; the tables used here are constants of this file. An
// unknown key gives the same empty text as a value not set.
std::string TKeyedConfigure::Value(std::string_view key) const {
  const auto index = EnumIndex(FKeys, key);
  return index ? FValues[static_cast<size_t>(*index)] : std::string();
}

bool TKeyedConfigure::SetValue(std::string_view key, std::string_view value) {
  const auto index = EnumIndex(FKeys, key);
  if (!index) return false;
  FValues[static_cast<size_t>(*index)] = value;
  return true;
}

// Each value is looked up by name, so keys may come in another order than FKeys. A name that is
// not in the table is written with an empty text and no error.
void TKeyedConfigure::WriteValuesXml(pugi::xml_node element, std::span<const std::string_view> keys) {
  for (const auto key : keys) XmlAddTextChild(element, key, Value(key));
}

// Runs over the whole table, so no value of an earlier read survives, not even for a key the
// element lacks.
void TKeyedConfigure::ReadValuesXml(const pugi::xml_node& element) {
  for (size_t i = 0; i < FKeys.size(); ++i) FValues[i] = XmlChildText(element, FKeys[i]);
}

void TKeyedConfigure::ReadValuesPairs(const TStringList& pairs) {
  for (size_t i = 0; i < FKeys.size(); ++i) FValues[i] = ValueOfName(pairs, FKeys[i]);
}

// ---- TTFT_Default_Connection -------------------------------------------------------

TTFT_Default_Connection::TTFT_Default_Connection(pugi::xml_document* document, std::string_view kind)
    : TConfigure(document, kind) {}

void TTFT_Default_Connection::SortConnections(TStringList& list) {
  if (list.size() < 2) return;
  // Sorting comes first, and the stable partition keeps that order within both groups:
  // "CS_Direction", "RST", "CS" becomes "CS", "RST", "CS_Direction".
  std::stable_sort(list.begin(), list.end(),
                   [](const std::string& a, const std::string& b) { return platform::AnsiCompareText(a, b) < 0; });
  // The search for "_Direction" heeds case and covers the entire entry, its value included.
  std::stable_partition(list.begin(), list.end(),
                        [](const std::string& entry) { return entry.find("_Direction") == std::string::npos; });
}

void TTFT_Default_Connection::WriteXML(pugi::xml_node node) {
  if (!node) return;
  WritePinsXml(node, "TFT_MODULE_CONNECTIONS", Pins);
}

void TTFT_Default_Connection::WriteText(TStringList* lines) {
  if (lines == nullptr) return;
  lines->push_back("");
  lines->push_back("TFT_CONNECTION_START");
  for (const auto& pin : Pins) lines->push_back(pin);
  lines->push_back("TFT_CONNECTION_END");
  lines->push_back("");
}

// The flag is ignored because the connections sit in the same element in both kinds of file.
// Sorting here makes the order of the pins independent of the file.
void TTFT_Default_Connection::ReadXML(const pugi::xml_node& node, bool) {
  if (!node) return;
  XmlNamedChildPairs(node, "TFT_MODULE_CONNECTIONS", &Pins);
  SortConnections(Pins);
}

void TTFT_Default_Connection::ReadText(const TStringList* lines) {
  if (lines == nullptr) return;
  // A text without the block leaves Pins empty, since the result replaces the list.
  Pins = BlockPairs(*lines, "TFT_CONNECTION_START");
  SortConnections(Pins);
}

// ---- TTFTParameters_FT800 ---------------------------------------------------------

namespace {

// The order is that of the XML file, and the first 17 keys also pair by position with the fields
// tables in Parameter and SetParameter. Inserting or moving a key among them means changing both
// tables the same way, or values land under wrong names; the count check below does not catch
// that.
constexpr std::string_view kFT800XmlOrder[] = {
    "VSYNCH0",         "VSYNCH1",         "VOFFSET",      "VSIZE",          "VCYCLE",        "HCYCLE",
    "HSYNCH0",         "HSYNCH1",         "HOFFSET",      "HSIZE",          "RENDER",        "SCANLINE",
    "ROTATE",          "CLOCK_FREQUENCY", "CLOCK_POLARITY", "CLOCK_PRESCALER", "CLOCK_SPREAD", "OUT_BITS_RED",
    "OUT_BITS_GREEN",  "OUT_BITS_BLUE",   "RGB_ORDER",    "BIT_ORDER",      "BACKLIGHT_FREQUENCY",
    "BACKLIGHT_INTENSITY"};
static_assert(std::size(kFT800XmlOrder) == 24);
// The text form has its own order and leaves out VSIZE and HSIZE, which the XML form carries: 22
// keys here against 24 above.
constexpr std::string_view kFT800TextOrder[] = {
    "VSYNCH0",       "VSYNCH1",        "VOFFSET",       "VCYCLE",    "HSYNCH0",   "HSYNCH1",
    "HOFFSET",       "HCYCLE",         "RENDER",        "SCANLINE",  "ROTATE",    "CLOCK_FREQUENCY",
    "CLOCK_PRESCALER", "CLOCK_POLARITY", "CLOCK_SPREAD", "OUT_BITS_RED", "OUT_BITS_GREEN", "OUT_BITS_BLUE",
    "RGB_ORDER",     "BIT_ORDER",      "BACKLIGHT_FREQUENCY", "BACKLIGHT_INTENSITY"};

// The enumerated parameters' texts: the value name without its prefix.
template <class E>
std::string EnumText(E value) {
  // The prefixes are three characters long, as in "_rv", "_ro" and "_bo", which SetEnumFromText
  // puts back in front when it looks the value up. A name of three characters or fewer gives an
  // empty text.
  const std::string_view name = EnumName(value);
  return name.size() > 3 ? std::string(name.substr(3)) : std::string();
}
template <class E>
void SetEnumFromText(E& field, std::string_view prefix, std::string_view text) {
  // A text that names no value (an empty one included) keeps the previous
  // value, so the value always has a text to write back.
  if (const auto value = EnumValue<E>(std::string(prefix) + std::string(text))) field = *value;
}

}  // namespace

TTFTParameters_FT800::TTFTParameters_FT800(pugi::xml_document* document, std::string_view kind)
    : TConfigure(document, kind) {}

std::span<const std::string_view> TTFTParameters_FT800::ParameterKeys() { return kFT800XmlOrder; }

std::string TTFTParameters_FT800::Parameter(std::string_view key) const {
  if (key == "OUT_BITS_RED") return EnumText(OUT_BITS_RED);
  if (key == "OUT_BITS_GREEN") return EnumText(OUT_BITS_GREEN);
  if (key == "OUT_BITS_BLUE") return EnumText(OUT_BITS_BLUE);
  if (key == "RGB_ORDER") return EnumText(RGB_ORDER);
  if (key == "BIT_ORDER") return EnumText(BIT_ORDER);
  const std::string* fields[] = {&VSYNCH0, &VSYNCH1, &VOFFSET, &VSIZE, &VCYCLE, &HCYCLE, &HSYNCH0, &HSYNCH1,
                                 &HOFFSET, &HSIZE, &RENDER, &SCANLINE, &ROTATE, &CLOCK_FREQUENCY,
                                 &CLOCK_POLARITY, &CLOCK_PRESCALER, &CLOCK_SPREAD};
  // The fields table ends after 17 keys, because the enumerated parameters follow there in
  // kFT800XmlOrder. The backlight pair comes after those and is therefore tested by name.
  for (size_t i = 0; i < std::size(fields); ++i)
    if (kFT800XmlOrder[i] == key) return *fields[i];
  if (key == "BACKLIGHT_FREQUENCY") return BACKLIGHT_FREQUENCY;
  if (key == "BACKLIGHT_INTENSITY") return BACKLIGHT_INTENSITY;
  return {};
}

bool TTFTParameters_FT800::SetParameter(std::string_view key, std::string_view text) {
  // The comma sets the field and then returns true, even if the text named no value and the field
  // stayed as it was. True means that the key is known, not that the text was taken.
  if (key == "OUT_BITS_RED") return SetEnumFromText(OUT_BITS_RED, "_rv", text), true;
  if (key == "OUT_BITS_GREEN") return SetEnumFromText(OUT_BITS_GREEN, "_rv", text), true;
  if (key == "OUT_BITS_BLUE") return SetEnumFromText(OUT_BITS_BLUE, "_rv", text), true;
  if (key == "RGB_ORDER") return SetEnumFromText(RGB_ORDER, "_ro", text), true;
  if (key == "BIT_ORDER") return SetEnumFromText(BIT_ORDER, "_bo", text), true;
  std::string* fields[] = {&VSYNCH0, &VSYNCH1, &VOFFSET, &VSIZE, &VCYCLE, &HCYCLE, &HSYNCH0, &HSYNCH1,
                           &HOFFSET, &HSIZE, &RENDER, &SCANLINE, &ROTATE, &CLOCK_FREQUENCY,
                           &CLOCK_POLARITY, &CLOCK_PRESCALER, &CLOCK_SPREAD};
  for (size_t i = 0; i < std::size(fields); ++i)
    if (kFT800XmlOrder[i] == key) {
      *fields[i] = text;
      return true;
    }
  if (key == "BACKLIGHT_FREQUENCY") {
    BACKLIGHT_FREQUENCY = text;
    return true;
  }
  if (key == "BACKLIGHT_INTENSITY") {
    BACKLIGHT_INTENSITY = text;
    return true;
  }
  return false;
}

void TTFTParameters_FT800::WriteXML(pugi::xml_node node) {
  if (!node) return;
  WritePinsXml(node, "TFT_MODULE_CONNECTIONS", Pins);
  pugi::xml_node parameters;
  XmlAddTextChild(node, "TFT_PARAMETERS", "", &parameters);
  for (const auto key : kFT800XmlOrder) XmlAddTextChild(parameters, key, Parameter(key));
}

void TTFTParameters_FT800::WriteText(TStringList* lines) {
  if (lines == nullptr) return;
  lines->push_back("TFT_CONNECTION_START");
  for (const auto& pin : Pins) {
    const auto [key, value] = SplitEntry(pin);
    // Pins get nine blanks after the name whatever its length, so the "=" signs do not line up as
    // they do for the parameters.
    lines->push_back(key + std::string(9, ' ') + "= " + value);
  }
  lines->push_back("TFT_CONNECTION_END");
  lines->push_back("");
  lines->push_back("TFT_PARAMETERS_START");
  for (const auto key : kFT800TextOrder) lines->push_back(ValueLine(key, 16, Parameter(key)));
  lines->push_back("TFT_PARAMETERS_END");
}

void TTFTParameters_FT800::ReadParameters(const TStringList& pairs) {
  // Goes through SetParameter for all 24 keys: a plain parameter is overwritten even if the pairs
  // lack it, while an enumerated one keeps its value when the text names none.
  for (const auto key : kFT800XmlOrder) SetParameter(key, ValueOfName(pairs, key));
}

void TTFTParameters_FT800::ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) {
  if (!node) return;
  // The definition file keeps the parameters once, in the element "FT8xx"
  // beside the controllers.
  const pugi::xml_node owner = fromControllerDefinition ? node.parent().child("FT8xx") : node;
  const pugi::xml_node parameters = owner.child("TFT_PARAMETERS");
  // Without the element the parameters stay as they are, though the pins are still read.
  if (parameters)
    for (const auto key : kFT800XmlOrder) SetParameter(key, XmlChildText(parameters, key));
  // Pins come from node and not from owner: in the definition file the parameters are shared, but
  // the connections belong to one controller.
  XmlNamedChildPairs(node, "TFT_MODULE_CONNECTIONS", &Pins);
}

void TTFTParameters_FT800::ReadText(const TStringList* lines) {
  if (lines == nullptr) return;
  Pins = BlockPairs(*lines, "TFT_CONNECTION_START");
  ReadParameters(BlockPairs(*lines, "TFT_PARAMETERS_START"));
}

std::string TTFTParameters_FT800::GetRenderCode() const {
  // The match is exact, case included, and a text not listed gives an empty code instead of a
  // default, so the caller can tell. GetClockPolarityCode and GetClockSpreadCode work the same
  // way.
  if (RENDER == "NORMAL") return "0";
  if (RENDER == "WRITE") return "1";
  if (RENDER == "READ") return "2";
  return {};
}

std::string TTFTParameters_FT800::GetClockPolarityCode() const {
  if (CLOCK_POLARITY == "RISE") return "0";
  if (CLOCK_POLARITY == "FALL") return "1";
  return {};
}

std::string TTFTParameters_FT800::GetClockSpreadCode() const {
  if (CLOCK_SPREAD == "DISABLED") return "0";
  if (CLOCK_SPREAD == "ENABLED") return "1";
  return {};
}

// ---- TTFTParameters_TIVA --------------------------------------------------------------

namespace {

// Serves as key table and as XML order. The spellings, "PALLETE" included, are element names in
// files and must stay.
constexpr std::string_view kTivaKeys[] = {
    "CLOCK_FREQUENCY",       "PALLETE",               "DATA_LOADING",         "TIMING_SYNC",
    "OE_ACTIVE",             "PXL_CLOCK_ACTIVE",      "HSYNC_ACTIVE",         "VSYNC_ACTIVE",
    "HORIZONTAL_FRONT_PORCH", "HORIZONTAL_SYNC_WIDTH", "HORIZONTAL_BACK_PORCH", "VERTICAL_FRONT_PORCH",
    "VERTICAL_SYNC_WIDTH",   "VERTICAL_BACK_PORCH",   "DMA_BYTE_ORDER",       "DMA_BURST_SIZE",
    "DMA_FIFO_SIZE",         "DMA_PRIORITY",          "MAPPED_MEMORY_SPACE",  "MEMORY_SPACE_OFFSET",
    "TFT_RESTART_UNDERFLOW", "DMA_PING_PONG_TRANSFER"};
static_assert(std::size(kTivaKeys) == 22);
// The same 22 keys in the order of the text form. Value finds them by name, so a misspelt key here
// would compile and write an empty value.
constexpr std::string_view kTivaTextOrder[] = {
    "CLOCK_FREQUENCY",       "PALLETE",              "DATA_LOADING",          "TIMING_SYNC",
    "OE_ACTIVE",             "PXL_CLOCK_ACTIVE",     "HSYNC_ACTIVE",          "VSYNC_ACTIVE",
    "HORIZONTAL_BACK_PORCH", "HORIZONTAL_SYNC_WIDTH", "HORIZONTAL_FRONT_PORCH", "VERTICAL_BACK_PORCH",
    "VERTICAL_SYNC_WIDTH",   "VERTICAL_FRONT_PORCH", "DMA_FIFO_SIZE",         "DMA_BURST_SIZE",
    "DMA_BYTE_ORDER",        "DMA_PING_PONG_TRANSFER", "TFT_RESTART_UNDERFLOW", "MAPPED_MEMORY_SPACE",
    "MEMORY_SPACE_OFFSET",   "DMA_PRIORITY"};
static_assert(std::size(kTivaTextOrder) == 22);

}  // namespace

TTFTParameters_TIVA::TTFTParameters_TIVA(pugi::xml_document* document, std::string_view kind)
    : TKeyedConfigure(document, kind, kTivaKeys) {}

void TTFTParameters_TIVA::WriteXML(pugi::xml_node node) {
  if (!node) return;
  pugi::xml_node element;
  XmlAddTextChild(node, "TFT_TIVA_PARAMETERS", "", &element);
  WriteValuesXml(element, kTivaKeys);
}

void TTFTParameters_TIVA::WriteText(TStringList* lines) {
  if (lines == nullptr) return;
  lines->push_back("");
  lines->push_back("TFT_TIVA_PARAMETERS_START");
  for (const auto key : kTivaTextOrder) {
    // The blanks are a fixed number and not a column, 12 after this one name and 13 after the
    // others, which ValueLine could not produce.
    const size_t blanks = key == "DMA_PING_PONG_TRANSFER" ? 12 : 13;
    lines->push_back(std::string(key) + std::string(blanks, ' ') + "= " + Value(key));
  }
  lines->push_back("TFT_TIVA_PARAMETERS_END");
  lines->push_back("");
}

void TTFTParameters_TIVA::ReadXML(const pugi::xml_node& node, bool) {
  if (!node) return;
  const pugi::xml_node element = node.child("TFT_TIVA_PARAMETERS");
  // A file without the element leaves the values alone, whereas ReadText below replaces them all
  // even if its block is missing.
  if (element) ReadValuesXml(element);
}

void TTFTParameters_TIVA::ReadText(const TStringList* lines) {
  if (lines == nullptr) return;
  ReadValuesPairs(BlockPairs(*lines, "TFT_TIVA_PARAMETERS_START"));
}

// ---- TTP_FT800_Configure ------------------------------------------------------------------

namespace {
// Position i names Transform[i]. The loops below count to 6 by hand, so a change in length has to
// reach them too.
constexpr std::string_view kTransformKeys[] = {"TRANSFORM_A", "TRANSFORM_B", "TRANSFORM_C",
                                               "TRANSFORM_D", "TRANSFORM_E", "TRANSFORM_F"};
constexpr std::string_view kSingleTouch = "COMPATIBILITY(SINGLE-TOUCH)";
}  // namespace

TTP_FT800_Configure::TTP_FT800_Configure(pugi::xml_document* document, std::string_view kind)
    : TConfigure(document, kind) {}

void TTP_FT800_Configure::WriteXML(pugi::xml_node node) {
  if (!node) return;
  pugi::xml_node element;
  XmlAddTextChild(node, "TOUCH_PANEL", "", &element);
  // The engine code picks the set of elements: 5 writes the capacitive mode, 4 the resistive mode
  // with its ADC settings. With another code just the transform is written.
  if (TouchEngineCode == 5) {
    XmlAddTextChild(element, "TOUCH_MODE", TouchModeCapacitive);
    XmlAddTextChild(element, "TOUCH_OPERATION_MODE", TouchOperationMode);
  } else if (TouchEngineCode == 4) {
    XmlAddTextChild(element, "TOUCH_MODE", TouchModeResistive);
    XmlAddTextChild(element, "TOUCH_ADC_MODE", TouchAdcMode);
    XmlAddTextChild(element, "TOUCH_CHARGE", TouchCharge);
    XmlAddTextChild(element, "TOUCH_SETTLE", TouchSettle);
    XmlAddTextChild(element, "TOUCH_OVERSAMPLE", TouchOversample);
    XmlAddTextChild(element, "TOUCH_THRESHOLD", TouchThreshold);
  }
  for (size_t i = 0; i < 6; ++i) XmlAddTextChild(element, kTransformKeys[i], Transform[i]);
}

void TTP_FT800_Configure::WriteText(TStringList* lines) {
  if (lines == nullptr) return;
  lines->push_back("");
  lines->push_back("TOUCH_PANEL_START");
  if (TouchEngineCode == 5) {
    lines->push_back(ValueLine("TOUCH_MODE", 17, TouchModeCapacitive));
    // This key has 20 characters and so goes past the column of 17, with one blank before its "=".
    lines->push_back(ValueLine("TOUCH_OPERATION_MODE", 17, TouchOperationMode));
  } else if (TouchEngineCode == 4) {
    lines->push_back(ValueLine("TOUCH_MODE", 17, TouchModeResistive));
    lines->push_back(ValueLine("TOUCH_ADC_MODE", 17, TouchAdcMode));
    lines->push_back(ValueLine("TOUCH_CHARGE", 17, TouchCharge));
    lines->push_back(ValueLine("TOUCH_SETTLE", 17, TouchSettle));
    lines->push_back(ValueLine("TOUCH_OVERSAMPLE", 17, TouchOversample));
    lines->push_back(ValueLine("TOUCH_THRESHOLD", 17, TouchThreshold));
  }
  for (size_t i = 0; i < 6; ++i) lines->push_back(ValueLine(kTransformKeys[i], 17, Transform[i]));
  lines->push_back("TOUCH_PANEL_END");
}

void TTP_FT800_Configure::ReadFrom(const TStringList& pairs) {
  // TOUCH_MODE goes into TouchModeResistive for both engines because GetTouchModeCode reads that
  // field alone. The capacitive copy is what the writers use for engine 5.
  TouchModeResistive = ValueOfName(pairs, "TOUCH_MODE");
  // TouchEngineCode must be set before reading, as CreateConfigs does; with a code other than 4 or
  // 5 the engine's settings are left unread.
  if (TouchEngineCode == 5) {
    TouchModeCapacitive = TouchModeResistive;
    TouchOperationMode = ValueOfName(pairs, "TOUCH_OPERATION_MODE");
  } else if (TouchEngineCode == 4) {
    TouchAdcMode = ValueOfName(pairs, "TOUCH_ADC_MODE");
    TouchCharge = ValueOfName(pairs, "TOUCH_CHARGE");
    TouchSettle = ValueOfName(pairs, "TOUCH_SETTLE");
    TouchOversample = ValueOfName(pairs, "TOUCH_OVERSAMPLE");
    TouchThreshold = ValueOfName(pairs, "TOUCH_THRESHOLD");
  }
  for (size_t i = 0; i < 6; ++i) Transform[i] = ValueOfName(pairs, kTransformKeys[i]);
}

void TTP_FT800_Configure::ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) {
  if (!node) return;
  // The definition file uses another element name than a board file, but the keys inside are the
  // same, so ReadFrom serves both.
  const pugi::xml_node element =
      node.child(fromControllerDefinition ? "TOUCH_PANEL_MODULE_CONNECTIONS" : "TOUCH_PANEL");
  if (!element) return;
  TStringList pairs;
  XmlChildPairs(element, &pairs);
  ReadFrom(pairs);
}

void TTP_FT800_Configure::ReadText(const TStringList* lines) {
  if (lines == nullptr) return;
  ReadFrom(BlockPairs(*lines, "TOUCH_PANEL_START"));
  // Has to follow ReadFrom, which overwrites the field. The default applies to text blocks;
  // ReadXML keeps an empty mode.
  if (TouchEngineCode == 5 && TouchOperationMode.empty()) TouchOperationMode = kSingleTouch;
}

std::string TTP_FT800_Configure::GetTouchModeCode() const {
  if (platform::AnsiSameText(TouchModeResistive, "off")) return "0";
  if (platform::AnsiSameText(TouchModeResistive, "oneshot")) return "1";
  if (platform::AnsiSameText(TouchModeResistive, "frame")) return "2";
  return "3";  // "continuous" and anything else
}

std::string TTP_FT800_Configure::GetTouchAdcModeCode() const {
  if (platform::AnsiSameText(TouchAdcMode, "differential")) return "1";
  return "0";  // "singleended" and anything else
}

// ---- TTP_STMPE610_Configure ------------------------------------------------------------------

namespace {
// One order serves the XML, the text block and the positions in FValues. Adding a key means
// raising the count in the check below.
constexpr std::string_view kStmpe610Keys[] = {
    "ADC_VOLT_REF",        "ADC_RESOLUTION",      "ADC_SAMPLE_TIME",     "AVERAGE_SAMPLE_CTRL",
    "ADC_CLOCK",           "TOUCH_DETECT_DELAY",  "TP_SETTLING_TIME",    "TRACKING_INDEX",
    "TP_I2C_ADDRESS",      "FIFO_THRESHOLD_SIZE", "TP_IDRIVE",           "TP_THRESHOLD",
    "ENABLE_INTERRUPTS",   "INTERRUPT_TRIGGERS0", "INTERRUPT_TRIGGERS1", "INTERRUPT_TRIGGERS2",
    "INTERRUPT_TRIGGERS3", "INTERRUPT_TRIGGERS4", "INTERRUPT_TRIGGERS5", "INTERRUPT_TRIGGERS6",
    "INTERRUPT_POLARITY",  "INTERRUPT_TYPE",      "XMIN",                "XMAX",
    "YMIN",                "YMAX",                "ROTATION"};
static_assert(std::size(kStmpe610Keys) == 27);
// The key texts are element names and text keys at once; changing one, the spelling of
// "TOUCH_TRESHOLD" included, would leave the value in saved files unread.
constexpr std::string_view kTsc2006Keys[] = {
    "TSC2006_CS",         "TSC2006_CS_DIRECTION", "TSC2006_RST",    "TSC2006_RST_DIRECTION",
    "ADC_RESOLUTION",     "ADC_CONVERSION_CLOCK", "STABILIZATION_TIME", "PRECHARGE_TIME",
    "SENSE_TIME",         "LONGER_SAMPLING_MODE", "TOUCH_TRESHOLD", "X_MIN",
    "X_MAX",              "Y_MIN",                "Y_MAX"};
static_assert(std::size(kTsc2006Keys) == 15);
}  // namespace

TTP_STMPE610_Configure::TTP_STMPE610_Configure(pugi::xml_document* document, std::string_view kind)
    : TKeyedConfigure(document, kind, kStmpe610Keys) {}

void TTP_STMPE610_Configure::WriteXML(pugi::xml_node node) {
  if (!node) return;
  pugi::xml_node element;
  XmlAddTextChild(node, "TOUCH_PANEL_MODULE_STMPE610", "", &element);
  WriteValuesXml(element, kStmpe610Keys);
}

void TTP_STMPE610_Configure::WriteText(TStringList* lines) {
  if (lines == nullptr) return;
  lines->push_back("");
  lines->push_back("TP_STMPE610_START");
  for (const auto key : kStmpe610Keys) lines->push_back(ValueLine(key, 21, Value(key)));
  lines->push_back("TP_STMPE610_END");
}

void TTP_STMPE610_Configure::ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) {
  if (!node) return;
  // In the definition file the values sit in an element whose name the touch records share; a
  // board file has one named after the controller.
  const pugi::xml_node element =
      node.child(fromControllerDefinition ? "TOUCH_PANEL_MODULE_CONNECTIONS" : "TOUCH_PANEL_MODULE_STMPE610");
  if (element) ReadValuesXml(element);
}

void TTP_STMPE610_Configure::ReadText(const TStringList* lines) {
  if (lines == nullptr) return;
  ReadValuesPairs(BlockPairs(*lines, "TP_STMPE610_START"));
}

TTP_TSC2006::TTP_TSC2006(pugi::xml_document* document, std::string_view kind)
    : TKeyedConfigure(document, kind, kTsc2006Keys) {}

void TTP_TSC2006::WriteXML(pugi::xml_node node) {
  if (!node) return;
  pugi::xml_node element;
  XmlAddTextChild(node, "TOUCH_PANEL_MODULE_TSC2006", "", &element);
  WriteValuesXml(element, kTsc2006Keys);
}

void TTP_TSC2006::WriteText(TStringList* lines) {
  if (lines == nullptr) return;
  lines->push_back("");
  lines->push_back("TP_TSC2006_START");
  // "TSC2006_RST_DIRECTION" has 21 characters, which makes 22 the least width that keeps the "="
  // signs aligned.
  for (const auto key : kTsc2006Keys) lines->push_back(ValueLine(key, 22, Value(key)));
  lines->push_back("TP_TSC2006_END");
}

void TTP_TSC2006::ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) {
  if (!node) return;
  const pugi::xml_node element =
      node.child(fromControllerDefinition ? "TOUCH_PANEL_MODULE_CONNECTIONS" : "TOUCH_PANEL_MODULE_TSC2006");
  if (element) ReadValuesXml(element);
}

void TTP_TSC2006::ReadText(const TStringList* lines) {
  if (lines == nullptr) return;
  ReadValuesPairs(BlockPairs(*lines, "TP_TSC2006_START"));
}

// ---- TTP_Default_Configure -------------------------------------------------------------------

TTP_Default_Configure::TTP_Default_Configure(pugi::xml_document* document, std::string_view kind)
    : TConfigure(document, kind) {}

const TStringList& TTP_Default_Configure::DefaultAdcInit() {
  // Built on the first call and shared afterwards; callers get a reference and must copy the list
  // if they want to change its lines.
  static const TStringList routine = {"sub procedure InitADC()", " 'Place your code here", "end sub"};
  return routine;
}

void TTP_Default_Configure::WriteXML(pugi::xml_node node) {
  if (!node) return;
  WritePinsXml(node, "TOUCH_PANEL_MODULE_CONNECTIONS", Pins);
  // Apart from the pins and the code, the values go straight under node without an element of
  // their own, so their names must not clash with other children of the board's root.
  XmlAddTextChild(node, "READ_X_CH_NO", READ_X_CH_NO);
  XmlAddTextChild(node, "READ_Y_CH_NO", READ_Y_CH_NO);
  pugi::xml_node adc;
  XmlAddTextChild(node, "ADC_INIT", "", &adc);
  WriteLanguageCodeBlock(adc, AdcInitCode);
  XmlAddTextChild(node, "ADC_THRESHOLD", ADC_THRESHOLD);
  XmlAddTextChild(node, "X_MIN", X_MIN);
  XmlAddTextChild(node, "X_MAX", X_MAX);
  XmlAddTextChild(node, "Y_MIN", Y_MIN);
  XmlAddTextChild(node, "Y_MAX", Y_MAX);
}

void TTP_Default_Configure::WriteText(TStringList* lines) {
  if (lines == nullptr) return;
  lines->push_back("TP_CONNECTION_START");
  for (const auto& pin : Pins) lines->push_back(pin);
  lines->push_back("TP_CONNECTION_END");
  lines->push_back("");
  lines->push_back("TP_ADC_START");
  const std::pair<std::string_view, const std::string*> values[] = {
      {"READ_X_CH_NO", &READ_X_CH_NO}, {"READ_Y_CH_NO", &READ_Y_CH_NO}, {"ADC_THRESHOLD", &ADC_THRESHOLD},
      {"X_MIN", &X_MIN},               {"X_MAX", &X_MAX},               {"Y_MIN", &Y_MIN},
      {"Y_MAX", &Y_MAX}};
  for (const auto& [key, value] : values) {
    std::string line(key);
    // Pads to 14 and puts no blank after the "=", which ValueLine would add: "X_MIN" gets nine
    // blanks and then "=0" for a value of 0.
    line.resize(std::max<size_t>(line.size(), 14), ' ');
    lines->push_back(line + "=" + *value);
  }
  lines->push_back("TP_ADC_END");
  lines->push_back("");
  lines->push_back("ADC_CODE_START");
  for (const auto& line : AdcInitCode) lines->push_back(line);
  lines->push_back("ADC_CODE_END");
}

void TTP_Default_Configure::ReadXML(const pugi::xml_node& node, bool) {
  if (!node) return;
  READ_X_CH_NO = XmlChildText(node, "READ_X_CH_NO");
  READ_Y_CH_NO = XmlChildText(node, "READ_Y_CH_NO");
  ADC_THRESHOLD = XmlChildText(node, "ADC_THRESHOLD");
  X_MIN = XmlChildText(node, "X_MIN");
  X_MAX = XmlChildText(node, "X_MAX");
  Y_MIN = XmlChildText(node, "Y_MIN");
  Y_MAX = XmlChildText(node, "Y_MAX");
  XmlNamedChildPairs(node, "TOUCH_PANEL_MODULE_CONNECTIONS", &Pins);
  if (const pugi::xml_node adc = node.child("ADC_INIT")) ReadLanguageCodeBlock(adc, &AdcInitCode);
  // The default routine is put in when the list is still empty after reading; code from an earlier
  // read survives a file without ADC_INIT.
  if (AdcInitCode.empty()) AdcInitCode = DefaultAdcInit();
}

void TTP_Default_Configure::ReadText(const TStringList* lines) {
  if (lines == nullptr) return;
  Pins = BlockPairs(*lines, "TP_CONNECTION_START");
  const TStringList values = BlockPairs(*lines, "TP_ADC_START");
  READ_X_CH_NO = ValueOfName(values, "READ_X_CH_NO");
  READ_Y_CH_NO = ValueOfName(values, "READ_Y_CH_NO");
  ADC_THRESHOLD = ValueOfName(values, "ADC_THRESHOLD");
  X_MIN = ValueOfName(values, "X_MIN");
  X_MAX = ValueOfName(values, "X_MAX");
  Y_MIN = ValueOfName(values, "Y_MIN");
  Y_MAX = ValueOfName(values, "Y_MAX");
  // Not read through BlockPairs, since these lines are code and not NAME=value pairs. No default
  // routine is put in here, unlike in ReadXML.
  ExtractSection(AdcInitCode, *lines, "ADC_CODE_START", "", false, false);
}

// ---- globals and predicates -------------------------------------------------------------------

TProjectPNRA* ActiveDesignerProject = nullptr;
// Consulted by IsFT8xxController when no project with a board is open; 0 stands for no type.
uint8_t ImportedControllerType = 0;

TBoardDefsFolder& BoardDefsFolder() {
  // A local static is built on first use, so code that runs during program start can call this
  // whatever the order in which the globals are initialised.
  static TBoardDefsFolder folder;
  return folder;
}

namespace {
bool IsFT8xxType(int type) { return type >= _ctFT800 && type <= _ctFT813; }
}  // namespace

bool IsFT8xxController() {
  // An open project's board decides even if an imported type is set; with neither, the answer is
  // false.
  if (ActiveDesignerProject != nullptr && ActiveDesignerProject->Board() != nullptr)
    return IsFT8xxType(ActiveDesignerProject->Board()->GetControllerType());
  if (ImportedControllerType != 0) return IsFT8xxType(ImportedControllerType);
  return false;
}

bool IsLargeSSD1963Board() {
  if (ActiveDesignerProject == nullptr || ActiveDesignerProject->Board() == nullptr) return false;
  const TBoard& board = *ActiveDesignerProject->Board();
  const std::string name = platform::AnsiUpperCase(board.Name);
  const bool large = name.find("PLUS") != std::string::npos || name.find("QUORMEDIA_7") != std::string::npos;
  const int type = board.GetControllerType();
  const bool ssd1963 = type == _ctSSD1963 || type == _ctSSD1963_8bit;
  const int arch = board.Architecture;
  // All three conditions must hold. LoadFromXML derives the architecture from the product title,
  // so the answer depends on that title too, and a PIC or AVR board gives false whatever its name.
  return large && ssd1963 && (arch == _arPIC32 || arch == _arARM || arch == _arARM_ST);
}

}  // namespace qb::designer
