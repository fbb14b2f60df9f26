// Group blocks: a block that holds other blocks of its diagram together.
// The members stay blocks of the diagram (in its control list, painted and
// stored as before); the group names them in Members and covers them.
// Moving or resizing the group moves or scales its members; a click on a
// member picks its outermost group. A group may hold groups.
#pragma once

#include <string>
#include <vector>

#include "designer/diagram/blocks.h"

namespace qb::diagram {

class TatDiagram;

class TGroupBlock : public TCustomDiagramBlock {
 public:
  // No shape, no pen, transparent; no rotation (handle 8 hidden).
  TGroupBlock();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  std::vector<std::string> Members;  // names of blocks of the diagram
};

bool IsGroupBlock(const TCustomDiagramBlock* block);

// The members of a group that are blocks of the diagram, in member order.
std::vector<TCustomDiagramBlock*> GroupMembers(const TatDiagram& diagram, const TGroupBlock& group);
// The group that names the block as a member, null when there is none.
TGroupBlock* GroupOf(const TatDiagram& diagram, const TCustomDiagramBlock& block);
// The block's outermost group, the block itself when it is in none.
TCustomDiagramBlock* OutermostBlock(const TatDiagram& diagram, TCustomDiagramBlock* block);
// Appends the block and, for a group, its members and theirs, each once.
void CollectWithMembers(const TatDiagram& diagram, TCustomDiagramBlock* block, std::vector<TCustomDiagramBlock*>& out);
// Each group covers its members again: the rectangle around them (a turned
// member by the rectangle around its turned corners), inner groups first. A
// group without members keeps its rectangle.
void UpdateGroupBounds(TatDiagram& diagram);

// Groups the selected blocks (their outermost groups) when there are at
// least two: a new group on top of the diagram, named by the diagram's rule,
// on the first member's layer, becomes the selection. Members without a name
// get one. Null when there was nothing to group.
TGroupBlock* GroupSelection(TatDiagram& diagram);
// Dissolves every selected group; its members become the selection. The
// number of groups dissolved.
size_t UngroupSelection(TatDiagram& diagram);

// Kinds of blocks a selection query counts: every block, group blocks
// only, or every block that is not a group block.
enum TSelectKind { skAll, skGroups, skNoGroups };
size_t SelectedCountOfKind(const TatDiagram& diagram, TSelectKind kind);
// The index-th (from 0) selected block of the kind, in selection order;
// null for a negative index or one beyond them.
TCustomDiagramBlock* SelectedOfKind(const TatDiagram& diagram, int index, TSelectKind kind);

}  // namespace qb::diagram
