// The code explorer of an editor page: a tree of the page's symbols that the
// main window docks in its explorer panel. A ".qbas" page fills it from the
// background parse (groups "Web links" ... "Functions", then "Error" while
// the parse counted an error); an ".asm" or ".lst" page from its assembly
// routines. Refills update the nodes in place, so expanded and selected nodes
// and the scroll position survive every parse.
#pragma once

#include <QTreeView>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/model/symbol.h"
#include "ide/common/tree_model.h"

namespace qb::ide::editor {

class TNoEmitCompilerQPQB;
class TAsmContainer;
class TSynEditStringList;

// Images of the explorer's list (indexes into ceImages).
enum TExplorerImage : int32_t {
  ciConstant = 7,
  ciVariable = 8,
  ciParameter = 9,       // also a used module and the error entry
  ciByRefParameter = 10,  // also an active comment
  ciProcedure = 11,
  ciFunction = 12,
  ciLabel = 13,           // also an image link
  ciType = 14,            // also a web link
  ciAsmRoutine = 15,
  ciErrorGroup = 16,
};

class TCodeExplorer : public QTreeView {
  Q_OBJECT
 public:
  explicit TCodeExplorer(QWidget* parent = nullptr);
  ~TCodeExplorer() override;

  // Refreshes the whole tree from the parser after a parse tick: the link
  // lists from the page's lines, the code assistant texts, groups 1 to 10 and
  // the "Error" group (shown while errorCount >= 1; errorSymbol may be null
  // when there is no error).
  void FillCodeExplorer(TNoEmitCompilerQPQB& parser, const TSynEditStringList& lines,
                        qb::TSymbol* errorSymbol, int32_t errorCount);
  // The flat list of an assembler page's routines.
  void FillAsmExplorer(const TAsmContainer& routines);
  // Rebuilds the three link lists from the page's lines.
  void CollectLinks(const TSynEditStringList& lines);

  // From the last FillCodeExplorer.
  const std::string& ModuleName() const { return FModuleName; }
  int32_t ModuleEndLine() const { return FModuleEndLine; }
  const std::vector<std::unique_ptr<qb::TSymbol>>& WebLinks() const { return FWebLinks; }
  const std::vector<std::unique_ptr<qb::TSymbol>>& ImageLinks() const { return FImageLinks; }
  const std::vector<std::unique_ptr<qb::TSymbol>>& ActiveCommentLinks() const {
    return FActiveCommentLinks;
  }
  // 0-based line of the active comment "ac:" + name from the "Active
  // Comments" group; -1 when there is none.
  int32_t ActiveCommentLine(const std::string& name) const;

  TBasicTreeModel* Model() const { return FModel; }
  // The text of a node's subtree: its caption and CR LF, then each child's
  // text with one TAB per level.
  std::string SubtreeText(const QModelIndex& index) const;
  // CopySelectedNode1Click / CopyToClipboard1Click: to the system clipboard.
  void CopySelectedNode();
  void CopyToClipboard();
  std::string AllSubtreesText() const;

  // The double-click: records a navigation point, then goes to the node.
  void CETreeDblClicked();
  void GotoCodeExplorerNode();

  // The bold entry follows the caret of the page (1-based line and column).
  void SetCaret(int32_t line, int32_t column);
  void SetPageFileName(const std::string& fileName) { FPageFileName = fileName; }
  // True when the node's symbol is painted bold at the current caret.
  bool IsBoldNode(const QModelIndex& index) const;

  // What the page and the main window connect.
  std::function<void()> OnPushNavigationPoint;
  // Another file: open it and select the position.
  std::function<void(const std::string& file, int32_t line, int32_t column)> OnSelectSourceText;
  // This page: focus the editor, the caret to line and column; center the
  // line with its fold regions expanded.
  std::function<void(int32_t line, int32_t column, bool topLevel)> OnGotoEditorLine;
  // The search box hears of clicks on the tree.
  std::function<void()> OnTreeClicked;
  // The text of the page's search box; its matches are painted in the nodes.
  std::function<std::string()> SearchText;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The symbol hint of the node under the mouse.
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  struct TFill;
  TBasicTreeModel* FModel;
  std::string FModuleName;
  int32_t FModuleEndLine = 0;
  std::string FPageFileName;
  int32_t FCaretLine = 0;
  int32_t FCaretColumn = 0;
  int FHintX = -1;
  int FHintY = -1;
  std::vector<std::unique_ptr<qb::TSymbol>> FWebLinks, FImageLinks, FActiveCommentLinks;
};

}  // namespace qb::ide::editor
