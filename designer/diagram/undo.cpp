/*
 * Keeps a history of whole object texts and rebuilds the diagram from one of them. Push is meant
 * to follow an edit, so the current entry describes the diagram as it stands, and Undo and Redo
 * load its neighbours. RestoreDiagram parses the text into a separate component, then copies its
 * properties and moves its children across.
 */
#include "designer/diagram/undo.h"

#include <algorithm>

#include "designer/diagram/diagram.h"
#include "designer/diagram/object_text.h"

namespace qb::diagram {

void TDiagramUndoStack::Push(TatDiagram& diagram, const std::string& actionName) {
  std::string text = ComponentToObjectText(diagram);
  // With three states and the first one current, the second and third go and the new one becomes
  // index 1. An empty stack has no current entry to step past.
  if (!FStates.empty()) FStates.erase(FStates.begin() + std::ptrdiff_t(FCurrent) + 1, FStates.end());
  FStates.push_back({actionName, std::move(text)});
  if (FStates.size() > kMaxSnapshots) FStates.erase(FStates.begin(), FStates.end() - std::ptrdiff_t(kMaxSnapshots));
  FCurrent = FStates.size() - 1;
}

bool TDiagramUndoStack::Undo(TatDiagram& diagram) {
  if (!HasNextUndo()) return false;
  // The index moves after the restore, so a throw leaves the current position unchanged.
  RestoreDiagram(diagram, FStates[FCurrent - 1].Text);
  --FCurrent;
  return true;
}

bool TDiagramUndoStack::Redo(TatDiagram& diagram) {
  if (!HasNextRedo()) return false;
  RestoreDiagram(diagram, FStates[FCurrent + 1].Text);
  ++FCurrent;
  return true;
}

void TDiagramUndoStack::Clear() {
  FStates.clear();
  FCurrent = 0;
}

size_t TDiagramUndoStack::Bytes() const {
  size_t n = 0;
  for (const auto& s : FStates) n += s.Name.capacity() + s.Text.capacity() + sizeof(TState);
  return n;
}

void AssignPublished(TPersistent& dest, TPersistent& source, const std::vector<std::string>& skip) {
  for (const TPropInfo* p : AllProperties(dest.ClassInfo())) {
    if (std::find(skip.begin(), skip.end(), p->Name) != skip.end()) continue;
    switch (p->Kind) {
      case TPropKind::Object:
        // The skip list is not passed down, so it applies to top-level names alone.
        if (p->Object) AssignPublished(*p->Object(dest), *p->Object(source));
        break;
      case TPropKind::Collection:
        if (p->Items) p->Items(dest)->AssignItems(*p->Items(source));
        break;
      default:
        if (p->Get && p->Set) p->Set(dest, p->Get(source));
        break;
    }
  }
  dest.UnknownRows = source.UnknownRows;
}

void RestoreDiagram(TatDiagram& diagram, const std::string& text, bool keepZoom) {
  std::unique_ptr<TComponent> read = ObjectTextToComponent(text, ClassRegistry());
  if (read->ClassInfo().Name != diagram.ClassInfo().Name)
    throw EDiagramError("Cannot restore a " + diagram.ClassName() + " from a " + read->ClassName());
  diagram.ClearSelection();
  diagram.SetMoving(false);
  // Handlers are cut before the blocks are destroyed, so a block cannot call its handler during
  // teardown.
  for (auto& child : diagram.Children)
    if (auto* block = dynamic_cast<TCustomDiagramBlock*>(child.get())) block->OnRedraw = nullptr;
  diagram.Children.clear();
  diagram.ControlsChanged();
  diagram.Name = read->Name;
  AssignPublished(diagram, *read, keepZoom ? std::vector<std::string>{"Zoom"} : std::vector<std::string>{});
  for (auto& child : read->Children) {
    if (auto* block = dynamic_cast<TCustomDiagramBlock*>(child.get())) {
      // Ownership passes from the child pointer to the new unique_ptr; without the release both
      // would delete the block.
      child.release();
      diagram.AddControl(std::unique_ptr<TCustomDiagramBlock>(block));
    } else {
      diagram.Children.push_back(std::move(child));
    }
  }
  diagram.RequestPaint();
}

}  // namespace qb::diagram
