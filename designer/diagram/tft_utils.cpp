/*
 * Gives the designer's block code its lookups and measurements: colours and font names from text,
 * caption sizes, and whether an event does anything. Caption texts start from the first text cell
 * and may then be changed by a hook registered for the block's class name; the measurer turns them
 * into pixels. The hook table is shared by the whole process, so a hook has to be set before the
 * captions it affects are measured.
 */
#include "designer/diagram/tft_utils.h"

#include <cmath>
#include <map>

#include "designer/diagram/capabilities.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::diagram {

// ---- colours ----------------------------------------------------------------------

TColor TextToColor(std::string_view text) {
  const std::string t = platform::Trim(text);
  int64_t named = 0;
  if (ColorIdents().ValueOf(t, named)) return TColor(named & 0xFFFFFF);
  int32_t number = 0;
  // The cast to unsigned comes before the mask, so -1 gives 0xFFFFFF and $12345678 gives 0x345678.
  if (!t.empty() && platform::TryStrToInt(t, number)) return TColor(uint32_t(number) & 0xFFFFFFu);
  return 0xFFFFFF;
}

// ---- fonts ------------------------------------------------------------------------

std::string SubstituteFontName(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"Arial", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},
      {"Arial Narrow", "Liberation Sans Narrow"},
      {"Times New Roman", "Liberation Serif"},
      {"Times", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"Courier", "Liberation Mono"},
      {"Consolas", "DejaVu Sans Mono"},
      {"Lucida Console", "DejaVu Sans Mono"},
      {"Fixedsys", "DejaVu Sans Mono"},
      {"Terminal", "DejaVu Sans Mono"},
      {"MS Sans Serif", "DejaVu Sans"},
      {"Microsoft Sans Serif", "DejaVu Sans"},
      {"MS Shell Dlg", "DejaVu Sans"},
      {"MS Shell Dlg 2", "DejaVu Sans"},
      {"Tahoma", "DejaVu Sans"},
      {"Verdana", "DejaVu Sans"},
      {"Segoe UI", "DejaVu Sans"},
      {"System", "DejaVu Sans"},
      {"MS Serif", "DejaVu Serif"},
      {"Georgia", "DejaVu Serif"},
  };
  // Whole names are compared, so "Arial Narrow" is not caught by the "Arial" row, and the first
  // match is returned without a second lookup. An empty name matches no row and takes the pack's
  // default.
  for (const auto& [from, to] : kTable)
    if (platform::SameText(name, from)) return std::string(to);
  if (name.empty()) return TPackDefaults::FontName;
  return std::string(name);
}

// ---- captions ----------------------------------------------------------------------

namespace {

// Built on first use, so a hook may be registered from another file's static initialiser whatever
// the initialisation order.
std::map<std::string, TCaptionHook>& CaptionHooks() {
  static std::map<std::string, TCaptionHook> hooks;
  return hooks;
}

const TDiagramFont& CaptionFont(const TCustomDiagramBlock& block) {
  return block.TextCells.Count() > 0 ? static_cast<const TTextCell&>(block.TextCells[0]).Font : block.Font;
}

// NaN and infinity become 0 as well as negative values.
double NotNegative(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}  // namespace

void SetCaptionHook(const std::string& className, TCaptionHook hook) {
  if (hook)
    CaptionHooks()[className] = std::move(hook);
  else
    CaptionHooks().erase(className);
}

TCaptionTexts CaptionTexts(const TCustomDiagramBlock& block) {
  TCaptionTexts texts;
  // Without a cell both texts stay empty. The hook runs afterwards on these defaults, so it may
  // change just one text or the factor.
  if (block.TextCells.Count() > 0) texts.Height = texts.Width = static_cast<const TTextCell&>(block.TextCells[0]).Text;
  const auto hook = CaptionHooks().find(block.ClassName());
  if (hook != CaptionHooks().end()) hook->second(block, texts);
  return texts;
}

TCaptionTexts ToggleCaptionTexts(bool state, const std::string& onCaption, const std::string& offCaption) {
  TCaptionTexts texts;
  texts.Height = state ? onCaption : offCaption;
  // Length is counted in bytes, not measured: "On" and "Off" give "Off" (2 against 3). The factor
  // set next turns a measured height of 16 into 20.
  texts.Width = onCaption.size() > offCaption.size() ? onCaption : offCaption;
  texts.HeightFactor = 20.0 / 16.0;
  return texts;
}

bool IsTrueTypeFont(TextMeasurer& measurer, const TDiagramFont& font) { return measurer.IsTrueTypeFont(font); }

double GetCaptionHeight(const TCustomDiagramBlock& block, TextMeasurer& measurer) {
  const TCaptionTexts texts = CaptionTexts(block);
  const TDiagramFont& font = CaptionFont(block);
  // A font that is not an outline font takes the plain line height, and neither the caption text
  // nor HeightFactor plays a part.
  if (!measurer.IsTrueTypeFont(font)) return NotNegative(measurer.TextHeight(font));
  const TTextBounds b = measurer.MeasureText(font, texts.Height);
  return NotNegative((b.Bottom - b.Top) * texts.HeightFactor);
}

double GetCaptionWidth(const TCustomDiagramBlock& block, TextMeasurer& measurer) {
  const TCaptionTexts texts = CaptionTexts(block);
  const TDiagramFont& font = CaptionFont(block);
  if (!measurer.IsTrueTypeFont(font)) return NotNegative(measurer.TextWidth(font, texts.Width));
  return NotNegative(measurer.MeasureText(font, texts.Width).Right);
}

// The block and the key are ignored, so keys in one font get one size. Unlike the caption sizes,
// the result is not clamped at 0.
double GetKeyCharWidth(const TCustomDiagramBlock&, char, const TDiagramFont& font, TextMeasurer& measurer) {
  if (!measurer.IsTrueTypeFont(font)) return measurer.TextWidth(font, "M");
  const TTextBounds b = measurer.MeasureText(font, "M");
  return b.Right - b.Left;
}

double GetKeyCharHeight(const TCustomDiagramBlock&, char, const TDiagramFont& font, TextMeasurer& measurer) {
  if (!measurer.IsTrueTypeFont(font)) return measurer.TextHeight(font);
  const TTextBounds b = measurer.MeasureText(font, "M");
  return b.Bottom - b.Top;
}

// ---- events ------------------------------------------------------------------------

namespace {

// A published text property; `missing` when the class has none.
std::string StringProp(TPersistent& object, const std::string& name, const std::string& missing) {
  const TPropInfo* p = FindProperty(object.ClassInfo(), name);
  if (p == nullptr || p->Kind != TPropKind::String || !p->Get) return missing;
  return p->Get(object).Str;
}

bool HasAction(const std::string& handler, const std::string& sound) { return !handler.empty() || sound != "None"; }

}  // namespace

bool HasEventAction(TPersistent* object, int event, bool isScreen) {
  if (object == nullptr) return false;
  if (isScreen) {
    // The row index is the event number. Row 2 holds nulls because a click is not looked up for a
    // screen, and it keeps 3 and 4 in place; the range test must come before the row is read.
    static const char* const kEvents[][2] = {
        {"OnUp", "SoundUp"}, {"OnDown", "SoundDown"}, {nullptr, nullptr}, {"OnPress", "SoundPress"}, {"OnTagChange", "SoundTagChange"}};
    if (event < 0 || event > 4 || kEvents[event][0] == nullptr) return false;
    // A property the class lacks reads as "" or "None", the values HasAction takes as no action.
    return HasAction(StringProp(*object, kEvents[event][0], ""), StringProp(*object, kEvents[event][1], "None"));
  }
  auto* events = query<IOvEventsProperty>(object);
  if (events == nullptr) return false;
  switch (event) {
    case 0: return HasAction(events->GetOnUp(), events->GetSoundUp());
    case 1: return HasAction(events->GetOnDown(), events->GetSoundDown());
    case 2: return HasAction(events->GetOnClick(), events->GetSoundClick());
    case 3: return HasAction(events->GetOnPress(), events->GetSoundPress());
    default: return false;
  }
}

// ---- the selection record -------------------------------------------------------------

TSetObject::TSetObject() : Names(std::make_unique<std::vector<std::string>>()) {}

// Control is just cleared, as the block is not owned here; Names frees its vector itself.
TSetObject::~TSetObject() {
  Control = nullptr;
  Count = 0;
}

}  // namespace qb::diagram
