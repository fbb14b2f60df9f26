// A page parsed by the real front end (ATmega328P's generated definitions),
// its code explorer filled, and the lookup's sources made from that tree.
#pragma once

#include "ide/editor/explorer/code_explorer.h"
#include "ide/editor/tools/insight/code_assistant.h"
#include "ide/editor/tools/insight/explorer_groups.h"
#include "ide/editor/tools/insight/routine_tools.h"
#include "tests/ide_editor_page_parse/parse_fixture.h"

namespace qb::test {

class InsightFixture : public ParseFixture {
 protected:
  ide::editor::TCodeExplorer Explorer;
  std::vector<std::string> Text;
  ide::insight::TInsightSources Sources;

  void Page(const std::vector<std::string>& lines) {
    Text = lines;
    Parse(lines);
    ASSERT_EQ(ErrorText(), "");
    ide::editor::TSynEditStringList list;
    FillLines(list, lines);
    Explorer.FillCodeExplorer(Parser, list, &ErrorSymbol, Parser.ErrorCount);
    Sources = {};
    Sources.Groups = ide::insight::ExplorerGroupsOf(Explorer.model());
    Sources.HasProject = true;
    Sources.PageShortName = "page.qbas";
  }
  // 1-based line of the first line holding the text.
  int32_t LineOf(const std::string& text) const {
    for (size_t i = 0; i < Text.size(); ++i)
      if (Text[i].find(text) != std::string::npos) return static_cast<int32_t>(i + 1);
    return 0;
  }
  TSymbol* Find(const std::string& name, int32_t line, int32_t flags = 9) const {
    return ide::insight::LookupSymbol(Sources, name, line, flags);
  }
};

}  // namespace qb::test
