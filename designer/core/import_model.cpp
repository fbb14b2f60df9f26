#include "designer/core/import_model.h"

#include <initializer_list>

namespace qb::designer {

namespace {

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (const auto known : names)
    if (name == known) return true;
  return false;
}

}  // namespace

void TImportPNRAProjectModel::NotifyText(std::string_view name, std::string_view text) {
  if (!OneOf(name, {"import old PNRA project", "input project name has changed", "request for compiler project file",
                    "input PNRA file name has changed"}))
    return;
  Notify(std::make_unique<TCommand>(std::string(name), nullptr, nullptr, std::string(text)));
}

void TImportPNRAProjectModel::NotifyObject(std::string_view name, TObject* object) {
  if (!OneOf(name, {"input project name button clicked", "import form show", "import cancel button clicked"}))
    return;
  Notify(std::make_unique<TCommand>(std::string(name), nullptr, object));
}

void TImportPNRAProjectModel::NotifyPointer(std::string_view name, void* pointer) {
  if (name != "update contrls style and colors") return;
  Notify(std::make_unique<TCommand>(std::string(name), pointer));
}

}  // namespace qb::designer
