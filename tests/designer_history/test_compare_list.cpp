// The compare list controller through whole generations, the pane and the
// merge editor, offscreen with scripted dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/core/settings_model.h"
#include "designer/workspace/compare_list.h"
#include "designer/workspace/merge_editor.h"
#include "ide/common/dialogs.h"
#include "ide/editor/view/syn_edit_view.h"
#include "designer/ide/generated_editors.h"
#include "ide/shell/editor_container.h"
#include "tests/designer_history/history_test_util.h"

namespace qb::designer {
namespace test_compare_list {
namespace {

namespace fs = std::filesystem;
using test::Crlf;
using test::ReadFile;
using test::WriteFile;

// Passes the controller's commands to the editor container (as the editor
// controller and its model do in the IDE) and records their names.
class TRelay : public TController {
 public:
  ide::TGeneratedEditors* Container = nullptr;
  std::vector<std::string> Names;

 protected:
  void HandleCommand(TCommand& c) override {
    Names.push_back(c.GetName());
    if (Container) Container->Update(c);
  }
};

std::vector<std::string> PaneLines(ide::editor::TSynEdit* ed) {
  std::vector<std::string> lines;
  for (int i = 0; i < ed->Lines().Count(); ++i) lines.push_back(ed->Lines().Get(i));
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

struct TMergeFixture {
  test::TTempFolder T;
  TControlCenter Centre;
  TCompareListController* Controller = nullptr;
  TRelay* Relay = nullptr;
  ide::TfrmEditorContainer Box;
  ide::TGeneratedEditors Container{Box};  // goes before its parent
  ide::TScriptedDialogs Dialogs;
  std::unique_ptr<TSettingsModel> Settings;
  TProjectPNRA Project;
  bool GroupBuild = false;
  std::vector<std::string> Warnings;
  int DesignerShown = 0;

  TMergeFixture() {
    WriteFile(T / "settings.ini", "[Settings]\r\nCodeMergeEnabled=1\r\n");
    Settings = std::make_unique<TSettingsModel>(T / "settings.ini");
    Project.SetFileName(T / "p.qbpav");
    ActiveDesignerProject = &Project;
    Controller = static_cast<TCompareListController*>(Centre.Register(std::make_unique<TCompareListController>()));
    Relay = static_cast<TRelay*>(Centre.Register(std::make_unique<TRelay>()));
    Relay->Container = &Container;
    Controller->ActiveProjectFile = [this] { return Project.FileName; };
    Controller->Settings = [this] { return Settings.get(); };
    Controller->GroupBuildRunning = [this] { return GroupBuild; };
    Controller->TaskDialog = &Dialogs;
    Controller->Form()->Dialogs = &Dialogs;
    Controller->Warning = [this](const std::string& w) { Warnings.push_back(w); };
    Controller->ShowDesigner = [this] { ++DesignerShown; };
  }
  ~TMergeFixture() { ActiveDesignerProject = nullptr; }
  // One generation through the controller's commands.
  void Generate(const std::vector<std::string>& driver) {
    Controller->SendObject("on generate code", nullptr);
    WriteFile(Project.DriverFileName, Crlf(driver));
    Controller->SendObject("after generate code", nullptr);
  }
  size_t Count(const std::string& name) const {
    return std::count(Relay->Names.begin(), Relay->Names.end(), name);
  }
};

const std::vector<std::string> kG1{"program p_driver", "sub procedure Init()", "  a = 1", "  b = 1", "  c = 1",
                                   "end sub", "end."};

TEST(CompareListController, InsertedLineMergesSilentlyAndTellsOnce) {
  TMergeFixture f;
  f.Generate(kG1);
  EXPECT_TRUE(f.Dialogs.Shown().empty());
  WriteFile(f.Project.DriverFileName, Crlf({"program p_driver", "sub procedure Init()", "  a = 1", "  b = 1", "  c = 1",
                                            "  mine = 1", "end sub", "end."}));
  f.Dialogs.Answer(ide::idOK, true);
  f.Generate({"program p_driver", "sub procedure Init()", "  a = 2", "  b = 1", "  c = 1", "end sub", "end."});
  // The module holds the fresh code with the user's line, no hand merge.
  EXPECT_EQ(ReadFile(f.Project.DriverFileName), Crlf({"program p_driver", "sub procedure Init()", "  a = 2", "  b = 1",
                                                      "  c = 1", "  mine = 1", "end sub", "end."}));
  EXPECT_EQ(f.Controller->Form()->EntryCount(), 0);
  ASSERT_EQ(f.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown()[0].Title, "Code merged.");
  EXPECT_EQ(f.Dialogs.Shown()[0].Content, "PNRA automatically merged external modifications with fresh generated code.");
  EXPECT_GE(f.Count("SAVE ALL PNRA EDITORS CODE TO HISTORY"), 2u);
  // "Don't show this message again." was ticked: the next merge says nothing.
  EXPECT_FALSE(f.Settings->GetShowAutoMergeMsg());
  WriteFile(f.Project.DriverFileName, Crlf({"program p_driver", "sub procedure Init()", "  a = 2", "  b = 1", "  c = 1",
                                            "  mine = 1", "  mine = 2", "end sub", "end."}));
  f.Generate({"program p_driver", "sub procedure Init()", "  a = 3", "  b = 1", "  c = 1", "end sub", "end."});
  EXPECT_EQ(f.Dialogs.Shown().size(), 1u);
  EXPECT_NE(ReadFile(f.Project.DriverFileName).find("  mine = 2\r\n"), std::string::npos);
}

TEST(CompareListController, GroupBuildAsksNothingAndWarns) {
  TMergeFixture f;
  f.Generate(kG1);
  WriteFile(f.Project.DriverFileName, Crlf({"program p_driver", "sub procedure Init()", "  a = 9", "  b = 1", "  c = 1",
                                            "end sub", "end."}));
  f.GroupBuild = true;
  f.Generate(kG1);
  EXPECT_TRUE(f.Dialogs.Shown().empty());
  EXPECT_EQ(f.Count("show compare list"), 0u);
  EXPECT_EQ(f.DesignerShown, 0);
  EXPECT_EQ(f.Controller->Form()->EntryCount(), 1);
  ASSERT_EQ(f.Warnings.size(), 1u);
  EXPECT_NE(f.Warnings[0].find("p_driver.qbas"), std::string::npos);
}

// A hand merge from the question to the saved module.
TEST(CompareListController, ChangedLinesMergedByHand) {
  TMergeFixture f;
  f.Generate(kG1);
  // The user changes three lines in a row.
  WriteFile(f.Project.DriverFileName, Crlf({"program p_driver", "sub procedure Init()", "  a = 7", "  b = 7", "  c = 7",
                                            "end sub", "end."}));
  f.Dialogs.Answer(ide::idYes, false);
  f.Generate(kG1);
  ASSERT_EQ(f.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown()[0].Title, "Code merging.");
  EXPECT_EQ(f.Count("show compare list"), 1u);
  EXPECT_EQ(f.DesignerShown, 1);
  TfrmCompareList* list = f.Controller->Form();
  ASSERT_EQ(list->EntryCount(), 1);
  EXPECT_EQ(list->VirtualStringTreePM->topLevelItem(0)->text(0), "p_driver.qbas");
  EXPECT_EQ(list->VirtualStringTreePM->topLevelItem(0)->text(1), "files are different");
  // The only entry was opened: the module still holds the generated lines.
  TfrmMergeEdits* ed = list->CurrentEditor();
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ReadFile(f.Project.DriverFileName), Crlf(kG1));
  for (int line : {3, 4, 5}) EXPECT_EQ(ed->LineKind(line), ckModify) << line;
  EXPECT_EQ(ed->LeftSynEdit->CaretY(), 3);
  // Alt+Right from the block's second line copies lines 4 and 5.
  ed->LeftSynEdit->SetCaretXY({1, 4});
  QTest::keyClick(ed->LeftSynEdit, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(PaneLines(ed->RightSynEdit)[2], "  a = 1");
  EXPECT_EQ(PaneLines(ed->RightSynEdit)[3], "  b = 7");
  EXPECT_EQ(PaneLines(ed->RightSynEdit)[4], "  c = 7");
  EXPECT_EQ(ed->LineKind(3), ckModify);
  EXPECT_EQ(ed->LineKind(4), ckNone);
  // Ctrl+W saves the right pane: the project's driver module takes it.
  QTest::keyClick(ed->RightSynEdit, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(ReadFile(f.Project.DriverFileName), Crlf({"program p_driver", "sub procedure Init()", "  a = 1", "  b = 7",
                                                      "  c = 7", "end sub", "end."}));
  EXPECT_FALSE(ed->Modified());
}

TEST(MergeEditor, CopyAllTypingAndRefresh) {
  test::TTempFolder t;
  WriteFile(t / "left.qbas", Crlf({"a", "x1", "c", "d"}));
  WriteFile(t / "right.qbas", Crlf({"a", "y1", "c", "d"}));
  TfrmMerge engine;
  engine.CompareTexts({"a", "x1", "c", "d"}, {"a", "y1", "c", "d"});
  TfrmMergeEdits ed;
  ed.resize(800, 400);
  ed.show();
  ed.SetDiff(&engine.SecondDiff());
  ed.SetCompareHook([&](const TLines& l, const TLines& r) { engine.CompareTexts(l, r); });
  ed.LoadFiles(t / "left.qbas", t / "right.qbas");
  EXPECT_EQ(ed.AdvEdit1->text().toStdString(), t / "left.qbas");
  ed.CopyAllDifferences(true);
  EXPECT_EQ(PaneLines(ed.RightSynEdit), (std::vector<std::string>{"a", "x1", "c", "d"}));
  for (int line = 1; line <= 4; ++line) EXPECT_EQ(ed.LineKind(line), ckNone);
  // The counts still say there were differences until a refresh.
  EXPECT_TRUE(ed.Diff()->HasDifferences());
  // A new line typed into the left pane: the panes no longer align.
  ed.LeftSynEdit->setFocus();
  ed.LeftSynEdit->SetCaretXY({2, 3});
  QTest::keyClick(ed.LeftSynEdit, Qt::Key_Return);
  QTest::keyClicks(ed.LeftSynEdit, "new");
  EXPECT_TRUE(ed.Changed());
  std::vector<QString> warnings;
  ed.ShowWarning = [&](const QString& w) { warnings.push_back(w); };
  QTest::keyClick(ed.LeftSynEdit, Qt::Key_Right, Qt::AltModifier);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Source changed, can not merge. Refresh compare before continuing ");
  // F5 re-aligns: an empty line opposite the new one.
  QTest::keyClick(ed.LeftSynEdit, Qt::Key_F5);
  EXPECT_FALSE(ed.Changed());
  EXPECT_EQ(PaneLines(ed.LeftSynEdit), (std::vector<std::string>{"a", "x1", "c", "new", "d"}));
  EXPECT_EQ(PaneLines(ed.RightSynEdit), (std::vector<std::string>{"a", "x1", "c", "", "d"}));
  EXPECT_EQ(ed.LineKind(4), ckDelete);
  // Navigation between differences.
  ed.LeftSynEdit->SetCaretXY({1, 1});
  ed.GoToNextDifference(ed.LeftSynEdit);
  EXPECT_EQ(ed.LeftSynEdit->CaretY(), 4);
  EXPECT_EQ(ed.RightSynEdit->CaretY(), 4);
}

// A file that is there but cannot be read (here one past the designer's
// bound) shows as an empty read-only pane with the reason said, and a save
// never writes over it, whatever is copied into the pane.
TEST(MergeEditor, AFileThatCannotBeReadIsNeverWrittenOver) {
  test::TTempFolder t;
  WriteFile(t / "right.qbas", Crlf({"a", "b"}));
  const std::string left = t / "left.qbas";
  WriteFile(left, "a");
  std::filesystem::resize_file(left, kMaxDesignerFileBytes + 1);
  TfrmMerge engine;
  engine.CompareTexts({}, {"a", "b"});
  TfrmMergeEdits ed;
  std::vector<QString> warnings;
  ed.ShowWarning = [&](const QString& w) { warnings.push_back(w); };
  ed.SetDiff(&engine.SecondDiff());
  ed.LoadFiles(left, t / "right.qbas");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].contains("is larger than")) << warnings[0].toStdString();
  EXPECT_TRUE(ed.LeftSynEdit->GetReadOnly());
  EXPECT_FALSE(ed.RightSynEdit->GetReadOnly());
  ed.CopyAllDifferences(false);
  ed.LeftSynEdit->SetModified(true);
  ed.SaveFiles();
  EXPECT_EQ(std::filesystem::file_size(left), kMaxDesignerFileBytes + 1);
}

// A changed line shows its changed characters over the line's colour: the
// "7" that replaced "1" is marked, the unchanged "a" before it is not.
TEST(MergeEditor, ChangedCharactersAreMarkedOnTheLine) {
  test::TTempFolder t;
  const std::vector<std::string> left = {"x", "y", "  a = 1", "z"}, right = {"x", "y", "  a = 7", "z"};
  WriteFile(t / "left.qbas", Crlf(left));
  WriteFile(t / "right.qbas", Crlf(right));
  TfrmMerge engine;
  engine.CompareTexts(left, right);
  TfrmMergeEdits ed;
  ed.resize(800, 400);
  ed.show();
  ed.SetDiff(&engine.SecondDiff());
  ed.LoadFiles(t / "left.qbas", t / "right.qbas");
  ASSERT_EQ(ed.LineKind(3), ckModify);
  EXPECT_EQ(ed.LineRuns(ed.RightSynEdit, 3), (std::vector<TCharRun>{{ckNone, 0, 6}, {ckModify, 6, 1}}));
  EXPECT_TRUE(ed.LineRuns(ed.RightSynEdit, 2).empty());
  auto* pane = ed.RightSynEdit;
  const QImage image = pane->RenderToImage();
  // The top pixel row of a character cell lies above the glyphs.
  auto cell = [&](int column) {
    const QPoint p = pane->RowColumnToPixels(pane->BufferToDisplayPos({column, 3}));
    return image.pixelColor(p.x() + pane->CellWidth() / 2, p.y());
  };
  const QColor line = pane->ToQColor(TfrmMergeEdits::kKindColors[ckModify]);
  EXPECT_EQ(cell(3), line);
  const QColor changed = cell(7);
  EXPECT_NE(changed, line);
  // The run's colour (green cleared) blended over the line's green.
  EXPECT_LT(changed.green(), line.green() - 60);
}

}  // namespace
}  // namespace test_compare_list
}  // namespace qb::designer
