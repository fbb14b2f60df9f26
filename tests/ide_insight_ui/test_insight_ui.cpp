// Code insight in the main window, offscreen, driven through the editor's
// keys and the main window's actions on a real project (ATmega328P, the
// generated definitions) whose page is parsed by the real front end.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <functional>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/tools/insight/completion_popup.h"
#include "ide/editor/tools/insight/insight_windows.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/build/code_templates.h"
#include "ide/shell/build/colour_schemes.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_insight_ui {
namespace {

namespace fs = std::filesystem;
using editor::TfrmEditor;

class InsightUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("insight-cfg");
    FRoot = test::ScratchFolder("insight-projects");
  }
  void TearDown() override {
    if (!FMain) return;
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    TProjectGroup& g = FMain->FProjectManager->Group();
    for (int32_t i = 0; i < g.Count(); ++i) g.At(i)->SetModified(false);
    g.GroupModified = false;
    FMain->close();
    FMain.reset();
  }

  // The main window with a project "p" whose main unit holds the lines;
  // extra files lie beside it. The main page is open and parsed.
  TfrmEditor* Start(const std::vector<std::string>& lines,
                    const std::vector<std::pair<std::string, std::string>>& extra = {},
                    const std::function<void()>& beforeProject = {}) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    test::WriteAll(FRoot / "p" / "p.qbas", text);
    for (const auto& [name, content] : extra) test::WriteAll(FRoot / "p" / name, content);
    test::WriteAll(FRoot / "p" / "p.qbpav",
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=p.qbas\r\n");
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.Opener = &Opener;
    setup.TaskDialog = &Dialogs;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    if (beforeProject) beforeProject();
    EXPECT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / "p" / "p.qbpav").string())), 0);
    FMain->OpenFile(QString::fromStdString((FRoot / "p" / "p.qbas").string()));
    TfrmEditor* page = FMain->GetActiveEditor();
    EXPECT_NE(page, nullptr);
    if (page) Reparse(page);
    return page;
  }
  void Reparse(TfrmEditor* page) {
    page->Parsed = false;
    page->Timer1Timer();
    FMain->RefreshCodeExplorer(page->tvCodeExplorer);
  }
  // The caret to the first occurrence of text on its line (column of its
  // first character, plus offset).
  void CaretTo(TfrmEditor* page, const std::string& text, int offset = 0) {
    auto& lines = page->SrcEditor->Lines();
    for (int i = 0; i < lines.Count(); ++i) {
      size_t at = lines.Get(i).find(text);
      if (at != std::string::npos) {
        page->SrcEditor->SetCaretXY({static_cast<int>(at) + 1 + offset, i + 1});
        return;
      }
    }
    ADD_FAILURE() << "no line holds " << text;
  }
  std::string Line(TfrmEditor* page, int line) { return page->SrcEditor->Lines().Get(line - 1); }
  void Type(TfrmEditor* page, const char* text) {
    page->SrcEditor->setFocus();
    QTest::keyClicks(page->SrcEditor, text);
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

const std::vector<std::string> kProgram = {
    "program p",                                   // 1
    "structure pair",                              // 2
    "  dim first as byte",                         // 3
    "  dim second as word",                        // 4
    "end structure",                               // 5
    "dim pr as pair",                              // 6
    "dim counter as word",                         // 7
    "sub function foo(dim a as byte) as word",     // 8
    "  result = a",                                // 9
    "end sub",                                     // 10
    "sub procedure work()",                        // 11
    "  dim y as byte",                             // 12
    "  x = foo(3)",                                // 13
    "  counter = 1",                               // 14
    "  ",                                          // 15
    "end sub",                                     // 16
    "main:",                                       // 17
    "  ",                                          // 18
    "end."};                                       // 19

TEST_F(InsightUiTest, TypingADotListsTheMembersAndReturnInsertsOne) {
  TfrmEditor* page = Start(kProgram);
  ASSERT_NE(page, nullptr);
  auto* popup = FMain->CompletionPopup();
  ASSERT_EQ(popup->Editor(), page->SrcEditor);
  page->SrcEditor->SetCaretXY({3, 18});
  Type(page, "pr.");
  // The list follows a short pause after the ".".
  EXPECT_FALSE(popup->AssistantVisible());
  ASSERT_TRUE(popup->AutoActivationPending());
  popup->FireAutoActivation();
  ASSERT_TRUE(popup->AssistantVisible());
  EXPECT_EQ(popup->ShownInserts(), (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(FMain->FExplorerFilling);  // cleared after the list was made
  Type(page, "s");
  EXPECT_EQ(popup->ShownInserts(), (std::vector<std::string>{"second"}));
  QTest::keyClick(page->SrcEditor, Qt::Key_Return);
  EXPECT_FALSE(popup->AssistantVisible());
  EXPECT_EQ(Line(page, 18), "  pr.second");
  // Ctrl+Space on an empty line: the built-in items first; Escape closes.
  page->SrcEditor->SetCaretXY({3, 15});
  QTest::keyClick(page->SrcEditor, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(popup->AssistantVisible());
  EXPECT_EQ(popup->ShownInserts().front(), "bit");
  QTest::keyClick(page->SrcEditor, Qt::Key_Escape);
  EXPECT_FALSE(popup->AssistantVisible());
  // A "." and Return before the pause ends: a line break, nothing
  // inserted ("end." closes every program).
  page->SrcEditor->SetCaretXY({3, 15});
  Type(page, "x.");
  ASSERT_TRUE(popup->AutoActivationPending());
  QTest::keyClick(page->SrcEditor, Qt::Key_Return);
  EXPECT_FALSE(popup->AutoActivationPending());
  EXPECT_FALSE(popup->AssistantVisible());
  EXPECT_EQ(Line(page, 15), "  x.");
  EXPECT_EQ(Line(page, 16).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(Line(page, 17), "end sub");
  // The caret moved away before the pause ended: no list there.
  page->SrcEditor->SetCaretXY({3, 18});
  Type(page, "pr.");
  page->SrcEditor->SetCaretXY({1, 1});
  popup->FireAutoActivation();
  EXPECT_FALSE(popup->AssistantVisible());
  // Switched off in the options: nothing.
  FMain->CodeCompletionEnabled = false;
  QTest::keyClick(page->SrcEditor, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_FALSE(popup->AssistantVisible());
}

// The list is as wide as its widest item and as high as its rows: the
// float range is read whole, two members give a two-row list.
TEST_F(InsightUiTest, TheListFitsItsItems) {
  TfrmEditor* page = Start(kProgram);
  ASSERT_NE(page, nullptr);
  auto* popup = FMain->CompletionPopup();
  auto* list = popup->findChild<QListWidget*>("CodeAssistantList");
  ASSERT_NE(list, nullptr);
  page->SrcEditor->SetCaretXY({3, 15});
  QTest::keyClick(page->SrcEditor, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(popup->AssistantVisible());
  QStyleOptionViewItem option;
  option.initFrom(list);
  for (int i = 0; i < list->count(); ++i) {
    const int needed = list->itemDelegate()->sizeHint(option, list->model()->index(i, 0)).width();
    EXPECT_LE(needed, list->viewport()->width()) << list->item(i)->toolTip().toStdString();
  }
  bool seen = false;
  for (int i = 0; i < list->count(); ++i) seen = seen || list->item(i)->toolTip().endsWith("..\u00B13.4 E+38");
  EXPECT_TRUE(seen) << "the float range is among the rows measured";
  QTest::keyClick(page->SrcEditor, Qt::Key_Escape);

  page->SrcEditor->SetCaretXY({3, 18});
  Type(page, "pr.");
  popup->FireAutoActivation();
  ASSERT_EQ(popup->ShownInserts().size(), 2u);
  const int row = list->visualItemRect(list->item(0)).height();
  EXPECT_LE(popup->height(), 2 * row + 12);
  EXPECT_GE(list->viewport()->height(), 2 * row);
}

TEST_F(InsightUiTest, ParameterHintsFollowTheArguments) {
  TfrmEditor* page = Start(kProgram);
  ASSERT_NE(page, nullptr);
  auto* popup = FMain->CompletionPopup();
  page->SrcEditor->SetCaretXY({3, 18});
  Type(page, "Delay_ms(");
  ASSERT_TRUE(popup->HintVisible());
  EXPECT_EQ(popup->HintLabel()->text(), "<b>const Time_In_ms as longword</b>");
  Type(page, "5)");
  EXPECT_FALSE(popup->HintVisible());
  page->SrcEditor->SetCaretXY({3, 15});
  Type(page, "SetBit(counter,");
  ASSERT_TRUE(popup->HintVisible());
  EXPECT_EQ(popup->Hint().Current, 1);
  EXPECT_EQ(popup->Hint().Params.at(1), " Bit as byte");
  EXPECT_EQ(popup->HintLabel()->text(), "dim byref Variable as byte..longword,<b> Bit as byte</b>");
}

TEST_F(InsightUiTest, FindDeclarationJumpsAndRecordsTheWayBack) {
  TfrmEditor* page = Start(kProgram, {{"helpers.qbas", "module helpers\r\nimplements\r\nend.\r\n"}});
  ASSERT_NE(page, nullptr);
  CaretTo(page, "counter = 1", 2);
  FMain->Action("actFindDeclaration")->trigger();
  EXPECT_EQ(page->SrcEditor->CaretY(), 7);
  ASSERT_FALSE(FMain->NavigationBack().empty());
  EXPECT_EQ(FMain->NavigationBack().back().Line, 14);
  EXPECT_EQ(FMain->NavigationBack().back().Column, 5);
  // A name that is not declared but names a unit file in the search paths.
  FMain->FindDeclaration("helpers");
  TfrmEditor* unit = FMain->GetActiveEditor();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(fs::path(unit->FileName).filename(), "helpers.qbas");
  EXPECT_EQ(unit->SrcEditor->CaretY(), 1);
}

// The built project's library symbols reach the lookup: on a page that does
// not include the unit, Ctrl+Space lists the unit's routine and Find
// Declaration opens the unit on its declaration.
TEST_F(InsightUiTest, TheProjectsLibrarySymbolsReachAssistantAndFindDeclaration) {
  const std::string helpers =
      "module helpers\r\nsub function twice(dim x as byte) as byte\r\nimplements\r\n"
      "sub function twice(dim x as byte) as byte\r\n  result = x + x\r\nend sub\r\nend.\r\n";
  TfrmEditor* page = Start({"program p", "include helpers", "main:", "  PORTB = twice(3)", "end."},
                           {{"helpers.qbas", helpers},
                            {"other.qbas", "module other\r\nimplements\r\nsub procedure go()\r\n  \r\nend sub\r\nend.\r\n"}});
  ASSERT_NE(page, nullptr);
  test::TToolRun run = test::RunTool({std::string(QB_COMPILER_DIR) + "/qbavr", "-PATmega328P", "-FO8", "-SP",
                                      (FRoot / "p").string() + "/", (FRoot / "p" / "p.qbas").string()});
  ASSERT_TRUE(fs::exists(FRoot / "p" / "helpers.qcl")) << run.Output;
  TIdeProject* project = FMain->GetActiveProject();
  project->AddFile((FRoot / "p" / "helpers.qbas").string(), false, 0, 0);
  project->RebuildDictionary();
  const TSymbol* twice = project->LibrarySymbols().Routines.Find("twice");
  ASSERT_NE(twice, nullptr);

  ASSERT_EQ(FMain->OpenFile(QString::fromStdString((FRoot / "p" / "other.qbas").string())), 0);
  TfrmEditor* other = FMain->GetActiveEditor();
  ASSERT_NE(other, page);
  Reparse(other);
  other->SrcEditor->SetCaretXY({3, 4});
  Type(other, "twi");
  QTest::keyClick(other->SrcEditor, Qt::Key_Space, Qt::ControlModifier);
  auto* popup = FMain->CompletionPopup();
  ASSERT_TRUE(popup->AssistantVisible());
  ASSERT_FALSE(popup->ShownInserts().empty());
  EXPECT_EQ(popup->ShownInserts().front(), "twice");
  QTest::keyClick(other->SrcEditor, Qt::Key_Return);
  ASSERT_EQ(Line(other, 4), "  twice");
  other->SrcEditor->SetCaretXY({4, 4});
  FMain->Action("actFindDeclaration")->trigger();
  TfrmEditor* unit = FMain->GetActiveEditor();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(fs::path(unit->FileName).filename(), "helpers.qbas");
  EXPECT_EQ(unit->SrcEditor->CaretY(), twice->Line);
  EXPECT_NE(Line(unit, unit->SrcEditor->CaretY()).find("sub function twice"), std::string::npos);
}

// Code insight reads the project that owns the page, active or not: on a
// page of a project that is not active the assistant offers that project's
// library routines and Find Declaration opens its module; on a file of no
// project (opened while none was open) neither offers nor opens the active
// project's.
TEST_F(InsightUiTest, CodeInsightReadsThePagesOwnProject) {
  auto helpers = [](const std::string& unit, const std::string& routine) {
    return "module " + unit + "\r\nsub function " + routine + "(dim x as byte) as byte\r\nimplements\r\n" +
           "sub function " + routine + "(dim x as byte) as byte\r\n  result = x + x\r\nend sub\r\nend.\r\n";
  };
  // Two projects, each with a built module of its own.
  const std::vector<std::string> pLines = {"program p", "include phelpers", "main:", "  PORTB = ptwice(3)", "end."};
  std::string pText;
  for (const auto& l : pLines) pText += l + "\r\n";
  test::WriteAll(FRoot / "p" / "p.qbas", pText);
  test::WriteAll(FRoot / "p" / "phelpers.qbas", helpers("phelpers", "ptwice"));
  test::WriteAll(FRoot / "q" / "q.qbas", "program q\r\ninclude qhelpers\r\nmain:\r\n  PORTB = qtwice(3)\r\nend.\r\n");
  test::WriteAll(FRoot / "q" / "qhelpers.qbas", helpers("qhelpers", "qtwice"));
  // A module of q that does not include the helpers: only the project's
  // library symbols know them there.
  test::WriteAll(FRoot / "q" / "qother.qbas", "module qother\r\nimplements\r\nsub procedure go()\r\n  \r\nend sub\r\nend.\r\n");
  test::WriteAll(FRoot / "q" / "q.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=2\r\n"
                                          "File0=q.qbas\r\nFile1=qother.qbas\r\n");
  test::WriteAll(FRoot / "loose" / "loose.qbas", "program loose\r\nmain:\r\n  \r\nend.\r\n");
  for (const char* name : {"p", "q"}) {
    const fs::path folder = FRoot / name;
    test::TToolRun run = test::RunTool({std::string(QB_COMPILER_DIR) + "/qbavr", "-PATmega328P", "-FO8", "-SP",
                                        folder.string() + "/", (folder / (std::string(name) + ".qbas")).string()});
    ASSERT_TRUE(fs::exists(folder / (std::string(name) + "helpers.qcl"))) << run.Output;
  }
  const QString loose = QString::fromStdString((FRoot / "loose" / "loose.qbas").string());
  TfrmEditor* page = Start(pLines, {{"phelpers.qbas", helpers("phelpers", "ptwice")}},
                           [&] { ASSERT_EQ(FMain->OpenFile(loose), 0); });
  ASSERT_NE(page, nullptr);
  TIdeProject* p = FMain->GetActiveProject();
  ASSERT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / "q" / "q.qbpav").string()), false, true, false, true,
                               true),
            0);
  TIdeProject* q = FMain->GetActiveProject();
  ASSERT_NE(q, p);
  ASSERT_EQ(FMain->OpenFile(QString::fromStdString((FRoot / "q" / "qother.qbas").string())), 0);
  for (auto [project, name] : {std::pair{p, "p"}, std::pair{q, "q"}}) {
    project->AddFile((FRoot / name / (std::string(name) + "helpers.qbas")).string(), false, 0, 0);
    project->RebuildDictionary();
  }
  FMain->FProjectManager->SetActiveProject(p);
  ASSERT_EQ(FMain->GetActiveProject(), p);

  struct Row {
    const char* name;
    fs::path file;
    int line;             // an empty line to type on
    const char* typed;    // a prefix of a library routine
    const char* offered;  // what the assistant lists first; empty: nothing
    const char* opened;   // the module Find Declaration opens; empty: none
  };
  const Row rows[] = {
      {"a page of a project that is not active", FRoot / "q" / "qother.qbas", 4, "qtw", "qtwice", "qhelpers.qbas"},
      {"a file of no project", FRoot / "loose" / "loose.qbas", 3, "ptw", "", ""},
  };
  auto* popup = FMain->CompletionPopup();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FMain->ActivateEditor(QString::fromStdString(r.file.string()), false);
    TfrmEditor* own = FMain->GetActiveEditor();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(fs::path(own->FileName), r.file);
    ASSERT_EQ(FMain->GetActiveProject(), p) << "the active project stays";
    Reparse(own);
    own->SrcEditor->SetCaretXY({3, r.line});
    Type(own, r.typed);
    QTest::keyClick(own->SrcEditor, Qt::Key_Space, Qt::ControlModifier);
    if (*r.offered) {
      ASSERT_TRUE(popup->AssistantVisible());
      ASSERT_FALSE(popup->ShownInserts().empty());
      EXPECT_EQ(popup->ShownInserts().front(), r.offered);
      QTest::keyClick(own->SrcEditor, Qt::Key_Escape);
    } else {
      EXPECT_FALSE(popup->AssistantVisible() && !popup->ShownInserts().empty() &&
                   popup->ShownInserts().front() == "ptwice");
      if (popup->AssistantVisible()) QTest::keyClick(own->SrcEditor, Qt::Key_Escape);
    }
    // Find Declaration on the whole name.
    Type(own, std::string(*r.offered ? r.offered : "ptwice").substr(std::strlen(r.typed)).c_str());
    own->SrcEditor->SetCaretXY({4, r.line});
    FMain->Action("actFindDeclaration")->trigger();
    TfrmEditor* now = FMain->GetActiveEditor();
    ASSERT_NE(now, nullptr);
    if (*r.opened) {
      EXPECT_EQ(fs::path(now->FileName).filename(), r.opened);
      EXPECT_NE(Line(now, now->SrcEditor->CaretY()).find("sub function qtwice"), std::string::npos);
    } else {
      EXPECT_EQ(now, own) << now->FileName;
      EXPECT_EQ(FMain->statusBar()->currentMessage(), "No declaration of 'ptwice' was found.");
    }
    own->SrcEditor->SetModified(false);
  }
}

// Ctrl+J lists the templates of "AutoComplete.ini" by the word before the
// caret; Return puts the chosen one in its place in one undoable edit, with
// its placeholders filled, its lines indented like the word and the caret
// on its "|". Without "&Enable Auto Complete" Ctrl+J shows nothing.
TEST_F(InsightUiTest, CtrlJInsertsTheChosenCodeTemplate) {
  test::WriteAll(FConfig / "AutoComplete.ini",
                 "[ifd | if for the device]\r\nif | then ' %DEVICE%\r\n  x = 1\r\nend if\r\n\r\n\r\n"
                 "[ife | if else statement]\r\nif | then\r\nelse\r\nend if\r\n\r\n\r\n"
                 "[for | for loop]\r\nfor i = 0 to |\r\nnext i\r\n\r\n\r\n");
  TfrmEditor* page = Start(kProgram);
  ASSERT_NE(page, nullptr);
  auto* popup = FMain->CompletionPopup();
  page->SrcEditor->SetCaretXY({3, 18});
  Type(page, "if");
  QTest::keyClick(page->SrcEditor, Qt::Key_J, Qt::ControlModifier);
  ASSERT_TRUE(popup->TemplatesVisible());
  ASSERT_EQ(popup->List()->count(), 2);
  EXPECT_EQ(popup->List()->item(0)->text(), "ifd");
  EXPECT_EQ(popup->List()->item(1)->text(), "ife");
  Type(page, "d");
  ASSERT_EQ(popup->List()->count(), 1);
  QTest::keyClick(page->SrcEditor, Qt::Key_Return);
  EXPECT_FALSE(popup->AssistantVisible());
  const std::string device = FMain->GetActiveProject()->DeviceName;
  EXPECT_EQ(Line(page, 18), "  if  then ' " + device);
  EXPECT_EQ(Line(page, 19), "    x = 1");
  EXPECT_EQ(Line(page, 20), "  end if");
  EXPECT_EQ(Line(page, 21), "end.");
  EXPECT_EQ(page->SrcEditor->CaretY(), 18);
  EXPECT_EQ(page->SrcEditor->CaretX(), 6);
  page->SrcEditor->Undo();
  EXPECT_EQ(Line(page, 18), "  ifd");
  EXPECT_EQ(Line(page, 19), "end.");

  FMain->frmOptions->CompletePage()->EnableBox()->setChecked(false);
  FMain->ApplyOptions();
  QTest::keyClick(page->SrcEditor, Qt::Key_J, Qt::ControlModifier);
  EXPECT_FALSE(popup->AssistantVisible());
}

// Auto-correct on the active page: a pair of the Options dialog replaces the
// word typed before a delimiter and the smart message names both texts;
// with "Correct Case to Match Declaration" a declared name takes its
// declared case; with "&Enable Auto Correct" off nothing changes.
TEST_F(InsightUiTest, AutoCorrectReplacesTypedWordsAndNotifies) {
  TfrmEditor* page = Start(kProgram);
  ASSERT_NE(page, nullptr);
  TAutoCorrectPage* correct = FMain->frmOptions->CorrectPage();
  correct->TypedEdit()->setText("teh");
  correct->ReplacementEdit()->setText("the");
  correct->AddClick();
  correct->NotificationBox()->setChecked(true);
  correct->CorrectCaseBox()->setChecked(true);
  FMain->ApplyOptions();
  Reparse(page);
  page->SrcEditor->SetCaretXY({3, 18});
  Type(page, "teh ");
  EXPECT_EQ(Line(page, 18), "  the ");
  EXPECT_EQ(page->SrcEditor->CaretX(), 7);
  EXPECT_EQ(FMain->SmartMessageText(),
            "Autocorrect from <b><FONT color=\"clred\">teh</FONT></b> to <b><FONT color=\"clblue\">the</FONT></b>");
  EXPECT_TRUE(FMain->FSmartMessage->isVisible());
  Type(page, "COUNTER=");
  EXPECT_EQ(Line(page, 18), "  the counter=");
  Type(page, "pr.");  // already in its declared case: no message
  EXPECT_NE(FMain->SmartMessageText().indexOf("COUNTER"), -1);

  correct->EnableBox()->setChecked(false);
  FMain->ApplyOptions();
  Type(page, " teh ");
  EXPECT_NE(Line(page, 18).find(" teh "), std::string::npos);
}

// The page settings of the Options dialog reach the open pages when the
// options are applied, and pages opened later.
TEST_F(InsightUiTest, EditorOptionsReachOpenAndNewPages) {
  TfrmEditor* page = Start(kProgram, {{"defs.qlk", "<DEVICE/>\r\n"}});
  ASSERT_NE(page, nullptr);
  TfrmOptions* options = FMain->frmOptions;
  options->findChild<TRadioGroupBox*>("RadioGroup1")->SetItemIndex(2);
  options->findChild<TRadioGroupBox*>("AdvOfficeRadioGroup1")->SetItemIndex(1);
  options->findChild<QCheckBox*>("AdvOfficeCheckBox10")->setChecked(false);
  options->findChild<QCheckBox*>("CheckBox12")->setChecked(false);
  options->findChild<QCheckBox*>("CheckBox14")->setChecked(false);
  options->ColorPage()->Sample()->RightEdge.Position = 100;
  FMain->ApplyOptions();
  ASSERT_EQ(FMain->OpenFile(QString::fromStdString((FRoot / "p" / "defs.qlk").string())), 0);
  TfrmEditor* xml = FMain->GetActiveEditor();  // the XML highlighter's page
  ASSERT_NE(xml, page);
  for (TfrmEditor* p : {page, xml}) {
    EXPECT_EQ(p->ExternalChangeMode, 2);
    EXPECT_EQ(p->CommentStyle().Style, 1);  // the item index, as the page numbers its styles
    EXPECT_FALSE(p->SrcEditor->CodeFolding.Enabled);
    EXPECT_FALSE(p->SrcEditor->CodeFolding.IndentGuides);
    EXPECT_FALSE(p->HighlightKeywordPairs);
    EXPECT_FALSE(p->HighlightBracketPairs);
    EXPECT_TRUE(p->SrcEditor->Gutter.Intens);
    EXPECT_TRUE(p->SrcEditor->Gutter.ShowLineModified);
    EXPECT_TRUE(p->SrcEditor->Gutter.Gradient);  // both pages are highlighted
    EXPECT_EQ(p->SrcEditor->RightEdge.Position, 100);
  }
  EXPECT_EQ(xml->SrcEditor->ActiveLine.Background, editor::TSynColor(0xC0DCC0));
}

TEST_F(InsightUiTest, FindDeclarationOnAUnitNameOpensTheUnit) {
  TfrmEditor* page = Start({"program p", "include helpers", "main:", "end."},
                           {{"helpers.qbas", "module helpers\r\nimplements\r\nend.\r\n"}});
  ASSERT_NE(page, nullptr);
  CaretTo(page, "helpers", 2);
  FMain->Action("actFindDeclaration")->trigger();
  TfrmEditor* unit = FMain->GetActiveEditor();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(fs::path(unit->FileName).filename(), "helpers.qbas");
  EXPECT_EQ(unit->SrcEditor->CaretY(), 1);
  EXPECT_EQ(unit->SrcEditor->CaretX(), 1);
}

// Ctrl+Shift+Down in the editor goes from a routine's body to its interface
// declaration and back, column 1.
TEST_F(InsightUiTest, FindInterfaceImplementationSwitchesBetweenDeclarationAndBody) {
  TfrmEditor* page = Start({"module p", "sub procedure Blink(dim n as byte)", "implements", "sub procedure Blink(dim n as byte)",
                            "  nop", "end sub", "end."});
  ASSERT_NE(page, nullptr);
  QAction* action = FMain->Action("actFindInterface");
  ASSERT_TRUE(action->isEnabled());
  CaretTo(page, "nop", 2);
  page->SrcEditor->setFocus();
  QTest::keyClick(page->SrcEditor, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(page->SrcEditor->CaretY(), 2);
  EXPECT_EQ(page->SrcEditor->CaretX(), 1);
  QTest::keyClick(page->SrcEditor, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(page->SrcEditor->CaretY(), 4);
  // Outside any routine nothing moves.
  page->SrcEditor->SetCaretXY({2, 7});
  action->trigger();
  EXPECT_EQ(page->SrcEditor->CaretY(), 7);
}

TEST_F(InsightUiTest, DeclareLocalVariableFromTheCaret) {
  TfrmEditor* page = Start(kProgram);
  ASSERT_NE(page, nullptr);
  // The routine list shows the page's routines.
  EXPECT_EQ(FMain->RoutineList()->ShownNames(), QStringList({"foo", "work", "main"}));
  CaretTo(page, "x = foo(3)", 0);
  page->SrcEditor->SetCaretXY({3, 13});
  FMain->Action("actAddVariableDeclaration")->trigger();
  EXPECT_EQ(Line(page, 12), "dim  x as word");
  EXPECT_EQ(Line(page, 14), "  x = foo(3)");
  EXPECT_EQ(page->SrcEditor->CaretY(), 14);
  EXPECT_EQ(page->SrcEditor->CaretX(), 3);
  // "x = 2.5": the dialog comes with "float"; OK inserts its declaration.
  Reparse(page);
  ASSERT_EQ(Line(page, 16), "  ");
  page->SrcEditor->SetCaretXY({3, 16});
  Type(page, "z = 2.5");
  Reparse(page);
  CaretTo(page, "z = 2.5", 0);
  QString preset;
  FMain->ExecDeclVarDialog = [&](insight::TfrmDeclVarDlg& dialog) {
    preset = dialog.cbType->currentText();
    return int(QDialog::Accepted);
  };
  FMain->Action("actAddVariableDeclaration")->trigger();
  EXPECT_EQ(preset, "float");
  EXPECT_EQ(Line(page, 12), "dim z as float");
  // The same name again: the error box, nothing inserted.
  Reparse(page);
  int lines = page->SrcEditor->Lines().Count();
  CaretTo(page, "z = 2.5", 0);
  FMain->Action("actAddVariableDeclaration")->trigger();
  EXPECT_EQ(page->SrcEditor->Lines().Count(), lines);
  ASSERT_FALSE(Dialogs.Shown().empty());
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "There is already local object with same name [z]");
}

TEST_F(InsightUiTest, InterruptAssistantWritesARoutineForADeviceVector) {
  TfrmEditor* page = Start({"program p", "", "", "", "main:", "end."});
  ASSERT_NE(page, nullptr);
  auto* assistant = FMain->InterruptAssistant();
  QStringList vectors = assistant->Vectors();
  EXPECT_TRUE(vectors.contains("INT0")) << vectors.join(",").toStdString();
  EXPECT_TRUE(vectors.contains("TIMER0_OVF")) << vectors.join(",").toStdString();
  page->SrcEditor->SetCaretXY({1, 4});
  FMain->Action("actInterruptAssistant")->trigger();
  ASSERT_TRUE(assistant->isVisible());
  assistant->edHandlerName->setText("isr");
  assistant->cbIVT->setCurrentText("INT0");
  QTest::mouseClick(assistant->btnOK, Qt::LeftButton);
  EXPECT_FALSE(assistant->isVisible());
  EXPECT_EQ(Line(page, 4), "sub procedure isr() iv IVT_INT0 ics ICS_AUTO");
  EXPECT_EQ(Line(page, 5), "end sub");
  // The inserted routine compiles: the device's definition unit declares
  // the vector and the context-saving constants it names.
  ASSERT_EQ(FMain->SaveEditor(page), 0);
  test::TToolRun run = test::RunTool({std::string(QB_COMPILER_DIR) + "/qbavr", "-PATmega328P", "-FO8",
                                      (FRoot / "p" / "p.qbas").string()});
  EXPECT_NE(run.Output.find("completed"), std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.find("rror"), std::string::npos) << run.Output;
  // Empty name: the error, nothing more.
  FMain->Action("actInterruptAssistant")->trigger();
  assistant->edHandlerName->clear();
  QTest::mouseClick(assistant->btnOK, Qt::LeftButton);
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Interrupt handler name is not specified.");
  assistant->close();
}

// The routine goes in as whole lines, outside every routine, whatever the
// caret's place: inside a routine, in the middle of a line, at the end of
// the file. After each insertion the unit compiles with qbavr; a name that
// is no identifier, a keyword or a name the unit declares is refused with
// a message and the page stays as it was.
TEST_F(InsightUiTest, InterruptAssistantInsertsWholeLinesOutsideEveryRoutine) {
  TfrmEditor* page = Start({"program p", "dim depth as byte", "sub procedure Dive(dim n as byte)", "  depth = n",
                            "end sub", "", "main:", "  Dive(3)", "end."});
  ASSERT_NE(page, nullptr);
  auto* assistant = FMain->InterruptAssistant();
  auto insert = [&](int line, int column, const char* name, const char* vector) {
    page->SrcEditor->SetCaretXY({column, line});
    FMain->Action("actInterruptAssistant")->trigger();
    EXPECT_TRUE(assistant->isVisible());
    assistant->edHandlerName->setText(name);
    assistant->cbIVT->setCurrentText(vector);
    QTest::mouseClick(assistant->btnOK, Qt::LeftButton);
  };
  auto lines = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < page->SrcEditor->Lines().Count(); ++i) out.push_back(page->SrcEditor->Lines().Get(i));
    return out;
  };
  auto compiles = [&] {
    if (FMain->SaveEditor(page) != 0) return std::string("not saved");
    test::TToolRun run = test::RunTool({std::string(QB_COMPILER_DIR) + "/qbavr", "-PATmega328P", "-FO8",
                                        (FRoot / "p" / "p.qbas").string()});
    return run.Output.find("completed") != std::string::npos && run.Output.find("rror") == std::string::npos
               ? std::string()
               : run.Output;
  };
  // Column 1 of "  depth = n" inside Dive: after Dive's "end sub".
  QApplication::setActiveWindow(assistant);
  insert(4, 1, "isr1", "INT0");
  EXPECT_FALSE(assistant->isVisible());
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), FMain.get()) << "the main window has the keys again";
  EXPECT_EQ(lines(), (std::vector<std::string>{"program p", "dim depth as byte", "sub procedure Dive(dim n as byte)",
                                               "  depth = n", "end sub", "sub procedure isr1() iv IVT_INT0 ics ICS_AUTO",
                                               "end sub", "", "main:", "  Dive(3)", "end.", ""}));
  EXPECT_EQ(page->SrcEditor->CaretY(), 6);
  EXPECT_EQ(compiles(), "");
  // In the middle of "dim depth as byte": before that line, which stays whole.
  insert(2, 7, " isr2() ", "INT1");
  EXPECT_EQ(lines()[1], "sub procedure isr2() iv IVT_INT1 ics ICS_AUTO");
  EXPECT_EQ(lines()[2], "end sub");
  EXPECT_EQ(lines()[3], "dim depth as byte");
  EXPECT_EQ(compiles(), "");
  // At the end of the file: before "main:".
  const int last = page->SrcEditor->Lines().Count();
  insert(last, static_cast<int>(lines().back().size()) + 1, "isr3", "TIMER0_OVF");
  const std::vector<std::string> now = lines();
  const auto main = std::find(now.begin(), now.end(), "main:");
  ASSERT_NE(main, now.end());
  EXPECT_EQ(*(main - 2), "sub procedure isr3() iv IVT_TIMER0_OVF ics ICS_AUTO");
  EXPECT_EQ(*(main - 1), "end sub");
  EXPECT_EQ(now[now.size() - 2], "end.");
  EXPECT_EQ(compiles(), "");

  // Refused names: the message, the page as it was, the window still open.
  for (const char* bad : {"1 bad; name", "is(r", "Dive", "depth", "end", "isr1"}) {
    Dialogs.Clear();
    const std::vector<std::string> before = lines();
    insert(4, 3, bad, "INT0");
    EXPECT_EQ(lines(), before) << bad;
    ASSERT_EQ(Dialogs.Shown().size(), 1u) << bad;
    EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Interrupt handler name is not valid.") << bad;
    EXPECT_NE(Dialogs.Shown()[0].Content.indexOf(QString::fromLatin1(bad).trimmed()), -1) << bad;
    EXPECT_TRUE(assistant->isVisible()) << bad;
  }
  assistant->close();
}

TEST_F(InsightUiTest, InterruptAssistantIgnoresOtherPages) {
  TfrmEditor* page = Start({"program p", "main:", "end."}, {{"notes.txt", "text\r\n"}});
  ASSERT_NE(page, nullptr);
  FMain->OpenFile(QString::fromStdString((FRoot / "p" / "notes.txt").string()));
  ASSERT_EQ(fs::path(FMain->GetActiveEditor()->FileName).filename(), "notes.txt");
  FMain->Action("actInterruptAssistant")->trigger();
  EXPECT_FALSE(FMain->InterruptAssistant()->isVisible());
}

TEST_F(InsightUiTest, SpellWordsFollowTheActivePage) {
  TfrmEditor* page = Start(kProgram);
  ASSERT_NE(page, nullptr);
  const auto& words = FMain->SpellWords();
  auto has = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  EXPECT_EQ(words.front(), "p");
  for (const char* w : {"pr", "first", "second", "counter", "foo", "result", "work", "delay_ms", "dispose"})
    EXPECT_TRUE(has(w)) << w;
}

}  // namespace
}  // namespace test_insight_ui
}  // namespace qb::ide
