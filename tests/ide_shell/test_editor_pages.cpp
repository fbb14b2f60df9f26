// The main window's editor pages driven as a user drives them, offscreen,
// on real files in a scratch folder; every dialog (task dialogs, open and
// save dialogs) is scripted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "ide/editor/page/editor_page.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/launcher.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/build/colour_schemes.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/files_window.h"
#include "ide/shell/help_viewer.h"
#include "ide/shell/main_window.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/single_instance.h"
#include "platform/synhighlighter.h"
#include "platform/user_folders.h"
#include "devkit/scratch.h"
#include "tests/support/long_names.h"

namespace qb::ide {
namespace test_editor_pages {
namespace {

namespace fs = std::filesystem;
using editor::TfrmEditor;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EditorPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FIde = test::ScratchFolder("ide");
    FConfig = test::ScratchFolder("cfg");
    FFiles = test::ScratchFolder("files");
  }
  void TearDown() override {
    if (FMain) {
      // Nothing is left to ask about.
      for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
      FMain->close();
      FMain.reset();
    }
  }

  TfrmMain& Start(const QStringList& arguments = {}) {
    TMainWindowSetup setup;
    setup.Arguments = arguments;
    setup.IdeFolder = FIde.string() + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = FOtherFileDialogs ? FOtherFileDialogs : &FileDialogs;
    setup.Opener = &Opener;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->FCurrentFolder = Path("");
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }
  bool CloseMain() {
    bool closed = FMain->close();
    if (closed) FMain.reset();
    return closed;
  }
  QString Path(const std::string& name) const { return QString::fromStdString((FFiles / name).string()); }
  // A unit file "module <base>" with one more line.
  QString Unit(const std::string& name) {
    std::string base = fs::path(name).stem().string();
    std::ofstream(FFiles / name, std::ios::binary) << "module " << base << "\r\n' text of " << name << "\r\nend.";
    return Path(name);
  }
  TfrmEditor* Page(const QString& name) const { return FMain->FindEditorByFileName(name); }
  TfrmEditor* Open(const QString& name) {
    EXPECT_EQ(FMain->OpenFile(name), 0) << name.toStdString();
    return Page(name);
  }
  static void Type(TfrmEditor* page, const char* text) {
    page->SrcEditor->SetCaretXY({1, 1});
    page->SrcEditor->SetSelText(text);
  }
  void Trigger(const char* action) {
    QAction* a = FMain->Action(action);
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
    QApplication::processEvents();
  }
  QStringList Registered() const {
    QStringList names;
    for (const auto& e : FMain->FOpenEditors) names.append(e.Name);
    return names;
  }
  int Prompts() const {
    int n = 0;
    for (const TShownDialog& d : Dialogs.Shown()) n += d.Kind == "Ask" && d.Instruction == "Save File";
    return n;
  }
  QStringList RecentItems() const {
    QStringList texts;
    for (QAction* a : FMain->RecentFilesMenu->actions()) texts.append(a->text());
    return texts;
  }

  fs::path FIde, FConfig, FFiles;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  IFileDialogs* FOtherFileDialogs = nullptr;  // in place of FileDialogs when set
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

TEST_F(EditorPagesTest, CloseAllWithYesToAllNoToAllAndCancel) {
  TfrmMain& main = Start();
  QStringList names = {Unit("a.qbas"), Unit("b.qbas"), Unit("c.qbas")};
  auto openModified = [&] {
    for (const QString& n : names) Type(Open(n), "X");
  };
  openModified();
  std::string before = ReadFile(FFiles / "a.qbas");

  // Cancel at the first prompt leaves every page open with its text.
  Dialogs.Answer(idCancel);
  Trigger("actFileCloseAll");
  EXPECT_EQ(Prompts(), 1);
  ASSERT_EQ(Registered(), names);
  for (const QString& n : names) {
    EXPECT_TRUE(Page(n)->IsModified());
    EXPECT_EQ(Page(n)->SrcEditor->Lines().Get(0).substr(0, 8), "Xmodule ");
  }
  const TShownDialog& prompt = Dialogs.Shown().back();
  EXPECT_EQ(prompt.Title, "Save File");
  EXPECT_EQ(prompt.Content, "Do you want to save changes to file \"a.qbas\"?");
  EXPECT_EQ(prompt.CustomButtons, (QStringList{"Yes to All", "No to All"}));
  // Enter saves this one file, not all of them.
  EXPECT_EQ(prompt.DefaultButton, idYes);
  EXPECT_EQ(ReadFile(FFiles / "a.qbas"), before);

  // "Yes to All" at the first prompt saves all three without more questions.
  Dialogs.Answer(idYesToAll);
  Trigger("actFileCloseAll");
  EXPECT_EQ(Prompts(), 2);
  EXPECT_TRUE(Registered().isEmpty());
  EXPECT_EQ(main.EditorContainer->count(), 0);
  for (const char* n : {"a.qbas", "b.qbas", "c.qbas"})
    EXPECT_EQ(ReadFile(FFiles / n).substr(0, 8), "Xmodule ") << n;

  // "No to All" discards the rest; a later single Close asks again.
  for (const char* n : {"a.qbas", "b.qbas", "c.qbas"}) Unit(n);
  openModified();
  Dialogs.Answer(idNoToAll);
  Trigger("actFileCloseAll");
  EXPECT_EQ(Prompts(), 3);
  EXPECT_TRUE(Registered().isEmpty());
  for (const char* n : {"a.qbas", "b.qbas", "c.qbas"})
    EXPECT_EQ(ReadFile(FFiles / n).substr(0, 7), "module ") << n;
  Type(Open(names[0]), "Y");
  Dialogs.Answer(idNo);
  Trigger("actFileClose");
  EXPECT_EQ(Prompts(), 4);
  EXPECT_TRUE(Registered().isEmpty());
  EXPECT_EQ(Dialogs.PendingAnswers(), 0u);
}

TEST_F(EditorPagesTest, NextPreviousFilesItemAndTheExplorerDock) {
  TfrmMain& main = Start();
  QString a = Unit("a.qbas"), b = Unit("b.qbas"), c = Unit("c.qbas");
  for (const QString& n : {a, b, c}) Open(n);
  EXPECT_EQ(main.GetActiveEditor(), Page(c));
  // Each page shows its own explorer tree in the dock.
  EXPECT_EQ(main.CurrentExplorer(), Page(c)->tvCodeExplorer);
  Trigger("actNextEditor");
  EXPECT_EQ(main.GetActiveEditor(), Page(a));
  EXPECT_EQ(main.CurrentExplorer(), Page(a)->tvCodeExplorer);
  Trigger("actPreviousEditor");
  EXPECT_EQ(main.GetActiveEditor(), Page(c));
  Trigger("actPreviousEditor");
  EXPECT_EQ(main.GetActiveEditor(), Page(b));
  QList<QAction*> items = main.Files1->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_TRUE(items[1]->isChecked());
  EXPECT_FALSE(items[2]->isChecked());

  // A picture of the window with three pages.
  main.grab().save(QString(QB_BINARY_DIR) + "/ide_shell_grabs/editor_pages.png");

  // The second page closes: the third's "Files" item still finds it.
  Trigger("actFileClose");
  EXPECT_EQ(Registered(), (QStringList{a, c}));
  EXPECT_EQ(main.FWindowMenuFiles, (QStringList{a, c}));
  EXPECT_EQ(main.FilesWindow()->Files(), (QStringList{a, c}));
  main.ActivateEditor(a, true);
  items = main.Files1->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[1]->text(), c);
  items[1]->trigger();
  EXPECT_EQ(main.GetActiveEditor(), Page(c));
  EXPECT_TRUE(items[1]->isChecked());
  EXPECT_FALSE(items[0]->isChecked());

  // The tabs' pop-up menu is the page menu; Close All Other keeps the
  // active page.
  EXPECT_EQ(main.EditorContainer->PopupMenu, main.pmDockingManager);
  EXPECT_EQ(main.pmDockingManager->actions().at(3)->text(), "Files");
  Open(b);
  main.ActivateEditor(c, true);
  Trigger("actCloseAllButOne");
  EXPECT_EQ(Registered(), QStringList{c});
  EXPECT_EQ(main.Files1->actions().size(), 1);

  // Without pages the dock shows the empty tree.
  Trigger("actFileCloseAll");
  EXPECT_EQ(main.CurrentExplorer()->objectName(), "VirtualStringTree1");
  EXPECT_FALSE(main.Action("actFileClose")->isEnabled());
}

TEST_F(EditorPagesTest, NewPageAndSaveAsRenameEveryList) {
  TfrmMain& main = Start();
  Trigger("actFileNew");
  TfrmEditor* page = main.GetActiveEditor();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ShortName, "NewUnit_0.qbas");
  EXPECT_EQ(page->SrcEditor->Lines().Get(0), "module ");
  EXPECT_TRUE(page->IsModified());
  // Its first save goes through Save As; "1 a.qbas" becomes "_1_a.qbas".
  FileDialogs.Answer({Path("1 a.qbas")}, 1);
  Trigger("actFileSave");
  ASSERT_EQ(FileDialogs.Calls().size(), 1u);
  EXPECT_EQ(FileDialogs.Calls()[0].FileName, "NewUnit_0.qbas");
  EXPECT_EQ(FileDialogs.Calls()[0].FilterIndex, 1);
  QString saved = Path("_1_a.qbas");
  EXPECT_EQ(ReadFile(FFiles / "_1_a.qbas"), "module _1_a\r\nimplements\r\nend.");
  EXPECT_FALSE(page->IsModified());
  EXPECT_FALSE(fs::exists(FFiles / "NewUnit_0.qbas"));
  // Every list knows the new name.
  EXPECT_EQ(Registered(), QStringList{saved});
  EXPECT_EQ(main.FOpenFileLines.first().first, saved);
  EXPECT_EQ(main.FWindowMenuFiles, QStringList{saved});
  EXPECT_EQ(main.Files1->actions().first()->text(), saved);
  EXPECT_EQ(main.FilesWindow()->Files(), QStringList{saved});
  EXPECT_EQ(main.EditorContainer->tabText(0), "_1_a.qbas");
  EXPECT_EQ(main.FindEditorByFileName(saved), page);
  // A second Save writes the same file without a dialog.
  Type(page, "' more\r\n");
  Trigger("actFileSave");
  EXPECT_EQ(FileDialogs.Calls().size(), 1u);
  EXPECT_EQ(ReadFile(FFiles / "_1_a.qbas").substr(0, 8), "' more\r\n");

  // Save As with "All Files" keeps the typed extension; an existing page's
  // module line follows its new base.
  TfrmEditor* unit = Open(Unit("old.qbas"));
  FileDialogs.Answer({Path("notes.txt")}, 3);
  Trigger("actFileSaveAs");
  EXPECT_EQ(QString::fromStdString(unit->FileName), Path("notes.txt"));
  EXPECT_EQ(ReadFile(FFiles / "notes.txt").substr(0, 14), "module notes\r\n");
  EXPECT_EQ(ReadFile(FFiles / "old.qbas").substr(0, 12), "module old\r\n");
}

TEST_F(EditorPagesTest, CancelledSaveAsAndFailedSavesKeepThePage) {
  TfrmMain& main = Start();
  // Yes, then Cancel in the Save As of a never-saved page: the page stays.
  Trigger("actFileNew");
  TfrmEditor* fresh = main.GetActiveEditor();
  Type(fresh, "' keep me\r\n");
  Dialogs.Answer(idYes);
  FileDialogs.Cancel();
  Trigger("actFileClose");
  ASSERT_EQ(main.FOpenEditors.size(), 1);
  EXPECT_EQ(main.GetActiveEditor(), fresh);
  EXPECT_EQ(fresh->SrcEditor->Lines().Get(0), "' keep me");
  EXPECT_TRUE(fresh->IsModified());
  // The same in Close All.
  Dialogs.Answer(idYes);
  FileDialogs.Cancel();
  Trigger("actFileCloseAll");
  EXPECT_EQ(main.FOpenEditors.size(), 1);

  // Save As into a folder nobody may write: the error shows, the page keeps
  // its name, text and modified mark, its file stays as it was.
  QString name = Unit("kept.qbas");
  std::string before = ReadFile(FFiles / "kept.qbas");
  TfrmEditor* page = Open(name);
  Type(page, "Z");
  size_t shown = Dialogs.Shown().size();
  FileDialogs.Answer({"/proc/1 a.qbas"}, 1);
  Trigger("actFileSaveAs");
  ASSERT_EQ(Dialogs.Shown().size(), shown + 1);
  EXPECT_EQ(Dialogs.Shown().back().Kind, "ShowError");
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Cannot save file");
  EXPECT_TRUE(Dialogs.Shown().back().Content.contains("/proc/_1_a.qbas"));
  EXPECT_EQ(QString::fromStdString(page->FileName), name);
  EXPECT_TRUE(Registered().contains(name));
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(page->SrcEditor->Lines().Get(0), "Zmodule kept");
  EXPECT_EQ(ReadFile(FFiles / "kept.qbas"), before);
  // Leaving the IDE asks as well; Cancel keeps it running with both pages.
  Dialogs.Answer(idCancel);
  EXPECT_FALSE(main.close());
  EXPECT_EQ(main.FOpenEditors.size(), 2);
  // Save All stops at the never-saved page whose Save As is cancelled.
  FileDialogs.Cancel();
  Trigger("actSaveAll");
  EXPECT_TRUE(page->IsModified());
  // Yes in the close prompt with a save that fails keeps the page too.
  Dialogs.Answer(idYes);
  FileDialogs.Answer({"/proc/x.qbas"}, 1);
  fresh->SrcEditor->SetModified(false);
  main.ActivateEditor(name, true);
  page->NewFileFlag = 1;  // its save goes through Save As
  Trigger("actFileClose");
  EXPECT_EQ(main.FindEditorByFileName(name), page);
  EXPECT_TRUE(page->IsModified());

  // Saving counts the new-file number down, yet the next new page does not
  // take the name of the unsaved one.
  page->NewFileFlag = 0;
  EXPECT_EQ(main.SaveEditor(page), 0);
  EXPECT_EQ(main.FNewFileNumber, 0);
  Trigger("actFileNew");
  EXPECT_EQ(main.GetActiveEditor()->ShortName, "NewUnit_1.qbas");
  EXPECT_EQ(main.FOpenEditors.size(), 3);
}

TEST_F(EditorPagesTest, AFileThatCannotBeReadOpensNoPage) {
  TfrmMain& main = Start();
  fs::create_directory(FFiles / "folder.qbas");
  QStringList unreadable = {Path("folder.qbas")};
  if (::geteuid() != 0) {
    Unit("locked.qbas");
    fs::permissions(FFiles / "locked.qbas", fs::perms::none);
    unreadable.append(Path("locked.qbas"));
  }
  for (const QString& name : unreadable) {
    size_t shown = Dialogs.Shown().size();
    EXPECT_EQ(main.OpenFile(name), 1) << name.toStdString();
    EXPECT_TRUE(main.FOpenEditors.isEmpty());
    EXPECT_EQ(main.EditorContainer->count(), 0);
    ASSERT_EQ(Dialogs.Shown().size(), shown + 1);
    EXPECT_EQ(Dialogs.Shown().back().Kind, "ShowError");
  }
  EXPECT_TRUE(main.MRUFiles.Items().empty());
}

// A file that is no text (NUL bytes among tabs and line ends a save would
// change) opens read-only with a notice; neither typing, Save nor Save As
// onto its own name writes the page's text over it.
TEST_F(EditorPagesTest, AFileThatIsNoTextOpensReadOnlyAndIsNeverSavedOverIt) {
  Start();
  const std::string bytes("ELF\0\x01\tmodule\0\0x\nend.\0\r", 22);
  std::ofstream(FFiles / "data.qbas", std::ios::binary) << bytes;
  const QString name = Path("data.qbas");
  TfrmEditor* page = Open(name);
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(Dialogs.Shown().empty());
  EXPECT_EQ(Dialogs.Shown().back().Kind, "ShowInfo");
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "File opened read-only");
  EXPECT_TRUE(Dialogs.Shown().back().Content.contains(name));
  EXPECT_TRUE(page->SrcEditor->GetReadOnly());
  // The status bar says so.
  EXPECT_EQ(FMain->StatusPanel(3)->text(), "Read only");
  page->SrcEditor->SetCaretXY({1, 1});
  page->SrcEditor->CommandProcessor(editor::ecChar, 'Z', nullptr);
  EXPECT_FALSE(page->IsModified());
  EXPECT_FALSE(FMain->Action("actFileSave")->isEnabled());
  // A save of the page as the build's or Save All's would be.
  size_t shown = Dialogs.Shown().size();
  EXPECT_EQ(FMain->SaveEditor(page), 1);
  ASSERT_EQ(Dialogs.Shown().size(), shown + 1);
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Cannot save file");
  FileDialogs.Answer({name}, 1);
  Trigger("actFileSaveAs");
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Cannot save file");
  EXPECT_EQ(ReadFile(FFiles / "data.qbas"), bytes);
  // A text file of the same page kind stays writable.
  TfrmEditor* text = Open(Unit("text.qbas"));
  EXPECT_FALSE(text->SrcEditor->GetReadOnly());
  EXPECT_EQ(FMain->StatusPanel(3)->text(), "");
}

// The open dialog itself, shown without waiting on it: it must list the
// file asked for, which is then chosen as a user chooses it.
class TListingFileDialogs : public IFileDialogs {
 public:
  QString Pick;  // as the dialog lists it
  QStringList Listed;
  TFileDialogResult OpenFiles(const QString& filter, int filterIndex, const QString& initialFolder) override {
    TFileDialog dialog(nullptr, TFileDialog::TMode::Open, filter, filterIndex, initialFolder);
    dialog.show();
    Listed = dialog.ShownNames();
    if (!dialog.SelectName(Pick)) return {};
    dialog.TryAccept();
    return dialog.Result();
  }
  TFileDialogResult SaveFile(const QString&, const QString&, int, const QString&) override {
    throw std::logic_error("no save dialog is expected");
  }
};

// A ".." typed in the dialog's folder box or name box is resolved: the folder
// shown is its parent, Up goes one further, and the name handed back holds
// no "..".
TEST_F(EditorPagesTest, TheFileDialogResolvesDotsTyped) {
  namespace fs = std::filesystem;
  fs::create_directories(FFiles / "a" / "b");
  { std::ofstream(FFiles / "a" / "top.qbas") << "module top\r\nend.\r\n"; }
  const QString a = QPath((FFiles / "a").string()), b = QPath((FFiles / "a" / "b").string());
  TFileDialog dialog(nullptr, TFileDialog::TMode::Open, "All Files (*.*)|*.*", 1, b);
  ASSERT_EQ(dialog.Folder(), b);
  dialog.FolderEdit->setText("..");
  QTest::keyClick(dialog.FolderEdit, Qt::Key_Return);
  EXPECT_EQ(dialog.Folder(), a);
  dialog.UpButton->click();
  EXPECT_EQ(dialog.Folder(), QPath(FFiles.string()));
  ASSERT_TRUE(dialog.SetFolder(b));
  dialog.NameEdit->setText("../top.qbas");
  dialog.TryAccept();
  ASSERT_TRUE(dialog.Result().Accepted) << dialog.Notice->text().toStdString();
  EXPECT_EQ(dialog.Result().FileNames, QStringList{a + "/top.qbas"});
}

// File names are the file system's bytes: a name written in another code
// page (no UTF-8), one in UTF-8, one of 251 bytes and one that holds a "\"
// (with "back/slash.qbas" beside it) open from the command line, from a
// second start and through File > Open (whose dialog lists them), and Ctrl+S
// writes the page back under the same bytes, next to no other file.
TEST_F(EditorPagesTest, NamesThatAreNotUtf8OpenAndSaveUnderTheirOwnBytes) {
  const std::string names[] = {"caf\xE9.qbas", "name\xFF\xFE.qbas", "\xC3\xA4\xC3\xB6\xC3\xBC.qbas",
                               std::string(246, 'n') + ".qbas", "back\\slash.qbas"};
  enum TWay { CommandLine, HandOver, OpenDialog };
  for (const std::string& name : names)
    for (TWay way : {CommandLine, HandOver, OpenDialog}) {
      SCOPED_TRACE(testing::Message() << "name of " << name.size() << " bytes " << name.substr(0, 8) << ", way "
                                      << way);
      fs::remove_all(FFiles);
      fs::create_directories(FFiles);
      const std::string bytes = (FFiles / name).string();
      std::ofstream(bytes, std::ios::binary) << "module x\r\nend.";
      std::ofstream(FFiles / "other.qbas", std::ios::binary) << "module other\r\nend.";
      // The file a "\" would be taken for if it divided the name.
      const bool backslash = name.find('\\') != std::string::npos;
      if (backslash) {
        fs::create_directories(FFiles / "back");
        std::ofstream(FFiles / "back" / "slash.qbas", std::ios::binary) << "module decoy\r\nend.";
      }
      const QString shown = platform::FileNameToQString(bytes);
      TListingFileDialogs listing;
      listing.Pick = platform::FileNameToQString(name);
      FOtherFileDialogs = way == OpenDialog ? &listing : nullptr;
      if (way == CommandLine) {
        Start({shown});
      } else {
        Start();
        if (way == HandOver) {
          FMain->WMCopyData(platform::EncodeArgumentList({shown}));
        } else {
          Trigger("actFileOpen");
          // The main window is active again once the dialog is gone.
          FMain->activateWindow();
          EXPECT_TRUE(QTest::qWaitForWindowActive(FMain.get()));
          EXPECT_TRUE(listing.Listed.contains(listing.Pick));
          EXPECT_TRUE(listing.Listed.contains("other.qbas"));
        }
      }
      TfrmEditor* page = FMain->GetActiveEditor();
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->FileName, bytes);
      EXPECT_EQ(page->ShortName, name);
      EXPECT_EQ(page->SrcEditor->Lines().Get(0), "module x");
      EXPECT_EQ(FMain->MRUFiles.Items().front(), bytes);
      // The tab shows the name (its other bytes as stand-ins).
      const int tab = FMain->EditorContainer->indexOf(page);
      EXPECT_EQ(FMain->EditorContainer->tabText(tab), platform::FileNameToQString(name));
      EXPECT_EQ(FMain->EditorContainer->tabToolTip(tab), shown);
      // However long the name, its tab leaves room for others: it shows the
      // name's start and end.
      const QTabBar* tabs = FMain->EditorContainer->tabBar();
      if (name.size() > 200) {
        FMain->resize(3000, 800);
        QApplication::processEvents();
        EXPECT_LT(tabs->tabRect(tab).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(tab)) / 3);
        EXPECT_LT(tabs->tabRect(tab).width(), tabs->width() / 2);
      }
      page->SrcEditor->setFocus();
      page->SrcEditor->SetCaretXY({1, 1});
      QTest::keyClicks(page->SrcEditor, "' more");
      QTest::keyClick(page->SrcEditor, Qt::Key_Return);
      ASSERT_TRUE(page->IsModified());
      QTest::keyClick(page->SrcEditor, Qt::Key_S, Qt::ControlModifier);
      EXPECT_FALSE(page->IsModified());
      EXPECT_EQ(ReadFile(bytes).substr(0, 8), "' more\r\n");
      std::vector<std::string> files;
      for (const auto& e : fs::directory_iterator(FFiles)) files.push_back(e.path().filename().string());
      std::vector<std::string> expected = {name, "other.qbas"};
      if (backslash) expected.push_back("back");
      std::sort(files.begin(), files.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(files, expected);
      if (backslash) {
        EXPECT_EQ(ReadFile(FFiles / "back" / "slash.qbas"), "module decoy\r\nend.");
      }
      // Closed, the page keeps its caret beside the file under the same
      // bytes, and has it again when opened once more.
      page->SrcEditor->SetCaretXY({2, 3});
      Trigger("actFileClose");
      EXPECT_TRUE(fs::exists(bytes + ".ini"));
      page = Open(shown);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->SrcEditor->GetCaretXY().Line, 3);
      TearDown();
      FOtherFileDialogs = nullptr;
    }
}

// What a command line names that opens nothing is said, in one box, each
// name with its reason, in order: a missing project, a folder, a name with
// a part of 300 bytes, a name over 4,096 bytes of a file that is there and
// "back\slash.qbas" when only "back/slash.qbas" is; the files among them
// open (a FIFO's page says why itself).
TEST_F(EditorPagesTest, NamesOnTheCommandLineThatOpenNothingAreSaidWithTheirReason) {
  const QString unit = Unit("one.qbas");
  fs::create_directories(FFiles / "back");
  Unit("back/slash.qbas");
  const std::string deep = test::MakeOverLongFile(FFiles, "x.qbas", "module x");
  ASSERT_FALSE(deep.empty());
  const QString longPart = Path(std::string(300, 'n') + ".qbas");
  const QString over = QPath(deep);
  Start({Path("missing.qbpav"), Path("back"), unit, longPart, over, Path("back\\slash.qbas"), Path("back/slash.qbas")});
  EXPECT_EQ(Registered(), (QStringList{unit, Path("back/slash.qbas")}));
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  const TShownDialog& box = Dialogs.Shown().front();
  EXPECT_EQ(box.Kind, "ShowError");
  EXPECT_EQ(box.Instruction, "Some files were not opened");
  const QStringList lines = box.Content.split("\r\n");
  ASSERT_EQ(lines.size(), 5) << box.Content.toStdString();
  EXPECT_EQ(lines[0], "File '" + Path("missing.qbpav") + "' does not exist.");
  EXPECT_EQ(lines[1], "File '" + Path("back") + "' is not a regular file (folder).");
  // Names far wider than the box show their start and end.
  EXPECT_EQ(lines[2], "File '" + longPart.left(59) + "..." + longPart.right(39) +
                          "' cannot be read: File name too long.");
  EXPECT_EQ(lines[3], "File '" + over.left(59) + "..." + over.right(39) + "' cannot be read: File name too long.");
  EXPECT_EQ(lines[4], "File '" + Path("back\\slash.qbas") + "' does not exist.");
  EXPECT_LT(box.Content.size(), 700);
  test::RemoveOverLongFile(FFiles);
  // One name, one sentence.
  TearDown();
  Dialogs.Clear();
  Start({Path("gone.qbas")});
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown().front().Instruction, "A file was not opened");
  EXPECT_EQ(Dialogs.Shown().front().Content, "File '" + Path("gone.qbas") + "' does not exist.");
}

// The installation is only read: the caret of a device description or a
// definition unit of its data folder, opened in the editor, is kept in the
// user's cache and comes back from there; nothing is written beside it.
TEST_F(EditorPagesTest, TheStateOfAPageOfTheInstallationIsKeptInTheCache) {
  const std::string cache = test::ScratchFolder("cache").string();
  struct TCacheHome {
    const std::string Before = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    explicit TCacheHome(const std::string& folder) { ::setenv("XDG_CACHE_HOME", folder.c_str(), 1); }
    ~TCacheHome() { ::setenv("XDG_CACHE_HOME", Before.c_str(), 1); }
  } home(cache);
  // The built compiler folder is the installation's data folder here.
  struct TIdeFolder {
    const std::string Before = platform::IdeFolder();
    TIdeFolder() { platform::SetIdeFolder(QB_COMPILER_DIR); }
    ~TIdeFolder() { platform::SetIdeFolder(Before); }
  } ide;
  const std::string defs = platform::IdeFolder() + "Defs/";
  for (const char* name : {"ATmega328P.qlk", "ATmega328P.qbas"}) {
    SCOPED_TRACE(name);
    const std::string file = defs + name;
    ASSERT_TRUE(fs::exists(file));
    fs::remove(file + ".ini");  // as an older IDE may have left it
    Start();
    TfrmEditor* page = Open(QPath(file));
    ASSERT_NE(page, nullptr);
    page->SrcEditor->SetCaretXY({3, 5});
    Trigger("actFileClose");
    EXPECT_EQ(Page(QPath(file)), nullptr);
    EXPECT_FALSE(fs::exists(file + ".ini"));
    const std::string kept = platform::InstallationFileCacheName(file, "EditorState", ".ini");
    EXPECT_EQ(kept.rfind(cache + "/quorIDE/EditorState/", 0), 0u) << kept;
    EXPECT_TRUE(fs::exists(kept));
    page = Open(QPath(file));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SrcEditor->GetCaretXY().Line, 5);
    EXPECT_EQ(page->SrcEditor->GetCaretXY().Char, 3);
    TearDown();
    EXPECT_FALSE(fs::exists(file + ".ini"));
  }
}

TEST_F(EditorPagesTest, RecentFilesOrderStorageAndMissingFiles) {
  TfrmMain& main = Start();
  QStringList names;
  for (int i = 0; i < 11; ++i) names.append(Unit("f" + std::to_string(i) + ".qbas"));
  for (const QString& n : names) Open(n);
  auto top = [&] { return QString::fromStdString(main.MRUFiles.Items().front()); };
  ASSERT_EQ(main.MRUFiles.Items().size(), 10u);
  EXPECT_EQ(top(), names[10]);
  EXPECT_EQ(main.MRUFiles.IndexOf(names[0].toStdString()), -1);
  // A file that already has a page keeps its place.
  Open(names[5]);
  EXPECT_EQ(main.MRUFiles.IndexOf(names[5].toStdString()), 5);
  EXPECT_EQ(main.GetActiveEditor(), Page(names[5]));
  // Opened into a new page it moves to the top.
  main.CloseEditor(Page(names[5]), true);
  Open(names[5]);
  EXPECT_EQ(top(), names[5]);
  QStringList menu = RecentItems();
  ASSERT_EQ(menu.size(), 10);
  EXPECT_EQ(menu[0], "&0. " + names[5]);
  EXPECT_EQ(menu[1], "&1. " + names[10]);
  QStringList dropDown;
  for (QAction* a : main.pmRecentFiles->actions()) dropDown.append(a->text());
  EXPECT_EQ(dropDown, menu);

  // After a restart the menu shows the same list in the same order.
  for (const auto& e : main.FOpenEditors) e.Page->SrcEditor->SetModified(false);
  ASSERT_TRUE(CloseMain());
  TfrmMain& again = Start();
  EXPECT_EQ(RecentItems(), menu);
  // A missing file's item does nothing; another opens its file.
  fs::remove(FFiles / "f10.qbas");
  size_t shown = Dialogs.Shown().size();
  again.RecentFilesMenu->actions()[1]->trigger();
  EXPECT_TRUE(again.FOpenEditors.isEmpty());
  EXPECT_EQ(Dialogs.Shown().size(), shown);
  again.RecentFilesMenu->actions()[2]->trigger();
  EXPECT_EQ(Registered(), QStringList{names[9]});

  // Recent projects whose file is gone get no item, and no number.
  QStringList projects;
  for (const char* n : {"one.qbpav", "two.qbavgroup", "gone.qbpav"}) {
    std::ofstream(FFiles / n) << "x";
    again.MRUProjects.Add(Path(n).toStdString());
  }
  fs::remove(FFiles / "gone.qbpav");
  again.MRUProjectsChange();
  QStringList items;
  for (QAction* a : again.RecentProjectsMenu->actions()) items.append(a->text());
  EXPECT_EQ(items, (QStringList{"&0. " + Path("two.qbavgroup"), "&1. " + Path("one.qbpav")}));
  ASSERT_EQ(again.FRecentProjects.size(), 2u);
  EXPECT_EQ(again.FRecentProjects[0].DisplayName, "two.qbavgroup");
  QStringList opened;
  again.OnOpenProject = [&](const QString& n) { opened.append("project " + n); return 0; };
  again.OnOpenProjectGroup = [&](const QString& n) { opened.append("group " + n); return 0; };
  for (QAction* a : again.pmRecentProjects->actions()) a->trigger();
  EXPECT_EQ(opened, (QStringList{"group " + Path("two.qbavgroup"), "project " + Path("one.qbpav")}));
}

TEST_F(EditorPagesTest, DroppedFilesAndTheSecondInstanceOpenEachFileOnce) {
  TfrmMain& main = Start();
  QString a = Unit("a.qbas"), b = Unit("b.qbas");
  fs::create_directory(FFiles / "folder");
  auto drop = [&](const QStringList& names) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& n : names) urls.append(QUrl::fromLocalFile(n));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(600, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(600, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &event);
  };
  // A folder first: nothing opens.
  drop({Path("folder"), a});
  EXPECT_TRUE(main.FOpenEditors.isEmpty());
  drop({a, b, a});
  EXPECT_EQ(Registered(), (QStringList{a, b}));
  EXPECT_FALSE(main.FDroppingFiles);
  // A dropped project goes to the project opening, which sees the drop.
  std::ofstream(FFiles / "p.qbpav") << "[PROJECT]\r\n";
  bool whileDropping = false;
  main.OnOpenProject = [&](const QString& name) {
    whileDropping = main.FDroppingFiles && name == Path("p.qbpav");
    return 0;
  };
  drop({Path("p.qbpav")});
  EXPECT_TRUE(whileDropping);
  EXPECT_EQ(main.FOpenEditors.size(), 2);

  // The command line of a second instance and the open dialog meet at one
  // page.
  QString c = Unit("c.qbas");
  main.WMCopyData(platform::EncodeArgumentList({c}));
  FileDialogs.Answer({c});
  Trigger("actFileOpen");
  EXPECT_EQ(Registered(), (QStringList{a, b, c}));
  EXPECT_EQ(main.GetActiveEditor(), Page(c));
  EXPECT_EQ(FileDialogs.Calls().back().Filter.split('|').size(), 8);
}

// ---- what a new user met ---------------------------------------------------------

// "line 01 ab" ... up to count, one per line.
std::string TwelveWideLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " ab\r\n";
  return text;
}

// The status bar follows the active page: caret line and column, insert
// mode, the modified state and the file name, as they change.
TEST_F(EditorPagesTest, TheStatusBarFollowsTheCaretTheModeAndTheChanges) {
  TfrmMain& main = Start();
  std::ofstream(FFiles / "long.qbas", std::ios::binary) << TwelveWideLines(20);
  const QString a = Path("long.qbas"), b = Unit("b.qbas");
  TfrmEditor* page = Open(a);
  ASSERT_NE(page, nullptr);
  auto panels = [&main] {
    return QStringList{main.StatusPanel(1)->text(), main.StatusPanel(2)->text(), main.StatusPanel(3)->text(),
                       main.StatusPanel(5)->text()};
  };
  EXPECT_EQ(panels(), (QStringList{"1: 1", "Insert", "", a}));
  page->SrcEditor->setFocus();
  for (int i = 1; i < 12; ++i) QTest::keyClick(page->SrcEditor, Qt::Key_Down);
  for (int i = 1; i < 5; ++i) QTest::keyClick(page->SrcEditor, Qt::Key_Right);
  EXPECT_EQ(panels(), (QStringList{"12: 5", "Insert", "", a}));
  QTest::keyClicks(page->SrcEditor, "x");
  EXPECT_EQ(panels(), (QStringList{"12: 6", "Insert", "Modified", a}));
  QTest::keyClick(page->SrcEditor, Qt::Key_Insert);
  EXPECT_EQ(panels(), (QStringList{"12: 6", "Overwrite", "Modified", a}));
  // Another page in front, then none.
  Open(b);
  EXPECT_EQ(panels(), (QStringList{"1: 1", "Insert", "", b}));
  page->SrcEditor->SetModified(false);
  Trigger("actFileCloseAll");
  EXPECT_EQ(panels(), (QStringList{"", "", "", ""}));
}

// The colour scheme of the Options ("quorDream" unless chosen otherwise)
// colours the pages; a page of a file type without highlighter keeps none.
TEST_F(EditorPagesTest, PagesTakeTheColoursOfTheScheme) {
  std::ofstream(FIde / "quorDream.col", std::ios::binary)
      << "[Reserved Word]\r\nForeground=8388608\r\nStyle=1\r\n[Comment]\r\nForeground=32768\r\nStyle=2\r\n"
         "[ActiveLineColor]\r\nValue=13172735\r\n";
  Start();
  ASSERT_TRUE(fs::exists(FConfig / "quorDream.col"));
  TfrmEditor* page = Open(Unit("c.qbas"));
  ASSERT_NE(page, nullptr);
  platform::TSynCustomHighlighter* h = page->SrcEditor->Highlighter();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->AttributeByName("Reserved Word")->Foreground(), 8388608u);
  EXPECT_EQ(h->AttributeByName("Comment")->Foreground(), 32768u);
  EXPECT_EQ(h->AttributeByName("Comment")->Style(), platform::fsItalic);
  EXPECT_EQ(page->SrcEditor->ActiveLine.Background, 13172735u);
  // What is painted: the keyword "module" in the scheme's navy.
  page->SrcEditor->SetCaretXY({1, 3});
  QImage shot = page->SrcEditor->viewport()->grab().toImage();
  bool navy = false;
  for (int y = 0; y < page->SrcEditor->LineHeight() && !navy; ++y)
    for (int x = page->SrcEditor->GutterExtent(); x < shot.width() && !navy; ++x) {
      const QColor c = shot.pixelColor(x, y);
      navy = c.red() < 40 && c.green() < 40 && c.blue() >= 0x60 && c.blue() <= 0xA0;
    }
  EXPECT_TRUE(navy);
}

// The dark scheme chosen in Options: on the caret line the identifiers keep
// the scheme's light colour (no navy on dark grey), the gutter takes the
// scheme's colours as OK is pressed, and the colour boxes show whole values.
TEST_F(EditorPagesTest, TheDarkSchemeKeepsTheCaretLineReadableAndRepaintsTheGutter) {
  for (const char* scheme : {"quorDream.col", "Zazar.col"})
    fs::copy_file(fs::path(QB_SOURCE_DIR) / "ide/shell/defaults" / scheme, FIde / scheme);
  Start();
  TfrmEditor* page = Open(Unit("d.qbas"));
  ASSERT_NE(page, nullptr);
  editor::TSynEdit& ed = *page->SrcEditor;
  ed.SetCaretXY({9, 1});  // in "d" of "module d"
  FMain->ExecOptionsDialog = [](TfrmOptions& options) {
    options.show();
    QComboBox* schemes = options.ColorPage()->SchemeList();
    const int zazar = schemes->findText("Zazar");
    EXPECT_GE(zazar, 0);
    schemes->setCurrentIndex(zazar);
    emit schemes->activated(zazar);
    QApplication::processEvents();
    // The active line's colour box shows its whole value.
    auto* active = options.findChild<QComboBox*>("JvColorComboBox1");
    EXPECT_EQ(active->currentText(), "#282828");
    // Also at the least size a layout may give it.
    for (const QSize size : {active->size(), active->minimumSizeHint()}) {
      QStyleOptionComboBox box;
      box.initFrom(active);
      box.rect = QRect(QPoint(), size);
      const QRect text = active->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, active);
      EXPECT_GE(text.width(), active->fontMetrics().horizontalAdvance("#282828") + active->iconSize().width() + 4);
    }
    QTest::mouseClick(options.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    return options.result();
  };
  Trigger("actShowOptions");
  EXPECT_EQ(ed.ActiveLine.Background, 2631720u);
  // What is painted, without a click on the page.
  const QImage shot = ed.viewport()->grab().toImage();
  const int h = ed.LineHeight();
  bool light = false, navy = false;
  for (int y = 0; y < h; ++y)
    for (int x = ed.GutterExtent() + 2; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      light = light || (c.red() > 0xB0 && c.green() > 0xB0 && c.blue() > 0xB0);
      navy = navy || (c.red() < 40 && c.green() < 40 && c.blue() >= 0x60 && c.blue() <= 0xA0);
    }
  EXPECT_TRUE(light) << "the caret line's identifier in the scheme's colour";
  EXPECT_FALSE(navy);
  const QColor gutter = shot.pixelColor(1, h / 2);
  EXPECT_LT(gutter.lightness(), 0x50) << gutter.name().toStdString();
}

// Tools > Options > "Open options dialog": the font chosen there is taken by
// the open pages, by pages opened later and by the next start.
TEST_F(EditorPagesTest, TheEditorFontChosenInOptionsReachesEveryPageAndTheNextStart) {
  Start();
  TfrmEditor* page = Open(Unit("f.qbas"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->SrcEditor->EditorFont().pixelSize(), 21);
  const QString family = QFont(QStringLiteral("DejaVu Sans Mono")).family();
  FMain->frmOptions->ChooseEditorFont = [](QFont& font) {
    font = QFont(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(21);
    return true;
  };
  FMain->ExecOptionsDialog = [](TfrmOptions& options) {
    options.show();
    auto* button = options.findChild<QPushButton*>("AdvGlowButton12");
    EXPECT_TRUE(button && button->isEnabled());
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(options.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    return options.result();
  };
  Trigger("actShowOptions");
  EXPECT_EQ(page->SrcEditor->EditorFont().pixelSize(), 21);
  EXPECT_EQ(page->SrcEditor->EditorFont().family(), family);
  TfrmEditor* later = Open(Unit("g.qbas"));
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->SrcEditor->EditorFont().pixelSize(), 21);

  ASSERT_TRUE(CloseMain());
  Start();
  TfrmEditor* again = Open(Unit("h.qbas"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->SrcEditor->EditorFont().pixelSize(), 21);
  EXPECT_EQ(again->SrcEditor->EditorFont().family(), family);
}

// Typing is one step for Undo, as in the editor control of its own.
TEST_F(EditorPagesTest, UndoTakesBackATypedRunAtOnce) {
  Start();
  TfrmEditor* page = Open(Unit("u.qbas"));
  ASSERT_NE(page, nullptr);
  editor::TSynEdit* ed = page->SrcEditor;
  ed->setFocus();
  QTest::keyClick(ed, Qt::Key_End);
  QTest::keyClicks(ed, " abc");
  EXPECT_EQ(ed->Lines().Get(0), "module u abc");
  QTest::keyClick(ed, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ed->Lines().Get(0), "module u");
  EXPECT_FALSE(ed->Modified());
}

// A page opened or made new shows its text from line 1, column 1.
TEST_F(EditorPagesTest, NewAndLoadedPagesShowTheirTextFromTheStart) {
  TfrmMain& main = Start();
  std::ofstream(FFiles / "wide.qbas", std::ios::binary)
      << "' " << std::string(150, 'w') << " the first line\r\n" << TwelveWideLines(80) << "end of the file first";
  TfrmEditor* wide = Open(Path("wide.qbas"));
  ASSERT_NE(wide, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(wide->SrcEditor->LeftChar(), 1);
  EXPECT_EQ(wide->SrcEditor->TopLine(), 1);
  Trigger("actFileNew");
  TfrmEditor* fresh = main.GetActiveEditor();
  ASSERT_NE(fresh, wide);
  QApplication::processEvents();
  EXPECT_EQ(fresh->SrcEditor->LeftChar(), 1);
  EXPECT_EQ(fresh->SrcEditor->TopLine(), 1);
}

// A command's shortcut in the main window goes before the editor's own
// keystroke (Ctrl+N: Add New File, not a new line); other keys stay the
// editor's.
TEST_F(EditorPagesTest, MainWindowShortcutsGoBeforeTheEditorsKeys) {
  TfrmMain& main = Start();
  const QString a = Unit("a.qbas");
  TfrmEditor* page = Open(a);
  ASSERT_NE(page, nullptr);
  page->SrcEditor->setFocus();
  const int lines = page->SrcEditor->Lines().Count();
  QTest::keyClick(page->SrcEditor, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(page->SrcEditor->Lines().Count(), lines);
  ASSERT_EQ(Registered().size(), 2);
  EXPECT_EQ(QFileInfo(Registered()[1]).fileName(), "NewUnit_0.qbas");
  // A key no command claims: the editor's Ctrl+N again once Add New File
  // is off (a build runs).
  main.ActivateEditor(a, false);
  page->SrcEditor->setFocus();
  main.FBuilding = true;
  main.UpdatePageActions();
  QTest::keyClick(page->SrcEditor, Qt::Key_N, Qt::ControlModifier);
  main.FBuilding = false;
  EXPECT_EQ(page->SrcEditor->Lines().Count(), lines + 1);
  EXPECT_EQ(Registered().size(), 2);
}

TEST_F(EditorPagesTest, LinksGoThroughTheLauncher) {
  TfrmMain& main = Start();
  IEditorPageHost& host = main;
  host.Launch(TLaunchKind::WebAddress, "https://example.org/x");
  ASSERT_EQ(Opener.Calls.size(), 1u);
  EXPECT_EQ(Opener.Calls[0].Kind, TLaunchKind::WebAddress);
  EXPECT_EQ(Opener.Calls[0].Target, "https://example.org/x");
  // Other schemes and local programs never reach the opener as addresses.
  for (const char* target : {"file:///bin/sh", "javascript:alert(1)", "/bin/sh", "ftp://example.org/x"})
    host.Launch(TLaunchKind::WebAddress, target);
  host.Launch(TLaunchKind::LocalFile, "/bin/sh");
  EXPECT_EQ(Opener.Calls.size(), 1u);
  // A picture outside the project opens, after the user agreed, as a local file.
  fs::path shared = test::ScratchFolder("shared");
  std::ofstream(shared / "board.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
  Dialogs.Answer(idYes);
  host.Launch(TLaunchKind::LocalFile, (shared / "board.png").string());
  ASSERT_EQ(Opener.Calls.size(), 2u);
  EXPECT_EQ(Opener.Calls[1].Kind, TLaunchKind::LocalFile);
  // The page's jump history and context menu live in the main window.
  host.PushNavigationPoint("/w/a.qbas", 3, 14);
  ASSERT_EQ(main.NavigationBack().size(), 1u);
  EXPECT_EQ(main.NavigationBack()[0].Line, 14);
  ASSERT_NE(host.EditorPopupMenu(), nullptr);
  EXPECT_EQ(host.ChoiceDialog(), static_cast<IChoiceDialog*>(&Dialogs));
}

// Files changed outside the IDE, found by the main window's 250 ms timer:
// a new version of the active page's file is asked about once, a deleted
// file is reported once, an unchanged one says nothing; a save never writes
// over a version on disk the user was not asked about.
TEST_F(EditorPagesTest, FilesChangedOnDiskAreNoticedAndNeverSavedOverUnasked) {
  TfrmMain& main = Start();
  TfrmEditor* page = Open(Unit("a.qbas"));
  ASSERT_NE(page, nullptr);
  auto shown = [this] { return Dialogs.Shown().size(); };
  auto tick = [&main] {
    main.Timer2Timer();
    main.Timer2Timer();
  };
  tick();
  EXPECT_EQ(shown(), 0u) << "unchanged";

  // By default a page without unsaved changes loads the new version
  // without a question.
  ASSERT_NE(main.frmOptions, nullptr);
  auto* mode = main.frmOptions->findChild<TRadioGroupBox*>("RadioGroup1");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->ItemIndex(), 1);
  std::ofstream(FFiles / "a.qbas", std::ios::binary | std::ios::app) << "\r\n' first";
  tick();
  EXPECT_EQ(shown(), 0u);
  EXPECT_EQ(page->SrcEditor->Lines().Get(page->SrcEditor->Lines().Count() - 1), "' first");

  // "Prompt for action": another program appends a line, one question;
  // Yes loads it.
  mode->SetItemIndex(0);
  main.ApplyOptions();
  std::ofstream(FFiles / "a.qbas", std::ios::binary | std::ios::app) << "\r\n' added outside";
  Dialogs.Answer(idYes);
  tick();
  ASSERT_EQ(shown(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Kind, "ConfirmYesNo");
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "File \"a.qbas\" has changed");
  EXPECT_EQ(page->SrcEditor->Lines().Get(page->SrcEditor->Lines().Count() - 1), "' added outside");
  EXPECT_FALSE(page->IsModified());

  // Deleted: reported once; the page keeps its text and a save writes the
  // file again without a question.
  fs::remove(FFiles / "a.qbas");
  tick();
  ASSERT_EQ(shown(), 2u);
  EXPECT_EQ(Dialogs.Shown()[1].Kind, "ShowInfo");
  EXPECT_EQ(Dialogs.Shown()[1].Instruction, "File \"a.qbas\" has been deleted");
  ASSERT_TRUE(page->IsModified());
  Trigger("actFileSave");
  EXPECT_EQ(shown(), 2u);
  EXPECT_NE(ReadFile(FFiles / "a.qbas").find("' added outside"), std::string::npos);

  // Changed on disk while the page has unsaved changes, before the timer
  // saw it: Save asks first, and No keeps the other program's version.
  Type(page, "X");
  std::ofstream(FFiles / "a.qbas", std::ios::binary) << "module a\r\n' the other version\r\nend.";
  Dialogs.Answer(idNo);
  Trigger("actFileSave");
  ASSERT_EQ(shown(), 3u);
  EXPECT_EQ(Dialogs.Shown()[2].Instruction, "File \"a.qbas\" has changed");
  EXPECT_EQ(ReadFile(FFiles / "a.qbas"), "module a\r\n' the other version\r\nend.");
  EXPECT_TRUE(page->IsModified());
  // The timer asks to load it; No keeps the page's text and ignores that
  // version: neither the timer nor a save asks about it again, and the
  // save writes the page's text.
  Dialogs.Answer(idNo);
  tick();
  ASSERT_EQ(shown(), 4u);
  EXPECT_EQ(Dialogs.Shown()[3].Kind, "ConfirmYesNo");
  tick();
  EXPECT_EQ(shown(), 4u);
  Trigger("actFileSave");
  ASSERT_EQ(shown(), 4u);
  EXPECT_EQ(ReadFile(FFiles / "a.qbas").substr(0, 9), "Xmodule a");
  const size_t asked = shown();
  // Once written, the page's text is what the file holds: no question.
  Type(page, "Z");
  Trigger("actFileSave");
  EXPECT_EQ(shown(), asked);
  EXPECT_EQ(ReadFile(FFiles / "a.qbas").substr(0, 10), "ZXmodule a");

  // "Ignore externally made changes": never asked, and saves write over.
  page->ExternalChangeMode = 2;
  std::ofstream(FFiles / "a.qbas", std::ios::binary | std::ios::app) << "\r\n' ignored";
  tick();
  Type(page, "Y");
  Trigger("actFileSave");
  EXPECT_EQ(shown(), asked);
  EXPECT_EQ(ReadFile(FFiles / "a.qbas").substr(0, 11), "YZXmodule a");
  EXPECT_EQ(Dialogs.PendingAnswers(), 0u);
}

// F1 opens the help in a window of its own: keys pressed there are the help
// window's (Ctrl+F4 closes no editor page behind it), and Exit closes it with
// the main window, so nothing keeps the program running.
TEST_F(EditorPagesTest, TheHelpWindowKeepsItsKeysAndClosesWithTheIde) {
  fs::create_directories(FIde / "help");
  std::ofstream(FIde / "help" / "index.html") << "<html><body><h1>Contents</h1></body></html>";
  TfrmMain& main = Start();
  TfrmEditor* page = Open(Unit("a.qbas"));
  ASSERT_NE(page, nullptr);
  page->SrcEditor->setFocus();
  QTest::keyClick(page->SrcEditor, Qt::Key_F1);
  ASSERT_NE(main.HelpViewer(), nullptr);
  QWidget* help = main.HelpViewer()->Window();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->isVisible());
  EXPECT_EQ(help->parentWidget(), nullptr);

  QApplication::setActiveWindow(help);
  main.HelpViewer()->Browser()->setFocus();
  QTest::keyClick(main.HelpViewer()->Browser(), Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(Registered().size(), 1) << "Ctrl+F4 in the help window";
  EXPECT_EQ(main.GetActiveEditor(), page);
  // In the main window the same key closes the page.
  QApplication::setActiveWindow(&main);
  page->SrcEditor->setFocus();
  QTest::keyClick(page->SrcEditor, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_EQ(Registered().size(), 0);

  main.Action("actExit")->trigger();
  EXPECT_FALSE(main.isVisible());
  EXPECT_FALSE(help->isVisible());
  // No window is left that would keep the program from ending.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && w->testAttribute(Qt::WA_QuitOnClose)) << w->objectName().toStdString();
  FMain.reset();
}

// Page tabs mark unsaved changes, and two files of one name show their
// folders (so do two projects of one name in the recent projects).
TEST_F(EditorPagesTest, TabsMarkUnsavedChangesAndTellEqualNamesApart) {
  TfrmMain& main = Start();
  for (const char* folder : {"ProjA", "ProjB"}) {
    fs::create_directories(FFiles / folder);
    std::ofstream(FFiles / folder / "main.qbas", std::ios::binary) << "module main\r\nend.";
    std::ofstream(FFiles / folder / "demo.qbpav", std::ios::binary) << "[DEVICE]\r\nName=ATmega328P\r\n";
  }
  auto tab = [&main](TfrmEditor* page) {
    return main.EditorContainer->tabText(main.EditorContainer->indexOf(page));
  };
  TfrmEditor* a = Open(Path("ProjA/main.qbas"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(tab(a), "main.qbas");
  Type(a, "X");
  EXPECT_EQ(tab(a), "main.qbas*");
  TfrmEditor* b = Open(Path("ProjB/main.qbas"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(tab(a), "main.qbas* (ProjA)");
  EXPECT_EQ(tab(b), "main.qbas (ProjB)");
  main.ActivateEditor(Path("ProjA/main.qbas"), true);
  Trigger("actFileSave");
  EXPECT_EQ(tab(a), "main.qbas (ProjA)");
  main.ActivateEditor(Path("ProjB/main.qbas"), true);
  Trigger("actFileClose");
  EXPECT_EQ(tab(a), "main.qbas");

  main.MRUProjects.Add(Path8(Path("ProjA/demo.qbpav")));
  main.MRUProjects.Add(Path8(Path("ProjB/demo.qbpav")));
  QStringList shown;
  for (const TRecentProject& p : main.FRecentProjects) shown << p.DisplayName;
  EXPECT_EQ(shown, QStringList({"demo.qbpav (ProjB)", "demo.qbpav (ProjA)"}));
}

// The task dialog the save question shows: the named default button (not
// the first, "Yes to All") has the focus and answers Enter.
TEST(SaveQuestionWindow, EnterPressesTheDefaultButton) {
  TTaskDialogSpec spec;
  spec.Title = spec.Instruction = "Save File";
  spec.Buttons = tdbYes | tdbNo | tdbCancel;
  spec.CustomButtons = {{idYesToAll, "Yes to All"}, {idNoToAll, "No to All"}};
  spec.DefaultButton = idYes;
  TTaskDialogWindow dialog(spec);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  auto* yes = dialog.findChild<QPushButton*>("Yes");
  auto* all = dialog.findChild<QPushButton*>(QString("Custom%1").arg(idYesToAll));
  ASSERT_NE(yes, nullptr);
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(yes->isDefault());
  EXPECT_FALSE(all->isDefault());
  EXPECT_EQ(dialog.focusWidget(), yes);
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), idYes);
}

}  // namespace
}  // namespace test_editor_pages
}  // namespace qb::ide
