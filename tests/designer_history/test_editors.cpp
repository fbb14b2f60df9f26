// The editor container's side of the generated modules, on a real main
// window offscreen with a designer project in a scratch folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "designer/core/configure.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/project_pnra.h"
#include "designer/workspace/display_model.h"
#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/editor/page/editor_page.h"
#include "ide/shell/build/messages_window.h"
#include "designer/ide/generated_editors.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "tests/designer_history/history_test_util.h"

namespace qb::ide {
namespace test_editors {
namespace {

namespace fs = std::filesystem;
using designer::TCommand;
using editor::TfrmEditor;
using test::Crlf;
using test::ReadFile;
using test::WriteFile;

std::vector<std::string> Lines(TfrmEditor* page) {
  std::vector<std::string> lines;
  for (int i = 0; i < page->SrcEditor->Lines().Count(); ++i) lines.push_back(page->SrcEditor->Lines().Get(i));
  // The editor shows the final line end as an empty last line.
  EXPECT_TRUE(!lines.empty() && lines.back().empty());
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

class GeneratedEditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TMainWindowSetup setup;
    fs::create_directories(T / "ide");
    fs::create_directories(T / "cfg");
    setup.IdeFolder = T / "ide/";
    setup.ConfigFolder = T / "cfg/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.Opener = &Opener;
    Main = std::make_unique<TfrmMain>(setup);
    Main->resize(1000, 700);
    Main->show();
    QApplication::processEvents();
    Project.SetFileName(T / "p.qbpav");
    designer::ActiveDesignerProject = &Project;
  }
  void TearDown() override {
    designer::ActiveDesignerProject = nullptr;
    for (const auto& e : Main->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    Main->close();
    Main.reset();
  }
  void Send(const char* name, std::vector<std::string> lines) {
    workspace::TTextLines text(std::move(lines));
    TCommand command(name, nullptr, &text);
    ConnectGeneratedEditors(*Main)->Update(command);
  }
  TfrmEditor* Page(const std::string& file) { return Main->FindEditorByFileName(QString::fromStdString(file)); }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& m : Main->FBuildStatus->Messages().Messages()) texts.push_back(m->FileName + "|" + m->Text);
    return texts;
  }

  test::TTempFolder T;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> Main;
  designer::TProjectPNRA Project;
};

TEST_F(GeneratedEditorsTest, ModulesGoToEditorsOrFiles) {
  // Events text with its editor closed: an editor opens with it.
  Send("generate events file", {"module p_events_code", "end."});
  TfrmEditor* events = Page(Project.EventsFileName);
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(Lines(events), (std::vector<std::string>{"module p_events_code", "end."}));
  EXPECT_FALSE(fs::exists(Project.EventsFileName));
  // Driver text with its editor closed: straight to the file.
  Send("generate driver file", {"module p_driver", "end."});
  EXPECT_EQ(Page(Project.DriverFileName), nullptr);
  EXPECT_EQ(ReadFile(Project.DriverFileName), Crlf({"module p_driver", "end."}));
  // With its editor open the driver text goes into the editor, modified.
  ASSERT_EQ(Main->OpenFile(QString::fromStdString(Project.DriverFileName)), 0);
  Send("generate driver file", {"module p_driver", "' new", "end."});
  TfrmEditor* driver = Page(Project.DriverFileName);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(Lines(driver), (std::vector<std::string>{"module p_driver", "' new", "end."}));
  EXPECT_TRUE(driver->SrcEditor->Modified());
  EXPECT_EQ(ReadFile(Project.DriverFileName), Crlf({"module p_driver", "end."}));
  // The designer text; the resource header stores nothing.
  Send("PNRA file generated response", {"ScreenCount=0"});
  EXPECT_EQ(Project.DesignerText, (std::vector<std::string>{"ScreenCount=0"}));
  Send("generate resource header file", {"x"});
  // Without an active designer project nothing happens.
  designer::ActiveDesignerProject = nullptr;
  Send("generate main file", {"x"});
  EXPECT_FALSE(fs::exists(Project.MainFileName));
  EXPECT_TRUE(MessageTexts().empty());
}

// Any module page whose modified state changes, not only one the
// generation filled, hands its lines to the designer project.
TEST_F(GeneratedEditorsTest, AModulePageTypedIntoKeepsTheProjectText) {
  ConnectGeneratedEditors(*Main);
  WriteFile(Project.DriverFileName, Crlf({"module p_driver", "end."}));
  ASSERT_EQ(Main->OpenFile(QString::fromStdString(Project.DriverFileName)), 0);
  TfrmEditor* driver = Page(Project.DriverFileName);
  ASSERT_NE(driver, nullptr);
  Main->SetEditorKind(designer::_etDriver, QString::fromStdString(Project.DriverFileName));
  EXPECT_TRUE(Project.ModuleTexts[designer::mtDriver]->empty());
  driver->SrcEditor->setFocus();
  driver->SrcEditor->SetCaretXY({1, 2});
  QTest::keyClicks(driver->SrcEditor, "' x");
  QTest::keyClick(driver->SrcEditor, Qt::Key_Return);
  ASSERT_TRUE(driver->SrcEditor->Modified());
  // The state changed with the first key: the text as it was then.
  EXPECT_EQ(*Project.ModuleTexts[designer::mtDriver], (std::vector<std::string>{"module p_driver", "'end."}));
  // Saved: unmodified again, the project holds the saved text.
  Main->SaveAll();
  ASSERT_FALSE(driver->SrcEditor->Modified());
  EXPECT_EQ(*Project.ModuleTexts[designer::mtDriver], (std::vector<std::string>{"module p_driver", "' x", "end."}));
  // A page of another kind leaves the project's lists alone.
  WriteFile(T / "notes.qbas", Crlf({"module notes", "end."}));
  ASSERT_EQ(Main->OpenFile(QString::fromStdString(T / "notes.qbas")), 0);
  TfrmEditor* notes = Page(T / "notes.qbas");
  ASSERT_NE(notes, nullptr);
  notes->SrcEditor->setFocus();
  QTest::keyClicks(notes->SrcEditor, "x");
  EXPECT_EQ(*Project.ModuleTexts[designer::mtDriver], (std::vector<std::string>{"module p_driver", "' x", "end."}));
}

TEST_F(GeneratedEditorsTest, ActionRowAddsAndFindsTheHandler) {
  WriteFile(Project.EventsFileName, Crlf({"module p_events_code", "", "end."}));
  TGeneratedEditors& c = *ConnectGeneratedEditors(*Main);
  std::vector<std::string> names;
  c.OnEventsHandlerNames = [&](const std::vector<std::string>& n) { names = n; };
  c.JumpToEventHandler("Action", "OnPress");
  TfrmEditor* page = Page(Project.EventsFileName);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Lines(page), (std::vector<std::string>{"module p_events_code", "", "sub procedure OnPress()", "", "end sub",
                                                   "", "end."}));
  // The caret is on the empty line inside the handler.
  EXPECT_EQ(page->SrcEditor->CaretY(), 4);
  page->SrcEditor->SetCaretXY({1, 1});
  c.JumpToEventHandler("ACTION", "onpress");
  EXPECT_EQ(Lines(page).size(), 7u);
  EXPECT_EQ(page->SrcEditor->CaretY(), 4);
  // Other rows and names that are no identifiers do nothing.
  c.JumpToEventHandler("Caption", "Other");
  c.JumpToEventHandler("Action", "1x");
  EXPECT_EQ(Lines(page).size(), 7u);
}

// A module that declares the handler ahead of "implements" (as a
// generation writes it) but has no body for it gets the body; the caret
// goes into the body, not to the declaration.
TEST_F(GeneratedEditorsTest, ActionRowAddsTheBodyOfAHandlerDeclaredAhead) {
  WriteFile(Project.EventsFileName,
            Crlf({"module p_events_code", "sub procedure NextPress()", "sub procedure BackPress()", "", "implements",
                  "", "sub procedure NextPress()", "  x = 1", "end sub", "", "end."}));
  TGeneratedEditors& c = *ConnectGeneratedEditors(*Main);
  c.JumpToEventHandler("Action", "BackPress");
  TfrmEditor* page = Page(Project.EventsFileName);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Lines(page), (std::vector<std::string>{"module p_events_code", "sub procedure NextPress()",
                                                   "sub procedure BackPress()", "", "implements", "",
                                                   "sub procedure NextPress()", "  x = 1", "end sub", "",
                                                   "sub procedure BackPress()", "", "end sub", "", "end."}));
  EXPECT_EQ(page->SrcEditor->CaretY(), 12);
  // The handler with a body is found at its body.
  c.JumpToEventHandler("Action", "NextPress");
  EXPECT_EQ(Lines(page).size(), 15u);
  EXPECT_EQ(page->SrcEditor->CaretY(), 8);
}

TEST(GeneratedEditorsText, HandlerListAndEndLine) {
  struct {
    std::vector<std::string> lines;
    int endLine;
  } ends[] = {{{"module m", "END.", "' after"}, 1}, {{"module m", "  end. "}, 1}, {{"module m", "x"}, 1}, {{}, -1}};
  for (const auto& e : ends) EXPECT_EQ(FindEndDotLine(e.lines), e.endLine);
  const auto list = ListSubProcedureLines(
      {"module m", "  sub procedure Foo()", "sub procedure Foo(x)", "Sub Procedure Bar()", "sub function F()"});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "Foo");
  EXPECT_EQ(list[0].Line, 2);
  EXPECT_EQ(list[1].Name, "");
  EXPECT_EQ(list[2].Name, "Bar");
  EXPECT_EQ(MergedFileModuleName("/h/Generated/p_driver.qbasmg"), "p_driver.qbas");
  EXPECT_EQ(MergedFileModuleName("/h/p_driver.qb"), "p_driver.qb");
}

TEST_F(GeneratedEditorsTest, MergedFilesReloadTheModule) {
  WriteFile(Project.DriverFileName, Crlf({"old"}));
  WriteFile(T / "History/Generated/p_driver.qbasmg", Crlf({"merged"}));
  TCommand reload("load 2 editor from file", nullptr, nullptr, T / "History/Generated/p_driver.qbasmg");
  ConnectGeneratedEditors(*Main)->Update(reload);
  EXPECT_EQ(ReadFile(Project.DriverFileName), Crlf({"merged"}));
  // With the module open, its editor takes the text.
  ASSERT_EQ(Main->OpenFile(QString::fromStdString(Project.DriverFileName)), 0);
  WriteFile(T / "History/Generated/p_driver.qbasmg", Crlf({"merged again"}));
  ConnectGeneratedEditors(*Main)->Update(reload);
  EXPECT_EQ(Lines(Page(Project.DriverFileName)), (std::vector<std::string>{"merged again"}));
  // History saves of the open module editors (into the folder the history
  // made).
  fs::create_directories(T / "History/Modified");
  TCommand save("SAVE ALL PNRA EDITORS CODE TO HISTORY", nullptr, nullptr, T / "History/Modified/");
  ConnectGeneratedEditors(*Main)->Update(save);
  EXPECT_EQ(ReadFile(T / "History/Modified/p_driver.qbas"), Crlf({"merged again"}));
  EXPECT_FALSE(fs::exists(T / "History/Modified/p_main.qbas"));
}

TEST_F(GeneratedEditorsTest, ModulesOutsideTheProjectAreRefused) {
  fs::create_directories(T / "a/b");
  Project.SetFileName(T / "a/b/p.qbpav");
  Project.DriverFileName = T / "a/b/../../x.qbas";
  Send("generate driver file", {"module x", "end."});
  EXPECT_FALSE(fs::exists(T / "x.qbas"));
  const auto messages = MessageTexts();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("../../x.qbas"), std::string::npos);
  EXPECT_EQ(Main->FBuildStatus->Messages().Messages()[0]->Code, 300);
  // Modules in the designer's "<name>_Code" folder stay writable.
  Project.DesignerFolder = T / "a";
  Project.BaseName = "p";
  Project.DriverFileName = T / "a/p_Code/p_driver.qbas";
  fs::create_directories(T / "a/p_Code");
  Send("generate driver file", {"module p_driver", "end."});
  EXPECT_TRUE(fs::exists(T / "a/p_Code/p_driver.qbas"));
}

}  // namespace
}  // namespace test_editors
}  // namespace qb::ide
