/*
 * Maps object type values to the identifiers used in generated code and answers questions about
 * types and controls. The name functions and ObjTypeClass go through Row, which does the range
 * check, so an unknown type gives an empty name instead of a read past the table. The control
 * functions walk the class chain by name, and ObjTypeOfControl joins both sides by checking a
 * control against the class its type has in the table. All tables are constant, so calls may come
 * in any order.
 */
#include "designer/generators/obj_types.h"

#include <algorithm>
#include <array>

#include "designer/diagram/blocks.h"
#include "designer/diagram/capabilities.h"
#include "designer/widgets/widget_base.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

// One type's spellings. Class names the widget class, which a plain type and its static twin
// share: 1 and 2 both have "TDgrButton".
struct TTypeRow {
  std::string_view Short, Record, Array, Class;
};

// One row per type value 0..44. The spellings are the generated code's
// vocabulary: "TEveScrollbar" beside "EveScrollBar", "EveKeys" as both
// short and array name.
constexpr std::array<TTypeRow, kMaxObjType + 1> kTypes = {{
    {"", "", "", ""},
    {"Button", "TButton", "Buttons", "TDgrButton"},
    {"CButton", "TCButton", "CButtons", "TDgrButton"},
    {"ButtonRound", "TButton_Round", "Buttons_Round", "TDgrButtonRound"},
    {"CButtonRound", "TCButton_Round", "CButtons_Round", "TDgrButtonRound"},
    {"Label", "TLabel", "Labels", "TDgrLabel"},
    {"CLabel", "TCLabel", "CLabels", "TDgrLabel"},
    {"Image", "TImage", "Images", "TDgrImage"},
    {"CImage", "TCImage", "CImages", "TDgrImage"},
    {"Circle", "TCircle", "Circles", "TDgrCircle"},
    {"CCircle", "TCCircle", "CCircles", "TDgrCircle"},
    {"CircleButton", "TCircleButton", "CircleButtons", "TDgrCircleButton"},
    {"CCircleButton", "TCCircleButton", "CCircleButtons", "TDgrCircleButton"},
    {"Box", "TBox", "Boxes", "TDgrBox"},
    {"CBox", "TCBox", "CBoxes", "TDgrBox"},
    {"BoxRound", "TBox_Round", "Boxes_Round", "TDgrBoxRound"},
    {"CBoxRound", "TCBox_Round", "CBoxes_Round", "TDgrBoxRound"},
    {"Line", "TLine", "Lines", "TDgrLine"},
    {"CLine", "TCLine", "CLines", "TDgrLine"},
    {"Polygon", "TPolygon", "Polygons", "TDgrPolygon"},
    {"CPolygon", "TCPolygon", "CPolygons", "TDgrPolygon"},
    {"CheckBox", "TCheckBox", "CheckBoxes", "TDgrCheckBox"},
    {"RadioButton", "TRadioButton", "RadioButtons", "TDgrRadioButton"},
    {"ProgressBar", "TProgressBar", "ProgressBars", "TDgrProgressBar"},
    {"Audio", "TAudio", "Audios", "TDgrAudio"},
    {"EveClock", "TEveClock", "EveClocks", "TDgrEveClock"},
    {"EveGauge", "TEveGauge", "EveGauges", "TDgrEveGauge"},
    {"EveDial", "TEveDial", "EveDials", "TDgrEveDial"},
    {"EveKeys", "TEveKeys", "EveKeys", "TDgrEveKeys"},
    {"CEveKeys", "TCEveKeys", "CEveKeys", "TDgrEveKeys"},
    {"EveProgressBar", "TEveProgressBar", "EveProgressBars", "TDgrEveProgressBar"},
    {"EveScrollBar", "TEveScrollbar", "EveScrollBars", "TDgrEveScrollBar"},
    {"EveToggle", "TEveToggle", "EveToggles", "TDgrEveToggle"},
    {"EveSlider", "TEveSlider", "EveSliders", "TDgrEveSlider"},
    {"EveSpinner", "TEveSpinner", "EveSpinners", "TDgrEveSpinner"},
    {"EveScreenSaver", "TEveScreenSaver", "EveScreenSavers", "TDgrEveScreenSaver"},
    {"EveSketch", "TEveSketch", "EveSketches", "TDgrEveSketch"},
    {"EveButton", "TEveButton", "EveButtons", "TDgrEveButton"},
    {"CEveButton", "TCEveButton", "CEveButtons", "TDgrEveButton"},
    {"EveGradient", "TEveGradient", "EveGradients", "TDgrEveGradient"},
    {"CEveGradient", "TCEveGradient", "CEveGradients", "TDgrEveGradient"},
    {"EveText", "TEveText", "EveTexts", "TDgrEveText"},
    {"CEveText", "TCEveText", "CEveTexts", "TDgrEveText"},
    {"EveNumber", "TEveNumber", "EveNumbers", "TDgrEveNumber"},
    {"CEveNumber", "TCEveNumber", "CEveNumbers", "TDgrEveNumber"},
}};

// These are the rows of kTypes whose short name is the C-prefixed twin of the row before. They are
// even up to 20, but CEveKeys falls on 29, so parity can't replace the set. A new static type
// needs an entry here and its class in kStaticClasses.
constexpr TObjTypeSet kStaticTypes{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 29, 38, 40, 42, 44};

// The classes whose static choice makes the static type.
constexpr std::array<std::string_view, 15> kStaticClasses = {
    "TDgrButton", "TDgrButtonRound", "TDgrCircleButton", "TDgrBox",      "TDgrBoxRound",
    "TDgrCircle", "TDgrPolygon",     "TDgrLine",         "TDgrImage",    "TDgrLabel",
    "TDgrEveButton", "TDgrEveKeys",  "TDgrEveGradient",  "TDgrEveText",  "TDgrEveNumber"};

// Row 0 exists only to keep the index equal to the type value; 0 gives null here just like 45 or
// -1.
const TTypeRow* Row(int type) {
  return type >= 1 && type <= kMaxObjType ? &kTypes[static_cast<size_t>(type)] : nullptr;
}

// Goes through the 48 possible members of a set and measures the column that the caller's function
// picks. Members without a row, 0 and 45 to 47, are skipped. For the set {1, 2} the short names
// "Button" and "CButton" have 6 and 7 characters, so the result is 7.
template <class F>
int MaxLength(const TObjTypeSet& set, F column) {
  int longest = 0;
  for (int t = 0; t < 48; ++t)
    if (set.Has(t))
      if (const TTypeRow* r = Row(t)) longest = std::max(longest, int(column(*r).size()));
  return longest;
}

}  // namespace

std::string ObjTypeShortName(int type) {
  const TTypeRow* r = Row(type);
  return r ? std::string(r->Short) : std::string();
}

std::string ObjTypeRecordName(int type) {
  const TTypeRow* r = Row(type);
  return r ? std::string(r->Record) : std::string();
}

std::string ObjTypeArrayName(int type) {
  const TTypeRow* r = Row(type);
  return r ? std::string(r->Array) : std::string();
}

// The short name has no separators, so type 3 becomes "PNRA_OT_BUTTONROUND", without an underscore
// before ROUND.
std::string ObjTypeConstantName(int type) { return platform::UpperCase("PNRA_OT_" + ObjTypeShortName(type)); }

int MaxShortNameLength(const TObjTypeSet& set) {
  return MaxLength(set, [](const TTypeRow& r) { return r.Short; });
}
int MaxRecordNameLength(const TObjTypeSet& set) {
  return MaxLength(set, [](const TTypeRow& r) { return r.Record; });
}
int MaxArrayNameLength(const TObjTypeSet& set) {
  return MaxLength(set, [](const TTypeRow& r) { return r.Array; });
}

// The view points into string literals, so it stays valid for the whole run of the program.
std::string_view ObjTypeClass(int type) {
  const TTypeRow* r = Row(type);
  return r ? r->Class : std::string_view();
}

bool IsStaticObjType(int type) { return kStaticTypes.Has(type); }

bool IsStaticObjTypeByName(int type) {
  // The range check comes before the cast, so only values from 0 to 255 are turned into the
  // enumeration.
  if (type < 0 || type > 255) return false;
  const std::string_view name = qb::designer::EnumName(static_cast<TObjTypes>(type));
  return platform::LowerCase(name).find("static") != std::string::npos;
}

// Follows the Parent links from the control's own class up to the root and compares names exactly,
// including case. A null control or an empty name gives false; ObjTypeOfControl relies on the
// latter, because a type without a table row has an empty class name.
bool IsClassOrDerived(const qb::diagram::TPersistent* control, std::string_view className) {
  if (control == nullptr || className.empty()) return false;
  for (const qb::diagram::TClassInfo* c = &control->ClassInfo(); c != nullptr; c = c->Parent)
    if (c->Name == className) return true;
  return false;
}

// The null test must come first, since the marker is read through the pointer. The type reported
// by the widget is then only a claim: a control reporting 1 keeps it only if "TDgrButton" is in
// its class chain, and otherwise becomes _otUnknown.
TObjTypes ObjTypeOfControl(const qb::diagram::TCustomDiagramBlock* control) {
  if (control == nullptr || control->StateMarker == 111) return qb::designer::_otUnknown;
  const TObjTypes type = qb::widgets::ObjTypeOfControl(control);
  return IsClassOrDerived(control, ObjTypeClass(type)) ? type : qb::designer::_otUnknown;
}

bool IsStaticControl(const qb::diagram::TCustomDiagramBlock* control) {
  if (control == nullptr) return false;
  // The class test decides before the property is asked for, so a control outside the fifteen
  // classes gives false even if it offers a static property.
  const bool staticClass = std::any_of(kStaticClasses.begin(), kStaticClasses.end(),
                                       [&](std::string_view c) { return IsClassOrDerived(control, c); });
  if (!staticClass) return false;
  // The const_cast only serves the capability query; the control is merely read through GetStatic.
  // A control without the capability counts as not static.
  auto* answer = qb::diagram::query<qb::diagram::IOvStaticProperty>(const_cast<qb::diagram::TCustomDiagramBlock*>(control));
  return answer != nullptr && answer->GetStatic();
}

// These three name the exceptions only, so any other control, and also a null one, gives true.
bool HasOrderField(const qb::diagram::TCustomDiagramBlock* control) { return !IsClassOrDerived(control, "TDgrEveSpinner"); }
bool HasSizeFields(const qb::diagram::TCustomDiagramBlock* control) { return !IsClassOrDerived(control, "TDgrEveSpinner"); }
bool HasPositionFields(const qb::diagram::TCustomDiagramBlock* control) {
  return !IsClassOrDerived(control, "TDgrEveScreenSaver");
}

bool UsesReleaseRedrawTypes(const TObjTypeSet& set) {
  // Labels and images (5 to 8), lines and polygons (17 to 20) and everything from the progress bar
  // (23) upwards are left out, so a set holding only those gives false.
  for (int t : {1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22})
    if (set.Has(t)) return true;
  return false;
}

}  // namespace qb::generators
