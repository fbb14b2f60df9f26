// The designer's shared vocabulary: the enumerations whose value names
// appear in files, generated code and the property inspector, and the
// read-only string tables (identifier escaping, MCU configuration
// templates, the generators' constant names, choice lists, board names).
//
// Every enumeration comes from one list (an X-macro) that gives both the
// C++ values and their names; EnumName and EnumValue turn one into the
// other, EnumValue without regard to case.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb::designer {

#define QB_DESIGNER_COMPATIBLE_CONTROLLER(X)                                                            \
  X(_ctNone) X(_ctHX8347_D) X(_ctHX8347_D_16bit) X(_ctILI9340) X(_ctILI9340_8bit) X(_ctILI9341_16bit)  \
  X(_ctILI9341_8bit) X(_ctILI9342) X(_ctILI9481) X(_ctILI9481_8bit) X(_ctHX8352A) X(_ctSSD1963)         \
  X(_ctR61526) X(_ctST7715R) X(_ctHX8347G) X(_ctHX8347G_16bit) X(_ctSSD1963_8bit) X(_ctFT800)           \
  X(_ctFT801) X(_ctFT810) X(_ctFT811) X(_ctFT812) X(_ctFT813) X(_ctTIVA) X(_ctST7789V_8bit)             \
  X(_ctST7789V_16bit)

#define QB_DESIGNER_ARHITECTURE(X) \
  X(_arUnknown) X(_arPIC) X(_arDsPIC) X(_arAVR) X(_ar8051) X(_arPIC32) X(_arARM) X(_arARM_ST) X(_arFT90x) X(_arPNRA)

#define QB_DESIGNER_EDITOR_TYPE(X) \
  X(_etAny) X(_etMain) X(_etDriver) X(_etEvents) X(_etObjects) X(_etResources) X(_etResourceHeader) X(_etPNRA) X(_etTypes)

#define QB_DESIGNER_RGB_VALUE(X) X(_rv0) X(_rv1) X(_rv2) X(_rv3) X(_rv4) X(_rv5) X(_rv6)
#define QB_DESIGNER_RGB_ORDER(X) X(_roRGB) X(_roBGR) X(_roGBR) X(_roGRB) X(_roBRG) X(_roRBG)
#define QB_DESIGNER_BIT_ORDER(X) X(_boNORMAL) X(_boREVERSE)

#define QB_DESIGNER_OBJ_TYPES(X)                                                                          \
  X(_otUnknown) X(_otButton) X(_otStaticButton) X(_otButton_Round) X(_otStaticButton_Round) X(_otLabel)  \
  X(_otStaticLabel) X(_otImage) X(_otStaticImage) X(_otCircle) X(_otStaticCircle) X(_otCircleButton)     \
  X(_otStaticCircleButton) X(_otBox) X(_otStaticBox) X(_otBox_Round) X(_otStaticBox_Round) X(_otLine)    \
  X(_otStaticLine) X(_otPolygon) X(_otStaticPolygon) X(_otCheckBox) X(_otRadioButton) X(_otProgressBar)  \
  X(_otAudio) X(_otEveClock) X(_otEveGauge) X(_otEveDial) X(_otEveKeys) X(_otStaticEveKeys)              \
  X(_otEveProgressBar) X(_otEveScrollBar) X(_otEveToggle) X(_otEveSlider) X(_otEveSpinner)               \
  X(_otEveScreenSaver) X(_otEveSketch) X(_otEveButton) X(_otStaticEveButton) X(_otEveGradient)           \
  X(_otStaticEveGradient) X(_otEveText) X(_otStaticEveText) X(_otEveNumber) X(_otStaticEveNumber)

#define QB_DESIGNER_OBJECT_PROPERTY(X)                                                                      \
  X(_opName) X(_opLeft) X(_opTop) X(_opRadius) X(_opWidth) X(_opHeight) X(_opCornerRadius) X(_opCaption)   \
  X(_opAutoSize) X(_opState) X(_opStateOffCaption) X(_opStateOnCaption) X(_opValue) X(_opNumberValue)     \
  X(_opSigned) X(_opLength) X(_opTextAlign) X(_opTextAlignEve) X(_opTextAlignCheckRadio)                   \
  X(_opTextAlignVertical) X(_opVerticalText) X(_opMaxLength) X(_opFont) X(_opFontType) X(_opFontName)      \
  X(_opFontSize) X(_opFontColor) X(_opFontStartChar) X(_opFontEndChar) X(_opFontStyle) X(_opPenWidth)      \
  X(_opPenColor) X(_opVisible) X(_opActive) X(_opOpacity) X(_opRotationAngle) X(_opScaleX) X(_opScaleY)    \
  X(_opRotationCenterLeft) X(_opRotationCenterTop) X(_opBlendColor) X(_opTransparent) X(_opGradient)       \
  X(_opGradientEnabled) X(_opColor) X(_opColorTo) X(_opGradientDirection) X(_opGradientStartColor)         \
  X(_opGradientEndColor) X(_opPressColorEnabled) X(_opPressColor) X(_opPressColorTo) X(_opBackColor)       \
  X(_opThumbColor) X(_opOnUp) X(_opOnDown) X(_opOnClick) X(_opOnPress) X(_opFirstLeft) X(_opFirstTop)      \
  X(_opSecondLeft) X(_opSecondTop) X(_opPicturePath) X(_opPictureName) X(_opPictureRatio) X(_opStatic)     \
  X(_opChecked) X(_opPosition) X(_opOrientation) X(_opMinPos) X(_opMaxPos) X(_opSmooth)                    \
  X(_opShowPercent) X(_opShowPosition) X(_opRounded) X(_opBufferSize) X(_opSpinnerStyle)                   \
  X(_opSpinnerScale) X(_opHour) X(_opMinute) X(_opSecond) X(_opMajor) X(_opMinor) X(_opRange) X(_opSize)   \
  X(_opHourMinuteVisible) X(_opSecondVisible) X(_opTicksVisible) X(_opNoPTR) X(_opFlat) X(_opNoBG)         \
  X(_opTag) X(_opEnabled) X(_opDrawColor) X(_opColorFormat) X(_opClear) X(_opRight) X(_opBottom)           \
  X(_opSoundUp) X(_opSoundDown) X(_opSoundClick) X(_opSoundPress) X(_opVolumeUp) X(_opVolumeDown)          \
  X(_opVolumeClick) X(_opVolumePress) X(_opPitchUp) X(_opPitchDown) X(_opPitchClick) X(_opPitchPress)      \
  X(_opToneUp) X(_opToneDown) X(_opToneClick) X(_opTonePress) X(_opOnTagChange)

#define QB_DESIGNER_ENUM_MEMBER(name) name,
enum TCompatibleController : uint8_t { QB_DESIGNER_COMPATIBLE_CONTROLLER(QB_DESIGNER_ENUM_MEMBER) };
enum TArhitecture : uint8_t { QB_DESIGNER_ARHITECTURE(QB_DESIGNER_ENUM_MEMBER) };
enum TEditorType : uint8_t { QB_DESIGNER_EDITOR_TYPE(QB_DESIGNER_ENUM_MEMBER) };
enum TFT800_RGB_VALUE : uint8_t { QB_DESIGNER_RGB_VALUE(QB_DESIGNER_ENUM_MEMBER) };
enum TFT800_RGB_ORDER : uint8_t { QB_DESIGNER_RGB_ORDER(QB_DESIGNER_ENUM_MEMBER) };
enum TFT800_BIT_ORDER : uint8_t { QB_DESIGNER_BIT_ORDER(QB_DESIGNER_ENUM_MEMBER) };
enum TObjTypes : uint8_t { QB_DESIGNER_OBJ_TYPES(QB_DESIGNER_ENUM_MEMBER) };
enum TObjectProperty : uint8_t { QB_DESIGNER_OBJECT_PROPERTY(QB_DESIGNER_ENUM_MEMBER) };
#undef QB_DESIGNER_ENUM_MEMBER

// The properties a widget shows in the inspector: bit n stands for value n.
using TObjectPropertySet = std::bitset<115>;

// The value names of an enumeration, in value order.
template <class E>
std::span<const std::string_view> EnumNames();

#define QB_DESIGNER_DECLARE_NAMES(E) \
  template <>                        \
  std::span<const std::string_view> EnumNames<E>();
QB_DESIGNER_DECLARE_NAMES(TCompatibleController)
QB_DESIGNER_DECLARE_NAMES(TArhitecture)
QB_DESIGNER_DECLARE_NAMES(TEditorType)
QB_DESIGNER_DECLARE_NAMES(TFT800_RGB_VALUE)
QB_DESIGNER_DECLARE_NAMES(TFT800_RGB_ORDER)
QB_DESIGNER_DECLARE_NAMES(TFT800_BIT_ORDER)
QB_DESIGNER_DECLARE_NAMES(TObjTypes)
QB_DESIGNER_DECLARE_NAMES(TObjectProperty)
#undef QB_DESIGNER_DECLARE_NAMES

// The name of a value; empty for a value the enumeration does not hold.
template <class E>
std::string_view EnumName(E value) {
  const auto names = EnumNames<E>();
  const auto index = static_cast<size_t>(value);
  return index < names.size() ? names[index] : std::string_view();
}

// The value of a name compared without regard to case; nullopt for a name
// the enumeration does not hold.
std::optional<int> EnumIndex(std::span<const std::string_view> names, std::string_view name);
template <class E>
std::optional<E> EnumValue(std::string_view name) {
  const auto index = EnumIndex(EnumNames<E>(), name);
  if (!index) return std::nullopt;
  return static_cast<E>(*index);
}

// ---- constant string tables -------------------------------------------------

using TStringTable = std::span<const std::string_view>;

// Identifier escaping.
extern const TStringTable CommonReservedNames;  // 33
extern const TStringTable ReservedWordsBasic;   // 99

// One MCU configuration-flag template: the lines of a small XML text.
struct TMcuDeviceFlagsTemplate {
  std::string_view DeviceName;
  std::vector<std::string> Lines;
};
// The 24 templates in table order. Their addresses and values are
// placeholders: AVR devices never use them.
const std::vector<TMcuDeviceFlagsTemplate>& McuDeviceFlagsTemplate();

// Constant names the generic screen code generator emits for record values.
extern const TStringTable TivaPalleteNames, TivaDataLoadingNames, TivaTimingSyncNames, TivaOeActiveNames,
    TivaPxlClockActiveNames, TivaHsyncActiveNames, TivaVsyncActiveNames, TivaDmaPriorityNames,
    TivaDmaFifoSizeNames, TivaDmaBurstSizeNames, TivaDmaByteOrderNames;
extern const TStringTable Tsc2006AdcResolutionCfr0Names, Tsc2006AdcResolutionCb1Names,
    Tsc2006AdcConversionClockNames, Tsc2006PrechargeTimeNames, Tsc2006StabilizationTimeNames,
    Tsc2006SenseTimeNames, Tsc2006LongerSamplingModeNames;
extern const TStringTable Stmpe610AdcVoltRefNames, Stmpe610AdcResolutionNames, Stmpe610AdcSampleTimeNames,
    Stmpe610AverageSampleCtrlNames, Stmpe610AdcClockNames, Stmpe610TouchDetectDelayNames,
    Stmpe610SettlingTimeNames, Stmpe610TrackingIndexNames, Stmpe610IDriveNames,
    Stmpe610InterruptPolarityNames, Stmpe610InterruptTypeNames, Stmpe610InterruptEnableNames;

// Choice lists of the inspector and the workspace.
extern const TStringTable FontSizesNouveauIBM, FontSizesRobotoHelvetica, FontSizesOther;
extern const TStringTable GradientChoices, GradientDirectionsOther;
extern const TStringTable RomFontNames;
extern const TStringTable SoundActions;
extern const TStringTable Ft8xxSounds;  // 44
extern const TStringTable Pitches;      // 88
extern const TStringTable TextAlignments, TextAlignmentsCheckRadio, TextAlignmentsVertical,
    TextAlignmentsEve;
extern const TStringTable FontTypes, GridStyles, ScreenOrientations, SketchColorFormats;

// Touch controller choices of the project options.
extern const TStringTable TouchControllersOther, TouchControllersFT8xx;

// Board names the generic screen code generator treats specially (18).
extern const TStringTable SpecialBoardNames;

// Turns an entry "text=name" of a choice list into its two parts; an entry
// without "=" is its own text and has no name.
std::pair<std::string, std::string> SplitChoice(std::string_view entry);
// The position of the entry whose text part is `text` (compared exactly), or
// -1. For the sketch colour formats the position is also the value.
int ChoiceIndex(TStringTable table, std::string_view text);

// The name made safe as an identifier of the generated BASIC code: a
// reserved word or reserved name (any case) gets a leading "_"; only blanks
// (as "_"), ASCII letters, digits and "_" are kept; an empty result is "_"
// and one starting with a digit gets a leading "_".
void MakeIdentifier(std::string_view name, std::string& identifier);
std::string MakeIdentifier(std::string_view name);

}  // namespace qb::designer
