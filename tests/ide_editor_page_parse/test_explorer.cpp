// The code explorer over real parses: groups, in-place refill, copy texts,
// the error entry, links, alias texts and the member collection.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "compiler/model/symbol_utils.h"
#include "platform/qt/qt_text.h"
#include "ide/editor/explorer/code_explorer.h"
#include "ide/editor/explorer/completion_texts.h"
#include "ide/editor/parse/asm_routines.h"
#include "parse_fixture.h"

namespace qb::test {
namespace test_explorer {
namespace {

using ide::TBasicNodeData;
using ide::editor::TCodeExplorer;

// Each test gets a fresh fixture, so the tree starts unfilled. Within one test the same Explorer
// is filled again and again, which is what lets the refill tests compare the tree before and
// after.
class ExplorerFixture : public ParseFixture {
 protected:
  TCodeExplorer Explorer;
  // The lines last shown, kept so that Refill can hand over the same text without a parse. A test
  // that parses under another file name sets it by hand.
  std::vector<std::string> Text;

  // Parses under the default name /work/page.qbas and drops the result code. A test that needs a
  // clean parse has to check ErrorText or Errors afterwards.
  void Fill(const std::vector<std::string>& lines) {
    Text = lines;
    Parse(lines);
    Refill();
  }
  // A fill without a new parse (as after the active comments editor).
  void Refill() {
    // The list lives just for this call, so what the tree needs from the text must be taken during
    // the fill.
    ide::editor::TSynEditStringList list;
    FillLines(list, Text);
    // Nothing in the fixture resets ErrorSymbol between parses. The error count goes along with
    // it, so that a fill after a clean parse does not show the error of an earlier one.
    Explorer.FillCodeExplorer(Parser, list, &ErrorSymbol, Parser.ErrorCount);
  }
  // Compares whole captions at the top level. A missing group gives an invalid index, which Qt
  // also uses for the root: Captions(Group("missing")) would list the groups themselves, not an
  // empty list.
  QModelIndex Group(const std::string& caption) const {
    auto* m = Explorer.Model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->NodeData(m->index(r, 0))->Text == caption) return m->index(r, 0);
    return {};
  }
  // Direct children in row order, without grandchildren. The default parent is the invalid index,
  // so a call with no argument gives the top-level captions.
  std::vector<std::string> Captions(const QModelIndex& parent = {}) const {
    std::vector<std::string> out;
    auto* m = Explorer.Model();
    for (int r = 0; r < m->rowCount(parent); ++r) out.push_back(m->NodeData(m->index(r, 0, parent))->Text);
    return out;
  }
  // Same row order as Captions, so the two results for one parent can be read side by side.
  std::vector<int> Images(const QModelIndex& parent) const {
    std::vector<int> out;
    auto* m = Explorer.Model();
    for (int r = 0; r < m->rowCount(parent); ++r) out.push_back(m->NodeData(m->index(r, 0, parent))->ImageIndex);
    return out;
  }
};

// The order is part of what is tested. The groups are expected even when they have no entries, and
// "Error" is left out because it comes and goes with an error.
const std::vector<std::string> kGroups = {"Web links", "Image links", "Active Comments", "Include",
                                          "Externs",   "Forwards",    "Symbols",         "Types",
                                          "Globals",   "Functions"};

// One text feeds all ten groups, so an entry that lands in the wrong group fails two expectations.
// The numbers beside the lines are 1-based source lines.
TEST_F(ExplorerFixture, GroupsInOrderWithTheirEntries) {
  Fill({"program p",                                   // 1
        "' see http://example.org/doc and img://pic.png", // 2
        "' ac:blink",                                  // 3
        "include helpers",                             // 4
        "symbol LED = PORTB",                          // 5
        "structure pair",                              // 6
        "  dim a as byte",                             // 7
        "end structure",                               // 8
        "const limit = unknown + 1",                   // 9
        "dim count as word",                           // 10
        "dim ext as byte external",                    // 11
        "sub function twice(dim byref v as byte, dim n as byte) as word forward",  // 12
        "sub procedure idle()",                        // 13
        "  dim t as byte",                             // 14
        "  again:",                                    // 15
        "end sub",                                     // 16
        "main:",                                       // 17
        "end."});                                      // 18
  ASSERT_EQ(ErrorText(), "");
  EXPECT_EQ(Captions(), kGroups);
  EXPECT_EQ(Captions(Group("Web links")), (std::vector<std::string>{"http://example.org/doc"}));
  EXPECT_EQ(Captions(Group("Image links")), (std::vector<std::string>{"img://pic.png"}));
  EXPECT_EQ(Captions(Group("Active Comments")), (std::vector<std::string>{"ac:blink"}));
  EXPECT_EQ(Explorer.ActiveCommentLine("blink"), 2);
  EXPECT_EQ(Explorer.ActiveCommentLine("other"), -1);
  EXPECT_EQ(Captions(Group("Include")), (std::vector<std::string>{"helpers"}));
  EXPECT_EQ(Captions(Group("Externs")), (std::vector<std::string>{"ext"}));
  EXPECT_EQ(Captions(Group("Forwards")), (std::vector<std::string>{"twice"}));
  QModelIndex twice = Explorer.Model()->index(0, 0, Group("Forwards"));
  EXPECT_EQ(Captions(twice), (std::vector<std::string>{"v", "n"}));
  // The picture tells how a parameter is passed: 10 for the byref v, 9 for n, which is passed by
  // value.
  EXPECT_EQ(Images(twice), (std::vector<int>{10, 9}));
  // A forward declaration has picture 12, while routines with a body have 11 in the Functions
  // group below.
  EXPECT_EQ(Images(Group("Forwards")), (std::vector<int>{12}));
  EXPECT_EQ(Captions(Group("Symbols")), (std::vector<std::string>{"LED"}));
  EXPECT_EQ(Captions(Group("Types")), (std::vector<std::string>{"pair"}));
  // The placeholder of "unknown" never shows; constants 7, variables 8.
  EXPECT_EQ(Captions(Group("Globals")), (std::vector<std::string>{"limit", "count"}));
  EXPECT_EQ(Images(Group("Globals")), (std::vector<int>{7, 8}));
  // main comes first although idle stands above it in the text. Other tests count on this when
  // they take row 1 as the first ordinary routine. The forward-declared twice is not repeated
  // here.
  EXPECT_EQ(Captions(Group("Functions")), (std::vector<std::string>{"main", "idle"}));
  QModelIndex idle = Explorer.Model()->index(1, 0, Group("Functions"));
  // Below a routine come its local variables and its labels, told apart by pictures 8 and 13.
  EXPECT_EQ(Captions(idle), (std::vector<std::string>{"t", "again"}));
  EXPECT_EQ(Images(idle), (std::vector<int>{8, 13}));
  EXPECT_EQ(Images(Group("Functions")), (std::vector<int>{11, 11}));
  EXPECT_EQ(Explorer.ModuleName(), "p");
  // The line of the closing "end.", 1-based, unlike the result of ActiveCommentLine.
  EXPECT_EQ(Explorer.ModuleEndLine(), 18);
}

// The second "dim a" causes the error. Filling the same explorer with a corrected text must then
// remove the whole group, not just its entry.
TEST_F(ExplorerFixture, ErrorGroupComesLastAndGoesWithTheError) {
  Fill({"program p", "dim a as byte", "dim a as word", "main:", "end."});
  ASSERT_FALSE(Errors.empty());
  std::vector<std::string> withError = kGroups;
  withError.push_back("Error");
  EXPECT_EQ(Captions(), withError);
  const QModelIndex error = Group("Error");
  EXPECT_EQ(Explorer.Model()->NodeData(error)->ImageIndex, 16);
  // The caption is the full name that RecordFirstError gave the symbol, prefix included.
  EXPECT_EQ(Captions(error), (std::vector<std::string>{ErrorSymbol.Name}));
  EXPECT_EQ(Images(error), (std::vector<int>{9}));
  Fill({"program p", "dim a as byte", "main:", "end."});
  EXPECT_EQ(Captions(), kGroups);
}

// Fill would parse under the page's default name, so the steps are done by hand to pass
// /work/m.qbas. The routine tick is declared above "implements" and defined below it, yet is
// listed once.
TEST_F(ExplorerFixture, ModuleInitialisationRoutineIsNotListed) {
  Text = {"module M", "sub procedure tick()", "implements", "sub procedure tick()", "end sub", "end."};
  Parse(Text, "/work/m.qbas");
  Refill();
  EXPECT_EQ(Captions(Group("Functions")), (std::vector<std::string>{"tick"}));
}

TEST_F(ExplorerFixture, RefillKeepsExpandedAndSelectedNodes) {
  Explorer.resize(300, 400);
  Explorer.show();
  Fill({"program p", "dim a as byte", "sub procedure one(dim x as byte)", "end sub", "main:", "end."});
  const QModelIndex functions = Group("Functions");
  const QModelIndex one = Explorer.Model()->index(1, 0, functions);
  Explorer.expand(functions);
  Explorer.expand(one);
  Explorer.setCurrentIndex(Explorer.Model()->index(0, 0, one));
  // A persistent index follows its node when rows are inserted above it and turns invalid when the
  // node is removed or the model is reset. It therefore shows whether the second fill updated the
  // tree in place.
  const QPersistentModelIndex selected = Explorer.currentIndex();
  // A changed text: a new global and a second routine.
  Fill({"program p", "dim a as byte", "dim b as byte", "sub procedure one(dim x as byte)", "end sub",
        "sub procedure two()", "end sub", "main:", "end."});
  EXPECT_TRUE(Explorer.isExpanded(Group("Functions")));
  // The row is looked up again because plain indexes such as functions and one must not be used
  // after the model has changed.
  EXPECT_TRUE(Explorer.isExpanded(Explorer.Model()->index(1, 0, Group("Functions"))));
  // Globals was never expanded, and gaining the entry b must not open it.
  EXPECT_FALSE(Explorer.isExpanded(Group("Globals")));
  ASSERT_TRUE(selected.isValid());
  EXPECT_EQ(Explorer.currentIndex(), QModelIndex(selected));
  EXPECT_EQ(Explorer.Model()->NodeData(selected)->Text, "x");
  EXPECT_EQ(Captions(Group("Functions")), (std::vector<std::string>{"main", "one", "two"}));
  QPixmap shot = Explorer.grab();
  shot.save(QString::fromStdString((ScratchFolder("explorer-shot") / "explorer.png").string()));
}

TEST_F(ExplorerFixture, CopyingAGroupGivesCaptionThenTabbedChildrenWithCrLf) {
  Fill({"program p", "dim a as byte", "dim b as word", "main:", "end."});
  const QModelIndex globals = Group("Globals");
  // One tab for each level below the copied node, and CR LF after the last line too.
  EXPECT_EQ(Explorer.SubtreeText(globals), "Globals\r\n\ta\r\n\tb\r\n");
  Explorer.setCurrentIndex(globals);
  // Works on the current node, so setCurrentIndex has to come first.
  Explorer.CopySelectedNode();
  EXPECT_EQ(QApplication::clipboard()->text(), QString("Globals\r\n\ta\r\n\tb\r\n"));
  Explorer.CopyToClipboard();
  const std::string all = platform::QStringToAnsi(QApplication::clipboard()->text());
  // The two captions follow each other directly because those groups are empty: the full copy
  // includes empty groups. rfind with position 0 tests for a prefix.
  EXPECT_EQ(all.rfind("Web links\r\nImage links\r\n", 0), 0u) << all;
  EXPECT_NE(all.find("Functions\r\n\tmain\r\n"), std::string::npos) << all;
}

// The parse leaves the bare value in CompletionText and the fill replaces it with the formatted
// line. If a second fill started from CompletionText, the line would be wrapped twice, for example
// with "Symbol" appearing inside the value.
TEST_F(ExplorerFixture, AliasTextsAreBuiltFromTheValueOnEveryFill) {
  Fill({"program p", "symbol LED = PORTB", "main:", "end."});
  auto* led = static_cast<TSymbol*>(Parser.SymbolAliases().Objects(0));
  const std::string expected =
      " \\color{16744516}Symbol  \\color{-16744516} \\column{}\\style{+B}LED\\style{-B} = PORTB";
  EXPECT_EQ(led->CompletionText, expected);
  Refill();  // no new parse
  EXPECT_EQ(led->CompletionText, expected);
}

TEST_F(ExplorerFixture, UnitCompletionText) {
  Fill({"program p", "include helpers", "main:", "end."});
  // The included unit is listed as a symbol even though the fixture sets up no file for it. Its
  // line has the same form as an alias line, without the value part.
  auto* unit = static_cast<TSymbol*>(Parser.UsedModules->Objects(0));
  EXPECT_EQ(unit->CompletionText,
            " \\color{6324324}unit  \\color{-6324324} \\column{}\\style{+B}helpers\\style{-B}");
}

TEST_F(ExplorerFixture, DoubleClickOnAnErrorInAnotherFileOpensIt) {
  Explorer.resize(300, 400);
  Explorer.show();
  Explorer.SetPageFileName("/work/page.qbas");
  Fill({"program p", "dim a as byte", "dim a as word", "main:", "end."});
  // Changed after the fill and still expected to take effect, so the entry reads the symbol at the
  // time of the click. The symbol must therefore outlive the tree's use of it.
  ErrorSymbol.SourceFile = "helpers.qbas";  // as for an error reported inside an included file
  std::vector<std::string> opened;
  std::vector<std::pair<int, int>> local;
  int pushed = 0;
  Explorer.OnSelectSourceText = [&](const std::string& f, int32_t l, int32_t c) {
    opened.push_back(f + ":" + std::to_string(l) + ":" + std::to_string(c));
  };
  Explorer.OnGotoEditorLine = [&](int32_t l, int32_t c, bool) { local.push_back({l, c}); };
  Explorer.OnPushNavigationPoint = [&] { ++pushed; };
  const QModelIndex error = Group("Error");
  // visualRect gives an empty rectangle for a node under a collapsed parent, so without this the
  // double-click would miss the entry.
  Explorer.expand(error);
  const QModelIndex entry = Explorer.Model()->index(0, 0, error);
  QTest::mouseDClick(Explorer.viewport(), Qt::LeftButton, {}, Explorer.visualRect(entry).center());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "helpers.qbas:" + std::to_string(ErrorSymbol.Line) + ":" + std::to_string(ErrorSymbol.Column));
  // The navigation point is pushed for a jump into another file as well as for one within the
  // page, which is why the count reaches 2 below.
  EXPECT_EQ(pushed, 1);
  // A symbol of the page itself goes to its line in the editor (Enter acts
  // as a double-click).
  ErrorSymbol.SourceFile = "page.qbas";
  // The key acts on the current node, so the entry is made current first. The symbol has the bare
  // name page.qbas while the page was given a full path, and the two must still match.
  Explorer.setCurrentIndex(entry);
  QTest::keyClick(&Explorer, Qt::Key_Return);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(local[0].first, ErrorSymbol.Line);
  EXPECT_EQ(pushed, 2);
}

TEST_F(ExplorerFixture, BoldEntryFollowsTheCaret) {
  Explorer.SetPageFileName("/work/page.qbas");
  Fill({"program p", "dim counter as byte", "sub procedure run()", "  dim t as byte", "end sub", "main:", "end."});
  const QModelIndex counter = Explorer.Model()->index(0, 0, Group("Globals"));
  const QModelIndex run = Explorer.Model()->index(1, 0, Group("Functions"));
  const TSymbol* c = Explorer.Model()->NodeData(counter)->LinkedSymbol();
  ASSERT_NE(c, nullptr);
  // The column comes from the symbol itself, so the caret stands on the declared name whatever the
  // text before it.
  Explorer.SetCaret(2, c->Column);
  EXPECT_TRUE(Explorer.IsBoldNode(counter));
  EXPECT_FALSE(Explorer.IsBoldNode(run));
  Explorer.SetCaret(4, 3);
  EXPECT_FALSE(Explorer.IsBoldNode(counter));
  EXPECT_TRUE(Explorer.IsBoldNode(run));
}

TEST_F(ExplorerFixture, AssemblerRoutinesAreAFlatList) {
  ide::editor::TAsmContainer routines;
  ide::editor::ScanAsmRoutines("_main:\r\n  RET\r\n_f:\r\n", routines);
  Fill({"program p", "main:", "end."});
  // Replaces the groups of the fill before it: the routines stand at the top level with no group
  // above them.
  Explorer.FillAsmExplorer(routines);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"_main", "_f"}));
  EXPECT_EQ(Images(QModelIndex()), (std::vector<int>{15, 15}));
}

// Builds the symbols by hand, without a parse. The pool makes the symbols and the member lists
// hold plain pointers to them, so the pool must stay alive throughout.
TEST(MemberCollection, NamelessUnionFieldsAndBitsStandAtTheStructureLevel) {
  TSymbolPool pool;
  auto member = [&](const std::string& name, uint8_t operandClass) {
    TSymbol* s = pool.NewSymbol();
    s->Name = name;
    s->OperandClass = operandClass;
    return s;
  };
  TSymbol* structure = member("pair", ocRecord);
  structure->Members = std::make_shared<TSymbolList>();
  TSymbol* first = member("first", 1);
  TSymbol* nameless = member("?au?1", ocUnion);
  nameless->Members = std::make_shared<TSymbolList>(TSymbolList{member("asByte", 1), member("asWord", 1)});
  TSymbol* flags = member("flags", ocBitField);
  flags->Members = std::make_shared<TSymbolList>(TSymbolList{member("ready", 1), member("", 1), member("busy", 1)});
  structure->Members->assign({first, nameless, flags});
  TSymbol* variable = member("p", 1);
  // The collection starts from a variable and reaches the fields through its type.
  variable->BaseType = structure;

  EXPECT_TRUE(ide::editor::IsNamelessMember(nameless));
  EXPECT_TRUE(ide::editor::IsNamelessMember(member("  ", ocRecord)));
  EXPECT_FALSE(ide::editor::IsNamelessMember(first));
  TSymbolList list;
  // The nameless union gives way to its two fields at its own place in the order. The bit field
  // gives way to its named bits, so neither flags nor the bit with the empty name appears.
  ide::editor::CollectStructMembers(variable, list);
  std::vector<std::string> names;
  for (TSymbol* s : list) names.push_back(s->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "asByte", "asWord", "ready", "busy"}));
  TSymbolList none;
  // A null variable is allowed and adds nothing. The function returns the list, so the result can
  // be tested directly.
  EXPECT_TRUE(ide::editor::CollectStructMembers(nullptr, none).empty());
}

}  // namespace
}  // namespace test_explorer
}  // namespace qb::test
