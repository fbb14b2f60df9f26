// Editing a diagram's blocks as a whole: placing a new block, deleting the
// selection, the selection as object text (what the clipboard carries) with
// the paste that reads it back, and the layers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "designer/diagram/blocks.h"

namespace qb::diagram {

class TatDiagram;

// Puts a new block on the diagram: named by the diagram's rule unless its
// name is free, on the diagram's insertion layer, on top; it becomes the
// selection.
TCustomDiagramBlock& InsertBlock(TatDiagram& diagram, std::unique_ptr<TCustomDiagramBlock> block);

// Deletes the selected blocks that may be deleted (without crNoDelete),
// with the members of selected groups; groups left without members go too.
// The number of blocks deleted.
size_t DeleteSelection(TatDiagram& diagram);

// Whether something is selected to copy.
bool CanCopySelection(const TatDiagram& diagram);
// The selected blocks, with the members of selected groups, in the
// diagram's order, as the object text of a diagram holding them ("object
// Clipboard: TatDiagram"); empty when nothing is selected.
std::string SelectionToText(TatDiagram& diagram);
// Reads the blocks of such a text and puts them on the diagram, on top, in
// their order: a block whose name is empty or taken gets one by the
// diagram's rule (the member lists of pasted groups follow); the pasted
// blocks become the selection. A text that is no diagram of blocks throws
// (EParserError, EDiagramError) and adds nothing.
std::vector<TCustomDiagramBlock*> PasteText(TatDiagram& diagram, const std::string& text);

// ---- layers ----------------------------------------------------------------------

// Puts a block on a layer (its index and name).
void SetBlockLayer(TatDiagram& diagram, TCustomDiagramBlock& block, int layer);
// "Layer" followed by the first number from the layer count on that no
// layer has as its name (compared without regard to case).
std::string NewLayerName(const TatDiagram& diagram);
bool LayerNameExists(const TatDiagram& diagram, const std::string& name);
// Deletes a layer with the blocks on it; the blocks of the layers after it
// move down one index. False for an index outside the collection.
bool DeleteLayer(TatDiagram& diagram, int index);
// Selects exactly the blocks on the layer, deselecting every other block.
void SelectLayerBlocks(TatDiagram& diagram, int layer);

}  // namespace qb::diagram
