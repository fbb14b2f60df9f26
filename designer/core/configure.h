// The display and touch-panel configuration records a board owns, their
// factory, the code mappers of the FT8xx records, the designer-wide
// globals and the two predicates over the active designer project's board.
//
// A record reads and writes itself in two forms: as XML elements under a
// board element (or a controller element of the definition files) and as a
// block of "KEY = value" lines in the designer file's PROJECT_INFO block.
// Values are kept as the texts the user typed or picked.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "designer/core/diagram_utils.h"
#include "designer/core/pnra_constants.h"

namespace qb::designer {

class TProjectPNRA;
class TBoardDefsFolder;

// The base of every record.
class TConfigure : public TObject {
 public:
  // Keeps the document and the kind only when a document is given.
  TConfigure(pugi::xml_document* document, std::string_view kind);

  // Each does nothing for a null node or list.
  virtual void WriteXML(pugi::xml_node node) = 0;
  virtual void WriteText(TStringList* lines) = 0;
  virtual void ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) = 0;
  virtual void ReadText(const TStringList* lines) = 0;

  pugi::xml_document* Document() const { return FDocument; }
  const std::string& Kind() const { return FKind; }

 private:
  pugi::xml_document* FDocument = nullptr;
  std::string FKind;
};

// A board holds its records through shared references and swaps a record
// by dropping its reference.
using IConfigure = std::shared_ptr<TConfigure>;

// The kind texts, compared exactly (misspellings and the case of "Config"
// are part of them).
inline constexpr std::string_view kKindTftDefault = "TFT Default config";
inline constexpr std::string_view kKindTftFT800 = "TFT FT800 config";
inline constexpr std::string_view kKindTftTiva = "TFT TIVA config";
inline constexpr std::string_view kKindTpDefault = "TP Default config";
inline constexpr std::string_view kKindTpFT800 = "TP FT800 Config";
inline constexpr std::string_view kKindTpTsc2006 = "TP TSC2006 Confug";
inline constexpr std::string_view kKindTpStmpe610 = "TP STMP610 Config";

class TConfigureFactory {
 public:
  // A new record of the kind, or null for a text that names none.
  static IConfigure CreateConfig(pugi::xml_document* document, std::string_view kindText);
};

// A record whose values are all texts under fixed keys.
class TKeyedConfigure : public TConfigure {
 public:
  TKeyedConfigure(pugi::xml_document* document, std::string_view kind, std::span<const std::string_view> keys);

  // The value of a key (compared without regard to case); empty for a key
  // the record does not hold.
  std::string Value(std::string_view key) const;
  // False for a key the record does not hold.
  bool SetValue(std::string_view key, std::string_view value);
  std::span<const std::string_view> Keys() const { return FKeys; }

 protected:
  // The values of `keys` into `element`, one child each.
  void WriteValuesXml(pugi::xml_node element, std::span<const std::string_view> keys);
  // Every key from the direct children of `element` (missing ones empty).
  void ReadValuesXml(const pugi::xml_node& element);
  // Every key from the pairs (missing ones empty).
  void ReadValuesPairs(const TStringList& pairs);

  std::vector<std::string> FValues;

 private:
  std::span<const std::string_view> FKeys;
};

// ---- display records -----------------------------------------------------------

// The pin list of a display on a parallel bus.
class TTFT_Default_Connection : public TConfigure {
 public:
  TTFT_Default_Connection(pugi::xml_document* document, std::string_view kind);
  void WriteXML(pugi::xml_node node) override;
  void WriteText(TStringList* lines) override;
  void ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) override;
  void ReadText(const TStringList* lines) override;

  // Sorts without regard to case, then moves every entry holding
  // "_Direction" (exact case) behind the others, keeping their order.
  static void SortConnections(TStringList& list);

  TStringList Pins;  // NAME=value
};

// The FT8xx graphics controllers: pins and 24 display parameters.
class TTFTParameters_FT800 : public TConfigure {
 public:
  TTFTParameters_FT800(pugi::xml_document* document, std::string_view kind);
  void WriteXML(pugi::xml_node node) override;
  void WriteText(TStringList* lines) override;
  void ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) override;
  void ReadText(const TStringList* lines) override;

  // The parameter keys in the XML order (all 24).
  static std::span<const std::string_view> ParameterKeys();
  // A parameter as its text (an enumerated one as its name without the
  // prefix); empty for a key that is not a parameter.
  std::string Parameter(std::string_view key) const;
  // Sets a parameter from its text. An enumerated text that names no value
  // keeps the previous value. False for a key that is not a parameter.
  bool SetParameter(std::string_view key, std::string_view text);

  // Register codes of three values ("" for a text they do not know).
  std::string GetRenderCode() const;
  std::string GetClockPolarityCode() const;
  std::string GetClockSpreadCode() const;

  TStringList Pins;
  std::string VSYNCH0, VSYNCH1, VOFFSET, VCYCLE, HSYNCH0, HSYNCH1, HOFFSET, HCYCLE, RENDER, SCANLINE, HSIZE,
      VSIZE, ROTATE, CLOCK_FREQUENCY, CLOCK_POLARITY, CLOCK_PRESCALER, CLOCK_SPREAD;
  TFT800_RGB_VALUE OUT_BITS_RED = _rv0, OUT_BITS_GREEN = _rv0, OUT_BITS_BLUE = _rv0;
  TFT800_RGB_ORDER RGB_ORDER = _roRGB;
  TFT800_BIT_ORDER BIT_ORDER = _boNORMAL;
  std::string BACKLIGHT_FREQUENCY, BACKLIGHT_INTENSITY;

 private:
  void ReadParameters(const TStringList& pairs);
};

// The LCD controller inside the TIVA MCU: 22 texts.
class TTFTParameters_TIVA : public TKeyedConfigure {
 public:
  TTFTParameters_TIVA(pugi::xml_document* document, std::string_view kind);
  void WriteXML(pugi::xml_node node) override;
  void WriteText(TStringList* lines) override;
  void ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) override;
  void ReadText(const TStringList* lines) override;
};

// ---- touch records ------------------------------------------------------------------

// The touch engine of the FT8xx controllers.
class TTP_FT800_Configure : public TConfigure {
 public:
  TTP_FT800_Configure(pugi::xml_document* document, std::string_view kind);
  void WriteXML(pugi::xml_node node) override;
  void WriteText(TStringList* lines) override;
  void ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) override;
  void ReadText(const TStringList* lines) override;

  std::string GetTouchModeCode() const;
  std::string GetTouchAdcModeCode() const;

  // 4 the resistive engine ("FT80x"), 5 the capacitive one ("FT81x"); set by
  // the board, never read from a file.
  uint8_t TouchEngineCode = 0;
  std::string TouchModeResistive, TouchModeCapacitive, TouchAdcMode, TouchOperationMode, TouchCharge,
      TouchSettle, TouchOversample, TouchThreshold;
  std::array<std::string, 6> Transform;  // TRANSFORM_A .. TRANSFORM_F

 private:
  void ReadFrom(const TStringList& pairs);
};

// The STMPE610 touch controller: 27 texts.
class TTP_STMPE610_Configure : public TKeyedConfigure {
 public:
  TTP_STMPE610_Configure(pugi::xml_document* document, std::string_view kind);
  void WriteXML(pugi::xml_node node) override;
  void WriteText(TStringList* lines) override;
  void ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) override;
  void ReadText(const TStringList* lines) override;
};

// The TSC2006 touch controller: 15 texts.
class TTP_TSC2006 : public TKeyedConfigure {
 public:
  TTP_TSC2006(pugi::xml_document* document, std::string_view kind);
  void WriteXML(pugi::xml_node node) override;
  void WriteText(TStringList* lines) override;
  void ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) override;
  void ReadText(const TStringList* lines) override;
};

// A resistive panel read through the MCU's own analog inputs: used whenever
// a board names no touch controller.
class TTP_Default_Configure : public TConfigure {
 public:
  TTP_Default_Configure(pugi::xml_document* document, std::string_view kind);
  void WriteXML(pugi::xml_node node) override;
  void WriteText(TStringList* lines) override;
  void ReadXML(const pugi::xml_node& node, bool fromControllerDefinition) override;
  void ReadText(const TStringList* lines) override;

  // The routine a record read from XML gets when it has no ADC code.
  static const TStringList& DefaultAdcInit();

  TStringList Pins;
  std::string READ_X_CH_NO, READ_Y_CH_NO;
  TStringList AdcInitCode;
  std::string ADC_THRESHOLD, X_MIN, X_MAX, Y_MIN, Y_MAX;
};

// ---- value lines ----------------------------------------------------------------------

// "KEY" left-aligned in `width` columns (a longer key gets one blank), then
// "= " and the value.
std::string ValueLine(std::string_view key, size_t width, std::string_view value);

// ---- designer-wide globals and predicates ----------------------------------------

// The designer project being edited, or null.
extern TProjectPNRA* ActiveDesignerProject;
// The display controller type remembered by the import of older projects;
// 0 when none.
extern uint8_t ImportedControllerType;
// The board definition folders (shipped and per-user).
TBoardDefsFolder& BoardDefsFolder();

// Whether the active project's board (or, without one, the imported
// controller type) is an FT8xx display controller (types 17..22).
bool IsFT8xxController();
// Whether the active board is a large SSD1963 board on a 32-bit MCU.
bool IsLargeSSD1963Board();

}  // namespace qb::designer
