// The generic TFT generator's base: the board and designer project it
// works for, the design size of the start screen, and the readers that turn
// the board's display and touch settings (texts the user chose in the
// project options) into the constants of the display and touch libraries.
// A text that matches no accepted form is reported in the error dialog and
// the generation goes on with an empty constant.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "designer/generators/code_generator_abstract.h"

namespace qb::designer {
class TProjectPNRA;
class TBoard;
}  // namespace qb::designer

namespace qb::generators {

class TCodeGeneratorBase : public TCodeGeneratorAbstract {
 public:
  // The base creation, the active designer project and its board, both
  // picture switches cleared; then the generator becomes the context's
  // current one and the library call names are set.
  explicit TCodeGeneratorBase(TGenerationContext& context);

  // Prefix, suffix and touch prefix of the library routines, the font call
  // (prefix + "Set_Ext_Font" with resources in external memory, else
  // "Set_Font") and the image call ("Ext_Image" / "Image"), into the
  // context.
  void SetLibraryCallNames();
  // DesignWidth and DesignHeight: the board's display size as the start
  // screen shows it (the smaller number as width for a portrait start
  // screen).
  void SetDesignSize();

  // ---- resources module ------------------------------------------------------------------
  // Collects the fonts and, into a cleared list, the pictures; then with
  // binary resources the resource builder's module, else the resources
  // module of the fonts and picture arrays (BuildResourcesModule).
  std::unique_ptr<TStringList> GenerateResources() override;
  // With binary resources the resource builder's header; else the header
  // lines of the resources module (only the C form writes any).
  std::unique_ptr<TStringList> GenerateResourcesHeader() override;

  // ---- settings readers ----------------------------------------------------------------
  // The value of the key in the resistive touch record's connection list;
  // empty when absent.
  std::string TouchConnectionValue(std::string_view key) const;
  // The first run of decimal digits; 0 after the dialog "There is no int
  // value in string" + text when there is none that a 32-bit number holds.
  int32_t ReadInt(std::string_view text) const;
  // "True"/"False" in any case, or an integer (0 false, any other true);
  // any other text shows the invalid-setting dialog and gives false.
  bool ReadBool(std::string_view text) const;

  std::string ReadStmpeAdcClock() const;
  std::string ReadStmpeAdcResolution() const;
  std::string ReadStmpeSampleTime() const;
  std::string ReadStmpeVoltRef() const;
  std::string ReadStmpeAverage() const;
  std::string ReadStmpeI2CAddress() const;
  std::string ReadStmpeInterruptPolarity() const;
  std::string ReadStmpeInterruptType() const;
  std::string ReadStmpeTouchDetectDelay() const;
  std::string ReadStmpeIDrive() const;
  std::string ReadStmpeSettlingTime() const;
  std::string ReadStmpeTrackingIndex() const;
  bool ReadStmpeInterruptsEnabled() const;
  // TouchInterruptTriggers := ReadBool of INTERRUPT_TRIGGERS0 .. 6.
  void ReadTouchInterruptTriggers();
  std::string ReadTivaDataLoading() const;
  std::string ReadTivaBurstSize() const;
  std::string ReadTivaByteOrder() const;
  // A number other than 8 ... 512 shows the DMAFifoSize dialog and gives
  // the first FIFO constant.
  std::string ReadTivaFifoSize() const;
  // ReadInt of the text; a number above 7 shows the ReadInt dialog and
  // gives the priority 0.
  std::string ReadTivaPriority() const;
  std::string ReadTivaHsyncActive() const;
  std::string ReadTivaOEActive() const;
  std::string ReadTivaPixelClockActive() const;
  std::string ReadTivaVsyncActive() const;
  std::string ReadTivaPalette() const;
  std::string ReadTivaTimingSync() const;
  bool ReadTivaPingPong() const;
  std::string ReadTscConversionClock() const;
  std::string ReadTscLongerSampling() const;
  std::string ReadTscPrechargeTime() const;
  std::string ReadTscResolutionCB1() const;
  std::string ReadTscResolutionCFR0() const;
  std::string ReadTscSenseTime() const;
  std::string ReadTscStabilizationTime() const;

  // ---- touch processing, start-up and the driver module (driver_module.cpp) ---------------
  // The board's touch controller code: 1 the resistive panel read through
  // the ADC (also without a board), 2 STMPE610, 3 TSC2006, 4 and 5 the
  // FT8xx touch engines.
  uint8_t TouchControllerCode() const;
  // The driver polls the touch panel: the project has touch enabled and
  // the board's controller is one the driver can read (codes 1 to 3).
  bool TouchProcessingEnabled() const;
  // Appends the whole driver module (module head to "end.") in its fixed
  // order. A touch controller the driver cannot read is reported, and the
  // module is written without touch processing.
  void AddDriverModule(TStringList& lines);

  // The invalid-setting dialog: "Edit Project -> PNRA Settings", the
  // content, "Goto Edit Project -> PNRA Settings to correct this.".
  void ShowInvalidSetting(const std::string& content) const;

  qb::designer::TBoard* Board = nullptr;         // not owned
  qb::designer::TProjectPNRA* Project = nullptr;  // not owned
  int32_t DesignWidth = 0;
  int32_t DesignHeight = 0;
  // Touch detected, FIFO threshold, FIFO overflow, FIFO full, FIFO empty,
  // ADC, GPIO.
  std::array<bool, 7> TouchInterruptTriggers{};

 private:
  std::string StmpeValue(std::string_view key) const;
  std::string TivaValue(std::string_view key) const;
  std::string TscValue(std::string_view key) const;
};

}  // namespace qb::generators
