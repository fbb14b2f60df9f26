/*
 * Holds the display attributes of a highlighter, reports their changes to listeners, and keeps a
 * process-wide list of factories that create highlighters by language title. A changed attribute
 * calls its owner's DefHighlightChange, which either tells the listeners at once or, inside
 * BeginUpdate and EndUpdate, notes the change for later. Attributes reach their owner through a
 * plain back pointer that AddAttribute sets and the highlighter's destructor clears. Colour
 * schemes pass through the same route, one section per attribute.
 */
#include "platform/synhighlighter.h"

#include <algorithm>

#include "platform/ini.h"
#include "platform/text.h"

namespace qb::platform {

// --- TSynHighlighterAttributes ---------------------------------------------

TSynHighlighterAttributes::TSynHighlighterAttributes(std::string name, TFontStyles defaultStyle)
    : name_(std::move(name)), style_(defaultStyle), defaultStyle_(defaultStyle) {}

// An attribute not yet added to a highlighter has no owner, so its changes go unreported.
void TSynHighlighterAttributes::Changed() {
  if (owner_) owner_->DefHighlightChange();
}

void TSynHighlighterAttributes::SetForeground(TColor value) {
  if (foreground_ == value) return;
  foreground_ = value;
  Changed();
}

void TSynHighlighterAttributes::SetBackground(TColor value) {
  if (background_ == value) return;
  background_ = value;
  Changed();
}

void TSynHighlighterAttributes::SetStyle(TFontStyles value) {
  // Bits outside the four flags are dropped before the comparison, so 19 becomes 3, bold and
  // italic, and setting it on a style of 3 reports nothing.
  value &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
  if (style_ == value) return;
  style_ = value;
  Changed();
}

void TSynHighlighterAttributes::SetDefaults(TColor foreground, TColor background,
                                            TFontStyles style) {
  defaultForeground_ = foreground;
  defaultBackground_ = background;
  defaultStyle_ = style;
  // Compares the current values with the new defaults, so the three assignments give one
  // notification at most, and none when nothing differs.
  ResetToDefaults();
}

void TSynHighlighterAttributes::ResetToDefaults() {
  bool changed = foreground_ != defaultForeground_ || background_ != defaultBackground_ ||
                 style_ != defaultStyle_;
  foreground_ = defaultForeground_;
  background_ = defaultBackground_;
  style_ = defaultStyle_;
  if (changed) Changed();
}

void TSynHighlighterAttributes::Assign(const TSynHighlighterAttributes& source) {
  bool changed = foreground_ != source.foreground_ || background_ != source.background_ ||
                 style_ != source.style_;
  foreground_ = source.foreground_;
  background_ = source.background_;
  style_ = source.style_;
  if (changed) Changed();
}

bool TSynHighlighterAttributes::LoadFromScheme(const TIniFile& scheme) {
  if (!scheme.SectionExists(name_)) return false;
  // Starts from the current values, so a key missing from the section leaves its property as it
  // was. All three are then stored before a single notification.
  TColor fg = foreground_, bg = background_;
  TFontStyles st = style_;
  if (scheme.ValueExists(name_, "Background"))
    bg = scheme.ReadInteger(name_, "Background", bg);
  if (scheme.ValueExists(name_, "Foreground"))
    fg = scheme.ReadInteger(name_, "Foreground", fg);
  if (scheme.ValueExists(name_, "Style"))
    st = static_cast<TFontStyles>(scheme.ReadInteger(name_, "Style", st) &
                                  (fsBold | fsItalic | fsUnderline | fsStrikeOut));
  bool changed = fg != foreground_ || bg != background_ || st != style_;
  foreground_ = fg;
  background_ = bg;
  style_ = st;
  if (changed) Changed();
  return true;
}

void TSynHighlighterAttributes::SaveToScheme(TIniFile& scheme) const {
  scheme.WriteInteger(name_, "Background", background_);
  scheme.WriteInteger(name_, "Foreground", foreground_);
  scheme.WriteInteger(name_, "Style", style_);
}

// --- TSynCustomHighlighter -------------------------------------------------

TSynCustomHighlighter::TSynCustomHighlighter() = default;

// Cuts the back pointers first, so no attribute can call into a highlighter that is being
// destroyed.
TSynCustomHighlighter::~TSynCustomHighlighter() {
  for (auto& a : attributes_) a->owner_ = nullptr;
}

const TSynCharSet& TSynCustomHighlighter::IdentifierChars() const {
  static const TSynCharSet chars = [] {
    TSynCharSet s;
    s.IncludeRange('0', '9');
    s.IncludeRange('A', 'Z');
    s.Include('_');
    s.IncludeRange('a', 'z');
    // The gaps at 215 and 247 leave out the multiplication and division signs of Windows-1252; the
    // rest of 192 to 255 are letters.
    s.IncludeRange(192, 214);
    s.IncludeRange(216, 246);
    s.IncludeRange(248, 255);
    return s;
  }();
  return chars;
}

TSynHighlighterAttributes* TSynCustomHighlighter::Attribute(int index) const {
  if (index < 0 || index >= AttrCount()) return nullptr;
  return attributes_[static_cast<size_t>(index)].get();
}

TSynHighlighterAttributes* TSynCustomHighlighter::AttributeByName(std::string_view name) const {
  for (const auto& a : attributes_)
    if (AnsiSameText(a->Name(), name)) return a.get();
  return nullptr;
}

TSynHighlighterAttributes* TSynCustomHighlighter::AddAttribute(
    std::unique_ptr<TSynHighlighterAttributes> attr) {
  if (!attr || AttributeByName(attr->Name())) return nullptr;
  // Finds the first name not less than the new one, which keeps the list sorted without regard to
  // case.
  auto pos = std::lower_bound(attributes_.begin(), attributes_.end(), attr->Name(),
                              [](const std::unique_ptr<TSynHighlighterAttributes>& a,
                                 const std::string& n) {
                                return AnsiCompareText(a->Name(), n) < 0;
                              });
  attr->owner_ = this;
  // Taken before the move empties attr. The pointer stays valid when the vector grows, because the
  // attribute itself does not move. Adding sends no notification.
  TSynHighlighterAttributes* raw = attr.get();
  attributes_.insert(pos, std::move(attr));
  return raw;
}

int TSynCustomHighlighter::LoadFromScheme(const TIniFile& scheme) {
  // Holds back the attributes' own reports, so a scheme that changes five of them reaches the
  // listeners once. The result counts sections found, even those that changed nothing.
  BeginUpdate();
  int loaded = 0;
  for (auto& a : attributes_)
    if (a->LoadFromScheme(scheme)) ++loaded;
  EndUpdate();
  return loaded;
}

void TSynCustomHighlighter::SaveToScheme(TIniFile& scheme) const {
  for (const auto& a : attributes_) a->SaveToScheme(scheme);
}

int TSynCustomHighlighter::AddChangeListener(TChangeListener listener) {
  // Handles count up from 1 and are not given out again after a removal, so an old handle cannot
  // remove a newer listener.
  int handle = nextListener_++;
  listeners_.emplace_back(handle, std::move(listener));
  return handle;
}

void TSynCustomHighlighter::RemoveChangeListener(int handle) {
  std::erase_if(listeners_, [handle](const auto& l) { return l.first == handle; });
}

void TSynCustomHighlighter::BeginUpdate() { ++updateCount_; }

void TSynCustomHighlighter::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, which keeps the count from going below zero.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0 && changedWhileUpdating_) {
    // Cleared before the listeners run, so a batch that one of them starts begins with no change
    // noted. With nested batches, only the outermost EndUpdate gets here.
    changedWhileUpdating_ = false;
    DefHighlightChange();
  }
}

void TSynCustomHighlighter::DefHighlightChange() {
  if (updateCount_ > 0) {
    changedWhileUpdating_ = true;
    return;
  }
  // A listener may detach itself while being told; work on a copy.
  auto listeners = listeners_;
  // Additions and removals made during this round count from the next one, so a listener removed
  // by an earlier one is still called here. Empty functions are skipped, as calling one would
  // throw.
  for (auto& l : listeners)
    if (l.second) l.second();
}

// --- registry of highlighter classes ---------------------------------------

namespace {
struct TRegistration {
  std::string ClassName;
  std::string Title;
  THighlighterFactory Factory;
};
// Built on the first call, so static initialisers in other source files can register whatever
// order they run in.
std::vector<TRegistration>& Registry() {
  static std::vector<TRegistration> registry;
  return registry;
}
}  // namespace

// The title doubles as the class name. It is checked against the titles of all entries, including
// those registered with a class name of their own.
bool RegisterPlaceableHighlighter(const std::string& languageTitle, THighlighterFactory factory) {
  for (const auto& r : Registry())
    if (AnsiSameText(r.Title, languageTitle)) return false;
  Registry().push_back({languageTitle, languageTitle, std::move(factory)});
  return true;
}

bool RegisterPlaceableHighlighter(const std::string& className, const std::string& languageTitle,
                                  THighlighterFactory factory) {
  // Class names must match exactly, letter case included, unlike titles. A repeated title is
  // accepted.
  for (const auto& r : Registry())
    if (r.ClassName == className) return false;
  Registry().push_back({className, languageTitle, std::move(factory)});
  return true;
}

std::vector<std::string> RegisteredHighlighters() {
  std::vector<std::string> titles;
  for (const auto& r : Registry()) titles.push_back(r.Title);
  return titles;
}

std::vector<std::string> RegisteredHighlighterClasses() {
  std::vector<std::string> names;
  for (const auto& r : Registry()) names.push_back(r.ClassName);
  return names;
}

std::unique_ptr<TSynCustomHighlighter> CreateHighlighter(std::string_view languageTitle) {
  // When several classes share a title, the earliest one registered with a usable factory wins;
  // entries with an empty factory are passed over.
  for (const auto& r : Registry())
    if (AnsiSameText(r.Title, languageTitle) && r.Factory) return r.Factory();
  return nullptr;
}

}  // namespace qb::platform
