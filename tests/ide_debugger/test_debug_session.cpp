// Debugging in the main window, offscreen: a small project is built with the
// real qbavr of the build tree and debugged in the real simulator, as a
// user does it (start, step, breakpoints, run, hover, stop). The expected
// values are written down by hand from the program.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "compiler/sim/avr_simulator.h"
#include "ide/common/dialogs.h"
#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/debugger-tools/breakpoints_window.h"
#include "ide/debugger-tools/debugger_window_set.h"
#include "ide/debugger-tools/debugger_windows.h"
#include "ide/debugger-tools/ram_window.h"
#include "ide/debugger-tools/watch_window.h"
#include "ide/editor/page/editor_page.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/main_window.h"
#include "ide/shell/project_panel/project_panel.h"
#include "platform/text.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_debug_session {
namespace {

namespace fs = std::filesystem;

// Line numbers below are those of this text.
const char* const kProgram =
    "program dbgdemo\r\n"                       // 1
    "\r\n"
    "structure TPoint\r\n"
    "  dim x as word\r\n"
    "  dim y as byte\r\n"                       // 5
    "end structure\r\n"
    "\r\n"
    "structure TInner\r\n"
    "  dim c as byte\r\n"
    "end structure\r\n"                         // 10
    "\r\n"
    "structure TOuter\r\n"
    "  dim b as ^TInner\r\n"
    "end structure\r\n"
    "\r\n"                                      // 15
    "const Ratio as float = 1.5\r\n"
    "\r\n"
    "dim k as byte\r\n"
    "dim total as word\r\n"
    "dim pt as TPoint\r\n"                      // 20
    "dim p as ^TPoint\r\n"
    "dim inner as TInner\r\n"
    "dim a as TOuter\r\n"
    "\r\n"
    "sub procedure AddTo(dim n as byte)\r\n"    // 25
    "  total = total + n\r\n"
    "end sub\r\n"
    "\r\n"
    "main:\r\n"
    "  k = 3\r\n"                               // 30
    "  pt.x = 1234\r\n"
    "  pt.y = 7\r\n"
    "  p = @pt\r\n"
    "  inner.c = 42\r\n"
    "  a.b = @inner\r\n"                        // 35
    "  AddTo(k)\r\n"
    "  AddTo(10)\r\n"
    "  inner.c = a.b^.c + p^.y - 7 + p^.x - 1234\r\n"
    "  while k < 200\r\n"
    "    k = k + 1\r\n"                         // 40
    "  wend\r\n"
    "  while 1 = 1\r\n"
    "  wend\r\n"
    "end.\r\n";

class DebugSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("cfg");
    FRoot = test::ScratchFolder("dbg");
  }
  void TearDown() override {
    if (!FMain) return;
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    if (TIdeProject* p = FMain->GetActiveProject()) p->SetModified(false);
    FMain->FProjectManager->Group().GroupModified = false;
    FMain->close();
    FMain.reset();
  }
  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.TaskDialog = &Dialogs;
    setup.Opener = &Opener;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }
  // The project with the program; built with qbavr unless told otherwise.
  TfrmMain& OpenProject(int clock = 8000000, bool build = true, const char* program = kProgram) {
    test::WriteAll(FRoot / "dbgdemo.qbas", program);
    test::WriteAll(FRoot / "dbgdemo.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=" + std::to_string(clock) +
                                                "\r\n[FILES]\r\nCount=1\r\nFile0=dbgdemo.qbas\r\n");
    TfrmMain& main = Start();
    EXPECT_EQ(main.OpenProject(QString::fromStdString((FRoot / "dbgdemo.qbpav").string())), 0);
    if (build) {
      EXPECT_EQ(main.Build(false, false, true, false), 0);
    }
    main.UpdateDebugActions();
    return main;
  }
  // Triggers the action. A command that does not come back (a run that
  // never reaches a stop: the program loops for ever) is failed and its run
  // stopped once the simulator has run far more cycles than any command of
  // these programs takes, so the test ends at once with its failures.
  void Trigger(const char* action) {
    QAction* a = FMain->Action(action);
    ASSERT_TRUE(a->isEnabled()) << action;
    constexpr int64_t kCycleBound = 20'000'000;
    const int64_t start = FMain->Debugger() ? FMain->Debugger()->TotalCycles : 0;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      TAvrCore* sim = FMain->Debugger();
      if (!sim || !sim->Running || sim->TotalCycles - start < kCycleBound) return;
      ADD_FAILURE() << action << " ran " << sim->TotalCycles - start << " cycles without coming back";
      sim->Running = 0;
      watchdog.stop();
    });
    watchdog.start(50);
    a->trigger();
  }
  editor::TfrmEditor& Page() { return *FMain->GetActiveEditor(); }
  int ExecLine() { return FMain->GetActiveEditor() ? FMain->GetActiveEditor()->ExecutionLine() : -2; }
  void Caret(int line, int column = 1) { Page().SrcEditor->SetCaretXY({column, line}); }
  int32_t Address(const std::string& name) {
    TAvrCore* sim = FMain->Debugger();
    for (int32_t i = 0; i < sim->GlobalWatches->Count(); ++i)
      if (sim->GlobalWatches->Objects(i)->Symbol->Name == name) return sim->GlobalWatches->Objects(i)->Symbol->Address;
    return -1;
  }
  // A global's bytes read through the simulator, little-endian.
  int64_t Global(const std::string& name) {
    TAvrCore* sim = FMain->Debugger();
    for (int32_t i = 0; i < sim->GlobalWatches->Count(); ++i) {
      const TSymbol* s = sim->GlobalWatches->Objects(i)->Symbol;
      if (s->Name != name) continue;
      int64_t v = 0;
      for (int32_t b = 0; b < s->Size; ++b) v |= int64_t(sim->ReadData(s->Address + b)) << (8 * b);
      return v;
    }
    ADD_FAILURE() << name;
    return -1;
  }
  // The globals qbsim prints when it runs the project's debug file to the
  // entry of the routine.
  std::map<std::string, std::string> QbsimGlobals(const std::string& routine, const std::vector<std::string>& names) {
    const std::string command = std::string(QB_BINARY_DIR) + "/tools/qbsim -routine " + routine + " '" +
                                (FRoot / "dbgdemo.dbg").string() + "' 2>&1";
    std::map<std::string, std::string> values;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return values;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) {
      const std::string line = buffer;
      for (const std::string& n : names) {
        const std::string head = "  " + n + " = ";
        if (line.rfind(head, 0) != 0) continue;
        const size_t end = line.find("  [", head.size());
        values[n] = line.substr(head.size(), end - head.size());
      }
    }
    ::pclose(p);
    return values;
  }
  std::string Hover(int line, int column) {
    editor::TfrmEditor& page = Page();
    FMain->HoverAt(&page, column, page.SrcEditor->LineToRow(line), QPoint(100, 100));
    return FMain->HoverHintText();
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const TShownDialog& d : Dialogs.Shown())
      if (d.Kind == "ShowError") out.push_back((d.Instruction + " | " + d.Content + " | " + d.ExpandedText).toStdString());
    return out;
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

TEST_F(DebugSessionTest, StartStepBreakRunHoverAndStop) {
  TfrmMain& main = OpenProject();
  main.SetDebuggerWindows(nullptr);  // the recording stand-ins
  ASSERT_TRUE(main.Action("actStartDebugger")->isEnabled());
  EXPECT_FALSE(main.Action("actStepOver")->isEnabled());
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  ASSERT_NE(main.GetActiveEditor(), nullptr);
  EXPECT_EQ(Page().ShortName, "dbgdemo.qbas");
  // The start-up code ran to the first line of main.
  EXPECT_EQ(ExecLine(), 30);
  // The executable lines are marked once the first command ran.
  auto* standIns = dynamic_cast<TDebuggerWindowStandIns*>(&main.DebuggerWindows());
  ASSERT_NE(standIns, nullptr);
  EXPECT_EQ(standIns->WatchSimulator, main.Debugger());
  EXPECT_EQ(standIns->ClockMHz, 8.0);
  EXPECT_TRUE(standIns->RefreshTimer);

  // Step Over line by line through main.
  std::vector<int> lines;
  for (int i = 0; i < 6; ++i) {
    Trigger("actStepOver");
    lines.push_back(ExecLine());
  }
  EXPECT_EQ(lines, (std::vector<int>{31, 32, 33, 34, 35, 36}));
  EXPECT_TRUE(Page().CodeLines().HasLine(36));
  EXPECT_FALSE(Page().CodeLines().HasLine(28));
  EXPECT_EQ(Global("k"), 3);
  EXPECT_EQ(Global("pt") & 0xFFFF, 1234);
  // Step Into enters AddTo, Step Out returns to main.
  // Step Into stops on the routine's first line: its header, where the
  // entry code lies.
  Trigger("actStepInto");
  EXPECT_EQ(ExecLine(), 25);
  // Here, at AddTo's entry, the globals read through the simulator are the
  // values of the program so far, and what qbsim prints when it runs the
  // same debug file to the same routine.
  const std::map<std::string, std::string> byHand = {
      {"k", "3"}, {"total", "0"}, {"pt", "D2 04 07"}, {"inner", "2A"}};
  std::map<std::string, std::string> ours;
  ours["k"] = std::to_string(Global("k"));
  ours["total"] = std::to_string(Global("total"));
  char bytes[32];
  const int64_t pt = Global("pt");
  std::snprintf(bytes, sizeof bytes, "%02X %02X %02X", int(pt & 0xFF), int((pt >> 8) & 0xFF), int(pt >> 16));
  ours["pt"] = bytes;
  std::snprintf(bytes, sizeof bytes, "%02X", int(Global("inner")));
  ours["inner"] = bytes;
  EXPECT_EQ(ours, byHand);
  EXPECT_EQ(Global("p"), Address("pt"));  // p = @pt
  EXPECT_EQ(QbsimGlobals("AddTo", {"k", "total", "pt", "inner"}), byHand);
  Trigger("actStepOver");
  EXPECT_EQ(ExecLine(), 26);
  // The parameter of the routine at the program counter.
  EXPECT_NE(Hover(26, 20).find("\\style{+B}n\\style{-B} = 3"), std::string::npos) << Hover(26, 20);
  Trigger("actStepOut");
  EXPECT_GE(ExecLine(), 36);
  EXPECT_LE(ExecLine(), 37);
  EXPECT_EQ(Global("total"), 3);
  // Run To Cursor on line 38.
  Caret(38);
  Trigger("actRunToCursor");
  EXPECT_EQ(ExecLine(), 38);
  EXPECT_EQ(Global("total"), 13);

  // Hover while stopped: globals, members through a pointer, a float
  // constant of the page's parse.
  EXPECT_EQ(Hover(26, 5), "\\color{4227140}[0x0109]\\color{-4227140} \\style{+B}total\\style{-B} = 13");
  EXPECT_NE(Hover(38, 25).find("\\style{+B}y\\style{-B} = 7"), std::string::npos) << Hover(38, 25);
  EXPECT_NE(Hover(38, 36).find("\\style{+B}x\\style{-B} = 1234"), std::string::npos) << Hover(38, 36);
  EXPECT_NE(Hover(38, 18).find("\\style{+B}c\\style{-B} = 42"), std::string::npos) << Hover(38, 18);
  EXPECT_EQ(Hover(2, 1), "");
  // The same through the mouse resting on the word.
  {
    editor::TSynEdit& ed = *Page().SrcEditor;
    const QPoint at = ed.RowColumnToPixels({6, ed.LineToRow(26)}) + QPoint(2, ed.LineHeight() / 2);
    main.CloseHoverHint();
    QTest::mouseMove(ed.viewport(), at);
    QApplication::processEvents();
    EXPECT_EQ(main.HoverHintText(), "\\color{4227140}[0x0109]\\color{-4227140} \\style{+B}total\\style{-B} = 13");
  }
  Page().Timer1Timer();  // the page's parse, which knows the constants
  EXPECT_EQ(Hover(16, 8), "\\color{4227140}[const]\\color{-4227140} \\style{+B}Ratio\\style{-B} = 1.5000000e+00");
  // Add To Watch List on c of a.b^.c.
  Caret(38, 18);
  Trigger("actAddWatch");
  ASSERT_EQ(standIns->Watches.size(), 1u);
  EXPECT_EQ(standIns->Watches[0], (std::vector<std::string>{"a", "b", "[value]", "c"}));

  // A breakpoint on the loop's line stops Run there, each time round.
  Caret(40);
  Trigger("actToggleBreakpoint");
  ASSERT_EQ(main.Breakpoints().Count(), 1);
  EXPECT_GE(Page().BreakpointLineOf(40), 0);
  Trigger("actPauseDebugger");
  EXPECT_EQ(ExecLine(), 40);
  EXPECT_EQ(Global("k"), 3);
  EXPECT_EQ(Global("inner"), 42);
  Trigger("actPauseDebugger");
  EXPECT_EQ(ExecLine(), 40);
  EXPECT_EQ(Global("k"), 4);
  // Toggling again removes row and mark.
  Trigger("actToggleBreakpoint");
  EXPECT_EQ(main.Breakpoints().Count(), 0);
  EXPECT_LT(Page().BreakpointLineOf(40), 0);

  // Run/Pause while the run goes on (endless loop, no breakpoint): the
  // press is handled in the loop's event processing and ends the run.
  QTimer::singleShot(0, &main, [&] { main.Action("actPauseDebugger")->trigger(); });
  Trigger("actPauseDebugger");
  EXPECT_EQ(main.Debugger()->Running, 0);
  EXPECT_TRUE(main.FDebugging);
  EXPECT_GE(ExecLine(), 39);
  EXPECT_TRUE(main.Action("actStepOver")->isEnabled());
  EXPECT_TRUE(main.Action("actStepInto")->isEnabled());

  // Stop pressed while a run goes on: debugging ends inside the run's
  // event processing, the run ends and nothing of it is shown afterwards:
  // no execution line, no code marks, the step commands disabled.
  QTimer::singleShot(0, &main, [&] { main.Action("actStopDebugger")->trigger(); });
  Trigger("actPauseDebugger");
  EXPECT_EQ(main.Debugger()->Running, 0);
  EXPECT_FALSE(main.FDebugging);
  EXPECT_EQ(ExecLine(), -1);
  EXPECT_FALSE(Page().CodeLines().HasLine(36));
  EXPECT_FALSE(main.Action("actStepOver")->isEnabled());
  EXPECT_EQ(Hover(26, 5), "");
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// Run To Cursor from a line that holds a breakpoint leaves that line and
// reaches the cursor's line with one press; a breakpoint on the way stops it.
TEST_F(DebugSessionTest, RunToCursorFromABreakpointsLineReachesTheCursor) {
  TfrmMain& main = OpenProject();
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging);
  for (int line : {31, 36}) {
    Caret(line);
    Trigger("actToggleBreakpoint");
  }
  Trigger("actPauseDebugger");
  ASSERT_EQ(ExecLine(), 31);
  Caret(34);
  Trigger("actRunToCursor");
  EXPECT_EQ(ExecLine(), 34);
  EXPECT_EQ(Global("pt"), 1234 + (7 << 16));
  // From the cursor's line past a breakpoint: the breakpoint stops it.
  Caret(38);
  Trigger("actRunToCursor");
  EXPECT_EQ(ExecLine(), 36);
  EXPECT_EQ(Global("total"), 0);
  // From that breakpoint's line, whose call returns into it, to the cursor.
  Caret(38);
  Trigger("actRunToCursor");
  EXPECT_EQ(ExecLine(), 38);
  EXPECT_EQ(Global("total"), 13);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(DebugSessionTest, KeysListingViewAndDeleteBreakPoint) {
  TfrmMain& main = OpenProject();
  QApplication::setActiveWindow(&main);
  QWidget* editor = Page().SrcEditor;
  auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(FMain->GetActiveEditor()->SrcEditor, Qt::Key(k), m);
  };
  key(Qt::Key_F9);
  ASSERT_TRUE(main.FDebugging);
  EXPECT_EQ(ExecLine(), 30);
  key(Qt::Key_F8);
  EXPECT_EQ(ExecLine(), 31);
  Caret(40);
  key(Qt::Key_F5);
  ASSERT_EQ(main.Breakpoints().Count(), 1);
  key(Qt::Key_F6);
  EXPECT_EQ(ExecLine(), 40);

  // Alt+D: the listing shows the instruction at the program counter.
  const int64_t pc = main.Debugger()->ProgramCounter;
  key(Qt::Key_D, Qt::AltModifier);
  EXPECT_TRUE(main.FListingMode);
  ASSERT_TRUE(platform::SameText(Page().ShortName, "dbgdemo.lst")) << Page().ShortName;
  const int line = ExecLine();
  ASSERT_GT(line, 0);
  char address[16];
  std::snprintf(address, sizeof address, "0x%04llX", static_cast<long long>(pc * 2));
  EXPECT_EQ(Page().SrcEditor->Lines().Get(line - 1).rfind(address, 0), 0u) << Page().SrcEditor->Lines().Get(line - 1);
  // A listing line without an address takes no breakpoint; one with an
  // address takes an address breakpoint.
  Caret(1);
  Dialogs.Answer(idOK);
  key(Qt::Key_F5);
  EXPECT_EQ(main.Breakpoints().Count(), 1);
  ASSERT_FALSE(Dialogs.Shown().empty());
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Can not set break point at this line.");
  Caret(line);
  key(Qt::Key_F5);
  ASSERT_EQ(main.Breakpoints().Count(), 2);
  EXPECT_EQ(main.Breakpoints().Item(1).Kind, 1);
  EXPECT_EQ(main.Breakpoints().Item(1).LineOrAddress, pc * 2);
  key(Qt::Key_F5);
  EXPECT_EQ(main.Breakpoints().Count(), 1);
  // A step in the listing moves to the next instruction's line.
  key(Qt::Key_F7);
  EXPECT_GT(ExecLine(), line);
  // And back to the source.
  key(Qt::Key_D, Qt::AltModifier);
  EXPECT_FALSE(main.FListingMode);
  EXPECT_EQ(Page().ShortName, "dbgdemo.qbas");
  EXPECT_GE(ExecLine(), 39);
  EXPECT_EQ(Page().SrcEditor, editor);

  // A breakpoint row without a unit is neither removed by Delete Break
  // Point nor by its keys.
  TBreakPoint loose;
  loose.Line = 3;
  loose.Enabled = 1;
  loose.Kind = 2;
  main.Breakpoints().Add(loose);
  TfrmBreakPoints* list = main.DebuggerWindowSet().BreakpointsWindow;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->ListView1->topLevelItemCount(), 2);
  list->SelectIndex(1);
  Trigger("actDeleteBreakPoint");
  EXPECT_EQ(main.Breakpoints().Count(), 2);
  list->SelectIndex(0);
  Trigger("actDeleteBreakPoint");
  EXPECT_EQ(main.Breakpoints().Count(), 1);
  EXPECT_LT(Page().BreakpointLineOf(40), 0);

  key(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_FALSE(main.FDebugging);
  EXPECT_EQ(ExecLine(), -1);
}

TEST_F(DebugSessionTest, JumpToInterruptEntersTheChosenHandler) {
  const char* const program =
      "program dbgdemo\r\n"
      "dim hits as byte\r\n"
      "sub procedure OnInt0() iv 0x0002\r\n"  // 3
      "  hits = hits + 1\r\n"
      "end sub\r\n"
      "main:\r\n"
      "  hits = 5\r\n"                        // 7
      "  while 1 = 1\r\n"
      "  wend\r\n"
      "end.\r\n";
  TfrmMain& main = OpenProject(8000000, true, program);
  main.SetDebuggerWindows(nullptr);  // the recording stand-ins
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  EXPECT_EQ(ExecLine(), 7);
  Trigger("actStepOver");
  EXPECT_EQ(Global("hits"), 5);
  auto* standIns = dynamic_cast<TDebuggerWindowStandIns*>(&main.DebuggerWindows());
  ASSERT_NE(standIns, nullptr);
  // The dialog offers the one vector with a handler; cancelled, nothing moves.
  const int64_t pc = main.Debugger()->ProgramCounter;
  Trigger("actJumpToInterrupt");
  ASSERT_EQ(standIns->OfferedHandlers.size(), 1u);
  EXPECT_EQ(standIns->OfferedHandlers[0].second, 2);
  EXPECT_EQ(main.Debugger()->ProgramCounter, pc);
  // Chosen: the handler runs from its first line and returns to main.
  standIns->ChosenInterrupt = 2;
  Trigger("actJumpToInterrupt");
  EXPECT_GE(ExecLine(), 3);
  EXPECT_LE(ExecLine(), 4);
  Trigger("actStepOut");
  EXPECT_EQ(Global("hits"), 6);
  EXPECT_GE(ExecLine(), 8);
}

TEST_F(DebugSessionTest, WithNoPageOpenTheFirstSourceOpensAndIsDebugged) {
  TfrmMain& main = OpenProject();
  // Two saved layouts; "Mine" is in use.
  for (const char* name : {"Debug layout", "Mine"}) {
    main.ComboBox2->setEditText(name);
    main.SaveLayout();
  }
  main.ComboBox2->setCurrentIndex(main.ComboBox2->findText("Mine"));
  main.CloseAllEditors();
  ASSERT_TRUE(main.FOpenEditors.isEmpty());
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  ASSERT_NE(main.GetActiveEditor(), nullptr);
  EXPECT_EQ(Page().ShortName, "dbgdemo.qbas");
  EXPECT_EQ(ExecLine(), 30);
  // Debugging uses the debug layout; a second start keeps the stored name;
  // the stop brings back the layout in use before.
  EXPECT_EQ(main.ComboBox2->currentText(), "Debug layout");
  Trigger("actStartDebugger");
  EXPECT_EQ(main.ComboBox2->currentText(), "Debug layout");
  Trigger("actStopDebugger");
  EXPECT_EQ(main.ComboBox2->currentText(), "Mine");
}

// Another project becomes active only after the debugger stopped: No keeps
// the project and the session, Yes stops the session and changes project.
TEST_F(DebugSessionTest, ChangingTheActiveProjectAsksToStopTheDebugger) {
  TfrmMain& main = OpenProject();
  TIdeProject* first = main.GetActiveProject();
  test::WriteAll(FRoot / "other" / "other.qbas", "program other\r\nmain:\r\nend.\r\n");
  test::WriteAll(FRoot / "other" / "other.qbpav",
                 "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=other.qbas\r\n");
  ASSERT_EQ(main.OpenProject(QString::fromStdString((FRoot / "other" / "other.qbpav").string()), false, true, false,
                             false, false),
            0);
  ASSERT_EQ(main.GetActiveProject(), first);
  TIdeProject* other = main.FProjectManager->Group().At(1);
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  // The RAM dump and the watch window's status line show the session.
  auto* watch = dynamic_cast<TfrmWatchValues*>(main.Panel("Watch Values")->widget());
  ASSERT_NE(watch, nullptr);
  QAbstractItemModel* ram = main.DebuggerWindowSet().Ram->JvStringGrid_Ram->model();
  watch->Timer1Timer();
  EXPECT_TRUE(watch->StatusPanel1->text().startsWith("PC= 0x"));
  EXPECT_GT(ram->rowCount(), 0);

  Dialogs.Answer(idNo);
  main.FProjectManager->SetActiveProject(other);
  ASSERT_FALSE(Dialogs.Shown().empty());
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Stop debugger?");
  EXPECT_EQ(main.GetActiveProject(), first);
  EXPECT_TRUE(main.FDebugging);

  Dialogs.Answer(idYes);
  main.FProjectManager->SetActiveProject(other);
  EXPECT_EQ(main.GetActiveProject(), other);
  EXPECT_FALSE(main.FDebugging);
  int asked = 0;
  for (const TShownDialog& d : Dialogs.Shown()) asked += d.Instruction == "Stop debugger?";
  EXPECT_EQ(asked, 2) << "asked once per change, not again after it";
  // Nothing of the first project's simulator is shown any more.
  watch->Timer1Timer();
  EXPECT_EQ(watch->StatusPanel1->text(), "");
  EXPECT_EQ(watch->StatusPanel2->text(), "");
  EXPECT_EQ(ram->rowCount(), 0);
  // Back to the first project: a new start shows its simulator again.
  Dialogs.Answer(idYes);
  main.FProjectManager->SetActiveProject(first);
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging);
  watch->Timer1Timer();
  EXPECT_TRUE(watch->StatusPanel1->text().startsWith("PC= 0x"));
  EXPECT_GT(ram->rowCount(), 0);
  Trigger("actStopDebugger");
  first->SetModified(false);
}

TEST_F(DebugSessionTest, BreakpointsFollowDeletedLines) {
  TfrmMain& main = OpenProject(8000000, false);
  ASSERT_NE(main.GetActiveEditor(), nullptr);
  for (int line : {31, 32, 35}) {
    Caret(line);
    Trigger("actToggleBreakpoint");
  }
  // Lines 31 to 33 go: the text from the end of line 30 to the end of
  // line 33 is deleted (the control reports first line 30, 3 lines). The
  // breakpoints on 31 and 32 go with their lines, the one on 35 moves up
  // to 32, in the list and in the gutter alike.
  editor::TSynEdit& ed = *Page().SrcEditor;
  ed.SetCaretXY({8, 30});
  ed.SetBlockBegin({8, 30});
  ed.SetBlockEnd({10, 33});
  ed.SetSelText("");
  ASSERT_EQ(ed.Lines().Get(30), "  inner.c = 42");
  std::vector<int64_t> rows;
  for (const TBreakPoint& b : main.Breakpoints().Items()) rows.push_back(b.Line);
  EXPECT_EQ(rows, (std::vector<int64_t>{32}));
  EXPECT_GE(Page().BreakpointLineOf(32), 0);
  for (int line : {30, 31, 33, 35}) EXPECT_LT(Page().BreakpointLineOf(line), 0) << line;
}

// F9 on a build older than its sources asks before it debugs: a page with
// changes not saved, or a source saved (Ctrl+S) after the debug file was
// written. Yes builds and the session's lines are those of the new text;
// No debugs the old build; Cancel does nothing. An up-to-date build asks
// nothing.
TEST_F(DebugSessionTest, AStaleBuildAsksToBuildFirst) {
  TfrmMain& main = OpenProject();
  QApplication::setActiveWindow(&main);
  const fs::path dbg = FRoot / "dbgdemo.dbg";
  const char* const question = "The sources changed since the last build. Build now?";
  // The build put an hour back: a save from now on comes after it (the
  // source itself is not touched, so the IDE sees no change on disk).
  auto ageBuild = [&] { fs::last_write_time(dbg, fs::file_time_type::clock::now() - std::chrono::hours(1)); };
  auto asked = [&] {
    int n = 0;
    for (const TShownDialog& d : Dialogs.Shown()) n += d.Instruction == question;
    return n;
  };
  // Up to date: no question.
  Trigger("actStartDebugger");
  ASSERT_TRUE(main.FDebugging);
  EXPECT_EQ(asked(), 0);
  EXPECT_EQ(ExecLine(), 30);
  Trigger("actStopDebugger");

  // Two lines inserted at the top, not saved: every line below moves by 2.
  Page().SrcEditor->SetCaretXY({1, 1});
  Page().SrcEditor->SetSelText("' first\r\n' second\r\n");
  ASSERT_TRUE(Page().SrcEditor->Modified());
  ASSERT_EQ(Page().SrcEditor->Lines().Get(41), "    k = k + 1");
  Caret(42);
  Trigger("actToggleBreakpoint");
  // Cancel: nothing happens.
  Dialogs.Answer(idCancel);
  Trigger("actStartDebugger");
  EXPECT_EQ(asked(), 1);
  EXPECT_FALSE(main.FDebugging);
  EXPECT_TRUE(Page().SrcEditor->Modified());
  // Yes: the page is saved, the project built, and the session stands on
  // the new lines: the start on main's first line (32), the breakpoint on
  // "k = k + 1" (42) stops each time round.
  const auto before = fs::last_write_time(dbg);
  Dialogs.Answer(idYes);
  Trigger("actStartDebugger");
  EXPECT_EQ(asked(), 2);
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  EXPECT_GT(fs::last_write_time(dbg), before);
  EXPECT_FALSE(Page().SrcEditor->Modified());
  EXPECT_EQ(ExecLine(), 32);
  Trigger("actPauseDebugger");
  EXPECT_EQ(ExecLine(), 42);
  EXPECT_EQ(Global("k"), 3);
  Trigger("actPauseDebugger");
  EXPECT_EQ(ExecLine(), 42);
  EXPECT_EQ(Global("k"), 4);
  Trigger("actStopDebugger");

  // Saved with Ctrl+S after the build: asked again; No debugs the build
  // there is, whose lines are those before the change.
  ageBuild();
  Page().SrcEditor->SetCaretXY({1, 1});
  Page().SrcEditor->SetSelText("' third\r\n");
  QTest::keyClick(Page().SrcEditor, Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(Page().SrcEditor->Modified());
  const auto old = fs::last_write_time(dbg);
  Dialogs.Answer(idNo);
  Trigger("actStartDebugger");
  EXPECT_EQ(asked(), 3);
  ASSERT_TRUE(main.FDebugging);
  EXPECT_EQ(fs::last_write_time(dbg), old) << "No builds nothing";
  EXPECT_EQ(ExecLine(), 32);
  Trigger("actStopDebugger");
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// A source renamed in the Project Manager keeps its file's time, but the
// last build knows it under its old name, so its lines would map to nothing
// (the session would stand in the listing and no breakpoint would stop):
// F9 asks first, and Yes builds the renamed source, whose breakpoint then
// stops the program.
TEST_F(DebugSessionTest, ASourceRenamedSinceTheBuildAsksToBuildFirst) {
  TfrmMain& main = OpenProject();
  QApplication::setActiveWindow(&main);
  TfrmProjectManager& pm = *main.FProjectManager;
  const QModelIndex sources = pm.FolderNode(pm.FindProjectNode(main.GetActiveProject()), fkSources);
  ASSERT_TRUE(pm.RenameProjectFile(pm.Model()->index(0, 0, sources), "renamed.qbas"));
  ASSERT_TRUE(fs::exists(FRoot / "renamed.qbas"));
  ASSERT_EQ(Page().FileName, (FRoot / "renamed.qbas").string());
  Caret(40);
  Trigger("actToggleBreakpoint");
  Dialogs.Answer(idYes);
  Trigger("actStartDebugger");
  ASSERT_EQ(Dialogs.PendingAnswers(), 0u) << "no question";
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "The sources changed since the last build. Build now?");
  EXPECT_TRUE(Dialogs.Shown()[0].Content.startsWith("\"renamed.qbas\" is not in the last build.\n\n"))
      << Dialogs.Shown()[0].Content.toStdString();
  ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
  EXPECT_EQ(Page().FileName, (FRoot / "renamed.qbas").string());
  EXPECT_EQ(ExecLine(), 30);
  Trigger("actPauseDebugger");
  EXPECT_EQ(ExecLine(), 40);
  EXPECT_EQ(Global("k"), 3);
  Trigger("actStopDebugger");
  // Built now: F9 asks nothing more.
  Trigger("actStartDebugger");
  EXPECT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_TRUE(main.FDebugging);
  Trigger("actStopDebugger");
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// A build that fails after Yes starts nothing; the Messages say why.
TEST_F(DebugSessionTest, AFailedBuildAfterTheQuestionStartsNothing) {
  TfrmMain& main = OpenProject();
  Page().SrcEditor->SetCaretXY({1, 30});
  Page().SrcEditor->SetSelText("  no_such_name = 1\r\n");
  Dialogs.Answer(idYes);
  Trigger("actStartDebugger");
  ASSERT_FALSE(Dialogs.Shown().empty());
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "The sources changed since the last build. Build now?");
  EXPECT_FALSE(main.FDebugging);
  EXPECT_EQ(main.Debugger(), nullptr);
  EXPECT_TRUE(main.Action("actStartDebugger")->isEnabled());
}

// A program that includes a module the project does not list: qbavr finds
// it beside the program.
const char* const kProgramWithModule =
    "program dbgdemo\r\n"
    "include util\r\n"
    "dim k as byte\r\n"
    "main:\r\n"
    "  k = Twice(3)\r\n"  // 5
    "  while 1 = 1\r\n"
    "  wend\r\n"
    "end.\r\n";
const char* const kModule =
    "module util\r\n"
    "sub function Twice(dim n as byte) as byte\r\n"
    "implements\r\n"
    "sub function Twice(dim n as byte) as byte\r\n"
    "  result = n + n\r\n"
    "end sub\r\n"
    "end.\r\n";

// F9 asks before it debugs a build that no longer stands for the project:
// a module the program includes without the project listing it, saved after
// the build, or a setting that gives qbavr another command line (the clock
// or the device, changed as Edit Project or the Project Settings dock
// change them). Cancel starts nothing; Yes builds and debugs, and F9 then
// asks nothing more. An up-to-date build asks nothing.
TEST_F(DebugSessionTest, AChangeTheProjectDoesNotListOrOfItsSettingsAsksToBuildFirst) {
  struct Row {
    const char* What;
    std::function<void(TfrmMain&)> Change;
    std::vector<std::string> Reason;  // pieces of the question's text
  };
  const Row rows[] = {
      {"an unlisted module saved after the build",
       [this](TfrmMain&) {
         // Saved a moment after the debug file was written (a rebuild then
         // writes a newer one).
         const auto built = fs::last_write_time(FRoot / "dbgdemo.dbg");
         test::WriteAll(FRoot / "util.qbas", std::string("' one\r\n' two\r\n' three\r\n") + kModule);
         fs::last_write_time(FRoot / "util.qbas", built + std::chrono::milliseconds(1));
       },
       {"\"util.qbas\" was saved after the last build."}},
      {"the clock changed after the build",
       [](TfrmMain& main) { main.GetActiveProject()->SetClock(16000000); },
       {"The project's settings changed since the last build", "-fo16", "-fo8"}},
      {"the device changed after the build",
       [](TfrmMain& main) { main.GetActiveProject()->SetDevice("ATMEGA168"); },
       {"The project's settings changed since the last build", "-pATmega168", "-pATmega328P"}},
  };
  const char* const question = "The sources changed since the last build. Build now?";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    test::WriteAll(FRoot / "util.qbas", kModule);
    TfrmMain& main = OpenProject(8000000, true, kProgramWithModule);
    ASSERT_FALSE(main.GetActiveProject()->Files.IndexOf((FRoot / "util.qbas").string()) >= 0);
    Dialogs.Answer(idNo);  // not taken: an up-to-date build asks nothing
    Trigger("actStartDebugger");
    ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
    ASSERT_TRUE(Dialogs.Shown().empty()) << Dialogs.Shown()[0].Content.toStdString();
    Dialogs.Clear();
    Trigger("actStopDebugger");

    row.Change(main);
    Dialogs.Answer(idCancel);
    Trigger("actStartDebugger");
    EXPECT_EQ(Dialogs.PendingAnswers(), 0u);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Instruction, question);
    for (const std::string& piece : row.Reason)
      EXPECT_TRUE(Dialogs.Shown()[0].Content.contains(QString::fromStdString(piece)))
          << piece << " in " << Dialogs.Shown()[0].Content.toStdString();
    EXPECT_FALSE(main.FDebugging);

    Dialogs.Answer(idYes);
    Trigger("actStartDebugger");
    ASSERT_TRUE(main.FDebugging) << ::testing::PrintToString(Errors());
    EXPECT_EQ(Dialogs.Shown().size(), 2u);
    Trigger("actStopDebugger");
    Trigger("actStartDebugger");
    EXPECT_TRUE(main.FDebugging);
    EXPECT_EQ(Dialogs.Shown().size(), 2u) << "built now: asked nothing more";
    Trigger("actStopDebugger");
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    TearDown();
    Dialogs.Clear();
  }
}

// While a build runs, the Project Settings dock waits as Edit Project does:
// a clock typed there reaches neither the project nor the build.
TEST_F(DebugSessionTest, TheProjectSettingsDockWaitsForTheBuild) {
  TfrmMain& main = OpenProject(8000000, false);
  TProjectSettingsPanel* dock = main.findChild<TProjectSettingsPanel*>("frmProjectSettings");
  ASSERT_NE(dock, nullptr);
  ASSERT_TRUE(dock->isEnabled());
  bool checked = false;
  // Run from the build's own event loop.
  QTimer::singleShot(0, &main, [&] {
    checked = true;
    EXPECT_TRUE(main.FBuilding);
    EXPECT_FALSE(dock->isEnabled());
    EXPECT_FALSE(main.Action("actEditProject")->isEnabled());
    dock->advEdOscillator->setFocus();
    QTest::keyClicks(dock->advEdOscillator, "16");
    EXPECT_EQ(main.GetActiveProject()->Clock, 8000000);
  });
  ASSERT_EQ(main.Build(false, false, true, false), 0);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(dock->isEnabled());
  EXPECT_EQ(main.GetActiveProject()->Clock, 8000000);
  EXPECT_NE(test::ReadAll(FRoot / "dbgdemo.log").find("-fo8 "), std::string::npos);
}

// Auto Save puts no question of its own on top of one that is open: it
// waits for the next tick.
TEST_F(DebugSessionTest, AutoSaveWaitsWhileAQuestionIsOpen) {
  TfrmMain& main = OpenProject(8000000, false);
  Page().SrcEditor->SetCaretXY({1, 1});
  Page().SrcEditor->SetSelText("' changed\r\n");
  ASSERT_TRUE(Page().SrcEditor->Modified());
  QDialog question(&main);
  question.setWindowModality(Qt::ApplicationModal);
  question.show();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeModalWidget(), &question);
  main.AutoSaveTimerTimer();
  EXPECT_TRUE(Page().SrcEditor->Modified());
  question.hide();
  QApplication::processEvents();
  main.AutoSaveTimerTimer();
  EXPECT_FALSE(Page().SrcEditor->Modified());
  EXPECT_TRUE(test::ReadAll(FRoot / "dbgdemo.qbas").starts_with("' changed\r\n"));
}

// A bookmarks or a breakpoints file that could not be read whole: the box
// names the file and the place of the fault, and after open and exit the
// file's bytes are kept beside it, where the box said; the file itself then
// holds the rows that were read.
TEST_F(DebugSessionTest, ADamagedSideFileIsKeptBesideItAndSaidSo) {
  const std::string bm = "<BM><ID>1</ID><Line>30</Line><File>" + (FRoot / "dbgdemo.qbas").string() +
                         "</File><Comment/></BM>";
  const std::string bp = "<BP><UnitName>dbgdemo.qbas</UnitName><Line>31</Line><Enabled>True</Enabled><Type>0</Type></BP>";
  struct Row {
    const char* What;
    std::string Bookmarks, Breakpoints;
    size_t Read;
    const char* Place;
  };
  const Row rows[] = {
      {"truncated", "<BOOKMARKS>" + bm + "<BM><Li", "<BREAKS>" + bp + "<BP><Uni", 0, "at line 1"},
      {"empty", "", "", 0, "at line 1, column 1"},
      {"junk", "\x89PNG\r\n\x1a\n", "\x7f" "ELF\x02\x01", 0, "cannot be read: "},
      {"over the bound", "<BOOKMARKS>" + std::string(size_t(16) << 20, ' ') + "</BOOKMARKS>",
       "<BREAKS>" + std::string(size_t(16) << 20, ' ') + "</BREAKS>", 0, "larger than"},
      {"an entry lacking a child", "<BOOKMARKS>" + bm + "\n<BM><ID>2</ID><Line>5</Line></BM>" + bm + "</BOOKMARKS>",
       "<BREAKS>" + bp + "\n<BP><Line>5</Line></BP>" + bp + "</BREAKS>", 1, "(line 2, column 2) lacks its"},
      {"a bad entry in the middle",
       "<BOOKMARKS>" + bm + "\n<BM><ID>2</ID><Line>x</Line><File>f</File><Comment/></BM>" + bm + "</BOOKMARKS>",
       "<BREAKS>" + bp + "\n<BP><UnitName>f</UnitName><Line>x</Line><Enabled>True</Enabled><Type>0</Type></BP>" + bp +
           "</BREAKS>",
       1, "(line 2, column 2) has no valid"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    const fs::path bmk = FRoot / "dbgdemo.bmk", brk = FRoot / "dbgdemo.brk";
    for (const fs::path& p : {bmk, brk}) {
      fs::remove(p);
      fs::remove(p.string() + ".damaged");
    }
    test::WriteAll(bmk, row.Bookmarks);
    test::WriteAll(brk, row.Breakpoints);
    TfrmMain& main = OpenProject(8000000, false);
    EXPECT_EQ(main.Breakpoints().Count(), int(row.Read));
    std::map<std::string, std::string> told;
    for (const TShownDialog& d : Dialogs.Shown()) told[d.Instruction.toStdString()] = d.Content.toStdString();
    for (const auto& [box, file] : {std::pair{"Bookmarks not loaded", bmk}, std::pair{"Breakpoints not loaded", brk}}) {
      ASSERT_EQ(told.count(box), 1u) << box;
      EXPECT_NE(told[box].find("'" + file.string() + "'"), std::string::npos) << told[box];
      EXPECT_NE(told[box].find(row.Place), std::string::npos) << told[box];
      EXPECT_NE(told[box].find("Its contents are kept in '" + file.string() + ".damaged'."), std::string::npos)
          << told[box];
    }
    ASSERT_TRUE(FMain->close());
    FMain.reset();
    EXPECT_TRUE(test::ReadAll(bmk.string() + ".damaged") == row.Bookmarks);
    EXPECT_TRUE(test::ReadAll(brk.string() + ".damaged") == row.Breakpoints);
    const std::string bookmarks = test::ReadAll(bmk), breakpoints = test::ReadAll(brk);
    EXPECT_EQ(bookmarks.find("<Line>30</Line>") != std::string::npos, row.Read == 1) << bookmarks;
    EXPECT_EQ(breakpoints.find("<Line>31</Line>") != std::string::npos, row.Read == 1) << breakpoints;
    Dialogs.Clear();
  }
}

TEST_F(DebugSessionTest, StartErrors) {
  {
    TfrmMain& main = OpenProject(0, false);
    Trigger("actStartDebugger");
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "Project setup error | Incorrect settings for project | Device clock can not be zero"}));
    EXPECT_EQ(main.Debugger(), nullptr);
    EXPECT_FALSE(main.FDebugging);
    TearDown();
    Dialogs.Clear();
  }
  {
    TfrmMain& main = OpenProject(8000000, false);
    Trigger("actStartDebugger");
    const std::string dbg = (FRoot / "dbgdemo.dbg").string();
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "File not accessible | Failed to start debugger - DBG file is missing | "
                            "Error occured in attempt to read \"" + dbg +
                            "\". Rebuilding project may help to recreate the file."}));
    EXPECT_EQ(main.Debugger(), nullptr);
    // Built for the ATmega328P, debugged as an ATmega168.
    ASSERT_EQ(main.Build(false, false, true, false), 0);
    Dialogs.Clear();
    main.GetActiveProject()->SetDevice("ATMEGA168");
    // The device changed since the build: asked first; No debugs that build.
    Dialogs.Answer(idNo);
    Trigger("actStartDebugger");
    EXPECT_EQ(Dialogs.PendingAnswers(), 0u);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Project was compiled for a different MCU. | Debugger could not be started."),
              std::string::npos);
    EXPECT_NE(Errors()[0].find("was made for ATmega328P. Selected MCU is ATMEGA168."), std::string::npos)
        << Errors()[0];
    EXPECT_FALSE(main.FDebugging);
    // A damaged debug file: its reason, once, and no session.
    main.GetActiveProject()->SetDevice("ATMEGA328P");
    Dialogs.Clear();
    test::WriteAll(FRoot / "dbgdemo.dbg", "damaged");
    Trigger("actStartDebugger");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Invalid debug file"), std::string::npos) << Errors()[0];
    EXPECT_FALSE(main.FDebugging);
  }
}

}  // namespace
}  // namespace test_debug_session
}  // namespace qb::ide
