/*
 * Turns the board's display and touch settings, which are kept as text, into the constant names
 * and flags of the generated code, and prepares the generation context and the resources module.
 * The constructor takes project and board first, because the library call names and the later
 * lookups depend on them. A setting's reader fetches its text by key from one of three board
 * records and usually hands it to a small matching helper that tries its rows in order. Text that
 * nothing matches is reported in an error dialog, and the reader still returns an empty string or
 * a default, so generation is not stopped here.
 */
#include "designer/generators/code_generator_base.h"

#include <initializer_list>
#include <utility>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_basic.h"
#include "designer/generators/language_tokens.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

using TPairs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Both sides are lower-cased, so the row texts in the readers below may be written in any case.
bool ContainsTextAnyCase(std::string_view text, std::string_view part) {
  return platform::LowerCase(text).find(platform::LowerCase(part)) != std::string::npos;
}

// The whole text, trimmed, as an integer.
bool AsNumber(std::string_view text, int32_t& value) { return platform::TryStrToInt(platform::Trim(text), value); }

const std::string kBoolContent = "String does not contain boolean value. As a result your code might not work properly";

}  // namespace

TCodeGeneratorBase::TCodeGeneratorBase(TGenerationContext& context) : TCodeGeneratorAbstract(context) {
  Project = TGenerationContext::Project();
  Board = TGenerationContext::Board();
  // The picture flags live in the shared context, not in this object, so a new generator has to
  // clear what an earlier one left there.
  context.BitmapPictureUsed = false;
  context.JpegPictureUsed = false;
  MakeCurrent();
  // Must come after Project is set: the names depend on whether the project uses binary resources,
  // and a null Project counts as not using them.
  SetLibraryCallNames();
}

// Stores the names in the context, where the emitters find them. With a display prefix of "X_",
// binary resources give "X_Set_Ext_Font" and "X_Ext_Image", otherwise "X_Set_Font" and "X_Image".
// The names are a snapshot and do not follow a later change of the project's resource setting.
void TCodeGeneratorBase::SetLibraryCallNames() {
  TGenerationContext& c = FContext;
  c.DisplayPrefix = DisplayRoutinePrefix();
  c.DisplaySuffix = DisplayRoutineSuffix();
  c.TouchPrefix = TouchRoutinePrefix();
  const bool external = Project != nullptr && Project->UseBinaryResources();
  c.FontCallName = c.DisplayPrefix + (external ? "Set_Ext_Font" : "Set_Font");
  c.ImageCallName = c.DisplayPrefix + (external ? "Ext_Image" : "Image");
}

void TCodeGeneratorBase::SetDesignSize() {
  // Without a board the previous design size stays as it is.
  if (Board == nullptr) return;
  // The answer comes from the stored screen list, so SetScreens has to run first. Without a start
  // screen it is false and the size is taken as landscape.
  const bool portrait = StartScreenIsPortrait();
  // The board's width and height are swapped for portrait: a 320 by 240 display gives a design 240
  // wide and 320 high.
  DesignWidth = portrait ? Board->GetDisplayHeight() : Board->GetDisplayWidth();
  DesignHeight = portrait ? Board->GetDisplayWidth() : Board->GetDisplayHeight();
}

// ---- resources module ----------------------------------------------------------------------

std::unique_ptr<TStringList> TCodeGeneratorBase::GenerateResources() {
  // The module builder receives only the context, so this generator must be the current one before
  // it runs.
  MakeCurrent();
  // Fonts and pictures are collected before the branch because both kinds of module are built from
  // these lists; the base version takes them as they are.
  CollectFonts(Fonts);
  Images.Clear();
  CollectImages(&Images);
  if (Project != nullptr && Project->UseBinaryResources()) return TCodeGeneratorAbstract::GenerateResources();
  auto module = std::make_unique<TStringList>();
  // The builder has one output for the header and one for the module; a null pointer leaves out
  // the part not wanted here.
  BuildResourcesModule(FContext, nullptr, module.get());
  return module;
}

std::unique_ptr<TStringList> TCodeGeneratorBase::GenerateResourcesHeader() {
  // Unlike GenerateResources, this collects nothing: the header describes Fonts and Images as they
  // stand, so it matches the module only if the lists were filled for the same design.
  MakeCurrent();
  if (Project != nullptr && Project->UseBinaryResources()) return TCodeGeneratorAbstract::GenerateResourcesHeader();
  auto header = std::make_unique<TStringList>();
  BuildResourcesModule(FContext, header.get(), nullptr);
  return header;
}

// Only reports. The caller goes on with its own fallback value, so one generation can show several
// of these dialogs.
void TCodeGeneratorBase::ShowInvalidSetting(const std::string& content) const {
  FContext.Dialogs().ShowError("Edit Project -> PNRA Settings", content,
                               "Goto Edit Project -> PNRA Settings to correct this.");
}

std::string TCodeGeneratorBase::TouchConnectionValue(std::string_view key) const {
  // Without a board or a touch configuration the result is an empty string, the same as callers
  // must expect for a setting with no text.
  const auto* touch = Board != nullptr ? Board->GetTPDefaultConfig() : nullptr;
  return touch != nullptr ? qb::designer::ValueOfName(touch->Pins, platform::UpperCase(key)) : std::string();
}

// Takes the first run of digits anywhere in the text: "level 5 of 7" gives 5. A sign is not looked
// at, so "-5" gives 5 and the result is never negative.
int32_t TCodeGeneratorBase::ReadInt(std::string_view text) const {
  const size_t first = text.find_first_of("0123456789");
  if (first != std::string_view::npos) {
    const size_t end = text.find_first_not_of("0123456789", first);
    // When the digits reach the end of the text, end is npos, and passing it on as the length
    // takes the whole rest.
    const std::string_view digits = text.substr(first, end == std::string_view::npos ? end : end - first);
    int64_t value = 0;
    bool fits = true;
    for (const char d : digits) {
      value = value * 10 + (d - '0');
      // Tested after each digit, so the 64-bit value cannot overflow however long the run is:
      // 2147483647 passes, 2147483648 stops the loop and ends in the dialog with 0.
      if (value > INT32_MAX) {
        fits = false;
        break;
      }
    }
    if (fits) return int32_t(value);
  }
  FContext.Dialogs().ShowError("There is no int value in string" + std::string(text), "", "");
  return 0;
}

// Accepts True and False in any case, or a whole number where anything but 0 is true. Other text
// gives the dialog and false, so callers cannot tell an unreadable setting from a disabled one.
bool TCodeGeneratorBase::ReadBool(std::string_view text) const {
  const std::string trimmed = platform::Trim(text);
  if (platform::SameText(trimmed, "True")) return true;
  if (platform::SameText(trimmed, "False")) return false;
  int32_t number = 0;
  if (platform::TryStrToInt(trimmed, number)) return number != 0;
  ShowInvalidSetting(kBoolContent);
  return false;
}

// ---- the records' values --------------------------------------------------------------------

std::string TCodeGeneratorBase::StmpeValue(std::string_view key) const {
  // With no board or no such record the text is empty. It then matches no row of a reader, so a
  // missing record surfaces as the reader's invalid-setting dialog; the two lookups below work the
  // same way.
  const auto* r = Board != nullptr ? Board->GetSTMPE610Config() : nullptr;
  return r != nullptr ? r->Value(key) : std::string();
}
std::string TCodeGeneratorBase::TivaValue(std::string_view key) const {
  const auto* r = Board != nullptr ? Board->GetTIVAParameters() : nullptr;
  return r != nullptr ? r->Value(key) : std::string();
}
std::string TCodeGeneratorBase::TscValue(std::string_view key) const {
  const auto* r = Board != nullptr ? Board->GetTSC2006Config() : nullptr;
  return r != nullptr ? r->Value(key) : std::string();
}

namespace {

// The reading rules of the table: the first row that matches gives the
// constant; a text no row matches gives the invalid-setting dialog.
struct TReader {
  // Held by reference, so a reader must not outlive its generator; the functions below use it only
  // within one call.
  const TCodeGeneratorBase& Generator;
  std::string Text;
  std::string Name;  // in the dialog

  std::string Invalid() const {
    // The empty string returned after the dialog goes on as the constant's name, so callers have
    // to cope with an empty result.
    Generator.ShowInvalidSetting(Name + " value is invalid. As a result your code might not work properly");
    return {};
  }
  // A substring of the text, in any case.
  std::string Contains(TPairs rows) const {
    // Row order matters when one text contains several parts: the earlier row wins.
    for (const auto& [part, constant] : rows)
      if (ContainsTextAnyCase(Text, part)) return std::string(constant);
    return Invalid();
  }
  // The trimmed, lower-cased text.
  std::string Exact(std::initializer_list<std::string_view> texts, qb::designer::TStringTable constants) const {
    // Only the setting is lower-cased, not the candidates, so every text passed in must be written
    // in lower case or it can never match.
    const std::string key = platform::LowerCase(platform::Trim(Text));
    size_t i = 0;
    for (std::string_view t : texts) {
      // The texts and the table run in parallel: the position of the matching text picks the
      // constant. The table needs at least as many entries as there are texts, and reordering one
      // side alone would silently give wrong constants.
      if (key == t) return std::string(constants[i]);
      ++i;
    }
    return Invalid();
  }
  // The whole text as a number.
  std::string Number(std::initializer_list<int> numbers, const std::string& prefix, const std::string& suffix = {}) const {
    int32_t n = 0;
    // The constant is built from the parsed number, not from the text, so blanks around it do not
    // reach the name: " 44 " with the sample time prefix gives STMPE610_ADC_CTRL1_SAMPLETIME_44.
    if (AsNumber(Text, n))
      for (int k : numbers)
        if (k == n) return prefix + std::to_string(n) + suffix;
    return Invalid();
  }
};

}  // namespace

using namespace qb::designer;

std::string TCodeGeneratorBase::ReadStmpeAdcClock() const {
  return TReader{*this, StmpeValue("ADC_CLOCK"), "ADCClock"}.Contains(
      {{"1.625", Stmpe610AdcClockNames[0]}, {"3.25", Stmpe610AdcClockNames[1]}, {"6.5", Stmpe610AdcClockNames[2]}});
}

std::string TCodeGeneratorBase::ReadStmpeAdcResolution() const {
  // The row for 12 picks entry 1 and the row for 10 entry 0: the rows are not in table order, so
  // the indexes must stay with their texts.
  return TReader{*this, StmpeValue("ADC_RESOLUTION"), "ADCResolution"}.Contains(
      {{"12", Stmpe610AdcResolutionNames[1]}, {"10", Stmpe610AdcResolutionNames[0]}});
}

std::string TCodeGeneratorBase::ReadStmpeSampleTime() const {
  return TReader{*this, StmpeValue("ADC_SAMPLE_TIME"), "ADCSampleTime"}.Number({36, 44, 56, 64, 80, 96, 124},
                                                                                 "STMPE610_ADC_CTRL1_SAMPLETIME_");
}

std::string TCodeGeneratorBase::ReadStmpeVoltRef() const {
  return TReader{*this, StmpeValue("ADC_VOLT_REF"), "ADCVoltRef"}.Contains(
      {{"internal", Stmpe610AdcVoltRefNames[0]}, {"external", Stmpe610AdcVoltRefNames[1]}});
}

std::string TCodeGeneratorBase::ReadStmpeAverage() const {
  const auto& n = Stmpe610AverageSampleCtrlNames;
  // The rows are substring tests: "4 samples" passes over "1" and "2" and gives n[2].
  return TReader{*this, StmpeValue("AVERAGE_SAMPLE_CTRL"), "Average sample"}.Contains(
      {{"1", n[0]}, {"2", n[1]}, {"4", n[2]}, {"8", n[3]}});
}

std::string TCodeGeneratorBase::ReadStmpeI2CAddress() const {
  return TReader{*this, StmpeValue("TP_I2C_ADDRESS"), "TPI2CAddress"}.Contains(
      {{"88", "STMPE610_I2C_ADDR1"}, {"82", "STMPE610_I2C_ADDR0"}});
}

std::string TCodeGeneratorBase::ReadStmpeInterruptPolarity() const {
  return TReader{*this, StmpeValue("INTERRUPT_POLARITY"), "InterruptPolarity"}.Contains(
      {{"active high", Stmpe610InterruptPolarityNames[0]}, {"active low", Stmpe610InterruptPolarityNames[1]}});
}

std::string TCodeGeneratorBase::ReadStmpeInterruptType() const {
  return TReader{*this, StmpeValue("INTERRUPT_TYPE"), "InterruptType"}.Contains(
      {{"edge", Stmpe610InterruptTypeNames[0]}, {"level", Stmpe610InterruptTypeNames[1]}});
}

std::string TCodeGeneratorBase::ReadStmpeTouchDetectDelay() const {
  // The fifth text, "1 ms", gives entry 4 of the table. The unit is part of the comparison, so
  // "1ms" without the blank is reported as invalid.
  return TReader{*this, StmpeValue("TOUCH_DETECT_DELAY"), "TouchDetectDelay"}.Exact(
      {"10 us", "50 us", "100 us", "500 us", "1 ms", "5 ms", "10 ms", "50 ms"}, Stmpe610TouchDetectDelayNames);
}

std::string TCodeGeneratorBase::ReadStmpeIDrive() const {
  return TReader{*this, StmpeValue("TP_IDRIVE"), "TPIDrive"}.Exact({"20 ma", "50 ma"}, Stmpe610IDriveNames);
}

std::string TCodeGeneratorBase::ReadStmpeSettlingTime() const {
  return TReader{*this, StmpeValue("TP_SETTLING_TIME"), "TPSettlingTime"}.Exact(
      {"10 us", "100 us", "500 us", "1 ms", "5 ms", "10 ms", "50 ms", "100 ms"}, Stmpe610SettlingTimeNames);
}

std::string TCodeGeneratorBase::ReadStmpeTrackingIndex() const {
  const TReader r{*this, StmpeValue("TRACKING_INDEX"), "TrackingIndex"};
  int32_t n = 0;
  // Only text that is not a number is searched for "no", which selects the table's first entry.
  // Other text falls through to Number, which accepts the listed values or shows the dialog: "16"
  // gives STMPE610_TSC_CTRL_TRACK16.
  if (!AsNumber(r.Text, n) && ContainsTextAnyCase(r.Text, "no")) return std::string(Stmpe610TrackingIndexNames[0]);
  return r.Number({4, 8, 16, 32, 64, 92, 127}, "STMPE610_TSC_CTRL_TRACK");
}

bool TCodeGeneratorBase::ReadStmpeInterruptsEnabled() const { return ReadBool(StmpeValue("ENABLE_INTERRUPTS")); }

void TCodeGeneratorBase::ReadTouchInterruptTriggers() {
  TouchInterruptTriggers.fill(false);
  for (size_t i = 0; i < TouchInterruptTriggers.size(); ++i)
    TouchInterruptTriggers[i] = ReadBool(StmpeValue("INTERRUPT_TRIGGERS" + std::to_string(i)));
}

std::string TCodeGeneratorBase::ReadTivaDataLoading() const {
  const std::string text = TivaValue("DATA_LOADING");
  // Both load flags are combined in the generated source, so the operator must belong to the
  // language being written.
  const std::string join = FContext.Language() == olC ? " | " : " or ";
  if (ContainsTextAnyCase(text, "Load Data Only")) return "_RASTER_LOAD_DATA_ONLY";
  if (ContainsTextAnyCase(text, "Load Pallete Only")) return "_RASTER_LOAD_PALETTE_ONLY";
  // The spelling "Pallete" is matched against the stored setting text; changing it here alone
  // would stop the match. The parentheses keep the combined flags one operand wherever the text is
  // inserted.
  if (ContainsTextAnyCase(text, "Load Pallete and Data")) return "(_RASTER_LOAD_DATA_ONLY" + join + "_RASTER_LOAD_PALETTE_ONLY)";
  ShowInvalidSetting(kBoolContent);
  return {};
}

std::string TCodeGeneratorBase::ReadTivaBurstSize() const {
  return TReader{*this, TivaValue("DMA_BURST_SIZE"), "DMABurstSize"}.Number({1, 2, 4, 8, 16}, "_TFT_INTERN_DMA_BURST_");
}

std::string TCodeGeneratorBase::ReadTivaByteOrder() const {
  // Compared as text, not as a number, because the leading zero of "0123" is significant. The
  // order of the texts follows the name table.
  return TReader{*this, TivaValue("DMA_BYTE_ORDER"), "DMAByteOrder"}.Exact({"0123", "1023", "3210", "2301"},
                                                                            TivaDmaByteOrderNames);
}

std::string TCodeGeneratorBase::ReadTivaFifoSize() const {
  const TReader r{*this, TivaValue("DMA_FIFO_SIZE"), "DMAFifoSize"};
  int32_t n = 0;
  // The two failures end differently: text that is no number gives an empty string, while a number
  // outside the list gives the first name of the table. Both show the dialog.
  if (!AsNumber(r.Text, n)) return r.Invalid();
  for (int k : {8, 16, 32, 64, 128, 256, 512})
    if (k == n) return "_TFT_INTERN_DMA_FIFORDY_" + std::to_string(n) + "_WORDS";
  r.Invalid();
  return std::string(TivaDmaFifoSizeNames[0]);
}

std::string TCodeGeneratorBase::ReadTivaPriority() const {
  const std::string text = TivaValue("DMA_PRIORITY");
  // ReadInt has already reported text without a usable number and given 0, so the result is a
  // complete constant name in every case.
  int32_t n = ReadInt(text);
  // Priorities run from 0 to 7. "3" gives _TFT_INTERN_DMA_PRIORITY_3, while "9" is reported and
  // gives _TFT_INTERN_DMA_PRIORITY_0.
  if (n > 7) {
    FContext.Dialogs().ShowError("There is no int value in string" + text, "", "");
    n = 0;
  }
  return "_TFT_INTERN_DMA_PRIORITY_" + std::to_string(n);
}

namespace {

std::string Active(const TCodeGeneratorBase& g, const std::string& text, const std::string& name,
                   const std::string& signal) {
  // Kept in named variables because the rows hold only views of them; Contains copies the match
  // into its result before they go away.
  const std::string high = "_RASTER_TIMING_ACTIVE_HIGH_" + signal, low = "_RASTER_TIMING_ACTIVE_LOW_" + signal;
  return TReader{g, text, name}.Contains({{"active high", high}, {"active low", low}});
}

}  // namespace

std::string TCodeGeneratorBase::ReadTivaHsyncActive() const {
  return Active(*this, TivaValue("HSYNC_ACTIVE"), "HsyncActive", "HSYNC");
}
std::string TCodeGeneratorBase::ReadTivaOEActive() const { return Active(*this, TivaValue("OE_ACTIVE"), "OEActive", "OE"); }
std::string TCodeGeneratorBase::ReadTivaPixelClockActive() const {
  return Active(*this, TivaValue("PXL_CLOCK_ACTIVE"), "PxlClockActive", "PIXCLK");
}
std::string TCodeGeneratorBase::ReadTivaVsyncActive() const {
  return Active(*this, TivaValue("VSYNC_ACTIVE"), "VsyncActive", "VSYNC");
}

std::string TCodeGeneratorBase::ReadTivaPalette() const {
  const auto& n = TivaPalleteNames;
  // "24 Bit Packed" is not a substring of "24 Bit UnPacked", so the first row cannot take the
  // second one's text.
  return TReader{*this, TivaValue("PALLETE"), "Pallete"}.Contains({{"24 Bit Packed", n[0]},
                                                                   {"24 Bit UnPacked", n[1]},
                                                                   {"16 Bit Palettized", n[2]},
                                                                   {"12 Bit Palettized", n[3]}});
}

std::string TCodeGeneratorBase::ReadTivaTimingSync() const {
  const auto& n = TivaTimingSyncNames;
  return TReader{*this, TivaValue("TIMING_SYNC"), "TimingSync"}.Contains(
      {{"opposite", n[0]}, {"falling", n[1]}, {"rising", n[2]}});
}

bool TCodeGeneratorBase::ReadTivaPingPong() const { return ReadBool(TivaValue("DMA_PING_PONG_TRANSFER")); }

std::string TCodeGeneratorBase::ReadTscConversionClock() const {
  return TReader{*this, TscValue("ADC_CONVERSION_CLOCK"), "ADC_Conversion_Clock"}.Exact(
      {"1 mhz", "2 mhz", "4 mhz"}, Tsc2006AdcConversionClockNames);
}

std::string TCodeGeneratorBase::ReadTscLongerSampling() const {
  // A true setting selects entry 0 and a false one entry 1. Unreadable text counts as false after
  // the dialog, so it selects entry 1.
  return std::string(Tsc2006LongerSamplingModeNames[ReadBool(TscValue("LONGER_SAMPLING_MODE")) ? 0 : 1]);
}

std::string TCodeGeneratorBase::ReadTscPrechargeTime() const {
  return TReader{*this, TscValue("PRECHARGE_TIME"), "Precharge_Time"}.Exact(
      {"20 us", "84 us", "276 us", "340 us", "1044 us", "1108 us", "1300 us", "1364 us"}, Tsc2006PrechargeTimeNames);
}

std::string TCodeGeneratorBase::ReadTscResolutionCB1() const {
  const auto& n = Tsc2006AdcResolutionCb1Names;
  // Reads the same setting as ReadTscResolutionCFR0 but names it from another table. The rows of
  // both must stay alike, so that "12" selects entry 1 in each and the two constants agree on the
  // resolution.
  return TReader{*this, TscValue("ADC_RESOLUTION"), "ADC_Resolution"}.Contains({{"10", n[0]}, {"12", n[1]}});
}

std::string TCodeGeneratorBase::ReadTscResolutionCFR0() const {
  const auto& n = Tsc2006AdcResolutionCfr0Names;
  return TReader{*this, TscValue("ADC_RESOLUTION"), "ADC_Resolution"}.Contains({{"10", n[0]}, {"12", n[1]}});
}

std::string TCodeGeneratorBase::ReadTscSenseTime() const {
  return TReader{*this, TscValue("SENSE_TIME"), "Sense_Time"}.Exact(
      {"32 us", "96 us", "544 us", "608 us", "2080 us", "2144 us", "2592 us", "2656 us"}, Tsc2006SenseTimeNames);
}

std::string TCodeGeneratorBase::ReadTscStabilizationTime() const {
  // Whole texts are compared because substrings would be ambiguous here: "0 us" is also contained
  // in "100 us" and "500 us".
  return TReader{*this, TscValue("STABILIZATION_TIME"), "Stabilization_Time"}.Exact(
      {"0 us", "100 us", "500 us", "1 ms", "5 ms", "10 ms", "50 ms", "100 ms"}, Tsc2006StabilizationTimeNames);
}

}  // namespace qb::generators
