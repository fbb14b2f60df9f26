// Editing a diagram's blocks as a whole: placing a new block and deleting
// the selection.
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

// Deletes the selected blocks that may be deleted (without crNoDelete). The
// number of blocks deleted.
size_t DeleteSelection(TatDiagram& diagram);

}  // namespace qb::diagram
