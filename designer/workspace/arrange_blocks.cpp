/*
 * Carries an arrangement command from the selected blocks to the plain rules and back.
 * ArrangeSelection reads each block into a measurable item, keeps a copy of the items, lets
 * Arrange change them and writes back the differences. Blocks, items and the copy are matched by
 * index, so the three lists must stay in the same order. A group is written as a shift of the
 * block and its members.
 */
#include "designer/workspace/arrange_blocks.h"

#include <vector>

#include "designer/diagram/capabilities.h"
#include "designer/diagram/group_block.h"
#include "designer/workspace/arrange.h"

namespace qb::workspace {

using namespace qb::diagram;

namespace {

// The first capability found decides the kind. Write fetches the same capability again without a
// null check, so the kinds set here and the queries there must agree.
TMeasurable Read(TatDiagram& diagram, TCustomDiagramBlock& block) {
  TMeasurable m;
  if (auto* b = query<IOvBoundsProperty>(&block)) {
    m.Kind = TMeasureKind::Bounds;
    m.Left = b->GetLeft(), m.Top = b->GetTop(), m.Width = b->GetWidth(), m.Height = b->GetHeight();
  } else if (auto* c = query<IOvCircleProperty>(&block)) {
    m.Kind = TMeasureKind::Circle;
    m.Left = c->GetLeft(), m.Top = c->GetTop(), m.Radius = c->GetRadius();
  } else if (auto* l = query<IOvLinePointsProperty>(&block)) {
    m.Kind = TMeasureKind::Line;
    m.X1 = l->GetFirstLeft(), m.Y1 = l->GetFirstTop(), m.X2 = l->GetSecondLeft(), m.Y2 = l->GetSecondTop();
  } else if (IsGroupBlock(&block)) {
    m.Kind = TMeasureKind::Group;
    m.Left = block.Left, m.Top = block.Top, m.Width = block.Width, m.Height = block.Height;
  }
  // A member of a selected group travels with the group through MoveBlock; writing it as well
  // would move it twice.
  if (TGroupBlock* group = GroupOf(diagram, block); group != nullptr && diagram.IsSelected(group)) {
    m.Movable = false;
    m.InSelectedGroup = true;
  }
  return m;
}

// Works with distances rather than positions, so members keep their places relative to each other.
// Both points of a line are shifted alike, and a group inside a group is followed by recursion.
void MoveBlock(TatDiagram& diagram, TCustomDiagramBlock& block, double dx, double dy) {
  if (auto* b = query<IOvBoundsProperty>(&block)) {
    b->SetLeft(b->GetLeft() + dx), b->SetTop(b->GetTop() + dy);
  } else if (auto* c = query<IOvCircleProperty>(&block)) {
    c->SetLeft(c->GetLeft() + dx), c->SetTop(c->GetTop() + dy);
  } else if (auto* l = query<IOvLinePointsProperty>(&block)) {
    l->SetFirstLeft(l->GetFirstLeft() + dx), l->SetSecondLeft(l->GetSecondLeft() + dx);
    l->SetFirstTop(l->GetFirstTop() + dy), l->SetSecondTop(l->GetSecondTop() + dy);
  } else {
    block.Left += dx, block.Top += dy;
    if (auto* g = dynamic_cast<TGroupBlock*>(&block))
      for (TCustomDiagramBlock* member : GroupMembers(diagram, *g)) MoveBlock(diagram, *member, dx, dy);
  }
}

// `m` began as a copy of `before`, so a field the rules left alone compares exactly equal and its
// setter is not called.
void Write(TatDiagram& diagram, TCustomDiagramBlock& block, const TMeasurable& before, const TMeasurable& m) {
  switch (m.Kind) {
    case TMeasureKind::Bounds: {
      auto* b = query<IOvBoundsProperty>(&block);
      if (m.Left != before.Left) b->SetLeft(m.Left);
      if (m.Top != before.Top) b->SetTop(m.Top);
      if (m.Width != before.Width) b->SetWidth(m.Width);
      if (m.Height != before.Height) b->SetHeight(m.Height);
      break;
    }
    case TMeasureKind::Circle: {
      auto* c = query<IOvCircleProperty>(&block);
      if (m.Left != before.Left) c->SetLeft(m.Left);
      if (m.Top != before.Top) c->SetTop(m.Top);
      if (m.Radius != before.Radius) c->SetRadius(m.Radius);
      break;
    }
    case TMeasureKind::Line: {
      auto* l = query<IOvLinePointsProperty>(&block);
      if (m.X1 != before.X1) l->SetFirstLeft(m.X1);
      if (m.Y1 != before.Y1) l->SetFirstTop(m.Y1);
      if (m.X2 != before.X2) l->SetSecondLeft(m.X2);
      if (m.Y2 != before.Y2) l->SetSecondTop(m.Y2);
      break;
    }
    case TMeasureKind::Group: {
      // Left going from 10 to 25 gives dx = 15, applied to the group block and its members alike.
      const double dx = m.Left - before.Left, dy = m.Top - before.Top;
      if (dx != 0 || dy != 0) MoveBlock(diagram, block, dx, dy);
      // A new size applies to the group block only; its members keep theirs.
      block.Width = m.Width, block.Height = m.Height;
      break;
    }
    case TMeasureKind::None:
      break;
  }
}

}  // namespace

bool ArrangeSelection(TatDiagram& diagram, std::string_view command) {
  // Checked before anything is read, so an unknown name leaves no undo step and causes no repaint.
  if (!IsArrangeCommand(command)) return false;
  std::vector<TCustomDiagramBlock*> blocks;
  std::vector<TMeasurable> items;
  for (size_t i = 0; i < diagram.SelectedCount(); ++i) {
    blocks.push_back(diagram.Selecteds(i));
    items.push_back(Read(diagram, *blocks.back()));
  }
  // Taken before Arrange overwrites the items, since Write needs the old values.
  const std::vector<TMeasurable> before = items;
  Arrange(items, command);
  for (size_t i = 0; i < blocks.size(); ++i)
    if (items[i].Movable) Write(diagram, *blocks[i], before[i], items[i]);
  // Recorded once the blocks hold their new values, and also when the command changed nothing.
  diagram.PushUndoStack(std::string(command));
  diagram.RequestPaint();
  return true;
}

}  // namespace qb::workspace
