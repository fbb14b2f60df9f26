// The chip's configuration records (display timing, touch, GPIO, backlight
// PWM, interrupt, sound and audio) written from the board's FT8xx records,
// their external declarations for the driver's ".inc", and the start-up
// routine InitPNRAStack that configures the chip and shows the start
// screen.
#include <cstdio>

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/gen_utils.h"
#include "platform/text.h"

namespace qb::generators::ft8xx {

using S = std::string;
using qb::designer::TBoard;

namespace {

// The mask keeps the low 16 bits, so the result always has exactly four digits and fits the buffer
// with its terminator. For example 438 gives "0x01B6", while a value above 0xFFFF loses its upper
// bits without notice.
S Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return "0x" + S(text);
}

// One field: the value and its comma padded to 16 characters, then the
// comment.
S RecordLine(const S& value, const S& comment) { return "  " + PadRight(value + ",", 16) + " ' " + comment; }

// The record's head, "(", its fields, the last field's comma taken out,
// ")" and (but after the last record) an empty line.
void AddRecord(TStringList& l, const S& head, const std::vector<std::pair<S, S>>& fields, bool last = false) {
  // The fields are written with no names of their own; in the generated module a name stands only
  // in the comment after the value. The order of the list is therefore what ties each value to its
  // field.
  l.insert(l.end(), {head, "("});
  for (const auto& [value, comment] : fields) l.push_back(RecordLine(value, comment));
  // The value stands at the front of the line, so the first comma found is the separator after it,
  // and a comma inside the comment text, as in the PWM duty line, stays. Putting a space there
  // instead of erasing it keeps the comments in their column. With an empty field list the last
  // line is "(", which has no comma, and nothing changes.
  S& close = l.back();
  if (const size_t at = close.find(','); at != S::npos) close[at] = ' ';
  l.push_back(")");
  if (!last) l.emplace_back();
}

// These two controllers part from the rest in three places: 8-bit instead of 16-bit GPIO values, a
// PLL constant instead of a frequency for the core clock, and a calibration call without a
// position.
bool IsFt80x(int controller) {
  return controller == qb::designer::_ctFT800 || controller == qb::designer::_ctFT801;
}

}  // namespace

// The touch record, its external declaration and the start-up call that uses it all hang on this
// answer together with TouchEnabled. A controller added here gets all three, and it no longer gets
// the Touch_Mode call that the other controllers use.
bool TCodeGeneratorFT800_Basic::ResistiveTouchChip() {
  const TBoard* board = TGenerationContext::Board();
  const int c = board != nullptr ? int(board->GetControllerType()) : 0;
  return c == qb::designer::_ctFT800 || c == qb::designer::_ctFT810 || c == qb::designer::_ctFT812;
}

bool TCodeGeneratorFT800_Basic::TouchEnabled() {
  const auto* project = TGenerationContext::Project();
  return project != nullptr && project->TouchPanelEnabled;
}

// True means that the touch matrix comes from the configuration record. False, also when there is
// no board, means that InitPNRAStack asks the user to calibrate, provided touch is enabled.
bool TCodeGeneratorFT800_Basic::PresetCalibration() {
  const TBoard* board = TGenerationContext::Board();
  return board != nullptr && board->GetCalibrationPreset();
}

// The bit order is added in the lowest place and the colour order sits above it. Orders 0 and 1
// become 0 and 2, but from 2 on the codes jump by four: 2 gives 8, 3 gives 10. So colour order 3
// with bit order 1 gives (3 + 2) * 2 + 1 = 11, written as 0x000B.
S TCodeGeneratorFT800_Basic::SwizzleValue(int rgbOrder, int bitOrder) {
  const int order = rgbOrder <= 1 ? rgbOrder * 2 : (rgbOrder + 2) * 2;
  return Hex4(unsigned(order + bitOrder));
}

// Each colour takes three bits, red highest, so each argument must lie in 0 to 7; a larger one
// would spill into its neighbour. For 6, 6, 6 the sum is 384 + 48 + 6 = 438, written as 0x01B6.
S TCodeGeneratorFT800_Basic::OutBitsValue(int red, int green, int blue) {
  return Hex4(unsigned(red * 64 + green * 8 + blue));
}

// Only the exact text "0" means not rotated. Other text, "180" or an empty string included, gives
// "1".
S TCodeGeneratorFT800_Basic::RotateValue(const S& rotate) { return rotate != "0" ? "1" : "0"; }

void TCodeGeneratorFT800_Basic::AddConfigurationRecords(TStringList& l) {
  const TBoard* board = TGenerationContext::Board();
  // This default object stands in when there is no board or the board has no display parameters,
  // so the records are written in either case. It must stay in scope as long as d is used, because
  // d may point to it.
  const qb::designer::TTFTParameters_FT800 none(nullptr, "");
  const auto* d = board != nullptr && board->GetFT800Parameters() != nullptr ? board->GetFT800Parameters() : &none;
  const S& c = FTChipName;
  const S head = "const PNRA_" + c + "_CONFIG_";
  l.push_back("' Default configuration parameters");
  // The order of these entries must match the field order of the chip library's Display structure.
  // Moving or dropping one shifts the values after it into the wrong fields, and the comments
  // would hide the mistake.
  AddRecord(l, head + "DISPLAY as T" + c + "Display =",
            {{d->CLOCK_FREQUENCY, "Frequency          = main clock frequency"},
             {d->GetRenderCode(), "OutRenderMode      = 0 normal, 1 write, 2 read"},
             {d->SCANLINE, "RenderReadScanLine = scanline for read render mode"},
             {"0", "RenderWriteTrigger = trigger for write render mode (read only)"},
             {d->HCYCLE, "hCycle             = number if horizontal cycles for display"},
             {d->HOFFSET, "hOffset            = horizontal offset from starting signal"},
             {std::to_string(board != nullptr ? board->GetDisplayWidth() : 0), "hSize              = width resolution"},
             {d->HSYNCH0, "hSync0             = hsync falls"},
             {d->HSYNCH1, "hSync1             = hsync rise"},
             {d->VCYCLE, "vCycle             = number of vertical cycles for display"},
             {d->VOFFSET, "vOffset            = vertical offset from start signal"},
             {std::to_string(board != nullptr ? board->GetDisplayHeight() : 0), "vSize              = height resolution"},
             {d->VSYNCH0, "vSync0             = vsync falls"},
             {d->VSYNCH1, "vSync1             = vsync rise"},
             {RotateValue(d->ROTATE), "Rotate             = rotate display"},
             {OutBitsValue(d->OUT_BITS_RED, d->OUT_BITS_GREEN, d->OUT_BITS_BLUE),
              "OutBits            = output bits resolution"},
             {"0", "OutDither          = output number of bits"},
             {SwizzleValue(d->RGB_ORDER, d->BIT_ORDER), "OutSwizzle         = output swizzle"},
             {d->GetClockSpreadCode(), "OutCSpread         = output clock spread enable"},
             {d->GetClockPolarityCode(), "PClockPolarity     = clock polarity: 0 - rising edge, 1 - falling edge"},
             {d->CLOCK_PRESCALER,
              "PClock             = clock prescaler of " + c + ": - 0 means disable and >0 means 48MHz/pclock"}});
  const qb::designer::TTP_FT800_Configure noTouch(nullptr, "");
  const auto* t = board != nullptr && board->GetTPFT800Config() != nullptr ? board->GetTPFT800Config() : &noTouch;
  // This condition must stay equal to the one in AddConfigurationDeclarations and to the one that
  // guards the Touch setup in AddInitPNRAStack. Otherwise the module would declare or use a record
  // that is not defined.
  if (TouchEnabled() && ResistiveTouchChip())
    AddRecord(l, head + "TOUCH as T" + c + "Touch =",
              {{t->GetTouchModeCode(),
                "TouchMode        = touch screen mode (2 bits): 0 - off, 1 - oneshot, 2 - frame, 3 - continuous"},
               {t->GetTouchAdcModeCode(),
                "TouchADCMode     = touch screen adc mode (1 bit): 0 - singleended, 1 - differential"},
               {t->TouchCharge, "TouchCharge      = Touchscreen charge time, units of 6 clocks"},
               {t->TouchSettle, "TouchSettle      = touch screen settle time - 4 bits"},
               {t->TouchOversample, "TouchOversample  = touch screen oversample - 4 bits"},
               {t->TouchThreshold, "TouchRZThreshold = Touchscreen resistance threshold"}});
  // The matrix does not depend on the kind of touch chip, so a controller that gets no Touch
  // record above can still get this one.
  if (TouchEnabled() && PresetCalibration()) {
    std::vector<std::pair<S, S>> fields;
    for (int i = 0; i < 6; ++i) {
      // The coefficients are labelled by position, index 0 as A up to index 5 as F, so
      // Transform[2] is written as TransformC.
      const S letter(1, char('A' + i));
      fields.emplace_back(t->Transform[size_t(i)],
                          "Transform" + letter + " = touch matrix transformation coefficient " + letter);
    }
    AddRecord(l, head + "TOUCHTRANSFORM as T" + c + "TouchTransform =", fields);
  }
  const qb::designer::TBoard* b = board;
  // Without a board this is false, and the 16-bit GPIO values are written.
  const bool ft80x = b != nullptr && IsFt80x(int(b->GetControllerType()));
  if (ft80x)
    AddRecord(l, head + "GPIO as T" + c + "GPIO =",
              {{"0xFC", "GPIODIR = GPIO direction: 1 - output, 0 - input (8bit wide)"},
               {"0xFF", "GPIO    = GPIO data latch"}});
  else
    AddRecord(l, head + "GPIO as T" + c + "GPIO =",
              {{"0xFFF0", "GPIODIR = GPIO direction: 1 - output, 0 - input (16bit wide)"},
               {"0xFFFF", "GPIO    = GPIO data latch"}});
  AddRecord(l, head + "PWM as T" + c + "PWM =",
            {{d->BACKLIGHT_FREQUENCY, "Freq = PWM frequency - 14 bits"},
             {d->BACKLIGHT_INTENSITY, "Duty = PWM duty cycle, 0 to 128 is the range"}});
  AddRecord(l, head + "INTERRUPT as T" + c + "Interrupt =",
            {{"0", "Flags  = interrupt flags (read only)"},
             {"0", "Enable = global interrupt enable: 1 - enabled, 0 - disabled"},
             {"255", "Mask   = interrupt mask value (individual interrupt enable): 1 - masked/disabled, 0 - enabled"}});
  // The sound and audio records are the same for each board and chip; nothing from the project
  // enters them.
  AddRecord(l, head + "SOUND as T" + c + "Sound =", {{"0", "Volume"}, {"0", "Effect"}, {"0", "Pitch"}, {"0", "Play"}});
  AddRecord(l, head + "AUDIO as T" + c + "Audio = ",
            {{"0", "Volume"},
             {"0", "StartAddress"},
             {"0", "Length"},
             {"0", "ReadPtr"},
             {"8000", "Frequency"},
             {"0", "Format_"},
             {"0", "Loop = audio playback mode"},
             {"0", "Play"}},
            true);
  l.push_back("' ~Default configuration parameters");
}

// Each declaration here needs a record of the same name from AddConfigurationRecords. The order
// differs between the two, which does no harm because the names alone connect them.
void TCodeGeneratorFT800_Basic::AddConfigurationDeclarations(TStringList& l) {
  const S& c = FTChipName;
  l.push_back("' Default configuration parameters");
  for (const char* record : {"PWM", "GPIO", "SOUND", "AUDIO", "DISPLAY", "INTERRUPT"}) {
    // For chip FT810 the entry "DISPLAY" becomes "Display", and the line declares
    // PNRA_FT810_CONFIG_DISPLAY as TFT810Display. The record name itself stays in capitals.
    S type = record;
    // The record type names: PWM and GPIO as they stand, the others with
    // only their first letter in capitals.
    if (type != "PWM" && type != "GPIO") type = type.substr(0, 1) + platform::LowerCase(type.substr(1));
    l.push_back("const  PNRA_" + c + "_CONFIG_" + record + " as T" + c + type + " external");
  }
  // These two records are declared under the same conditions under which they are written, so the
  // include never names a missing one.
  if (TouchEnabled() && ResistiveTouchChip())
    l.push_back("const PNRA_" + c + "_CONFIG_TOUCH as T" + c + "Touch external");
  if (TouchEnabled() && PresetCalibration())
    l.push_back("const  PNRA_" + c + "_CONFIG_TOUCHTRANSFORM as T" + c + "TouchTransform external");
}

// The first marked screen in list order wins and further marked ones are ignored. A null result
// covers both a missing list and a list with no marked screen; the caller chooses the fallback.
TatDiagram* TCodeGeneratorFT800_Basic::StartScreen() const {
  const TScreenList* screens = Screens();
  if (screens == nullptr) return nullptr;
  for (TatDiagram* s : *screens)
    if (s != nullptr && ScreenIsStartScreen(s)) return s;
  return nullptr;
}

// Accepts true and false in either case, or a decimal whole number with an optional sign, where
// nonzero means true: "-1" and "007" are true, "+0" is false. The result says whether the text
// could be read, and value is left as it was when it could not.
bool TCodeGeneratorFT800_Basic::ParseTruth(const S& text, bool& value) {
  const S t = platform::Trim(text);
  // The comma operator stores the truth value first and then returns true for success. The line
  // for "false" therefore also returns true.
  if (platform::AnsiSameText(t, "true")) return value = true, true;
  if (platform::AnsiSameText(t, "false")) return value = false, true;
  if (t.empty()) return false;
  size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
  // A sign with no digits after it is not a number.
  if (i == t.size()) return false;
  bool nonZero = false;
  // The digits are only looked at, not converted, so a number of great length cannot overflow.
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    nonZero = nonZero || t[i] != '0';
  }
  value = nonZero;
  return true;
}

// Returns false without adding a line to the list, either because board or project is missing or
// because the shared SPI setting cannot be read. The checks that can fail must therefore stay
// ahead of the first insert. The generated procedure then runs in a fixed order: MCU and SPI,
// objects, controller core, clock, modules, touch, external data, first screen.
bool TCodeGeneratorFT800_Basic::AddInitPNRAStack(TStringList& l) {
  const TBoard* board = TGenerationContext::Board();
  const auto* project = TGenerationContext::Project();
  if (board == nullptr || project == nullptr) return false;
  const S& c = FTChipName;
  const S x = "  ";
  const auto* d = board->GetFT800Parameters();
  // A copy, so that a board without display parameters simply gives an empty list to the lookups
  // below.
  const TStringList pins = d != nullptr ? d->Pins : TStringList();
  const bool touch = TouchEnabled(), resistive = ResistiveTouchChip(), preset = PresetCalibration();
  const bool wide = Is32BitArchitecture();
  const int controller = int(board->GetControllerType());

  // The start screen: the first marked one, else the first screen (and
  // the user is told).
  TatDiagram* start = StartScreen();
  if (start == nullptr && Screens() != nullptr && !Screens()->empty()) {
    start = Screens()->front();
    FContext.Dialogs().ShowError(
        "Code generation",
        "No screen is marked as the start screen. The program starts with the first screen, " +
            (start != nullptr ? start->Name : S()) + ".",
        "Set StartScreen of the screen to show first and generate the code again.");
  }
  const S N = start != nullptr ? start->Name : S();

  bool shared = false;
  // External data is used only when the project keeps binary resources and the board supplies code
  // to read them. Only then is SHARED_SPI_LINES needed, so other projects may leave it out.
  const bool extData = project->UseBinaryResources() && !board->ExtMem.ReadCode.empty();
  if (extData) {
    const S text = qb::designer::ValueOfName(pins, "SHARED_SPI_LINES");
    if (!ParseTruth(text, shared)) {
      FContext.Dialogs().ShowError(
          "Some of the board fields are not declared",
          "SHARED_SPI_LINES value '" + text +
              "' is neither true nor false, so the driver cannot tell whether the display and the external memory "
              "share the SPI lines. No driver module was generated.",
          "Goto Edit Project -> PNRA Settings to correct this.");
      return false;
    }
  }

  l.insert(l.end(), {"", "sub procedure InitPNRAStack()"});
  auto typedefLine = [&](const S& text) { l.push_back(x + "typedef T" + c + text); };
  typedefLine("PWMPtr            as ^T" + c + "PWM");
  typedefLine("GPIOPtr           as ^T" + c + "GPIO");
  typedefLine("AudioPtr          as ^T" + c + "Audio");
  typedefLine("SoundPtr          as ^T" + c + "Sound");
  // These pointer types serve the casts in setConfig, so the touch ones follow the same conditions
  // as the touch calls further down.
  if (touch && resistive) typedefLine("TouchPtr          as ^T" + c + "Touch");
  typedefLine("DisplayPtr        as ^T" + c + "Display");
  typedefLine("InterruptPtr      as ^T" + c + "Interrupt");
  if (touch && preset) typedefLine("TouchTransformPtr as ^T" + c + "TouchTransform");
  // The one buffer has the size of the Display record, yet on targets that are not 32-bit each
  // configuration record is copied through it. A record that grows larger than Display would write
  // past its end.
  l.insert(l.end(), {"", "dim   cfgBuff as byte[sizeof(T" + c + "Display)]",
                     "const calText = \"Touch blinking point on the screen!\"", ""});

  // SPI and MCU.
  const S n = qb::designer::ValueOfName(pins, "SPI_NO");
  // Tells whether the board's own MCU code already starts the SPI unit. With SPI_NO 1 the text
  // sought is "SPI1_INIT", compared in capitals, and it may stand anywhere in a line, even in a
  // comment.
  bool found = false;
  if (!board->McuInit.empty()) {
    const S wanted = platform::UpperCase("SPI" + n + "_Init");
    for (const S& line : board->McuInit)
      if (platform::UpperCase(line).find(wanted) != S::npos) found = true;
    l.insert(l.end(), {x + "Init_MCU()", ""});
  }
  if (project->UseBinaryResources() && !board->ExtMem.InitialisationCode.empty())
    l.insert(l.end(), {x + "Init_Ext_Mem()", ""});
  // If the board code has no such call, the routine starts the SPI unit itself. If it has one,
  // only the active read and write routines are chosen, and on FT90x not even that.
  if (!found)
    l.push_back(x + "SPI" + n + "_Init()");
  else if (board->Architecture != qb::designer::_arFT90x)
    l.push_back(x + "SPI_Set_Active(@SPI" + n + "_Read, @SPI" + n + "_Write)");

  l.insert(l.end(), {"", x + "' Init all dynamic objects", x + "InitObjects()", "",
                     x + "' Init " + c + " controller core and library stack", x + c + "_Init()", ""});

  // Clock.
  l.push_back(x + c + "_Core_ClockSource(_" + c + "_CLK_SOURCE_" + qb::designer::ValueOfName(pins, "OSCILLATOR") + ")");
  // Newer controllers take the frequency straight from the Display record. FT800 and FT801 need a
  // named PLL constant, built from the first two digits: "36000000" gives 36MHz. A frequency
  // outside the three listed adds no PLL line.
  if (!IsFt80x(controller)) {
    l.push_back(x + c + "_Core_SetFrequency(PNRA_" + c + "_CONFIG_DISPLAY.Frequency)");
  } else {
    const S f = d != nullptr ? d->CLOCK_FREQUENCY : S();
    if (f == "48000000" || f == "36000000" || f == "24000000")
      l.push_back(x + c + "_Core_ClockPLL(_" + c + "_CLK_PLL_" + f.substr(0, 2) + "MHz)");
  }

  // Modules.
  auto setConfig = [&](const S& module, const S& record) {
    // A 32-bit target passes the address of the constant itself. Others first assign the record to
    // the shared buffer and pass the buffer, so each SetConfig must follow its own copy at once,
    // before the next record overwrites it.
    if (wide) {
      l.push_back(x + c + "_" + module + "_SetConfig(@PNRA_" + c + "_CONFIG_" + record + ")");
    } else {
      l.push_back(x + "T" + c + module + "Ptr(@cfgBuff)^ = PNRA_" + c + "_CONFIG_" + record);
      l.push_back(x + c + "_" + module + "_SetConfig(T" + c + module + "Ptr(@cfgBuff))");
    }
  };
  l.insert(l.end(), {"", x + "' Internal modules setup"});
  bool first = true;
  for (const auto& [module, record] : {std::pair<const char*, const char*>{"Display", "DISPLAY"},
                                       {"Audio", "AUDIO"},
                                       {"Sound", "SOUND"},
                                       {"Interrupt", "INTERRUPT"},
                                       {"PWM", "PWM"},
                                       {"GPIO", "GPIO"}}) {
    if (!first) l.emplace_back();
    first = false;
    setConfig(module, record);
  }

  // Touch.
  if (touch) {
    l.emplace_back();
    if (!resistive) {
      // The setting may carry a remark in brackets, which is cut off because the rest becomes part
      // of a constant's name. The default "COMPATIBILITY(SINGLE-TOUCH)" thus ends as
      // TOUCH_OP_MODE_COMPATIBILITY.
      S mode = board->GetTPFT800Config() != nullptr ? board->GetTPFT800Config()->TouchOperationMode : S();
      if (mode.empty()) mode = "COMPATIBILITY(SINGLE-TOUCH)";
      if (const size_t at = mode.find('('); at != S::npos) mode.resize(at);
      const S smpl = board->GetTPFT800Config() != nullptr ? board->GetTPFT800Config()->TouchModeCapacitive : S();
      l.push_back(x + c + "_Touch_Mode(_" + c + "_TOUCH_SMPL_MODE_" + smpl + ", _" + c + "_TOUCH_OP_MODE_" + mode + ")");
    } else {
      setConfig("Touch", "TOUCH");
    }
    if (preset) {
      l.emplace_back();
      setConfig("TouchTransform", "TOUCHTRANSFORM");
    }
  }

  // Calibration.
  if (touch && !preset) {
    l.emplace_back();
    if (IsFt80x(controller))
      l.push_back(x + c + "_Touch_Calibrate(_" + c + "_FONT_ROBOTO_SIZE_10, @calText)");
    else if (StartScreenIsPortrait())
      l.push_back(x + c + "_Touch_Calibrate(_" + c + "_FONT_ROBOTO_SIZE_8, @calText, " + N + ".Width/2, " + N +
                  ".Height/4)");
    else
      l.push_back(x + c + "_Touch_Calibrate(_" + c + "_FONT_ROBOTO_SIZE_10, @calText, " + N + ".Width/2, " + N +
                  ".Height/2)");
  }

  l.emplace_back();
  // When the SPI lines are shared, the library is told so before the routine that reads the
  // external memory is registered. Both come before DrawScreen, which may need that data.
  if (extData) {
    l.push_back(x + "' External memory setup");
    if (shared) l.push_back(x + c + "_SPI_SharedWithExtMem()");
    l.push_back(x + c + "_Register_GetExtData(@PNRA_GetExtData)");
    l.emplace_back();
  }
  l.insert(l.end(), {x + "' Init globals", x + "memset(@TouchS, 0, sizeof(TTouchStat))"});
  // Projects with static screens keep the current screen as an ID and a RAM record, the others as
  // a pointer. The DrawScreen call below follows the same choice, passing the ID constant or the
  // screen's address.
  if (HasStaticScreens())
    l.insert(l.end(), {x + "memset(@CurrentOvScreen, 0, sizeof(TOvScreen))", x + "CurrentScreenID = 0xFFFF"});
  else
    l.push_back(x + "CurrentScreen = 0");
  l.emplace_back();
  l.push_back(x + "' Draw start screen");
  l.push_back(HasStaticScreens() ? x + "DrawScreen(" + N + "ScreenID)" : x + "DrawScreen(@" + N + ")");
  l.push_back("end sub");
  return true;
}

}  // namespace qb::generators::ft8xx
