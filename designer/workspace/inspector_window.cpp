/*
 * Fills the inspector's four grids for the selected blocks and for the shown screen, and keeps
 * them in step with the designer. Commands reach Update by name; it rebuilds a pane's rows or
 * refreshes single values. Object rows take their values from "name=value" lines, while screen
 * rows are bound to the page, read their values from it and write them back when the user commits
 * an edit. FBuilding is on during a build, so the change handlers neither write the page nor mark
 * the project. A grid's bound object must be set before its rows, and a choice's list before its
 * value.
 */
#include "designer/workspace/inspector_window.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/project_pnra.h"
#include "designer/core/value_ranges.h"
#include "designer/core/property_rows.h"
#include "designer/diagram/blocks.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/persistent.h"
#include "designer/widgets/inspector_checks.h"
#include "designer/workspace/display_model.h"
#include "designer/workspace/ov_screen.h"
#include "designer/workspace/selection_payload.h"
#include "platform/numparse.h"
#include "platform/qt/colors.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::workspace {

using namespace qb::diagram;
using qb::designer::TCommand;
using qb::designer::TObjectProperty;
using qb::platform::AnsiSameText;
using qb::platform::AnsiToQString;
using qb::platform::QStringToAnsi;

namespace {

// Entries with "=" hold the shown text before it and the stored value after it, so
// "taLeft=_taLeft" shows taLeft and stores _taLeft. Rows that use such a list need NamesShown set,
// as the choice calls for these lists do.
const std::vector<std::string> kTextAlign{"taLeft=_taLeft", "taCenter=_taCenter", "taRight=_taRight"};
const std::vector<std::string> kTextAlignEve{"taNone=_taNone", "taCenter=_taCenter", "taCenterX=_taCenterX",
                                             "taCenterY=_taCenterY", "taRightX=_taRightX"};
const std::vector<std::string> kCheckRadioAlign{"taLeft=_taLeft", "taRight=_taRight"};
const std::vector<std::string> kVerticalAlign{"tavTop=_tavTop", "tavMiddle=_tavMiddle", "tavBottom=_tavBottom"};
const std::vector<std::string> kFontTypes{"SystemFont", "WindowsFont"};
const std::vector<std::string> kSystemFonts{"Nouveau IBM", "Roboto", "Helvetica"};
const std::vector<std::string> kNouveauSizes{"10", "12"};
const std::vector<std::string> kSystemSizes{"8", "10", "12", "14", "18", "24"};
const std::vector<std::string> kWindowsSizes{"8",  "10", "12", "14", "16", "18", "20", "22", "24",
                                             "26", "28", "32", "64", "72", "85", "100", "120"};
const std::vector<std::string> kGradients{"grNone",      "grTopBottom", "grBottomTop",  "grLeftRight",
                                          "grRightLeft", "grLeftTop",   "grRightBottom"};
const std::vector<std::string> kGradientDirections{"grTopBottom", "grBottomTop", "grLeftRight", "grRightLeft"};
const std::vector<std::string> kSpinnerStyles{"_ssCircleDots", "_ssLineDots", "_ssRotatingClock", "_ssOrbitingDots"};
const std::vector<std::string> kSpinnerScales{"_scNone", "_scHalf_Screen", "_scFull_Screen"};
const std::vector<std::string> kColorFormats{"L1 2 Colors=0", "L8 255 Colors=1"};
// UpdateSoundItems compares the row's text with "Play", letter case included; that entry opens the
// tone, volume and pitch rows, and the other two remove them.
const std::vector<std::string> kSounds{"None", "Play", "Stop"};
// These texts are written to the page as they stand. An enum property takes a text only if it
// finds it among its own names, so a changed spelling here would make SetPropertyText refuse the
// choice.
const std::vector<std::string> kOrientations{"dpoPortrait", "dpoLandscape"};
const std::vector<std::string> kGridStyles{"gsDots", "gsLines", "gsRuler"};

// The answer is not kept: the controller is asked for at each call, so rows built after a change
// of controller follow the new one.
bool FT8xx() { return qb::designer::IsFT8xxController(); }

// A Pascal identifier: a letter or "_", then letters, digits and "_".
bool IsValidIdent(const std::string& s) {
  // The cast to unsigned char is needed because the character functions are undefined for negative
  // values, which a plain char above 127 can have. An empty string is no identifier.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A stored position or size as the inspector shows it: as the selection's
// rows show it when built (the number the generated program writes).
std::string StoredText(double v) { return qb::designer::StoredNumberText(v); }

// The value of a screen property as the grid shows it.
std::string PropertyText(TPersistent& object, const std::string& path) {
  // ResolvePath walks a dotted path to the object that holds the last part. An unknown path or a
  // property without a getter gives an empty text, which looks the same as an empty string
  // property.
  auto [holder, info] = ResolvePath(object, path);
  if (holder == nullptr || info == nullptr || !info->Get) return {};
  const TValue v = info->Get(*holder);
  switch (info->Kind) {
    case TPropKind::Boolean: return v.Int ? "true" : "false";
    case TPropKind::Enum: return info->Enum ? EnumToString(*info->Enum, v.Int) : std::to_string(v.Int);
    case TPropKind::Float: return qb::platform::FloatToStr(v.Float);
    case TPropKind::String: return v.Str;
    case TPropKind::Integer:
    case TPropKind::Int64:
      // An integer with a name table shows the name of its value when it has one, and otherwise
      // falls through to the plain decimal number. SetItemValue later turns such a number into "$"
      // form for colour rows.
      if (info->Idents)
        if (const std::string* name = info->Idents->NameOf(v.Int)) return *name;
      return std::to_string(v.Int);
    default: return {};
  }
}

// Writes text into a screen property; false when it does not convert.
bool SetPropertyText(TPersistent& object, const std::string& path, const std::string& text) {
  // The text is converted in full before the setter runs, so a text that does not fit leaves the
  // property as it was.
  auto [holder, info] = ResolvePath(object, path);
  if (holder == nullptr || info == nullptr || !info->Set) return false;
  TValue v;
  switch (info->Kind) {
    // "true" in any letter case sets the flag. Other texts, the empty one included, clear it
    // rather than fail.
    case TPropKind::Boolean: v.Int = AnsiSameText(text, "true") ? 1 : 0; break;
    case TPropKind::Enum:
      // A negative index from Find means the text is not a name of this enum; the write is refused
      // instead of storing that index.
      if (info->Enum == nullptr || info->Enum->Find(text) < 0) return false;
      v.Int = info->Enum->Find(text);
      break;
    case TPropKind::Float:
      if (!qb::platform::TryStrToFloat(text, v.Float)) return false;
      break;
    case TPropKind::String: v.Str = text; break;
    case TPropKind::Integer:
    case TPropKind::Int64:
      // An integer with a name table is read as a colour text, so a name is accepted here as well
      // as the "$" form. Without a table the text must be a whole number.
      if (info->Idents) {
        qb::platform::TColor c = 0;
        if (!qb::platform::StringToColor(text, c)) return false;
        v.Int = c;
      } else if (!qb::platform::TryStrToInt64(text, v.Int)) {
        return false;
      }
      break;
    default: return false;
  }
  info->Set(*holder, v);
  return true;
}

}  // namespace

// ---- lists and names --------------------------------------------------------------------

const std::vector<std::string>& ToneList() {
  // Built once, on the first call, and then shared by reference, so callers may keep the
  // reference. The list has 44 entries: 9 waves and signals, 16 pips, 12 DTMF keys and 7
  // instruments and clicks.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l{"SILENCE", "SQUARE_WAVE", "SINE_WAVE", "SAWTOOTH_WAVE", "TRIANGLE_WAVE",
                               "BEEPING", "ALARM",       "WARBLE",    "CAROUSEL"};
    for (int i = 1; i <= 16; ++i) l.push_back("SHORT_PIPS_" + std::to_string(i));
    l.push_back("DTMF_#");
    l.push_back("DTMF_*");
    for (int i = 0; i <= 9; ++i) l.push_back("DTMF_" + std::to_string(i));
    for (const char* t : {"HARP", "XYLOPHONE", "TUBA", "GLOCKENSPIEL", "ORGAN", "TRUMPET", "CLICK"}) l.push_back(t);
    return l;
  }();
  return list;
}

// Runs from A0 to C8 in semitones: 3 notes of octave 0, 7 octaves of 12 notes, then C8, which
// makes 88. The default pitch A5 that UpdateSoundItems falls back to is one of them.
const std::vector<std::string>& PitchList() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l{"A0", "A#0", "B0"};
    const char* const notes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int octave = 1; octave <= 7; ++octave)
      for (const char* n : notes) l.push_back(n + std::to_string(octave));
    l.push_back("C8");
    return l;
  }();
  return list;
}

// Decides whether a pitch row stands beside the tone: "DTMF_5" and "CLICK" have none, while "HARP"
// and even "SILENCE" do. The test is case-sensitive and expects the spelling of ToneList.
bool ToneHasPitch(const std::string& tone) { return tone.find("DTMF") == std::string::npos && tone != "CLICK"; }

// Turns a property path into the caption of its row. The fixed pairs are tried first, then the
// event patterns, and a name that fits neither is its own caption. Different paths may share a
// caption, such as the two "Color" rows, so such rows must stand under different parents or
// MakeRow would take one for the other.
std::string ItemCaption(const std::string& name) {
  static const std::pair<const char*, const char*> kPairs[] = {
      {"OvDiagram.StartScreen", "StartScreen"},
      {"OvDiagram.Color", "Color"},
      {"OvDiagram.PageSettings.Orientation", "Orientation"},
      {"OvDiagram.Static_", "Static"},
      {"OvDiagram.Active", "Active"},
      {"OvDiagram.SniffObjectEvents", "SniffObjectEvents"},
      {"OvDiagram.ShowRuler", "ShowRuler"},
      {"OvDiagram.SnapGrid.Visible", "Visible"},
      {"OvDiagram.SnapGrid.Style", "Style"},
      {"OvDiagram.SnapGrid.SizeX", "SizeX"},
      {"OvDiagram.SnapGrid.SizeY", "SizeY"},
      {"OvDiagram.SnapGrid.Pen.Color", "Color"},
      {"OvDiagram.SnapGrid.Active", "ForceSnaping"},
  };
  for (const auto& [from, to] : kPairs)
    if (name == from) return to;
  const std::string prefix = "OvDiagram.";
  if (name.starts_with(prefix)) {
    const std::string p = name.substr(prefix.size());
    if (p == "OnUp" || p == "OnDown" || p == "OnTagChange" || p == "OnPress") return p;
    // The event is dropped because the category row above already tells it: "OvDiagram.ToneUp" and
    // "OvDiagram.TonePress" both become "Tone".
    for (const char* kind : {"Tone", "Pitch", "Volume", "Sound"})
      for (const char* ev : {"Up", "Down", "TagChange", "Press"})
        if (p == std::string(kind) + ev) return kind;
  }
  return name;
}

// Goes the other way from ItemCaption, but needs the parent row, because "Action", "Sound",
// "Tone", "Pitch" and "Volume" occur once under each event. A name that is already a full path
// comes back unchanged.
std::string ItemPropertyPath(const std::string& name, const TInspectorItem* parent) {
  static const std::pair<const char*, const char*> kPairs[] = {
      {"PenWidth", "Pen.Width"},
      {"PenColor", "Pen.Color"},
      {"Static", "OvDiagram.Static_"},
      {"FontName", "Font.Name"},
      {"FontSize", "Font.Size"},
      {"FontColor", "Font.Color"},
      {"FontStartChar", "StartChar"},
      {"FontEndChar", "EndChar"},
      {"GradientEnabled", "Gradient.Visible"},
      {"GradientDirection", "Gradient.Direction"},
      {"GradientStartColor", "Gradient.StartColor"},
      {"GradientEndColor", "Gradient.EndColor"},
  };
  for (const auto& [from, to] : kPairs)
    if (name == from) return to;
  // Gives the row's caption if it is one of the four screen events, else an empty text. A null row
  // is allowed, so callers can pass a missing parent.
  auto screenCategory = [](const TInspectorItem* row) {
    if (row == nullptr) return std::string();
    const std::string c = row->Caption();
    return c == "OnUp" || c == "OnDown" || c == "OnTagChange" || c == "OnPress" ? c : std::string();
  };
  if (name == "Action") {
    const std::string c = screenCategory(parent);
    if (!c.empty()) return "OvDiagram." + c;
  }
  if (name == "Sound") {
    const std::string c = screenCategory(parent);
    // substr(2) cuts the "On": a "Sound" row under "OnTagChange" is bound to
    // "OvDiagram.SoundTagChange".
    if (!c.empty()) return "OvDiagram.Sound" + c.substr(2);
  }
  if (name == "Tone" || name == "Pitch" || name == "Volume") {
    // These rows stand one level deeper, below the sound row, so the event is the caption of the
    // grandparent: "Volume" under "Sound" under "OnUp" gives "OvDiagram.VolumeUp".
    const std::string c = screenCategory(parent ? parent->ParentItem() : nullptr);
    if (!c.empty()) return "OvDiagram." + name + c.substr(2);
  }
  return name;
}

// ---- the window ---------------------------------------------------------------------------

TfrmInspector::TfrmInspector(QWidget* parent) : QWidget(parent) {
  setObjectName("frmInspector");
  setWindowTitle("frmInspector");
  auto* panel = new QVBoxLayout(this);
  panel->setObjectName("ObjInspector_panel");
  panel->setContentsMargins(2, 2, 2, 2);

  ComponentsGroupBox = new QGroupBox("Components", this);
  ComponentsGroupBox->setObjectName("ComponentsGroupBox");
  auto* cl = new QVBoxLayout(ComponentsGroupBox);
  ComponentsCB = new QComboBox(ComponentsGroupBox);
  ComponentsCB->setObjectName("ComponentsCB");
  ComponentsCB->setToolTip("Select component");
  ComponentsCB->setEditable(true);
  ComponentsCB->setInsertPolicy(QComboBox::NoInsert);
  componentsPager = new QTabWidget(ComponentsGroupBox);
  componentsPager->setObjectName("componentsPager");
  // The grids are made without a parent; addTab below puts them into the pager, which then owns
  // them. The same holds for the two screen grids.
  ObjInspector = new TInspectorGrid();
  ObjInspector->setObjectName("ObjInspector");
  EventsInspector = new TInspectorGrid();
  EventsInspector->setObjectName("EventsInspector");
  // A second name for the same widget, not another page; both pointers stay valid as long as the
  // grid does.
  componentProp_pg = ObjInspector;
  componentEvent_pg = EventsInspector;
  componentsPager->addTab(ObjInspector, "Properties");
  componentsPager->addTab(EventsInspector, "Events");
  cl->addWidget(ComponentsCB);
  cl->addWidget(componentsPager);

  ScreenGroupBox = new QGroupBox("Screens", this);
  ScreenGroupBox->setObjectName("ScreenGroupBox");
  auto* sl = new QVBoxLayout(ScreenGroupBox);
  ScreensCB = new QComboBox(ScreenGroupBox);
  ScreensCB->setObjectName("ScreensCB");
  ScreensCB->setToolTip("Select screen");
  screenPager = new QTabWidget(ScreenGroupBox);
  screenPager->setObjectName("screenPager");
  ScreenInspector = new TInspectorGrid();
  ScreenInspector->setObjectName("ScreenInspector");
  ScreenInspector->setToolTip("Screen properties");
  ScrEventsInspector = new TInspectorGrid();
  ScrEventsInspector->setObjectName("ScrEventsInspector");
  screenProp_pg = ScreenInspector;
  screenEvent_pg = ScrEventsInspector;
  screenPager->addTab(ScreenInspector, "Properties");
  screenPager->addTab(ScrEventsInspector, "Events");
  sl->addWidget(ScreensCB);
  sl->addWidget(screenPager);

  panel->addWidget(ComponentsGroupBox, 3);
  panel->addWidget(ScreenGroupBox, 2);

  // The value an event row had when it was selected (the handler-name
  // check compares with it).
  auto remember = [this](TInspectorGrid&, TInspectorItem& row) { FSelectedEventValue = row.Text(); };
  EventsInspector->OnSelectItem = remember;
  ScrEventsInspector->OnSelectItem = remember;
  // Tab 1 is Events. It starts hidden and is shown by ShowObjectProperties when the selection has
  // event rows; the screen's own tab follows the controller in "on form show event".
  componentsPager->setTabVisible(1, false);
  screenPager->setTabVisible(1, false);
  // Both tabs of a pane stay whole: the pane is never narrower than they
  // are (a scrolled tab bar hid Events on a narrow pane).
  componentsPager->setUsesScrollButtons(false);
  screenPager->setUsesScrollButtons(false);
}

// ---- handler setters ------------------------------------------------------------------------

void TfrmInspector::SetObjectChange(const TChange& f) {
  // An empty function is ignored and leaves the earlier handler in place, so a handler cannot be
  // taken away through this setter. The other setters keep the same rule.
  if (!f) return;
  ObjInspector->OnChange = f;
  EventsInspector->OnChange = f;
}

void TfrmInspector::SetScreenChange(const TChange& f) {
  if (!f) return;
  // A screen row writes its property before the controller sees the change.
  auto both = [this, f](TInspectorGrid& g, TInspectorItem& row, const std::string& value) {
    // While the rows are being built the page is the source of their values, so writing back is
    // held off until the build is over.
    if (!FBuilding) WriteScreenRow(row);
    f(g, row, value);
  };
  ScreenInspector->OnChange = both;
  ScrEventsInspector->OnChange = both;
}

void TfrmInspector::SetObjectEdit(const std::function<bool(TInspectorGrid&, TInspectorItem&, const std::string&)>& f) {
  if (f) ObjInspector->OnEdit = f;
}

void TfrmInspector::SetObjectEditEnd(const std::function<void(TInspectorGrid&, TInspectorItem&)>& f) {
  if (f) ObjInspector->OnEditEnd = f;
}

void TfrmInspector::SetEditorDblClick(const std::function<void(TInspectorGrid&)>& f) {
  if (!f) return;
  EventsInspector->OnEditorDblClick = f;
  ScrEventsInspector->OnEditorDblClick = f;
}

void TfrmInspector::SetComponentSelect(const std::function<void(int)>& f) {
  // Each call adds a connection and does not replace the one before, so calling this twice runs
  // two handlers per choice. The activated signal comes from a user's choice, not from
  // setCurrentIndex, which lets the code below move the combo without starting a selection.
  if (f) QObject::connect(ComponentsCB, &QComboBox::activated, this, f);
}

void TfrmInspector::SetScreenComboChange(const std::function<void(int)>& f) {
  if (f) QObject::connect(ScreensCB, &QComboBox::activated, this, f);
}

// ---- commands ---------------------------------------------------------------------------

void TfrmInspector::Update(TCommand& c) {
  const std::string& n = c.GetName();
  // A payload of another type becomes null here, and the methods that take the selection return on
  // null, so the branches need no check of their own.
  auto* selection = dynamic_cast<TSelectionPayload*>(c.GetObject());
  // The commands that carry an index pass the number itself in the pointer; it is cast back and
  // not followed.
  const intptr_t index = reinterpret_cast<intptr_t>(c.GetPointer());
  if (n == "selection has changed on screen") {
    ShowObjectProperties(selection);
    ShowSelectionName(selection);
  } else if (n == "object moved on screen") {
    UpdatePositionItems(selection);
  } else if (n == "object resized on screen") {
    UpdateBoundsItems(selection);
  } else if (n == "diagram control rotated") {
    UpdateRotationItems(selection);
  } else if (n == "refresh screen in inspector") {
    auto* page = dynamic_cast<TOvScreen*>(c.GetObject());
    ShowScreenProperties(page);
    if (page == nullptr) return;
    const auto& names = page->OvDiagram().DControlNames;
    ComponentsCB->clear();
    for (const auto& s : names) ComponentsCB->addItem(AnsiToQString(s));
    if (!names.empty()) {
      const std::string& last = page->OvDiagram().LastSelControl;
      // findText gives -1 when the last selected control is no longer on the page; the max then
      // falls back to the first name. With no names at all the combo stays cleared.
      const int i = last.empty() ? 0 : ComponentsCB->findText(AnsiToQString(last));
      ComponentsCB->setCurrentIndex(std::max(i, 0));
    }
  } else if (n == "get inspector components combo list" || n == "get inspector screen combo list") {
    auto* list = dynamic_cast<TTextLines*>(c.GetObject());
    if (list == nullptr) return;
    QComboBox* combo = n == "get inspector screen combo list" ? ScreensCB : ComponentsCB;
    // Clearing loses the current choice and a refreshed list may have moved it, so it is kept as
    // text and looked up again. An editable combo also keeps a text that is not in the list, such
    // as "3 objects selected".
    const QString shown = combo->currentText();
    combo->clear();
    for (const auto& s : list->Lines) combo->addItem(AnsiToQString(s));
    const int i = combo->findText(shown);
    if (i >= 0) combo->setCurrentIndex(i);
    else if (combo->isEditable()) combo->setEditText(shown);
  } else if (n == "Text cell editor closed") {
    // An empty text from the closed editor is ignored, so the caption row keeps what it shows.
    if (!c.GetText().empty()) SetItemText(ObjRow(qb::designer::_opCaption), c.GetText());
  } else if (n == "clear object inspector") {
    ObjInspector->ClearRows();
    EventsInspector->ClearRows();
    ObjInspector->BoundObject = nullptr;
  } else if (n == "clear screen inspector") {
    ScreenInspector->ClearRows();
    ScrEventsInspector->ClearRows();
    ScreenInspector->BoundObject = nullptr;
    ScrEventsInspector->BoundObject = nullptr;
  } else if (n == "set componentsCB itemIndex") {
    ComponentsCB->setCurrentIndex(int(index));
  } else if (n == "set active screen") {
    ScreensCB->setCurrentIndex(int(index));
  } else if (n == "on form show event") {
    const bool ft = FT8xx();
    // The screen's events, like their sounds, are offered for FT8xx controllers; with others the
    // tab is hidden and its grid disabled as well.
    screenPager->setTabVisible(1, ft);
    ScrEventsInspector->setEnabled(ft);
  } else if (n == "inspector edit dbl click event") {
    ActionDblClick(dynamic_cast<TInspectorGrid*>(c.GetObject()));
  } else if (n == "image loaded") {
    SetItemText(ObjRow(qb::designer::_opPicturePath), c.GetText());
    // A newly loaded picture starts unscaled, so both scale rows go back to 1 together with the
    // new path. Rows the selection does not have are skipped by SetItemText.
    SetItemText(ObjRow(qb::designer::_opScaleX), "1");
    SetItemText(ObjRow(qb::designer::_opScaleY), "1");
  } else if (n == "update eve number value item") {
    UpdateNumberRange(AnsiSameText(c.GetText(), "true"));
  } else if (n == "update width item") {
    UpdateKeysSize(dynamic_cast<TCustomDiagramBlock*>(c.GetObject()));
  }
}

// Takes a null row so that callers can pass the result of ObjRow directly, whether or not the
// selection has that property. An unchanged text is not set again, which spares the row needless
// updates during a drag.
void TfrmInspector::SetItemText(TInspectorItem* row, const std::string& text) {
  if (row != nullptr && row->Text() != text) row->SetText(text);
}

// Finds a property's row by walking its path from the root, one caption per step. The path depends
// on the controller, so it must be asked for with the same FT8xx state the rows were built with.
// Returns null if there is no root or a step is missing.
TInspectorItem* TfrmInspector::ObjRow(qb::designer::TObjectProperty op) const {
  TInspectorItem* row = ObjInspector->Root();
  const std::string_view path = qb::designer::PropertyRowPath(op, FT8xx());
  // For a path "Font/Size" the first step takes characters 0 to 3 and moves to 5; the second finds
  // no slash, takes the rest up to 9 and moves to 10, which ends the loop. A path without a slash
  // takes one step.
  for (size_t from = 0; row != nullptr && from <= path.size();) {
    const size_t slash = std::min(path.find('/', from), path.size());
    row = row->ChildByCaption(std::string(path.substr(from, slash - from)));
    from = slash + 1;
  }
  return row;
}

// ---- rows ---------------------------------------------------------------------------------

TInspectorItem* TfrmInspector::Group(TInspectorGrid* grid, const std::string& caption) {
  TInspectorItem* root = grid->Root() ? grid->Root() : grid->CreateRoot();
  // A group is made when its first row needs it and reused by the later ones, so group order
  // follows the order of the properties.
  if (TInspectorItem* g = root->ChildByCaption(caption)) return g;
  TInspectorItem* g = grid->Add(root, TRowKind::Group, caption);
  g->RowColor = qb::platform::clBtnFace;
  return g;
}

TInspectorItem* TfrmInspector::MakeRow(TInspectorGrid* grid, TInspectorItem* parent, TRowKind kind,
                                       const std::string& name, const std::string& value, const std::string& caption) {
  if (parent == nullptr) parent = grid->Root() ? grid->Root() : grid->CreateRoot();
  const std::string cap = caption.empty() ? ItemCaption(name) : caption;
  // A row with this caption under the same parent is reused, with its old kind, instead of being
  // doubled. Repeated calls therefore update a row, and the name and value given last win.
  TInspectorItem* row = parent->ChildByCaption(cap);
  if (row == nullptr) row = grid->Add(parent, kind, cap);
  row->Name = name;
  SetItemValue(row, value, name);
  return row;
}

// Fills a row from one of two sources. In a grid bound to a page the given value is ignored and
// the property behind the name is read; otherwise the value is used. A choice row needs its list
// first, since the value is looked up in it, which is why callers that set a list afterwards call
// this again.
void TfrmInspector::SetItemValue(TInspectorItem* row, const std::string& value, const std::string& name) {
  if (auto* page = dynamic_cast<TOvScreen*>(row->Grid()->BoundObject)) {
    // The parent must already be in place here, because the same name maps to different properties
    // under different events.
    row->PropertyPath = ItemPropertyPath(name, row->ParentItem());
    std::string v;
    if (row->PropertyPath == "Name") v = page->GetName();
    else if (row->PropertyPath.starts_with("OvDiagram."))
      v = PropertyText(page->OvDiagram(), row->PropertyPath.substr(10));
    // A colour held as a plain number shows as the colour rows write
    // colours: its name, else "$00BBGGRR".
    int64_t number = 0;
    // A value that came back as a name does not parse as a number and is left alone. A number
    // without a name, such as 1193046, becomes "$00123456".
    if (row->RowKind() == TRowKind::Colour && qb::platform::TryStrToInt64(v, number)) {
      if (const std::string* name = ColorIdents().NameOf(number)) {
        v = *name;
      } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "$%08X", unsigned(number));
        v = buf;
      }
    }
    if (row->RowKind() == TRowKind::Choice) row->SelectValue(v);
    else row->SetText(v);
  } else {
    // "nil" stands for an empty value in the selection's lines and is not shown as text.
    std::string v = value == "nil" ? std::string() : value;
    // The state texts of a check row are lower case by default, so "True" has to become "true" to
    // match.
    if (row->RowKind() == TRowKind::Check) v = qb::platform::AnsiLowerCase(v);
    if (row->RowKind() == TRowKind::Choice) row->SelectValue(v);
    else row->SetText(v);
  }
  // A colour row is not left empty, and what it shows now is the value it can later go back to.
  // This has to follow the filling above, or the default would be the old text.
  if (row->RowKind() == TRowKind::Colour) {
    if (row->Text().empty()) row->SetText("clNone");
    row->DefaultValue = row->Text();
  }
  // Text and number rows remember the text they were filled with, apart from later edits.
  if (row->RowKind() == TRowKind::Text || row->RowKind() == TRowKind::Number) row->TagString = row->Text();
}

// Sends a committed screen row to the page. It does nothing for a grid without a page or a row
// without a path, and a path outside "OvDiagram." other than "Name" is not written.
void TfrmInspector::WriteScreenRow(TInspectorItem& row) {
  if (row.Grid() == nullptr) return;
  auto* page = dynamic_cast<TOvScreen*>(row.Grid()->BoundObject);
  if (page == nullptr || row.PropertyPath.empty()) return;
  if (row.PropertyPath == "Name") {
    page->SetName(row.Text());
    return;
  }
  if (!row.PropertyPath.starts_with("OvDiagram.")) return;
  // With names shown, the row's text is the part before "=", which the property does not know, so
  // the stored part is taken from the chosen entry. A negative index means no entry is chosen, and
  // the text is written as it stands.
  std::string text = row.Text();
  if (row.RowKind() == TRowKind::Choice && row.NamesShown && row.ItemIndex() >= 0)
    text = TInspectorItem::StoredPart(row.Choices()[size_t(row.ItemIndex())]);
  // The prefix "OvDiagram." has 10 characters; the rest is the path within the diagram. A repaint
  // is asked for when the value was really written.
  if (SetPropertyText(page->OvDiagram(), row.PropertyPath.substr(10), text)) page->OvDiagram().RequestPaint();
}

// Called after a user's action on a row, or without a row when none matters. During a build it
// returns at once, so showing a selection does not mark the project. A colour row the user emptied
// becomes clNone before the mark.
void TfrmInspector::MarkModified(TInspectorItem* row) {
  if (FBuilding) return;
  if (row != nullptr && row->RowKind() == TRowKind::Colour && row->Text().empty()) row->SetText("clNone");
  if (MarkProjectsModified) MarkProjectsModified();
}

void TfrmInspector::ShowObjectProperties(const TSetObject* selection) {
  // Without a selection or its lines the grids are left as they are, and FBuilding is not yet set,
  // so nothing has to be undone.
  if (selection == nullptr || !selection->Names) return;
  // Opened before the old rows go, so the views are rebuilt once at the matching EndUpdate below
  // instead of for each row.
  ObjInspector->BeginUpdate();
  EventsInspector->BeginUpdate();
  ObjInspector->ClearRows();
  EventsInspector->ClearRows();
  TInspectorItem* root = ObjInspector->CreateRoot();
  EventsInspector->CreateRoot();
  // These point to category rows that ClearRows has just removed; AddSoundLine would otherwise
  // follow a row that is gone.
  for (auto*& r : FEventRows) r = nullptr;
  FBuilding = true;
  // The font fields are filled as the lines are read and steer later lines, so they have to be
  // cleared for each selection or the last one's font would choose the lists.
  FSystemFont = false;
  FFontName.clear();
  FFontTypeIsSystem = false;
  FFontTypeRow = nullptr;
  const bool ft = FT8xx();
  TCustomDiagramBlock* widget = selection->Control;
  auto* board = qb::designer::ActiveDesignerProject ? qb::designer::ActiveDesignerProject->Board() : nullptr;
  const int displayWidth = board ? board->GetDisplayWidth() : 1000;
  const int displayHeight = board ? board->GetDisplayHeight() : 1000;

  // A property's row at its place (its group made when first needed),
  // keyed by the property.
  auto make = [&](TObjectProperty op, TRowKind kind, const std::string& value) {
    const std::string_view group = qb::designer::PropertyRowGroup(op, ft);
    TInspectorItem* row =
        MakeRow(ObjInspector, group.empty() ? root : Group(ObjInspector, std::string(group)), kind,
                std::string(qb::designer::EnumName(op).substr(3)), value,
                std::string(qb::designer::PropertyRowCaption(op, ft)));
    // The enum's name loses its first three characters to give the row's name, so _opLeft becomes
    // "Left"; the property itself is kept here, which spares others from decoding the caption.
    row->Property = op;
    return row;
  };
  auto number = [&](TObjectProperty op, const std::string& value, double min, double max, bool isSigned = false,
                    bool decimal = false) {
    // The row is made empty and gets its value last, when range and options are in place.
    TInspectorItem* row = make(op, TRowKind::Number, {});
    row->SetMin(int64_t(min));
    row->MaxValue = max;
    row->Decimal = decimal;
    // A value that is already negative turns the sign on, so it can be edited even where the
    // property was not declared signed.
    row->Signed = isSigned || value.starts_with("-");
    SetItemValue(row, value, row->Name);
    return row;
  };
  auto choice = [&](TObjectProperty op, const std::string& value, const std::vector<std::string>& list,
                    bool namesShown, bool listOnly) {
    TInspectorItem* row = make(op, TRowKind::Choice, {});
    row->SetChoices(list);
    row->NamesShown = namesShown;
    row->ListOnly = listOnly;
    SetItemValue(row, value, row->Name);
    // This is how the font type reaches the name and size rows: its line has to come before
    // theirs, or they would get the lists of Windows fonts.
    if (value == "SystemFont") FSystemFont = true;
    return row;
  };
  // Stored in rows and run long after this method has returned, so it captures the window and none
  // of the local variables. The building lambdas above capture locals by reference and must not be
  // stored.
  auto marking = [this](TInspectorItem& r) { MarkModified(&r); };

  for (const std::string& line : *selection->Names) {
    // The split is at the first "=", so a value may contain more of them: "_opCaption=a=b" gives
    // the value "a=b". A line without "=" has an empty value.
    const size_t eq = line.find('=');
    const std::string name = line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    const auto id = qb::designer::EnumIndex(qb::designer::EnumNames<TObjectProperty>(), name);
    // Names that are not properties of the enum are skipped and do not stop the rest.
    if (!id) continue;
    const auto op = TObjectProperty(*id);
    using namespace qb::designer;
    switch (op) {
      case _opName:
      case _opCaption:
      case _opStateOffCaption:
      case _opStateOnCaption: make(op, TRowKind::Text, value); break;
      case _opLeft:
      case _opTop: number(op, value, 0, 1000); break;
      case _opRadius: number(op, value, 1, 1000); break;
      case _opWidth: number(op, value, 1, displayWidth); break;
      case _opHeight: number(op, value, 1, displayHeight); break;
      case _opCornerRadius: number(op, value, 1, 100); break;
      case _opAutoSize: case _opSigned: case _opVisible: case _opActive: case _opTransparent: case _opStatic:
      case _opChecked: case _opSmooth: case _opShowPercent: case _opShowPosition: case _opRounded:
      case _opHourMinuteVisible: case _opSecondVisible: case _opTicksVisible: case _opNoPTR: case _opFlat:
      case _opNoBG: case _opEnabled: case _opClear:
        make(op, TRowKind::Check, value);
        break;
      case _opState: {
        TInspectorItem* row = make(op, TRowKind::Check, {});
        row->OnText = "on";
        row->OffText = "off";
        // The state texts are replaced first, then the state is set as a flag, because the
        // incoming "true" matches neither "on" nor "off".
        row->SetChecked(AnsiSameText(value, "true"));
        break;
      }
      case _opValue: number(op, value, 0, 2147483647.0); break;
      case _opNumberValue: {
        // The range first covers signed and unsigned 32-bit values alike. With one block selected,
        // its own setting then narrows it; a mixed selection keeps the wide range.
        number(op, value, -2147483648.0, 4294967295.0);
        auto* n = widget ? query<IOvNumberProperty>(widget) : nullptr;
        if (n && selection->Count == 1) UpdateNumberRange(n->GetSigned());
        break;
      }
      case _opLength: case _opMaxLength: case _opPosition: case _opMinPos: case _opMaxPos: case _opBufferSize:
      case _opSize:
        number(op, value, 0, 1000);
        break;
      case _opPictureRatio: {
        auto* image = widget ? query<IOvImageProperties>(widget) : nullptr;
        // The ratio is offered off FT8xx controllers, for a single image whose path contains
        // ".bmp" in any letter case. UpdateBoundsItems repeats the controller and path tests, so
        // the two should be changed together.
        if (!ft && selection->Count == 1 && image &&
            qb::platform::AnsiLowerCase(image->GetPicturePath()).find(".bmp") != std::string::npos)
          number(op, value, 0, 1000);
        break;
      }
      case _opTextAlign: {
        TInspectorItem* r = choice(op, value, kTextAlign, true, true);
        r->OnCloseUp = marking;
        break;
      }
      case _opTextAlignEve: choice(op, value, kTextAlignEve, true, true)->OnCloseUp = marking; break;
      case _opTextAlignCheckRadio:
        choice(op, value, kCheckRadioAlign, true, true)->OnCloseUp = marking;
        break;
      case _opTextAlignVertical:
        choice(op, value, kVerticalAlign, true, true)->OnCloseUp = marking;
        break;
      case _opVerticalText: {
        make(op, TRowKind::Check, value);
        const bool on = AnsiSameText(value, "true");
        // One of the two alignments applies at a time: vertical text hides the horizontal row and
        // horizontal text the vertical one. The row must already have been built, so the alignment
        // lines have to come before this one.
        if (TInspectorItem* hide = ObjInspector->FindAnywhere(std::string(PropertyRowCaption(on ? _opTextAlign : _opTextAlignVertical))))
          hide->SetHidden(true);
        break;
      }
      case _opFontType:
        if (ft) {
          FFontTypeRow = choice(op, value, kFontTypes, false, true);
          FFontTypeRow->OnCloseUp = [this](TInspectorItem& r) { FontTypeCloseUp(r); };
          FFontTypeIsSystem = value == "SystemFont";
        }
        break;
      case _opFontName: {
        TInspectorItem* r =
            choice(op, value, FSystemFont ? kSystemFonts : InstalledFonts(), false, false);
        // The index of the font at build time is kept in the tag; a font that is not in the list
        // gives no match and keeps its name as text.
        r->Tag = r->ItemIndex();
        FFontName = r->Text();
        r->OnCloseUp = [this](TInspectorItem& row) { FontNameCloseUp(row); };
        break;
      }
      case _opFontSize: {
        // Needs the font name from the line before. Of the system fonts, "Nouveau IBM" has two
        // sizes and the others six, and the row is list-only; with other fonts a size outside the
        // list may be typed.
        const bool nouveau = AnsiSameText(FFontName, "Nouveau IBM");
        const auto& sizes = FSystemFont ? (nouveau ? kNouveauSizes : kSystemSizes) : kWindowsSizes;
        choice(op, value, sizes, false, FSystemFont)->OnCloseUp = marking;
        break;
      }
      case _opFontColor:
        make(op, TRowKind::Colour, value)->OnCloseUp = marking;
        break;
      case _opFontStartChar:
      case _opFontEndChar: {
        TInspectorItem* r = number(op, value, 0, 255);
        if (op == _opFontEndChar)
          qb::widgets::UpdateFontRangeItems(r, widget && query<IOvNumberProperty>(widget) != nullptr, ObjInspector);
        break;
      }
      case _opFontStyle:
        // System fonts get no style rows. The test uses the value of the font type line, which has
        // to come first.
        if (!FFontTypeIsSystem) {
          std::string text;
          qb::widgets::SetFontStyleItem(Group(ObjInspector, std::string(PropertyRowGroup(op))), value, ObjInspector, text, false);
        }
        break;
      case _opPenWidth: {
        // A line needs a width of at least 1 and stops at 255; other blocks may have 0, which
        // leaves up to 1000 at the upper end.
        const bool line = widget && query<IOvLinePointsProperty>(widget) != nullptr;
        number(op, value, line ? 1 : 0, line ? 255 : 1000);
        break;
      }
      case _opPenColor:
        make(op, TRowKind::Colour, value)->OnCloseUp = marking;
        break;
      case _opOpacity:
        if (ft) make(op, TRowKind::Percent, value);
        break;
      case _opRotationAngle: number(op, value, 0, 360); break;
      case _opScaleX:
      case _opScaleY: number(op, value, 0.01, 100, false, true); break;
      case _opRotationCenterLeft:
      case _opRotationCenterTop: number(op, value, -1024, 1023, true); break;
      case _opBlendColor: case _opColor: case _opColorTo: case _opPressColorTo: case _opBackColor:
      case _opThumbColor: case _opDrawColor:
        make(op, TRowKind::Colour, value)->OnCloseUp = marking;
        break;
      case _opGradient: choice(op, value, kGradients, false, true)->OnCloseUp = marking; break;
      case _opGradientEnabled: make(op, TRowKind::Check, value); break;
      case _opGradientDirection:
        if (ft) choice(op, value, kGradients, false, true)->OnCloseUp = marking;
        else choice(op, value, kGradientDirections, false, true)->OnCloseUp = marking;
        break;
      case _opGradientStartColor:
      case _opGradientEndColor:
        make(op, TRowKind::Colour, value)->OnCloseUp = marking;
        break;
      case _opPressColorEnabled: {
        make(op, TRowKind::Check, value);
        // If the colour row is already there, it follows this flag now. If its line comes later,
        // the _opPressColor case reads the flag from this row instead, unless the controller is an
        // FT8xx.
        if (TInspectorItem* c = ObjRow(_opPressColor)) c->SetEnabled(AnsiSameText(value, "true"));
        break;
      }
      case _opPressColor: {
        TInspectorItem* r = make(op, TRowKind::Colour, value);
        r->OnCloseUp = marking;
        if (TInspectorItem* en = ObjRow(_opPressColorEnabled); en && !ft) r->SetEnabled(en->Checked());
        break;
      }
      case _opOnUp: case _opOnDown: case _opOnClick: case _opOnPress: AddEventRows(op, value); break;
      case _opFirstLeft:
      case _opFirstTop: number(op, value, 0, 1000); break;
      case _opSecondLeft:
      case _opSecondTop: number(op, value, 0, 1000); break;
      case _opPicturePath: {
        TInspectorItem* r = make(op, TRowKind::Button, value);
        r->OnButton = [this](TInspectorItem&) {
          if (LoadImageRequested) LoadImageRequested();
          // No row is passed, because loading a picture may have rebuilt the grid and replaced the
          // one that was clicked.
          MarkModified();
        };
        break;
      }
      case _opSpinnerStyle: choice(op, value, kSpinnerStyles, false, true)->OnCloseUp = marking; break;
      case _opSpinnerScale: choice(op, value, kSpinnerScales, false, true)->OnCloseUp = marking; break;
      case _opHour: number(op, value, 1, 12); break;
      case _opMinute:
      case _opSecond: number(op, value, 0, 59); break;
      case _opMajor:
      case _opMinor: number(op, value, 1, 10); break;
      case _opRange: number(op, value, 1, 65535); break;
      case _opTag:
        if (ft) number(op, value, 1, 255);
        break;
      case _opColorFormat: choice(op, value, kColorFormats, true, true); break;
      default:
        // Covers the sixteen lines of sound, volume, pitch and tone for the four events. They need
        // the category and sound rows that AddEventRows makes, so they have to follow the event
        // lines; other properties without a case get no row.
        if (op >= _opSoundUp && op <= _opTonePress) AddSoundLine(op, value);
        break;
    }
  }
  componentsPager->setTabVisible(1, EventsInspector->Root()->ChildCount() > 0);
  // A pager standing on Events would be left on a hidden tab, so it goes back to Properties.
  if (EventsInspector->Root()->ChildCount() == 0) componentsPager->setCurrentIndex(0);
  ObjInspector->EndUpdate();
  EventsInspector->EndUpdate();
  // Cleared after both views are rebuilt; from here on a handler counts as the user's doing. The
  // action lists are refreshed last, when the new rows exist.
  FBuilding = false;
  RefreshActionLists();
}

void TfrmInspector::AddEventRows(qb::designer::TObjectProperty op, const std::string& value) {
  using namespace qb::designer;
  // The offset serves as the index into FEventRows and picks the matching sound property, so the
  // two runs of the enum must keep the same order of events.
  const int event = op - _opOnUp;  // up, down, click, press
  TInspectorItem* root = EventsInspector->Root() ? EventsInspector->Root() : EventsInspector->CreateRoot();
  const std::string caption(PropertyRowGroup(op));
  TInspectorItem* category = root->ChildByCaption(caption);
  if (category == nullptr) category = EventsInspector->Add(root, TRowKind::Group, caption);
  category->RowColor = qb::platform::clBtnFace;
  FEventRows[event] = category;
  const std::string actionCaption(PropertyRowCaption(op));
  TInspectorItem* action = MakeRow(EventsInspector, category, TRowKind::Choice, actionCaption, {});
  action->Property = op;
  action->ListOnly = false;
  // The handler names are set before the value so that the value can be found among them. The row
  // is not list-only, so a new handler name can be typed.
  if (const auto* names = HandlerNames()) action->SetChoices({names->begin(), names->end()});
  SetItemValue(action, value, actionCaption);
  if (FT8xx()) {
    const auto soundOp = TObjectProperty(_opSoundUp + event);
    const std::string soundCaption(PropertyRowCaption(soundOp));
    TInspectorItem* sound = MakeRow(EventsInspector, category, TRowKind::Choice, soundCaption, {});
    sound->Property = soundOp;
    sound->SetChoices(kSounds);
    sound->ListOnly = true;
    sound->OnCloseUp = [this](TInspectorItem& r) {
      UpdateSoundItems(&r, false);
      MarkModified();
    };
  }
}

void TfrmInspector::AddSoundLine(int id, const std::string& value) {
  // The properties run in groups of four events per kind. An offset of 9 from _opSoundUp gives
  // event 1, down, and kind 2, pitch.
  const int event = (id - qb::designer::_opSoundUp) % 4;
  const int kind = (id - qb::designer::_opSoundUp) / 4;  // sound, volume, pitch, tone
  TInspectorItem* category = FEventRows[event];
  TInspectorItem* sound =
      category ? category->ChildByCaption(std::string(qb::designer::PropertyRowCaption(
                     qb::designer::TObjectProperty(qb::designer::_opSoundUp + event))))
               : nullptr;
  // An event without a row, or a controller for which no sound row was made, drops the line.
  if (sound == nullptr) return;
  // The row of the volume, pitch or tone, at its place under the sound.
  TInspectorItem* own = sound->ChildByCaption(std::string(qb::designer::PropertyRowCaption(qb::designer::TObjectProperty(id))));
  switch (kind) {
    case 0: sound->SelectValue(value); break;
    case 1:
      // The value is remembered even if the row does not exist yet. UpdateSoundItems uses it when
      // it makes the row, so a volume that arrives before "Play" is not lost.
      RememberedVolume = value;
      SetItemText(own, value);
      break;
    case 2:
      RememberedPitch = value;
      if (own != nullptr) own->SelectValue(value);
      break;
    default:
      RememberedTone = value;
      if (own != nullptr) own->SelectValue(value);
      break;
  }
  // Runs after each line, since a sound or tone may add or remove rows. If the pitch line came
  // while the tone was "CLICK", it had no row to fill; the next tone "HARP" makes one here with
  // the remembered pitch.
  UpdateSoundItems(sound, false);
}

// Brings the rows below a sound in line with its text. It may be given the sound row or a row
// under it and climbs to the nearest "Sound"; without one it does nothing. "Play" adds the missing
// rows and leaves existing ones alone, so it can be called repeatedly, while another text deletes
// the children from the last to the first.
void TfrmInspector::UpdateSoundItems(TInspectorItem* soundRow, bool screenNames) {
  while (soundRow != nullptr && soundRow->Caption() != "Sound") soundRow = soundRow->ParentItem();
  if (soundRow == nullptr) return;
  TInspectorGrid* grid = soundRow->Grid();
  if (grid == nullptr) return;
  // The category caption without "On", so "OnDown" gives "Down". With screenNames set the tone row
  // is then named "OvDiagram.ToneDown", which is the property it is bound to.
  const std::string ev = soundRow->ParentItem() ? soundRow->ParentItem()->Caption().substr(2) : std::string();
  auto name = [&](const char* kind) { return screenNames ? "OvDiagram." + std::string(kind) + ev : std::string(kind); };
  if (soundRow->Text() == "Play") {
    TInspectorItem* tone = soundRow->ChildByCaption("Tone");
    if (tone == nullptr) {
      // A default is filled in when nothing was remembered, so a sound just switched to "Play"
      // starts with a tone that is in the list.
      if (RememberedTone.empty()) RememberedTone = "XYLOPHONE";
      tone = MakeRow(grid, soundRow, TRowKind::Choice, name("Tone"), {}, "Tone");
      tone->SetChoices(ToneList());
      tone->ListOnly = true;
      // MakeRow filled the row before it had a list, so the choice is made again here. A bound
      // grid reads the page's property and does not use the remembered tone.
      if (grid->BoundObject == nullptr) tone->SelectValue(RememberedTone);
      else SetItemValue(tone, RememberedTone, name("Tone"));
      tone->OnCloseUp = [this](TInspectorItem& r) {
        // A new tone may need a pitch row or lose it, so the sound is brought in line again. The
        // tone row itself stays, which matters because its own handler is running.
        UpdateSoundItems(r.ParentItem(), r.Grid() && r.Grid()->BoundObject != nullptr);
        MarkModified();
      };
    }
    if (soundRow->ChildByCaption("Volume") == nullptr) {
      TInspectorItem* v = MakeRow(grid, soundRow, TRowKind::Percent, name("Volume"), RememberedVolume, "Volume");
      if (grid->BoundObject == nullptr) v->SetText(RememberedVolume);
    }
    // The pitch row depends on the tone row made above: "XYLOPHONE" gets one, "DTMF_1" does not.
    if (soundRow->ChildByCaption("Pitch") == nullptr && ToneHasPitch(tone->Text())) {
      if (RememberedPitch.empty()) RememberedPitch = "A5";
      TInspectorItem* p = MakeRow(grid, soundRow, TRowKind::Choice, name("Pitch"), {}, "Pitch");
      p->SetChoices(PitchList());
      p->ListOnly = true;
      if (grid->BoundObject == nullptr) p->SelectValue(RememberedPitch);
      else SetItemValue(p, RememberedPitch, name("Pitch"));
      p->OnCloseUp = [this](TInspectorItem&) { MarkModified(); };
    }
    grid->Repaint();
    // Handles the opposite change: a pitch row left from an earlier tone is removed when the new
    // tone has no pitch.
    if (TInspectorItem* p = soundRow->ChildByCaption("Pitch"); p && !ToneHasPitch(tone->Text())) grid->Delete(p);
  } else {
    while (soundRow->ChildCount() > 0) grid->Delete(soundRow->Items().back().get());
  }
}

void TfrmInspector::FontTypeCloseUp(TInspectorItem& row) {
  // The name and size rows are found as siblings by caption, and each is skipped if it is missing.
  // Their lists are exchanged together, since a size that fits one type of font may not exist for
  // the other.
  TInspectorItem* group = row.ParentItem();
  TInspectorItem* nameRow = group ? group->ChildByCaption("Name") : nullptr;
  TInspectorItem* sizeRow = group ? group->ChildByCaption("Size") : nullptr;
  if (row.Text() == "SystemFont") {
    if (nameRow) nameRow->SetChoices(kSystemFonts);
    if (sizeRow) sizeRow->SetChoices(AnsiSameText(FFontName, "Nouveau IBM") ? kNouveauSizes : kSystemSizes);
  } else {
    if (nameRow) nameRow->SetChoices(InstalledFonts());
    if (sizeRow) sizeRow->SetChoices(kWindowsSizes);
  }
  MarkModified();
}

void TfrmInspector::FontNameCloseUp(TInspectorItem& row) {
  TInspectorItem* group = row.ParentItem();
  TInspectorItem* typeRow = group ? group->ChildByCaption("Type") : nullptr;
  TInspectorItem* sizeRow = group ? group->ChildByCaption("Size") : nullptr;
  if (sizeRow) {
    // The type row is built for FT8xx controllers alone; without it the font counts as a Windows
    // font and gets those sizes.
    if (typeRow && typeRow->Text() == "SystemFont")
      sizeRow->SetChoices(row.Text() == "Nouveau IBM" ? kNouveauSizes : kSystemSizes);
    else
      sizeRow->SetChoices(kWindowsSizes);
  }
  MarkModified();
}

void TfrmInspector::ShowSelectionName(const TSetObject* selection) {
  if (selection == nullptr) return;
  if (selection->Count == 1 && selection->Control) {
    const int i = ComponentsCB->findText(AnsiToQString(selection->Control->Name));
    // The name is looked up first so that the index is right as well; a control not yet in the
    // list is shown as plain text.
    if (i >= 0) ComponentsCB->setCurrentIndex(i);
    else ComponentsCB->setEditText(AnsiToQString(selection->Control->Name));
  } else if (selection->Count == 0) {
    ComponentsCB->setCurrentIndex(-1);
    ComponentsCB->setEditText(QString());
  } else {
    // The index goes to -1 before the text is set, because changing the index of an editable combo
    // overwrites its text.
    ComponentsCB->setCurrentIndex(-1);
    ComponentsCB->setEditText(QString::number(selection->Count) + " objects selected");
  }
}

void TfrmInspector::UpdatePositionItems(const TSetObject* selection) {
  TCustomDiagramBlock* w = selection ? selection->Control : nullptr;
  if (w == nullptr) return;
  // A block may offer more than one of these interfaces, so the order decides: end points for a
  // line, then the circle's own position, then the bounds. Rows outside the chosen branch are not
  // touched.
  if (auto* line = query<IOvLinePointsProperty>(w)) {
    SetItemText(ObjRow(qb::designer::_opFirstLeft), StoredText(line->GetFirstLeft()));
    SetItemText(ObjRow(qb::designer::_opFirstTop), StoredText(line->GetFirstTop()));
    SetItemText(ObjRow(qb::designer::_opSecondLeft), StoredText(line->GetSecondLeft()));
    SetItemText(ObjRow(qb::designer::_opSecondTop), StoredText(line->GetSecondTop()));
  } else if (auto* c = query<IOvCircleProperty>(w)) {
    SetItemText(ObjRow(qb::designer::_opLeft), StoredText(c->GetLeft()));
    SetItemText(ObjRow(qb::designer::_opTop), StoredText(c->GetTop()));
  } else if (auto* b = query<IOvBoundsProperty>(w)) {
    SetItemText(ObjRow(qb::designer::_opLeft), StoredText(b->GetLeft()));
    SetItemText(ObjRow(qb::designer::_opTop), StoredText(b->GetTop()));
  }
}

void TfrmInspector::UpdateBoundsItems(const TSetObject* selection) {
  TCustomDiagramBlock* w = selection ? selection->Control : nullptr;
  if (w == nullptr) return;
  // A line has no width or height rows to refresh; resizing it moves its end points, which the
  // position update covers.
  if (query<IOvLinePointsProperty>(w)) {
    UpdatePositionItems(selection);
    return;
  }
  if (auto* b = query<IOvBoundsProperty>(w)) {
    SetItemText(ObjRow(qb::designer::_opLeft), StoredText(b->GetLeft()));
    SetItemText(ObjRow(qb::designer::_opTop), StoredText(b->GetTop()));
    SetItemText(ObjRow(qb::designer::_opWidth), StoredText(b->GetWidth()));
    SetItemText(ObjRow(qb::designer::_opHeight), StoredText(b->GetHeight()));
  }
  auto* c = query<IOvCircleProperty>(w);
  SetItemText(ObjRow(qb::designer::_opRadius), c ? StoredText(c->GetRadius()) : std::string());
  if (auto* r = query<IOvRotationProperty>(w)) {
    // Scales are rounded to four decimals so that a drag does not fill the row with digits:
    // 1.23456 becomes 12345.6, then 12346, and shows as 1.2346.
    SetItemText(ObjRow(qb::designer::_opScaleX), qb::platform::FloatToStr(std::nearbyint(r->GetScaleX() * 10000) / 10000));
    SetItemText(ObjRow(qb::designer::_opScaleY), qb::platform::FloatToStr(std::nearbyint(r->GetScaleY() * 10000) / 10000));
  }
  auto* image = query<IOvImageProperties>(w);
  if (!FT8xx() && image && qb::platform::AnsiLowerCase(image->GetPicturePath()).find(".bmp") != std::string::npos)
    SetItemText(ObjRow(qb::designer::_opPictureRatio), std::to_string(image->GetPictureRatio()));
}

void TfrmInspector::UpdateRotationItems(const TSetObject* selection) {
  TCustomDiagramBlock* w = selection ? selection->Control : nullptr;
  // Angle and centre are refreshed for images alone, and not while the grid has no rows.
  if (w == nullptr || w->ClassName() != "TDgrImage" || ObjInspector->Root() == nullptr ||
      ObjInspector->Root()->ChildCount() == 0)
    return;
  if (auto* r = query<IOvRotationProperty>(w)) {
    SetItemText(ObjRow(qb::designer::_opRotationAngle), std::to_string(r->GetAngle()));
    SetItemText(ObjRow(qb::designer::_opRotationCenterLeft), std::to_string(r->GetRotationCenterLeft()));
    SetItemText(ObjRow(qb::designer::_opRotationCenterTop), std::to_string(r->GetRotationCenterTop()));
  }
}

// Switches the number row between the signed and the unsigned 32-bit range and brings its value
// into the new one. It changes the row and not the block.
void TfrmInspector::UpdateNumberRange(bool isSigned) {
  TInspectorItem* row = ObjRow(qb::designer::_opNumberValue);
  if (row == nullptr) return;
  int64_t v = 0;
  const bool known = qb::platform::TryStrToInt64(row->Text(), v);
  if (isSigned) {
    row->Signed = true;
    row->SetMin(-2147483648LL);
    row->MaxValue = 2147483647.0;
    // Unsigned 4294967295 becomes 2147483647 when the sign is switched on; in the other branch -5
    // becomes 0.
    v = std::clamp<int64_t>(v, -2147483648LL, 2147483647LL);
  } else {
    row->Signed = false;
    row->SetMin(0);
    row->MaxValue = 4294967295.0;
    v = std::clamp<int64_t>(v, 0, 4294967295LL);
  }
  // A text that is not a number is left as it is; the 0 in v would otherwise replace it.
  if (known) SetItemText(row, std::to_string(v));
}

void TfrmInspector::UpdateKeysSize(TCustomDiagramBlock* widget) {
  if (widget == nullptr || query<IOvKeysProperty>(widget) == nullptr) return;
  auto* b = query<IOvBoundsProperty>(widget);
  if (b == nullptr) return;
  // Setting the size to itself runs the block's setters again, and the rows below then read back
  // whatever size the block has afterwards.
  b->SetWidth(b->GetWidth());
  b->SetHeight(b->GetHeight());
  SetItemText(ObjRow(qb::designer::_opWidth), StoredText(b->GetWidth()));
  SetItemText(ObjRow(qb::designer::_opHeight), StoredText(b->GetHeight()));
}

void TfrmInspector::ShowScreenProperties(TOvScreen* page) {
  // Returns before FBuilding is set and before the old rows go, so a null page leaves the grids
  // unchanged.
  if (page == nullptr) return;
  FBuilding = true;
  TInspectorGrid* g = ScreenInspector;
  g->BeginUpdate();
  g->ClearRows();
  // Bound before the first row, because SetItemValue reads from this page; that is why the rows
  // below are given empty values. The page has to outlive the binding, which "clear screen
  // inspector" ends.
  g->BoundObject = page;
  TInspectorItem* root = g->CreateRoot();
  auto marking = [this](TInspectorItem& r) { MarkModified(&r); };
  MakeRow(g, root, TRowKind::Text, "Name", {});
  MakeRow(g, root, TRowKind::Check, "OvDiagram.StartScreen", {});
  MakeRow(g, root, TRowKind::Colour, "OvDiagram.Color", {})->OnCloseUp = marking;
  auto* board = qb::designer::ActiveDesignerProject ? qb::designer::ActiveDesignerProject->Board() : nullptr;
  const auto type = board ? board->GetControllerType() : qb::designer::_ctNone;
  // The orientation is left out for these two controllers. Without a board the type is _ctNone,
  // and the row is shown.
  if (type != qb::designer::_ctFT800 && type != qb::designer::_ctFT801) {
    TInspectorItem* o = g->Add(root, TRowKind::Choice, "Orientation");
    o->SetChoices(kOrientations);
    o->ListOnly = true;
    // This choice is added by hand instead of through MakeRow so that its list is there when the
    // page's value is looked up; its name therefore has to be set separately.
    SetItemValue(o, {}, "OvDiagram.PageSettings.Orientation");
    o->Name = "OvDiagram.PageSettings.Orientation";
    o->OnCloseUp = marking;
  }
  MakeRow(g, root, TRowKind::Check, "OvDiagram.Static_", {});
  if (FT8xx()) {
    MakeRow(g, root, TRowKind::Check, "OvDiagram.Active", {});
    MakeRow(g, root, TRowKind::Check, "OvDiagram.SniffObjectEvents", {});
  }
  MakeRow(g, root, TRowKind::Check, "OvDiagram.ShowRuler", {});
  TInspectorItem* grid = Group(g, "Grid");
  MakeRow(g, grid, TRowKind::Check, "OvDiagram.SnapGrid.Visible", {});
  TInspectorItem* style = g->Add(grid, TRowKind::Choice, "Style");
  style->SetChoices(kGridStyles);
  SetItemValue(style, {}, "OvDiagram.SnapGrid.Style");
  style->OnCloseUp = marking;
  for (const char* s : {"OvDiagram.SnapGrid.SizeX", "OvDiagram.SnapGrid.SizeY"}) {
    TInspectorItem* r = g->Add(grid, TRowKind::Number, ItemCaption(s));
    r->SetMin(1);
    r->MaxValue = 1000;
    SetItemValue(r, {}, s);
  }
  MakeRow(g, grid, TRowKind::Colour, "OvDiagram.SnapGrid.Pen.Color", {})->OnCloseUp = marking;
  MakeRow(g, grid, TRowKind::Check, "OvDiagram.SnapGrid.Active", {});
  g->EndUpdate();

  TInspectorGrid* e = ScrEventsInspector;
  e->BeginUpdate();
  e->ClearRows();
  e->BoundObject = page;
  TInspectorItem* eroot = e->CreateRoot();
  for (const char* ev : {"OnUp", "OnDown", "OnTagChange", "OnPress"}) {
    TInspectorItem* category = e->Add(eroot, TRowKind::Group, ev);
    category->RowColor = qb::platform::clBtnFace;
    TInspectorItem* action = e->Add(category, TRowKind::Choice, "Action");
    action->ListOnly = false;
    if (const auto* names = HandlerNames()) action->SetChoices({names->begin(), names->end()});
    // The short name is enough here: with the category as parent it resolves to "OvDiagram.OnUp"
    // and so on, so the row must already stand under its event.
    SetItemValue(action, {}, "Action");
    TInspectorItem* sound = e->Add(category, TRowKind::Choice, "Sound");
    sound->SetChoices(kSounds);
    SetItemValue(sound, {}, "Sound");
    sound->OnCloseUp = [this](TInspectorItem& r) {
      UpdateSoundItems(&r, true);
      MarkModified();
    };
    // Run at once so that a screen whose sound is already "Play" shows its tone, volume and pitch
    // without the user touching the row.
    UpdateSoundItems(sound, true);
  }
  e->EndUpdate();
  FBuilding = false;
}

// A double click on an "Action" row either goes to the handler it names or starts a new one. It
// works on the grid's selected row, and other rows are ignored.
void TfrmInspector::ActionDblClick(TInspectorGrid* grid) {
  if (grid == nullptr) return;
  TInspectorItem* row = grid->SelectedItem();
  if (row == nullptr || row->Caption() != "Action") return;
  if (!row->Text().empty()) {
    if (SendChanged) SendChanged(*row);
  } else {
    // Committed as if the user had typed it, so the change handler runs. The "!" marks it as a
    // request and not a name; ValidateHandlerName lets both texts through although they are no
    // identifiers.
    grid->CommitValue(*row, grid == ScrEventsInspector ? "NewScreenEvent!" : "NewEvent!");
  }
}

// Gives the action rows of both event grids the current handler names. With no list available they
// get an empty one, so no outdated names remain.
void TfrmInspector::RefreshActionLists() {
  std::vector<std::string> names;
  if (const auto* list = HandlerNames()) names.assign(list->begin(), list->end());
  for (TInspectorGrid* g : {EventsInspector, ScrEventsInspector})
    for (TInspectorItem* it : g->AllItems())
      if (it->Caption() == "Action") it->SetChoices(names);
}

// Checks a handler name before it is used and answers with a code: 1 if the name was changed to a
// valid one and put into the row, 2 if it is usable and the row still holds the text it had when
// selected, and 0 otherwise, which includes an empty name.
int TfrmInspector::ValidateHandlerName(TInspectorItem& item, const std::string& newName) {
  if (newName.empty()) return 0;
  // Compares with what the select handler remembered, so it is meaningful for the row selected
  // last.
  const int answer = item.Text() == FSelectedEventValue ? 2 : 0;
  if (IsValidIdent(newName) || newName == "NewEvent!" || newName == "NewScreenEvent!") return answer;
  const std::string fixed = qb::designer::MakeIdentifier(newName);
  // After this the row's text differs from newName; a caller that gets 1 has to take the name from
  // the row.
  item.SetText(fixed);
  return 1;
}

}  // namespace qb::workspace
