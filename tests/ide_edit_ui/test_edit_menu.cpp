// The main window's Edit, Bookmarks, Macros and Navigation commands driven
// as a user drives them, offscreen, on files of a scratch folder; every
// modal dialog is answered by a script.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <deque>
#include <map>
#include <set>
#include <filesystem>
#include <fstream>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/tools/search/state_files.h"
#include "ide/projects/project.h"
#include "ide/shell/editor_state.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_edit_menu {
namespace {

namespace fs = std::filesystem;
using editor::TfrmEditor;

class EditMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FIde = test::ScratchFolder("ide");
    FConfig = test::ScratchFolder("cfg");
    FFiles = test::ScratchFolder("files");
  }
  void TearDown() override { Stop(); }

  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = FIde.string() + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.Opener = &Opener;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->FCurrentFolder = QString::fromStdString(FFiles.string());
    FMain->ExecEditDialog = [this](QDialog& d) {
      if (Script.empty()) throw std::logic_error("unexpected dialog " + d.objectName().toStdString());
      auto step = std::move(Script.front());
      Script.pop_front();
      return step(d);
    };
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }
  void Stop() {
    if (!FMain) return;
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    FMain->close();
    FMain.reset();
  }
  TEditTools& Tools() { return *FMain->EditTools(); }
  QString File(const std::string& name, const std::string& text) {
    std::ofstream(FFiles / name, std::ios::binary) << text;
    return QString::fromStdString((FFiles / name).string());
  }
  TfrmEditor* Open(const QString& name) {
    EXPECT_EQ(FMain->OpenFile(name), 0);
    TfrmEditor* page = FMain->FindEditorByFileName(name);
    Tools().SetUpPage(page);
    return page;
  }
  void Trigger(const char* action) {
    Tools().UpdateActions();
    QAction* a = FMain->Action(action);
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
    QApplication::processEvents();
  }
  // Dialog scripts: a search dialog filled and accepted.
  void AnswerSearch(const char* text, bool fromCaret = true, const char* replacement = nullptr) {
    Script.push_back([=](QDialog& d) {
      auto& s = dynamic_cast<editor::TfrmSearch&>(d);
      if (text) s.cbSearchText->setEditText(text);
      s.cbSearchFromCursor->setChecked(fromCaret);
      if (replacement) dynamic_cast<editor::TfrmReplace&>(d).cbReplaceText->setEditText(replacement);
      s.AdvGlowButton1Click();
      return int(QDialog::Accepted);
    });
  }
  void AnswerResult(int result) {
    Script.push_back([result](QDialog&) { return result; });
  }
  static std::string Text(TfrmEditor* p) { return p->SrcEditor->GetText(); }
  static editor::TBufferCoord Caret(TfrmEditor* p) {
    editor::TBufferCoord c = p->SrcEditor->GetCaretXY();
    return {c.Char, p->SrcEditor->RowToLine(c.Line)};
  }
  const TShownDialog* LastError() const {
    for (auto it = Dialogs.Shown().rbegin(); it != Dialogs.Shown().rend(); ++it)
      if (it->Kind == "ShowError") return &*it;
    return nullptr;
  }

  fs::path FIde, FConfig, FFiles;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::deque<std::function<int(QDialog&)>> Script;
  // Fold regions a test hands to a page; they outlive the window.
  std::vector<std::unique_ptr<editor::TFoldRegion>> Regions;
  std::unique_ptr<TfrmMain> FMain;
};

TEST_F(EditMenuTest, FindFindPreviousFindNextAndNotFound) {
  Start();
  TfrmEditor* p = Open(File("a.qbas", "dim count as byte\r\ncount = 1\r\ncount = 2\r\nend."));
  p->SrcEditor->SetCaretXY({6, 1});  // inside "count", nothing selected
  Script.push_back([](QDialog& d) {
    auto& s = dynamic_cast<editor::TfrmSearch&>(d);
    // The word at the caret is the search text.
    EXPECT_EQ(s.cbSearchText->currentText(), "count");
    s.cbSearchFromCursor->setChecked(false);
    s.AdvGlowButton1Click();
    return int(QDialog::Accepted);
  });
  Trigger("actFind");
  EXPECT_EQ(p->SrcEditor->GetSelText(), "count");
  // The page's parse, due a moment after the page opened, keeps the selection.
  p->Timer1Timer();
  EXPECT_EQ(p->SrcEditor->GetSelText(), "count") << "after the parse";
  EXPECT_EQ(Caret(p).Line, 1);
  Trigger("actFindNext");
  EXPECT_EQ(Caret(p).Line, 2);
  Trigger("actFindNext");
  EXPECT_EQ(Caret(p).Line, 3);
  Trigger("actFindPrevious");
  EXPECT_EQ(Caret(p).Line, 2);
  // Find Next after Find Previous keeps searching backwards.
  Trigger("actFindNext");
  EXPECT_EQ(Caret(p).Line, 1);
  EXPECT_EQ(LastError(), nullptr);

  AnswerSearch("nowhere", false);
  Trigger("actFind");
  ASSERT_NE(LastError(), nullptr);
  EXPECT_EQ(LastError()->Instruction, "Text not found.");
  EXPECT_EQ(LastError()->Content, "'nowhere' was not found");
  EXPECT_EQ(LastError()->ExpandedText, "'nowhere' was not found");
}

TEST_F(EditMenuTest, ReplaceYesToAllAtTheFirstPromptAndOneUndo) {
  Start();
  const std::string original = "a = x\r\nb = x\r\nc = x + x\r\n";
  TfrmEditor* p = Open(File("r.qbas", original));
  p->SrcEditor->SetCaretXY({1, 1});
  AnswerSearch("x", false, "yy");
  int prompts = 0, summaries = 0;
  Tools().frmReplaceDlg->Runner = [&](QDialog&) {
    if (Tools().frmReplaceDlg->Mode() == editor::TfrmReplaceDlg::rmSummary) {
      ++summaries;
      EXPECT_EQ(Tools().frmReplaceDlg->lblContent->text(), "Found 4, replaced 4 instances.");
      return 103;
    }
    ++prompts;
    return 101;  // "Yes to &all"
  };
  Trigger("actReplace");
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(summaries, 1);
  EXPECT_EQ(Text(p), "a = yy\r\nb = yy\r\nc = yy + yy\r\n");
  EXPECT_EQ(Caret(p).Line, 3);
  EXPECT_EQ(Caret(p).Char, 12);  // after the last replacement
  p->SrcEditor->Undo();
  EXPECT_EQ(Text(p), original);
  // Without "Show search results " no summary shows.
  Tools().frmReplaceDlg->cbShowResults->setChecked(false);
  AnswerSearch("x", false, "z");
  Trigger("actReplace");
  EXPECT_EQ(summaries, 1);
  EXPECT_EQ(Text(p), "a = z\r\nb = z\r\nc = z + z\r\n");
}

// A code file of routines, ten lines each: the variable is declared once
// as "declared" and used nine times as "used".
std::string RoutinesText(int routines, const std::string& declared = "t", const std::string& used = "t") {
  std::string text;
  const std::string& v = used;
  for (int i = 1; i <= routines; ++i) {
    const std::string n = std::to_string(i);
    text += "sub function F" + n + "(dim a as word) as word\r\n  dim " + declared + " as word\r\n  " + v +
            " = a + " + n + "\r\n  " + v + " = " + v + " * 2\r\n  " + v + " = " + v + " xor $55\r\n  if " + v +
            " > 100 then " + v + " = 100 end if\r\n  result = " + v + "\r\n  ' done with " + v +
            "\r\nend sub\r\n\r\n";
  }
  return text;
}

// Replace All through the Replace dialog, "Yes to all" at the first prompt,
// in a parsed code file: after a caret move and a save, Ctrl+Z gives the
// text before back, Ctrl+Shift+Z the replaced text, each as one step.
TEST_F(EditMenuTest, ReplaceAllOfThousandsUndoesAndRedoesAsOneStep) {
  struct Case {
    int routines;
    const char* search;
    const char* replacement;
    bool wholeWord;
    int hits;
    const char* declared;
    const char* used;
  };
  const Case cases[] = {
      {100, "dim t as", "dim u as", false, 100, "u", "t"},
      {5555, "dim t as", "dim u as", false, 5555, "u", "t"},
      {5000, "t", "tmp", true, 50000, "tmp", "tmp"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hits);
    const std::string before = RoutinesText(c.routines);
    const QString name = File("big" + std::to_string(c.hits) + ".qbas", before);
    TfrmEditor* p = Open(name);
    ASSERT_NE(p, nullptr);
    p->Timer1Timer();  // parsed: a fold region per routine
    p->SrcEditor->SetCaretXY({1, 1});
    Script.push_back([&c](QDialog& d) {
      auto& s = dynamic_cast<editor::TfrmReplace&>(d);
      s.cbSearchText->setEditText(c.search);
      s.cbReplaceText->setEditText(c.replacement);
      s.cbSearchFromCursor->setChecked(false);
      s.cbSearchWholeWords->setChecked(c.wholeWord);
      s.AdvGlowButton1Click();
      return int(QDialog::Accepted);
    });
    QString summary;
    Tools().frmReplaceDlg->Runner = [&](QDialog&) {
      if (Tools().frmReplaceDlg->Mode() != editor::TfrmReplaceDlg::rmSummary) return 101;  // "Yes to &all"
      summary = Tools().frmReplaceDlg->lblContent->text();
      return 103;
    };
    Trigger("actReplace");
    EXPECT_EQ(summary, QString("Found %1, replaced %1 instances.").arg(c.hits));
    const std::string after = RoutinesText(c.routines, c.declared, c.used);
    ASSERT_EQ(Text(p), after);
    p->SrcEditor->setFocus();
    QTest::keyClick(p->SrcEditor, Qt::Key_Down);
    Trigger("actFileSave");
    QTest::keyClick(p->SrcEditor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(p), before);
    EXPECT_TRUE(p->SrcEditor->Modified());
    QTest::keyClick(p->SrcEditor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(p), after);
    EXPECT_FALSE(p->SrcEditor->Modified()) << "the saved text again";
    EXPECT_EQ(test::ReadAll(name.toStdString()), after);
    p->SrcEditor->SetModified(false);
  }
}

// No to loading a newer version from disk keeps the page's text and
// ignores that version: Ctrl+S then saves without asking again.
TEST_F(EditMenuTest, SaveAfterNoToLoadingTheNewerVersionAsksNothing) {
  Start();
  const QString name = File("kept.qbas", "dim a as byte\r\n");
  TfrmEditor* p = Open(name);
  p->SrcEditor->SetCaretXY({1, 2});
  QTest::keyClicks(p->SrcEditor, "' mine");
  test::WriteAll(name.toStdString(), "' theirs, written elsewhere\r\n");
  std::filesystem::last_write_time(name.toStdString(),
                                   std::filesystem::last_write_time(name.toStdString()) + std::chrono::seconds(5));
  Dialogs.Answer(idNo);
  p->CheckExternalChange();
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_TRUE(Dialogs.Shown()[0].Content.endsWith("Do you want to load new content?"));
  Trigger("actFileSave");
  EXPECT_EQ(Dialogs.Shown().size(), 1u) << Dialogs.Shown().back().Content.toStdString();
  EXPECT_EQ(test::ReadAll(name.toStdString()), "dim a as byte\r\n' mine");
  EXPECT_FALSE(p->SrcEditor->Modified());
  // A version written after that is asked about before a save writes over
  // it, as ever.
  QTest::keyClicks(p->SrcEditor, "!");
  test::WriteAll(name.toStdString(), "' theirs again\r\n");
  std::filesystem::last_write_time(name.toStdString(),
                                   std::filesystem::last_write_time(name.toStdString()) + std::chrono::seconds(10));
  // (The window's check of files may ask about loading it afterwards.)
  Dialogs.Answer(idNo);
  Dialogs.Answer(idNo);
  Trigger("actFileSave");
  ASSERT_GE(Dialogs.Shown().size(), 2u);
  EXPECT_TRUE(Dialogs.Shown()[1].Content.contains("Do you want to save over it?"));
  EXPECT_EQ(test::ReadAll(name.toStdString()), "' theirs again\r\n");
}

// Every command of the Edit, Project, Build, Run and Tools menus carries the
// shortcut of its action table, no other command shares it, and the keys
// that once did nothing reach their command from the editor.
TEST_F(EditMenuTest, MenuShortcutsAreTheActionTables) {
  const std::map<std::string, const char*> table = {
      // Edit
      {"actUndo", ""}, {"actRedo", "Ctrl+Shift+Z"}, {"actCut", ""}, {"actCopy", ""}, {"actPaste", ""},
      {"actDelete", ""}, {"actSelectAll", ""}, {"actFind", "Ctrl+F"}, {"actFindNext", "F3"},
      {"actFindPrevious", "Shift+F3"}, {"actReplace", "Ctrl+R"}, {"actFindInFiles", "Alt+F3"},
      {"actGoto", "Ctrl+G"}, {"actAddVariableDeclaration", "Ctrl+Shift+V"}, {"actDoCommentCode", "Ctrl+Shift+."},
      {"actDoUncommentCode", "Ctrl+Shift+,"}, {"actIncreaseIndent", "Ctrl+Shift+I"},
      {"actDecreaseIndent", "Ctrl+Shift+U"}, {"actDoLowerCase", "Ctrl+Alt+L"}, {"actDoUpperCase", "Ctrl+Alt+U"},
      {"actDoTitleCase", "Ctrl+Alt+T"},
      // Project
      {"actNewProject", "Ctrl+Shift+N"}, {"actOpenProject", "Ctrl+Shift+O"},
      {"actOpenProjectGroup", "Ctrl+Shift+Alt+O"}, {"actSaveProject", "Ctrl+Shift+Alt+S"}, {"actSaveProjectAs", ""},
      {"actCloseProject", "Ctrl+K"}, {"actCloseProjectGroup", "Ctrl+Shift+K"}, {"actFileNew", "Ctrl+N"},
      {"actAddToProject", ""}, {"actRemoveFromProject", ""}, {"actRenameFileInProject", "F2"},
      {"actEditSearchPath", "Ctrl+Shift+P"}, {"actEditProject", "Ctrl+Shift+E"}, {"actCleanProject", ""},
      {"actImportPNRAProject", ""}, {"actExportProject", "Ctrl+Alt+E"}, {"actViewExamples", ""},
      // Build
      {"actBuild", "Ctrl+F9"}, {"actRebuildAllSources", "Alt+F9"}, {"actBuildAll", "Shift+F9"},
      {"actStopBuildAll", "Ctrl+F12"}, {"actBuildProgram", "Ctrl+F11"}, {"actGenerateCode", "Ctrl+Alt+G"},
      {"actGenerateCode4All", "Shift+Ctrl+Alt+G"}, {"actGenerateAndBuildAll", "Shift+Ctrl+Alt+B"},
      // Run
      {"actSimulator", ""}, {"actQuorICD", ""}, {"actStartDebugger", "F9"}, {"actStopDebugger", "Ctrl+F2"},
      {"actPauseDebugger", "F6"}, {"actStepInto", "F7"}, {"actStepOver", "F8"}, {"actStepOut", "Ctrl+F8"},
      {"actRunToCursor", "F4"}, {"actJumpToInterrupt", "Ctrl+Alt+J"}, {"actToggleBreakpoint", "F5"},
      {"actClearBreakpoints", "Ctrl+Shift+F5"}, {"actDisAssembly", "Alt+D"},
      // Tools
      {"actProgram", "F11"}, {"actQuorProgOptions", "Ctrl+Alt+P"}, {"actARMPowerOptions", ""},
      {"actPackageManager", ""}, {"actActiveCommentEditor", "Ctrl+Alt+C"}, {"actAsciiChart", ""},
      {"actEEPROMEditor", ""}, {"actCodeToHtml", ""}, {"actFilterDesignerTool", ""}, {"actGLCDEditor", ""},
      {"actHIDTerminal", ""}, {"actInterruptAssistant", "Ctrl+Alt+I"}, {"actLCDCustomChar", ""},
      {"actBootloader", ""}, {"actSevenSegmentConverter", ""}, {"actUDPTerminal", ""},
      {"actUsartTerminal", "Ctrl+T"}, {"actUSBHIDBootloader", ""}, {"actShowOptions", "Alt+F12"},
      {"actFastLibBuild", "Alt+F2"}, {"actRecursiveBuild", "Alt+F5"}, {"actStopRecursiveBuild", "Alt+F6"},
  };
  TfrmMain& main = Start();
  std::set<std::string> seen;
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      if (a->menu()) {
        // The recent projects are no commands.
        if (a->menu()->objectName() != "miRecentProjects") walk(a->menu());
        continue;
      }
      const std::string name = a->objectName().toStdString();
      // The external tools take their keys from the Options.
      if (name.rfind("actTool", 0) == 0 && name != "actToolbar") continue;
      SCOPED_TRACE(name + " \"" + a->text().toStdString() + "\" in " + menu->title().toStdString());
      auto row = table.find(name);
      ASSERT_NE(row, table.end());
      EXPECT_EQ(a->shortcut(), QKeySequence(row->second)) << a->shortcut().toString().toStdString();
      seen.insert(name);
    }
  };
  for (QAction* top : main.menuBar()->actions())
    if (QMenu* menu = top->menu(); menu && QStringList({"&Edit", "&Project", "Build", "Run", "Tools"}).contains(menu->title()))
      walk(menu);
  for (const auto& [name, key] : table) {
    EXPECT_TRUE(seen.contains(name) || !main.Action(name.c_str())->isVisible()) << name << " is in no menu";
    if (*key == 0) continue;
    int holders = 0;
    for (QAction* a : main.findChildren<QAction*>())
      if (a->shortcuts().contains(QKeySequence(key))) ++holders;
    EXPECT_EQ(holders, 1) << key << " is shared";
  }

  // The keys reach their commands from an editor page (the command is
  // caught before it runs).
  TfrmEditor* p = Open(File("keys.qbas", "dim a as byte\r\n"));
  QApplication::setActiveWindow(&main);
  p->SrcEditor->setFocus();
  struct TCatch : QObject {
    std::string Name;
    bool Ambiguous = false;
    std::vector<std::string>* Caught = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::Shortcut) return false;
      Ambiguous = static_cast<QShortcutEvent*>(e)->isAmbiguous();
      Caught->push_back(Name);
      return true;
    }
  };
  std::vector<std::string> caught;
  for (const char* name : {"actAddVariableDeclaration", "actActiveCommentEditor", "actFindInFiles"}) {
    SCOPED_TRACE(name);
    QAction* a = main.Action(name);
    a->setEnabled(true);
    TCatch filter;
    filter.Name = name;
    filter.Caught = &caught;
    a->installEventFilter(&filter);
    const QKeyCombination key = a->shortcut()[0];
    caught.clear();
    QTest::keyClick(p->SrcEditor, key.key(), key.keyboardModifiers());
    a->removeEventFilter(&filter);
    EXPECT_EQ(caught, std::vector<std::string>{name});
    EXPECT_FALSE(filter.Ambiguous);
  }
  EXPECT_EQ(Text(p), "dim a as byte\r\n") << "a key typed into the page";
}

TEST_F(EditMenuTest, CheckBoxesSurviveARestartHistoriesDoNot) {
  // A file of an earlier version spells the keys "_checked": they load, and
  // the next store writes the one spelling "_Checked".
  std::ofstream(FConfig / "replaceoptions.ini", std::ios::binary)
      << "[frmReplace\\]\r\ncbSearchWholeWords_checked=True\r\ncbSearchFromCursor_checked=False\r\n";
  Start();
  EXPECT_TRUE(Tools().frmReplace->cbSearchWholeWords->isChecked());
  TfrmEditor* p = Open(File("o.qbas", "one\r\ntwo\r\n"));
  (void)p;
  Script.push_back([](QDialog& d) {
    auto& s = dynamic_cast<editor::TfrmSearch&>(d);
    s.cbSearchText->setEditText("two");
    s.cbSearchCaseSensitive->setChecked(true);
    s.cbRegularExpression->setChecked(true);
    s.AdvGlowButton1Click();
    return int(QDialog::Accepted);
  });
  Trigger("actFind");
  Tools().frmFindInFiles->CheckBox5->setChecked(true);
  for (const char* path : {"/a b/", "/c/"}) Tools().frmFindInFiles->AddSearchPath(path);
  Stop();
  Start();
  EXPECT_TRUE(Tools().frmSearch->cbSearchCaseSensitive->isChecked());
  EXPECT_TRUE(Tools().frmSearch->cbRegularExpression->isChecked());
  EXPECT_FALSE(Tools().frmSearch->cbSearchWholeWords->isChecked());
  EXPECT_EQ(Tools().frmSearch->cbSearchText->count(), 0);
  EXPECT_TRUE(Tools().frmFindInFiles->CheckBox5->isChecked());
  EXPECT_TRUE(Tools().frmReplace->cbSearchWholeWords->isChecked());
  auto text = [&](const char* name) {
    std::ifstream in(FConfig / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string search = text("searchoptions.ini"), replace = text("replaceoptions.ini");
  for (const char* key : {"cbSearchCaseSensitive_Checked=True", "cbSearchWholeWords_Checked=False",
                          "cbSearchFromCursor_Checked=", "cbSearchSelectedOnly_Checked=",
                          "cbRegularExpression_Checked=True"})
    EXPECT_NE(search.find(key), std::string::npos) << key << " in\n" << search;
  EXPECT_NE(replace.find("cbSearchWholeWords_Checked=True"), std::string::npos) << replace;
  EXPECT_EQ(replace.find("_checked"), std::string::npos) << replace;
  // The find-in-files histories are kept entry by entry.
  QComboBox* paths = Tools().frmFindInFiles->ComboBoxPath;
  ASSERT_EQ(paths->count(), 2);
  EXPECT_EQ(paths->itemText(0), "/c/");
  EXPECT_EQ(paths->itemText(1), "/a b/");
}

TEST_F(EditMenuTest, CaseCommandsActOnTheSelectionInOneStep) {
  Start();
  TfrmEditor* p = Open(File("c.qbas", "hello.world(x) \xE9t\xE9\r\n"));
  p->SrcEditor->SelectAll();
  Trigger("actDoTitleCase");
  EXPECT_EQ(Text(p), "Hello.World(X) \xE9t\xE9\r\n");
  p->SrcEditor->SelectAll();
  Trigger("actDoUpperCase");
  EXPECT_EQ(Text(p), "HELLO.WORLD(X) \xE9T\xE9\r\n");
  p->SrcEditor->Undo();
  EXPECT_EQ(Text(p), "Hello.World(X) \xE9t\xE9\r\n");
}

TEST_F(EditMenuTest, GotoLineThenNavigateBackAndForward) {
  Start();
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  TfrmEditor* p = Open(File("n.qbas", text));
  p->SrcEditor->SetCaretXY({3, p->SrcEditor->LineToRow(5)});
  Script.push_back([](QDialog& d) {
    auto& g = dynamic_cast<editor::TfrmGotoLine&>(d);
    EXPECT_EQ(g.seLine->maximum(), 41);
    g.seLine->setValue(30);
    return int(QDialog::Accepted);
  });
  Trigger("actGoto");
  EXPECT_EQ(Caret(p).Line, 30);
  Trigger("actNavigateBack");
  EXPECT_EQ(Caret(p).Line, 5);
  EXPECT_EQ(Caret(p).Char, 3);
  Trigger("actNavigateForward");
  EXPECT_EQ(Caret(p).Line, 30);
  EXPECT_EQ(Caret(p).Char, 1);
}

TEST_F(EditMenuTest, MacrosNamesRecordingPlaybackRenameAndDelete) {
  Start();
  TfrmEditor* p = Open(File("m.qbas", "end.\r\n"));
  Trigger("actNewMacro");
  Trigger("actNewMacro");
  editor::TfrmMacroEditor& list = *Tools().frmMacroEditor;
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"Macro1", "Macro2"}));

  // A macro whose file cannot be written does not record, and says why.
  fs::create_directories(FConfig / "Macros" / "Macro1.mac");
  list.JvListView1->setCurrentRow(0);
  Trigger("actStartRecordingMacro");
  ASSERT_NE(LastError(), nullptr);
  EXPECT_EQ(LastError()->Instruction, "Macro not recorded");
  EXPECT_TRUE(LastError()->Content.contains("Macro1.mac")) << LastError()->Content.toStdString();
  EXPECT_FALSE(LastError()->ExpandedText.isEmpty());
  EXPECT_TRUE(FMain->Action("actStartRecordingMacro")->isEnabled());
  EXPECT_FALSE(FMain->Action("actStopRecordingMacro")->isEnabled());
  fs::remove(FConfig / "Macros" / "Macro1.mac");

  // Record typing a line on Macro2, then play it back.
  list.JvListView1->setCurrentRow(1);
  Trigger("actStartRecordingMacro");
  p->SrcEditor->SetCaretXY({1, 1});
  for (char c : std::string("x = 1")) p->SrcEditor->CommandProcessor(editor::ecChar, c, nullptr);
  p->SrcEditor->CommandProcessor(editor::ecLineBreak, 0, nullptr);
  Trigger("actStopRecordingMacro");
  EXPECT_TRUE(fs::exists(FConfig / "Macros/Macro2.mac"));
  EXPECT_EQ(Text(p), "x = 1\r\nend.\r\n");
  p->SrcEditor->SetCaretXY({1, 1});
  Trigger("actPlayMacro");
  EXPECT_EQ(Text(p), "x = 1\r\nx = 1\r\nend.\r\n");
  p->SrcEditor->Undo();
  EXPECT_EQ(Text(p), "x = 1\r\nend.\r\n");

  // Renames that would leave the folder are refused; the file stays.
  for (const char* bad : {"../x", "a?b"}) {
    list.JvListView1->item(1)->setText(bad);
    ASSERT_NE(LastError(), nullptr);
    EXPECT_EQ(LastError()->Instruction, "Invalid character");
    EXPECT_EQ(list.JvListView1->item(1)->text(), "Macro2");
    EXPECT_TRUE(fs::exists(FConfig / "Macros/Macro2.mac"));
    EXPECT_FALSE(fs::exists(FConfig / "x.mac"));
  }
  list.JvListView1->item(1)->setText("typed line");
  EXPECT_TRUE(fs::exists(FConfig / "Macros/typed line.mac"));

  // Delete Macro1 (confirmed) and the next new macro is Macro1 again.
  list.JvListView1->setCurrentRow(0);
  Dialogs.Answer(idYes);
  Trigger("actDeleteMacro");
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Delete \"Macro1\"?");
  Trigger("actNewMacro");
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"typed line", "Macro1"}));
  // Delete in the list runs Delete Macro; other keys do not start a rename.
  list.JvListView1->setCurrentRow(0);
  Tools().UpdateActions();
  Dialogs.Answer(idNo);
  QTest::keyClick(list.JvListView1, Qt::Key_Delete);
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Delete \"typed line\"?");
  QTest::keyClick(list.JvListView1, Qt::Key_A);
  for (QLineEdit* editor : list.JvListView1->findChildren<QLineEdit*>()) EXPECT_FALSE(editor->isVisible());
}

// A macro's name is its file's name: letters beyond ASCII (and beyond the
// 8-bit code page) show as they are, and a rename renames the file.
TEST_F(EditMenuTest, MacroNamesBeyondAsciiAreTheirFilesNames) {
  const std::string name = "M\xC3\xA4kro \xD0\xB6", renamed = "Neu \xC3\xA4\xC3\xB6\xC3\xBC";  // "Mäkro ж"
  fs::create_directories(FConfig / "Macros");
  std::ofstream(FConfig / "Macros" / (name + ".mac"), std::ios::binary) << "QBMACRO 1\r\n";
  Start();
  editor::TfrmMacroEditor& list = *Tools().frmMacroEditor;
  ASSERT_EQ(list.JvListView1->count(), 1);
  EXPECT_EQ(list.JvListView1->item(0)->text(), QString::fromUtf8(name.c_str()));
  EXPECT_EQ(list.Names(), std::vector<std::string>{name});
  list.JvListView1->item(0)->setText(QString::fromUtf8(renamed.c_str()));
  EXPECT_TRUE(fs::exists(FConfig / "Macros" / (renamed + ".mac")));
  EXPECT_FALSE(fs::exists(FConfig / "Macros" / (name + ".mac")));
  list.JvListView1->setCurrentRow(0);
  Dialogs.Answer(idNo);
  Trigger("actDeleteMacro");
  EXPECT_EQ(Dialogs.Shown().back().Instruction, QString::fromUtf8(("Delete \"" + renamed + "\"?").c_str()));
}

TEST_F(EditMenuTest, BookmarksFollowLinesPagesEditsAndTheFile) {
  TfrmMain& main = Start();
  TfrmEditor* a = Open(File("a.qbas", "one\r\ntwo\r\nthree\r\nfour\r\nlast"));
  TfrmEditor* b = Open(File("b.qbas", "b1\r\nb2\r\nb3\r\n"));
  editor::TfrmBookmarks& window = *Tools().frmBookmarks;
  auto addOn = [&](int line, const char* comment) {
    Script.push_back([=](QDialog& d) {
      auto& dlg = dynamic_cast<editor::TfrmAddBookmarkDlg&>(d);
      dlg.AdvSpinEdit1->setValue(line);
      if (comment) dlg.AdvEdit1->setText(comment);
      EXPECT_EQ(dlg.AdvSpinEdit1->value(), line);  // the last line is allowed
      return int(QDialog::Accepted);
    });
    Trigger("actAddBookmark");
  };
  main.ActivateEditor(QString::fromStdString(b->FileName), false);
  addOn(2, "in b");
  main.ActivateEditor(QString::fromStdString(a->FileName), false);
  addOn(5, "the last line");
  addOn(5, "again");  // same line and file: no second row
  addOn(3, nullptr);
  ASSERT_EQ(window.Rows().Count(), 3);
  EXPECT_EQ(window.Rows().Row(1).Line, 5);
  EXPECT_EQ(window.Rows().Row(1).Comment, "the last line");
  EXPECT_EQ(window.Rows().Row(2).Comment, "one");  // the text of the caret's line
  EXPECT_NE(window.Rows().Row(1).Number, window.Rows().Row(2).Number);

  // Three lines inserted above the bookmarks of a.qbas move them by three.
  a->SrcEditor->SetCaretXY({1, 1});
  a->SrcEditor->SetSelText("n1\r\nn2\r\nn3\r\n");
  EXPECT_EQ(window.Rows().Row(1).Line, 8);
  EXPECT_EQ(window.Rows().Row(2).Line, 6);
  EXPECT_EQ(window.Rows().Row(0).Line, 2);  // b.qbas unchanged
  EXPECT_TRUE(a->Bookmarks().HasLine(8));
  EXPECT_EQ(window.ListView1->topLevelItem(1)->text(1), "8");

  // An edited row is saved with its new line and comment, and the page's
  // mark moves with it.
  window.SelectRow(2);
  Script.push_back([](QDialog& d) {
    auto& dlg = dynamic_cast<editor::TfrmAddBookmarkDlg&>(d);
    dlg.AdvSpinEdit1->setValue(4);
    dlg.AdvEdit1->setText("edited");
    return int(QDialog::Accepted);
  });
  Trigger("actEditBookmark");
  EXPECT_TRUE(a->Bookmarks().HasLine(4));
  EXPECT_FALSE(a->Bookmarks().HasLine(6));
  const std::string bmk = (FFiles / "p.bmk").string();
  EXPECT_EQ(main.SaveBookmarks(bmk), 0);
  auto saved = editor::LoadBookmarkFile(bmk);
  ASSERT_EQ(saved.Items.size(), 3u);
  EXPECT_EQ(saved.Items[2].Line, 4);
  EXPECT_EQ(saved.Items[2].Comment, "edited");
  // A folder that is gone: the message, nothing written.
  EXPECT_EQ(main.SaveBookmarks((FFiles / "gone/p.bmk").string()), 0);
  EXPECT_EQ(LastError()->Content, "Could not save bookmarks. Project directory renamed or does not exists.");
  // A link whose target cannot be written: the message, the link kept.
  const fs::path link = FFiles / "linked.bmk";
  fs::create_symlink(FFiles / "missing" / "p.bmk", link);
  EXPECT_EQ(main.SaveBookmarks(link.string()), 0);
  EXPECT_EQ(LastError()->Content, "Could not save bookmarks to \"" + QString::fromStdString(link.string()) + "\".");
  EXPECT_TRUE(fs::is_symlink(link));

  // Goto Bookmark jumps to the row's line.
  window.SelectRow(1);
  Trigger("actGotoBookmark");
  EXPECT_EQ(main.GetActiveEditor(), a);
  EXPECT_EQ(Caret(a).Line, 8);

  // Closing a page removes exactly its rows; Remove All empties the window.
  main.CloseEditorOfFile(QString::fromStdString(b->FileName));
  QApplication::processEvents();
  ASSERT_EQ(window.Rows().Count(), 2);
  for (const auto& m : window.Rows().Rows()) EXPECT_EQ(m.FileName, a->FileName);
  Trigger("actRemoveAll");
  EXPECT_EQ(window.Rows().Count(), 0);
  EXPECT_EQ(a->Bookmarks().Count(), 0);
}

TEST_F(EditMenuTest, AddBookmarkHandsOutAllTenNumbers) {
  Start();
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "line" + std::to_string(i) + "\r\n";
  TfrmEditor* page = Open(File("ten.qbas", text));
  auto addOn = [&](int line) {
    Script.push_back([=](QDialog& d) {
      dynamic_cast<editor::TfrmAddBookmarkDlg&>(d).AdvSpinEdit1->setValue(line);
      return int(QDialog::Accepted);
    });
    Trigger("actAddBookmark");
  };
  for (int line = 1; line <= 10; ++line) addOn(line);
  EXPECT_EQ(LastError(), nullptr) << LastError()->Content.toStdString();
  ASSERT_EQ(page->Bookmarks().Count(), 10);
  std::vector<int> numbers;
  for (int i = 0; i < 10; ++i) numbers.push_back(page->Bookmarks().Object(i)->Number);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  int column = 0, line = 0;
  EXPECT_TRUE(page->SrcEditor->GetBookMark(9, column, line));
  // An eleventh has no number left.
  addOn(11);
  ASSERT_NE(LastError(), nullptr);
  EXPECT_EQ(LastError()->Content, "All ten bookmarks of this file are in use.");
  EXPECT_EQ(page->Bookmarks().Count(), 10);
}

// Add Bookmark and the editor's keys (Ctrl+Shift+digit) share one list of
// the page's bookmarks: Add Bookmark takes a number no key has taken, the
// Bookmarks window lists each number once, a key's bookmark stays where it
// was put, and a bookmark a key takes away frees its number.
TEST_F(EditMenuTest, AddBookmarkAndTheEditorsKeysShareOneList) {
  TfrmMain& main = Start();
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "line" + std::to_string(i) + "\r\n";
  TfrmEditor* page = Open(File("keys.qbas", text));
  editor::TfrmBookmarks& window = *Tools().frmBookmarks;
  auto addOn = [&](int line) {
    Script.push_back([=](QDialog& d) {
      dynamic_cast<editor::TfrmAddBookmarkDlg&>(d).AdvSpinEdit1->setValue(line);
      return int(QDialog::Accepted);
    });
    Trigger("actAddBookmark");
  };
  auto key = [&](int line, int number) {
    page->SrcEditor->SetCaretXY({1, page->SrcEditor->LineToRow(line)});
    QTest::keyClick(page->SrcEditor, Qt::Key(Qt::Key_0 + number), Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
  };
  auto numbers = [&] {
    std::vector<std::string> rows;
    for (const auto& m : window.Rows().Rows()) rows.push_back(std::to_string(m.Number) + "@" + std::to_string(m.Line));
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  addOn(1);
  for (int n = 1; n <= 8; ++n) key(n + 1, n);
  ASSERT_EQ(page->Bookmarks().Count(), 9);
  addOn(10);
  EXPECT_EQ(LastError(), nullptr);
  EXPECT_EQ(numbers(), (std::vector<std::string>{"0@1", "1@2", "2@3", "3@4", "4@5", "5@6", "6@7", "7@8", "8@9",
                                                 "9@10"}));
  ASSERT_EQ(page->Bookmarks().Count(), 10);
  for (int n = 0; n <= 9; ++n) {
    int column = 0, row = 0;
    EXPECT_TRUE(page->SrcEditor->GetBookMark(n, column, row)) << n;
    EXPECT_EQ(page->SrcEditor->RowToLine(row), n + 1) << n;
  }
  addOn(11);
  ASSERT_NE(LastError(), nullptr);
  EXPECT_EQ(LastError()->Content, "All ten bookmarks of this file are in use.");
  // The key of bookmark 4 on its own line takes it away: the number is free.
  key(5, 4);
  EXPECT_EQ(page->Bookmarks().Count(), 9);
  EXPECT_EQ(window.Rows().Count(), 9);
  addOn(12);
  ASSERT_EQ(window.Rows().Count(), 10);
  EXPECT_EQ(numbers().back(), "9@10");
  EXPECT_NE(std::find(numbers().begin(), numbers().end(), "4@12"), numbers().end());
  (void)main;
}

TEST_F(EditMenuTest, CaretAndFoldsComeBackAfterClosing) {
  TfrmMain& main = Start();
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "line " + std::to_string(i) + "\r\n";
  QString name = File("s.qbas", text);
  TfrmEditor* p = Open(name);
  p->SrcEditor->SetCaretXY({5, p->SrcEditor->LineToRow(120)});
  // Two collapsed regions as the page's fold list holds them.
  editor::TFoldRegions regions;
  for (int start : {10, 30, 50}) {
    Regions.push_back(std::make_unique<editor::TFoldRegion>());
    Regions.back()->StartLine = start;
    Regions.back()->EndLine = start + 10;
    regions.push_back(Regions.back().get());
  }
  p->SrcEditor->AttachFoldRegions(regions, {10, 50});
  // Closing the page writes its state file.
  main.CloseEditorOfFile(name);
  QApplication::processEvents();
  TfrmEditor* again = Open(name);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Caret(again).Line, 120);
  EXPECT_EQ(Caret(again).Char, 5);
  // The next parse collapses these start lines.
  EXPECT_EQ(again->CollapsedLines().Lines(), (std::vector<int>{10, 50}));
}

TEST_F(EditMenuTest, FindInFilesShowsRowsCountsAndLiteralPreview) {
  Start();
  fs::path tree = test::ScratchFolder("tree");
  std::ofstream(tree / "one.txt", std::ios::binary) << "<img src=\"x.png\"> needle\r\nnone\r\n";
  fs::create_directory(tree / "sub");
  std::ofstream(tree / "sub/two.txt", std::ios::binary) << "needle\r\nneedle\r\n";
  editor::TfrmFindResults& results = *Tools().frmFindResults;
  auto search = [&](const char* text, bool subfolders) {
    Script.push_back([=](QDialog& d) {
      auto& f = dynamic_cast<editor::TfrmFindInFiles&>(d);
      f.SetTextToFind(text);
      f.SetWhereToSearch(2);
      f.ComboBoxPath->setEditText(QString::fromStdString(tree.string() + "/"));
      f.ComboBoxMask->setEditText("");
      f.CheckBox5->setChecked(subfolders);
      f.ButtonOkClick();
      return f.result();
    });
    Trigger("actFindInFiles");
    results.WaitForSearch();
  };
  search("needle", true);
  EXPECT_EQ(results.ResultCount(), 3);
  EXPECT_EQ(results.StatusPanel->text(), "3 matches");
  search("needle", false);
  EXPECT_EQ(results.ResultCount(), 1);
  EXPECT_EQ(results.StatusPanel->text(), "1 match");
  // The first row is selected; its preview shows the file's text literally.
  EXPECT_TRUE(results.HTMLStaticText1->toPlainText().contains("<img src=\"x.png\"> needle"));
  EXPECT_TRUE(Tools().frmFindInFiles->ComboBoxMask->currentText() == "*.*");
  // Enter on a row opens its file with the hit selected.
  search("needle", true);
  results.SearchResults->setCurrentItem(results.SearchResults->topLevelItem(2));
  QTest::keyClick(results.SearchResults, Qt::Key_Return);
  TfrmEditor* opened = FMain->GetActiveEditor();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->FileName, (tree / "sub/two.txt").string());
  EXPECT_EQ(opened->SrcEditor->GetSelText(), "needle");
  EXPECT_EQ(Caret(opened).Line, 2);
  search("nothing at all", true);
  EXPECT_EQ(results.StatusPanel->text(), "No matches");
  // An empty text asks again (the retry result) after the error.
  Script.push_back([](QDialog& d) {
    auto& f = dynamic_cast<editor::TfrmFindInFiles&>(d);
    f.SetTextToFind("");
    f.ButtonOkClick();
    return f.result();
  });
  AnswerResult(QDialog::Rejected);
  Trigger("actFindInFiles");
  EXPECT_EQ(LastError()->Instruction, "Text to find not specified");
  EXPECT_TRUE(Script.empty());
}

// Folder and mask are file names: a mask whose extension has letters beyond
// ASCII finds its file in a folder of such a name, and both histories come back as
// they were typed (also letters beyond the 8-bit code page).
TEST_F(EditMenuTest, FindInFilesTakesFolderAndMaskAsFileNames) {
  Start();
  const std::string wide = "\xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü"
  const fs::path tree = FFiles / ("Proj " + wide + " \xD0\xB6");
  fs::create_directories(tree);
  std::ofstream(tree / ("Datei." + wide), std::ios::binary) << "needle\r\n";
  std::ofstream(tree / "other.txt", std::ios::binary) << "needle\r\n";
  const QString folder = QString::fromUtf8((tree.string() + "/").c_str());
  const QString mask = QString::fromUtf8(("*." + wide).c_str());
  Script.push_back([&](QDialog& d) {
    auto& f = dynamic_cast<editor::TfrmFindInFiles&>(d);
    f.SetTextToFind("needle");
    f.SetWhereToSearch(2);
    f.ComboBoxPath->setEditText(folder);
    f.ComboBoxMask->setEditText(mask);
    f.CheckBox5->setChecked(false);
    f.ButtonOkClick();
    return f.result();
  });
  Trigger("actFindInFiles");
  editor::TfrmFindResults& results = *Tools().frmFindResults;
  results.WaitForSearch();
  EXPECT_EQ(results.ResultCount(), 1);
  editor::TfrmFindInFiles& f = *Tools().frmFindInFiles;
  const std::string options = (FFiles / "find.ini").string();
  f.StoreOptions(options);
  f.ComboBoxPath->clear();
  f.ComboBoxMask->clear();
  f.RestoreOptions(options);
  EXPECT_EQ(f.ComboBoxPath->itemText(0), folder);
  EXPECT_EQ(f.ComboBoxMask->itemText(0), mask);
}

TEST_F(EditMenuTest, AProjectsBookmarksLoadWhenItOpensAndAreWrittenWithIt) {
  TfrmMain& main = Start();
  File("a.qbas", "module a\r\none\r\ntwo\r\nend.");
  const std::string unit = (FFiles / "a.qbas").string();
  QString project = File("p.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=a.qbas\r\n");
  ASSERT_TRUE(editor::SaveBookmarkFile((FFiles / "p.bmk").string(),
                                       {{4, 3, unit, "saved"}, {1, 3, unit, "same line again"}}));
  ASSERT_EQ(main.OpenProject(project), 0);
  editor::TfrmBookmarks& window = *Tools().frmBookmarks;
  ASSERT_EQ(window.Rows().Count(), 1);  // the second entry of the same file and line is dropped
  EXPECT_EQ(window.Rows().Row(0).Comment, "saved");
  TfrmEditor* page = Open(QString::fromStdString(unit));
  EXPECT_TRUE(page->Bookmarks().HasLine(3));
  int column = 0, line = 0;
  EXPECT_TRUE(page->SrcEditor->GetBookMark(4, column, line));

  page->SrcEditor->SetCaretXY({1, 2});
  Script.push_back([](QDialog& d) {
    dynamic_cast<editor::TfrmAddBookmarkDlg&>(d).AdvEdit1->setText("second");
    return int(QDialog::Accepted);
  });
  Trigger("actAddBookmark");
  main.GetActiveProject()->SetModified(true);
  Trigger("actSaveProject");
  auto saved = editor::LoadBookmarkFile((FFiles / "p.bmk").string());
  ASSERT_EQ(saved.Items.size(), 2u);
  EXPECT_EQ(saved.Items[1].Line, 2);
  EXPECT_EQ(saved.Items[1].Comment, "second");
  EXPECT_EQ(saved.Items[1].Number, 0);  // the first number the page had free
}

TEST_F(EditMenuTest, ExportCodeToHtmlKeepsTheTextAndItsColours) {
  TfrmMain& main = Start();
  const std::string source = "program demo\r\ndim x as byte ' <note> & \"co\"\r\nmain:\r\n  x = 1\r\nend.";
  Open(File("demo.qbas", source));
  Trigger("actCodeToHtml");
  const fs::path html = FFiles / "demo.html";
  ASSERT_TRUE(fs::exists(html));
  EXPECT_NE(main.FindEditorByFileName(QString::fromStdString(html.string())), nullptr);
  // An HTML parser reads the page's text back exactly (lines end with LF).
  std::string expected = source;
  for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
  auto run = [](const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
  };
  EXPECT_EQ(run("xmllint --html --xpath 'string(//pre)' " + html.string() + " 2>/dev/null"), expected + "\n");
  // The keywords carry the highlighter's style.
  EXPECT_NE(run("xmllint --html --xpath 'count(//pre/span[@style])' " + html.string() + " 2>/dev/null"), "0");
}

TEST_F(EditMenuTest, FoldRegionAroundTheCaretAndThePromptsWrapping) {
  Start();
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  TfrmEditor* p = Open(File("f.qbas", text));
  editor::TFoldRegions regions;
  for (auto [start, end] : {std::pair{5, 20}, std::pair{8, 12}}) {
    Regions.push_back(std::make_unique<editor::TFoldRegion>());
    Regions.back()->StartLine = start;
    Regions.back()->EndLine = end;
    regions.push_back(Regions.back().get());
  }
  p->SrcEditor->AttachFoldRegions(regions, {});
  p->SrcEditor->SetCaretXY({3, 10});
  FMain->activateWindow();
  p->SrcEditor->setFocus();
  QApplication::processEvents();
  if (!p->SrcEditor->hasFocus()) GTEST_SKIP() << "the platform gives no focus";
  // The first region holding the caret's line folds; the caret goes to its
  // first line, which stays visible.
  Trigger("actFoldRegion");
  EXPECT_TRUE(Regions[0]->Collapsed);
  EXPECT_FALSE(Regions[1]->Collapsed);
  EXPECT_EQ(Caret(p).Line, 5);
  EXPECT_EQ(p->SrcEditor->RowToLine(6), 21);
  Trigger("actUnfoldRegion");
  EXPECT_FALSE(Regions[0]->Collapsed);
  EXPECT_EQ(p->SrcEditor->RowToLine(6), 6);

  // A prompt text too wide for the dialog breaks before its first quote.
  editor::TfrmReplaceDlg& prompt = *Tools().frmReplaceDlg;
  prompt.SetInstruction("Do you want to replace this instance of '" + QString(80, 'x') + "'?");
  EXPECT_EQ(prompt.lblInstruction->text().count('\n'), 1);
  EXPECT_TRUE(prompt.lblInstruction->text().startsWith("Do you want to replace this instance of \n'"));
  EXPECT_GE(prompt.width(), editor::TfrmReplaceDlg::kMinimumWidth);
  prompt.SetInstruction("Do you want to replace this instance of 'x'?");
  EXPECT_FALSE(prompt.lblInstruction->text().contains('\n'));
}

}  // namespace
}  // namespace test_edit_menu
}  // namespace qb::ide
