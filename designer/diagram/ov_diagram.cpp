/*
 * Implements the screen, a diagram that adds its own named properties, sounds and project-wide
 * naming to the general diagram. The class info drives object text in both directions, so a
 * property listed there is what a stored screen can set through this class. Loading restores the
 * diagram from text first and resets the undo history afterwards, so that the loaded state is the
 * starting point. Importing copies view settings from another diagram and then lays text
 * attributes over them. New names come from a counting rule that is first tried within the screen
 * and then, if a project list is supplied, against its other screens.
 */
#include "designer/diagram/ov_diagram.h"

#include <strings.h>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/tft_utils.h"

namespace qb::diagram {

namespace {

using qb::designer::EDesignerError;

template <class T>
TPropInfo Field(const std::string& name, TPropKind kind, T TOvDiagram::*field) {
  return MakeProp(name, kind, field);
}

// The conversion error of an attribute, naming the screen row it was for.
[[noreturn]] void FieldError(const EDesignerError& e, const std::string& field) {
  // The new error keeps the converter's message and appends the row, as in "... for CurrLayer".
  // Since this never returns, the callers need no return value after their catch.
  throw EDesignerError(std::string(e.what()) + " for " + field);
}

int IntAttribute(const std::string& text, const std::string& field) {
  try {
    return qb::designer::StrToIntChecked(text);
  } catch (const EDesignerError& e) {
    FieldError(e, field);
  }
}

bool BoolAttribute(const std::string& text, const std::string& field) {
  try {
    return qb::designer::StrToBoolChecked(text);
  } catch (const EDesignerError& e) {
    FieldError(e, field);
  }
}

}  // namespace

TOvDiagram::TOvDiagram() {
  // The class name contains "TOv", so the base is "Screen"; with no children to clash with, the
  // result is "Screen1". Other screens are not consulted here.
  Name = UniqueControlName(*this, *this);
  Color = 0x5C5C5C;
  LiveDrag = true;
  HandlesStyle = hsVisio;
  ShowHint = true;
  PageSettings.Orientation = dpoLandscape;
  // Without an active project or a board the paper name keeps the default of the page settings.
  if (const auto* project = qb::designer::ActiveDesignerProject; project != nullptr && project->Board() != nullptr)
    PageSettings.PaperName = project->Board()->Size;
  SnapGrid.Style = gsLines;
  SoundUp = SoundDown = SoundTagChange = SoundPress = "None";
  ToneUp = ToneDown = TonePress = ToneTagChange = "XYLOPHONE";
  PitchUp = PitchDown = PitchTagChange = PitchPress = "A5";
  VolumeUp = VolumeDown = VolumeTagChange = VolumePress = 100;
  // Comes last so that the first undo entry already holds the defaults set above.
  PushUndoStack();
}

const TClassInfo& TOvDiagram::StaticClassInfo() {
  // Built once, on the first call, and shared by all later ones; the returned reference stays
  // valid.
  static const TClassInfo info = [] {
    using D = TOvDiagram;
    TClassInfo c{"TOvDiagram", &TatDiagram::StaticClassInfo(), {}};
    // Props receives the inherited rows as well as the screen's own. That allows Color to be
    // dropped from its inherited place and listed once, after LastSelControl.
    c.OwnList = true;
    // The component's and the diagram's rows first (the colour is the
    // screen's own row), then the screen's.
    for (const TPropInfo* p : AllProperties(TatDiagram::StaticClassInfo()))
      if (p->Name != "Color") c.Props.push_back(*p);
    TPropInfo color = MakeProp("Color", TPropKind::Integer, &TatDiagram::Color);
    color.Idents = &ColorIdents();
    // ShowRuler and Orientation have no single field behind them, so they go through accessor
    // functions. The static casts require that the object really is a TOvDiagram.
    TPropInfo showRuler;
    showRuler.Name = "ShowRuler";
    showRuler.Kind = TPropKind::Boolean;
    showRuler.Get = [](const TPersistent& o) { return TValue::OfInt(static_cast<const D&>(o).ShowRuler()); };
    showRuler.Set = [](TPersistent& o, const TValue& v) { static_cast<D&>(o).SetShowRuler(v.Int != 0); };
    TPropInfo orientation;
    orientation.Name = "Orientation";
    orientation.Kind = TPropKind::Integer;
    orientation.Get = [](const TPersistent& o) { return TValue::OfInt(static_cast<const D&>(o).GetOrientation()); };
    orientation.Set = [](TPersistent& o, const TValue& v) { static_cast<D&>(o).SetOrientation(int(v.Int)); };
    // The order here is the order of the rows in Props; insert a new row where it should stand in
    // the list.
    const std::vector<TPropInfo> own = {
        Field("LastSelControl", TPropKind::String, &D::LastSelControl),
        color,
        Field("Static_", TPropKind::Boolean, &D::Static_),
        Field("StartScreen", TPropKind::Boolean, &D::StartScreen),
        Field("CurrLayer", TPropKind::Integer, &D::CurrLayer),
        Field("Active", TPropKind::Boolean, &D::Active),
        Field("SniffObjectEvents", TPropKind::Boolean, &D::SniffObjectEvents),
        Field("OnUp", TPropKind::String, &D::OnUp),
        Field("OnDown", TPropKind::String, &D::OnDown),
        Field("OnPress", TPropKind::String, &D::OnPress),
        Field("OnTagChange", TPropKind::String, &D::OnTagChange),
        Field("ToneUp", TPropKind::String, &D::ToneUp),
        Field("ToneDown", TPropKind::String, &D::ToneDown),
        Field("TonePress", TPropKind::String, &D::TonePress),
        Field("ToneTagChange", TPropKind::String, &D::ToneTagChange),
        Field("PitchUp", TPropKind::String, &D::PitchUp),
        Field("PitchDown", TPropKind::String, &D::PitchDown),
        Field("PitchTagChange", TPropKind::String, &D::PitchTagChange),
        Field("PitchPress", TPropKind::String, &D::PitchPress),
        Field("VolumeUp", TPropKind::Integer, &D::VolumeUp),
        Field("VolumeDown", TPropKind::Integer, &D::VolumeDown),
        Field("VolumeTagChange", TPropKind::Integer, &D::VolumeTagChange),
        Field("VolumePress", TPropKind::Integer, &D::VolumePress),
        Field("SoundUp", TPropKind::String, &D::SoundUp),
        Field("SoundDown", TPropKind::String, &D::SoundDown),
        Field("SoundTagChange", TPropKind::String, &D::SoundTagChange),
        Field("SoundPress", TPropKind::String, &D::SoundPress),
        showRuler,
        Field("DControlNames", TPropKind::StringList, &D::DControlNames),
        Field("StaticResourceSize", TPropKind::Integer, &D::StaticResourceSize),
        orientation};
    c.Props.insert(c.Props.end(), own.begin(), own.end());
    return c;
  }();
  return info;
}

// True only when both rulers are visible; a screen showing just one of them reads as false.
bool TOvDiagram::ShowRuler() const { return TopRuler().Visible && LeftRuler().Visible; }

// Switches both rulers together and passes their present sizes back, so hiding and showing again
// does not lose them.
void TOvDiagram::SetShowRuler(bool value) {
  SetTopRuler({value, TopRuler().Size});
  SetLeftRuler({value, LeftRuler().Size});
}

// The order matters: LastSelControl is itself a restored property, so it can be looked up only
// after the restore. Clearing the stack drops the steps from before loading, and the push makes
// the loaded state the base entry. The name must also match in exact spelling before the block is
// selected.
void TOvDiagram::LoadFromText(const std::string& text) {
  RestoreDiagram(*this, text, false);
  UndoStack().Clear();
  PushUndoStack();
  if (TCustomDiagramBlock* last = FindControl(LastSelControl); last != nullptr && LastSelControl == last->Name)
    Select(last);
}

// Does nothing if either argument is null. Numeric and boolean attributes that are empty leave the
// present value alone, while the name and the sound and event texts are copied even when empty. A
// malformed number or boolean throws, with the assignments before it already made.
void TOvDiagram::AssignScreenAttributes(const TatDiagram* source,
                                        const qb::designer::TImportPNRAScreenStruct* attributes) {
  if (source == nullptr || attributes == nullptr) return;
  const TatDiagram& s = *source;
  // The view settings the diagram has, in the order an older screen lists them.
  if (const auto* screen = dynamic_cast<const TOvDiagram*>(source)) LastSelControl = screen->LastSelControl;
  SnapGrid.Assign(s.SnapGrid);
  SetLeftRuler(s.LeftRuler());
  SetTopRuler(s.TopRuler());
  SetDrawingScale(s.DrawingScale());
  ActiveLayers = s.ActiveLayers;
  Layers.AssignItems(s.Layers);
  KeyActions = s.KeyActions;
  HandlesStyle = s.HandlesStyle;
  SetGDIPlus(s.GDIPlus());
  CanMoveOutOfBounds = s.CanMoveOutOfBounds;
  MeasUnit = s.MeasUnit;
  WheelZoom = s.WheelZoom;
  WheelZoomIncrement = s.WheelZoomIncrement, WheelZoomMin = s.WheelZoomMin, WheelZoomMax = s.WheelZoomMax;
  Color = s.Color;
  PageSettings.Assign(s.PageSettings);

  const qb::designer::TImportPNRAScreenStruct& a = *attributes;
  Name = a.Name;
  if (!a.Layer.empty()) CurrLayer = IntAttribute(a.Layer, "CurrLayer");
  if (!a.StartScreen.empty()) StartScreen = BoolAttribute(a.StartScreen, "StartScreen");
  if (!a.Static.empty()) Static_ = BoolAttribute(a.Static, "Static_");
  if (!a.Color.empty()) Color = TextToColor(a.Color);
  if (a.Orientation == "1") {
    // Older screens counted the other way round: "1" is a standing screen.
    PageSettings.Orientation = dpoPortrait;
    // Both sizes are read from the source, so the second assignment does not see the result of the
    // first: 800 by 480 becomes 480 by 800.
    PageSettings.PaperWidth = s.PageSettings.PaperHeight;
    PageSettings.PaperHeight = s.PageSettings.PaperWidth;
    PushUndoStack();
  } else if (a.Orientation == "0") {
    // The copied paper sizes stay as they are here. Any text other than "0" or "1", including
    // none, keeps the source's orientation too.
    PageSettings.Orientation = dpoLandscape;
  }
  OnUp = a.OnUp, OnDown = a.OnDown, OnPress = a.OnPress, OnTagChange = a.OnTagChange;
  ToneUp = a.ToneUp, ToneDown = a.ToneDown, TonePress = a.TonePress, ToneTagChange = a.ToneTagChange;
  PitchUp = a.PitchUp, PitchDown = a.PitchDown, PitchTagChange = a.PitchTagChange, PitchPress = a.PitchPress;
  SoundUp = a.SoundUp, SoundDown = a.SoundDown, SoundTagChange = a.SoundTagChange, SoundPress = a.SoundPress;
  if (!a.VolumeUp.empty()) VolumeUp = IntAttribute(a.VolumeUp, "VolumeUp");
  if (!a.VolumeDown.empty()) VolumeDown = IntAttribute(a.VolumeDown, "VolumeDown");
  if (!a.VolumeTagChange.empty()) VolumeTagChange = IntAttribute(a.VolumeTagChange, "VolumeTagChange");
  if (!a.VolumePress.empty()) VolumePress = IntAttribute(a.VolumePress, "VolumePress");
  if (!a.Active.empty()) Active = BoolAttribute(a.Active, "Active");
  if (!a.SniffObjectEvents.empty()) SniffObjectEvents = BoolAttribute(a.SniffObjectEvents, "SniffObjectEvents");
  RequestPaint();
}

TCustomDiagramBlock* TOvDiagram::GetSelectedOfKind(int index, int kind) const {
  // The number is cast without a check, so callers must pass a value of TSelectKind.
  return SelectedOfKind(*this, index, TSelectKind(kind));
}

// The namespace qualification is needed: unqualified, the name would find this member and call
// itself without end. The same holds for LayerNameExists.
std::string TOvDiagram::NewLayerName(const TatDiagram& screen) { return qb::diagram::NewLayerName(screen); }

bool TOvDiagram::LayerNameExists(const TatDiagram& screen, const std::string& name) {
  return qb::diagram::LayerNameExists(screen, name);
}

void TOvDiagram::SelectLayerControls(TatDiagram& screen, int layer) { SelectLayerBlocks(screen, layer); }

// A given prefix is used as it stands; otherwise the class name decides. "TDgrButton" loses its
// first four characters and yields "Button1", "Button2" and so on. The group test is reached only
// by class names containing neither "TDgr" nor "TOv".
std::string TOvDiagram::UniqueControlName(const TatDiagram& screen, const TComponent& control, const std::string& prefix) {
  std::string base = prefix;
  if (base.empty()) {
    const std::string& className = control.ClassName();
    if (className.find("TDgr") != std::string::npos)
      base = className.size() > 4 ? className.substr(4) : std::string();
    else if (className.find("TOv") != std::string::npos)
      base = "Screen";
    else if (dynamic_cast<const TGroupBlock*>(&control) != nullptr)
      base = "___dgrGroup___";
    else
      base = className;
  }
  // Takes the lowest free number, so gaps are filled: beside "Button1" and "button3" the result is
  // "Button2". Case is ignored, and the control itself is skipped so that it can keep its own
  // name.
  for (int n = 1;; ++n) {
    const std::string candidate = base + std::to_string(n);
    bool taken = false;
    for (const auto& child : screen.Children)
      taken = taken || (child.get() != &control && strcasecmp(child->Name.c_str(), candidate.c_str()) == 0);
    if (!taken) return candidate;
  }
}

// Without a ProjectScreens function only the base class check counts. With one, the names of the
// screens are reserved as well as those of their blocks.
bool TOvDiagram::BlockNameTaken(const std::string& name, const TCustomDiagramBlock& block) const {
  if (TatDiagram::BlockNameTaken(name, block)) return true;
  if (!ProjectScreens) return false;
  for (const TatDiagram* screen : ProjectScreens()) {
    if (screen == nullptr) continue;
    if (strcasecmp(screen->Name.c_str(), name.c_str()) == 0) return true;
    // Placed after the name comparison on purpose: this screen's own name is still reserved, while
    // its blocks are left to the base check above.
    if (screen == this) continue;
    const TCustomDiagramBlock* found = screen->FindControl(name);
    if (found != nullptr && found != &block) return true;
  }
  return false;
}

std::string TOvDiagram::UniqueBlockName(const TCustomDiagramBlock& block) const {
  std::string name = UniqueControlName(*this, block);
  // The name found within this screen is enough unless another screen of the project holds it.
  if (!ProjectScreens || !BlockNameTaken(name, block)) return name;
  // The rule's base with the first number no screen of the project has.
  std::string base = name;
  while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.pop_back();
  // Counting restarts at 1 with the digits removed. If "Button1" is free here but used on another
  // screen, "Button1" is rejected again and "Button2" is tried next.
  for (int n = 1;; ++n) {
    name = base + std::to_string(n);
    if (!BlockNameTaken(name, block)) return name;
  }
}

// Must run before object text naming this class is read through the registry, which otherwise
// reports the class as not found. The name comes from the class info, so both stay in step.
void RegisterScreenClass() {
  ClassRegistry().Register(TOvDiagram::StaticClassInfo().Name, [] { return std::make_unique<TOvDiagram>(); });
}

}  // namespace qb::diagram
