/*
 * Ties blocks together by name: a group stores only names, which are looked up in the diagram
 * whenever the blocks are needed. Some walks go down from a group to its members, others up from a
 * block to the group naming it, and those that repeat keep a list of blocks already met, so that
 * groups naming each other in a circle do not loop. Grouping secures the names, adds the group,
 * then measures it; ungrouping looks up the members before it removes the groups. The diagram owns
 * the blocks, and the pointers here are borrowed.
 */
#include "designer/diagram/group_block.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "designer/diagram/block_frame.h"
#include "designer/diagram/diagram.h"

namespace qb::diagram {

namespace {

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool Contains(const std::vector<TCustomDiagramBlock*>& list, const TCustomDiagramBlock* block) {
  return std::find(list.begin(), list.end(), block) != list.end();
}

// The group's rectangle from its members; false without members. `busy`
// holds the groups being measured, so a group that names itself through
// other groups (a damaged file) ends the walk.
bool MeasureGroup(TatDiagram& diagram, TGroupBlock& group, std::vector<TCustomDiagramBlock*>& busy) {
  if (Contains(busy, &group)) return false;
  busy.push_back(&group);
  // An inside-out rectangle: the first finite bounds replace all four sides.
  TDrawRect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
  bool any = false;
  for (TCustomDiagramBlock* m : GroupMembers(diagram, group)) {
    if (auto* inner = dynamic_cast<TGroupBlock*>(m)) {
      // The inner group is measured first because its bounds are read just below. One that has no
      // measurable members, or is already being measured, does not count.
      if (!MeasureGroup(diagram, *inner, busy)) continue;
    }
    const TDrawRect b = TurnedBoundsOf(*m);
    // One infinite or NaN side would otherwise spoil the whole group's rectangle.
    if (!std::isfinite(b.Left) || !std::isfinite(b.Top) || !std::isfinite(b.Right) || !std::isfinite(b.Bottom)) continue;
    r.Left = std::min(r.Left, b.Left), r.Top = std::min(r.Top, b.Top);
    r.Right = std::max(r.Right, b.Right), r.Bottom = std::max(r.Bottom, b.Bottom);
    any = true;
  }
  // Only the current path stays in the list, so a group reached through two outer groups is
  // measured under both.
  busy.pop_back();
  if (!any) return false;
  // Members spanning 10 to 30 and 50 to 80 across give Left 10 and Width 70.
  group.Left = r.Left, group.Top = r.Top, group.Width = r.Width(), group.Height = r.Height();
  return true;
}

}  // namespace

TGroupBlock::TGroupBlock() {
  Shape = bsNoShape;
  Transparent = true;
  Pen.Style = psClear;
  Brush.Style = bsClear;
  Restrictions = int64_t(1) << crNoRotation;
  Handles[8].Visible = false;
}

const TClassInfo& TGroupBlock::StaticClassInfo() {
  static const TClassInfo info{"TGroupBlock", &TCustomDiagramBlock::StaticClassInfo(),
                               {MakeProp("Members", TPropKind::StringList, &TGroupBlock::Members)}};
  return info;
}

bool IsGroupBlock(const TCustomDiagramBlock* block) { return dynamic_cast<const TGroupBlock*>(block) != nullptr; }

std::vector<TCustomDiagramBlock*> GroupMembers(const TatDiagram& diagram, const TGroupBlock& group) {
  std::vector<TCustomDiagramBlock*> out;
  for (const std::string& name : group.Members) {
    TCustomDiagramBlock* m = diagram.FindControl(name);
    // Drops names that find no block, the group's own name and repeats; Members itself stays as it
    // is.
    if (m != nullptr && m != &group && !Contains(out, m)) out.push_back(m);
  }
  return out;
}

TGroupBlock* GroupOf(const TatDiagram& diagram, const TCustomDiagramBlock& block) {
  // An unnamed block must not match an empty entry in some group's Members.
  if (block.Name.empty()) return nullptr;
  // One pass over the children: indexed access walks the list each time,
  // which made a selection of hundreds of widgets take seconds.
  for (const auto& child : diagram.Children) {
    auto* group = dynamic_cast<TGroupBlock*>(child.get());
    if (group == nullptr || group == &block) continue;
    for (const std::string& name : group->Members)
      if (SameName(name, block.Name)) return group;
  }
  return nullptr;
}

TCustomDiagramBlock* OutermostBlock(const TatDiagram& diagram, TCustomDiagramBlock* block) {
  std::vector<TCustomDiagramBlock*> seen;
  while (block != nullptr && !Contains(seen, block)) {
    seen.push_back(block);
    TGroupBlock* group = GroupOf(diagram, *block);
    if (group == nullptr) return block;
    block = group;
  }
  // Reached with null, or with the block at which a circle of groups closed.
  return block;
}

void CollectWithMembers(const TatDiagram& diagram, TCustomDiagramBlock* block, std::vector<TCustomDiagramBlock*>& out) {
  // The output list doubles as the list of visited blocks, so several calls may share it.
  if (block == nullptr || Contains(out, block)) return;
  out.push_back(block);
  if (auto* group = dynamic_cast<TGroupBlock*>(block))
    for (TCustomDiagramBlock* m : GroupMembers(diagram, *group)) CollectWithMembers(diagram, m, out);
}

void UpdateGroupBounds(TatDiagram& diagram) {
  std::vector<TCustomDiagramBlock*> busy;
  for (size_t i = 0; i < diagram.ControlCount(); ++i)
    if (auto* group = dynamic_cast<TGroupBlock*>(diagram.Controls(i))) MeasureGroup(diagram, *group, busy);
}

TGroupBlock* GroupSelection(TatDiagram& diagram) {
  std::vector<TCustomDiagramBlock*> members;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i) {
    // Two selected members of one group count as that one group, which alone is too few to group.
    TCustomDiagramBlock* b = OutermostBlock(diagram, diagram.Selecteds(i));
    if (b != nullptr && !Contains(members, b)) members.push_back(b);
  }
  if (members.size() < 2) return nullptr;
  auto made = std::make_unique<TGroupBlock>();
  TGroupBlock& group = *made;
  for (TCustomDiagramBlock* m : members) {
    // A name that finds another block would put that other block into the group, so it is replaced
    // before it is stored.
    if (m->Name.empty() || diagram.FindControl(m->Name) != m) m->Name = diagram.UniqueBlockName(*m);
    group.Members.push_back(m->Name);
  }
  group.Layer = members.front()->Layer;
  group.LayerName = members.front()->LayerName;
  group.Name = diagram.UniqueBlockName(group);
  diagram.AddControl(std::move(made));
  // Must follow AddControl, since only groups among the diagram's controls are measured.
  UpdateGroupBounds(diagram);
  diagram.ClearSelection();
  diagram.Select(&group);
  return &group;
}

size_t UngroupSelection(TatDiagram& diagram) {
  std::vector<TGroupBlock*> groups;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i)
    if (auto* g = dynamic_cast<TGroupBlock*>(diagram.Selecteds(i))) groups.push_back(g);
  std::vector<TCustomDiagramBlock*> freed;
  // Members are looked up while the groups still exist. A member that is itself being dissolved is
  // left out, because its pointer is of no use after the removal below.
  for (TGroupBlock* g : groups)
    for (TCustomDiagramBlock* m : GroupMembers(diagram, *g))
      if (!Contains(freed, m) && std::find(groups.begin(), groups.end(), m) == groups.end()) freed.push_back(m);
  for (TGroupBlock* g : groups) diagram.RemoveControl(g);
  for (TCustomDiagramBlock* m : freed) diagram.Select(m);
  return groups.size();
}

size_t SelectedCountOfKind(const TatDiagram& diagram, TSelectKind kind) {
  size_t n = 0;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i) {
    const bool group = IsGroupBlock(diagram.Selecteds(i));
    if (kind == skAll || (kind == skGroups) == group) ++n;
  }
  return n;
}

TCustomDiagramBlock* SelectedOfKind(const TatDiagram& diagram, int index, TSelectKind kind) {
  if (index < 0) return nullptr;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i) {
    TCustomDiagramBlock* b = diagram.Selecteds(i);
    const bool group = IsGroupBlock(b);
    if (kind != skAll && (kind == skGroups) != group) continue;
    // The index counts down on matching blocks only: for widget, group, widget, index 1 of
    // skNoGroups is the third block.
    if (index-- == 0) return b;
  }
  return nullptr;
}

}  // namespace qb::diagram
