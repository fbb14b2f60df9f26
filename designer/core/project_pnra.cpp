#include "designer/core/project_pnra.h"

namespace qb::designer {

TProjectPNRA::TProjectPNRA() : FBoard(std::make_unique<TBoard>()) {
  NewProject = true;
  for (int kind = mtMain; kind <= mtResources; ++kind) ModuleTexts[kind] = std::make_unique<TStringList>();
}

TProjectPNRA::~TProjectPNRA() {
  if (ActiveDesignerProject == this) ActiveDesignerProject = nullptr;
}

std::unique_ptr<TBoard> TProjectPNRA::SetBoard(std::unique_ptr<TBoard> board) {
  std::unique_ptr<TBoard> old = std::move(FBoard);
  FBoard = std::move(board);
  return old;
}

}  // namespace qb::designer
