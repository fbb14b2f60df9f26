/*
 * Holds the designer's fixed text tables (enumerator names, reserved words, generator constants
 * and choice lists) with the small functions that search and split them. The tables are constexpr
 * arrays private to this file, reached from outside through EnumNames, the TStringTable constants
 * and McuDeviceFlagsTemplate. A position in a table is what the lookups return, so reordering or
 * inserting entries changes their results. EnumIndex also serves MakeIdentifier, which tests a
 * name against both reserved lists before turning it into an identifier. The device templates are
 * not stored as text but built from compact rows on first use and then kept.
 */
#include "designer/core/pnra_constants.h"

#include <array>

#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::designer {

// Turns one list item into its quoted spelling plus a comma. The comma after the last item is
// allowed in a braced initializer, so the lists need no special final entry.
#define QB_DESIGNER_ENUM_NAME(name) #name,
// Builds the name table of enum E from its LIST, in list order, and specializes EnumNames to
// return it. The unnamed namespace is closed before the specialization because a specialization
// has to be declared in a namespace enclosing its template. The span stays valid for the whole
// run, as the array has static storage.
#define QB_DESIGNER_DEFINE_NAMES(E, LIST)                               \
  namespace {                                                           \
  constexpr std::string_view k##E##Names[] = {LIST(QB_DESIGNER_ENUM_NAME)}; \
  }                                                                     \
  template <>                                                           \
  std::span<const std::string_view> EnumNames<E>() {                    \
    return k##E##Names;                                                 \
  }
// E is pasted between "k" and "Names", so this line creates kTCompatibleControllerNames, the
// spelling the size checks below rely on.
QB_DESIGNER_DEFINE_NAMES(TCompatibleController, QB_DESIGNER_COMPATIBLE_CONTROLLER)
QB_DESIGNER_DEFINE_NAMES(TArhitecture, QB_DESIGNER_ARHITECTURE)
QB_DESIGNER_DEFINE_NAMES(TEditorType, QB_DESIGNER_EDITOR_TYPE)
QB_DESIGNER_DEFINE_NAMES(TFT800_RGB_VALUE, QB_DESIGNER_RGB_VALUE)
QB_DESIGNER_DEFINE_NAMES(TFT800_RGB_ORDER, QB_DESIGNER_RGB_ORDER)
QB_DESIGNER_DEFINE_NAMES(TFT800_BIT_ORDER, QB_DESIGNER_BIT_ORDER)
QB_DESIGNER_DEFINE_NAMES(TObjTypes, QB_DESIGNER_OBJ_TYPES)
QB_DESIGNER_DEFINE_NAMES(TObjectProperty, QB_DESIGNER_OBJECT_PROPERTY)
#undef QB_DESIGNER_DEFINE_NAMES
#undef QB_DESIGNER_ENUM_NAME

static_assert(std::size(kTCompatibleControllerNames) == 26);
// The sizes are pinned so that an entry added to or dropped from a list stops the build here.
// Change the number together with whatever depends on positions in that list.
static_assert(std::size(kTArhitectureNames) == 10);
static_assert(std::size(kTEditorTypeNames) == 9);
static_assert(std::size(kTObjTypesNames) == 45);
static_assert(std::size(kTObjectPropertyNames) == 115);

// Scans from the front and returns the position of the first entry that platform::AnsiSameText
// accepts. A miss gives nullopt and not -1, so position 0 is a real hit: test the optional itself,
// not the number in it.
std::optional<int> EnumIndex(std::span<const std::string_view> names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (platform::AnsiSameText(names[i], name)) return static_cast<int>(i);
  // Also reached at once for an empty table.
  return std::nullopt;
}

namespace {

// Names MakeIdentifier must not hand out unchanged, whatever the target language: "TBox" becomes
// "_TBox". The order does not matter to that test, which asks just whether a name is present.
constexpr std::string_view kCommonReservedNames[] = {
    "absolute", "volatile", "while", "xdata", "ydata", "Start_TP", "Check_TP", "Xcoord", "Ycoord",
    "Calibrate", "TButton", "TCButton", "TButton_Round", "TCButton_Round", "TLabel", "TCLabel", "TImage",
    "TCImage", "TCircle", "TCCircle", "TCircleButton", "TCCircleButton", "TBox", "TCBox", "TBox_Round",
    "TCBox_Round", "TLine", "TCLine", "TCheckBox", "TRadioButton", "TProgressBar", "TScreen", "TPointer"};
static_assert(std::size(kCommonReservedNames) == 33);

// The second list MakeIdentifier consults. Entries are in lower case, and matching goes through
// EnumIndex, not through a plain string comparison.
constexpr std::string_view kReservedWordsBasic[] = {
    "and", "array", "as", "asm", "at", "bdata", "begin", "bit", "boolean", "byref", "byte", "call", "case",
    "cbool", "cbyte", "cdbl", "char", "cint", "clng", "code", "compact", "const", "csng", "cstr", "data",
    "dim", "div", "dma", "do", "double", "each", "else", "end", "erase", "exit", "external", "far", "for",
    "forward", "function", "get", "gosub", "goto", "idata", "if", "ilevel", "implements", "integer", "io",
    "is", "iv", "let", "long", "loop", "mod", "module", "near", "next", "not", "nothing", "object", "on",
    "option", "or", "org", "pdata", "private", "procedure", "program", "property", "public", "raise",
    "redim", "register", "rem", "resume", "return", "rx", "sbit", "select", "set", "sfr", "short", "single",
    "small", "static", "step", "stop", "string", "structure", "sub", "then", "to", "until", "variant",
    "wend", "with", "write", "xor"};
static_assert(std::size(kReservedWordsBasic) == 99);

// Tables of the generic generator's constant names.
constexpr std::string_view kTivaPallete[] = {
    "_RASTER_FMT_ACTIVE_24BPP_PACKED", "_RASTER_FMT_ACTIVE_24BPP_UNPACKED",
    "_RASTER_FMT_ACTIVE_PALETTIZED_16BIT", "_RASTER_FMT_ACTIVE_PALETTIZED_12BIT"};
// These generator tables hold complete constant names, so the spelling, including the leading
// underscore and the case of units such as "uS" and "us", is part of the data and must not be
// tidied.
constexpr std::string_view kTivaDataLoading[] = {"_RASTER_LOAD_DATA_ONLY", "_RASTER_LOAD_PALETTE_ONLY"};
constexpr std::string_view kTivaTimingSync[] = {"_RASTER_TIMING_SYNCS_OPPOSITE_PIXCLK",
                                                "_RASTER_TIMING_SYNCS_ON_FALLING_PIXCLK",
                                                "_RASTER_TIMING_SYNCS_ON_RISING_PIXCLK"};
constexpr std::string_view kTivaOeActive[] = {"_RASTER_TIMING_ACTIVE_HIGH_OE", "_RASTER_TIMING_ACTIVE_LOW_OE"};
constexpr std::string_view kTivaPxlClockActive[] = {"_RASTER_TIMING_ACTIVE_HIGH_PIXCLK",
                                                    "_RASTER_TIMING_ACTIVE_LOW_PIXCLK"};
constexpr std::string_view kTivaHsyncActive[] = {"_RASTER_TIMING_ACTIVE_HIGH_HSYNC",
                                                 "_RASTER_TIMING_ACTIVE_LOW_HSYNC"};
constexpr std::string_view kTivaVsyncActive[] = {"_RASTER_TIMING_ACTIVE_HIGH_VSYNC",
                                                 "_RASTER_TIMING_ACTIVE_LOW_VSYNC"};
constexpr std::string_view kTivaDmaPriority[] = {
    "_TFT_INTERN_DMA_PRIORITY_0", "_TFT_INTERN_DMA_PRIORITY_1", "_TFT_INTERN_DMA_PRIORITY_2",
    "_TFT_INTERN_DMA_PRIORITY_3", "_TFT_INTERN_DMA_PRIORITY_4", "_TFT_INTERN_DMA_PRIORITY_5",
    "_TFT_INTERN_DMA_PRIORITY_6", "_TFT_INTERN_DMA_PRIORITY_7"};
// Sizes double from one entry to the next: position n names 8 << n words, so position 0 is 8 and
// position 6 is 512.
constexpr std::string_view kTivaDmaFifoSize[] = {
    "_TFT_INTERN_DMA_FIFORDY_8_WORDS",   "_TFT_INTERN_DMA_FIFORDY_16_WORDS",
    "_TFT_INTERN_DMA_FIFORDY_32_WORDS",  "_TFT_INTERN_DMA_FIFORDY_64_WORDS",
    "_TFT_INTERN_DMA_FIFORDY_128_WORDS", "_TFT_INTERN_DMA_FIFORDY_256_WORDS",
    "_TFT_INTERN_DMA_FIFORDY_512_WORDS"};
// Position n names a burst of 1 << n, from 1 at position 0 to 16 at position 4.
constexpr std::string_view kTivaDmaBurstSize[] = {"_TFT_INTERN_DMA_BURST_1", "_TFT_INTERN_DMA_BURST_2",
                                                  "_TFT_INTERN_DMA_BURST_4", "_TFT_INTERN_DMA_BURST_8",
                                                  "_TFT_INTERN_DMA_BURST_16"};
// The byte orders follow no numeric sequence, so a position can be turned into a name just by
// looking it up here.
constexpr std::string_view kTivaDmaByteOrder[] = {
    "_TFT_INTERN_DMA_BYTE_ORDER_0123", "_TFT_INTERN_DMA_BYTE_ORDER_1023", "_TFT_INTERN_DMA_BYTE_ORDER_3210",
    "_TFT_INTERN_DMA_BYTE_ORDER_2301"};
constexpr std::string_view kTscResCfr0[] = {"_TSC2006_CFR0_RM_10_BIT", "_TSC2006_CFR0_RM_12_BIT"};
// Same two resolutions in the same order as kTscResCfr0, but under the CB1 prefix. Keeping both
// tables in step lets one position pick the matching pair of names.
constexpr std::string_view kTscResCb1[] = {"_TSC2006_CB1_RES_10_BIT", "_TSC2006_CB1_RES_12_BIT"};
constexpr std::string_view kTscClock[] = {"_TSC2006_CFR0_CLK_1MHz", "_TSC2006_CFR0_CLK_2MHz",
                                          "_TSC2006_CFR0_CLK_4MHz"};
constexpr std::string_view kTscPrecharge[] = {
    "_TSC2006_CFR0_PRE_20us",   "_TSC2006_CFR0_PRE_84us",   "_TSC2006_CFR0_PRE_276us",
    "_TSC2006_CFR0_PRE_340us",  "_TSC2006_CFR0_PRE_1044us", "_TSC2006_CFR0_PRE_1108us",
    "_TSC2006_CFR0_PRE_1300us", "_TSC2006_CFR0_PRE_1364us"};
constexpr std::string_view kTscStabilization[] = {
    "_TSC2006_CFR0_PVS_0uS", "_TSC2006_CFR0_PVS_100uS", "_TSC2006_CFR0_PVS_500uS", "_TSC2006_CFR0_PVS_1mS",
    "_TSC2006_CFR0_PVS_5mS", "_TSC2006_CFR0_PVS_10mS",  "_TSC2006_CFR0_PVS_50mS",  "_TSC2006_CFR0_PVS_100mS"};
constexpr std::string_view kTscSense[] = {
    "_TSC2006_CFR0_SNS_32us",   "_TSC2006_CFR0_SNS_96us",   "_TSC2006_CFR0_SNS_544us",
    "_TSC2006_CFR0_SNS_608us",  "_TSC2006_CFR0_SNS_2080us", "_TSC2006_CFR0_SNS_2144us",
    "_TSC2006_CFR0_SNS_2592us", "_TSC2006_CFR0_SNS_2656us"};
// On comes first here: position 0 is LSM_ON and position 1 is LSM_OFF, the reverse of a usual
// false/true index.
constexpr std::string_view kTscLsm[] = {"_TSC2006_CFR0_LSM_ON", "_TSC2006_CFR0_LSM_OFF"};
constexpr std::string_view kStmVoltRef[] = {"STMPE610_ADC_CTRL1_INT_REFERENCE",
                                            "STMPE610_ADC_CTRL1_EXT_REFERENCE"};
constexpr std::string_view kStmResolution[] = {"STMPE610_ADC_CTRL1_ADC_10BIT", "STMPE610_ADC_CTRL1_ADC_12BIT"};
// The sample times are unevenly spaced (36, 44, 56, 64, 80, 96, 124), so there is no formula from
// position to value.
constexpr std::string_view kStmSampleTime[] = {
    "STMPE610_ADC_CTRL1_SAMPLETIME_36", "STMPE610_ADC_CTRL1_SAMPLETIME_44", "STMPE610_ADC_CTRL1_SAMPLETIME_56",
    "STMPE610_ADC_CTRL1_SAMPLETIME_64", "STMPE610_ADC_CTRL1_SAMPLETIME_80", "STMPE610_ADC_CTRL1_SAMPLETIME_96",
    "STMPE610_ADC_CTRL1_SAMPLETIME_124"};
// Position n names 1 << n samples: 1, 2, 4 and 8.
constexpr std::string_view kStmAverage[] = {"STMPE610_TSC_CFG_AVE_CTRL_1S", "STMPE610_TSC_CFG_AVE_CTRL_2S",
                                            "STMPE610_TSC_CFG_AVE_CTRL_4S", "STMPE610_TSC_CFG_AVE_CTRL_8S"};
constexpr std::string_view kStmClock[] = {"STMPE610_ADC_CTRL2_1625_kHZ", "STMPE610_ADC_CTRL2_3250_kHZ",
                                          "STMPE610_ADC_CTRL2_6500_kHZ"};
constexpr std::string_view kStmDetectDelay[] = {
    "STMPE610_TSC_CFG_TOUCH_DET_DELAY_10uS",  "STMPE610_TSC_CFG_TOUCH_DET_DELAY_50uS",
    "STMPE610_TSC_CFG_TOUCH_DET_DELAY_100uS", "STMPE610_TSC_CFG_TOUCH_DET_DELAY_500uS",
    "STMPE610_TSC_CFG_TOUCH_DET_DELAY_1mS",   "STMPE610_TSC_CFG_TOUCH_DET_DELAY_5mS",
    "STMPE610_TSC_CFG_TOUCH_DET_DELAY_10mS",  "STMPE610_TSC_CFG_TOUCH_DET_DELAY_50mS"};
constexpr std::string_view kStmSettling[] = {
    "STMPE610_TSC_CFG_TOUCH_SETTLING_10uS", "STMPE610_TSC_CFG_TOUCH_SETTLING_100uS",
    "STMPE610_TSC_CFG_TOUCH_SETTLING_500uS", "STMPE610_TSC_CFG_TOUCH_SETTLING_1mS",
    "STMPE610_TSC_CFG_TOUCH_SETTLING_5mS",  "STMPE610_TSC_CFG_TOUCH_SETTLING_10mS",
    "STMPE610_TSC_CFG_TOUCH_SETTLING_50mS", "STMPE610_TSC_CFG_TOUCH_SETTLING_100mS"};
// The steps double from 4 up to 64 and then go to 92 and 127, so the last two positions break the
// pattern.
constexpr std::string_view kStmTracking[] = {
    "STMPE610_TSC_CTRL_TRACK0",  "STMPE610_TSC_CTRL_TRACK4",  "STMPE610_TSC_CTRL_TRACK8",
    "STMPE610_TSC_CTRL_TRACK16", "STMPE610_TSC_CTRL_TRACK32", "STMPE610_TSC_CTRL_TRACK64",
    "STMPE610_TSC_CTRL_TRACK92", "STMPE610_TSC_CTRL_TRACK127"};
constexpr std::string_view kStmIDrive[] = {"STMPE610_TSC_I_DRIVE_20mA", "STMPE610_TSC_I_DRIVE_50mA"};
constexpr std::string_view kStmIntPolarity[] = {"STMPE610_INT_POLARITY_ACTIVE_HIGH",
                                                "STMPE610_INT_POLARITY_ACTIVE_LOW"};
constexpr std::string_view kStmIntType[] = {"STMPE610_INT_TYPE_EDGE", "STMPE610_INT_TYPE_LEVEL"};
constexpr std::string_view kStmIntEnable[] = {"STMPE610_IE_TOUCH_DET",  "STMPE610_IE_FIFO_TH",
                                              "STMPE610_IE_FIFO_0FLOW", "STMPE610_IE_FIFO_FULL",
                                              "STMPE610_IE_FIFO_EMPTY", "STMPE610_IE_ADC",
                                              "STMPE610_IE_GPIO"};

// Choice lists.
constexpr std::string_view kFontSizesNouveau[] = {"10", "12"};
constexpr std::string_view kFontSizesRoboto[] = {"8", "10", "12", "14", "18", "24"};
// Sizes are kept as text, in ascending numeric order. Sorting them as strings would put "10"
// before "8".
constexpr std::string_view kFontSizesOther[] = {"8",  "10", "12", "14", "16", "18",  "20",  "22", "24",
                                                "26", "28", "32", "64", "72", "85", "100", "120"};
constexpr std::string_view kGradientChoices[] = {"grNone",      "grTopBottom", "grBottomTop",  "grLeftRight",
                                                 "grRightLeft", "grLeftTop",   "grRightBottom"};
// Lacks grNone and the two corner directions of kGradientChoices, so positions are not
// interchangeable: grTopBottom is 0 here and 1 there.
constexpr std::string_view kGradientOther[] = {"grTopBottom", "grBottomTop", "grLeftRight", "grRightLeft"};
constexpr std::string_view kRomFontNames[] = {"Nouveau IBM", "Roboto", "Helvetica"};
constexpr std::string_view kSoundActions[] = {"None", "Play", "Stop"};
// The numbered runs are contiguous: SHORT_PIPS_1 is at position 9, so SHORT_PIPS_n is at n + 8,
// and DTMF_0 is at 27, so digit d is at 27 + d. An entry inserted earlier would shift both.
constexpr std::string_view kSounds[] = {
    "SILENCE",        "SQUARE_WAVE",    "SINE_WAVE",      "SAWTOOTH_WAVE",  "TRIANGLE_WAVE",  "BEEPING",
    "ALARM",          "WARBLE",         "CAROUSEL",       "SHORT_PIPS_1",   "SHORT_PIPS_2",   "SHORT_PIPS_3",
    "SHORT_PIPS_4",   "SHORT_PIPS_5",   "SHORT_PIPS_6",   "SHORT_PIPS_7",   "SHORT_PIPS_8",   "SHORT_PIPS_9",
    "SHORT_PIPS_10",  "SHORT_PIPS_11",  "SHORT_PIPS_12",  "SHORT_PIPS_13",  "SHORT_PIPS_14",  "SHORT_PIPS_15",
    "SHORT_PIPS_16",  "DTMF_#",         "DTMF_*",         "DTMF_0",         "DTMF_1",         "DTMF_2",
    "DTMF_3",         "DTMF_4",         "DTMF_5",         "DTMF_6",         "DTMF_7",         "DTMF_8",
    "DTMF_9",         "HARP",           "XYLOPHONE",      "TUBA",           "GLOCKENSPIEL",   "ORGAN",
    "TRUMPET",        "CLICK"};
static_assert(std::size(kSounds) == 44);
// One entry per semitone from A0 to C8, written with sharps and no flats. The octave number
// changes at C, not at A, and going up an octave adds 12 to the position: C1 is at 3 and C4 at 39.
constexpr std::string_view kPitches[] = {
    "A0",  "A#0", "B0",  "C1",  "C#1", "D1",  "D#1", "E1",  "F1",  "F#1", "G1",  "G#1", "A1",  "A#1", "B1",
    "C2",  "C#2", "D2",  "D#2", "E2",  "F2",  "F#2", "G2",  "G#2", "A2",  "A#2", "B2",  "C3",  "C#3", "D3",
    "D#3", "E3",  "F3",  "F#3", "G3",  "G#3", "A3",  "A#3", "B3",  "C4",  "C#4", "D4",  "D#4", "E4",  "F4",
    "F#4", "G4",  "G#4", "A4",  "A#4", "B4",  "C5",  "C#5", "D5",  "D#5", "E5",  "F5",  "F#5", "G5",  "G#5",
    "A5",  "A#5", "B5",  "C6",  "C#6", "D6",  "D#6", "E6",  "F6",  "F#6", "G6",  "G#6", "A6",  "A#6", "B6",
    "C7",  "C#7", "D7",  "D#7", "E7",  "F7",  "F#7", "G7",  "G#7", "A7",  "A#7", "B7",  "C8"};
static_assert(std::size(kPitches) == 88);
// Entries of the form "choice=value" are taken apart by SplitChoice; ChoiceIndex matches the part
// before the sign. Here the value is the choice with a leading underscore.
constexpr std::string_view kTextAlign[] = {"taLeft=_taLeft", "taCenter=_taCenter", "taRight=_taRight"};
// Without taCenter, taRight moves to position 1, while it is 2 in kTextAlign. An index is
// meaningful just with the table it came from.
constexpr std::string_view kTextAlignCheckRadio[] = {"taLeft=_taLeft", "taRight=_taRight"};
constexpr std::string_view kTextAlignVertical[] = {"tavTop=_tavTop", "tavMiddle=_tavMiddle",
                                                   "tavBottom=_tavBottom"};
constexpr std::string_view kTextAlignEve[] = {"taNone=_taNone", "taCenter=_taCenter", "taCenterX=_taCenterX",
                                              "taCenterY=_taCenterY", "taRightX=_taRightX"};
constexpr std::string_view kFontTypes[] = {"SystemFont", "WindowsFont"};
constexpr std::string_view kGridStyles[] = {"gsDots", "gsLines", "gsRuler"};
constexpr std::string_view kOrientations[] = {"dpoPortrait", "dpoLandscape"};
// The value behind the sign is a number as text and equals the entry's position. The choice itself
// contains spaces, which SplitChoice leaves alone.
constexpr std::string_view kColorFormats[] = {"L1 2 Colors=0", "L8 255 Colors=1"};
constexpr std::string_view kTouchOther[] = {"Default", "STMPE610"};
constexpr std::string_view kTouchFT8xx[] = {"FT80x", "FT81x"};
// Plain entries without "=", so SplitChoice returns the whole name with an empty second part.
constexpr std::string_view kSpecialBoards[] = {
    "quormedia_for_XMEGA",
    "quormedia_for_XMEGA_9A",
    "quormedia_for_Stellaris_M3",
    "quormedia_for_Stellaris_M3_9A",
    "quormedia_for_XMEGA_hw_rev_1.11",
    "quormedia_for_XMEGA_hw_rev_1.11_9A",
    "quormedia_for_ATmega",
    "Vondle_Tavik_v7_for_Stellaris_ARM",
    "Vondle_Tavik_v7_for_Stellaris_ARM_9A",
    "Vondle_Tavik_v7_for_STM32_ARM",
    "Vondle_Tavik_v7_for_STM32_ARM_9A",
    "quormedia_for_STM32_M3",
    "quormedia_for_STM32_M3_9A",
    "quormedia_for_STM32_M4",
    "quormedia_for_STM32_M4_9A",
    "Vondle_Tavik_v7_for_TIVA",
    "quormedia_for_TIVA",
    "Pellam_v7"};
static_assert(std::size(kSpecialBoards) == 18);

}  // namespace

// A const at namespace scope has internal linkage unless an earlier declaration says extern, so
// the header's declarations must be seen before these definitions. The arrays behind them are
// constexpr and thus ready before any run-time initialization starts.
const TStringTable CommonReservedNames = kCommonReservedNames;
const TStringTable ReservedWordsBasic = kReservedWordsBasic;

const TStringTable TivaPalleteNames = kTivaPallete, TivaDataLoadingNames = kTivaDataLoading,
                   TivaTimingSyncNames = kTivaTimingSync, TivaOeActiveNames = kTivaOeActive,
                   TivaPxlClockActiveNames = kTivaPxlClockActive, TivaHsyncActiveNames = kTivaHsyncActive,
                   TivaVsyncActiveNames = kTivaVsyncActive, TivaDmaPriorityNames = kTivaDmaPriority,
                   TivaDmaFifoSizeNames = kTivaDmaFifoSize, TivaDmaBurstSizeNames = kTivaDmaBurstSize,
                   TivaDmaByteOrderNames = kTivaDmaByteOrder;
// The k tables use shorter names than the public constants, so check the pairing when adding one:
// a swapped pair of tables would still compile, since they share one element type.
const TStringTable Tsc2006AdcResolutionCfr0Names = kTscResCfr0, Tsc2006AdcResolutionCb1Names = kTscResCb1,
                   Tsc2006AdcConversionClockNames = kTscClock, Tsc2006PrechargeTimeNames = kTscPrecharge,
                   Tsc2006StabilizationTimeNames = kTscStabilization, Tsc2006SenseTimeNames = kTscSense,
                   Tsc2006LongerSamplingModeNames = kTscLsm;
const TStringTable Stmpe610AdcVoltRefNames = kStmVoltRef, Stmpe610AdcResolutionNames = kStmResolution,
                   Stmpe610AdcSampleTimeNames = kStmSampleTime, Stmpe610AverageSampleCtrlNames = kStmAverage,
                   Stmpe610AdcClockNames = kStmClock, Stmpe610TouchDetectDelayNames = kStmDetectDelay,
                   Stmpe610SettlingTimeNames = kStmSettling, Stmpe610TrackingIndexNames = kStmTracking,
                   Stmpe610IDriveNames = kStmIDrive, Stmpe610InterruptPolarityNames = kStmIntPolarity,
                   Stmpe610InterruptTypeNames = kStmIntType, Stmpe610InterruptEnableNames = kStmIntEnable;
// Three size lists for the ROM fonts and the rest. Their positions differ: "12" is at 1 in the
// first and at 2 in the other two.
const TStringTable FontSizesNouveauIBM = kFontSizesNouveau, FontSizesRobotoHelvetica = kFontSizesRoboto,
                   FontSizesOther = kFontSizesOther;
const TStringTable GradientChoices = kGradientChoices, GradientDirectionsOther = kGradientOther;
const TStringTable RomFontNames = kRomFontNames;
const TStringTable SoundActions = kSoundActions;
const TStringTable Ft8xxSounds = kSounds;
const TStringTable Pitches = kPitches;
const TStringTable TextAlignments = kTextAlign, TextAlignmentsCheckRadio = kTextAlignCheckRadio,
                   TextAlignmentsVertical = kTextAlignVertical, TextAlignmentsEve = kTextAlignEve;
const TStringTable FontTypes = kFontTypes, GridStyles = kGridStyles, ScreenOrientations = kOrientations,
                   SketchColorFormats = kColorFormats;
// Two separate lists, not one split in half: both start at position 0.
const TStringTable TouchControllersOther = kTouchOther, TouchControllersFT8xx = kTouchFT8xx;
const TStringTable SpecialBoardNames = kSpecialBoards;

// ---- MCU configuration templates -------------------------------------------

namespace {

// One row of the template table, holding just what differs between templates; MakeTemplate
// supplies the surrounding text.
struct TTemplateShape {
  // Written as is into DEVICE_NAME, with no XML escaping, so it must not contain characters such
  // as "<" or "&".
  std::string_view Device;
  // Sets both the COUNT element and the number of VALUEn blocks, which keeps the two in agreement.
  int Words;                                // configuration words (COUNT)
  // Unused slots are empty views, which MakeTemplate skips. A template with a third element needs
  // a larger array.
  std::array<std::string_view, 2> Extras;   // further elements behind DEVICE
};

// Device names, word counts and extra elements in table order. Each
// template has 9 fixed lines, 3 per word and 1 per extra element.
constexpr TTemplateShape kTemplateShapes[] = {
    {"P18F87J50", 6, {}},
    {"P24FJ256GB110", 3, {}},
    {"P33FJ128GP710", 8, {}},
    {"P32MX460F512L", 4, {}},
    {"P32MX460F512L", 4, {}},
    {"P32MX460F512L", 4, {}},
    {"P32MX795F512L", 4, {}},
    {"P32MX795F512L", 4, {}},
    {"P32MX795F512L", 4, {}},
    {"P33FJ256GP710A", 8, {}},
    {"LM3S9B95", 2, {}},
    {"STM32F407VG", 5, {"STACK_ALLOCATION", "DATA_TYPE_SIZE"}},
    {"STM32F415RG", 5, {"STACK_ALLOCATION", "DATA_TYPE_SIZE"}},
    {"STM32F207VG", 5, {}},
    {"STM32F107VC", 3, {}},
    {"P33EP512MU810", 7, {}},
    {"P24EP512GU810", 7, {}},
    {"P18F87K22", 13, {}},
    {"LM4F232H5QD", 2, {"DATA_TYPE_SIZE"}},
    {"TM4C123GH6PGE_CFG", 2, {"DATA_TYPE_SIZE"}},
    {"TM4C1233H6PM", 2, {"DATA_TYPE_SIZE"}},
    {"STM32F407ZG", 5, {"STACK_ALLOCATION", "DATA_TYPE_SIZE"}},
    {"TM4C129XNCZAD", 4, {"DATA_TYPE_SIZE"}},
    {"TM4C123GH6PZ", 2, {"DATA_TYPE_SIZE"}},
};
// Device names repeat (P32MX460F512L and P32MX795F512L have three rows each), so a row is
// identified by its position and not by its name.
static_assert(std::size(kTemplateShapes) == 24);

// Expands a row into the lines of its XML text, in document order. For STM32F407VG with 5 words
// and 2 extras that is 9 + 15 + 2 = 26 lines; for P18F87K22 with 13 words and none it is 9 + 39 =
// 48.
TMcuDeviceFlagsTemplate MakeTemplate(const TTemplateShape& shape) {
  TMcuDeviceFlagsTemplate t{shape.Device, {}};
  auto& l = t.Lines;
  l.push_back("<?xml version=\"1.0\"?>");
  l.push_back("<MCU_DEVICE_FLAGS>");
  l.push_back("  <DEVICE>");
  // The view is converted to std::string first because operator+ does not join a literal with a
  // string_view.
  l.push_back("    <DEVICE_NAME>" + std::string(shape.Device) + "</DEVICE_NAME>");
  l.push_back("    <VALUE>");
  l.push_back("      <COUNT>" + platform::IntToStr(shape.Words) + "</COUNT>");
  // Words are numbered from 0, so the last tag is one below COUNT: 6 words give VALUE0 to VALUE5.
  for (int i = 0; i < shape.Words; ++i) {
    const std::string tag = "VALUE" + platform::IntToStr(i);
    l.push_back("      <" + tag + ">");
    // The number before the colon advances by 2 per word and is written in hexadecimal with 6
    // digits: word 3 gives $000006:$FFFF. The part after the colon is the same for every word.
    l.push_back("        <VAL>$" + platform::IntToHex(static_cast<int32_t>(i * 2), 6) + ":$FFFF</VAL>");
    l.push_back("      </" + tag + ">");
  }
  l.push_back("    </VALUE>");
  l.push_back("  </DEVICE>");
  // Extras follow the closed DEVICE element as its siblings, in row order and with the value 0.
  // Without the empty check, an unused slot would produce a nameless tag and break the XML.
  for (const auto extra : shape.Extras)
    if (!extra.empty()) l.push_back("  <" + std::string(extra) + ">0</" + std::string(extra) + ">");
  l.push_back("</MCU_DEVICE_FLAGS>");
  return t;
}

}  // namespace

// Returns the templates in the order of kTemplateShapes. The reference stays valid until the
// program's static objects are destroyed, so callers need no copy.
const std::vector<TMcuDeviceFlagsTemplate>& McuDeviceFlagsTemplate() {
  // A function-local static is built on the first call, and the language makes concurrent first
  // calls wait for it. Later calls skip the lambda and reuse the same vector.
  static const std::vector<TMcuDeviceFlagsTemplate> templates = [] {
    std::vector<TMcuDeviceFlagsTemplate> all;
    for (const auto& shape : kTemplateShapes) all.push_back(MakeTemplate(shape));
    return all;
  }();
  return templates;
}

// ---- choice lists and identifiers --------------------------------------------

std::pair<std::string, std::string> SplitChoice(std::string_view entry) {
  // Splits at the first "=", so further signs stay in the second part: "taLeft=_taLeft" has it at
  // 6 and gives "taLeft" and "_taLeft".
  const size_t eq = entry.find('=');
  // An entry without the sign is all choice. The empty second part looks the same as that of an
  // entry ending in "=", so callers cannot tell these two apart.
  if (eq == std::string_view::npos) return {std::string(entry), std::string()};
  return {std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1))};
}

// Compares text with the part before "=", exactly and with case, unlike EnumIndex. In the colour
// format table "L8 255 Colors" gives 1, but the full entry "L8 255 Colors=1" gives -1.
int ChoiceIndex(TStringTable table, std::string_view text) {
  for (size_t i = 0; i < table.size(); ++i)
    if (SplitChoice(table[i]).first == text) return static_cast<int>(i);
  // A miss is -1 here, not nullopt, so check for it before using the result as an index.
  return -1;
}

// Works in three steps: prefix a reserved name, filter the characters, then repair an empty result
// or a leading digit. "Box 1" gives "Box_1", "while" gives "_while" and "1st" gives "_1st".
// Different names can give the same identifier ("a b" and "a_b"), so uniqueness is up to the
// caller.
void MakeIdentifier(std::string_view name, std::string& identifier) {
  // The copy lets name be a view of identifier itself: clearing the output below would otherwise
  // destroy the input.
  std::string source(name);
  // The whole name is tested before any character is dropped.
  if (EnumIndex(ReservedWordsBasic, source) || EnumIndex(CommonReservedNames, source)) source.insert(0, "_");
  identifier.clear();
  for (const char c : source) {
    // Explicit ASCII ranges keep the result independent of the locale, and avoid the undefined
    // behaviour of isalpha on negative char values. Bytes of accented or other non-ASCII letters
    // fail both tests and are dropped.
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    // A space is the one character that is replaced; others outside the set, tabs and hyphens
    // included, vanish, so "a-b" becomes "ab".
    if (c == ' ')
      identifier += '_';
    else if (letter || digit || c == '_')
      identifier += c;
  }
  // Tested before identifier[0] is looked at. An empty name, or one such as "!?" with nothing
  // left, ends up as "_".
  if (identifier.empty())
    identifier = "_";
  else if (identifier[0] >= '0' && identifier[0] <= '9')
    identifier.insert(0, "_");
}

// Convenience form that returns the result of the two-argument overload in a fresh string.
std::string MakeIdentifier(std::string_view name) {
  std::string identifier;
  MakeIdentifier(name, identifier);
  return identifier;
}

}  // namespace qb::designer
