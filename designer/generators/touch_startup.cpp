/*
 * Writes the source text of the start-up part of a generated touch screen program, in C, Pascal or
 * BASIC, by appending lines to the caller's list. AddInitializeTouchPanel emits the helper
 * routines first, then the procedure that initialises the display and, where needed, a Calibrate
 * routine. AddStartTP emits the routine that calls these at run time: hardware set-up, the
 * display, the touch controller, calibration constants or a live calibration, and the first
 * screen. Both branch on the touch controller code (1 resistive, 2 STMPE610, 3 TSC2006), so a
 * routine written in one must match the call written in the other.
 */
#include "designer/generators/touch_startup.h"

#include <algorithm>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_base.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/object_declarations.h"
#include "designer/generators/screen_records.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

using qb::designer::TBoard;

// Takes 64 bits because the frame buffer size in AddTFTInternConfig is multiplied out in int64_t.
std::string N(int64_t value) { return std::to_string(value); }

// Looks up a setting by key in the board's STMPE610 block. Without a board or without that block
// the answer is an empty string, so callers that need a number must check the text themselves, as
// the constant helper in AddStartTP does. The next two functions keep the same rule for their
// blocks.
std::string StmpeValue(const TCodeGeneratorBase& g, std::string_view key) {
  const auto* c = g.Board != nullptr ? g.Board->GetSTMPE610Config() : nullptr;
  return c != nullptr ? c->Value(key) : std::string();
}
std::string TscValue(const TCodeGeneratorBase& g, std::string_view key) {
  const auto* c = g.Board != nullptr ? g.Board->GetTSC2006Config() : nullptr;
  return c != nullptr ? c->Value(key) : std::string();
}
std::string TivaValue(const TCodeGeneratorBase& g, std::string_view key) {
  const auto* c = g.Board != nullptr ? g.Board->GetTIVAParameters() : nullptr;
  return c != nullptr ? c->Value(key) : std::string();
}

// Decides both whether TFTIntern_Config is written and which names the calibration routine uses
// for the display size. Without a board the answer is false.
bool InternalControllerOf(const TCodeGeneratorBase& g) {
  return g.Board != nullptr && g.Board->GetControllerType() == qb::designer::_ctTIVA;
}

// The board's ADC initialisation block declares the routine Init_ADC that
// InitializeTouchPanel calls. The block is the user's code in the
// project's language: "sub procedure Init_ADC", "procedure Init_ADC" or
// "void Init_ADC".
bool DeclaresInitAdc(const TBoard& board) {
  // A board without a default touch block counts as not declaring the routine, so no call to
  // Init_ADC is written for it.
  const auto* tp = board.GetTPDefaultConfig();
  if (tp == nullptr) return false;
  for (const std::string& line : tp->AdcInitCode) {
    // The line is lowered before the search, so "Sub Procedure INIT_ADC" matches as well. The
    // keyword and the name must stand on the same line; a head split over two lines is not
    // recognised.
    const std::string lower = platform::LowerCase(line);
    if ((lower.find("procedure") != std::string::npos || lower.find("void") != std::string::npos) &&
        lower.find("init_adc") != std::string::npos)
      return true;
  }
  // Reached when no single line held both words; the call is then left out of
  // InitializeTouchPanel.
  return false;
}

// A whole number, decimal or hexadecimal ("0x" or "$").
bool IsIntegerText(std::string_view text) {
  // The trimmed copy must outlive the view taken from it below, so it is kept in a named local.
  const std::string t = platform::Trim(text);
  // Only the success of the parse matters; the number itself is dropped, because callers write the
  // original text into the program.
  int64_t value = 0;
  if (platform::TryStrToInt64(t, value)) return true;
  std::string_view digits = t;
  if (digits.size() > 2 && (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X"))
    digits.remove_prefix(2);
  else if (digits.size() > 1 && digits.front() == '$')
    digits.remove_prefix(1);
  else
    return false;
  // The size checks above leave at least one digit after a prefix: "0x1F" is tested as "1F" and
  // passes, while a bare "0x" or "$" has already been refused. The length of a hexadecimal number
  // is not limited here.
  return digits.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// The head of a configuration routine. The name carries its trailing blank
// ("TSC2006_Config() "); a routine with a result answers a byte. C opens
// the block on the head line, Pascal on a line of its own after the
// locals.
std::string ConfigHead(uint8_t language, bool result, const std::string& name) {
  // For the name "TSC2006_Config() " without a result this gives "void TSC2006_Config() {" in C,
  // "procedure TSC2006_Config() ;" in Pascal and "sub procedure TSC2006_Config() " in BASIC.
  switch (language) {
    case olC:
      return (result ? "char " : "void ") + name + "{";
    case olPascal:
      return result ? "function " + name + " : byte;" : "procedure " + name + ";";
    default:
      return result ? "sub function " + name + " as byte" : "sub procedure " + name;
  }
}

// Closes what ConfigHead opened and adds a blank line. BASIC ends a function and a procedure alike
// with "end sub", so the routine's kind need not be passed in.
void AddConfigEnd(uint8_t language, TStringList& lines) {
  lines.emplace_back(language == olC ? "}" : language == olPascal ? "end;" : "end sub");
  lines.emplace_back();
}

}  // namespace

// ---- controller configuration routines ------------------------------------------------

void AddTFTInternConfig(TCodeGeneratorBase& g, TStringList& lines) {
  TGenerationContext& c = g.Context();
  // The tokens are set for the output language before the references below are taken. Those
  // references point into the context, so a later InitLanguageTokens call would change the text
  // they yield.
  InitLanguageTokens(c, c.Language());
  const TLanguageTokens& t = c.Tokens;
  const std::string& I = t.Indent;
  const std::string& T = t.StatementEnd;
  const std::string& orr = t.BitOr;
  // The panel's own raster: the larger size number across, the smaller down.
  const int32_t width = g.Board != nullptr ? g.Board->GetDisplayWidth() : g.DesignWidth;
  const int32_t height = g.Board != nullptr ? g.Board->GetDisplayHeight() : g.DesignHeight;
  // One setting is used in three places that must agree: the auto-restart flag of the raster mode,
  // the ping-pong flag of the DMA configuration and the set-up of frame buffer 1.
  const bool pingPong = g.ReadTivaPingPong();
  const uint8_t language = c.Language();
  lines.push_back(t.RoutineHead + "TFTIntern_Config() " + t.HeadTail + (language == olC ? t.BlockOpen : ""));
  // The local variable is declared where each language allows it: inside C's block, which the head
  // line has already opened, but before Pascal's block, which opens only after the var line. BASIC
  // has no opening line.
  switch (language) {
    case olC:
      lines.emplace_back("TLCDRasterTiming Timings;");
      break;
    case olPascal:
      lines.emplace_back("var Timings : TLCDRasterTiming;");
      lines.push_back(t.BlockOpen);
      break;
    default:
      lines.emplace_back("dim Timings as TLCDRasterTiming");
      break;
  }
  lines.emplace_back();
  lines.push_back(I + "GPIO_Alternate_Function_Enable(" + t.AddressOf + "_GPIO_MODULE_LCD_RASTER_24BPP)" + T);
  lines.push_back(I + "SYSCTL_RCGCLCD " + t.Assign + " 0x01" + T);
  lines.push_back(I + "TFTIntern_ModeSet(_TFT_INTERN_MODE_RASTER" +
                  (pingPong ? orr + "_TFT_INTERN_MODE_AUTO_UFLOW_RESTART" : std::string()) + ", " +
                  TivaValue(g, "CLOCK_FREQUENCY") + ", " + ClockText() + ")" + T);
  // The flag names come from the board settings through the generator's Read functions and are
  // joined with the language's own "or" token, so one sequence of code serves all three languages.
  std::string line = I + "TFTIntern_RasterConfigSet(" + g.ReadTivaPalette();
  line += orr + g.ReadTivaDataLoading() + ", 0)" + T;
  lines.push_back(line);
  line = I + "Timings.config " + t.Assign + " " + " " + g.ReadTivaTimingSync();
  line += orr + g.ReadTivaOEActive();
  line += orr + g.ReadTivaPixelClockActive();
  line += orr + g.ReadTivaHsyncActive();
  line += orr + g.ReadTivaVsyncActive() + T;
  lines.push_back(line);
  // The porch and sync values are copied as text from the settings without a check. The names are
  // padded with blanks only to line up the assignments in the output.
  const std::pair<const char*, std::string> timings[] = {
      {"Timings.displayWidth  ", N(width)},
      {"Timings.displayHeight ", N(height)},
      {"Timings.horizontalFrontPorch ", TivaValue(g, "HORIZONTAL_FRONT_PORCH")},
      {"Timings.horizontalBackPorch  ", TivaValue(g, "HORIZONTAL_BACK_PORCH")},
      {"Timings.horizontalSyncWidth  ", TivaValue(g, "HORIZONTAL_SYNC_WIDTH")},
      {"Timings.verticalFrontPorch   ", TivaValue(g, "VERTICAL_FRONT_PORCH")},
      {"Timings.verticalBackPorch    ", TivaValue(g, "VERTICAL_BACK_PORCH")},
      {"Timings.verticalSyncWidth    ", TivaValue(g, "VERTICAL_SYNC_WIDTH")},
      {"Timings.biasLineCount        ", "0"}};
  for (const auto& [field, value] : timings) lines.push_back(I + field + t.Assign + " " + value + T);
  lines.push_back(I + "TFTIntern_RasterTimingSet(" + t.AddressOf + "Timings)" + T);
  // Repeats the width and height given to the Timings record, so both come from the same two
  // locals.
  lines.push_back(I + "TFTIntern_SetDisplaySize(" + N(width) + ", " + N(height) + ")" + T);
  line = I + "TFTIntern_DMAConfigSet(" + g.ReadTivaPriority();
  line += orr + g.ReadTivaFifoSize();
  line += orr + g.ReadTivaBurstSize();
  line += orr + g.ReadTivaByteOrder();
  if (pingPong) line += orr + "_TFT_INTERN_DMA_PING_PONG";
  lines.push_back(line + ")" + T);
  const std::string space = TivaValue(g, "MAPPED_MEMORY_SPACE");
  std::string offset = TivaValue(g, "MEMORY_SPACE_OFFSET");
  // The offset may be stored with or without its prefix: "1000" becomes "0x1000", while "0x1000"
  // and "0X1000" stay as they are, since the test is made on an upper-case copy.
  if (platform::UpperCase(offset).find("0X") == std::string::npos) offset = "0x" + offset;
  // Holds the rest of the call, from the address to the closing bracket, so that both frame buffer
  // calls below can share it. The size is twice the pixel count: 800 by 480 gives 768000. The
  // product is formed in 64 bits to keep a large raster from overflowing.
  const std::string buffer =
      t.LongPointer + "(" + space + "+" + offset + ")" + "," + N(int64_t(width) * int64_t(height) * 2) + ")" + T;
  lines.push_back(I + "TFTIntern_RasterFrameBufferSet(0, " + buffer);
  if (pingPong) lines.push_back(I + "TFTIntern_RasterFrameBufferSet(1, " + buffer);
  lines.push_back(I + "TFTIntern_RasterPaletteSet(_TFT_INTERN_PALETTE_TYPE_DIRECT, " + t.LongPointer + "(" + space +
                  ")" + ", 0, 0, 0)" + T);
  lines.push_back(I + "TFTIntern_SetMemoryStartAddr(" + t.WordPointer + "(" + space + ")" + ")" + T);
  lines.push_back(I + "TFTIntern_RasterEnable()" + T);
  AddConfigEnd(language, lines);
}

void AddTSC2006Config(TCodeGeneratorBase& g, TStringList& lines) {
  TGenerationContext& c = g.Context();
  // Must run before the references into c.Tokens are used, since the statement endings and
  // operators depend on the language set here.
  InitLanguageTokens(c, c.Language());
  const TLanguageTokens& t = c.Tokens;
  const std::string& I = t.Indent;
  const std::string& T = t.StatementEnd;
  const std::string& orr = t.BitOr;
  const uint8_t language = c.Language();
  lines.emplace_back();
  lines.push_back(ConfigHead(language, false, "TSC2006_Config() "));
  // Pascal's ConfigHead ends with the semicolon of the declaration, so its block still has to be
  // opened; C's head already carries the brace.
  if (language == olPascal) lines.push_back(t.BlockOpen);
  lines.emplace_back();
  // The chip select and reset pins are made outputs first, ahead of the TSC2006_Reset call and the
  // register writes that follow.
  for (const char* key : {"TSC2006_CS", "TSC2006_RST"}) {
    const std::string pin = TscValue(g, key);
    // The pin text is split at the dot into the port, whose address is passed, and the bit, which
    // completes the mask name. "GPIO_PORTA.B5" gives port "GPIO_PORTA" and mask "_GPIO_PINMASK_5".
    const size_t dot = pin.find('.');
    const std::string port = dot == std::string::npos ? std::string() : pin.substr(0, dot);
    // "GPIO_PORTA.B5" and "PORTA.5" both name pin 5.
    size_t from = dot == std::string::npos ? 0 : dot + 1;
    // Steps over a single non-digit, the "B" of "B5". The bounds check comes first, because the
    // pin may be empty or end in its dot.
    if (from < pin.size() && !(pin[from] >= '0' && pin[from] <= '9')) ++from;
    const std::string bit = from < pin.size() ? pin.substr(from) : std::string();
    lines.push_back(I + "GPIO_Digital_Output(" + t.AddressOf + port + ", _GPIO_PINMASK_" + bit + ")" + T);
  }
  lines.push_back(I + "TSC2006_Reset()" + T);
  // Read once, since the same resolution flag goes into two control writes: the one with stop and
  // reset, and the later one that selects the XYZ scan.
  const std::string cb1 = g.ReadTscResolutionCB1();
  lines.push_back(I + "TSC2006_WriteCB1(" + cb1 + orr + "_TSC2006_CB1_STOP" + orr + " _TSC2006_CB1_SWRST)" + T);
  lines.push_back(I + "TSC2006_WriteCB1(0)" + T);
  lines.push_back(I + "TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG" + orr + " _TSC2006_CB0_ADDR_CFR0,");
  // One call is spread over three output lines. The bracket opened here around the register flags
  // is closed together with the call by the "))" two lines further down, so the flags between them
  // must end in the "or" token.
  std::string line = I + "                  (_TSC2006_CFR0_TSC_CONV" + orr + " _TSC2006_CFR0_STS_NRML" + orr;
  line += g.ReadTscResolutionCFR0() + orr;
  line += g.ReadTscConversionClock() + orr;
  line += g.ReadTscStabilizationTime() + orr;
  lines.push_back(line);
  line = I + "                  " + g.ReadTscPrechargeTime();
  line += orr + g.ReadTscSenseTime();
  line += orr + g.ReadTscLongerSampling() + "))" + T;
  lines.push_back(line);
  lines.push_back(I + "TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG, _TSC2006_CB0_ADDR_CFR1 " + orr +
                  "_TSC2006_CFR1_BTD_0mS)" + T);
  lines.push_back(I + "TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG" + orr + "_TSC2006_CB0_ADDR_CFR2, (_TSC2006_CFR2_DAV1" +
                  orr + "_TSC2006_CFR2_ZONE_DIS" + orr + "_TSC2006_CFR2_MAVE_DIS))" + T);
  lines.push_back(I + "TSC2006_WriteCB1(" + cb1 + orr + "_TSC2006_CB1_CF_XYZ1Z2_SCAN)" + T);
  lines.push_back(I + "TSC2006_SetTouchPressureThreshold(" + TscValue(g, "TOUCH_TRESHOLD") + ")" + T);
  // The design's size is passed here, not the panel's own raster that TFTIntern_Config works with.
  lines.push_back(I + "TSC2006_SetDisplaySize(" + N(g.DesignWidth) + ", " + N(g.DesignHeight) + ")" + T);
  AddConfigEnd(language, lines);
}

// Emits a function rather than a procedure: it answers STMPE610_OK or STMPE610_IO_NOT_OPERATIONAL,
// and the generated Start_TP tests that result before it goes on.
void AddSTMPE610Config(TCodeGeneratorBase& g, TStringList& lines) {
  TGenerationContext& c = g.Context();
  const std::string address = g.ReadStmpeI2CAddress();
  InitLanguageTokens(c, c.Language());
  const TLanguageTokens& t = c.Tokens;
  const std::string& I = t.Indent;
  const std::string& T = t.StatementEnd;
  const std::string& orr = t.BitOr;
  // Built once because the same statement is written twice, before the pin functions are set and
  // again after the touch area's size is given.
  const std::string modules = I + "STMPE610_Module(STMPE610_MODULE_TS" + orr + "STMPE610_MODULE_ADC, STMPE610_ENABLE)" + T;
  const uint8_t language = c.Language();
  lines.emplace_back();
  lines.push_back(ConfigHead(language, true, "STMPE610_Config() "));
  if (language == olPascal) lines.push_back(t.BlockOpen);
  lines.emplace_back();
  // The I2C address is set before the first question to the chip; STMPE610_IsOperational in the
  // next statement already depends on it.
  lines.push_back(I + "STMPE610_SetI2CAddress(" + address + ")" + T);
  // Not operational: the routine answers so at once (C's return leaves it).
  lines.push_back(I + "if (STMPE610_IsOperational() " + t.NotEqual + " 0)" + t.Then);
  if (language == olPascal) lines.push_back(I + t.BlockOpen);
  lines.push_back(I + I + t.Return + "STMPE610_IO_NOT_OPERATIONAL" + T);
  // In Pascal and BASIC the line before only sets the result. Without Exit the routine would run
  // on to its end, where STMPE610_OK would overwrite the failure.
  if (language != olC) lines.push_back(I + I + "Exit" + T);
  // Pascal's if holds a begin and end pair and needs the end with its semicolon; the other two
  // languages use their own closing token.
  if (language == olPascal)
    lines.push_back(I + t.BlockClose + T);
  else
    lines.push_back(I + t.EndIf);
  lines.emplace_back();
  lines.push_back(I + "STMPE610_Reset()" + T);
  lines.push_back(modules);
  // Pin 1 is switched over and then set to 0, which selects I2C as the emitted comment says,
  // before the remaining set-up is sent.
  lines.push_back(I + "STMPE610_AlternateFunction(STMPE610_GPIO_PIN1, STMPE610_ENABLE)" + T);
  lines.push_back(I + "STMPE610_SetGPIOPin(STMPE610_GPIO_PIN1, 0)" + T + "   " + t.Comment +
                  " IN1 to \"0\" -> I2C communication");
  lines.push_back(I + "STMPE610_SetSize(" + N(g.DesignWidth) + "," + N(g.DesignHeight) + ")" + T);
  lines.push_back(modules);
  if (g.ReadStmpeInterruptsEnabled()) {
    // Refreshes TouchInterruptTriggers, which the loop below reads; without this call the flags
    // could be out of date.
    g.ReadTouchInterruptTriggers();
    static const char* const kSources[] = {"STMPE610_IE_TOUCH_DET",  "STMPE610_IE_FIFO_TH", "STMPE610_IE_FIFO_0FLOW",
                                           "STMPE610_IE_FIFO_FULL",  "STMPE610_IE_FIFO_EMPTY", "STMPE610_IE_ADC",
                                           "STMPE610_IE_GPIO"};
    // The table runs parallel to TouchInterruptTriggers, so the order of the two must stay the
    // same. With triggers 0 and 2 set, the text is STMPE610_IE_TOUCH_DET, the "or" token and
    // STMPE610_IE_FIFO_0FLOW. The separator is added only from the second name on.
    std::string sources;
    for (size_t i = 0; i < g.TouchInterruptTriggers.size(); ++i)
      if (g.TouchInterruptTriggers[i]) sources += (sources.empty() ? "" : orr) + kSources[i];
    // With no trigger chosen the call would lack its first argument, so a 0 is written instead.
    if (sources.empty()) sources = "0";
    lines.push_back(I + "STMPE610_EnableInterrupt(" + sources + ", STMPE610_ENABLE)" + T);
    std::string line = I + "STMPE610_ConfigureInterrupt(" + g.ReadStmpeInterruptPolarity();
    line += orr + g.ReadStmpeInterruptType();
    lines.push_back(line + orr + "STMPE610_INT_ENABLE_ALL" + ")" + T);
  } else {
    lines.push_back(I + "STMPE610_ConfigureInterrupt(STMPE610_INT_STOP_ALL)" + T);
  }
  std::string line = I + "STMPE610_SetADC(" + g.ReadStmpeSampleTime();
  line += orr + g.ReadStmpeAdcResolution();
  line += orr + g.ReadStmpeVoltRef() + ")" + T;
  lines.push_back(line);
  // Two waits of 10 ms through the built-in delay.
  lines.push_back(I + "Delay_ms(10)" + T + " Delay_ms(10)" + T);
  lines.push_back(I + "STMPE610_SetADCClock(" + g.ReadStmpeAdcClock() + ")" + T);
  // Pins 4 to 7 are taken off their alternate function before the touch controller is configured
  // and enabled further down.
  lines.push_back(I + "STMPE610_AlternateFunction(STMPE610_GPIO_PIN4" + orr + "STMPE610_GPIO_PIN5" + orr +
                  "STMPE610_GPIO_PIN6" + orr + "STMPE610_GPIO_PIN7, STMPE610_DISABLE)" + T);
  line = I + "STMPE610_ConfigureTSC(" + g.ReadStmpeAverage();
  line += ", " + g.ReadStmpeTouchDetectDelay();
  line += ", " + g.ReadStmpeSettlingTime() + ")" + T;
  lines.push_back(line);
  lines.push_back(I + "STMPE610_SetFIFOThreshold(" + StmpeValue(g, "FIFO_THRESHOLD_SIZE") + ")" + T);
  lines.push_back(I + "STMPE610_ResetFIFO()" + T);
  lines.push_back(I + "STMPE610_TSIDrive(" + g.ReadStmpeIDrive() + ")" + T);
  lines.push_back(I + "STMPE610_TSControl(" + g.ReadStmpeTrackingIndex() + orr + "STMPE610_TSC_CTRL_ACQU_XYZ" + orr +
                  "STMPE610_TSC_CTRL_ENABLE" + ")" + T);
  lines.push_back(I + "STMPE610_ZDataFraction(STMPE610_FRACP4_WHOLP4)" + T);
  lines.push_back(I + "STMPE610_SetTouchPressureThreshold(" + StmpeValue(g, "TP_THRESHOLD") + ")" + T);
  lines.push_back(I + "STMPE610_ClearInterrupts()" + T);
  lines.push_back(I + "STMPE610_WriteReg(STMPE610_INT_CTRL_REG, 0x01)" + T);
  // Reached only if the chip reported itself operational. Start_TP compares against this same
  // constant.
  lines.push_back(I + t.Return + "STMPE610_OK" + T);
  AddConfigEnd(language, lines);
}

// ---- calibration -------------------------------------------------------------------------

void AddCalibrateRoutine(TCodeGeneratorBase& g, TStringList& lines) {
  const TGenerationContext& c = g.Context();
  // The prefix and suffix belong to the display library in use and are wrapped around each drawing
  // call and colour name, so the same code serves libraries with different names.
  const std::string& P = c.DisplayPrefix;
  const std::string& S = c.DisplaySuffix;
  const uint8_t language = c.Language();
  const std::string I = language == olPascal ? "    " : "  ", A = language == olC ? "" : "@",
                    Q = language == olPascal ? "'" : "\"", T = language == olBasic ? "" : ";";
  // AddInitializeTouchPanel sends code 1 to the resistive routine, so what arrives from there is
  // 2, 3 or another code that has no CalibratePoint call.
  const uint8_t code = g.TouchControllerCode();
  const int32_t W = g.DesignWidth, H = g.DesignHeight;
  const std::string WN = P + (InternalControllerOf(g) ? "DisplayWidth" : "DISP_WIDTH");
  const std::string HN = P + (InternalControllerOf(g) ? "DisplayHeight" : "DISP_HEIGHT");
  // Centres two lines of text assumed to be 230 and 210 pixels wide. A 320 by 240 design gives
  // (45, 105) and (55, 135). On a design narrower than the text the difference turns negative, and
  // the lower bound of 0 keeps the start on the screen.
  const int32_t x1 = std::max(0, (W - 230) / 2), y1 = std::max(0, H / 2 - 15);
  const int32_t x2 = std::max(0, (W - 210) / 2), y2 = std::max(0, H / 2 + 15);
  AddCalibrateHead(language, lines);
  lines.push_back(I + P + "Fill_Screen(CL_BLACK" + S + ")" + T);
  lines.push_back(I + P + "Set_Font(" + A + P + "defaultFont, CL_WHITE" + S + ", FO_HORIZONTAL" + S + ")" + T);
  const std::string write = P + "Write_Text(";
  lines.push_back(I + write + Q + "Touch points on the screen as they" + Q + ", " + N(x1) + ", " + N(y1) +
                  ")" + T);
  lines.push_back(I + write + Q + "appear to calibrate touchscreen." + Q + ", " + N(x2) + ", " + N(y2) +
                  ")" + T);
  // These stay expressions in the output, such as a width name followed by "-1"; the generated
  // program works out its last column and row itself.
  const std::string right = WN + "-1", bottom = HN + "-1";
  struct TCorner {
    std::string X, Y, Call;
  };
  // The two controllers take the corners in different orders: the STMPE610 goes from the origin
  // down the left side first, the TSC2006 along the top first. Each coordinate pair must stay with
  // the corner constant in its row, or the user would be asked to touch one corner while another
  // is calibrated.
  const TCorner stmpe[] = {{"0", "0", "CalibratePoint(STMPE610_FIRST_CORNER)"},
                           {"0", bottom, "CalibratePoint(STMPE610_SECOND_CORNER)"},
                           {right, bottom, "CalibratePoint(STMPE610_THIRD_CORNER)"},
                           {right, "0", "CalibratePoint(STMPE610_FOURTH_CORNER)"}};
  const TCorner tsc[] = {{"0", "0", "CalibratePoint(_TSC2006_DISP_0_0)"},
                         {right, "0", "CalibratePoint(_TSC2006_DISP_XMAX_0)"},
                         {right, bottom, "CalibratePoint(_TSC2006_DISP_XMAX_YMAX)"},
                         {"0", bottom, "CalibratePoint(_TSC2006_DISP_0_YMAX)"}};
  const TCorner* corners = code == 3 ? tsc : stmpe;
  const bool controller = code == 2 || code == 3;
  for (int i = 0; i < 4; ++i) {
    const TCorner& k = corners[i];
    // With a controller each corner gets a circle. With another code only the first and third
    // corners, which lie diagonally opposite, are marked.
    const bool circle = controller || (i != 1 && i != 3);
    const std::string draw = I + P + "Circle(" + k.X + ", " + k.Y + ", 3)" + T;
    // Clears interrupt flags and the FIFO ahead of each corner, so that samples left from the
    // previous touch are not taken for this one.
    if (code == 2) lines.push_back(I + "STMPE610_ClearInterruptFlagsAndFIFO()" + T);
    lines.push_back(I + P + "Set_Brush(1, CL_WHITE" + S + ", 0, 0, 0, 0)" + T);
    if (circle) lines.push_back(draw);
    if (controller) lines.push_back(I + (code == 2 ? "STMPE610_" : "TSC2006_") + k.Call + T);
    // The first three corners pause before their mark is painted over in black; the last is
    // painted over at once and the pause follows it.
    if (i < 3) lines.push_back(I + "Delay_ms(500)" + T);
    lines.push_back(I + P + "Set_Brush(1, CL_BLACK" + S + ", 0, 0, 0, 0)" + T);
    if (circle) lines.push_back(draw);
    if (i == 3) lines.push_back(I + "Delay_ms(500)" + T);
  }
  AddCalibrateTail(language, lines);
}

// Emits the two-corner calibration of the resistive panel. It does not clear the screen in its own
// body; Start_TP fills the screen before and after calling Calibrate.
void AddResistiveCalibrateRoutine(TCodeGeneratorBase& g, TStringList& lines) {
  const TGenerationContext& c = g.Context();
  const std::string& P = c.DisplayPrefix;
  const std::string& S = c.DisplaySuffix;
  const uint8_t language = c.Language();
  const std::string I = language == olPascal ? "    " : "  ", A = language == olC ? "" : "@",
                    Q = language == olPascal ? "'" : "\"", T = language == olBasic ? "" : ";",
                    K = language == olBasic ? "'" : "//";
  const int32_t W = g.DesignWidth, H = g.DesignHeight;
  const bool portrait = W < H;
  const bool alternate = IsSpecialCalibrationBoard();
  // An exact match of the board name swaps the order of the two calibration calls; the marks drawn
  // on the screen stay the same.
  const bool maximumFirst = g.Board != nullptr && g.Board->Name == kMaximumFirstBoardName;
  struct TLine {
    int32_t X1, Y1, X2, Y2;
  };
  auto text = [&](const std::string& what, int32_t x, int32_t y) {
    return I + P + "Write_Text(" + Q + what + Q + ", " + N(x) + ", " + N(y) + ")" + T;
  };
  auto draw = [&](const TLine& l) {
    return I + P + "Line(" + N(l.X1) + ", " + N(l.Y1) + ", " + N(l.X2) + ", " + N(l.Y2) + ")" + T;
  };
  auto pen = [&](const char* colour) { return I + P + "Set_Pen(" + colour + S + ", 3)" + T; };
  auto font = [&](const char* colour) {
    return I + P + "Set_Font(" + A + "TFT" + S + "_defaultFont, " + colour + S + ", FO_HORIZONTAL" + S + ")" + T;
  };
  // The blanks only set the column of the trailing comment in the output and have no effect on the
  // call.
  auto call = [&](bool maximum, int blanks) {
    return I + (maximum ? "TP_TFT_Calibrate_Max()" : "TP_TFT_Calibrate_Min()") + T + std::string(size_t(blanks), ' ') +
           K + (maximum ? " Calibration of TP maximum" : " Calibration of TP minimum");
  };

  // The first mark: instruction position, lines, label position.
  int32_t ix, iy, lx, ly;
  // Each of the four branches sets the positions and three lines: two short strokes along the
  // edges and a diagonal, meeting in one corner pixel. That corner is bottom left, bottom right,
  // bottom right and top right, in the order of the branches.
  std::vector<TLine> first;
  if (alternate && portrait) {
    ix = 1, iy = W / 2, lx = 20, ly = H - 30;
    first = {{0, H - 1, 5, H - 1}, {0, H - 1, 0, H - 6}, {0, H - 1, 10, H - 11}};
  } else if (alternate) {
    ix = 50, iy = 80, lx = W - 110, ly = H - 20;
    first = {{W - 5, H - 1, W - 1, H - 1}, {W - 11, H - 11, W - 1, H - 1}, {W - 1, H - 6, W - 1, H - 1}};
  } else if (portrait) {
    ix = 1, iy = H / 2, lx = H / 2, ly = H - 30;
    first = {{W - 11, H - 11, W - 1, H - 1}, {W - 7, H - 1, W - 1, H - 1}, {W - 1, H - 7, W - 1, H - 1}};
  } else {
    ix = 50, iy = 80, lx = W - 90, ly = 20;
    first = {{W - 5, 1, W - 1, 1}, {W - 10, 10, W - 1, 1}, {W - 1, 5, W - 1, 1}};
  }
  // The second mark: label, its position, whether it comes first, lines.
  std::string label = "now here ";
  int32_t sx, sy;
  bool labelFirst = alternate;
  // The second mark lies diagonally opposite the first in each branch, so the two touches span
  // both axes. A plain 320 by 240 landscape design uses (319, 1) first and (0, 239) second.
  std::vector<TLine> second;
  if (alternate && portrait) {
    sx = H / 2, sy = 15;
    second = {{W - 1, 0, W - 6, 0}, {W - 1, 0, W - 1, 5}, {W - 1, 0, W - 11, 10}};
  } else if (alternate) {
    sx = 20, sy = 5;
    second = {{0, 0, 5, 0}, {0, 0, 0, 5}, {0, 0, 10, 10}};
  } else if (portrait) {
    label = "now here", sx = 20, sy = 5;
    second = {{0, 0, 10, 10}, {0, 0, 6, 0}, {0, 0, 0, 6}};
  } else {
    sx = 15, sy = H - 40;
    second = {{0, H - 1, 0, H - 5}, {0, H - 1, 5, H - 1}, {0, H - 1, 10, H - 10}};
  }

  AddCalibrateHead(language, lines);
  lines.push_back(pen("CL_WHITE"));
  lines.push_back(font("CL_WHITE"));
  lines.push_back(text("Touch selected corners for calibration", ix, iy));
  for (const TLine& l : first) lines.push_back(draw(l));
  lines.push_back(text("first here", lx, ly));
  lines.emplace_back();
  // Minimum first on ordinary boards, maximum first on the board singled out above. The second
  // call, further down, must be the other one.
  lines.push_back(call(maximumFirst, 22));
  lines.push_back(I + "Delay_ms(500)" + T);
  lines.emplace_back();
  // The first mark is erased by drawing the same lines and label again in black, so the
  // coordinates must be those of the first pass. The instruction text stays on the screen for the
  // second touch.
  lines.push_back(pen("CL_BLACK"));
  lines.push_back(font("CL_BLACK"));
  for (const TLine& l : first) lines.push_back(draw(l));
  lines.push_back(text("first here", lx, ly));
  lines.emplace_back();
  lines.push_back(pen("CL_WHITE"));
  lines.push_back(font("CL_WHITE"));
  // On the alternate boards the label is written before the lines, on the others after them; the
  // coordinates are the same either way.
  if (labelFirst) lines.push_back(text(label, sx, sy));
  for (const TLine& l : second) lines.push_back(draw(l));
  if (!labelFirst) lines.push_back(text(label, sx, sy));
  lines.emplace_back();
  lines.push_back(maximumFirst ? call(false, 22) : call(true, 23));
  lines.push_back(I + "Delay_ms(500)" + T);
  AddCalibrateTail(language, lines);
}

// ---- start-up ------------------------------------------------------------------------------

namespace {

// The statement pieces of InitializeTouchPanel and Start_TP: BASIC two
// blanks and no end; C two blanks and ";"; Pascal four blanks and ";".
// Assignments " = " (Pascal " := "), addresses "@" (C "&"), comments "'"
// (C and Pascal "//").
struct TStartupPieces {
  explicit TStartupPieces(uint8_t language)
      : Indent(language == olPascal ? "    " : "  "),
        End(language == olBasic ? "" : ";"),
        Assign(language == olPascal ? " := " : " = "),
        Address(language == olC ? "&" : "@"),
        Comment(language == olBasic ? "'" : "//") {}
  // The text is passed without its ending. A trailing comment must be added to the result, not to
  // the argument, so that it lands behind the semicolon.
  std::string Statement(const std::string& text) const { return Indent + text + End; }
  std::string Indent, End, Assign, Address, Comment;
};

}  // namespace

void AddInitializeTouchPanel(TCodeGeneratorBase& g, TStringList& lines) {
  TGenerationContext& c = g.Context();
  const uint8_t language = c.Language();
  const TStartupPieces t(language);
  const TBoard* board = g.Board;
  const std::string& P = c.DisplayPrefix;
  const bool touch = g.TouchProcessingEnabled();
  const uint8_t code = g.TouchControllerCode();
  const bool binary = g.Project != nullptr && g.Project->UseBinaryResources();
  const std::string W = N(g.DesignWidth), H = N(g.DesignHeight);
  lines.emplace_back();
  // The helper routines are written ahead of InitializeTouchPanel because its body calls them, and
  // Pascal and BASIC need a routine declared before its use.
  AddCustomTFTRoutines(lines);
  if (code == 1) AddTouchADCInitCode(c, lines);
  AddExtMemGetData(c, lines);
  if (InternalControllerOf(g)) AddTFTInternConfig(g, lines);
  // Only the TSC2006 routine is written and called from here. The STMPE610 routine returns a
  // result, and Start_TP makes that call.
  if (touch && code == 3) AddTSC2006Config(g, lines);
  switch (language) {
    case olC:
      lines.emplace_back("static void InitializeTouchPanel() {");
      break;
    case olPascal:
      lines.emplace_back("procedure InitializeTouchPanel(); // static");
      lines.emplace_back("  begin");
      break;
    default:
      lines.emplace_back("sub procedure InitializeTouchPanel() ' static");
      break;
  }
  // The board's ADC block may leave the routine out (or name it otherwise);
  // the call is written only where there is a routine to call.
  if (touch && code == 1 && board != nullptr && DeclaresInitAdc(*board)) lines.push_back(t.Statement("Init_ADC()"));
  // Comes before the display's initialisation, which already sends data over the port.
  if (TCodeGeneratorAbstract::Is16BitDsPicOrPic32Board() && !IsPlusSSD1963Board())
    lines.push_back(t.Statement("TFT_DataPort_Direction" + t.Assign + "0"));
  // The library is given the addresses of the three custom routines before the TFT_Init call,
  // which writes to the display.
  if (CustomTFTRoutinesEnabled())
    lines.push_back(t.Statement(P + "Set_Active(" + t.Address + "Set_Index, " + t.Address + "Write_Command, " +
                                t.Address + "Write_Data)"));
  const auto controller = board != nullptr ? board->GetControllerType() : qb::designer::_ctNone;
  // The board's name is tested ahead of its controller type, so this board keeps its own call
  // whatever its type is. Without a board the type is _ctNone, and the size comparison in the
  // later test is then skipped, so the null pointer is not followed. Only an SSD1963 board of size
  // 800x480 reaches the last branch.
  if (board != nullptr && board->Name == "quormedia_for_ATmega")
    lines.push_back(t.Statement("TFT_Init_HX8347D(" + W + ", " + H + ")"));
  else if (controller == qb::designer::_ctHX8347_D)
    lines.push_back(t.Statement("TFT_Init(" + W + ", " + H + ")"));
  else if (controller == qb::designer::_ctTIVA)
    lines.push_back(t.Statement("TFTIntern_Config()"));
  else if (controller != qb::designer::_ctSSD1963 || !platform::SameText(board->Size, "800x480"))
    lines.push_back(t.Statement("TFT_Init_" + (board != nullptr ? board->Controller : std::string()) + "(" + W + ", " +
                                H + ")"));
  else
    lines.push_back(t.Statement("TFT_Init_SSD1963_7Inch_800x480(" + W + ", " + H + ")"));
  if (IsPlusSSD1963Board()) lines.push_back(t.Statement(P + "Set_DBC_SSD1963(255)"));
  if (touch && code == 3) lines.push_back(t.Statement("TSC2006_Config()"));
  // The buffer routine is the board's get-data block; without it there is
  // nothing to hand the library.
  if (binary && board != nullptr && !board->ExtMem.ReadCode.empty())
    lines.push_back(t.Statement(P + "Set_Ext_Buffer(" + t.Address + "TFT_Get_Data)"));
  lines.emplace_back();
  // Covers the resistive panel and other codes without a controller chip. The display is
  // initialised by now, and the design's size is passed to the touch library together with the two
  // channel numbers.
  if (touch && code != 2 && code != 3) {
    const auto* tp = board != nullptr ? board->GetTPDefaultConfig() : nullptr;
    const std::string x = tp != nullptr ? tp->READ_X_CH_NO : std::string();
    const std::string y = tp != nullptr ? tp->READ_Y_CH_NO : std::string();
    lines.push_back(t.Statement("TP_TFT_Init(" + W + ", " + H + ", " + x + ", " + y + ")") + std::string(34, ' ') +
                    t.Comment + " Initialize touch panel");
    lines.push_back(t.Statement("TP_TFT_Set_ADC_Threshold(ADC_THRESHOLD)") + std::string(28, ' ') + t.Comment +
                    " Set touch panel ADC threshold");
  }
  lines.emplace_back();
  // The press state starts empty: pen up, no object, and -1 as the type. These lines are written
  // even when touch processing is off.
  lines.push_back(t.Statement("PenDown" + t.Assign + "0"));
  lines.push_back(t.Statement("PressedObject" + t.Assign + "0"));
  lines.push_back(t.Statement("PressedObjectType" + t.Assign + "-1"));
  lines.emplace_back(language == olC ? "}" : language == olPascal ? "  end;" : "end sub");
  lines.emplace_back();
  // Start_TP calls Calibrate() where touch is on and the board has no preset constants. The
  // routine is written under the matching condition here, so a change to one needs the same change
  // in the other.
  if (touch && board != nullptr && !board->GetCalibrationPreset()) {
    if (code == 1)
      AddResistiveCalibrateRoutine(g, lines);
    else
      AddCalibrateRoutine(g, lines);
  }
}

void AddStartTP(TCodeGeneratorBase& g, TStringList& lines) {
  TGenerationContext& c = g.Context();
  const uint8_t language = c.Language();
  const TStartupPieces t(language);
  const TBoard* board = g.Board;
  const bool touch = g.TouchProcessingEnabled();
  const uint8_t code = g.TouchControllerCode();
  const bool preset = board != nullptr && board->GetCalibrationPreset();
  const bool binary = g.Project != nullptr && g.Project->UseBinaryResources();
  // A calibration constant the program cannot be built with is reported
  // and written as 0; a resistive panel's missing values were reported by
  // the board-field check already.
  auto constant = [&](const std::string& name, const std::string& value) {
    // A valid value is passed on exactly as the user wrote it, so "0x1F" stays hexadecimal in the
    // output.
    if (IsIntegerText(value)) return value;
    const bool reported = code == 1 && (value.empty() || platform::UpperCase(value).find("TODO") != std::string::npos);
    if (!reported) g.ShowInvalidSetting(name + " value is invalid. As a result your code might not work properly");
    return std::string("0");
  };
  switch (language) {
    case olC:
      lines.emplace_back("void Start_TP() {");
      // The structure is needed only where STMPE610 constants are filled in below. Each language
      // declares it in its own place, Pascal ahead of "begin".
      if (code == 2 && preset) lines.emplace_back("TTPConstants TPConstsStruct;");
      break;
    case olPascal:
      lines.emplace_back("procedure Start_TP();");
      if (code == 2 && preset) lines.emplace_back("var TPConstsStruct : TTPConstants;");
      lines.emplace_back("  begin");
      break;
    default:
      lines.emplace_back("sub procedure Start_TP() ");
      if (code == 2 && preset) lines.emplace_back("dim TPConstsStruct as TTPConstants");
      break;
  }
  // Written first, so the processor is set up before the external memory and the display are used.
  if (board != nullptr && !board->McuInit.empty()) {
    lines.push_back(t.Statement("Init_MCU()"));
    lines.emplace_back();
  }
  if (binary && board != nullptr && !board->ExtMem.InitialisationCode.empty()) {
    lines.push_back(t.Statement("Init_Ext_Mem()"));
    lines.emplace_back();
  }
  // The display must be ready before the touch controller is checked and before Calibrate draws on
  // it.
  lines.push_back(t.Statement("InitializeTouchPanel()"));
  if (touch) {
    // A failed STMPE610_Config leaves the generated program in an endless loop, so neither
    // calibration nor the first screen is reached.
    if (code == 2) {
      if (language == olC)
        lines.insert(lines.end(), {"  if (STMPE610_Config() == STMPE610_OK) {", "  } else {", "    while(1);", "  }", ""});
      else if (language == olPascal)
        lines.insert(lines.end(), {"    if (STMPE610_Config() = STMPE610_OK) then", "      begin", "      end", "    else",
                                   "      while (TRUE) do ;", ""});
      else
        lines.insert(lines.end(), {"  if (STMPE610_Config() = STMPE610_OK) then", "  else", "    while(TRUE)", "    wend",
                                   "  end if", ""});
    }
    lines.emplace_back();
    if (preset) {
      lines.push_back(t.Indent + t.Comment + " You can get calibration constants using touch panel calibration example");
      if (code == 1) {
        // A preset implies a board, so the pointer needs no check here; its touch block may still
        // be absent, and v then yields an empty text.
        const auto* tp = board->GetTPDefaultConfig();
        auto v = [&](std::string qb::designer::TTP_Default_Configure::*f) { return tp != nullptr ? tp->*f : ""; };
        using C = qb::designer::TTP_Default_Configure;
        lines.push_back(t.Statement("TP_TFT_Set_Calibration_Consts(" + constant("X_MIN", v(&C::X_MIN)) + ", " +
                                    constant("X_MAX", v(&C::X_MAX)) + ", " + constant("Y_MIN", v(&C::Y_MIN)) + ", " +
                                    constant("Y_MAX", v(&C::Y_MAX)) + ")") +
                        "    " + t.Comment + " Set calibration constants");
      } else if (code == 2) {
        // These keys have no underscore, unlike X_MIN and its companions in the other two blocks.
        for (const auto& [field, key] : {std::pair{"TPConstsStruct.X_Min", "XMIN"}, std::pair{"TPConstsStruct.X_Max", "XMAX"},
                                         std::pair{"TPConstsStruct.Y_Min", "YMIN"}, std::pair{"TPConstsStruct.Y_Max", "YMAX"}})
          lines.push_back(t.Statement(field + t.Assign + constant(key, StmpeValue(g, key))));
        std::string rotation = StmpeValue(g, "ROTATION");
        // A portrait design turns the stored rotation by three steps, wrapping at four: 0 becomes
        // 3, 1 becomes 0 and 3 becomes 2. The sum is formed in 64 bits so that a very large entry
        // does not overflow. A landscape design keeps the value as written if it is a number.
        if (g.DesignWidth < g.DesignHeight) {
          int32_t r = 0;
          if (!platform::TryStrToInt(platform::Trim(rotation), r))
            g.ShowInvalidSetting("ROTATION value is invalid. As a result your code might not work properly");
          rotation = N((int64_t(r) + 3) % 4);
        } else {
          rotation = constant("ROTATION", rotation);
        }
        lines.push_back(t.Statement("TPConstsStruct.Rotate" + t.Assign + rotation));
        lines.push_back(t.Statement("STMPE610_SetCalibrationConsts(" + t.Address + "TPConstsStruct)"));
      } else if (code == 3) {
        lines.push_back(t.Statement("TSC2006_SetCalibrationConsts(" + constant("X_MIN", TscValue(g, "X_MIN")) + ", " +
                                    constant("X_MAX", TscValue(g, "X_MAX")) + ", " +
                                    constant("Y_MIN", TscValue(g, "Y_MIN")) + ", " +
                                    constant("Y_MAX", TscValue(g, "Y_MAX")) + ")"));
      }
    } else {
      // Without preset constants the user calibrates at each start. The screen is cleared before
      // so that the marks stand out, and again after so that nothing of them remains under the
      // first screen.
      lines.push_back(t.Statement("Delay_ms(1000)"));
      lines.push_back(t.Statement(c.DisplayPrefix + "Fill_Screen(0)"));
      lines.push_back(t.Statement("Calibrate()"));
      lines.push_back(t.Statement(c.DisplayPrefix + "Fill_Screen(0)"));
    }
    lines.emplace_back();
  }
  // Comes before the drawing statements, because those read the Width and Height fields of the
  // screen's record at run time.
  lines.push_back(t.Statement("InitializeObjects()"));
  // The program draws its start screen; a design without one starts with
  // its first screen (the user is told), never with none.
  auto draw = [&](const TatDiagram* s) {
    lines.push_back(t.Statement("display_width" + t.Assign + s->Name + ".Width"));
    lines.push_back(t.Statement("display_height" + t.Assign + s->Name + ".Height"));
    // A program with static screens selects the screen by number; otherwise DrawScreen is handed
    // the address of the screen's record.
    if (g.HasStaticScreens())
      lines.push_back(t.Statement("DrawScreen(" + N(g.ScreenID(s)) + ")"));
    else
      lines.push_back(t.Statement("DrawScreen(" + t.Address + s->Name + ")"));
  };
  // The loop does not stop at the first match, so with two screens marked as start screen both are
  // drawn in turn and the later one stays visible. Null entries are skipped.
  bool drawn = false;
  if (g.Screens() != nullptr)
    for (const TatDiagram* s : *g.Screens())
      if (s != nullptr && ScreenIsStartScreen(s)) {
        draw(s);
        drawn = true;
      }
  if (!drawn && g.Screens() != nullptr && !g.Screens()->empty() && g.Screens()->front() != nullptr) {
    const TatDiagram* first = g.Screens()->front();
    draw(first);
    g.Context().Dialogs().ShowMessage("No screen is marked as the start screen. The program starts with the first screen, " +
                                      first->Name + ". Set StartScreen of the screen to show first.");
  }
  // Pascal and BASIC also need "end." to close the module, so nothing may be written to the same
  // module after Start_TP. C ends with the routine's brace alone.
  switch (language) {
    case olC:
      lines.emplace_back("}");
      break;
    case olPascal:
      lines.insert(lines.end(), {"  end;", "", "end."});
      break;
    default:
      lines.insert(lines.end(), {"end sub", "", "end."});
      break;
  }
}

}  // namespace qb::generators
