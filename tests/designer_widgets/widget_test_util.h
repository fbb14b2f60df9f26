// Shared pieces of the widget tests: a designer project whose board has an
// FT8xx or another display controller, the row names of an object text and
// a measurer that gives each caption the width a test asks for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/widget_classes.h"

namespace qb::widgets::test {

// The active designer project while the guard lives: a board with an FT800
// or an SSD1963 display controller.
class TBoardGuard {
 public:
  explicit TBoardGuard(bool ft8xx) { SetFT8xx(ft8xx); qb::designer::ActiveDesignerProject = &Project; }
  ~TBoardGuard() { qb::designer::ActiveDesignerProject = nullptr; }
  TBoardGuard(const TBoardGuard&) = delete;
  TBoardGuard& operator=(const TBoardGuard&) = delete;
  void SetFT8xx(bool ft8xx) { Project.Board()->Controller = ft8xx ? "FT800" : "SSD1963"; }
  qb::designer::TProjectPNRA Project;
};

// The names of an object's rows in order, a sub-object's dotted rows once
// under the sub-object's name ("Font.Name", "Font.Size" give "Font").
inline std::vector<std::string> RowNames(qb::diagram::TComponent& object) {
  std::vector<std::string> names;
  for (const auto& row : qb::diagram::ComponentToText(object).Rows) {
    const std::string name = row.Name.substr(0, row.Name.find('.'));
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  return names;
}

// Text widths by text (others 0), line height 10; an outline font.
class TTableMeasurer : public qb::diagram::TextMeasurer {
 public:
  std::map<std::string, double> Widths;
  double Height = 10;
  double TextWidth(const qb::diagram::TDiagramFont&, const std::string& text) override {
    const auto it = Widths.find(text);
    return it == Widths.end() ? 0 : it->second;
  }
  double TextHeight(const qb::diagram::TDiagramFont&) override { return Height; }
};

// The widget classes are registered once for the whole test program.
inline void EnsureRegistered() {
  static const bool done = (RegisterWidgetClasses(), true);
  (void)done;
}

}  // namespace qb::widgets::test
