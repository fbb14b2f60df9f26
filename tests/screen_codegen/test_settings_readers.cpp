// The generic generator's state and its readers of the board's display and
// touch settings.
#include <gtest/gtest.h>

#include "designer/core/configure.h"
#include "designer/generators/code_generator_base.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_settings_readers {
namespace {

using namespace qb::designer;
using TReaderFn = std::string (TCodeGeneratorBase::*)() const;

// A fixture whose board carries the three keyed records.
struct TSettingsFixture : TScreenFixture {
  TSettingsFixture() {
    // The board has a single touch slot, so the STMPE610 record starts in it and the TSC2006
    // record waits in Tsc until Set puts it there.
    Board().TouchConfig = TConfigureFactory::CreateConfig(nullptr, kKindTpStmpe610);
    Board().DisplayConfig = TConfigureFactory::CreateConfig(nullptr, kKindTftTiva);
    Tsc = TConfigureFactory::CreateConfig(nullptr, kKindTpTsc2006);
  }
  // Sets the key in whichever record holds it (TSC2006 keys by swapping the
  // touch record in).
  void Set(const std::string& record, const std::string& key, const std::string& text) {
    // The swap lasts for the rest of the fixture's life: after a "TSC" call, a "STMPE" call would
    // also write to the TSC2006 record.
    if (record == "TSC") Board().TouchConfig = Tsc;
    IConfigure r = record == "TIVA" ? Board().DisplayConfig : Board().TouchConfig;
    // A key the record does not accept fails here with its name. The assertion leaves only Set, so
    // the calling test still goes on.
    ASSERT_TRUE(std::dynamic_pointer_cast<TKeyedConfigure>(r)->SetValue(key, text)) << key;
  }
  IConfigure Tsc;
};

TEST(ScreenSettingsReaders, ValidatedReaders) {
  struct Case {
    const char* Record;
    const char* Key;
    std::string Text;
    // The readers share one signature, so a member pointer lets a single loop run them all.
    TReaderFn Reader;
    std::string Constant;
    std::string Dialog;  // the name in the invalid-setting dialog, or the ReadInt/ReadBool content
  };
  using G = TCodeGeneratorBase;
  // Besides the boolean readers, the data loading reader also reports an unknown choice with this
  // text, so its case below expects it in place of an item name.
  const std::string boolText = "String does not contain boolean value. As a result your code might not work properly";
  // Choices match without regard to letter case or outer blanks, but inner blanks count: "1 MS" is
  // accepted and "1ms" is not. An unmatched choice mostly gives an empty constant and one dialog.
  // Some readers fall back instead: a FIFO size of 100 gives the 8 word constant, while "many",
  // which holds no number, gives none. A priority without a usable number, or out of range like 9,
  // gives priority 0, and an unclear sampling mode gives OFF.
  const Case cases[] = {
      {"STMPE", "TRACKING_INDEX", "No window tracking", &G::ReadStmpeTrackingIndex, "STMPE610_TSC_CTRL_TRACK0", ""},
      {"STMPE", "TRACKING_INDEX", "5", &G::ReadStmpeTrackingIndex, "", "TrackingIndex"},
      {"STMPE", "TRACKING_INDEX", "127", &G::ReadStmpeTrackingIndex, "STMPE610_TSC_CTRL_TRACK127", ""},
      {"STMPE", "TRACKING_INDEX", "every 4", &G::ReadStmpeTrackingIndex, "", "TrackingIndex"},
      {"STMPE", "TP_SETTLING_TIME", "1 MS", &G::ReadStmpeSettlingTime, "STMPE610_TSC_CFG_TOUCH_SETTLING_1mS", ""},
      {"STMPE", "TP_SETTLING_TIME", "1ms", &G::ReadStmpeSettlingTime, "", "TPSettlingTime"},
      {"STMPE", "TP_SETTLING_TIME", "100 ms  ", &G::ReadStmpeSettlingTime, "STMPE610_TSC_CFG_TOUCH_SETTLING_100mS", ""},
      {"STMPE", "TOUCH_DETECT_DELAY", "500 us", &G::ReadStmpeTouchDetectDelay,
       "STMPE610_TSC_CFG_TOUCH_DET_DELAY_500uS", ""},
      {"STMPE", "ADC_CLOCK", "3.25 MHz", &G::ReadStmpeAdcClock, "STMPE610_ADC_CTRL2_3250_kHZ", ""},
      {"STMPE", "ADC_CLOCK", "2 MHz", &G::ReadStmpeAdcClock, "", "ADCClock"},
      {"STMPE", "ADC_RESOLUTION", "12-bit", &G::ReadStmpeAdcResolution, "STMPE610_ADC_CTRL1_ADC_12BIT", ""},
      {"STMPE", "ADC_SAMPLE_TIME", "80", &G::ReadStmpeSampleTime, "STMPE610_ADC_CTRL1_SAMPLETIME_80", ""},
      {"STMPE", "ADC_SAMPLE_TIME", "80 clocks", &G::ReadStmpeSampleTime, "", "ADCSampleTime"},
      {"STMPE", "ADC_VOLT_REF", "Internal reference", &G::ReadStmpeVoltRef, "STMPE610_ADC_CTRL1_INT_REFERENCE", ""},
      {"STMPE", "AVERAGE_SAMPLE_CTRL", "4 samples", &G::ReadStmpeAverage, "STMPE610_TSC_CFG_AVE_CTRL_4S", ""},
      {"STMPE", "TP_I2C_ADDRESS", "0x88", &G::ReadStmpeI2CAddress, "STMPE610_I2C_ADDR1", ""},
      {"STMPE", "INTERRUPT_POLARITY", "Active high/rising edge", &G::ReadStmpeInterruptPolarity,
       "STMPE610_INT_POLARITY_ACTIVE_HIGH", ""},
      {"STMPE", "INTERRUPT_TYPE", "Level interrupt", &G::ReadStmpeInterruptType, "STMPE610_INT_TYPE_LEVEL", ""},
      {"STMPE", "TP_IDRIVE", "50 mA", &G::ReadStmpeIDrive, "STMPE610_TSC_I_DRIVE_50mA", ""},
      {"TIVA", "DATA_LOADING", "Load Pallete and Data", &G::ReadTivaDataLoading,
       "(_RASTER_LOAD_DATA_ONLY or _RASTER_LOAD_PALETTE_ONLY)", ""},
      {"TIVA", "DATA_LOADING", "Load nothing", &G::ReadTivaDataLoading, "", boolText},
      {"TIVA", "DMA_BURST_SIZE", "16", &G::ReadTivaBurstSize, "_TFT_INTERN_DMA_BURST_16", ""},
      {"TIVA", "DMA_BYTE_ORDER", " 3210 ", &G::ReadTivaByteOrder, "_TFT_INTERN_DMA_BYTE_ORDER_3210", ""},
      {"TIVA", "DMA_FIFO_SIZE", "512", &G::ReadTivaFifoSize, "_TFT_INTERN_DMA_FIFORDY_512_WORDS", ""},
      // A number without a constant: the dialog, then the first constant.
      {"TIVA", "DMA_FIFO_SIZE", "100", &G::ReadTivaFifoSize, "_TFT_INTERN_DMA_FIFORDY_8_WORDS", "DMAFifoSize"},
      {"TIVA", "DMA_FIFO_SIZE", "many", &G::ReadTivaFifoSize, "", "DMAFifoSize"},
      {"TIVA", "DMA_PRIORITY", "DMA priority 7", &G::ReadTivaPriority, "_TFT_INTERN_DMA_PRIORITY_7", ""},
      {"TIVA", "DMA_PRIORITY", "none", &G::ReadTivaPriority, "_TFT_INTERN_DMA_PRIORITY_0",
       "There is no int value in stringnone"},
      {"TIVA", "DMA_PRIORITY", "priority 9", &G::ReadTivaPriority, "_TFT_INTERN_DMA_PRIORITY_0",
       "There is no int value in stringpriority 9"},
      {"TIVA", "HSYNC_ACTIVE", "Active low", &G::ReadTivaHsyncActive, "_RASTER_TIMING_ACTIVE_LOW_HSYNC", ""},
      {"TIVA", "OE_ACTIVE", "Active High", &G::ReadTivaOEActive, "_RASTER_TIMING_ACTIVE_HIGH_OE", ""},
      {"TIVA", "PXL_CLOCK_ACTIVE", "active low", &G::ReadTivaPixelClockActive, "_RASTER_TIMING_ACTIVE_LOW_PIXCLK", ""},
      {"TIVA", "VSYNC_ACTIVE", "x", &G::ReadTivaVsyncActive, "", "VsyncActive"},
      {"TIVA", "PALLETE", "24 Bit UnPacked", &G::ReadTivaPalette, "_RASTER_FMT_ACTIVE_24BPP_UNPACKED", ""},
      {"TIVA", "TIMING_SYNC", "On Rising Pixclk", &G::ReadTivaTimingSync, "_RASTER_TIMING_SYNCS_ON_RISING_PIXCLK", ""},
      {"TSC", "ADC_CONVERSION_CLOCK", "2 MHz", &G::ReadTscConversionClock, "_TSC2006_CFR0_CLK_2MHz", ""},
      {"TSC", "ADC_CONVERSION_CLOCK", "2MHz", &G::ReadTscConversionClock, "", "ADC_Conversion_Clock"},
      {"TSC", "LONGER_SAMPLING_MODE", "TRUE", &G::ReadTscLongerSampling, "_TSC2006_CFR0_LSM_ON", ""},
      {"TSC", "LONGER_SAMPLING_MODE", "maybe", &G::ReadTscLongerSampling, "_TSC2006_CFR0_LSM_OFF", boolText},
      {"TSC", "PRECHARGE_TIME", "1364 us", &G::ReadTscPrechargeTime, "_TSC2006_CFR0_PRE_1364us", ""},
      {"TSC", "ADC_RESOLUTION", "10 bit", &G::ReadTscResolutionCB1, "_TSC2006_CB1_RES_10_BIT", ""},
      {"TSC", "ADC_RESOLUTION", "12 bit", &G::ReadTscResolutionCFR0, "_TSC2006_CFR0_RM_12_BIT", ""},
      {"TSC", "SENSE_TIME", "2656 us", &G::ReadTscSenseTime, "_TSC2006_CFR0_SNS_2656us", ""},
      {"TSC", "STABILIZATION_TIME", "0 us", &G::ReadTscStabilizationTime, "_TSC2006_CFR0_PVS_0uS", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.Key) + " = '" + k.Text + "'");
    // A new fixture for each case, because shown dialogs pile up in it and a swapped touch record
    // stays swapped.
    TSettingsFixture f;
    f.Set(k.Record, k.Key, k.Text);
    // The constant is checked even when a dialog is expected, since some readers report the
    // setting and still return a fallback.
    EXPECT_EQ((f.Generator.*k.Reader)(), k.Constant);
    if (k.Dialog.empty()) {
      EXPECT_TRUE(f.Dialogs.Shown.empty());
    } else {
      ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
      const auto& shown = f.Dialogs.Shown[0];
      // A prefix test that tells the two dialog shapes apart: the number message stands in the
      // Instruction with the text appended, while the others have a fixed Instruction and put
      // their message in the Content.
      if (k.Dialog.rfind("There is", 0) == 0) {
        EXPECT_EQ(shown.Instruction, k.Dialog);
      } else {
        EXPECT_EQ(shown.Instruction, "Edit Project -> PNRA Settings");
        // The boolean message is already complete. Otherwise Dialog holds only the item's name, so
        // "TrackingIndex" becomes "TrackingIndex value is invalid. ..." before the comparison.
        EXPECT_EQ(shown.Content, k.Dialog == boolText
                                     ? boolText
                                     : k.Dialog + " value is invalid. As a result your code might not work properly");
        EXPECT_EQ(shown.Detail, "Goto Edit Project -> PNRA Settings to correct this.");
      }
    }
  }
}

TEST(ScreenSettingsReaders, NumbersBooleansAndLongTexts) {
  TSettingsFixture f;
  TCodeGeneratorBase& g = f.Generator;
  // The first run of digits is taken and the rest ignored, so the result is 12, neither 34 nor
  // 1234.
  EXPECT_EQ(g.ReadInt("abc12def34"), 12);
  // The largest 32-bit int must still pass without a dialog.
  EXPECT_EQ(g.ReadInt("2147483647"), 2147483647);
  EXPECT_TRUE(f.Dialogs.Shown.empty());
  EXPECT_EQ(g.ReadInt(std::string(10000, '9')), 0);  // no number that fits
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  // The compared part is exactly 31 characters long. After it comes the rejected text, here 10,000
  // nines.
  EXPECT_EQ(f.Dialogs.Shown[0].Instruction.substr(0, 31), "There is no int value in string");

  // The words match in any letter case and with blanks around them. Whole numbers count as well,
  // and each one other than 0 is true, including -3.
  const std::pair<const char*, bool> booleans[] = {{"True", true}, {"FALSE", false}, {" true ", true},
                                                   {"0", false},   {"-3", true},     {"12", true}};
  f.Dialogs.Shown.clear();
  for (const auto& [text, value] : booleans) EXPECT_EQ(g.ReadBool(text), value) << text;
  EXPECT_TRUE(f.Dialogs.Shown.empty());
  // Invalid text reads as false, just like a real "False", so only the dialog count tells them
  // apart. "1.5" is refused because it is not a whole number.
  for (const char* text : {"yes", "1.5", ""}) EXPECT_FALSE(g.ReadBool(text)) << text;
  EXPECT_EQ(f.Dialogs.Shown.size(), 3u);

  // A setting text of 10,000 characters is reported by the item's name.
  f.Dialogs.Shown.clear();
  f.Set("STMPE", "TRACKING_INDEX", std::string(10000, '7'));
  // Unlike ReadInt, which quotes the text it rejects, these readers name only the item, so the
  // dialog stays short however long the setting is.
  EXPECT_EQ(g.ReadStmpeTrackingIndex(), "");
  f.Set("STMPE", "ADC_CLOCK", std::string(10000, 'x'));
  EXPECT_EQ(g.ReadStmpeAdcClock(), "");
  ASSERT_EQ(f.Dialogs.Shown.size(), 2u);
  EXPECT_EQ(f.Dialogs.Shown[0].Content, "TrackingIndex value is invalid. As a result your code might not work properly");
  EXPECT_EQ(f.Dialogs.Shown[1].Content, "ADCClock value is invalid. As a result your code might not work properly");
}

TEST(ScreenSettingsReaders, InterruptTriggersAndTouchConnections) {
  TSettingsFixture f;
  const char* values[] = {"True", "0", "1", "False", "x", "true", "5"};
  // The seven triggers are separate keys, INTERRUPT_TRIGGERS0 to INTERRUPT_TRIGGERS6, and each
  // index matches its place in the array.
  for (int i = 0; i < 7; ++i) f.Set("STMPE", "INTERRUPT_TRIGGERS" + std::to_string(i), values[i]);
  // The result goes into the generator's TouchInterruptTriggers member. One bad value does not
  // stop the reading: "x" at index 4 becomes false with a dialog, and indexes 5 and 6 are still
  // read.
  f.Generator.ReadTouchInterruptTriggers();
  EXPECT_EQ(f.Generator.TouchInterruptTriggers, (std::array<bool, 7>{true, false, true, false, false, true, true}));
  EXPECT_EQ(f.Dialogs.Shown.size(), 1u);  // "x"
  f.Set("STMPE", "ENABLE_INTERRUPTS", "1");
  EXPECT_TRUE(f.Generator.ReadStmpeInterruptsEnabled());

  TScreenFixture r;
  auto touch = std::dynamic_pointer_cast<TTP_Default_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpDefault));
  // Each entry is a connection name, "=" and a pin. Lookup ignores the letter case of the name,
  // and a name that is not listed gives an empty string without failing.
  touch->Pins = {"DriveX_Left=PORTA.B0", "DRIVEY_UP=PORTA.B2"};
  r.Board().TouchConfig = touch;
  EXPECT_EQ(r.Generator.TouchConnectionValue("drivex_left"), "PORTA.B0");
  EXPECT_EQ(r.Generator.TouchConnectionValue("DriveY_Up"), "PORTA.B2");
  EXPECT_EQ(r.Generator.TouchConnectionValue("DriveX_Right"), "");
}

TEST(ScreenSettingsReaders, LibraryCallNamesAndDesignSize) {
  {
    TScreenFixture f;
    EXPECT_EQ(f.Context.Generator, &f.Generator);  // a generic generator is the current one
    EXPECT_EQ(f.Context.DisplayPrefix, "TFT_");
    EXPECT_EQ(f.Context.FontCallName, "TFT_Set_Font");
    EXPECT_EQ(f.Context.ImageCallName, "TFT_Image");
    f.Board().ExtMem.ResourcesAsCode = false;
    // The call names are stored in the context, so they are worked out again after the setting
    // changes. Resources kept outside the code select the Ext variants.
    f.Generator.SetLibraryCallNames();
    EXPECT_EQ(f.Context.FontCallName, "TFT_Set_Ext_Font");
    EXPECT_EQ(f.Context.ImageCallName, "TFT_Ext_Image");
  }
  {
    TScreenFixture f({"b", "ILI9341_16bit", "TSC2006"});
    // The controller's bus width becomes a suffix between the TFT prefix and the call: TFT, _16bit
    // and _Set_Font.
    EXPECT_EQ(f.Context.FontCallName, "TFT_16bit_Set_Font");
    EXPECT_EQ(f.Context.DisplaySuffix, "_16bit");
    EXPECT_EQ(f.Context.TouchPrefix, "TSC2006_");
  }
  TScreenFixture f;
  // This screen is portrait but not the start screen, so its orientation must not affect the
  // design size.
  f.AddScreen("Other", false, false, 0);
  f.Generator.SetDesignSize();
  EXPECT_EQ(f.Generator.DesignWidth, 320);  // no start screen: landscape
  EXPECT_EQ(f.Generator.DesignHeight, 240);
  f.AddScreen("Start", false, true, 0);
  // The size is worked out again now that a start screen exists. That screen is portrait, so 320 x
  // 240 becomes 240 x 320.
  f.Generator.SetDesignSize();
  EXPECT_EQ(f.Generator.DesignWidth, 240);
  EXPECT_EQ(f.Generator.DesignHeight, 320);
}

}  // namespace
}  // namespace test_settings_readers
}  // namespace qb::generators::test
