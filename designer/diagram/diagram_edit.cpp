#include "designer/diagram/diagram_edit.h"

#include "designer/diagram/block_frame.h"
#include "designer/diagram/diagram.h"

namespace qb::diagram {

TCustomDiagramBlock& InsertBlock(TatDiagram& diagram, std::unique_ptr<TCustomDiagramBlock> block) {
  if (!block) throw EDiagramError("No block to add");
  if (block->Name.empty() || diagram.FindControl(block->Name) != nullptr) block->Name = diagram.UniqueBlockName(*block);
  block->Layer = diagram.InsertionLayer();
  if (const TDiagramLayer* layer = diagram.LayerAt(block->Layer)) block->LayerName = layer->Name;
  TCustomDiagramBlock& added = diagram.AddControl(std::move(block));
  diagram.ClearSelection();
  diagram.Select(&added);
  return added;
}

size_t DeleteSelection(TatDiagram& diagram) {
  std::vector<TCustomDiagramBlock*> doomed;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i)
    if (!HasRestriction(*diagram.Selecteds(i), crNoDelete)) doomed.push_back(diagram.Selecteds(i));
  for (TCustomDiagramBlock* b : doomed) diagram.RemoveControl(b);
  return doomed.size();
}

}  // namespace qb::diagram
