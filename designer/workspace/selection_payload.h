// The selection payload: what the inspector shows of the controls selected
// on a screen. One line "_opName=value" per property id that every selected
// control's property set holds (ids ascending; no name when several are
// selected), the one selected control, and their number.
#pragma once

#include <functional>
#include <string>

#include "designer/core/patterns.h"
#include "designer/core/pnra_constants.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/diagram/tft_utils.h"

namespace qb::workspace {

// The payload as a command carries it: Names holds the property lines,
// Count the number of selected controls outside groups, Control the one
// selected control (a selected group block preferred) or null.
class TSelectionPayload : public qb::designer::TObject, public qb::diagram::TSetObject {};

// The text of one property of one control, "nil" when the control lacks
// the capability (or the id has no text). ft8xx: the scale is shown with
// four decimals rather than as an integer.
std::string ValueText(qb::diagram::TCustomDiagramBlock& control, qb::designer::TObjectProperty id, bool ft8xx);

// The sends of a payload build: "clear all layers selection" once, then
// "layer grid cell selected" for each layer of the selected controls (the
// diagram and the layer), once, in the order of each layer's last control,
// unless the display window is pasting.
struct TSelectionSends {
  std::function<void()> ClearLayerSelection;
  std::function<void(qb::diagram::TatDiagram&, int layer)> LayerCellSelected;
};

// Builds the payload of the diagram's selection; the diagram's
// LastSelControl becomes the first selected control's name.
std::unique_ptr<TSelectionPayload> BuildSelectionPayload(qb::diagram::TOvDiagram& diagram, bool pasting, bool ft8xx,
                                                         const TSelectionSends& sends = {});

}  // namespace qb::workspace
