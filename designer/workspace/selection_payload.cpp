/*
 * Sums up a diagram's selection as a payload of "name=value" lines, one for each property that the
 * selected controls have in common, together with a count and, where there is just one, the
 * control itself. The property sets of the controls are intersected first; each property left is
 * then read from the controls as text and reduced to one shared value. Values are compared as
 * text, so the formatting decides what counts as equal. Layer messages go out through the
 * callbacks before the values are gathered.
 */
#include "designer/workspace/selection_payload.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "designer/core/diagram_utils.h"
#include "designer/core/value_ranges.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/group_block.h"

namespace qb::workspace {

using namespace qb::diagram;
using namespace qb::designer;

namespace {

// Rounded to the nearest integer, halves to even; a number that cannot be
// rounded (not finite, or beyond 64 bits) as it is stored.
std::string Rounded(double v) { return qb::designer::StoredNumberText(v); }
std::string Bool(bool v) { return v ? "True" : "False"; }

// A colour with a known identifier is shown by that name, any other as "$" and eight hex digits:
// 0x123456 without a name gives "$00123456".
std::string ColorText(TColor c) {
  if (const std::string* name = ColorIdents().NameOf(int64_t(c))) return *name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", unsigned(c));
  return buf;
}

// Indexed by the stored alignment value, so the order of the entries matters. The lengths 8 and 4
// are written out again in the calls from ValueText and must change along with the arrays.
const char* const kAlign[] = {"_taLeft", "_taCenter", "_taRight", "_taNoAlignmentObject",
                              "_taCenterX", "_taCenterY", "_taRightX", "_taNone"};
const char* const kAlignVertical[] = {"_tavTop", "_tavMiddle", "_tavBottom", "_tavNone"};

// A value past the table is shown as its number, so 9 with the eight alignments gives "9" instead
// of reading beyond the array.
std::string Named(const char* const* names, size_t count, unsigned v) {
  return v < count ? names[v] : std::to_string(v);
}

// The sign is tested before the cast to size_t, since a negative value would turn into a huge
// index. Values without a name are shown as numbers.
std::string EnumText(const TEnumInfo& info, int v) {
  return v >= 0 && size_t(v) < info.Names.size() ? info.Names[size_t(v)] : std::to_string(v);
}

// Like EnumText, but the list itself may be absent; then the number stands in for the name.
std::string ListItem(const std::unique_ptr<TStringList>& list, int v) {
  if (list && v >= 0 && size_t(v) < list->size()) return (*list)[size_t(v)];
  return std::to_string(v);
}

}  // namespace

// Asks the control for the interface behind the property and formats what its getter returns; a
// control that lacks the interface answers "nil". The text is both what is shown and what
// SelectionValue compares, so a change of format here also changes which controls count as equal.
std::string ValueText(TCustomDiagramBlock& c, TObjectProperty id, bool ft8xx) {
  const std::string nil = "nil";
  // The interfaces that serve several properties are looked up once here, and each pointer is null
  // when the control lacks the interface. That is why every use below tests it first. Interfaces
  // needed by a single case are mostly queried inside that case.
  auto* text = query<IOvTextProperty>(&c);
  auto* brush = query<IOvBrushProperty>(&c);
  auto* events = query<IOvEventsProperty>(&c);
  auto* rot = query<IOvRotationProperty>(&c);
  auto* line = query<IOvLinePointsProperty>(&c);
  auto* image = query<IOvImageProperties>(&c);
  auto* progress = query<IOvProgressProperty>(&c);
  auto* circle = query<IOvCircleProperty>(&c);
  auto* bounds = query<IOvBoundsProperty>(&c);
  auto* pen = query<IOvPenProperty>(&c);
  auto* corner = query<IOvCornerRadiusProperty>(&c);
  auto* clock = query<IOvClockTimeProperty>(&c);
  auto* ticks = query<IOvTicksProperty>(&c);
  auto* toggle = query<IOvToggleProperty>(&c);
  auto* vertical = query<IOvVerticalTextProperty>(&c);
  switch (id) {
    case _opName: return c.Name;
    // The circle interface is asked before the bounds, so a control that offers both reports the
    // position its circle gives. Width and height come from the bounds alone, the radius from the
    // circle alone.
    case _opLeft: return circle ? Rounded(circle->GetLeft()) : bounds ? Rounded(bounds->GetLeft()) : nil;
    case _opTop: return circle ? Rounded(circle->GetTop()) : bounds ? Rounded(bounds->GetTop()) : nil;
    case _opRadius: return circle ? Rounded(circle->GetRadius()) : nil;
    case _opWidth: return bounds ? Rounded(bounds->GetWidth()) : nil;
    case _opHeight: return bounds ? Rounded(bounds->GetHeight()) : nil;
    case _opCornerRadius: return corner ? std::to_string(corner->GetCornerRadius()) : nil;
    case _opRounded: return corner ? Bool(corner->GetRounded()) : nil;
    case _opCaption: return text ? text->GetCaption() : nil;
    case _opMaxLength: return text ? std::to_string(text->GetMaxLength()) : nil;
    // Three property ids share one stored alignment, so whichever of them is in a control's
    // property set, the value comes from the same getter.
    case _opTextAlign:
    case _opTextAlignEve:
    case _opTextAlignCheckRadio: return text ? Named(kAlign, 8, text->GetTextAlign()) : nil;
    case _opTextAlignVertical: return vertical ? Named(kAlignVertical, 4, vertical->GetTextAlignVertical()) : nil;
    case _opVerticalText: return vertical ? Bool(vertical->GetVerticalText()) : nil;
    case _opFontType: return text ? (text->GetSystemFont() ? "SystemFont" : "WindowsFont") : nil;
    case _opFontName: return text ? text->GetFontName() : nil;
    case _opFontSize: return text ? std::to_string(text->GetFontSize()) : nil;
    case _opFontColor: return text ? ColorText(text->GetFontColor()) : nil;
    case _opFontStartChar: return text ? std::to_string(text->GetStartChar()) : nil;
    case _opFontEndChar: return text ? std::to_string(text->GetEndChar()) : nil;
    case _opFontStyle: return text ? FontStyleToText(int64_t(text->GetFontStyle())) : nil;
    case _opPenWidth: return pen ? std::to_string(pen->GetPenWidth()) : nil;
    case _opPenColor: return pen ? ColorText(pen->GetPenColor()) : nil;
    case _opVisible:
      if (auto* v = query<IOvVisibleProperty>(&c)) return Bool(v->GetVisible());
      return nil;
    case _opActive: return events ? Bool(events->GetActive()) : nil;
    case _opOpacity:
      if (auto* o = query<IOvOpacityProperty>(&c)) return std::to_string(o->GetOpacity());
      return nil;
    case _opRotationAngle: return rot ? std::to_string(rot->GetAngle()) : nil;
    case _opRotationCenterLeft: return rot ? std::to_string(rot->GetRotationCenterLeft()) : nil;
    case _opRotationCenterTop: return rot ? std::to_string(rot->GetRotationCenterTop()) : nil;
    case _opScaleX:
    case _opScaleY: {
      if (!rot) return nil;
      const double v = id == _opScaleX ? rot->GetScaleX() : rot->GetScaleY();
      // Outside FT8xx the scale is shown as a whole number. For FT8xx it keeps up to four
      // decimals, so 1.25 stays "1.25" there.
      if (!ft8xx) return Rounded(v);
      char buf[64];
      // Rounded to four places, then printed with exactly four, so that the trailing zeros can be
      // cut: 1.5 becomes "1.5000" and then "1.5".
      std::snprintf(buf, sizeof buf, "%.4f", std::nearbyint(v * 10000) / 10000);
      std::string s = buf;
      while (s.size() > 1 && s.back() == '0') s.pop_back();
      // The point stops the loop above from eating zeros of the whole part: 10 becomes "10.0000",
      // then "10." and finally "10".
      if (s.back() == '.') s.pop_back();
      return s;
    }
    case _opBlendColor:
      if (auto* b = query<IOvBlendColorProperty>(&c)) return ColorText(b->GetBlendColor());
      return nil;
    case _opBackColor:
      if (auto* b = query<IOvBackColorProperty>(&c)) return ColorText(b->GetBackColor());
      return nil;
    case _opThumbColor:
      if (auto* b = query<IOvThumbColorProperty>(&c)) return ColorText(b->GetThumbColor());
      return nil;
    case _opDrawColor:
      if (auto* b = query<IOvSketchColorProperty>(&c)) return ColorText(b->GetDrawColor());
      return nil;
    case _opTransparent: return brush ? Bool(brush->GetTransparent()) : nil;
    case _opGradientEnabled: return brush ? Bool(brush->GetGradient()) : nil;
    case _opPressColorEnabled: return brush ? Bool(brush->GetPressColorEnabled()) : nil;
    // Both ids read the direction; whether the gradient is on at all is the separate
    // _opGradientEnabled.
    case _opGradient:
    case _opGradientDirection: return brush ? EnumText(GradientDirectionInfo(), brush->GetGradientDirection()) : nil;
    case _opColor: return brush ? ColorText(brush->GetColor()) : nil;
    case _opColorTo: return brush ? ColorText(brush->GetColorTo()) : nil;
    case _opGradientStartColor: return brush ? ColorText(brush->GetGradientStartColor()) : nil;
    case _opGradientEndColor: return brush ? ColorText(brush->GetGradientEndColor()) : nil;
    case _opPressColor: return brush ? ColorText(brush->GetPressColor()) : nil;
    case _opPressColorTo: return brush ? ColorText(brush->GetPressColorTo()) : nil;
    case _opOnUp: return events ? events->GetOnUp() : nil;
    case _opOnDown: return events ? events->GetOnDown() : nil;
    case _opOnClick: return events ? events->GetOnClick() : nil;
    case _opOnPress: return events ? events->GetOnPress() : nil;
    case _opSoundUp: return events ? events->GetSoundUp() : nil;
    case _opSoundDown: return events ? events->GetSoundDown() : nil;
    case _opSoundClick: return events ? events->GetSoundClick() : nil;
    case _opSoundPress: return events ? events->GetSoundPress() : nil;
    case _opVolumeUp: return events ? std::to_string(events->GetVolumeUp()) : nil;
    case _opVolumeDown: return events ? std::to_string(events->GetVolumeDown()) : nil;
    case _opVolumeClick: return events ? std::to_string(events->GetVolumeClick()) : nil;
    case _opVolumePress: return events ? std::to_string(events->GetVolumePress()) : nil;
    case _opPitchUp: return events ? events->GetPitchUp() : nil;
    case _opPitchDown: return events ? events->GetPitchDown() : nil;
    case _opPitchClick: return events ? events->GetPitchClick() : nil;
    case _opPitchPress: return events ? events->GetPitchPress() : nil;
    case _opToneUp: return events ? events->GetToneUp() : nil;
    case _opToneDown: return events ? events->GetToneDown() : nil;
    case _opToneClick: return events ? events->GetToneClick() : nil;
    case _opTonePress: return events ? events->GetTonePress() : nil;
    case _opFirstLeft: return line ? Rounded(line->GetFirstLeft()) : nil;
    case _opFirstTop: return line ? Rounded(line->GetFirstTop()) : nil;
    case _opSecondLeft: return line ? Rounded(line->GetSecondLeft()) : nil;
    case _opSecondTop: return line ? Rounded(line->GetSecondTop()) : nil;
    case _opPicturePath: return image ? image->GetPicturePath() : nil;
    case _opPictureName: return image ? image->GetPictureName() : nil;
    case _opPictureRatio: return image ? std::to_string(image->GetPictureRatio()) : nil;
    case _opStatic:
      if (auto* s = query<IOvStaticProperty>(&c)) return Bool(s->GetStatic());
      return nil;
    case _opChecked:
      if (auto* s = query<IOvCheckedProperty>(&c)) return Bool(s->GetChecked());
      return nil;
    case _opHourMinuteVisible:
      if (auto* s = query<IOvHourMinuteVisibleProperty>(&c)) return Bool(s->GetHourMinuteVisible());
      return nil;
    case _opSecondVisible:
      if (auto* s = query<IOvSecondVisibleProperty>(&c)) return Bool(s->GetSecondVisible());
      return nil;
    case _opTicksVisible:
      if (auto* s = query<IOvTicksVisibleProperty>(&c)) return Bool(s->GetTicksVisible());
      return nil;
    case _opNoPTR:
      if (auto* s = query<IOvNoPointerProperty>(&c)) return Bool(s->GetNoPTR());
      return nil;
    case _opFlat:
      if (auto* s = query<IOvFlatProperty>(&c)) return Bool(s->GetFlat());
      return nil;
    case _opNoBG:
      if (auto* s = query<IOvNoBackgroundProperty>(&c)) return Bool(s->GetNoBG());
      return nil;
    case _opEnabled:
      if (auto* s = query<IOvEnabledProperty>(&c)) return Bool(s->GetEnabled());
      return nil;
    case _opClear:
      if (auto* s = query<IOvSketchClearProperty>(&c)) return Bool(s->GetClear());
      return nil;
    case _opAutoSize:
      if (auto* s = query<IOvKeysProperty>(&c)) return Bool(s->GetAutoSize());
      return nil;
    case _opState: return toggle ? Bool(toggle->GetState()) : nil;
    case _opSigned:
      if (auto* s = query<IOvNumberProperty>(&c)) return Bool(s->GetSigned());
      return nil;
    case _opLength:
      if (auto* s = query<IOvNumberProperty>(&c)) return std::to_string(s->GetLength());
      return nil;
    case _opStateOffCaption: return toggle ? toggle->GetStateOffCaption() : nil;
    case _opStateOnCaption: return toggle ? toggle->GetStateOnCaption() : nil;
    case _opValue:
    case _opNumberValue:
      if (auto* s = query<IOvValueProperty>(&c)) return Rounded(s->GetValue());
      return nil;
    case _opPosition: return progress ? std::to_string(progress->GetPosition()) : nil;
    case _opMinPos: return progress ? std::to_string(progress->GetMinPos()) : nil;
    case _opMaxPos: return progress ? std::to_string(progress->GetMaxPos()) : nil;
    case _opSmooth: return progress ? Bool(progress->GetSmooth()) : nil;
    case _opShowPercent: return progress ? Bool(progress->GetShowPercentage()) : nil;
    case _opShowPosition: return progress ? Bool(progress->GetShowPosition()) : nil;
    case _opSpinnerStyle:
      if (auto* s = query<IOvSpinnerProperty>(&c)) return ListItem(SpinnerStyleNames(), s->GetStyle());
      return nil;
    case _opSpinnerScale:
      if (auto* s = query<IOvSpinnerProperty>(&c)) return ListItem(SpinnerScaleNames(), s->GetScale());
      return nil;
    case _opHour: return clock ? std::to_string(clock->GetHour()) : nil;
    case _opMinute: return clock ? std::to_string(clock->GetMinute()) : nil;
    case _opSecond: return clock ? std::to_string(clock->GetSecond()) : nil;
    case _opMajor: return ticks ? std::to_string(ticks->GetMajor()) : nil;
    case _opMinor: return ticks ? std::to_string(ticks->GetMinor()) : nil;
    case _opRange:
      if (auto* s = query<IOvRangeProperty>(&c)) return std::to_string(s->GetRange());
      return nil;
    case _opSize:
      if (auto* s = query<IOvScrollSizeProperty>(&c)) return std::to_string(s->GetSize());
      return nil;
    // The tag, like the name, belongs to the block itself, so it needs no interface and is never
    // missing.
    case _opTag: return std::to_string(c.Tag);
    case _opColorFormat:
      if (auto* s = query<IOvSketchFormatProperty>(&c)) return std::to_string(s->GetColorFormat());
      return nil;
    // A property without a case of its own shows as "nil" even if the control has it, so a new
    // property needs an entry above.
    default:
      return nil;
  }
}

namespace {

bool IsVolume(TObjectProperty id) {
  return id == _opVolumeUp || id == _opVolumeDown || id == _opVolumeClick || id == _opVolumePress;
}

// The value all selected controls that are no group blocks share; empty
// when they differ ("100" for the opacity and the volumes), "nil" without
// such controls.
std::string SelectionValue(const std::vector<TCustomDiagramBlock*>& controls, TObjectProperty id, bool ft8xx) {
  std::string first;
  // Kept apart from the text because an empty string is a valid first value, such as an empty
  // caption; testing first.empty() would take the next control for the first one.
  bool any = false;
  for (TCustomDiagramBlock* c : controls) {
    // A group block would answer "nil" for properties it lacks and so spoil a value that the real
    // controls agree on.
    if (IsGroupBlock(c)) continue;
    // Equality is that of the shown text: left edges of 9.9 and 10.2 both read "10" and count as
    // shared.
    const std::string v = ValueText(*c, id, ft8xx);
    if (!any) {
      first = v, any = true;
    } else if (v != first) {
      // The first difference settles the answer. Widths of 50 and 80 give an empty value, while
      // volumes of 50 and 80 give "100".
      return id == _opOpacity || IsVolume(id) ? "100" : "";
    }
  }
  return any ? first : "nil";
}

}  // namespace

// Runs in a fixed order: clear the layer selection, collect the controls with their common
// properties and layers, announce the layers, write the property lines, then count what lies
// outside groups. The diagram's selection is only read; LastSelControl is the one field set
// directly here.
std::unique_ptr<TSelectionPayload> BuildSelectionPayload(TOvDiagram& diagram, bool pasting, bool ft8xx,
                                                         const TSelectionSends& sends) {
  auto payload = std::make_unique<TSelectionPayload>();
  // Done even while pasting and for an empty selection, and before any layer is announced, since
  // clearing afterwards would undo those announcements. Both callbacks may be left empty.
  if (sends.ClearLayerSelection) sends.ClearLayerSelection();
  std::vector<TCustomDiagramBlock*> selected;
  TObjectPropertySet set;
  bool started = false;
  // Each layer of the selection is named once, in the order of its last
  // control: the layer of the last control stays the current one, as if
  // each control's were named (a send per control made a selection of
  // hundreds of widgets take minutes, every send updating the commands).
  std::vector<int> layers;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i) {
    TCustomDiagramBlock* c = diagram.Selecteds(i);
    selected.push_back(c);
    if (auto* ps = query<IOvPropertySet>(c)) {
      // The first set is taken whole and later ones can only narrow it: {Left, Width, Caption} and
      // {Left, Width, Color} leave {Left, Width}. The flag is needed because an empty set may be
      // the true result. A control without the interface does not narrow the set.
      set = started ? (set & ps->GetPropertySet()) : ps->GetPropertySet();
      started = true;
    }
    // Removing the layer before appending it moves it to the end: controls on layers 1, 2, 1 give
    // the order 2, 1, so layer 1 is sent last.
    std::erase(layers, c->Layer);
    layers.push_back(c->Layer);
  }
  if (!pasting && sends.LayerCellSelected)
    for (int layer : layers) sends.LayerCellSelected(diagram, layer);
  // Several controls have no common name to show or edit, so the property is dropped instead of
  // being listed with an empty value.
  if (selected.size() > 1) set.reset(_opName);
  // The lines follow the numeric order of the property ids, whatever the order in which the
  // controls were selected.
  for (size_t id = 0; id < set.size(); ++id) {
    if (!set.test(id)) continue;
    std::string name;
    ObjectPropertyName(TObjectProperty(id), name);
    payload->Names->push_back("_op" + name + "=" + SelectionValue(selected, TObjectProperty(id), ft8xx));
  }
  // Controls outside groups: a member of a group is never counted.
  std::vector<TCustomDiagramBlock*> outside;
  TCustomDiagramBlock* group = nullptr;
  for (TCustomDiagramBlock* c : selected) {
    // Members are skipped even when their group block is not selected itself. The group block
    // counts as one entry unless it is in turn a member of another group.
    if (GroupOf(diagram, *c) != nullptr) continue;
    outside.push_back(c);
    if (group == nullptr && IsGroupBlock(c)) group = c;
  }
  payload->Count = int32_t(outside.size());
  // A selected group with its three selected members gives a count of 1 and the group as the
  // control. With two or more entries, or none, no control is set here.
  if (outside.size() == 1) payload->Control = group ? group : outside.front();
  // Takes the first control of the whole selection, which may be a member of a group. An empty
  // selection leaves the earlier name in place.
  if (!selected.empty()) diagram.LastSelControl = selected.front()->Name;
  return payload;
}

}  // namespace qb::workspace
