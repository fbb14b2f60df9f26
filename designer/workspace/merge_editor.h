// "Merge Source": the two-pane editor in which the user merges one module by
// hand. The left pane shows the user's copy, the right pane the merged
// file; the two are aligned line for line so that compare record i of the
// diff describes line i + 1 of both panes. Differences are shown as
// coloured lines; the user copies blocks or single lines across and saves.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/workspace/merge_diff.h"

class QLineEdit;

namespace qb::ide {
class TSynCppSyn;
namespace editor {
class TSynEdit;
}
}  // namespace qb::ide

namespace qb::designer {

class TfrmMergeEdits : public QWidget {
 public:
  using TCompareHook = std::function<void(const std::vector<std::string>& left, const std::vector<std::string>& right)>;
  using TSavedHook = std::function<void(const std::string& fileName)>;

  // Block colours (0x00BBGGRR) of the record kinds none, add, delete,
  // modify; white stands for no colour.
  static constexpr uint32_t kKindColors[4] = {0xFFFFFF, 0xFFAAAA, 0xAAAAFF, 0xAAFFAA};

  explicit TfrmMergeEdits(QWidget* parent = nullptr);
  ~TfrmMergeEdits() override;

  QLineEdit* AdvEdit1 = nullptr;
  QLineEdit* AdvEdit2 = nullptr;
  ide::editor::TSynEdit* LeftSynEdit = nullptr;
  ide::editor::TSynEdit* RightSynEdit = nullptr;

  // Both editors load their file; the names show in the two edit boxes.
  void LoadFiles(const std::string& left, const std::string& right);
  // The diff is the entry engine's; the editor marks resolved records.
  void SetDiff(TDiff* diff) { FDiff = diff; }
  TDiff* Diff() const { return FDiff; }
  void SetCompareHook(TCompareHook hook) { FCompareHook = std::move(hook); }
  void SetSavedHook(TSavedHook hook) { FSavedHook = std::move(hook); }

  // With no editor given: the right one when it has the focus, else the
  // left one.
  void GoToFirstDifference(ide::editor::TSynEdit* editor = nullptr);
  void GoToNextDifference(ide::editor::TSynEdit* editor = nullptr);
  void GoToPreviousDifference(ide::editor::TSynEdit* editor = nullptr);
  // Copies the difference block at Source's caret (only its line with
  // singleLine) into Target.
  void CopyBlock(ide::editor::TSynEdit* target, ide::editor::TSynEdit* source, bool singleLine);
  void CopyAllDifferences(bool toRight);
  // Compares again and re-aligns the panes (only after unaligned edits).
  void Refresh();
  void SaveFiles();

  bool Changed() const { return FChanged; }
  bool Modified() const;
  const std::string& LeftFileName() const { return FLeftFile; }
  const std::string& RightFileName() const { return FRightFile; }
  // The record kind painted on a line (1-based) of the panes.
  TChangeKind LineKind(int line) const;
  // The character runs marked on a modified line (1-based) of one pane:
  // empty for every other line.
  std::vector<TCharRun> LineRuns(const ide::editor::TSynEdit* editor, int line) const;
  // The colour (0x00BBGGRR) a run of a kind takes on a modified line: the
  // line's colour for unchanged characters, else the kind's colour with
  // its middle byte cleared, so the run stands out from the line.
  static uint32_t RunColor(TChangeKind kind) {
    return kind == ckNone ? kKindColors[ckModify] : (kKindColors[kind] & 0xFF00FF);
  }
  // Shows the refusal of the copy keys (the default shows a warning box).
  std::function<void(const QString& text)> ShowWarning;
  // The caret, the focus, the text or the modified state changed (the
  // pane's actions follow).
  std::function<void()> OnStateChanged;
  // The pane the user worked in last (focus or click); the left one at
  // first.
  ide::editor::TSynEdit* ActiveEditor() const { return FActive; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupEditor(ide::editor::TSynEdit* editor);
  void EditorChanged();
  void Synchronise(ide::editor::TSynEdit* from);
  void PlaceBoth(int line, ide::editor::TSynEdit* editor);
  void PaintRuns(ide::editor::TSynEdit& editor, QPainter& painter);
  bool CopyAllowed();

  TDiff* FDiff = nullptr;
  bool FChanged = false;
  bool FCopying = false;
  bool FSyncing = false;
  ide::editor::TSynEdit* FActive = nullptr;
  TCompareHook FCompareHook;
  TSavedHook FSavedHook;
  std::string FLeftFile, FRightFile;
  std::unique_ptr<ide::TSynCppSyn> FHighlighter;
};

}  // namespace qb::designer
