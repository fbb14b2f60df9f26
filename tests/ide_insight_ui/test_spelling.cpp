// Spell checking in the main window, offscreen, on a real project
// (ATmega328P) whose page is parsed by the real front end, with the
// system's English Hunspell dictionary: words typed into a comment are
// marked unless the project knows them, code is never checked, the checker
// follows the page in front and the Options, and a missing dictionary turns
// checking off with one message.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTest>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/view/plugins/spell_painter.h"
#include "ide/projects/project.h"
#include "ide/projects/spell_checker.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_spelling {
namespace {

namespace fs = std::filesystem;
using editor::TfrmEditor;
using editor::TSpellCheckPlugin;

const std::vector<std::string> kProgram = {
    "program p",                 // 1
    "dim blinkenrate as byte",   // 2
    "main:",                     // 3
    "  blinkenrate = 1",         // 4
    "",                          // 5
    "",                          // 6
    "end."};                     // 7

class SpellingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("spell-cfg");
    FRoot = test::ScratchFolder("spell-projects");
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

  // The main window with project "p" (and a text file beside it); the
  // dictionary is looked for in the given folders (the system's when none
  // are given). The main page is open and parsed.
  TfrmEditor* Start(const std::vector<std::string>& dictionaryFolders = {}) {
    std::string text;
    for (const auto& l : kProgram) text += l + "\r\n";
    test::WriteAll(FRoot / "p" / "p.qbas", text);
    test::WriteAll(FRoot / "p" / "notes.txt", "' qick notes\r\n");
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
    if (!dictionaryFolders.empty()) FMain->DictionaryFolders = dictionaryFolders;
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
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
  // Types the text at the start of a buffer line.
  void TypeAt(TfrmEditor* page, int line, const char* text) {
    page->SrcEditor->SetCaretXY({1, line});
    page->SrcEditor->setFocus();
    QTest::keyClicks(page->SrcEditor, text);
  }
  // The words the checker's plug-in marked when the page was last painted
  // (painted here), as "line:column:word".
  std::vector<std::string> Marks(TfrmEditor* page) {
    FImage = page->SrcEditor->RenderToImage();
    std::vector<std::string> marks;
    if (TSpellCheckPlugin* plugin = editor::SpellCheckPluginOf(page->SrcEditor))
      for (const auto& m : plugin->Marks())
        marks.push_back(std::to_string(m.Line) + ":" + std::to_string(m.Column) + ":" + m.Word);
    return marks;
  }
  // Red pixels under the word at (line, column) in the last painting.
  int RedUnder(TfrmEditor* page, int line, int column, int length) {
    editor::TSynEdit& ed = *page->SrcEditor;
    const int row = ed.LineToRow(line);
    const QPoint from = ed.RowColumnToPixels(ed.BufferToDisplayPos({column, row}));
    const QPoint to = ed.RowColumnToPixels(ed.BufferToDisplayPos({column + length, row}));
    int red = 0;
    for (int y = from.y() + ed.LineHeight() - 5; y < from.y() + ed.LineHeight(); ++y)
      for (int x = from.x(); x < to.x(); ++x)
        if (FImage.valid(x, y) && FImage.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
    return red;
  }
  QCheckBox* OptionBox(const char* name) { return FMain->frmOptions->findChild<QCheckBox*>(name); }
  // The Options dialog closed with OK after the change.
  void SetOption(const char* name, bool on) {
    FMain->ExecOptionsDialog = [this, name, on](TfrmOptions&) {
      OptionBox(name)->setChecked(on);
      return int(QDialog::Accepted);
    };
    FMain->Action("actShowOptions")->trigger();
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
  QImage FImage;
};

using Marked = std::vector<std::string>;

// A misspelt word typed into a comment is marked with a red wave; the
// project's own identifier beside it and the same misspelt word in code
// are not; "Check Spelling" off removes the marks, on brings them back.
TEST_F(SpellingTest, MisspeltCommentWordsAreMarkedAndTheOptionTurnsItOff) {
  TfrmEditor* page = Start();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(OptionBox("JvXPCheckbox4")->isChecked());  // on by default
  TypeAt(page, 5, "  ' the lightt of blinkenrate");
  Reparse(page);
  EXPECT_EQ(Marks(page), (Marked{"5:9:lightt"}));
  EXPECT_GT(RedUnder(page, 5, 9, 6), 0);
  EXPECT_EQ(RedUnder(page, 5, 19, 11), 0);  // "blinkenrate"
  TypeAt(page, 6, "  lightt = \"wrold\" ' wiat");
  EXPECT_EQ(Marks(page), (Marked{"5:9:lightt", "6:13:wrold", "6:22:wiat"}));  // strings are checked too
  EXPECT_EQ(RedUnder(page, 6, 3, 6), 0);  // "lightt" in code
  TIdeProject* project = FMain->GetActiveProject();
  auto* checker = dynamic_cast<TSpellChecker*>(&project->SpellChecker());
  ASSERT_NE(checker, nullptr);
  EXPECT_TRUE(checker->Serves(page->SrcEditor));

  SetOption("JvXPCheckbox4", false);
  EXPECT_EQ(editor::SpellCheckPluginOf(page->SrcEditor), nullptr);
  EXPECT_FALSE(checker->Attached());
  EXPECT_EQ(Marks(page), Marked{});
  EXPECT_EQ(RedUnder(page, 5, 9, 6), 0);

  SetOption("JvXPCheckbox4", true);
  EXPECT_EQ(Marks(page), (Marked{"5:9:lightt", "6:13:wrold", "6:22:wiat"}));
  EXPECT_TRUE(Dialogs.Shown().empty());
}

// The checker serves the page in front when it shows a module of the active
// project, follows "Case Sensitive", and leaves a page that closes.
TEST_F(SpellingTest, TheCheckerFollowsTheActivePageAndCaseSensitivity) {
  TfrmEditor* page = Start();
  ASSERT_NE(page, nullptr);
  TypeAt(page, 5, "' Blinkenrate");
  Reparse(page);
  EXPECT_EQ(Marks(page), Marked{});
  auto* checker = dynamic_cast<TSpellChecker*>(&FMain->GetActiveProject()->SpellChecker());
  ASSERT_NE(checker, nullptr);
  // "Case Sensitive" (enabled by "Check Spelling" in the dialog).
  FMain->ExecOptionsDialog = [this](TfrmOptions&) {
    OptionBox("JvXPCheckbox5")->setEnabled(true);
    OptionBox("JvXPCheckbox5")->setChecked(true);
    return int(QDialog::Accepted);
  };
  FMain->Action("actShowOptions")->trigger();
  EXPECT_TRUE(checker->CaseSensitive());
  EXPECT_EQ(Marks(page), (Marked{"5:3:Blinkenrate"}));

  // A text file of the folder is no module: the checker leaves the page.
  ASSERT_EQ(FMain->OpenFile(QString::fromStdString((FRoot / "p" / "notes.txt").string())), 0);
  TfrmEditor* notes = FMain->GetActiveEditor();
  ASSERT_NE(notes, page);
  EXPECT_FALSE(checker->Serves(page->SrcEditor));
  EXPECT_EQ(editor::SpellCheckPluginOf(page->SrcEditor), nullptr);
  EXPECT_EQ(editor::SpellCheckPluginOf(notes->SrcEditor), nullptr);
  FMain->ActivateEditor(QString::fromStdString(page->FileName), true);
  ASSERT_EQ(FMain->GetActiveEditor(), page);
  EXPECT_TRUE(checker->Serves(page->SrcEditor));
  page->SrcEditor->SetModified(false);
  FMain->CloseActiveEditor();
  EXPECT_FALSE(checker->Attached() && checker->Serves(page->SrcEditor));
}

// Save As gives the page a new name and the project's entry follows it: the
// checker stays with the page, keeps its marks and marks what is typed next.
TEST_F(SpellingTest, TheCheckerFollowsAPageSavedUnderANewName) {
  TfrmEditor* page = Start();
  ASSERT_NE(page, nullptr);
  TypeAt(page, 5, "' the lightt");
  Reparse(page);
  EXPECT_EQ(Marks(page), (Marked{"5:7:lightt"}));
  FileDialogs.Answer({QString::fromStdString((FRoot / "p" / "renamed.qbas").string())}, 1);
  FMain->Action("actFileSaveAs")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(FMain->GetActiveEditor(), page);
  ASSERT_EQ(page->FileName, (FRoot / "p" / "renamed.qbas").string());
  EXPECT_EQ(Marks(page), (Marked{"5:7:lightt"}));
  TypeAt(page, 6, "' wiat");
  Reparse(page);
  EXPECT_EQ(Marks(page), (Marked{"5:7:lightt", "6:3:wiat"}));
  EXPECT_TRUE(Dialogs.Shown().empty());
}

// With a second project open, "Check Spelling" off takes the marks from
// every page and marks nothing new; on again, the active project's page is
// checked once more.
TEST_F(SpellingTest, CheckingOffHoldsForEveryOpenProject) {
  TfrmEditor* first = Start();
  ASSERT_NE(first, nullptr);
  TypeAt(first, 5, "' the lightt");
  Reparse(first);
  EXPECT_EQ(Marks(first), (Marked{"5:7:lightt"}));
  test::WriteAll(FRoot / "q" / "q.qbas", "program q\r\nmain:\r\n\r\nend.\r\n");
  test::WriteAll(FRoot / "q" / "q.qbpav",
                 "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=q.qbas\r\n");
  ASSERT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / "q" / "q.qbpav").string()), false, true, false, true,
                               true),
            0);
  FMain->OpenFile(QString::fromStdString((FRoot / "q" / "q.qbas").string()));
  TfrmEditor* second = FMain->GetActiveEditor();
  ASSERT_NE(second, first);
  Reparse(second);
  TypeAt(second, 3, "' a wrold");
  EXPECT_EQ(Marks(second), (Marked{"3:5:wrold"}));

  SetOption("JvXPCheckbox4", false);
  EXPECT_EQ(Marks(second), Marked{});
  TypeAt(second, 3, "' wiat ");
  EXPECT_EQ(Marks(second), Marked{});
  FMain->ActivateEditor(QString::fromStdString(first->FileName), true);
  EXPECT_EQ(Marks(first), Marked{});
  FMain->FProjectManager->SetActiveProject(FMain->FProjectManager->Group().At(0));
  ASSERT_EQ(FMain->GetActiveProject()->FileName, (FRoot / "p" / "p.qbpav").string());
  TypeAt(first, 6, "' wiat");
  Reparse(first);
  EXPECT_EQ(Marks(first), Marked{});
  for (TfrmEditor* page : {first, second}) EXPECT_EQ(editor::SpellCheckPluginOf(page->SrcEditor), nullptr);

  SetOption("JvXPCheckbox4", true);
  EXPECT_EQ(Marks(first), (Marked{"5:7:lightt", "6:3:wiat"}));
}

// Without a dictionary the first page that would be checked says so once,
// "Check Spelling" goes off and nothing is marked.
TEST_F(SpellingTest, AMissingDictionaryTurnsCheckingOffWithOneMessage) {
  const fs::path none = test::ScratchFolder("spell-nodict");
  TfrmEditor* page = Start({none.string() + "/"});
  ASSERT_NE(page, nullptr);
  TypeAt(page, 5, "' the lightt");
  Reparse(page);
  EXPECT_EQ(Marks(page), Marked{});
  EXPECT_FALSE(OptionBox("JvXPCheckbox4")->isChecked());
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Kind, "ShowInfo");
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Spelling is not checked");
  EXPECT_TRUE(Dialogs.Shown()[0].Content.contains("en_US.aff")) << Dialogs.Shown()[0].Content.toStdString();
  FMain->OpenFile(QString::fromStdString((FRoot / "p" / "notes.txt").string()));
  FMain->ActivateEditor(QString::fromStdString(page->FileName), true);
  EXPECT_EQ(Dialogs.Shown().size(), 1u);
}

}  // namespace
}  // namespace test_spelling
}  // namespace qb::ide
