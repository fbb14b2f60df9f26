/*
 * Carries out edits that touch several blocks at once, on top of the diagram's AddControl,
 * RemoveControl and Select. Copying writes the selection as an object text with a diagram as its
 * root, and pasting accepts only a root of that class. Because removing a block shortens both the
 * control list and the selection, the deleting functions first collect their blocks and then
 * remove them. A block's layer is kept as an index and a name, which SetBlockLayer changes
 * together.
 */
#include "designer/diagram/diagram_edit.h"

#include <algorithm>
#include <map>
#include <strings.h>

#include "designer/diagram/block_frame.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/group_block.h"
#include "designer/diagram/object_text.h"

namespace qb::diagram {

namespace {

constexpr const char* kClipboardRoot = "Clipboard";

bool Has(const std::vector<TCustomDiagramBlock*>& list, const TCustomDiagramBlock* b) {
  return std::find(list.begin(), list.end(), b) != list.end();
}

// The selected blocks with the members of selected groups, in the diagram's
// order.
std::vector<TCustomDiagramBlock*> SelectionWithMembers(const TatDiagram& diagram) {
  std::vector<TCustomDiagramBlock*> picked;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i) CollectWithMembers(diagram, diagram.Selecteds(i), picked);
  std::vector<TCustomDiagramBlock*> ordered;
  // Walking the controls instead of `picked` restores the z-order, since a selection follows the
  // order of selecting. It also lists each block once, even if it was picked both by itself and
  // through its group.
  for (size_t i = 0; i < diagram.ControlCount(); ++i)
    if (Has(picked, diagram.Controls(i))) ordered.push_back(diagram.Controls(i));
  return ordered;
}

}  // namespace

TCustomDiagramBlock& InsertBlock(TatDiagram& diagram, std::unique_ptr<TCustomDiagramBlock> block) {
  if (!block) throw EDiagramError("No block to add");
  // The name is settled before the block joins, so the block cannot be found as the holder of its
  // own name.
  if (block->Name.empty() || diagram.BlockNameTaken(block->Name, *block)) block->Name = diagram.UniqueBlockName(*block);
  block->Layer = diagram.InsertionLayer();
  if (const TDiagramLayer* layer = diagram.LayerAt(block->Layer)) block->LayerName = layer->Name;
  TCustomDiagramBlock& added = diagram.AddControl(std::move(block));
  diagram.ClearSelection();
  diagram.Select(&added);
  return added;
}

size_t DeleteSelection(TatDiagram& diagram) {
  std::vector<TCustomDiagramBlock*> doomed;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i) {
    TCustomDiagramBlock* b = diagram.Selecteds(i);
    // A restricted block is skipped before its members are collected, so a group with crNoDelete
    // brings none of them in.
    if (HasRestriction(*b, crNoDelete)) continue;
    CollectWithMembers(diagram, b, doomed);
  }
  // The pointer returned by RemoveControl is discarded, which destroys the block.
  for (TCustomDiagramBlock* b : doomed) diagram.RemoveControl(b);
  size_t count = doomed.size();
  // Groups whose members are all gone go with them (and then perhaps the
  // groups that held those).
  for (bool again = true; again;) {
    // Each removal changes the control list and may empty an enclosing group, so the scan starts
    // over until a full pass removes nothing. A group whose Members list is empty from the start
    // is left alone.
    again = false;
    for (size_t i = 0; i < diagram.ControlCount(); ++i) {
      auto* group = dynamic_cast<TGroupBlock*>(diagram.Controls(i));
      if (group == nullptr || group->Members.empty() || !GroupMembers(diagram, *group).empty()) continue;
      diagram.RemoveControl(group);
      ++count;
      again = true;
      break;
    }
  }
  return count;
}

bool CanCopySelection(const TatDiagram& diagram) { return diagram.SelectedCount() > 0; }

std::string SelectionToText(TatDiagram& diagram) {
  const std::vector<TCustomDiagramBlock*> blocks = SelectionWithMembers(diagram);
  if (blocks.empty()) return {};
  TTextObject root;
  root.Name = kClipboardRoot;
  root.ClassName = TatDiagram::StaticClassInfo().Name;
  for (TCustomDiagramBlock* b : blocks) root.Children.push_back(ComponentToText(*b));
  return WriteObjectText(root);
}

std::vector<TCustomDiagramBlock*> PasteText(TatDiagram& diagram, const std::string& text) {
  const TTextObject tree = ParseObjectText(text);
  if (tree.ClassName != TatDiagram::StaticClassInfo().Name)
    throw EDiagramError("The pasted text holds a " + tree.ClassName + ", not diagram blocks");
  // Every block is read before the first one is added, so a bad child throws while the diagram is
  // still unchanged.
  std::vector<std::unique_ptr<TCustomDiagramBlock>> read;
  for (const TTextObject& child : tree.Children) {
    std::unique_ptr<TComponent> made = ReadComponent(child, ClassRegistry());
    auto* block = dynamic_cast<TCustomDiagramBlock*>(made.get());
    if (block == nullptr) throw EDiagramError("The pasted " + child.ClassName + " is no diagram block");
    // The cast succeeded, so `read` takes over the same object; releasing earlier would leak it
    // when the cast fails.
    made.release();
    read.emplace_back(block);
  }
  std::map<std::string, std::string> renamed;
  std::vector<TCustomDiagramBlock*> pasted;
  for (auto& block : read) {
    const std::string old = block->Name;
    TCustomDiagramBlock& added = diagram.AddControl(std::move(block));
    // The block is on the diagram already, so its own name is not counted
    // as taken unless another block has it.
    if (old.empty() || diagram.BlockNameTaken(old, added)) {
      // With the old name cleared, the block does not block a number for itself. If Label1 is
      // taken and Label2 is free, a pasted TLabel becomes Label2 and the map records Label1 to
      // Label2.
      added.Name.clear();
      added.Name = diagram.UniqueBlockName(added);
      if (!old.empty()) renamed[old] = added.Name;
    }
    pasted.push_back(&added);
  }
  // Member lists are mended only after all blocks are named, because a group can stand before or
  // after its members in the text.
  for (TCustomDiagramBlock* b : pasted)
    if (auto* group = dynamic_cast<TGroupBlock*>(b))
      for (std::string& member : group->Members)
        if (auto it = renamed.find(member); it != renamed.end()) member = it->second;
  diagram.ClearSelection();
  // A block whose group was pasted along with it is not selected itself; the group stands for it.
  for (TCustomDiagramBlock* b : pasted)
    if (GroupOf(diagram, *b) == nullptr || !Has(pasted, GroupOf(diagram, *b))) diagram.Select(b);
  return pasted;
}

}  // namespace qb::diagram

namespace qb::diagram {

void SetBlockLayer(TatDiagram& diagram, TCustomDiagramBlock& block, int layer) {
  block.Layer = layer;
  const TDiagramLayer* l = diagram.LayerAt(layer);
  block.LayerName = l != nullptr ? l->Name : std::string();
  block.Redraw();
}

bool LayerNameExists(const TatDiagram& diagram, const std::string& name) {
  for (size_t i = 0; i < diagram.LayerCount(); ++i)
    if (strcasecmp(diagram.LayerAt(int(i))->Name.c_str(), name.c_str()) == 0) return true;
  return false;
}

std::string NewLayerName(const TatDiagram& diagram) {
  // Starting at the count gives Layer2 as the first try when two layers exist, even if Layer1 is
  // free.
  for (size_t n = diagram.LayerCount();; ++n) {
    std::string name = "Layer" + std::to_string(n);
    if (!LayerNameExists(diagram, name)) return name;
  }
}

bool DeleteLayer(TatDiagram& diagram, int index) {
  if (diagram.LayerAt(index) == nullptr) return false;
  std::vector<TCustomDiagramBlock*> doomed;
  for (size_t i = 0; i < diagram.ControlCount(); ++i)
    if (diagram.Controls(i)->Layer == index) doomed.push_back(diagram.Controls(i));
  for (TCustomDiagramBlock* b : doomed) diagram.RemoveControl(b);
  // The layer goes before the blocks are renumbered, because SetBlockLayer looks the name up by
  // the new index. When layer 1 of three is deleted, a block on layer 2 moves to 1, where LayerAt
  // now finds its old layer.
  diagram.Layers.Items.erase(diagram.Layers.Items.begin() + index);
  for (size_t i = 0; i < diagram.ControlCount(); ++i)
    if (TCustomDiagramBlock* b = diagram.Controls(i); b->Layer > index) SetBlockLayer(diagram, *b, b->Layer - 1);
  diagram.RequestPaint();
  return true;
}

void SelectLayerBlocks(TatDiagram& diagram, int layer) {
  for (size_t i = 0; i < diagram.ControlCount(); ++i) {
    TCustomDiagramBlock* b = diagram.Controls(i);
    // Blocks already selected keep their place in the selection, and newly selected ones are
    // appended in z-order.
    diagram.Select(b, b->Layer == layer);
  }
}

}  // namespace qb::diagram
