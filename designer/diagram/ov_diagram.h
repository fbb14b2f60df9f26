// One screen of a designer project: the diagram the user places widgets on,
// and the record of the screen's own settings that the code generators
// read (colour, constant and start screen, touch events and sounds,
// orientation). Besides the diagram's own stored settings it publishes its
// rows in this order: LastSelControl, Color, Static_, StartScreen,
// CurrLayer, Active, SniffObjectEvents, the four event names, the tones,
// pitches, volumes and sound actions (Up, Down, Press, TagChange for the
// tones; Up, Down, TagChange, Press for the rest), ShowRuler,
// DControlNames, StaticResourceSize and Orientation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "designer/core/diagram_utils.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/group_block.h"
#include "designer/diagram/object_text.h"

namespace qb::diagram {


class TOvDiagram : public TatDiagram {
 public:
  // A new screen: colour 0x5C5C5C, live drag, Visio-like handles, hints
  // shown, landscape (the paper named after the active project's board),
  // the grid drawn as lines, the screen sounds "None", "XYLOPHONE", "A5"
  // and 100; named Screen1 (the first free ScreenN). Its first undo
  // snapshot is taken when all of that is set, so undoing back to it keeps
  // the screen's settings.
  TOvDiagram();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // ---- stored settings --------------------------------------------------------------
  std::string LastSelControl;
  bool Static_ = false;
  bool StartScreen = false;
  int CurrLayer = 0;
  bool Active = false;
  bool SniffObjectEvents = false;
  std::string OnUp, OnDown, OnPress, OnTagChange;
  std::string ToneUp, ToneDown, TonePress, ToneTagChange;
  std::string PitchUp, PitchDown, PitchTagChange, PitchPress;
  int VolumeUp = 0, VolumeDown = 0, VolumeTagChange = 0, VolumePress = 0;
  std::string SoundUp, SoundDown, SoundTagChange, SoundPress;
  std::vector<std::string> DControlNames;
  int StaticResourceSize = 0;

  // Both rulers shown (reading: only when both are); writing shows or
  // hides both.
  bool ShowRuler() const;
  void SetShowRuler(bool value);
  // The page's orientation: 0 portrait, 1 landscape. Setting it changes
  // nothing else (the paper is not turned).
  int GetOrientation() const { return PageSettings.Orientation == dpoLandscape ? 1 : 0; }
  void SetOrientation(int value) { PageSettings.Orientation = value == 1 ? dpoLandscape : dpoPortrait; }

  // ---- stored form ------------------------------------------------------------------
  std::string SaveToText() { return ComponentToObjectText(*this); }
  // Reads the screen from its object text (its widgets' classes must be
  // registered); then the widget named LastSelControl, if any, is selected
  // and the undo stack starts again from what was read.
  void LoadFromText(const std::string& text);

  // Copies the view settings of a plain diagram and applies the texts of an
  // older screen's attributes (numbers and Booleans through the checked
  // conversions; a text that does not convert throws EDesignerError naming
  // the field, the fields before it staying applied). Nothing happens when
  // either is missing.
  void AssignScreenAttributes(const TatDiagram* source, const qb::designer::TImportPNRAScreenStruct* attributes);

  // ---- selection, layers, names ---------------------------------------------------------
  // The index-th (from 0) selected control among those of the kind
  // (TSelectKind: 2 keeps every control that is not a group block); null
  // for a negative index or one beyond them.
  TCustomDiagramBlock* GetSelectedOfKind(int index, int kind) const;
  static std::string NewLayerName(const TatDiagram& screen);
  static bool LayerNameExists(const TatDiagram& screen, const std::string& name);
  // Selects the controls on the layer and deselects every other one.
  static void SelectLayerControls(TatDiagram& screen, int layer);
  // The naming rule for a new control or screen: Prefix, or after the
  // control's class ("TDgrButton" gives "Button", a class with "TOv" gives
  // "Screen", a group block "___dgrGroup___", any other class its name),
  // followed by the first number from 1 on that no control of the screen
  // has as its name (compared without regard to case).
  static std::string UniqueControlName(const TatDiagram& screen, const TComponent& control,
                                       const std::string& prefix = {});

  // The screens of the project this screen is one of (itself among them):
  // a control's name is unique over all of them, as the generated program
  // declares every control once. None: the screen alone.
  std::function<std::vector<const TatDiagram*>()> ProjectScreens;
  // A name is taken on this screen, and by a screen or a control of the
  // other screens of the project (letter case ignored).
  bool BlockNameTaken(const std::string& name, const TCustomDiagramBlock& block) const override;
  // Blocks the user places or pastes are named by the rule above, with the
  // first number that is free over the project's screens, and go to the
  // current layer.
  std::string UniqueBlockName(const TCustomDiagramBlock& block) const override;
  int InsertionLayer() const override { return CurrLayer; }
};

// Registers TOvDiagram for reading screens from their object texts.
void RegisterScreenClass();

}  // namespace qb::diagram
