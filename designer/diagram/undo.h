// The diagram's undo stack: each step is a snapshot of the diagram's object
// text, taken after an edit, with the name of the edit (empty for an
// unnamed snapshot such as the first one of a new screen). Undo goes back to
// the snapshot before the current one, redo forward again; a new snapshot
// drops the steps that were undone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "designer/diagram/persistent.h"

namespace qb::diagram {

class TatDiagram;

class TDiagramUndoStack {
 public:
  // The oldest snapshots go when there are more than this many.
  static constexpr size_t kMaxSnapshots = 100;

  // Records the diagram as it stands now as the newest snapshot.
  void Push(TatDiagram& diagram, const std::string& actionName);
  // Whether an undo (a snapshot before the current one) or a redo (one
  // after it) exists, and the name of the step it would undo or redo.
  bool HasNextUndo() const { return FCurrent > 0; }
  bool HasNextRedo() const { return FCurrent + 1 < FStates.size(); }
  std::string NextUndoName() const { return HasNextUndo() ? FStates[FCurrent].Name : std::string(); }
  std::string NextRedoName() const { return HasNextRedo() ? FStates[FCurrent + 1].Name : std::string(); }
  // Restore the previous or next snapshot; false when there is none. A
  // snapshot that cannot be read back throws (EParserError) and leaves the
  // stack where it was.
  bool Undo(TatDiagram& diagram);
  bool Redo(TatDiagram& diagram);
  void Clear();
  size_t Count() const { return FStates.size(); }
  // The bytes the snapshots hold.
  size_t Bytes() const;

 private:
  struct TState {
    std::string Name;
    std::string Text;
  };
  std::vector<TState> FStates;
  size_t FCurrent = 0;
};

// Puts the diagram in the state an object text of it describes: its name,
// published properties (the zoom stays as it is unless keepZoom is false)
// and its blocks, read through the class registry; the selection is
// emptied. The text is read completely before the diagram changes; a text
// of another class throws EDiagramError.
void RestoreDiagram(TatDiagram& diagram, const std::string& text, bool keepZoom = true);

// Copies every published property (sub-objects and collections included,
// unknown rows too) of Source into Dest; both are of one class.
void AssignPublished(TPersistent& dest, TPersistent& source, const std::vector<std::string>& skip = {});

}  // namespace qb::diagram
