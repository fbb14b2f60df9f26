#include "ide/editor/explorer/code_explorer.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace qb::ide::editor {

TCodeExplorer::TCodeExplorer(QWidget* parent) : QTreeView(parent), FModel(new TBasicTreeModel(this)) {
  setModel(FModel);
}
TCodeExplorer::~TCodeExplorer() = default;
void TCodeExplorer::FillCodeExplorer(TNoEmitCompilerQPQB&, const TSynEditStringList&, qb::TSymbol*, int32_t) {}
void TCodeExplorer::FillAsmExplorer(const TAsmContainer&) {}
void TCodeExplorer::CollectLinks(const TSynEditStringList&) {}
int32_t TCodeExplorer::ActiveCommentLine(const std::string&) const { return -1; }
std::string TCodeExplorer::SubtreeText(const QModelIndex&) const { return {}; }
void TCodeExplorer::CopySelectedNode() {}
void TCodeExplorer::CopyToClipboard() {}
std::string TCodeExplorer::AllSubtreesText() const { return {}; }
void TCodeExplorer::CETreeDblClicked() {}
void TCodeExplorer::GotoCodeExplorerNode() {}
void TCodeExplorer::SetCaret(int32_t line, int32_t column) {
  FCaretLine = line;
  FCaretColumn = column;
}
bool TCodeExplorer::IsBoldNode(const QModelIndex&) const { return false; }
void TCodeExplorer::keyPressEvent(QKeyEvent* event) { QTreeView::keyPressEvent(event); }
void TCodeExplorer::mouseDoubleClickEvent(QMouseEvent* event) { QTreeView::mouseDoubleClickEvent(event); }

}  // namespace qb::ide::editor
