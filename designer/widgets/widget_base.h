// What every widget of a screen shares: the event and sound group, the
// inspector's property set, the controller answer taken at creation, the
// object type, the conversion error of Assign and the helpers a widget class
// uses to publish its properties (a widget publishes its whole row list in
// its own order; only the component's Tag declares a default).
//
// A widget is a block of the diagram pack: TWidget<TBase> puts the shared
// part on the pack block class the widget derives from (the custom block,
// the text block, the line, the flowchart block ...).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "designer/core/pnra_constants.h"
#include "designer/diagram/blocks.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/persistent.h"

namespace qb::widgets {

using namespace qb::diagram;
using qb::designer::TObjectPropertySet;
using qb::designer::TObjTypes;

// ---- the inspector's property set -----------------------------------------------

// The 15 bytes of a property set: bit n of the set is bit n % 8 of byte n / 8.
using TPropertySetBytes = std::array<uint8_t, 15>;
TObjectPropertySet PropertySetFromBytes(const TPropertySetBytes& bytes);
TPropertySetBytes PropertySetToBytes(const TObjectPropertySet& set);
// "b7 00 b9 ..." (lower-case hexadecimal, one blank between bytes).
std::string PropertySetHex(const TObjectPropertySet& set);

// The older designer versions' set: 12 bytes in an older numbering of the
// inspector identifiers, kept as the first 96 members of a set.
using TOlderPropertySetBytes = std::array<uint8_t, 12>;
TObjectPropertySet OlderPropertySet(const TOlderPropertySetBytes& bytes);
// The set with every member from 96 on removed.
TObjectPropertySet OlderPropertySetPart(const TObjectPropertySet& set);

// ---- enumerations of the widgets ------------------------------------------------------

const TEnumInfo& TextAlignmentInfo();          // _taLeft ... _taNone
const TEnumInfo& TextAlignmentVerticalInfo();  // _tavTop ... _tavNone

// ---- texts -----------------------------------------------------------------------------

// A handler name as a ShortString holds it: at most 255 characters.
std::string ShortString(std::string_view text);
// The one normalisation of a sound action: "Start" becomes "Play"; then any
// value other than "Play" and "Stop" becomes "None".
std::string NormalizeSoundAction(const std::string& sound);

// A boolean as reflection carries it.
inline TValue BoolValue(bool v) { return TValue::OfInt(v ? 1 : 0); }

// Whether every value is a finite number (geometry a widget may paint).
bool AllFinite(std::initializer_list<double> values);

// A measured length as whole pixels, to nearest (halves to even), held
// within a range where adding a margin cannot overflow (a value that is no
// finite number counts 0, a huge one stops at a billion).
int WholePixels(double value);

// The caption sits in a corner: aligned left or right and to the top or the
// bottom (the generators place such a caption by the same rule).
bool CaptionInCorner(uint8_t align, uint8_t vertical);

// The class of every diagram block, whose rows the widgets' tables take up.
inline const TClassInfo& BlockClassInfo() { return TCustomDiagramBlock::StaticClassInfo(); }

// ---- the program's resources -----------------------------------------------------------

// A raw-data resource of the program (a picture a widget shows) that is not
// there: "Resource %s not found".
class EResNotFound : public std::runtime_error {
 public:
  explicit EResNotFound(const std::string& name) : std::runtime_error("Resource " + name + " not found") {}
};

// Reads the resource of the name into bytes; false when there is none.
using TResourceReader = std::function<bool(const std::string& name, std::string& bytes)>;
// The program installs its reader once (the window side reads its compiled
// resources); an empty reader removes it.
void SetProgramResourceReader(TResourceReader reader);
// The bytes of the resource; EResNotFound without a reader or such a
// resource.
std::string ReadProgramResource(const std::string& name);

// ---- painting ------------------------------------------------------------------------------

// The pressed look: the screen is in its moving state (the left mouse button
// holds a block it selected) and this block is selected.
bool PressedLook(const TCustomDiagramBlock& block, const TDrawContext& context);

// The four stretch handles at the middles of the sides (1, 3, 5, 7) hidden,
// handle 1 with the rotate style: a round widget is resized at its corners.
void HideSideHandles(TCustomDiagramBlock& block);

// ---- the event and sound group -------------------------------------------------------------

// Handler names of the four touch events (names, not code), a sound action,
// an instrument, a note and a volume per event, and the Active switch. The
// setters store only (a handler name is cut to 255 characters).
class TWidgetEvents : public IOvEventsProperty {
 public:
  std::string OnUp, OnDown, OnClick, OnPress;
  std::string ToneUp, ToneDown, ToneClick, TonePress;
  std::string PitchUp, PitchDown, PitchClick, PitchPress;
  int VolumeUp = 0, VolumeDown = 0, VolumeClick = 0, VolumePress = 0;
  std::string SoundUp, SoundDown, SoundClick, SoundPress;
  bool Active = true;

  // The defaults of an FT8xx screen: volumes 100, tones "XYLOPHONE",
  // pitches "A5"; with sounds also the actions "None".
  void SetFT8xxSoundDefaults(bool sounds);
  // Copies the handler names and the tones, pitches, volumes and sound
  // actions by event name (Active is not copied).
  void AssignEvents(const TWidgetEvents& source);
  // NormalizeSoundAction on the four sound actions.
  void NormalizeSoundActions();

  bool GetActive() override { return Active; }
  std::string GetOnUp() override { return OnUp; }
  std::string GetOnDown() override { return OnDown; }
  std::string GetOnClick() override { return OnClick; }
  std::string GetOnPress() override { return OnPress; }
  std::string GetToneUp() override { return ToneUp; }
  std::string GetToneDown() override { return ToneDown; }
  std::string GetToneClick() override { return ToneClick; }
  std::string GetTonePress() override { return TonePress; }
  std::string GetPitchUp() override { return PitchUp; }
  std::string GetPitchDown() override { return PitchDown; }
  std::string GetPitchClick() override { return PitchClick; }
  std::string GetPitchPress() override { return PitchPress; }
  int GetVolumeUp() override { return VolumeUp; }
  int GetVolumeDown() override { return VolumeDown; }
  int GetVolumeClick() override { return VolumeClick; }
  int GetVolumePress() override { return VolumePress; }
  std::string GetSoundUp() override { return SoundUp; }
  std::string GetSoundDown() override { return SoundDown; }
  std::string GetSoundClick() override { return SoundClick; }
  std::string GetSoundPress() override { return SoundPress; }
  void SetToneUp(const std::string& v) override { ToneUp = v; }
  void SetToneDown(const std::string& v) override { ToneDown = v; }
  void SetToneClick(const std::string& v) override { ToneClick = v; }
  void SetTonePress(const std::string& v) override { TonePress = v; }
  void SetPitchUp(const std::string& v) override { PitchUp = v; }
  void SetPitchDown(const std::string& v) override { PitchDown = v; }
  void SetPitchClick(const std::string& v) override { PitchClick = v; }
  void SetPitchPress(const std::string& v) override { PitchPress = v; }
  void SetVolumeUp(int v) override { VolumeUp = v; }
  void SetVolumeDown(int v) override { VolumeDown = v; }
  void SetVolumeClick(int v) override { VolumeClick = v; }
  void SetVolumePress(int v) override { VolumePress = v; }
  void SetSoundUp(const std::string& v) override { SoundUp = v; }
  void SetSoundDown(const std::string& v) override { SoundDown = v; }
  void SetSoundClick(const std::string& v) override { SoundClick = v; }
  void SetSoundPress(const std::string& v) override { SoundPress = v; }
  void SetActive(bool v) override { Active = v; }
  void SetOnUp(const std::string& v) override { OnUp = ShortString(v); }
  void SetOnDown(const std::string& v) override { OnDown = ShortString(v); }
  void SetOnClick(const std::string& v) override { OnClick = ShortString(v); }
  void SetOnPress(const std::string& v) override { OnPress = ShortString(v); }
};

// ---- the shared part of every widget ------------------------------------------------------------

class TWidgetCommon {
 public:
  // Asks once whether the active designer project's display controller is
  // an FT8xx one; the answer holds for the widget's life.
  TWidgetCommon();
  virtual ~TWidgetCommon() = default;
  bool CreatedOnFT8xx() const { return FFT8xx; }
  // The object type the generators give the widget.
  virtual TObjTypes ObjType() const = 0;

 protected:
  // The RAM type, or the static one when the widget is static.
  static TObjTypes ObjTypeBy(bool isStatic, TObjTypes ram, TObjTypes constant) { return isStatic ? constant : ram; }
  TObjectPropertySet FPropertySet;

 private:
  bool FFT8xx;
};

// 100 - value in 32-bit arithmetic that wraps.
inline int HundredMinus(int value) { return int(uint32_t(100) - uint32_t(value)); }

// The object type of a block: the widget's own, _otUnknown for anything else.
TObjTypes ObjTypeOfControl(const TPersistent* block);

template <class TBase>
class TWidget : public TBase, public TWidgetCommon {
 public:
  // Opacity is not stored: 100 minus the pack's Transparency.
  int OpacityValue() const { return HundredMinus(this->Transparency); }
  // Transparency := 100 - value; redraws when it changes. No range check
  // (32-bit arithmetic that wraps, so no value read from a file overflows).
  void StoreOpacity(int value) { PackSet(this->Transparency, HundredMinus(value)); }

  // The first text cell, made when the block has none.
  TTextCell& FirstCell() {
    if (this->TextCells.Count() == 0) this->AddTextCell();
    return *this->Cell(0);
  }
  const TTextCell* FirstCellOrNull() const {
    return this->TextCells.Count() > 0 ? &static_cast<const TTextCell&>(this->TextCells[0]) : nullptr;
  }

  // The caption's font: the first text cell's, the block's own while there
  // is no cell. Setting it sets both; size and style redraw.
  const auto& CaptionFont() const {
    const TTextCell* cell = FirstCellOrNull();
    return cell != nullptr ? cell->Font : this->Font;
  }
  void SetCaptionFontName(const std::string& v) {
    FirstCell().Font.Name = v;
    this->Font.Name = v;
  }
  void SetCaptionFontColor(TColor v) {
    FirstCell().Font.Color = v;
    this->Font.Color = v;
  }
  void SetCaptionFontSize(int v) {
    FirstCell().Font.Size = v;
    this->Font.Size = v;
    this->Redraw();
  }
  void SetCaptionFontStyle(TFontStyles v) {
    FirstCell().Font.Style = v;
    this->Font.Style = v;
    this->Redraw();
  }

  // Sets a value the pack holds; the pack redraws the block when it changes.
  template <class T, class V>
  void PackSet(T& field, const V& value) {
    if (field == T(value)) return;
    field = T(value);
    this->Redraw();
  }
};

// ---- publishing helpers ------------------------------------------------------------------------

// A published property of a pack class, under its own or another name.
TPropInfo PackProp(const TClassInfo& from, const std::string& name, const std::string& as = {});
// Never written (still read).
TPropInfo NotStored(TPropInfo p);

// A property read and written through the class's own code.
template <class C, class G, class S>
TPropInfo AccessorProp(const std::string& name, TPropKind kind, G get, S set) {
  TPropInfo p;
  p.Name = name;
  p.Kind = kind;
  p.Get = [get](const TPersistent& o) { return get(const_cast<C&>(static_cast<const C&>(o))); };
  p.Set = [set](TPersistent& o, const TValue& v) { set(static_cast<C&>(o), v); };
  return p;
}

// A colour property (written with the colour names).
template <class C, class F>
TPropInfo ColorFieldProp(const std::string& name, F C::*field) {
  TPropInfo p = MakeProp(name, TPropKind::Integer, field);
  p.Idents = &ColorIdents();
  return p;
}

// OnUp, OnDown, OnClick, OnPress (ShortStrings).
template <class C>
std::vector<TPropInfo> HandlerProps() {
  using E = TWidgetEvents;
  std::vector<TPropInfo> out;
  const std::pair<const char*, std::string E::*> names[] = {
      {"OnUp", &E::OnUp}, {"OnDown", &E::OnDown}, {"OnClick", &E::OnClick}, {"OnPress", &E::OnPress}};
  for (const auto& [name, field] : names) {
    std::string E::*f = field;
    out.push_back(AccessorProp<C>(
        name, TPropKind::String, [f](C& c) { return TValue::OfStr(static_cast<E&>(c).*f); },
        [f](C& c, const TValue& v) { static_cast<E&>(c).*f = ShortString(v.Str); }));
  }
  return out;
}

// The tones (up, down, press, click), pitches, volumes and sound actions
// (up, down, click, press), in the order the screen files hold them.
template <class C>
std::vector<TPropInfo> SoundProps() {
  using E = TWidgetEvents;
  std::vector<TPropInfo> out;
  const std::pair<const char*, std::string E::*> strings[] = {
      {"ToneUp", &E::ToneUp},       {"ToneDown", &E::ToneDown},     {"TonePress", &E::TonePress},
      {"ToneClick", &E::ToneClick}, {"PitchUp", &E::PitchUp},       {"PitchDown", &E::PitchDown},
      {"PitchClick", &E::PitchClick}, {"PitchPress", &E::PitchPress}};
  for (const auto& [name, field] : strings) out.push_back(MakeProp<C, std::string>(name, TPropKind::String, field));
  const std::pair<const char*, int E::*> volumes[] = {
      {"VolumeUp", &E::VolumeUp}, {"VolumeDown", &E::VolumeDown}, {"VolumeClick", &E::VolumeClick},
      {"VolumePress", &E::VolumePress}};
  for (const auto& [name, field] : volumes) out.push_back(MakeProp<C, int>(name, TPropKind::Integer, field));
  const std::pair<const char*, std::string E::*> sounds[] = {
      {"SoundUp", &E::SoundUp}, {"SoundDown", &E::SoundDown}, {"SoundClick", &E::SoundClick},
      {"SoundPress", &E::SoundPress}};
  for (const auto& [name, field] : sounds) out.push_back(MakeProp<C, std::string>(name, TPropKind::String, field));
  return out;
}

// Appends rows to a list.
inline void Append(std::vector<TPropInfo>& to, std::vector<TPropInfo> rows) {
  for (auto& r : rows) to.push_back(std::move(r));
}

}  // namespace qb::widgets
