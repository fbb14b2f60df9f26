/*
 * Helpers with which widgets convert property sets, round lengths, paint, read resources, handle
 * sounds and publish properties. The older 12-byte property set is widened and sent through the
 * same decoder as the 15-byte one, and the hexadecimal text is built from the encoder's bytes.
 * Resource reads go through one reader shared by the whole program, which has to be installed
 * before the first read.
 */
#include "designer/widgets/widget_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "designer/core/configure.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"

namespace qb::widgets {

TObjectPropertySet PropertySetFromBytes(const TPropertySetBytes& bytes) {
  TObjectPropertySet set;
  // Member 10, for example, is read from byte 1 with mask 0x04. The set may have at most 120
  // members, or the index would pass the 15 bytes.
  for (size_t bit = 0; bit < set.size(); ++bit)
    if (bytes[bit / 8] & (1u << (bit % 8))) set.set(bit);
  return set;
}

TPropertySetBytes PropertySetToBytes(const TObjectPropertySet& set) {
  TPropertySetBytes bytes{};
  for (size_t bit = 0; bit < set.size(); ++bit)
    if (set.test(bit)) bytes[bit / 8] = uint8_t(bytes[bit / 8] | (1u << (bit % 8)));
  return bytes;
}

std::string PropertySetHex(const TObjectPropertySet& set) {
  std::string out;
  for (const uint8_t b : PropertySetToBytes(set)) {
    // Two digits and the terminating zero fit.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", b);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

TObjectPropertySet OlderPropertySet(const TOlderPropertySetBytes& bytes) {
  // Zero-filled, so bytes 12 to 14 leave the members from 96 on clear.
  TPropertySetBytes all{};
  std::copy(bytes.begin(), bytes.end(), all.begin());
  return PropertySetFromBytes(all);
}

TObjectPropertySet OlderPropertySetPart(const TObjectPropertySet& set) {
  TObjectPropertySet part = set;
  // Starts at 8 * 12 = 96, the first member the older bytes cannot hold.
  for (size_t bit = 8 * std::tuple_size_v<TOlderPropertySetBytes>; bit < part.size(); ++bit) part.reset(bit);
  return part;
}

bool AllFinite(std::initializer_list<double> values) {
  for (const double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

int WholePixels(double value) {
  // The negated test also catches NaN, which fails both comparisons and gives 0; negative infinity
  // gives -1000000000.
  if (!(value > -1e9)) return value < 0 ? -1000000000 : 0;
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limit is applied before the
  // cast because converting an out-of-range double to int is undefined.
  return int(std::min(std::nearbyint(value), 1e9));
}

bool CaptionInCorner(uint8_t align, uint8_t vertical) {
  return (align == _taLeft || align == _taRight) && (vertical == _tavTop || vertical == _tavBottom);
}

namespace {

TResourceReader& ResourceReader() {
  // Built on first use, so a reader can be installed even during static initialisation.
  static TResourceReader reader;
  return reader;
}

}  // namespace

void SetProgramResourceReader(TResourceReader reader) { ResourceReader() = std::move(reader); }

std::string ReadProgramResource(const std::string& name) {
  std::string bytes;
  // The empty reader is tested first, since calling an empty std::function throws
  // std::bad_function_call instead of EResNotFound.
  if (!ResourceReader() || !ResourceReader()(name, bytes)) throw EResNotFound(name);
  return bytes;
}

bool PressedLook(const TCustomDiagramBlock& block, const TDrawContext& c) {
  // A context without a diagram counts as not pressed; the null test has to come first.
  return c.Diagram != nullptr && c.Diagram->Moving() && c.Diagram->IsSelected(&block);
}

void HideSideHandles(TCustomDiagramBlock& block) {
  for (const size_t i : {1, 3, 5, 7}) block.Handles[i].Visible = false;
  block.Handles[1].RotateStyle = hrRotate;
}

const TEnumInfo& TextAlignmentInfo() {
  static const TEnumInfo i{"TTextAlignment",
                           {"_taLeft", "_taCenter", "_taRight", "_taNoAlignmentObject", "_taCenterX", "_taCenterY",
                            "_taRightX", "_taNone"}};
  return i;
}

const TEnumInfo& TextAlignmentVerticalInfo() {
  static const TEnumInfo i{"TTextAlignmentVertical", {"_tavTop", "_tavMiddle", "_tavBottom", "_tavNone"}};
  return i;
}

std::string ShortString(std::string_view text) { return std::string(text.substr(0, 255)); }

std::string NormalizeSoundAction(const std::string& sound) {
  // "Start" is mapped before the check, which would otherwise turn it into "None". The comparison
  // is case-sensitive, and an empty action also ends as "None".
  const std::string s = sound == "Start" ? "Play" : sound;
  return s == "Play" || s == "Stop" ? s : "None";
}

void TWidgetEvents::SetFT8xxSoundDefaults(bool sounds) {
  VolumeUp = VolumeDown = VolumeClick = VolumePress = 100;
  ToneUp = ToneDown = ToneClick = TonePress = "XYLOPHONE";
  PitchUp = PitchDown = PitchClick = PitchPress = "A5";
  // Without the flag the sound actions keep their present values.
  if (sounds) SoundUp = SoundDown = SoundClick = SoundPress = "None";
}

void TWidgetEvents::AssignEvents(const TWidgetEvents& s) {
  OnUp = s.OnUp, OnDown = s.OnDown, OnClick = s.OnClick, OnPress = s.OnPress;
  ToneUp = s.ToneUp, ToneDown = s.ToneDown, ToneClick = s.ToneClick, TonePress = s.TonePress;
  PitchUp = s.PitchUp, PitchDown = s.PitchDown, PitchClick = s.PitchClick, PitchPress = s.PitchPress;
  VolumeUp = s.VolumeUp, VolumeDown = s.VolumeDown, VolumeClick = s.VolumeClick, VolumePress = s.VolumePress;
  SoundUp = s.SoundUp, SoundDown = s.SoundDown, SoundClick = s.SoundClick, SoundPress = s.SoundPress;
}

void TWidgetEvents::NormalizeSoundActions() {
  // AssignEvents copies the actions unchanged, so TakeOverLegacy calls this after it. The loop
  // holds pointers in order to rewrite the members themselves.
  for (std::string* s : {&SoundUp, &SoundDown, &SoundClick, &SoundPress}) *s = NormalizeSoundAction(*s);
}

TWidgetCommon::TWidgetCommon() : FFT8xx(qb::designer::IsFT8xxController()) {}

TObjTypes ObjTypeOfControl(const TPersistent* block) {
  // A cross-cast from the pack's class to the widget's second base; a null block also fails it and
  // gives _otUnknown.
  if (const auto* widget = dynamic_cast<const TWidgetCommon*>(block)) return widget->ObjType();
  return qb::designer::_otUnknown;
}

TPropInfo PackProp(const TClassInfo& from, const std::string& name, const std::string& as) {
  const TPropInfo* p = FindProperty(from, name);
  if (p == nullptr) throw EDiagramError("Property " + name + " does not exist");
  // Renaming works on a copy, so the row in the source class keeps its name.
  TPropInfo copy = *p;
  if (!as.empty()) copy.Name = as;
  return copy;
}

TPropInfo NotStored(TPropInfo p) {
  p.Stored = false;
  return p;
}

}  // namespace qb::widgets
