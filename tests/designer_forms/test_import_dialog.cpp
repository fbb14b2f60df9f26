// The "Import Project" dialog driven as the import controller drives it: a
// recording controller binds the handlers and answers through the model
// with the commands of the dialog's table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "designer/core/import_model.h"
#include "designer/core/project_pnra.h"
#include "designer/forms/import_pnra_project.h"
#include "designer/forms/tree_find.h"
#include "ide/common/ide_utils.h"
#include "ide/common/tree_model.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "tests/support/qt_test_main.h"
#include "devkit/scratch.h"

namespace qb::designer {
namespace test_import_dialog {
namespace {

namespace fs = std::filesystem;

// Drives the import dialog through its own widgets and checks what the user would see and what
// would be imported. A widget event runs a handler bound by TRecordingController, which updates
// the model and sends a named command; the form, attached to the model, answers by showing rows,
// enabling buttons or colouring text. An import click only records the model's three values, so no
// project is converted here. The last two tests leave the dialog aside and cover the model's
// choice of commands and the search for tree nodes.
void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

// Stands in for the import controller: binds the dialog's events and
// answers through the model as the controller does.
struct TRecordingController {
  // The handlers bound in the constructor capture this, so the object has to stay where it was
  // built.
  TImportPNRAProjectModel Model;
  TfrmImportPNRAProject Form;
  struct TImport {
    std::string Project, Designer, Hint;
  };
  std::vector<TImport> Imports;
  int Shows = 0;

  TRecordingController() {
    Model.Attach(&Form);
    Form.SetPNRAFileFilter("PNRA File (*.pnra)|*.pnra");
    Form.SetProjectFileFilter("quorBasic Project (*.qbpav)|*.qbpav");
    Form.SetOnFileChange([this] { FileChanged(); });
    // The three values are copied at the moment of the click, so later edits in the dialog do not
    // alter a recorded import.
    Form.SetOnImportClick([this] { Imports.push_back({Model.CompilerProjectFile, Model.DesignerFile, Model.BackupFolderHint}); });
    Form.SetOnProjectFileChange([this] {
      // The name is stored before the command goes out, and it is sent unchecked: whether it is
      // accepted shows only in the dialog's answer, such as red text or a disabled import button.
      Model.CompilerProjectFile = platform::QStringToAnsi(Form.CompilerProjectFileEdit->text());
      Model.NotifyText("input project name has changed", Model.CompilerProjectFile);
    });
    Form.SetOnProjectButtonClick([this] { Model.NotifyObject("input project name button clicked", nullptr); });
    Form.SetOnCancelClick([this] { Model.NotifyObject("import cancel button clicked", nullptr); });
    Form.SetOnShow([this] {
      // Counted so that a test can tell an import that ran directly from one that opened the
      // dialog.
      ++Shows;
      Form.progressPanel->hide();
      Model.NotifyObject("import form show", nullptr);
    });
  }

  void FileChanged() {
    const std::string text = platform::QStringToAnsi(Form.PNRAFileEdit->text());
    // The text is cut at its first "=": "Demo.PNRA=hint" gives the designer file "Demo.PNRA" and
    // the hint "hint". Without "=" find returns npos, so substr takes the whole text as the file
    // and the hint is empty.
    const size_t eq = text.find('=');
    Model.DesignerFile = text.substr(0, eq);
    Model.BackupFolderHint = eq == std::string::npos ? std::string() : text.substr(eq + 1);
    // A usable file must exist and have the right extension; SameText lets "Demo.PNRA" pass as
    // well as "Lone.pnra".
    const bool usable = platform::FileExists(Model.DesignerFile) &&
                        platform::SameText(platform::ExtractFileExt(Model.DesignerFile), ".pnra");
    Model.NotifyText("input PNRA file name has changed", usable ? "True" : "False");
    // Each change of the designer file searches again and overwrites the project name, including
    // one the user has typed. The result is stored before the command that reports whether one was
    // found.
    Model.CompilerProjectFile = FindCompilerProjectFile(Model.DesignerFile, qb::ide::GetProductTitle());
    Model.NotifyText("request for compiler project file", Model.CompilerProjectFile.empty() ? "False" : "True");
  }
};

// The dialog marks a refused file name by red text, so the palette is where the tests read its
// verdict.
QColor TextColor(const QLineEdit* edit) { return edit->palette().color(QPalette::Text); }

// The form is never shown in this test. isHidden still works then, because it reports the widget's
// own hidden flag, while isVisible would be false for every child of an unshown form.
TEST(DesignerImportDialog, StartsAsItIsLaidOut) {
  TRecordingController c;
  EXPECT_EQ(c.Form.windowTitle(), "Import Project");
  EXPECT_EQ(c.Form.width(), 521);
  EXPECT_EQ(c.Form.height(), 122);
  EXPECT_EQ(c.Form.PNRAFileEdit->placeholderText(), "Please select PNRA file to import");
  EXPECT_EQ(c.Form.CompilerProjectFileEdit->placeholderText(),
            "Could not find project file. Try locate it by your self.");
  EXPECT_EQ(c.Form.CompilerProjectFileButton->text(), "...");
  EXPECT_EQ(c.Form.CompilerProjectFileButton->toolTip(), "Browse for project file");
  EXPECT_TRUE(c.Form.ImportProjectBtn->isDefault());
  EXPECT_TRUE(c.Form.CompilerProjectRow->isHidden());
  EXPECT_TRUE(c.Form.progressPanel->isHidden());
}

TEST(DesignerImportDialog, ImportWithANameRunsWithoutShowingTheDialog) {
  const fs::path folder = qb::test::ScratchFolder("direct");
  Touch(folder / "Old.pnra");
  Touch(folder / "Old.qbpav");
  TRecordingController c;
  // The command's text has the same form as the file field, "<designer file>=<hint>". The project
  // is not named in it: Old.qbpav is found from Old.pnra beside it.
  c.Model.NotifyText("import old PNRA project", (folder / "Old.pnra").string() + "=Backup_1");
  ASSERT_EQ(c.Imports.size(), 1u);
  EXPECT_EQ(c.Imports[0].Designer, (folder / "Old.pnra").string());
  EXPECT_EQ(c.Imports[0].Hint, "Backup_1");
  EXPECT_EQ(c.Imports[0].Project, (folder / "Old.qbpav").string());
  EXPECT_FALSE(c.Form.isVisible());
  EXPECT_EQ(c.Shows, 0);
}

// Sends the controller's answer directly, without any file, to show that the answer alone moves
// the dialog between its two states. The extra row makes the form 58 pixels taller, 180 against
// 122, and the height must return when the row goes.
TEST(DesignerImportDialog, CompilerProjectRowFollowsTheAnswer) {
  TRecordingController c;
  c.Model.NotifyText("request for compiler project file", "False");
  EXPECT_FALSE(c.Form.CompilerProjectRow->isHidden());
  EXPECT_FALSE(c.Form.ImportProjectBtn->isEnabled());
  EXPECT_EQ(c.Form.height(), 180);
  // grab renders the form even while it is not shown. The picture is there to be looked at; no
  // check reads it.
  c.Form.grab().save(QString::fromStdString((qb::test::ProgramScratch() / "import_dialog_project.png").string()));
  c.Model.NotifyText("request for compiler project file", "True");
  EXPECT_TRUE(c.Form.CompilerProjectRow->isHidden());
  EXPECT_TRUE(c.Form.ImportProjectBtn->isEnabled());
  EXPECT_EQ(c.Form.height(), 122);
}

TEST(DesignerImportDialog, TypedFilesAreCheckedAsTheyChange) {
  const fs::path folder = qb::test::ScratchFolder("typed");
  // The files cover the cases in turn: a project in the code folder, a designer file without a
  // project, and project names that differ in the case of their extension. The folder below
  // Demo_Code bears the product title, which FileChanged hands to the search.
  Touch(folder / "Demo.PNRA");
  Touch(folder / "Demo_Code" / "quorBasic Tavik for AVR" / "Demo.qbpav");
  Touch(folder / "Lone.pnra");
  Touch(folder / "X.QBPAV");
  Touch(folder / "Y.qbpav");
  TRecordingController c;
  c.Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c.Form));

  // A designer file whose project lies in its code folder: no project row.
  QTest::keyClicks(c.Form.PNRAFileEdit, QString::fromStdString((folder / "Demo.PNRA").string()));
  EXPECT_NE(TextColor(c.Form.PNRAFileEdit), QColor(Qt::red));
  EXPECT_TRUE(c.Form.CompilerProjectRow->isHidden());
  EXPECT_EQ(c.Form.height(), 122);
  EXPECT_TRUE(c.Form.ImportProjectBtn->isEnabled());
  EXPECT_EQ(c.Model.CompilerProjectFile, (folder / "Demo_Code" / "quorBasic Tavik for AVR" / "Demo.qbpav").string());

  // A missing designer file is red and asks for the project.
  c.Form.PNRAFileEdit->setText(QString::fromStdString((folder / "Missing.pnra").string()));
  // The typed keys above and the setText here both have to reach the change handler, or the state
  // of the previous file would remain.
  EXPECT_EQ(TextColor(c.Form.PNRAFileEdit), QColor(Qt::red));
  EXPECT_FALSE(c.Form.CompilerProjectRow->isHidden());
  EXPECT_EQ(c.Form.height(), 180);
  EXPECT_FALSE(c.Form.ImportProjectBtn->isEnabled());

  // A designer file without its project: the user names one. Upper-case
  // extensions are refused.
  c.Form.PNRAFileEdit->setText(QString::fromStdString((folder / "Lone.pnra").string()));
  // The designer file exists this time, yet the import stays disabled until a project is named
  // too.
  EXPECT_FALSE(c.Form.ImportProjectBtn->isEnabled());
  QTest::keyClicks(c.Form.CompilerProjectFileEdit, QString::fromStdString((folder / "X.QBPAV").string()));
  EXPECT_EQ(TextColor(c.Form.CompilerProjectFileEdit), QColor(Qt::red));
  EXPECT_FALSE(c.Form.ImportProjectBtn->isEnabled());
  c.Form.CompilerProjectFileEdit->setText(QString::fromStdString((folder / "Y.qbpav").string()));
  EXPECT_NE(TextColor(c.Form.CompilerProjectFileEdit), QColor(Qt::red));
  EXPECT_TRUE(c.Form.ImportProjectBtn->isEnabled());
  c.Form.CompilerProjectFileEdit->setText(QString::fromStdString((folder / "Z.qbpav").string()));
  // Z.qbpav was never created, so a proper extension alone is not enough, and a button already
  // enabled is disabled again.
  EXPECT_FALSE(c.Form.ImportProjectBtn->isEnabled());

  // The "..." button asks the controller, which has the dialog browse.
  QString asked;
  // The chooser takes the place of the system's file dialog: it writes the chosen name through its
  // last parameter and returns true for a choice made.
  c.Form.SetFileChooser([&](const QString& title, const QString& filter, QString& file) {
    asked = title + "|" + filter;
    file = QString::fromStdString((folder / "Y.qbpav").string());
    return true;
  });
  QTest::mouseClick(c.Form.CompilerProjectFileButton, Qt::LeftButton);
  EXPECT_EQ(c.Form.CompilerProjectFileEdit->text().toStdString(), (folder / "Y.qbpav").string());
  // Only the end is compared, which holds the filter as set in the constructor; the title is left
  // open.
  EXPECT_TRUE(asked.endsWith("|quorBasic Project (*.qbpav)|*.qbpav")) << asked.toStdString();
  EXPECT_TRUE(c.Form.ImportProjectBtn->isEnabled());

  // The designer file's own browse button, with its title.
  c.Form.SetFileChooser([&](const QString& title, const QString&, QString& file) {
    asked = title;
    // A chosen name passes through the same split as a typed one, so the part after "=" ends up as
    // the backup hint.
    file = QString::fromStdString((folder / "Demo.PNRA").string()) + "=hint";
    return true;
  });
  QTest::mouseClick(c.Form.PNRAFileButton, Qt::LeftButton);
  EXPECT_EQ(asked, "Select PNRA file to import:");
  EXPECT_EQ(c.Model.BackupFolderHint, "hint");
  EXPECT_TRUE(c.Form.CompilerProjectRow->isHidden());

  c.Form.grab().save(QString::fromStdString((qb::test::ProgramScratch() / "import_dialog.png").string()));
  QTest::mouseClick(c.Form.ImportProjectBtn, Qt::LeftButton);
  // Exactly one import also shows that none of the earlier typing and browsing started one.
  ASSERT_EQ(c.Imports.size(), 1u);
  EXPECT_EQ(c.Imports[0].Designer, (folder / "Demo.PNRA").string());
  c.Form.hide();
}

TEST(DesignerImportDialog, ImportWithoutANameShowsTheDialogModally) {
  TRecordingController c;
  c.Form.PNRAFileEdit->clear();
  // Both flags start at the opposite of what is expected, so the test fails if the timer's code
  // never runs.
  bool seen = false, enabled = true;
  // Has to be queued before the command is sent: the modal dialog blocks that call until it
  // closes, and the timer fires inside its event loop.
  QTimer::singleShot(0, &c.Form, [&] {
    seen = c.Form.isVisible();
    enabled = c.Form.ImportProjectBtn->isEnabled();
    c.Form.grab().save(QString::fromStdString((qb::test::ProgramScratch() / "import_dialog_empty.png").string()));
    QTest::mouseClick(c.Form.CancelBtn, Qt::LeftButton);
  });
  // Safety net: never wait on the modal loop if the click went nowhere.
  QTimer::singleShot(5000, &c.Form, [&] { c.Form.done(QDialog::Rejected); });
  c.Model.NotifyText("import old PNRA project", "");
  EXPECT_TRUE(seen);
  EXPECT_FALSE(enabled);  // "import form show" with no designer file
  EXPECT_EQ(c.Shows, 1);
  // The cancel click reaches the form by way of the controller and the model's cancel command,
  // which has to end the modal loop.
  EXPECT_EQ(c.Form.result(), QDialog::Rejected);
  EXPECT_FALSE(c.Form.isVisible());
  EXPECT_TRUE(c.Imports.empty());
}

// A command passes only if its name is in the table and it is sent by the matching kind of call.
// Of the six sent to the recorder three arrive; the name spelled "controls" is dropped, since the
// table has "contrls".
TEST(DesignerImportDialog, ModelRelaysOnlyItsCommands) {
  struct TRecorder : IObserver {
    std::vector<std::string> Seen;
    // Object and pointer commands carry no text, so they are recorded as the name followed by a
    // bare colon.
    void Update(TCommand& command) override { Seen.push_back(command.GetName() + ":" + command.GetText()); }
  } recorder;
  TImportPNRAProjectModel model;
  model.Attach(&recorder);
  model.NotifyText("input PNRA file name has changed", "True");
  model.NotifyText("import form show", "x");  // an object command
  model.NotifyObject("import form show", nullptr);
  model.NotifyObject("import old PNRA project", nullptr);  // a text command
  model.NotifyPointer("update contrls style and colors", reinterpret_cast<void*>(3));
  model.NotifyPointer("update controls style and colors", nullptr);
  EXPECT_EQ(recorder.Seen, (std::vector<std::string>{"input PNRA file name has changed:True", "import form show:",
                                                     "update contrls style and colors:"}));
  TfrmImportPNRAProject form;
  model.Attach(&form);
  // The style number travels as the pointer's value itself: 5 goes in and PanelStyle gives 5. The
  // pointer must never be dereferenced.
  model.NotifyPointer("update contrls style and colors", reinterpret_cast<void*>(5));
  EXPECT_EQ(form.PanelStyle(), 5);
  model.ImportedScreens.push_back(std::make_unique<TObject>());  // freed with the model
}

// Top nodes are matched by their text or, with the last argument true, by their file name; child
// nodes by their folder. Case is ignored in each. A miss, a null tree or an invalid parent gives
// an invalid index.
TEST(DesignerTreeFind, TopAndChildNodesByText) {
  ide::TBasicTreeModel tree;
  auto data = [](const char* text, const char* file, const char* folder) {
    auto d = std::make_unique<ide::TBasicNodeData>(text, 0, nullptr, 0);
    d->FileName = file;
    d->Folder = folder;
    return d;
  };
  tree.AddNode({}, nullptr);  // a node without data is passed over
  const QModelIndex a = tree.AddNode({}, data("Alpha", "/p/alpha.qbpav", ""));
  const QModelIndex b = tree.AddNode({}, data("Beta", "/p/beta.qbpav", ""));
  tree.AddNode(b, nullptr);
  const QModelIndex child = tree.AddNode(b, data("Sources", "", "/p/src/"));
  EXPECT_EQ(FindTopNodeByText("alpha", &tree, false), a);
  EXPECT_EQ(FindTopNodeByText("/P/BETA.qbpav", &tree, true), b);
  // "Beta" is the node's text, while true compares file names, so nothing matches.
  EXPECT_FALSE(FindTopNodeByText("Beta", &tree, true).isValid());
  EXPECT_FALSE(FindTopNodeByText("Gamma", &tree, false).isValid());
  EXPECT_FALSE(FindTopNodeByText("Alpha", nullptr, false).isValid());
  EXPECT_EQ(FindChildNodeByText(&tree, b, "/P/SRC/"), child);
  // The search stays below the given parent: the folder exists under b, not under a.
  EXPECT_FALSE(FindChildNodeByText(&tree, a, "/p/src/").isValid());
  EXPECT_FALSE(FindChildNodeByText(&tree, QModelIndex(), "/p/src/").isValid());
  EXPECT_FALSE(FindChildNodeByText(nullptr, b, "/p/src/").isValid());
}

}  // namespace
}  // namespace test_import_dialog
}  // namespace qb::designer
