// A board definition: the display and touch controllers a development board
// carries, its screen size, the MCU and clock it comes with, the code blocks
// the generated driver needs, the external-memory settings and the two
// configuration records. Boards are XML files named after the board with
// the extension ".XML".
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/pnra_constants.h"

namespace qb::designer {

class TBoard : public TObject {
 public:
  TBoard();
  ~TBoard() override;
  TBoard(const TBoard&) = delete;
  TBoard& operator=(const TBoard&) = delete;

  // Fills the board from a board file. Nothing happens for an empty name.
  // Throws EDesignerError, naming the file, for a file that is missing or
  // malformed, for the name "Custom" (the options pages' custom entry, which
  // has no file), for a missing SIZE, DEFAULT_DEVICE or DEFAULT_CLOCK, a SIZE
  // that is not two numbers joined by "x", and a CUSTOM_TFT_ROUTINES or
  // SELECTED that is no boolean; the board then keeps every earlier value.
  // The board is locked afterwards. The title of the compiler product the
  // designer works for gives the board's architecture (SetArchitecture).
  void LoadFromXML(const std::string& fileName, std::string_view productTitle);
  // Writes the board file (whole or not at all). Throws EDesignerError when
  // the board's name or a pin name cannot be an XML element name, when the
  // clock is not a whole number, or when the file cannot be written.
  void SaveToXML(const std::string& fileName);

  // Replaces the display record, the touch record or both by fresh records
  // of the kinds the controller names call for; nothing while locked.
  void CreateConfigs(bool doDisplay, bool doTouch);
  // Size text "AxB" (decimal, "x" in small letters): Width the larger,
  // Height the smaller. Throws EDesignerError for another text (the board
  // keeps its size).
  void SetSize(std::string_view text);
  void SetArchitecture(std::string_view titleText, std::string_view defaultDevice);
  void SetCalibrationPreset(bool value) { CalibrationPreset = value; }
  // Sets one NAME=value entry of a record's pin list.
  static void SetConnectionValue(std::string_view name, std::string_view value, bool append, TStringList* list);
  // Copies everything but the document, Locked, System and the records.
  void Assign(const TBoard& source);

  TCompatibleController GetControllerType(std::string_view name = {}) const;
  uint8_t GetTPControllerType() const { return TouchControllerTypeFromName(TPController); }
  int32_t GetDisplayWidth() const { return Width; }
  int32_t GetDisplayHeight() const { return Height; }
  bool GetCalibrationPreset() const { return CalibrationPreset; }
  TTFT_Default_Connection* GetTFTConnection() const;
  TTFTParameters_FT800* GetFT800Parameters() const;
  TTFTParameters_TIVA* GetTIVAParameters() const;
  TTP_Default_Configure* GetTPDefaultConfig() const;
  TTP_FT800_Configure* GetTPFT800Config() const;
  TTP_STMPE610_Configure* GetSTMPE610Config() const;
  TTP_TSC2006* GetTSC2006Config() const;

  pugi::xml_document* Document() const { return FDocument.get(); }

  bool System = false;
  std::string Name;
  std::string Controller;
  std::string TPController;
  std::string Size;
  int32_t Width = 0;
  int32_t Height = 0;
  TArhitecture Architecture = _arUnknown;
  std::string DefaultDevice;
  // The clock text as read; empty while unassigned.
  std::string DefaultClock;
  bool CalibrationPreset = false;
  TStringList McuInit, SetIndex, WriteCommand, WriteData, AdditionalCode;
  IConfigure DisplayConfig;
  IConfigure TouchConfig;
  bool CustomTFTRoutines = false;
  TExtMem ExtMem;
  bool Locked = false;

 private:
  void TakeOver(TBoard& loaded);

  std::unique_ptr<pugi::xml_document> FDocument;
};

}  // namespace qb::designer
