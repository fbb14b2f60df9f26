/*
 * Keeps the tables of current and older screen blocks and fills two program-wide registries from
 * them: the block registry, which is the palette, and the class registry, through which classes
 * are created by name. The three Register functions differ in the rows they go through and the
 * widget registry they pass on, and each replaces the palette left by an earlier call. All of them
 * end in RegisterRow, which needs the widget classes registered beforehand.
 */
#include "designer/widgets/screen_blocks.h"

#include "designer/diagram/persistent.h"
#include "designer/widgets/widget_classes.h"

namespace qb::widgets {

using namespace qb::diagram;

// The order of the rows is the order in which a cleared palette is filled. The last value marks
// the 15 rows offered for FT8xx controllers only; the other 12 are offered for every controller.
const std::vector<TScreenBlockRow>& CurrentScreenBlockRows() {
  static const std::vector<TScreenBlockRow> rows = {
      {"TDgrEveClock", "EveClock", "EVE", true},
      {"TDgrEveGauge", "EveGauge", "EVE", true},
      {"TDgrEveDial", "EveDial", "EVE", true},
      {"TDgrEveButton", "EveButton", "EVE", true},
      {"TDgrEveKeys", "EveKeys", "EVE", true},
      {"TDgrEveText", "EveText", "EVE", true},
      {"TDgrEveNumber", "EveNumber", "EVE", true},
      {"TDgrEveToggle", "EveToggle", "EVE", true},
      {"TDgrEveSlider", "EveSlider", "EVE", true},
      {"TDgrEveScrollBar", "EveScrollBar", "EVE", true},
      {"TDgrEveProgressBar", "EveProgressBar", "EVE", true},
      {"TDgrEveGradient", "EveGradient", "EVE", true},
      {"TDgrEveSketch", "EveSketch", "EVE", true},
      {"TDgrEveSpinner", "EveSpinner", "EVE", true},
      {"TDgrEveScreenSaver", "EveScreenSaver", "EVE", true},
      {"TDgrBox", "Box", "Basic", false},
      {"TDgrBoxRound", "Rounded Box", "Basic", false},
      {"TDgrCircle", "Circle", "Basic", false},
      {"TDgrLine", "Line", "Basic", false},
      {"TDgrLabel", "Label", "Common", false},
      {"TDgrButton", "Button", "Common", false},
      {"TDgrButtonRound", "Rounded Button", "Common", false},
      {"TDgrCircleButton", "Circle Button", "Common", false},
      {"TDgrImage", "Image", "Common", false},
      {"TDgrCheckBox", "CheckBox", "Common", false},
      {"TDgrRadioButton", "Radio Button", "Common", false},
      {"TDgrProgressBar", "ProgressBar", "Common", false},
  };
  return rows;
}

// The last value is false throughout, and RegisterLegacyScreenBlocks does not look at it: older
// screens are read whatever the controller.
const std::vector<TScreenBlockRow>& LegacyScreenBlockRows() {
  static const std::vector<TScreenBlockRow> rows = {
      {"TDgrEveClockOld", "EveClockOld", "EVE", false},
      {"TDgrEveGaugeOld", "EveGaugeOld", "EVE", false},
      {"TDgrEveDialOld", "EveDialOld", "EVE", false},
      {"TDgrEveButtonOld", "EveButtonOld", "EVE", false},
      {"TDgrEveKeysOld", "EveKeysOld", "EVE", false},
      {"TDgrEveTextOld", "EveTextOld", "EVE", false},
      {"TDgrEveNumberOld", "EveNumberOld", "EVE", false},
      {"TDgrEveToggleOld", "EveToggleOld", "EVE", false},
      {"TDgrEveSliderOld", "EveSliderOld", "EVE", false},
      {"TDgrEveScrollBarOld", "EveScrollBarOld", "EVE", false},
      {"TDgrEveProgressBarOld", "EveProgressBarOld", "EVE", false},
      {"TDgrEveGradientOld", "EveGradientOld", "EVE", false},
      {"TDgrEveSketchOld", "EveSketchOld", "EVE", false},
      {"TDgrEveSpinnerOld", "EveSpinnerOld", "EVE", false},
      {"TDgrEveScreenSaverOld", "EveScreenSaverOld", "EVE", false},
      {"TDgrBoxOld", "BoxOld", "Basic", false},
      {"TDgrBoxRoundOld", "Rounded BoxOld", "Basic", false},
      {"TDgrCircleOld", "CircleOld", "Basic", false},
      {"TDgrLineOld", "Line", "Basic", false},  // the older line kept the caption "Line"
      {"TDgrLabelOld", "LabelOld", "Common", false},
      {"TDgrButtonOld", "ButtonOld", "Common", false},
      {"TDgrButtonRoundOld", "Rounded ButtonOld", "Common", false},
      {"TDgrCircleButtonOld", "Circle ButtonOld", "Common", false},
      {"TDgrImageOld", "ImageOld", "Common", false},
      {"TDgrCheckBoxOld", "CheckBoxOld", "Common", false},
      {"TDgrRadioButtonOld", "Radio ButtonOld", "Common", false},
      {"TDgrProgressBarOld", "ProgressBarOld", "Common", false},
  };
  return rows;
}

// Both ends belong to the range: 17 and 22 give true, 16 and 23 give false.
bool IsFT8xxControllerType(uint8_t controllerType) { return controllerType >= 17 && controllerType <= 22; }

namespace {

// Registers a row: the palette entry of that identifier is reused (its
// place kept) or appended; the class becomes readable unless a class of
// that name is readable already.
void RegisterRow(const TScreenBlockRow& row, TClassRegistry& classes) {
  const std::string name = row.ClassName;
  if (!classes.Find(name)) return;  // not built
  TBlockRegistration entry{name, name, row.Caption, row.Category};
  TBlockRegistry& palette = BlockRegistry();
  if (palette.FindId(name) != nullptr) {
    // Works on a copy because Clear empties the registry before the items go back in. With entries
    // A, B and C and a new B, the result is A, the new B and C.
    std::vector<TBlockRegistration> items = palette.Items();
    palette.Clear();
    for (auto& item : items) palette.Register(item.Id == name ? entry : std::move(item));
  } else {
    palette.Register(std::move(entry));
  }
  // The stored function outlives this call, so it holds its own copy of the name; the widget
  // registry is held by reference and has to live as long as the function does.
  if (!ClassRegistry().Find(name))
    ClassRegistry().Register(name, [&classes, name] { return classes.Create(name); });
}

// Empties the palette before it is filled again: the widget classes
// registered, the block registry cleared and the current rows' classes
// unregistered.
void ClearPalette() {
  RegisterWidgetClasses();
  BlockRegistry().Clear();
  // Needed because RegisterRow keeps a class that is already readable, and because FT8xx classes
  // from an earlier call would otherwise stay readable after a change to another controller.
  // Legacy classes are not touched.
  for (const TScreenBlockRow& row : CurrentScreenBlockRows()) ClassRegistry().Unregister(row.ClassName);
}

}  // namespace

// Type 17 goes through all 27 rows, while type 16 passes over the 15 FT8xx ones.
void RegisterScreenBlocks(uint8_t controllerType) {
  ClearPalette();
  const bool ft8xx = IsFT8xxControllerType(controllerType);
  for (const TScreenBlockRow& row : CurrentScreenBlockRows())
    if (ft8xx || !row.FT8xxOnly) RegisterRow(row, CurrentWidgetClasses());
}

void RegisterAllScreenBlocks() {
  ClearPalette();
  for (const TScreenBlockRow& row : CurrentScreenBlockRows()) RegisterRow(row, CurrentWidgetClasses());
}

// Clears the palette but, unlike ClearPalette, unregisters no classes, so current classes that
// were readable before the call remain so beside the older ones.
void RegisterLegacyScreenBlocks() {
  RegisterWidgetClasses();
  BlockRegistry().Clear();
  for (const TScreenBlockRow& row : LegacyScreenBlockRows()) RegisterRow(row, LegacyWidgetClasses());
}

// Gives one line per entry in palette order, its parts separated by tabs: the box comes out as
// Basic, Box, TDgrBox. An empty palette gives an empty list.
std::vector<std::string> PaletteLines() {
  std::vector<std::string> lines;
  for (const TBlockRegistration& e : BlockRegistry().Items()) lines.push_back(e.Category + "\t" + e.Caption + "\t" + e.ClassName);
  return lines;
}

}  // namespace qb::widgets
