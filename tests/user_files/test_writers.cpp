// Every writer of a file a user keeps, on a write that fails: the file size
// limit of the process at 0 and at a few bytes, smaller than the new text
// (the signal of the limit ignored, so that the write fails as on a full
// disk). Each row starts from an old file; the failed save must say so and
// leave the old file byte for byte, with nothing else in its folder. Then a
// save without a limit must write the new text. The window's commands are
// driven as the user gives them; the cores are called as the windows call
// them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/forms/resource_collection.h"
#include "designer/workspace/ov_screen.h"
#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/debugger-tools/core/eeprom_image.h"
#include "ide/debugger-tools/core/lcd_custom_char.h"
#include "ide/debugger-tools/core/watch_file.h"
#include "ide/debugger-tools/core/watch_tree.h"
#include "ide/editor/control/syn_edit_string_list.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/page/page_text.h"
#include "ide/editor/page/comment_file.h"
#include "ide/editor/tools/search/bookmarks_window.h"
#include "ide/editor/tools/search/state_files.h"
#include "ide/projects/library_manager_core.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/projects/project_wizard.h"
#include "ide/shell/editor_state.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "platform/ini.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_writers {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::WriteAll;

// The file size limit of this process while the object lives; the signal
// the system sends at the limit is ignored meanwhile.
class TFileSizeLimit {
 public:
  // The limit holds for every regular file the process writes, not just the one under test, so the
  // object should live only as long as a single save.
  explicit TFileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    // The signal is ignored before the limit is lowered. By default SIGXFSZ ends the process, and
    // no failed write could then be observed.
    FOldAction = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit goes down. The hard limit keeps its old value, because an ordinary
    // process may raise its soft limit again up to the hard one but cannot raise a lowered hard
    // limit.
    const struct rlimit lower = {limit, FOld.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
  }
  // Undone in the reverse order: the old limit is back before the signal regains its old action.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    ::signal(SIGXFSZ, FOldAction);
  }

 private:
  struct rlimit FOld {};
  sighandler_t FOldAction;
};

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keyed by path, with a marker in place of bytes for whatever is no regular file. Comparing two
  // snapshots therefore shows a changed byte, a missing file, a leftover temporary and even a new
  // empty folder.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    files[e.path().string()] = e.is_regular_file() ? ReadAll(e.path()) : "<folder>";
  return files;
}

// Answers the EEPROM image's questions without a user and agrees where it is asked yes or OK, so
// the save goes on. Only the errors are kept: the EEPROM row tells by their number whether the
// failure was reported.
class TPrompts : public tools::IEepromPrompts {
 public:
  void Warning(const std::string&) override {}
  void Information(const std::string&) override {}
  void Error(const std::string& text) override { Errors.push_back(text); }
  bool YesNo(const std::string&) override { return true; }
  bool OkCancel(const std::string&) override { return true; }
  bool AbortIgnore(const std::string&) override { return false; }
  std::vector<std::string> Errors;
};

struct TWriter {
  std::string Name;
  // The whole parent folder of the target is compared before and after, so rows must not share a
  // folder unless the files beside the target stay unchanged too.
  fs::path Target;
  // One save as the user makes it; true when the failure was reported.
  std::function<bool()> SaveFails;
};

class UserFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A global of the designer, which outlives any fixture; it is set here so that the test starts
    // from a known value.
    designer::ImportedControllerType = 0;
    FConfig = test::ScratchFolder("cfg");
    FRoot = test::ScratchFolder("files");
  }
  void TearDown() override {
    // A test that never called Start has no window to close. Otherwise the modified marks of
    // pages, projects and group are cleared first, so that the close finds no unsaved work to ask
    // about.
    if (!FMain) return;
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    TProjectGroup& group = FMain->FProjectManager->Group();
    for (int32_t i = 0; i < group.Count(); ++i) group.At(i)->SetModified(false);
    group.GroupModified = false;
    FMain->close();
    FMain.reset();
  }
  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    // The settings folder is a scratch one, so the layouts and macros saved through the window
    // land where the rows can look at them.
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.Opener = &Opener;
    setup.TaskDialog = &Dialogs;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->FCurrentFolder = QString::fromStdString(FRoot.string());
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }
  // A folder of its own for a row, holding the old file.
  fs::path Old(const std::string& folder, const std::string& name, const std::string& bytes) {
    WriteAll(FRoot / folder / name, bytes);
    return FRoot / folder / name;
  }
  // True when a command showed an error with this instruction.
  bool ShowsError(const std::function<void()>& command, const QString& instruction) {
    // Dialogs of earlier commands stay in the list, so only those added from here on count. The
    // instruction is compared by its beginning, as "The picture" is for the picture export, which
    // leaves the rest of the wording free.
    const size_t before = Dialogs.Shown().size();
    command();
    QApplication::processEvents();
    for (size_t i = before; i < Dialogs.Shown().size(); ++i)
      if (Dialogs.Shown()[i].Kind == "ShowError" && Dialogs.Shown()[i].Instruction.startsWith(instruction)) return true;
    return false;
  }
  void Trigger(const char* action) {
    // The enabled state is brought up to date before it is checked. A failed assertion leaves only
    // this function; the calling row goes on and then finds no error dialog.
    FMain->EditTools()->UpdateActions();
    QAction* a = FMain->Action(action);
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
    QApplication::processEvents();
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

// The rows are gathered first, with their old files made while no limit is set, and the loop at
// the end runs each of them three times: at limit 0, at 16 bytes and without a limit. Each
// SaveFails must therefore work when repeated. Objects used by a row through a reference are
// declared outside the inner blocks, as they must still exist when the loop runs.
TEST_F(UserFiles, AFailedSaveKeepsTheOldFileAndSaysSo) {
  TfrmMain& main = Start();
  std::vector<TWriter> rows;
  const std::string kOld = "the old file, kept by its user\r\n";

  // ---- the main window's commands
  {
    main.ComboBox2->setEditText("Mine");
    main.Action("actSaveLayout")->trigger();  // makes it a listed layout
    const fs::path layout = FConfig / "Layouts" / "Mine.dat";
    // The first save made a real layout file. Its content is replaced by a first line and the old
    // text, so a successful save later is sure to change it.
    WriteAll(layout, "QBLAYOUT 1\n" + kOld);
    rows.push_back({"window layout", layout, [&] {
                      // The answer is given anew in every run, since each save under the name
                      // "Mine" asks again.
                      Dialogs.Answer(idYes);  // overwrite "Mine"
                      return ShowsError([&] { main.Action("actSaveLayout")->trigger(); }, "File not accessible");
                    }});
  }
  const fs::path source = Old("html", "demo.qbas", "program demo\r\ndim x as byte\r\nmain:\r\n  x = 1\r\nend.\r\n");
  const QString sourceName = QString::fromStdString(source.string());
  ASSERT_EQ(main.OpenFile(sourceName), 0);
  main.EditTools()->SetUpPage(main.FindEditorByFileName(sourceName));
  // The source is opened again so that it is the current page, whatever page an earlier command
  // left in front. It lies in the same folder as the export, so the snapshot also checks that the
  // export leaves it alone.
  rows.push_back({"HTML export", Old("html", "demo.html", kOld), [&] {
                    main.OpenFile(sourceName);
                    return ShowsError([&] { Trigger("actCodeToHtml"); }, "Export failed");
                  }});
  {
    Trigger("actNewMacro");
    editor::TfrmMacroEditor& list = *main.EditTools()->frmMacroEditor;
    const fs::path macro = FConfig / "Macros" / "Macro1.mac";
    WriteAll(macro, kOld);
    rows.push_back({"keyboard macro", macro, [&] {
                      main.OpenFile(sourceName);
                      // The new macro is the only one in the list, so row 0 is the one whose file
                      // was just filled with the old text.
                      list.JvListView1->setCurrentRow(0);
                      Trigger("actStartRecordingMacro");
                      editor::TfrmEditor* page = main.GetActiveEditor();
                      page->SrcEditor->SetCaretXY({1, 1});
                      // The text is typed character by character as editor commands, so that the
                      // recorder has something to take down. Each run adds it to the page once
                      // more; the page is never saved, and TearDown clears its modified mark.
                      for (char c : std::string("' recorded")) page->SrcEditor->CommandProcessor(editor::ecChar, c, nullptr);
                      return ShowsError([&] { Trigger("actStopRecordingMacro"); }, "Macro not saved");
                    }});
  }
  {
    const fs::path folder = FRoot / "wizard";
    fs::create_directories(folder);
    // Takes the place of showing the dialog and waiting for a user: it fills in the wizard and
    // returns its result. The folder is captured by value because this block has ended by the time
    // the rows run. Any other dialog is rejected.
    main.ExecProjectToolDialog = [folder](QDialog& dialog) {
      auto* w = dynamic_cast<TfrmProjectWizard*>(&dialog);
      if (!w) return int(QDialog::Rejected);
      w->show();
      w->Next_Bnt->click();
      w->projectNameEdit->setText("blink");
      w->projectFolderEdit->setText(QString::fromStdString(folder.string()));
      w->deviceName_CB->setCurrentIndex(w->deviceName_CB->findText("ATMEGA328P"));
      w->deviceClock_Edt->setText("8");
      // At most three clicks, fewer if the wizard closes earlier, so a wizard that refuses to
      // finish cannot keep the test in this loop.
      for (int i = 0; i < 3 && w->isVisible(); ++i) w->Next_Bnt->click();
      return w->result();
    };
    // The wizard makes the main module only where there is none: the old
    // state is no file.
    rows.push_back({"new project's main module", folder / "blink.qbas", [&] {
                      return ShowsError([&] { main.Action("actNewProject")->trigger(); }, "Cannot create project");
                    }});
  }

  // ---- the designer's windows
  designer::TfrmResourceCollection collectionForm{Dialogs};
  {
    QImage image(4, 3, QImage::Format_RGB888);
    image.fill(Qt::blue);
    const fs::path picture = FRoot / "pictures" / "one.bmp";
    fs::create_directories(picture.parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "BMP"));
    const QStringList files{QString::fromStdString(picture.string())};
    collectionForm.SetFilesChooser([files](const QString&) { return files; });
    // The export takes the picture's own name, one.bmp, so an old file of that name in another
    // folder is what it has to overwrite.
    const fs::path exported = Old("export", "one.bmp", kOld);
    collectionForm.SetFolderChooser([exported](const QString&) { return QString::fromStdString(exported.parent_path().string()); });
    collectionForm.show();
    QTest::mouseClick(collectionForm.AddImagesButton, Qt::LeftButton);
    // The picture is added and confirmed once, before any limit is set. The row then only opens
    // the window, exports and cancels, which leaves the collection as it is for the next run.
    QTest::mouseClick(collectionForm.OKButton, Qt::LeftButton);
    rows.push_back({"picture export", exported, [&] {
                      collectionForm.show();
                      Dialogs.Answer(idYes);  // overwrite one.bmp
                      const bool shown = ShowsError(
                          [&] { QTest::mouseClick(collectionForm.ExportAllImagesButton, Qt::LeftButton); },
                          "The picture");
                      QTest::mouseClick(collectionForm.CancelButton, Qt::LeftButton);
                      return shown;
                    }});
  }
  workspace::TOvScreen screen;
  rows.push_back({"screen export", Old("screen", "screen.scr", kOld), [&] {
                    // Here the failure arrives as an exception. Only an EDesignerError counts as a
                    // report; another kind would leave the row and fail the test.
                    try {
                      screen.SaveToFile((FRoot / "screen" / "screen.scr").string(), "480x272");
                    } catch (const designer::EDesignerError&) {
                      return true;
                    }
                    return false;
                  }});
  designer::TResourceCollection collection;
  rows.push_back({"resource collection", Old("collection", "c.ers", kOld), [&] {
                    // SaveCollection gives back a text, and a text that is not empty means that
                    // the save failed.
                    return !collection.SaveCollection((FRoot / "collection" / "c.ers").string(), true).empty();
                  }});

  // ---- the editor's and the debugger's files
  rows.push_back({"breakpoints", Old("brk", "p.brk", kOld), [&] {
                    TBreakPoint b;
                    b.Line = 3;
                    b.UnitName = source.string();
                    b.Enabled = 1;
                    return !editor::SaveBreakpointFile((FRoot / "brk" / "p.brk").string(), {b});
                  }});
  rows.push_back({"bookmarks", Old("bmk", "p.bmk", kOld), [&] {
                    editor::TBookMark m;
                    m.Number = 1;
                    m.Line = 2;
                    m.FileName = source.string();
                    m.Comment = "a mark";
                    return !editor::SaveBookmarkFile((FRoot / "bmk" / "p.bmk").string(), {m});
                  }});
  TWatchTree watches;
  rows.push_back({"watch file", Old("wch", "p.wch", kOld), [&] {
                    // Set before each run, so that no run depends on what the one before did to
                    // the flag.
                    watches.Changed = true;
                    return !SaveWatchFile(watches, (FRoot / "wch" / "p.wch").string());
                  }});
  rows.push_back({"LCD custom character", Old("lcd", "a.lcd", kOld), [&] {
                    tools::TLcdCustomChar character;
                    character.Fill();
                    std::string error;
                    // Returning false is not enough: the row also wants a message for the user, as
                    // do the rows for the source file and the uninstall.
                    return !character.Save((FRoot / "lcd" / "a.lcd").string(), error) && !error.empty();
                  }});
  rows.push_back({"source file", Old("src", "a.qbas", kOld), [&] {
                    editor::TSynEditStringList lines;
                    lines.SetText("program a\r\nmain:\r\n  ' a new line\r\nend.");
                    std::string error;
                    return !editor::WritePageText((FRoot / "src" / "a.qbas").string(), lines, error) && !error.empty();
                  }});
  rows.push_back({"active comment", Old("ac", "note.xml", kOld), [&] {
                    return !comments::WriteCommentFile((FRoot / "ac" / "note.xml").string(),
                                                       "<note><Attributes/><Events/></note>\r\n");
                  }});
  TPrompts prompts;
  tools::TEepromImage eeprom(prompts);
  eeprom.Device = "Custom";
  eeprom.Rebuild(64);
  rows.push_back({"EEPROM image", Old("eep", "p.eep", kOld), [&] {
                    // Errors from earlier runs remain in the list, so a report shows only as
                    // growth during this save.
                    const size_t errors = prompts.Errors.size();
                    return !eeprom.SaveToIntelHexFile((FRoot / "eep" / "p.eep").string()) &&
                           prompts.Errors.size() > errors;
                  }});
  // The old project names ATmega16 and the new one ATmega328P, so the two texts differ for
  // certain.
  rows.push_back({"project file", Old("project", "p.qbpav", "[DEVICE]\r\nName=ATmega16\r\n" + kOld), [&] {
                    TIdeProject project;
                    project.SetFileName((FRoot / "project" / "p.qbpav").string());
                    project.DeviceName = "ATmega328P";
                    return !project.SaveToFile(project.FileName);
                  }});
  rows.push_back({"settings", Old("ini", "Settings.ini", kOld), [&] {
                    platform::TIniFile ini((FRoot / "ini" / "Settings.ini").string());
                    ini.WriteString("frmMain", "LastLayout", "Mine");
                    return !ini.UpdateFile();
                  }});

  // ---- the library manager's uninstall rewrites the device descriptions
  const fs::path ide = FRoot / "ide";
  // The only library listed belongs to MyPkg.qpkg, so the uninstall has to take it out and rewrite
  // this file.
  const std::string qlk =
      "<?xml version=\"1.0\"?>\r\n<MCU>\r\n  <LIBRARIES>\r\n"
      "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_PkgOne</FILE><ALIAS>PkgOne</ALIAS>"
      "<PACKAGE_NAME>MyPkg.qpkg</PACKAGE_NAME></LIBRARY>\r\n  </LIBRARIES>\r\n</MCU>\r\n";
  WriteAll(ide / "Packages" / "packages.ini", "[PackageCount]\r\nvalue=1\r\n[Packages]\r\nPackage1=MyPkg.qpkg\r\n");
  TLibraryCatalog catalog(ide.string() + "/");
  // Says that the package's folder went to the trash although none was made here. The row is about
  // rewriting the description, not about moving folders.
  catalog.MoveToTrash = [](const std::string&) { return true; };
  rows.push_back({"library manager's uninstall", Old("ide/Defs", "ATmega328P.qlk", qlk), [&] {
                    std::string error;
                    return !catalog.UninstallPackage("MyPkg", error) && !error.empty();
                  }});

  constexpr rlim_t kPart = 16;  // bytes: less than any new text below
  for (const TWriter& row : rows) {
    SCOPED_TRACE(row.Name);
    const fs::path folder = row.Target.parent_path();
    // Taken once for both limits, so damage done at limit 0 cannot pass as the starting state for
    // the second.
    const auto before = Snapshot(folder);
    // At 0 not a single byte can be written. At 16 a write may begin and then break off: of the 37
    // bytes of the active comment, for instance, 16 fit. That catches a writer that puts its text
    // straight into the old file.
    for (rlim_t limit : {rlim_t(0), kPart}) {
      SCOPED_TRACE("file size limit " + std::to_string(limit));
      bool reported = false;
      {
        // The inner scope lifts the limit before anything is checked, since reading back and
        // printing results should not run under it; test output sent to a file would meet the same
        // limit.
        TFileSizeLimit lower(limit);
        reported = row.SaveFails();
      }
      EXPECT_TRUE(reported) << "the failed save was not reported";
      EXPECT_EQ(Snapshot(folder), before) << "the old file changed or a temporary was left";
    }
    // The same save once more without a limit, still from the old file. It shows that the failures
    // above came from the limit and not from a row that can never save.
    EXPECT_FALSE(row.SaveFails()) << "the save without a limit failed";
    ASSERT_TRUE(fs::is_regular_file(row.Target));
    const std::string now = ReadAll(row.Target);
    // A target that did not exist before, such as the wizard's main module, is compared with an
    // empty text.
    EXPECT_NE(before.count(row.Target.string()) ? before.at(row.Target.string()) : "", now);
    // Confirms that 16 bytes really were too few for this row; a shorter text would have fitted
    // under the second limit.
    EXPECT_GT(now.size(), kPart);
  }
}

}  // namespace
}  // namespace test_writers
}  // namespace qb::ide
