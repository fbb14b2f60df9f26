// What a project keeps of its own when another project of its group
// becomes active: a group of two projects on disk, A ("two", ATmega2560)
// and B ("strs", ATmega328P). Each row changes one kind of A's state, then
// the user switches to B (double-click on its node) and builds it,
// switches back and builds A, closes the IDE (saving the group) and starts
// it again: A's build arguments, its files and its windows hold A's state
// all the way, and B never gets any of it. The builds' qbavr command
// lines are read through the build's seam (a program that does nothing
// stands in for qbavr), except where a row needs the real compiler's debug
// file.
#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <pugixml.hpp>

#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/debugger-tools/watch_window.h"
#include "ide/editor/tools/comments/active_links.h"
#include "ide/editor/tools/comments/property_grid.h"
#include "ide/editor/tools/search/bookmarks_window.h"
#include "ide/editor/tools/search/state_files.h"
#include "ide/projects/edit_project.h"
#include "ide/projects/project_wizard.h"
#include "ide/projects/search_paths_window.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/build/program_starter.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/editor_state.h"
#include "ide/shell/project_panel/project_panel.h"
#include "platform/ini.h"
#include "platform/qt/single_instance.h"
#include "platform/user_folders.h"
#include "shell_fixture.h"

namespace qb::ide {
namespace test_project_switch {
namespace {

// A's program: a variable to watch, lines to mark.
constexpr const char* kProgramA =
    "program two\r\n"           // 1
    "dim counter as byte\r\n"   // 2
    "main:\r\n"                 // 3
    "  counter = 1\r\n"         // 4
    "  counter = counter + 1\r\n"
    "end.\r\n";

// When a row looks: B active and built; A active again, not yet built;
// A built; the IDE started again with the group and A built.
enum class TPhase { OnB, Back, Built, Reopened };

class ProjectSwitch : public ShellFixture {
 public:
  using ShellFixture::Dialogs;
  using ShellFixture::FConfig;
  using ShellFixture::FileDialogs;
  using ShellFixture::FMain;
  using ShellFixture::FRoot;
  using ShellFixture::Caret;
  using ShellFixture::Manager;
  using ShellFixture::MessagesText;
  using ShellFixture::Page;
  using ShellFixture::Project;
  using ShellFixture::Tree;
  using ShellFixture::Trigger;
  using ShellFixture::XmlTexts;
  fs::path AFolder() const { return FRoot / "two"; }
  fs::path BFolder() const { return FRoot / "strs"; }
  std::string AFile(const std::string& ext) const { return (AFolder() / ("two" + ext)).string(); }
  std::string BFile(const std::string& ext) const { return (BFolder() / ("strs" + ext)).string(); }

  void MakeProjects() {
    test::WriteAll(AFolder() / "two.qbas", kProgramA);
    test::WriteAll(AFolder() / "two.qbpav",
                   "[DEVICE]\r\nName=ATmega2560\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=two.qbas\r\n"
                   "[ACTIVE_COMMENTS_FILES]\r\nCount=1\r\nFile0=led.xml\r\n");
    test::WriteAll(AFolder() / "led.xml",
                   "<led>\r\n<Name>led</Name>\r\n<ShowHint>False</ShowHint>\r\n<Hint></Hint>\r\n"
                   "<ShowImage>False</ShowImage>\r\n<Image></Image>\r\n<Url></Url>\r\n<File></File>\r\n"
                   "<OnClick>None</OnClick>\r\n<OnDoubleClick>None</OnDoubleClick>\r\n<ClickLink>None</ClickLink>\r\n"
                   "<DoubleClickLink>None</DoubleClickLink>\r\n</led>\r\n");
    test::WriteAll(BFolder() / "strs.qbas", "program strs\r\nmain:\r\nend.\r\n");
    test::WriteAll(BFolder() / "strs.qbpav",
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=16000000\r\n[FILES]\r\nCount=1\r\nFile0=strs.qbas\r\n");
  }

  // The IDE with every modal dialog of the rows scripted.
  TfrmMain& StartIde() {
    TfrmMain& main = Start();
    main.ExecEditDialog = [this](QDialog& d) {
      if (EditDialogs.empty()) throw std::logic_error("unexpected dialog " + d.objectName().toStdString());
      auto step = std::move(EditDialogs.front());
      EditDialogs.pop_front();
      return step(d);
    };
    main.ExecProjectToolDialog = [this](QDialog& d) {
      if (ToolDialogs.empty()) throw std::logic_error("unexpected dialog " + d.objectName().toStdString());
      auto step = std::move(ToolDialogs.front());
      ToolDialogs.pop_front();
      return step(d);
    };
    UseCompiler(main, FRealCompiler);
    return main;
  }
  void UseCompiler(TfrmMain& main, bool real) {
    main.BuildRoad()->SetCompilerPath(real ? std::string() : std::string("/bin/true"));
  }

  TIdeProject* Find(const std::string& file) { return Manager().Group().FindByFile(file); }
  TIdeProject* A() { return Find(AFile(".qbpav")); }
  TIdeProject* B() { return Find(BFile(".qbpav")); }

  // A double-click on the project's node in the Project Manager.
  void SwitchTo(TIdeProject* project) {
    ASSERT_NE(project, nullptr);
    FMain->ShowPanel("Project Manager");
    QApplication::processEvents();
    QTreeView* tree = Tree();
    const QModelIndex node = Manager().FindProjectNode(project);
    ASSERT_TRUE(node.isValid());
    tree->scrollTo(node);
    const QPoint at = tree->visualRect(node).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    ASSERT_EQ(FMain->GetActiveProject(), project);
  }
  // Ctrl+F9; the arguments qbavr was given.
  std::vector<std::string> Build() {
    FMain->Action("actBuild")->trigger();
    QApplication::processEvents();
    return FMain->BuildRoad()->LastCommandLine().Arguments;
  }
  static bool Has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
  }
  static bool HasPrefix(const std::vector<std::string>& args, const std::string& prefix) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a.rfind(prefix, 0) == 0; });
  }
  editor::TfrmEditor* PageA() { return Page(AFile(".qbas")); }
  // The Bookmarks window's rows as "number@line file".
  std::vector<std::string> BookmarkRows() {
    std::vector<std::string> rows;
    for (const editor::TBookMark& m : FMain->EditTools()->frmBookmarks->Rows().Rows())
      rows.push_back(std::to_string(m.Number) + "@" + std::to_string(m.Line) + " " + fs::path(m.FileName).filename().string());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<std::string> BreakpointRows() {
    std::vector<std::string> rows;
    for (const TBreakPoint& b : FMain->Breakpoints().Items()) rows.push_back(b.UnitName + ":" + std::to_string(b.Line));
    return rows;
  }
  // A's bookmarks (".bmk") or breakpoints (".brk") file holds the rows,
  // B's none.
  void ExpectSideFiles(const std::string& ext, const std::vector<std::string>& rows) {
    const bool marks = ext == ".bmk";
    auto read = [&](const std::string& file) {
      return marks ? XmlTexts(file, "BM", "ID", "Line") : XmlTexts(file, "BP", "UnitName", "Line");
    };
    EXPECT_EQ(read(AFile(ext)), rows);
    EXPECT_TRUE(read(BFile(ext)).empty());
  }
  TfrmWatchValues& Watches() {
    return *dynamic_cast<TfrmWatchValues*>(FMain->Panel("Watch Values")->widget());
  }
  std::vector<std::string> WatchNames() {
    std::vector<std::string> names;
    for (const auto& node : Watches().Tree().Roots) names.push_back(TWatchTree::DisplayName(*node->Entry));
    return names;
  }
  // Closes the IDE (the group is saved to a file of its own) and starts
  // it again, which opens the group.
  void CloseAndReopen() {
    Dialogs.Answer(idYes);  // "Save Project Group"
    FileDialogs.Answer({QString::fromStdString((FRoot / "both.qbavgroup").string())});
    ASSERT_TRUE(FMain->close());
    ASSERT_EQ(Dialogs.PendingAnswers(), 0u);
    FMain.reset();
    // The group file holds the group as it was closed, and nothing else.
    EXPECT_EQ(GroupFile(FRoot / "both.qbavgroup"),
              (std::vector<std::string>{"Count=2", "Project0=two/two.qbpav", "Project1=strs/strs.qbpav", "Index=0"}));
    StartIde();
    ASSERT_EQ(Manager().Group().Count(), 2);
    ASSERT_EQ(FMain->GetActiveProject(), A());
  }
  // The keys of a group file's two sections, in order.
  static std::vector<std::string> GroupFile(const fs::path& file) {
    platform::TIniFile ini(file.string());
    std::vector<std::string> keys = ini.ReadSectionValues("PROJECTS");
    for (const std::string& key : ini.ReadSectionValues("ActiveProject")) keys.push_back(key);
    return keys;
  }
  QString Q(const fs::path& file) const { return QString::fromStdString(file.string()); }
  // The IDE with A and B as a group on disk ("both.qbavgroup", B active),
  // after the pages of no project given.
  TfrmMain& StartWithSavedGroup(const std::vector<fs::path>& loosePages = {}) {
    TfrmMain& main = StartIde();
    for (const fs::path& page : loosePages) EXPECT_EQ(main.OpenFile(Q(page)), 0);
    EXPECT_EQ(main.OpenProject(QString::fromStdString(AFile(".qbpav"))), 0);
    FileDialogs.Answer({QString::fromStdString(BFile(".qbpav"))});
    main.Action("actAddProjectToGroup")->trigger();
    FileDialogs.Answer({Q(FRoot / "both.qbavgroup")});
    main.Action("actSaveProjectGroup")->trigger();
    EXPECT_FALSE(Manager().Group().GroupModified);
    return main;
  }

  bool FRealCompiler = false;
  std::deque<std::function<int(QDialog&)>> EditDialogs, ToolDialogs;
};

struct TRow {
  const char* Name;
  // A's change, made while A is active.
  std::function<void(ProjectSwitch&)> Act;
  // What each phase must show.
  std::function<void(ProjectSwitch&, TPhase, const std::vector<std::string>& args)> Check;
  // Done while B is active.
  std::function<void(ProjectSwitch&)> WhileOnB = {};
  bool RealCompiler = false;
  // A row whose steps are not the switch and the reopen above: it runs
  // them itself (and still ends with a close and a reopen).
  std::function<void(ProjectSwitch&)> Scenario = {};
};

// ---- the rows ---------------------------------------------------------------------

void CheckNothing(ProjectSwitch& t, TPhase phase, const std::vector<std::string>& args) {
  if (phase == TPhase::OnB) {
    EXPECT_TRUE(ProjectSwitch::Has(args, "-pATmega328P"));
    EXPECT_TRUE(ProjectSwitch::Has(args, "-fo16"));
    return;
  }
  if (phase == TPhase::Back) return;
  EXPECT_TRUE(ProjectSwitch::Has(args, "-pATmega2560"));
  EXPECT_TRUE(ProjectSwitch::Has(args, "-fo8"));
  EXPECT_TRUE(ProjectSwitch::Has(args, "-N" + t.AFile(".qbpav")));
  const std::string file = test::ReadAll(t.AFile(".qbpav"));
  EXPECT_TRUE(file.find("Name=ATMEGA2560\r\n") != std::string::npos || file.find("Name=ATmega2560\r\n") != std::string::npos)
      << file;
  EXPECT_NE(file.find("Clock=8000000\r\n"), std::string::npos) << file;
}

// Edit Project: device ATTINY85, a clock of 20 MHz, the heap, and the
// first fuse check box turned over.
struct TEditProjectRow {
  std::string FuseCaption;
  bool FuseChecked = false;
  std::vector<std::string> CfgBytes;  // "name:$XX" of the ".cfg" after OK
};

std::vector<std::string> CfgBytes(const std::string& file, std::string* device) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return {"<unreadable>"};
  pugi::xml_node d = doc.child("MCU_DEVICE_FLAGS").child("DEVICE");
  if (device) *device = d.child_value("DEVICE_NAME");
  std::vector<std::string> bytes;
  for (pugi::xml_node v : d.child("VALUE").children())
    if (std::string(v.name()) != "COUNT") bytes.push_back(v.child_value("VAL"));
  return bytes;
}

QCheckBox* FuseBox(TfrmConfigs& dialog, const std::string& caption) {
  for (QCheckBox* box : dialog.CheckBoxes)
    if (box->isVisibleTo(&dialog) && (caption.empty() || box->text().toStdString() == caption)) return box;
  return nullptr;
}

TRow EditProjectRow() {
  auto state = std::make_shared<TEditProjectRow>();
  TRow row;
  row.Name = "EditProjectDeviceClockHeapAndFuse";
  row.Act = [state](ProjectSwitch& t) {
    t.ToolDialogs.push_back([&t, state](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmConfigs&>(d);
      dialog.show();
      QApplication::processEvents();
      const int at = dialog.cbDeviceName->findText("ATTINY85");
      EXPECT_GE(at, 0);
      dialog.cbDeviceName->setCurrentIndex(at);
      emit dialog.cbDeviceName->activated(at);
      dialog.advEdOscillator->setText("20");
      emit dialog.advEdOscillator->textEdited("20");
      dialog.UseHeapCheckBox->setChecked(true);
      QCheckBox* box = FuseBox(dialog, "");
      EXPECT_NE(box, nullptr);
      if (box) {
        box->click();
        state->FuseCaption = box->text().toStdString();
        state->FuseChecked = box->isChecked();
      }
      QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
      std::string device;
      state->CfgBytes = CfgBytes(t.AFile(".cfg"), &device);
      EXPECT_EQ(device, "ATtiny85");
      return dialog.result();
    });
    t.Trigger("actEditProject");
    EXPECT_TRUE(t.ToolDialogs.empty());
  };
  row.Check = [state](ProjectSwitch& t, TPhase phase, const std::vector<std::string>& args) {
    TfrmMain& main = *t.FMain;
    if (phase == TPhase::OnB) {
      EXPECT_TRUE(ProjectSwitch::Has(args, "-pATmega328P"));
      EXPECT_TRUE(ProjectSwitch::Has(args, "-fo16"));
      EXPECT_FALSE(ProjectSwitch::HasPrefix(args, "-HEAP"));
      EXPECT_EQ(main.FProjectSettings->DeviceText(), "ATMEGA328P");
      // B's settings file, when it has one, is B's.
      if (fs::exists(t.BFile(".cfg"))) {
        std::string device;
        CfgBytes(t.BFile(".cfg"), &device);
        EXPECT_EQ(device, "ATmega328P");
      }
      return;
    }
    if (phase != TPhase::Back) {
      EXPECT_TRUE(ProjectSwitch::Has(args, "-pATtiny85"));
      EXPECT_TRUE(ProjectSwitch::Has(args, "-fo20"));
      EXPECT_TRUE(ProjectSwitch::Has(args, "-HEAP"));
      const std::string file = test::ReadAll(t.AFile(".qbpav"));
      EXPECT_NE(file.find("Name=ATTINY85\r\n"), std::string::npos) << file;
      EXPECT_NE(file.find("Clock=20000000\r\n"), std::string::npos) << file;
    }
    // The Project Settings panel and the Edit Project dialog show A's.
    EXPECT_EQ(main.FProjectSettings->DeviceText(), "ATTINY85");
    EXPECT_EQ(main.FProjectSettings->ClockText().toDouble(), 20.0);
    std::string device;
    EXPECT_EQ(CfgBytes(t.AFile(".cfg"), &device), state->CfgBytes);
    EXPECT_EQ(device, "ATtiny85");
    main.EditProject(false);
    TfrmConfigs& dialog = *main.FEditProject;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.DeviceText(), "ATTINY85");
    QCheckBox* box = FuseBox(dialog, state->FuseCaption);
    ASSERT_NE(box, nullptr) << state->FuseCaption;
    EXPECT_EQ(box->isChecked(), state->FuseChecked);
    EXPECT_TRUE(dialog.UseHeapCheckBox->isChecked());
    dialog.reject();
  };
  return row;
}

// Add Bookmark on line 1 (the menu) or Ctrl+Shift+2 on line 3 (the keys).
TRow BookmarkRow(bool byKeys) {
  TRow row;
  row.Name = byKeys ? "BookmarkByCtrlShiftDigit" : "BookmarkByTheMenu";
  const std::string expected = byKeys ? "2@3 two.qbas" : "0@1 two.qbas";
  row.Act = [byKeys](ProjectSwitch& t) {
    editor::TfrmEditor* page = t.PageA();
    ASSERT_NE(page, nullptr);
    if (byKeys) {
      t.Caret(page, 3);
      QTest::keyClick(page->SrcEditor, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
      QApplication::processEvents();
    } else {
      t.Caret(page, 1);
      t.EditDialogs.push_back([](QDialog& d) {
        dynamic_cast<editor::TfrmAddBookmarkDlg&>(d).AdvSpinEdit1->setValue(1);
        return int(QDialog::Accepted);
      });
      t.Trigger("actAddBookmark");
    }
  };
  row.Check = [expected, byKeys](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    if (phase == TPhase::OnB) {
      EXPECT_TRUE(t.BookmarkRows().empty()) << ::testing::PrintToString(t.BookmarkRows());
      return;
    }
    EXPECT_EQ(t.BookmarkRows(), std::vector<std::string>{expected});
    editor::TfrmEditor* page = t.PageA();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Bookmarks().Count(), 1);
    int column = 0, rowOf = 0;
    EXPECT_TRUE(page->SrcEditor->GetBookMark(byKeys ? 2 : 0, column, rowOf));
    EXPECT_EQ(page->SrcEditor->RowToLine(rowOf), byKeys ? 3 : 1);
    if (phase == TPhase::Reopened) t.ExpectSideFiles(".bmk", {byKeys ? "2@3" : "0@1"});
  };
  return row;
}

// F5 on line 4.
TRow BreakpointRow() {
  TRow row;
  row.Name = "Breakpoint";
  row.Act = [](ProjectSwitch& t) {
    t.Caret(t.PageA(), 4);
    t.Trigger("actToggleBreakpoint");
  };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    if (phase == TPhase::OnB) {
      EXPECT_TRUE(t.BreakpointRows().empty());
      return;
    }
    EXPECT_EQ(t.BreakpointRows(), std::vector<std::string>{"two.qbas:4"});
    EXPECT_GE(t.PageA()->BreakpointLineOf(4), 0);
    if (phase == TPhase::Reopened) t.ExpectSideFiles(".brk", {"two.qbas@4"});
  };
  return row;
}

// A bookmark (keys) and a breakpoint on line 4; while B is active two
// lines are typed above them on A's page.
TRow MarksMovedWhileOnBRow() {
  TRow row;
  row.Name = "MarksFollowAnEditOfTheirPageMadeWhileAnotherProjectIsActive";
  row.Act = [](ProjectSwitch& t) {
    editor::TfrmEditor* page = t.PageA();
    t.Caret(page, 4);
    QTest::keyClick(page->SrcEditor, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    t.Trigger("actToggleBreakpoint");
  };
  row.WhileOnB = [](ProjectSwitch& t) {
    editor::TfrmEditor* page = t.PageA();
    t.Caret(page, 3);
    QTest::keyClick(page->SrcEditor, Qt::Key_Return);
    QTest::keyClick(page->SrcEditor, Qt::Key_Return);
    QApplication::processEvents();
  };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    if (phase == TPhase::OnB) return;
    EXPECT_EQ(t.BookmarkRows(), std::vector<std::string>{"5@6 two.qbas"});
    EXPECT_EQ(t.BreakpointRows(), std::vector<std::string>{"two.qbas:6"});
    editor::TfrmEditor* page = t.PageA();
    EXPECT_EQ(page->Bookmarks().Count(), 1);
    int column = 0, rowOf = 0;
    EXPECT_TRUE(page->SrcEditor->GetBookMark(5, column, rowOf));
    EXPECT_EQ(page->SrcEditor->RowToLine(rowOf), 6);
    EXPECT_GE(page->BreakpointLineOf(6), 0);
    EXPECT_LT(page->BreakpointLineOf(4), 0);
    if (phase == TPhase::Reopened) {
      t.ExpectSideFiles(".bmk", {"5@6"});
      t.ExpectSideFiles(".brk", {"two.qbas@6"});
    }
  };
  return row;
}

// A watch on "counter" added while A is debugged (the real compiler builds
// A); the switch stops the debugger after the question.
TRow WatchRow() {
  TRow row;
  row.Name = "Watch";
  row.RealCompiler = true;
  auto debugAndList = [](ProjectSwitch& t) {
    t.Trigger("actStartDebugger");
    std::vector<std::string> names = t.WatchNames();
    t.Trigger("actStopDebugger");
    return names;
  };
  row.Act = [](ProjectSwitch& t) {
    ASSERT_EQ(t.Build().empty(), false);
    t.Caret(t.PageA(), 4);
    t.Trigger("actStartDebugger");
    ASSERT_TRUE(t.FMain->FDebugging);
    t.Caret(t.PageA(), 4, 4);
    t.Trigger("actAddWatch");
    EXPECT_EQ(t.WatchNames(), std::vector<std::string>{"counter"});
    t.Dialogs.Answer(idYes);  // "Stop debugger?" when B becomes active
  };
  row.Check = [debugAndList](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    if (phase == TPhase::OnB) {
      EXPECT_FALSE(t.FMain->FDebugging);
      // A's watches went to A's file; the list is not B's.
      EXPECT_TRUE(t.WatchNames().empty());
      EXPECT_NE(test::ReadAll(t.AFile(".wch")).find("counter"), std::string::npos);
      EXPECT_FALSE(fs::exists(t.BFile(".wch")));
      return;
    }
    if (phase == TPhase::Built) return;
    // A debugged again shows its watch.
    EXPECT_EQ(debugAndList(t), std::vector<std::string>{"counter"});
  };
  return row;
}

// Edit Search Paths: "./lib/" added and applied.
TRow SearchPathRow() {
  TRow row;
  row.Name = "SearchPaths";
  row.Act = [](ProjectSwitch& t) {
    fs::create_directories(t.AFolder() / "lib");
    t.Trigger("actEditSearchPath");
    TfrmSearchPaths& window = *t.FMain->FSearchPathsWindow;
    window.SourcesList->clearSelection();
    window.SourcesFileNameEdt->setText("./lib/");
    window.UpdateActions();
    window.actAddToSources->trigger();
    QTest::mouseClick(window.ApplyBtn, Qt::LeftButton);
  };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>& args) {
    const std::string lib = "-SP" + (t.AFolder() / "lib").string() + "/";
    TfrmSearchPaths& window = *t.FMain->FSearchPathsWindow;
    QStringList listed;
    for (int i = 0; i < window.SourcesList->topLevelItemCount(); ++i) listed << window.SourcesList->topLevelItem(i)->text(0);
    if (phase == TPhase::OnB) {
      EXPECT_FALSE(ProjectSwitch::Has(args, lib));
      EXPECT_FALSE(listed.contains("./lib/"));
      return;
    }
    EXPECT_TRUE(listed.contains("./lib/")) << listed.join(",").toStdString();
    if (phase != TPhase::Back) {
      EXPECT_TRUE(ProjectSwitch::Has(args, lib));
    }
  };
  return row;
}

// A build of A fills the Messages window.
TRow MessagesRow() {
  TRow row;
  row.Name = "Messages";
  row.Act = [](ProjectSwitch& t) { t.Build(); };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    const std::string text = t.MessagesText();
    if (phase == TPhase::OnB || phase == TPhase::Back) {
      const bool a = phase == TPhase::Back;
      EXPECT_EQ(text.find(t.AFile(".qbpav")) != std::string::npos, a) << text;
      EXPECT_EQ(text.find(t.BFile(".qbpav")) != std::string::npos, !a) << text;
    }
  };
  return row;
}

// The Active Comments Editor open on A's comment "led" with a changed URL.
TRow ActiveCommentRow() {
  TRow row;
  row.Name = "ActiveCommentFile";
  row.Act = [](ProjectSwitch& t) {
    t.Caret(t.PageA(), 1);
    t.Trigger("actActiveCommentEditor");
    auto& links = *static_cast<comments::TfrmActiveLinks*>(t.FMain->ActiveCommentEditor());
    ASSERT_TRUE(links.isVisible());
    const int at = links.AdvComboBox1->findText("led");
    ASSERT_GE(at, 0);
    links.AdvComboBox1->setCurrentIndex(at);
    links.AdvComboBox1Change();
    links.Inspector->EditValue("Url", "https://example.org/a");
    t.Dialogs.Answer(idYes);  // "Save changes?" when A gives way
  };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    auto& links = *static_cast<comments::TfrmActiveLinks*>(t.FMain->ActiveCommentEditor());
    if (phase == TPhase::OnB) {
      EXPECT_FALSE(links.isVisible());
    }
    EXPECT_NE(test::ReadAll(t.AFolder() / "led.xml").find("<Url>https://example.org/a</Url>"), std::string::npos);
    EXPECT_FALSE(fs::exists(t.BFolder() / "led.xml"));
    EXPECT_EQ(test::ReadAll(t.BFile(".qbpav")).find("led"), std::string::npos);
  };
  return row;
}

// While B is active the user marks A's page, which stays open: by the keys
// (Ctrl+Shift+3 on line 2) and by the menu (Add Bookmark on line 5). The
// bookmarks are A's: B's list and file never hold them, A's do.
TRow BookmarkOnAPageWhileOnBRow() {
  TRow row;
  row.Name = "BookmarksPlacedOnItsPageWhileAnotherProjectIsActive";
  row.Act = [](ProjectSwitch&) {};
  row.WhileOnB = [](ProjectSwitch& t) {
    editor::TfrmEditor* page = t.PageA();
    ASSERT_NE(page, nullptr);
    t.Caret(page, 2);
    QTest::keyClick(page->SrcEditor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    t.Caret(page, 5);
    t.EditDialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
    t.Trigger("actAddBookmark");
  };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    editor::TfrmEditor* page = t.PageA();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Bookmarks().Count(), 2);
    if (phase == TPhase::OnB) {
      EXPECT_TRUE(t.BookmarkRows().empty()) << ::testing::PrintToString(t.BookmarkRows());
      return;
    }
    EXPECT_EQ(t.BookmarkRows(), (std::vector<std::string>{"0@5 two.qbas", "3@2 two.qbas"}));
    if (phase == TPhase::Reopened) t.ExpectSideFiles(".bmk", {"0@5", "3@2"});
  };
  return row;
}


// A's breakpoint on line 4 (A active); while B is active A's page still
// shows it, and F5 there clears it and sets lines 2 and 5: A's rows and
// A's ".brk" take them, B's window and file never do.
TRow BreakpointOnAPageWhileOnBRow() {
  TRow row;
  row.Name = "BreakpointsSetAndClearedOnItsPageWhileAnotherProjectIsActive";
  row.Act = [](ProjectSwitch& t) {
    t.Caret(t.PageA(), 4);
    t.Trigger("actToggleBreakpoint");
  };
  row.WhileOnB = [](ProjectSwitch& t) {
    editor::TfrmEditor* page = t.PageA();
    ASSERT_NE(page, nullptr);
    EXPECT_GE(page->BreakpointLineOf(4), 0) << "A's page lost its breakpoint when B became active";
    for (int line : {4, 2, 5}) {
      t.Caret(page, line);
      t.Trigger("actToggleBreakpoint");
    }
  };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    editor::TfrmEditor* page = t.PageA();
    ASSERT_NE(page, nullptr);
    EXPECT_LT(page->BreakpointLineOf(4), 0);
    EXPECT_GE(page->BreakpointLineOf(2), 0);
    EXPECT_GE(page->BreakpointLineOf(5), 0);
    if (phase == TPhase::OnB) {
      EXPECT_TRUE(t.BreakpointRows().empty()) << ::testing::PrintToString(t.BreakpointRows());
      return;
    }
    EXPECT_EQ(t.BreakpointRows(), (std::vector<std::string>{"two.qbas:2", "two.qbas:5"}));
    if (phase == TPhase::Reopened) t.ExpectSideFiles(".brk", {"two.qbas@2", "two.qbas@5"});
  };
  return row;
}

// A's breakpoint on line 4 and bookmark 3 on line 2 (A active); then A's
// page is saved as "two2.qbas" (and Save All saves A), with A active or
// while B is: the page keeps both marks, and A's rows and side files
// follow the new name, so that A active again, and the IDE started again,
// show them on the page.
TRow MarksFollowASaveAsRow(bool whileOnB) {
  TRow row;
  row.Name = whileOnB ? "MarksFollowItsPageSavedUnderAnotherNameWhileAnotherProjectIsActive"
                      : "MarksFollowItsPageSavedUnderAnotherName";
  const auto saveAs = [](ProjectSwitch& t) {
    t.Caret(t.PageA(), 1);
    t.FileDialogs.Answer({t.Q(t.AFolder() / "two2.qbas")});
    t.Trigger("actFileSaveAs");
    t.Trigger("actSaveAll");
  };
  row.Act = [whileOnB, saveAs](ProjectSwitch& t) {
    t.Caret(t.PageA(), 4);
    t.Trigger("actToggleBreakpoint");
    t.Caret(t.PageA(), 2);
    QTest::keyClick(t.PageA()->SrcEditor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    if (!whileOnB) saveAs(t);
  };
  if (whileOnB) row.WhileOnB = saveAs;
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    editor::TfrmEditor* page = t.Page((t.AFolder() / "two2.qbas").string());
    ASSERT_NE(page, nullptr);
    EXPECT_GE(page->BreakpointLineOf(4), 0);
    EXPECT_EQ(page->Bookmarks().Count(), 1);
    if (phase == TPhase::OnB) {
      EXPECT_TRUE(t.BreakpointRows().empty()) << ::testing::PrintToString(t.BreakpointRows());
      EXPECT_TRUE(t.BookmarkRows().empty()) << ::testing::PrintToString(t.BookmarkRows());
      return;
    }
    EXPECT_EQ(t.BreakpointRows(), (std::vector<std::string>{"two2.qbas:4"}));
    EXPECT_EQ(t.BookmarkRows(), (std::vector<std::string>{"3@2 two2.qbas"}));
    if (phase == TPhase::Reopened) {
      t.ExpectSideFiles(".brk", {"two2.qbas@4"});
      t.ExpectSideFiles(".bmk", {"3@2"});
    }
  };
  return row;
}

// How the user reaches another project while A's build runs: B's node in
// the tree, B among the recent projects (the Start Page's list, a name
// handed over by a second start), or a project outside the group by the
// same roads, which would close the group.
enum class TReach { TreeNode, RecentProject, ProjectOutsideTheGroup };

// A's build runs while the user makes B active: the commands that would
// change a project wait for the build, whichever road made the switch;
// when it ends its messages are A's, the window shows B's again, and each
// ".log" is its own project's. A project outside the group waits for the
// build too: the group is left whole.
TRow BuildAcrossASwitchRow(TReach reach) {
  TRow row;
  row.Name = reach == TReach::TreeNode        ? "ABuildRunningAcrossASwitch"
             : reach == TReach::RecentProject ? "ABuildRunningAcrossASwitchToARecentProject"
                                              : "ABuildRunningWhileAProjectOutsideTheGroupOpens";
  row.Act = [reach](ProjectSwitch& t) {
    // A compiler that ends once the test lets it.
    const fs::path flag = t.FRoot / "build-may-end";
    const fs::path compiler = t.FRoot / "slow-qbavr";
    test::WriteAll(compiler, "#!/bin/sh\nwhile [ ! -e '" + flag.string() + "' ]; do sleep 0.02; done\n");
    fs::permissions(compiler, fs::perms::owner_all);
    t.FMain->BuildRoad()->SetCompilerPath(compiler.string());
    const QString outside = t.Project("c", {"c.qbas"});
    bool ran = false;
    auto expectWaiting = [&t](const char* when) {
      EXPECT_TRUE(t.FMain->FBuilding) << when;
      t.FMain->UpdateProjectActions();
      for (const char* name : {"actEditProject", "actAddToProject", "actEditSearchPath", "actCleanProject",
                               "actCloseProject", "actCloseProjectGroup", "actOpenProject", "actBuild"})
        EXPECT_FALSE(t.FMain->Action(name)->isEnabled()) << name << " while a build runs, " << when;
      EXPECT_FALSE(t.FMain->RecentProjectsMenu->menuAction()->isEnabled()) << when;
    };
    QTimer::singleShot(0, t.FMain.get(), [&t, &ran, flag, reach, outside, expectWaiting] {
      ran = true;
      expectWaiting("before the switch");
      if (reach == TReach::TreeNode) {
        t.SwitchTo(t.B());
      } else if (reach == TReach::RecentProject) {
        EXPECT_EQ(t.FMain->OpenProject(QString::fromStdString(t.BFile(".qbpav"))), 0);
      } else {
        // No to "Save Project Group", should the group be closed.
        t.Dialogs.Answer(idNo);
        EXPECT_NE(t.FMain->OpenProject(outside), 0);
        EXPECT_EQ(t.Dialogs.PendingAnswers(), 1u) << "a question while the build runs";
        t.Dialogs.Clear();
        EXPECT_EQ(t.Manager().Group().Count(), 2);
        EXPECT_EQ(t.FMain->GetActiveProject(), t.A());
      }
      expectWaiting("after the switch");
      // The tree's Delete on a project node asks nothing either.
      t.Dialogs.Answer(idYes);  // "Close project?", should it be asked
      QTreeView* tree = t.Tree();
      tree->setFocus();
      tree->setCurrentIndex(t.Manager().FindProjectNode(t.A()));
      QTest::keyClick(tree, Qt::Key_Delete);
      EXPECT_EQ(t.Dialogs.PendingAnswers(), 1u) << "a question while the build runs";
      t.Dialogs.Clear();
      EXPECT_EQ(t.Manager().Group().Count(), 2);
      // No second build runs beside the first.
      EXPECT_NE(t.FMain->Build(false, false, true, false), 0);
      test::WriteAll(flag, "");
    });
    t.Trigger("actBuild");
    t.UseCompiler(*t.FMain, false);
    ASSERT_TRUE(ran);
    if (reach == TReach::ProjectOutsideTheGroup) {
      ASSERT_EQ(t.FMain->GetActiveProject(), t.A());
      EXPECT_EQ(t.Find((t.FRoot / "c" / "c.qbpav").string()), nullptr);
      EXPECT_NE(test::ReadAll(t.AFile(".log")).find(t.AFile(".qbpav")), std::string::npos);
      t.SwitchTo(t.B());
    }
    ASSERT_EQ(t.FMain->GetActiveProject(), t.B());
    const std::string text = t.MessagesText();
    EXPECT_EQ(text.find(t.AFile(".qbpav")), std::string::npos) << text;
    EXPECT_NE(text.find(t.BFile(".qbpav")), std::string::npos) << text;
    EXPECT_NE(test::ReadAll(t.AFile(".log")).find(t.AFile(".qbpav")), std::string::npos);
    EXPECT_EQ(test::ReadAll(t.BFile(".log")).find(t.AFile(".qbpav")), std::string::npos);
    for (const char* name : {"actEditProject", "actEditSearchPath", "actCleanProject", "actOpenProject"})
      EXPECT_TRUE(t.FMain->Action(name)->isEnabled()) << name << " after the build";
    EXPECT_TRUE(t.FMain->RecentProjectsMenu->menuAction()->isEnabled());
  };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    const std::string text = t.MessagesText();
    if (phase == TPhase::Back) {
      // A's messages are those of its build.
      EXPECT_NE(text.find(t.AFile(".qbpav")), std::string::npos) << text;
      EXPECT_EQ(text.find(t.BFile(".qbpav")), std::string::npos) << text;
    } else if (phase == TPhase::OnB) {
      EXPECT_EQ(text.find(t.AFile(".qbpav")), std::string::npos) << text;
    }
  };
  return row;
}

// Build All Projects (A, then B), then the switches: each project shows
// the messages of its own build in that run.
TRow BuildAllThenASwitchRow() {
  TRow row;
  row.Name = "BuildAllProjectsThenASwitch";
  row.Act = [](ProjectSwitch& t) {
    t.Trigger("actBuildAll");
    ASSERT_EQ(t.FMain->GetActiveProject(), t.B());
    const std::string text = t.MessagesText();
    EXPECT_NE(text.find(t.AFile(".qbpav")), std::string::npos) << text;
    EXPECT_NE(text.find(t.BFile(".qbpav")), std::string::npos) << text;
    // The run left B active: the group names another active project now.
    EXPECT_TRUE(t.Manager().Group().GroupModified);
  };
  row.Check = [](ProjectSwitch& t, TPhase phase, const std::vector<std::string>&) {
    if (phase != TPhase::Back) return;
    const std::string text = t.MessagesText();
    EXPECT_NE(text.find(t.AFile(".qbpav")), std::string::npos) << text;
    EXPECT_EQ(text.find(t.BFile(".qbpav")), std::string::npos) << text;
  };
  return row;
}

// The saved group "g" of A and B; A is saved as "twonew/two.qbpav" (which
// closes the group), B is added again and the IDE closes with Yes to the
// group question: the new group asks for a name of its own and "g" is left
// as it was. The next start opens the new group.
TRow SaveProjectAsThenANewGroupRow() {
  TRow row;
  row.Name = "SaveProjectAsThenANewGroupExitWithYes";
  row.Scenario = [](ProjectSwitch& t) {
    TfrmMain& main = t.StartIde();
    ASSERT_EQ(main.OpenProject(QString::fromStdString(t.AFile(".qbpav"))), 0);
    t.FileDialogs.Answer({QString::fromStdString(t.BFile(".qbpav"))});
    main.Action("actAddProjectToGroup")->trigger();
    const fs::path g = t.FRoot / "g.qbavgroup";
    t.FileDialogs.Answer({t.Q(g)});
    main.Action("actSaveProjectGroup")->trigger();
    const std::vector<std::string> saved = ProjectSwitch::GroupFile(g);
    ASSERT_EQ(saved, (std::vector<std::string>{"Count=2", "Project0=two/two.qbpav", "Project1=strs/strs.qbpav",
                                               "Index=1"}));
    t.SwitchTo(t.A());
    t.Caret(t.PageA(), 4);
    t.Trigger("actToggleBreakpoint");
    // Save Project As starts in A's folder.
    const fs::path copy = t.FRoot / "twonew" / "two.qbpav";
    fs::create_directories(copy.parent_path());
    t.FileDialogs.Answer({t.Q(copy)});
    t.Dialogs.Answer(idNo);  // the changed group ("Save Project Group")
    const size_t calls = t.FileDialogs.Calls().size();
    main.Action("actSaveProjectAs")->trigger();
    ASSERT_GT(t.FileDialogs.Calls().size(), calls);
    EXPECT_EQ(QDir(t.FileDialogs.Calls()[calls].InitialFolder).absolutePath().toStdString(), t.AFolder().string());
    ASSERT_EQ(t.Manager().Group().Count(), 1);
    EXPECT_EQ(t.Manager().Group().GroupFileName(), "");
    // The closed A wrote its breakpoint.
    EXPECT_EQ(ProjectSwitch::XmlTexts(t.AFile(".brk"), "BP", "UnitName", "Line"),
              std::vector<std::string>{"two.qbas@4"});
    t.FileDialogs.Answer({QString::fromStdString(t.BFile(".qbpav"))});
    main.Action("actAddProjectToGroup")->trigger();
    ASSERT_EQ(t.Manager().Group().Count(), 2);
    // Alt+X, Yes: a name is asked for the new group.
    const fs::path fresh = t.FRoot / "fresh.qbavgroup";
    t.Dialogs.Answer(idYes);
    t.FileDialogs.Answer({t.Q(fresh)});
    ASSERT_TRUE(main.close());
    EXPECT_EQ(t.FileDialogs.PendingAnswers(), 0u) << "no name was asked for the new group";
    EXPECT_EQ(t.Dialogs.PendingAnswers(), 0u);
    t.FMain.reset();
    EXPECT_EQ(ProjectSwitch::GroupFile(g), saved);
    EXPECT_EQ(ProjectSwitch::GroupFile(fresh), (std::vector<std::string>{"Count=2", "Project0=twonew/two.qbpav",
                                                                          "Project1=strs/strs.qbpav", "Index=1"}));
    t.StartIde();
    ASSERT_EQ(t.Manager().Group().Count(), 2);
    EXPECT_EQ(t.Manager().Group().GroupFileName(), fresh.string());
    EXPECT_EQ(t.FMain->GetActiveProject(), t.B());
    EXPECT_TRUE(t.BreakpointRows().empty());
    t.SwitchTo(t.Find(copy.string()));
    EXPECT_TRUE(t.BreakpointRows().empty()) << "the copy is a project of its own";
  };
  return row;
}

// The exit questions, each answered Cancel in turn: the group's (A made
// active changed it), B's ("Save Project", its clock changed), the page of
// B's source and a page of no project. Cancel keeps every project, page,
// mark and the group as they were, and nothing is written; the exit then
// answered No writes nothing either, and the next start opens the saved
// group as it was.
TRow CancelAtAnExitQuestionRow(int cancelAt) {
  static const char* const kNames[] = {"CancelAtTheGroupQuestion", "CancelAtTheProjectQuestion",
                                       "CancelAtAProjectPagesQuestion", "CancelAtTheQuestionOfAPageOfNoProject"};
  TRow row;
  row.Name = kNames[cancelAt];
  row.Scenario = [cancelAt](ProjectSwitch& t) {
    test::WriteAll(t.FRoot / "loose.qbas", "module loose\r\nend.\r\n");
    TfrmMain& main = t.StartWithSavedGroup({t.FRoot / "loose.qbas"});
    const std::string groupBefore = test::ReadAll(t.FRoot / "both.qbavgroup");
    const std::string projectBefore = test::ReadAll(t.BFile(".qbpav"));
    // B: its clock and its page changed; a page of no project changed.
    main.FProjectSettings->advEdOscillator->setText("12");
    ASSERT_TRUE(t.B()->Modified);
    editor::TfrmEditor* pageB = t.Page(t.BFile(".qbas"));
    ASSERT_NE(pageB, nullptr);
    t.Caret(pageB, 1);
    QTest::keyClicks(pageB->SrcEditor, "x");
    editor::TfrmEditor* loose = t.Page((t.FRoot / "loose.qbas").string());
    ASSERT_NE(loose, nullptr);
    t.Caret(loose, 1);
    QTest::keyClicks(loose->SrcEditor, "y");
    // A active, with a bookmark.
    t.SwitchTo(t.A());
    t.Caret(t.PageA(), 3);
    QTest::keyClick(t.PageA()->SrcEditor, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_TRUE(t.Manager().Group().GroupModified) << "a switch of the active project changes the group";
    const QStringList questions = {"Save Project Group", "Save Project", "Save File", "Save File"};
    for (int i = 0; i < cancelAt; ++i) t.Dialogs.Answer(idNo);
    t.Dialogs.Answer(idCancel);
    const size_t shownBefore = t.Dialogs.Shown().size();
    EXPECT_FALSE(main.close());
    EXPECT_EQ(t.Dialogs.PendingAnswers(), 0u);
    QStringList asked;
    for (size_t i = shownBefore; i < t.Dialogs.Shown().size(); ++i) asked << t.Dialogs.Shown()[i].Instruction;
    EXPECT_EQ(asked, questions.mid(0, cancelAt + 1));
    // Nothing closed, nothing written.
    ASSERT_EQ(t.Manager().Group().Count(), 2);
    EXPECT_EQ(main.GetActiveProject(), t.A());
    EXPECT_EQ(t.Manager().Group().GroupFileName(), (t.FRoot / "both.qbavgroup").string());
    EXPECT_TRUE(t.Manager().Group().GroupModified);
    EXPECT_TRUE(t.B()->Modified);
    ASSERT_EQ(t.Page(t.BFile(".qbas")), pageB);
    EXPECT_TRUE(pageB->IsModified());
    ASSERT_EQ(t.Page((t.FRoot / "loose.qbas").string()), loose);
    EXPECT_TRUE(loose->IsModified());
    EXPECT_NE(t.PageA(), nullptr);
    EXPECT_EQ(t.BookmarkRows(), std::vector<std::string>{"2@3 two.qbas"});
    EXPECT_EQ(test::ReadAll(t.FRoot / "both.qbavgroup"), groupBefore);
    EXPECT_FALSE(fs::exists(t.AFile(".bmk")));
    // The exit again, No to everything; behind each page's question is
    // that page.
    QStringList pagesAsked;
    t.Dialogs.OnShown = [&](const TShownDialog& d) {
      if (d.Instruction != "Save File") return;
      const int tab = main.EditorContainer->currentIndex();
      pagesAsked << d.Content + " / " + main.EditorContainer->tabText(tab);
    };
    for (int i = 0; i < 4; ++i) t.Dialogs.Answer(idNo);
    const bool closed = main.close();
    t.Dialogs.OnShown = nullptr;
    ASSERT_TRUE(closed);
    EXPECT_EQ(t.Dialogs.PendingAnswers(), 0u);
    EXPECT_EQ(pagesAsked.join(" | ").toStdString(),
              "Do you want to save changes to file \"strs.qbas\"? / strs.qbas* | "
              "Do you want to save changes to file \"loose.qbas\"? / loose.qbas*");
    t.FMain.reset();
    EXPECT_EQ(test::ReadAll(t.FRoot / "both.qbavgroup"), groupBefore);
    EXPECT_EQ(test::ReadAll(t.BFile(".qbpav")), projectBefore);
    EXPECT_EQ(test::ReadAll(t.BFile(".qbas")), "program strs\r\nmain:\r\nend.\r\n");
    EXPECT_EQ(test::ReadAll(t.FRoot / "loose.qbas"), "module loose\r\nend.\r\n");
    EXPECT_EQ(ProjectSwitch::XmlTexts(t.AFile(".bmk"), "BM", "ID", "Line"), std::vector<std::string>{"2@3"});
    // The saved group opens as it was saved: B active.
    t.StartIde();
    ASSERT_EQ(t.Manager().Group().Count(), 2);
    EXPECT_EQ(t.FMain->GetActiveProject(), t.B());
    t.SwitchTo(t.A());
    EXPECT_EQ(t.BookmarkRows(), std::vector<std::string>{"2@3 two.qbas"});
  };
  return row;
}

// Every road that closes the projects of a changed group (the saved group
// of A and B, A made active since, A's page changed), answered Yes, No or
// Cancel: all its questions come before anything closes, and behind a
// page's question is that page. Yes saves the group as the user had it
// and the page (a copy of Save Project As holds the saved text); No
// leaves the files as they were; Cancel (at the page's question, after
// the group's was answered) leaves the projects, the page and the group
// as they were. New Project closes only the open project whose file it
// makes anew (it asks no group question); Open Project Group closes the
// pages of no project as well.
enum class TRoad { SaveProjectAs, OpenProject, CloseAll, RecentProject, HandOver, NewProject, OpenProjectGroup };

TRow ClosingRoadRow(TRoad road, int answer) {
  static const char* const kNames[][3] = {
      {"SaveProjectAsAnsweredYes", "SaveProjectAsAnsweredNo", "SaveProjectAsAnsweredCancel"},
      {"OpenProjectAnsweredYes", "OpenProjectAnsweredNo", "OpenProjectAnsweredCancel"},
      {"CloseProjectGroupAnsweredYes", "CloseProjectGroupAnsweredNo", "CloseProjectGroupAnsweredCancel"},
      {"RecentProjectAnsweredYes", "RecentProjectAnsweredNo", "RecentProjectAnsweredCancel"},
      {"HandOverAnsweredYes", "HandOverAnsweredNo", "HandOverAnsweredCancel"},
      {"NewProjectOverAnOpenOneAnsweredYes", "NewProjectOverAnOpenOneAnsweredNo",
       "NewProjectOverAnOpenOneAnsweredCancel"},
      {"OpenProjectGroupAnsweredYes", "OpenProjectGroupAnsweredNo", "OpenProjectGroupAnsweredCancel"}};
  TRow row;
  row.Name = kNames[int(road)][answer == idYes ? 0 : answer == idNo ? 1 : 2];
  row.Scenario = [road, answer](ProjectSwitch& t) {
    const QString c = t.Project("c", {"c.qbas"});
    const fs::path groupFile = t.FRoot / "both.qbavgroup";
    test::WriteAll(t.FRoot / "loose.qbas", "module loose\r\nend.\r\n");
    TfrmMain& main = t.StartWithSavedGroup({t.FRoot / "loose.qbas"});
    const std::string groupBefore = test::ReadAll(groupFile);
    const std::string projectBefore = test::ReadAll(t.AFile(".qbpav"));
    t.SwitchTo(t.A());
    ASSERT_TRUE(t.Manager().Group().GroupModified);
    editor::TfrmEditor* page = t.PageA();
    ASSERT_NE(page, nullptr);
    t.Caret(page, 1);
    QTest::keyClicks(page->SrcEditor, "x");
    const std::string edited = page->SrcEditor->GetText();
    ASSERT_NE(edited, kProgramA);
    // B's page changed too: its question comes after A's.
    editor::TfrmEditor* pageB = t.Page(t.BFile(".qbas"));
    ASSERT_NE(pageB, nullptr);
    t.Caret(pageB, 1);
    QTest::keyClicks(pageB->SrcEditor, "y");
    const std::string editedB = pageB->SrcEditor->GetText();
    // A page of no project in front: each page's question brings its page
    // forward.
    t.Caret(t.Page((t.FRoot / "loose.qbas").string()), 1);
    ASSERT_FALSE(t.A()->Modified);
    ASSERT_FALSE(t.B()->Modified);

    // New Project closes A alone; the other roads close A and B, and a
    // Cancel comes at B's page, the last question, after A's was answered.
    const bool groupRoad = road != TRoad::NewProject;
    const fs::path copy = t.FRoot / "twonew" / "two.qbpav";
    if (groupRoad) {
      t.Dialogs.Answer(answer == idYes ? idYes : idNo);  // "Save Project Group"
      t.Dialogs.Answer(answer == idYes ? idYes : idNo);  // "Save File" of A's page
      t.Dialogs.Answer(answer);                          // "Save File" of B's page
    } else {
      t.Dialogs.Answer(idYes);   // "Project override"
      t.Dialogs.Answer(answer);  // "Save File" of A's page
    }
    QStringList behind;
    t.Dialogs.OnShown = [&](const TShownDialog& d) {
      if (d.Instruction == "Save File") behind << main.EditorContainer->tabText(main.EditorContainer->currentIndex());
    };
    const size_t shownBefore = t.Dialogs.Shown().size();
    switch (road) {
      case TRoad::SaveProjectAs:
        fs::create_directories(copy.parent_path());
        t.FileDialogs.Answer({t.Q(copy)});
        t.Trigger("actSaveProjectAs");
        break;
      case TRoad::OpenProject:
        t.FileDialogs.Answer({c});
        t.Trigger("actOpenProject");
        break;
      case TRoad::CloseAll:
        t.Trigger("actCloseProjectGroup");
        break;
      case TRoad::RecentProject: {
        main.MRUProjects.Add(Path8(c));
        main.MRUProjectsChange();
        emit main.RecentProjectsMenu->aboutToShow();
        QAction* item = nullptr;
        for (QAction* a : main.RecentProjectsMenu->actions())
          if (a->text().endsWith(c)) item = a;
        ASSERT_NE(item, nullptr);
        item->trigger();
        break;
      }
      case TRoad::HandOver:
        main.WMCopyData(platform::EncodeArgumentList({c}));
        break;
      case TRoad::OpenProjectGroup:
        test::WriteAll(t.FRoot / "cg.qbavgroup", "[PROJECTS]\r\nCount=1\r\nProject0=c/c.qbpav\r\n[ActiveProject]\r\nIndex=0\r\n");
        t.FileDialogs.Answer({t.Q(t.FRoot / "cg.qbavgroup")});
        t.Trigger("actOpenProjectGroup");
        break;
      case TRoad::NewProject:
        t.ToolDialogs.push_back([&t](QDialog& d) {
          auto& w = dynamic_cast<TfrmProjectWizard&>(d);
          w.show();
          w.Next_Bnt->click();
          w.projectNameEdit->setText("two");
          w.projectFolderEdit->setText(QString::fromStdString(t.AFolder().string()));
          w.deviceName_CB->setCurrentIndex(w.deviceName_CB->findText("ATMEGA328P"));
          w.deviceClock_Edt->setText("8");
          w.Next_Bnt->click();
          // A Cancel keeps the wizard on its page: the user then leaves it.
          if (w.ProjectWizard_Pager->currentIndex() == 1) {
            w.reject();
            return w.result();
          }
          for (int i = 0; i < 3 && w.isVisible(); ++i) w.Next_Bnt->click();
          return w.result();
        });
        t.Trigger("actNewProject");
        break;
    }
    QApplication::processEvents();
    t.Dialogs.OnShown = nullptr;
    EXPECT_EQ(t.Dialogs.PendingAnswers(), 0u);
    QStringList asked;
    for (size_t i = shownBefore; i < t.Dialogs.Shown().size(); ++i) asked << t.Dialogs.Shown()[i].Instruction;
    EXPECT_EQ(asked, groupRoad ? QStringList({"Save Project Group", "Save File", "Save File"})
                               : QStringList({"Project override", "Save File"}));
    EXPECT_EQ(behind, groupRoad ? QStringList({"two.qbas*", "strs.qbas*"}) : QStringList{"two.qbas*"});

    std::vector<std::string> open;
    for (int32_t i = 0; i < t.Manager().Group().Count(); ++i) open.push_back(t.Manager().Group().At(i)->FileName);
    if (answer == idCancel) {
      // Nothing closed, nothing written.
      EXPECT_EQ(open, (std::vector<std::string>{t.AFile(".qbpav"), t.BFile(".qbpav")}));
      EXPECT_EQ(main.GetActiveProject(), t.A());
      EXPECT_TRUE(t.Manager().Group().GroupModified);
      EXPECT_EQ(t.Manager().Group().GroupFileName(), groupFile.string());
      ASSERT_EQ(t.PageA(), page);
      EXPECT_TRUE(page->IsModified());
      EXPECT_EQ(page->SrcEditor->GetText(), edited);
      ASSERT_EQ(t.Page(t.BFile(".qbas")), pageB);
      EXPECT_EQ(pageB->SrcEditor->GetText(), editedB);
      EXPECT_EQ(test::ReadAll(groupFile), groupBefore);
      EXPECT_EQ(test::ReadAll(t.AFile(".qbas")), kProgramA);
      EXPECT_EQ(test::ReadAll(t.AFile(".qbpav")), projectBefore);
      EXPECT_FALSE(fs::exists(copy));
      return;
    }
    // The group file: Yes wrote the group the user had (A active); No and
    // a road without the group's question left it as it was.
    if (groupRoad && answer == idYes)
      EXPECT_EQ(ProjectSwitch::GroupFile(groupFile), (std::vector<std::string>{"Count=2", "Project0=two/two.qbpav",
                                                                              "Project1=strs/strs.qbpav", "Index=0"}));
    else
      EXPECT_EQ(test::ReadAll(groupFile), groupBefore);
    const std::string source = answer == idYes ? edited : std::string(kProgramA);
    EXPECT_EQ(test::ReadAll(t.AFile(".qbas")), source);
    if (groupRoad) {
      EXPECT_EQ(test::ReadAll(t.BFile(".qbas")), answer == idYes ? editedB : "program strs\r\nmain:\r\nend.\r\n");
    }
    std::vector<std::string> expected;
    if (road == TRoad::SaveProjectAs) {
      expected = {copy.string()};
      EXPECT_EQ(test::ReadAll(copy.parent_path() / "two.qbas"), source);
    } else if (road == TRoad::CloseAll) {
      expected = {};
    } else if (road == TRoad::NewProject) {
      expected = {t.BFile(".qbpav"), t.AFile(".qbpav")};
    } else {
      expected = {(t.FRoot / "c" / "c.qbpav").string()};
    }
    EXPECT_EQ(open, expected);
  };
  return row;
}

// A project of the ATmega328P, Edit Project opened and cancelled, then a
// project of the ATmega2560 handed over by a second start (which closes
// the first): the windows that show the project's settings show the new
// one's, and its build is of its device.
TRow DeviceChangeByAHandOverRow() {
  TRow row;
  row.Name = "EditProjectCancelledThenAProjectOfAnotherDeviceHandedOver";
  row.Scenario = [](ProjectSwitch& t) {
    TfrmMain& main = t.StartIde();
    ASSERT_EQ(main.OpenProject(QString::fromStdString(t.BFile(".qbpav"))), 0);
    t.ToolDialogs.push_back([](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmConfigs&>(d);
      dialog.show();
      QApplication::processEvents();
      QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton);
      return dialog.result();
    });
    t.Trigger("actEditProject");
    ASSERT_TRUE(t.ToolDialogs.empty());
    main.WMCopyData(platform::EncodeArgumentList({QString::fromStdString(t.AFile(".qbpav"))}));
    QApplication::processEvents();
    ASSERT_EQ(t.Manager().Group().Count(), 1);
    ASSERT_EQ(main.GetActiveProject(), t.A());
    EXPECT_EQ(main.FProjectSettings->DeviceText(), "ATMEGA2560");
    EXPECT_EQ(main.FProjectSettings->ClockText().toDouble(), 8.0);
    main.EditProject(false);
    EXPECT_EQ(main.FEditProject->DeviceText(), "ATMEGA2560");
    const std::vector<std::string> args = t.Build();
    EXPECT_TRUE(ProjectSwitch::Has(args, "-pATmega2560"));
    EXPECT_TRUE(ProjectSwitch::Has(args, "-fo8"));
    EXPECT_TRUE(t.Dialogs.Shown().empty());
  };
  return row;
}

std::vector<TRow> Rows() {
  return {{"Nothing", [](ProjectSwitch&) {}, CheckNothing},
          EditProjectRow(),
          BookmarkRow(false),
          BookmarkRow(true),
          BreakpointRow(),
          MarksMovedWhileOnBRow(),
          BookmarkOnAPageWhileOnBRow(),
          WatchRow(),
          SearchPathRow(),
          MessagesRow(),
          ActiveCommentRow(),
          BreakpointOnAPageWhileOnBRow(),
          MarksFollowASaveAsRow(false),
          MarksFollowASaveAsRow(true),
          BuildAcrossASwitchRow(TReach::TreeNode),
          BuildAcrossASwitchRow(TReach::RecentProject),
          BuildAcrossASwitchRow(TReach::ProjectOutsideTheGroup),
          BuildAllThenASwitchRow(),
          SaveProjectAsThenANewGroupRow(),
          CancelAtAnExitQuestionRow(0),
          CancelAtAnExitQuestionRow(1),
          CancelAtAnExitQuestionRow(2),
          CancelAtAnExitQuestionRow(3),
          ClosingRoadRow(TRoad::SaveProjectAs, idYes),
          ClosingRoadRow(TRoad::SaveProjectAs, idNo),
          ClosingRoadRow(TRoad::SaveProjectAs, idCancel),
          ClosingRoadRow(TRoad::OpenProject, idYes),
          ClosingRoadRow(TRoad::OpenProject, idNo),
          ClosingRoadRow(TRoad::OpenProject, idCancel),
          ClosingRoadRow(TRoad::CloseAll, idYes),
          ClosingRoadRow(TRoad::CloseAll, idNo),
          ClosingRoadRow(TRoad::CloseAll, idCancel),
          ClosingRoadRow(TRoad::RecentProject, idYes),
          ClosingRoadRow(TRoad::RecentProject, idNo),
          ClosingRoadRow(TRoad::RecentProject, idCancel),
          ClosingRoadRow(TRoad::HandOver, idYes),
          ClosingRoadRow(TRoad::HandOver, idNo),
          ClosingRoadRow(TRoad::HandOver, idCancel),
          ClosingRoadRow(TRoad::NewProject, idYes),
          ClosingRoadRow(TRoad::NewProject, idNo),
          ClosingRoadRow(TRoad::NewProject, idCancel),
          ClosingRoadRow(TRoad::OpenProjectGroup, idYes),
          ClosingRoadRow(TRoad::OpenProjectGroup, idNo),
          ClosingRoadRow(TRoad::OpenProjectGroup, idCancel),
          DeviceChangeByAHandOverRow()};
}

class ProjectSwitchRow : public ProjectSwitch, public ::testing::WithParamInterface<size_t> {};

TEST_P(ProjectSwitchRow, AProjectKeepsItsStateAcrossASwitchAndAReopen) {
  const TRow row = Rows()[GetParam()];
  FRealCompiler = row.RealCompiler;
  MakeProjects();
  if (row.Scenario) {
    row.Scenario(*this);
    return;
  }
  TfrmMain& main = StartIde();
  ASSERT_EQ(main.OpenProject(QString::fromStdString(AFile(".qbpav"))), 0);
  // Project > Add Project: B joins the group and is active.
  FileDialogs.Answer({QString::fromStdString(BFile(".qbpav"))});
  main.Action("actAddProjectToGroup")->trigger();
  ASSERT_EQ(main.GetActiveProject(), B());
  Build();
  SwitchTo(A());
  row.Act(*this);
  if (HasFatalFailure()) return;

  SwitchTo(B());
  if (row.WhileOnB) row.WhileOnB(*this);
  std::vector<std::string> args = Build();
  ASSERT_FALSE(args.empty());
  {
    SCOPED_TRACE("B active");
    row.Check(*this, TPhase::OnB, args);
  }
  SwitchTo(A());
  {
    SCOPED_TRACE("A active again");
    row.Check(*this, TPhase::Back, {});
  }
  args = Build();
  {
    SCOPED_TRACE("A built");
    row.Check(*this, TPhase::Built, args);
  }
  CloseAndReopen();
  if (HasFatalFailure()) return;
  args = Build();
  {
    SCOPED_TRACE("reopened");
    row.Check(*this, TPhase::Reopened, args);
  }
  EXPECT_EQ(Dialogs.PendingAnswers(), 0u);
  for (const TShownDialog& d : Dialogs.Shown())
    EXPECT_TRUE(d.Instruction == "Save Project Group" || d.Instruction == "Stop debugger?" ||
                d.Instruction == "Save changes?")
        << d.Instruction.toStdString() << ": " << d.Content.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, ProjectSwitchRow, ::testing::Range(size_t(0), Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Rows()[info.param].Name; });

// ---- more of what follows the active project -------------------------------------

// Two projects of one device: the fuse settings Edit Project gives A are
// not written into B's ".cfg" when Save All saves both.
TEST_F(ProjectSwitch, AFuseChangeOfOneProjectStaysOutOfAnotherOfTheSameDevice) {
  MakeProjects();
  test::WriteAll(AFolder() / "two.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\n"
                                          "File0=two.qbas\r\n");
  TfrmMain& main = StartIde();
  ASSERT_EQ(main.OpenProject(QString::fromStdString(AFile(".qbpav"))), 0);
  FileDialogs.Answer({QString::fromStdString(BFile(".qbpav"))});
  main.Action("actAddProjectToGroup")->trigger();
  // B changed (its clock) and left unsaved.
  main.FProjectSettings->advEdOscillator->setText("12");
  ASSERT_TRUE(B()->Modified);
  SwitchTo(A());
  ToolDialogs.push_back([](QDialog& d) {
    auto& dialog = dynamic_cast<TfrmConfigs&>(d);
    dialog.show();
    QApplication::processEvents();
    QCheckBox* box = FuseBox(dialog, "");
    EXPECT_NE(box, nullptr);
    if (box) box->click();
    QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
    return dialog.result();
  });
  Trigger("actEditProject");
  const std::vector<std::string> fuses = CfgBytes(AFile(".cfg"), nullptr);
  Trigger("actSaveAll");
  EXPECT_NE(test::ReadAll(BFile(".qbpav")).find("Clock=12000000\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(BFile(".cfg")) && CfgBytes(BFile(".cfg"), nullptr) == fuses)
      << "B's .cfg holds A's fuse settings";
  EXPECT_EQ(CfgBytes(AFile(".cfg"), nullptr), fuses);
}

// Build All Projects gathers the projects' messages in one list: a
// project made active afterwards shows the messages of its build in that
// run, not those of a build before it.
TEST_F(ProjectSwitch, AfterBuildAllProjectsEachProjectShowsItsBuildOfTheRun) {
  MakeProjects();
  TfrmMain& main = StartIde();
  ASSERT_EQ(main.OpenProject(QString::fromStdString(AFile(".qbpav"))), 0);
  FileDialogs.Answer({QString::fromStdString(BFile(".qbpav"))});
  main.Action("actAddProjectToGroup")->trigger();
  SwitchTo(A());
  Build();
  SwitchTo(B());
  Trigger("actBuildAll");
  EXPECT_NE(MessagesText().find(AFile(".qbpav")), std::string::npos);
  EXPECT_NE(MessagesText().find(BFile(".qbpav")), std::string::npos);
  // The builds of the run: A's once, B's once.
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  SwitchTo(A());
  EXPECT_EQ(count(MessagesText(), AFile(".qbpav")), 1u) << MessagesText();
  EXPECT_EQ(count(MessagesText(), BFile(".qbpav")), 0u) << MessagesText();
  SwitchTo(B());
  EXPECT_EQ(count(MessagesText(), BFile(".qbpav")), 1u) << MessagesText();
  EXPECT_EQ(count(MessagesText(), AFile(".qbpav")), 0u) << MessagesText();
}

// The group file names a project active that is gone: the group opens
// with its first project active and Build works.
TEST_F(ProjectSwitch, AGroupWhoseActiveProjectIsMissingOpensWithTheFirstActive) {
  MakeProjects();
  const std::string group = (FRoot / "g.qbavgroup").string();
  test::WriteAll(group, "[PROJECTS]\r\nCount=3\r\nProject0=two/two.qbpav\r\nProject1=strs/strs.qbpav\r\n"
                        "Project2=gone/gone.qbpav\r\n[ActiveProject]\r\nIndex=2\r\n");
  TfrmMain& main = StartIde();
  ASSERT_EQ(main.LoadProjectGroup(QString::fromStdString(group)), 0);
  ASSERT_EQ(Manager().Group().Count(), 2);
  EXPECT_EQ(main.GetActiveProject(), A());
  EXPECT_TRUE(main.Action("actBuild")->isEnabled());
  EXPECT_TRUE(Has(Build(), "-N" + AFile(".qbpav")));
  EXPECT_EQ(Shown("Project not found"), 1);
}

// A group file that names no active project opens with none active: Build
// (Ctrl+F9), Build + Program, Start Debugger (F9) and a breakpoint on a page
// of no project say so; a page of the group's project keeps its breakpoint
// with its project.
TEST_F(ProjectSwitch, WithNoProjectActiveTheCommandsSaySo) {
  MakeProjects();
  const fs::path loose = FRoot / "loose.qbas";
  test::WriteAll(loose.string(), "program loose\r\nmain:\r\nend.\r\n");
  const std::string group = (FRoot / "g.qbavgroup").string();
  test::WriteAll(group, "[PROJECTS]\r\nCount=2\r\nProject0=two/two.qbpav\r\nProject1=strs/strs.qbpav\r\n");
  TfrmMain& main = StartIde();
  ASSERT_EQ(main.LoadProjectGroup(QString::fromStdString(group)), 0);
  ASSERT_EQ(Manager().Group().Count(), 2);
  ASSERT_EQ(main.GetActiveProject(), nullptr);
  const QString said = "No project is active.";
  int expected = 0;
  for (const char* action : {"actBuild", "actRebuildAllSources", "actBuildProgram", "actStartDebugger"}) {
    SCOPED_TRACE(action);
    // As the window's poll leaves them.
    main.UpdateBuildActions();
    main.UpdateDebugActions();
    ASSERT_TRUE(main.Action(action)->isEnabled());
    Dialogs.Answer(idOK);
    main.Action(action)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Shown(said), ++expected);
    EXPECT_TRUE(main.BuildRoad()->LastCommandLine().Arguments.empty());
    EXPECT_FALSE(main.Action("actStopDebugger")->isEnabled());
  }
  ASSERT_EQ(main.OpenFile(Q(fs::path(AFile(".qbas")))), 0);
  Caret(PageA(), 2);
  Trigger("actToggleBreakpoint");
  EXPECT_EQ(Shown(said), expected);
  EXPECT_GE(PageA()->BreakpointLineOf(2), 0);
  ASSERT_EQ(main.OpenFile(Q(loose)), 0);
  Dialogs.Answer(idOK);
  Trigger("actToggleBreakpoint");
  EXPECT_EQ(Shown(said), expected + 1);
}

// A project that was never active keeps the rows of its bookmarks file for
// a bookmark set on its page; a damaged file is said to be so, as it is
// for the active project, before the close writes the rows back.
TEST_F(ProjectSwitch, ADamagedBookmarksFileOfAProjectNeverActiveIsSaidSo) {
  MakeProjects();
  test::WriteAll(AFile(".bmk"), "<BOOKMARKS><BM><ID>1</ID><Line>2");
  const std::string group = (FRoot / "g.qbavgroup").string();
  test::WriteAll(group, "[PROJECTS]\r\nCount=2\r\nProject0=two/two.qbpav\r\nProject1=strs/strs.qbpav\r\n"
                        "[ActiveProject]\r\nIndex=1\r\n");
  TfrmMain& main = StartIde();
  ASSERT_EQ(main.LoadProjectGroup(QString::fromStdString(group)), 0);
  ASSERT_EQ(main.GetActiveProject(), B());
  ASSERT_EQ(main.OpenFile(QString::fromStdString(AFile(".qbas"))), 0);
  editor::TfrmEditor* page = PageA();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Shown("Bookmarks not loaded"), 0);
  Caret(page, 3);
  QTest::keyClick(page->SrcEditor, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(Shown("Bookmarks not loaded"), 1);
  EXPECT_TRUE(BookmarkRows().empty());
}

// Programming that failed shows in the status bar for its project only.
TEST_F(ProjectSwitch, ProgrammingFailedShowsForTheProjectItFailedFor) {
  MakeProjects();
  // The suite's registry of a user of its own, naming a programmer that
  // fails with a message.
  const fs::path config = test::ScratchFolder("xdg");
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before ? before : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  struct TRestore {
    std::string Value;
    bool Set;
    ~TRestore() {
      if (Set)
        ::setenv("XDG_CONFIG_HOME", Value.c_str(), 1);
      else
        ::unsetenv("XDG_CONFIG_HOME");
    }
  } restore{saved, before != nullptr};
  TfrmMain& main = StartIde();
  const fs::path programmer = config / "failing-programmer";
  test::WriteAll(programmer, "#!/bin/sh\necho 'Branwick: Programmer not found' >&2\nexit 1\n");
  fs::permissions(programmer, fs::perms::owner_all);
  ASSERT_TRUE(platform::TSuiteRegistry().WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath,
                                                      programmer.string()));
  ASSERT_EQ(main.OpenProject(QString::fromStdString(AFile(".qbpav"))), 0);
  FileDialogs.Answer({QString::fromStdString(BFile(".qbpav"))});
  main.Action("actAddProjectToGroup")->trigger();
  Trigger("actProgram");
  ASSERT_TRUE(main.ProgramStarter()->WaitForProgrammer(20000));
  QApplication::processEvents();
  main.UpdateStatusBar();
  auto status = [&] { return main.StatusPanel(4)->text().toStdString(); };
  EXPECT_NE(status().find("Programming failed"), std::string::npos) << status();
  SwitchTo(A());
  main.UpdateStatusBar();
  EXPECT_EQ(status().find("Programming failed"), std::string::npos) << status();
  EXPECT_TRUE(main.StatusPanel(4)->toolTip().isEmpty());
  SwitchTo(B());
  main.UpdateStatusBar();
  EXPECT_NE(status().find("Programming failed"), std::string::npos) << status();
  EXPECT_EQ(main.StatusPanel(4)->toolTip(), "Programming failed: Programmer not found");
}

// The watch of a string[20] of a program the real compiler built shows
// the string's text in one row.
TEST_F(ProjectSwitch, AStringWatchShowsItsTextInOneRow) {
  MakeProjects();
  test::WriteAll(AFolder() / "two.qbas", "program two\r\ndim txt as string[20]\r\nmain:\r\n  txt = \"hello\"\r\n"
                                         "  txt = \"hello\"\r\nend.\r\n");
  FRealCompiler = true;
  TfrmMain& main = StartIde();
  ASSERT_EQ(main.OpenProject(QString::fromStdString(AFile(".qbpav"))), 0);
  ASSERT_EQ(main.Build(false, false, true, false), 0);
  Trigger("actStartDebugger");
  Caret(PageA(), 5);
  Trigger("actRunToCursor");
  ASSERT_EQ(PageA()->ExecutionLine(), 5);
  Caret(PageA(), 5, 4);
  Trigger("actAddWatch");
  ASSERT_EQ(WatchNames(), std::vector<std::string>{"txt"});
  const TWatchNode& node = *Watches().Tree().Roots.front();
  EXPECT_EQ(Watches().Tree().FormatValue(*node.Entry), "'hello'");
  EXPECT_TRUE(node.Children.empty());
  Trigger("actStopDebugger");
}

// Recent Projects numbers the projects it shows without a gap where a
// project is gone.
TEST_F(ProjectSwitch, RecentProjectsAreNumberedWithoutAGap) {
  MakeProjects();
  const QString c = Project("c", {"c.qbas"});
  TfrmMain& main = StartIde();
  for (const QString& file : {QString::fromStdString(AFile(".qbpav")), QString::fromStdString(BFile(".qbpav")), c})
    ASSERT_EQ(main.OpenProject(file), 0);
  // Newest first: c, strs, two; strs goes.
  fs::remove_all(BFolder());
  for (QMenu* menu : {main.RecentProjectsMenu, main.pmRecentProjects}) {
    emit menu->aboutToShow();
    QStringList captions;
    for (QAction* a : menu->actions()) captions << a->text();
    EXPECT_EQ(captions, QStringList({"&0. " + c, "&1. " + QString::fromStdString(AFile(".qbpav"))}));
  }
}

}  // namespace
}  // namespace test_project_switch
}  // namespace qb::ide
