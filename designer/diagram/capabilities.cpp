/*
 * Holds the table that says which widget class must answer which capability interface, and checks
 * a live block against it. The expected side is worked out from a class name by reading the matrix
 * as text; the actual side comes from trying the cast to each interface on the block.
 * CheckCapabilityMatrix joins the two by interface name, so the names in the table and in the
 * interface classes have to agree. Both tables are built on first use and only read afterwards.
 */
#include "designer/diagram/capabilities.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace qb::diagram {

namespace {

// Wraps the cast to T in a plain function, so that TCapabilityInfo can store one address per
// interface and a loop can call it without knowing T.
template <class T>
bool Answers(const TPersistent& block) {
  return query<T>(&block) != nullptr;
}

// Which current classes answer which interface. NoTwin: the class's legacy
// twin does not answer the row.
struct TMatrixRow {
  const char* Interface;
  // Class names parted by blanks, or one of the markers "*" and "@", which RowClasses expands.
  const char* Classes;
  // Stays empty text in rows that give two values, and then takes nothing away from a twin.
  const char* NoTwin = "";
};

// Kept apart from the table because two rows use it: IOvOpacityProperty as it stands, and the "@"
// row with one name removed and one added.
const char* const kOpacity =
    "TDgrBox TDgrBoxRound TDgrButton TDgrButtonRound TDgrCheckBox TDgrCircle TDgrCircleButton TDgrEveButton "
    "TDgrEveClock TDgrEveDial TDgrEveGauge TDgrEveKeys TDgrEveNumber TDgrEveProgressBar TDgrEveScreenSaver "
    "TDgrEveScrollBar TDgrEveSketch TDgrEveSlider TDgrEveText TDgrEveToggle TDgrImage TDgrLabel TDgrLine "
    "TDgrPolygon TDgrProgressBar TDgrRadioButton";

// Row order is the order of the names ExpectedCapabilities returns. It differs from the order of
// Capabilities(): IOvVerticalTextProperty is tenth here and third there. The two lists are matched
// by name, not by position.
const std::vector<TMatrixRow>& Matrix() {
  static const std::vector<TMatrixRow> rows = {
      {"IOvOpacityProperty", kOpacity},
      {"IOvStaticProperty",
       "TDgrBox TDgrBoxRound TDgrButton TDgrButtonRound TDgrCircle TDgrCircleButton TDgrEveButton TDgrEveGradient "
       "TDgrEveKeys TDgrEveNumber TDgrEveText TDgrImage TDgrLabel TDgrLine TDgrPolygon"},
      {"IOvBrushProperty",
       "TDgrBox TDgrBoxRound TDgrButton TDgrButtonRound TDgrCheckBox TDgrCircle TDgrCircleButton TDgrEveButton "
       "TDgrEveClock TDgrEveDial TDgrEveGauge TDgrEveGradient TDgrEveKeys TDgrEveProgressBar TDgrEveScrollBar "
       "TDgrEveSketch TDgrEveSlider TDgrEveSpinner TDgrEveToggle TDgrPolygon TDgrProgressBar TDgrRadioButton"},
      {"IOvPenProperty",
       "TDgrBox TDgrBoxRound TDgrButton TDgrButtonRound TDgrCheckBox TDgrCircle TDgrCircleButton TDgrEveClock "
       "TDgrEveDial TDgrEveGauge TDgrEveSketch TDgrEveToggle TDgrLine TDgrPolygon TDgrProgressBar TDgrRadioButton"},
      {"IOvBoundsProperty",
       "TDgrBox TDgrBoxRound TDgrButton TDgrButtonRound TDgrCheckBox TDgrEveButton TDgrEveGradient TDgrEveKeys "
       "TDgrEveNumber TDgrEveProgressBar TDgrEveScreenSaver TDgrEveScrollBar TDgrEveSketch TDgrEveSlider "
       "TDgrEveSpinner TDgrEveText TDgrEveToggle TDgrImage TDgrLabel TDgrPolygon TDgrProgressBar TDgrRadioButton"},
      {"IOvPropertySet", "*"},  // every widget class except TDgrAudio
      {"IOvVisibleProperty", "@"},  // as IOvOpacityProperty less TDgrEveScreenSaver, plus TDgrEveGradient
      {"IOvEventsProperty",
       "TDgrBox TDgrBoxRound TDgrButton TDgrButtonRound TDgrCheckBox TDgrCircle TDgrCircleButton TDgrEveButton "
       "TDgrEveClock TDgrEveDial TDgrEveGauge TDgrEveGradient TDgrEveKeys TDgrEveNumber TDgrEveScrollBar "
       "TDgrEveSketch TDgrEveSlider TDgrEveText TDgrEveToggle TDgrImage TDgrLabel TDgrPolygon TDgrRadioButton"},
      {"IOvCornerRadiusProperty", "TDgrBoxRound TDgrButtonRound TDgrCheckBox TDgrProgressBar"},
      {"IOvVerticalTextProperty", "TDgrButton TDgrButtonRound TDgrCircleButton TDgrLabel"},
      {"IOvTextProperty",
       "TDgrButton TDgrButtonRound TDgrCheckBox TDgrCircleButton TDgrEveButton TDgrEveKeys TDgrEveNumber "
       "TDgrEveText TDgrEveToggle TDgrLabel TDgrProgressBar TDgrRadioButton"},
      {"IOvBackColorProperty",
       "TDgrCheckBox TDgrEveProgressBar TDgrEveScrollBar TDgrEveSketch TDgrEveSlider TDgrEveToggle "
       "TDgrProgressBar TDgrRadioButton"},
      {"IOvCheckedProperty", "TDgrCheckBox TDgrRadioButton"},
      {"IOvCircleProperty", "TDgrCircle TDgrCircleButton TDgrEveClock TDgrEveDial TDgrEveGauge"},
      {"IOvFlatProperty",
       "TDgrEveButton TDgrEveClock TDgrEveDial TDgrEveGauge TDgrEveKeys TDgrEveProgressBar TDgrEveScrollBar "
       "TDgrEveSlider TDgrEveToggle"},
      {"IOvSecondVisibleProperty", "TDgrEveClock"},
      {"IOvHourMinuteVisibleProperty", "TDgrEveClock"},
      {"IOvClockTimeProperty", "TDgrEveClock"},
      {"IOvNoBackgroundProperty", "TDgrEveClock TDgrEveGauge"},
      {"IOvTicksVisibleProperty", "TDgrEveClock TDgrEveGauge"},
      {"IOvValueProperty", "TDgrEveDial TDgrEveGauge TDgrEveNumber TDgrEveProgressBar TDgrEveScrollBar TDgrEveSlider"},
      {"IOvTicksProperty", "TDgrEveGauge"},
      {"IOvNoPointerProperty", "TDgrEveGauge"},
      {"IOvRangeProperty", "TDgrEveGauge TDgrEveProgressBar TDgrEveScrollBar TDgrEveSlider"},
      {"IOvKeysProperty", "TDgrEveKeys"},
      {"IOvNumberProperty", "TDgrEveNumber", "TDgrEveNumber"},
      {"IOvEnabledProperty", "TDgrEveScreenSaver TDgrEveSketch TDgrEveSpinner"},
      {"IOvImageProperties", "TDgrEveScreenSaver TDgrImage"},
      {"IOvBlendColorProperty", "TDgrEveScreenSaver TDgrImage"},
      {"IOvScrollSizeProperty", "TDgrEveScrollBar"},
      {"IOvSketchClearProperty", "TDgrEveSketch"},
      {"IOvSketchFormatProperty", "TDgrEveSketch"},
      {"IOvSketchColorProperty", "TDgrEveSketch"},
      {"IOvThumbColorProperty", "TDgrEveSlider", "TDgrEveSlider"},
      {"IOvSpinnerProperty", "TDgrEveSpinner", "TDgrEveSpinner"},
      {"IOvToggleProperty", "TDgrEveToggle", "TDgrEveToggle"},
      {"IOvRotationProperty", "TDgrImage"},
      {"IOvLinePointsProperty", "TDgrLine", "TDgrLine"},
      {"IOvProgressProperty", "TDgrProgressBar", "TDgrProgressBar"},
  };
  return rows;
}

// Splits at whitespace, so the blank that ends a broken string literal must stay, or two class
// names would run together as one. Empty text gives an empty set.
std::set<std::string> Words(const char* text) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

// Classes without a legacy twin.
bool HasTwin(const std::string& cls) { return cls != "TDgrPolygon" && cls != "TDgrAudio"; }

std::set<std::string> RowClasses(const TMatrixRow& row) {
  if (std::string(row.Classes) == "*") {
    std::set<std::string> all;
    // Joins the rows that list names. Marker rows are skipped so that "*" and "@" do not enter the
    // set as class names. TDgrEveSpinner, for one, comes in through the IOvBrushProperty row.
    for (const auto& r : Matrix())
      if (r.Classes[0] != '*' && r.Classes[0] != '@')
        for (const auto& c : Words(r.Classes)) all.insert(c);
    all.insert("TDgrEveGradient");
    return all;  // TDgrAudio answers nothing
  }
  if (std::string(row.Classes) == "@") {
    // Works on its own set, so the erase and insert leave the opacity row as it is. TDgrEveSpinner
    // is not in kOpacity and so does not answer this row.
    auto s = Words(kOpacity);
    s.erase("TDgrEveScreenSaver");
    s.insert("TDgrEveGradient");
    return s;
  }
  return Words(row.Classes);
}

}  // namespace

// The entry macro fills the fields of TCapabilityInfo by position: name, GUID, then the cast test
// for that interface.
const std::vector<TCapabilityInfo>& Capabilities() {
  static const std::vector<TCapabilityInfo> list = {
#define QB_CAPABILITY_ENTRY(I) {I::Name, I::Guid, &Answers<I>},
      QB_DIAGRAM_CAPABILITIES(QB_CAPABILITY_ENTRY)
#undef QB_CAPABILITY_ENTRY
  };
  return list;
}

// Comparing a std::string with the stored text compares characters, so the match is exact and
// case-sensitive. The address returned points into the static list and stays valid for later use.
const TCapabilityInfo* FindCapability(const std::string& nameOrGuid) {
  for (const auto& c : Capabilities())
    if (nameOrGuid == c.Name || nameOrGuid == c.Guid) return &c;
  return nullptr;
}

// For "TDgrEveSpinnerOld" the suffix is cut, the rows of TDgrEveSpinner are collected, and
// IOvSpinnerProperty is dropped by NoTwin. That leaves IOvBrushProperty, IOvBoundsProperty,
// IOvPropertySet and IOvEnabledProperty. A name found in no row gives an empty list.
std::vector<std::string> ExpectedCapabilities(const std::string& className) {
  std::string current = className;
  bool twin = false;
  // The length test makes sure something is left once the suffix is cut; the bare name "Old" is
  // looked up unchanged.
  if (current.size() > 3 && current.compare(current.size() - 3, 3, "Old") == 0) {
    current.resize(current.size() - 3);
    twin = HasTwin(current);
    // Without this exit "TDgrPolygonOld" would be given the rows of TDgrPolygon.
    if (!twin) return {};
  }
  std::vector<std::string> out;
  for (const auto& row : Matrix()) {
    if (!RowClasses(row).count(current)) continue;
    if (twin && Words(row.NoTwin).count(current)) continue;
    out.push_back(row.Interface);
  }
  return out;
}

std::vector<std::string> CheckCapabilityMatrix(const std::string& className, const TPersistent& block) {
  // An empty list here, as for TDgrAudio or an unknown name, turns every interface the block
  // answers into an "extra" line.
  const auto expected = ExpectedCapabilities(className);
  std::vector<std::string> problems;
  for (const auto& c : Capabilities()) {
    const bool want = std::find(expected.begin(), expected.end(), c.Name) != expected.end();
    const bool has = c.Answers(block);
    if (want && !has) problems.push_back(std::string("missing ") + c.Name);
    if (!want && has) problems.push_back(std::string("extra ") + c.Name);
  }
  return problems;
}

}  // namespace qb::diagram
