// The debugger windows in the main window, offscreen: a small project built
// with the real qbavr and debugged in the real simulator. Breakpoints kept
// in the project's ".brk" across a restart of the window, the Breakpoints
// window's check boxes read by Run, the RAM window's red bytes and the
// stopwatch after steps, and the interrupt-jump dialog on a program with
// one interrupt routine. Expected values are written down by hand from the
// program.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "compiler/sim/avr_simulator.h"
#include "ide/common/dialogs.h"
#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/debugger-tools/breakpoints_window.h"
#include "ide/debugger-tools/debugger_window_set.h"
#include "ide/debugger-tools/interrupt_dialog.h"
#include "ide/debugger-tools/ram_window.h"
#include "ide/debugger-tools/stopwatch_window.h"
#include "ide/editor/page/editor_page.h"
#include "ide/projects/project.h"
#include "ide/shell/main_window.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"

namespace qb::ide {
namespace {

namespace fs = std::filesystem;

// Line numbers below are those of this text.
const char* const kProgram =
    "program wins\r\n"                      // 1
    "dim a as byte\r\n"
    "dim w as word\r\n"
    "dim k as byte\r\n"
    "sub procedure OnInt0() iv 0x0002\r\n"  // 5
    "  k = k + 1\r\n"
    "end sub\r\n"
    "main:\r\n"
    "  a = 5\r\n"                           // 9
    "  w = 4660\r\n"                        // 10: two bytes
    "  k = 0\r\n"
    "  while k < 3\r\n"
    "    k = k + 1\r\n"                     // 13
    "  wend\r\n"
    "  a = 9\r\n"                           // 15
    "  while 1 = 1\r\n"
    "  wend\r\n"
    "end.\r\n";

class DbgWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FConfig = test::ScratchFolder("cfg");
    FRoot = test::ScratchFolder("proj");
    test::WriteAll(FRoot / "wins.qbas", kProgram);
    test::WriteAll(FRoot / "wins.qbpav",
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=wins.qbas\r\n");
  }
  void TearDown() override { Close(); }
  void Close() {
    if (!FMain) return;
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    if (TIdeProject* p = FMain->GetActiveProject()) p->SetModified(false);
    FMain->close();
    FMain.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TfrmMain& Open(bool build = true) {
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
    EXPECT_EQ(FMain->OpenProject(QString::fromStdString((FRoot / "wins.qbpav").string())), 0);
    if (build) EXPECT_EQ(FMain->Build(false, false, true, false), 0);
    FMain->UpdateDebugActions();
    return *FMain;
  }
  void Trigger(const char* action) {
    QAction* a = FMain->Action(action);
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
  }
  void Start() {
    Trigger("actStartDebugger");
    ASSERT_TRUE(FMain->FDebugging) << ::testing::PrintToString(Errors());
  }
  editor::TfrmEditor& Page() { return *FMain->GetActiveEditor(); }
  int ExecLine() { return FMain->GetActiveEditor() ? FMain->GetActiveEditor()->ExecutionLine() : -2; }
  void ToggleAt(int line) {
    Page().SrcEditor->SetCaretXY({1, line});
    Trigger("actToggleBreakpoint");
  }
  int32_t Address(const std::string& name) {
    TAvrCore* sim = FMain->Debugger();
    for (int32_t i = 0; i < sim->GlobalWatches->Count(); ++i)
      if (sim->GlobalWatches->Objects(i)->Symbol->Name == name) return sim->GlobalWatches->Objects(i)->Symbol->Address;
    ADD_FAILURE() << name;
    return -1;
  }
  TDebuggerWindowSet& Windows() { return FMain->DebuggerWindowSet(); }
  QTreeWidget& BreakList() { return *Windows().BreakpointsWindow->ListView1; }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const TShownDialog& d : Dialogs.Shown())
      if (d.Kind == "ShowError") out.push_back((d.Instruction + " | " + d.Content).toStdString());
    return out;
  }

  fs::path FConfig, FRoot;
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

TEST_F(DbgWinTest, BreakpointsSurviveARestartThroughTheProjectsBreakpointsFile) {
  Open();
  ToggleAt(13);
  ToggleAt(15);
  // The second one unchecked in the Breakpoints window.
  BreakList().topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  ASSERT_EQ(FMain->Breakpoints().Item(1).Enabled, 0);
  Trigger("actSaveProject");
  ASSERT_TRUE(fs::exists(FRoot / "wins.brk"));
  Close();

  Open(false);
  ASSERT_EQ(FMain->Breakpoints().Count(), 2);
  EXPECT_EQ(FMain->Breakpoints().Item(0).Line, 13);
  EXPECT_EQ(FMain->Breakpoints().Item(0).UnitName, "wins.qbas");
  EXPECT_EQ(FMain->Breakpoints().Item(1).Enabled, 0);
  ASSERT_EQ(BreakList().topLevelItemCount(), 2);
  EXPECT_EQ(BreakList().topLevelItem(1)->checkState(0), Qt::Unchecked);
  // The open page has both marks, the second one disabled.
  ASSERT_NE(FMain->GetActiveEditor(), nullptr);
  ASSERT_GE(Page().BreakpointLineOf(13), 0);
  ASSERT_NE(Page().BreakpointMarks().ObjectOfLine(15), nullptr);
  EXPECT_EQ(Page().BreakpointMarks().ObjectOfLine(15)->Enabled, 0);
  // The read breakpoint stops Run.
  Start();
  EXPECT_EQ(ExecLine(), 9);
  Trigger("actPauseDebugger");
  EXPECT_EQ(ExecLine(), 13);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());

  // A project whose folder is gone: the message, nothing written.
  Trigger("actStopDebugger");
  EXPECT_EQ(FMain->SaveBreakpoints((FRoot / "gone" / "wins.brk").string()), 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Dialogs.Shown().back().Instruction, "Brakpoints not saved");
  EXPECT_FALSE(fs::exists(FRoot / "gone"));
}

TEST_F(DbgWinTest, AnUncheckedBreakpointIsPassedByRunAndACheckedOneStopsIt) {
  Open();
  Start();
  ToggleAt(13);
  ToggleAt(15);
  // Unchecked through a click on its box, the loop line is passed.
  QTreeWidgetItem* item = BreakList().topLevelItem(0);
  ASSERT_EQ(item->text(0), "13");
  item->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(FMain->Breakpoints().Item(0).Enabled, 0);
  EXPECT_EQ(Page().BreakpointMarks().ObjectOfLine(13)->Enabled, 0);
  Trigger("actPauseDebugger");
  EXPECT_EQ(ExecLine(), 15);
  EXPECT_EQ(FMain->Debugger()->ReadData(Address("k")), 3);
  // Checked again: a new start stops in the loop.
  BreakList().topLevelItem(0)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(Page().BreakpointMarks().ObjectOfLine(13)->Enabled, 1);
  Trigger("actStopDebugger");
  Start();
  Trigger("actPauseDebugger");
  EXPECT_EQ(ExecLine(), 13);
}

TEST_F(DbgWinTest, StepsShowTheChangedBytesInRedAndTheStopwatchCounts) {
  Open();
  Start();
  TfrmWatchRAM& ram = *Windows().Ram;
  TfrmWatchClock& clock = *Windows().Stopwatch;
  ASSERT_EQ(ram.Model()->rowCount(), 144);
  EXPECT_EQ(clock.Edit7->text(), "8");
  const QString started = clock.Edit1->text();
  EXPECT_NE(started, "0");
  Trigger("actStepOver");  // line 9
  ASSERT_EQ(ExecLine(), 10);
  const int64_t before = FMain->Debugger()->TotalCycles;
  Trigger("actStepOver");  // line 10 stores the word w
  ASSERT_EQ(ExecLine(), 11);
  const int32_t w = Address("w");
  // Red in SRAM: exactly the two bytes of w (the working registers, which
  // the data space holds below it, change with the step as well).
  std::vector<int32_t> red;
  TSimDevice device = FMain->Debugger()->DeviceInfo();
  for (int row = 0; row < ram.Model()->rowCount(); ++row)
    for (int c = 0; c < 16; ++c)
      if (ram.Model()->index(row, c).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red) &&
          row * 16 + c >= static_cast<int32_t>(device.RamStart))
        red.push_back(row * 16 + c);
  EXPECT_EQ(red, (std::vector<int32_t>{w, w + 1}));
  EXPECT_EQ(ram.Model()->index(w / 16, w % 16).data().toString(), "34");
  EXPECT_EQ(ram.Model()->index((w + 1) / 16, (w + 1) % 16).data().toString(), "12");
  // The stopwatch: the step's cycles under Delta, all of them under
  // Current Count; after "Reset To &Zero" the stopwatch starts from 0.
  const int64_t total = FMain->Debugger()->TotalCycles;
  EXPECT_EQ(clock.Edit1->text(), QLocale().toString(static_cast<qlonglong>(total)));
  EXPECT_GT(total, before);
  EXPECT_EQ(clock.Edit3->text(), QString::number(total - before));
  FMain->ShowPanel("Stopwatch");
  QApplication::processEvents();
  ASSERT_TRUE(clock.ResetButton->isVisible());
  QTest::mouseClick(clock.ResetButton, Qt::LeftButton);
  EXPECT_EQ(clock.Edit2->text(), "0");
  EXPECT_EQ(clock.Edit3->text(), "0");
  Trigger("actStepOver");
  const int64_t step = FMain->Debugger()->TotalCycles - total;
  EXPECT_EQ(clock.Edit2->text(), QString::number(step));
  EXPECT_EQ(clock.Edit3->text(), QString::number(step));
  EXPECT_EQ(clock.Edit5->text(), QString::asprintf("%.2f us", step / 8.0));
}

TEST_F(DbgWinTest, TheInterruptDialogListsTheUsedVectorAndJumpsThere) {
  Open();
  Start();
  QStringList used, all;
  FMain->ExecEditDialog = [&](QDialog& d) {
    auto* dialog = dynamic_cast<TfrmJumpToInterrupt*>(&d);
    if (!dialog) return int(QDialog::Rejected);
    for (int i = 0; i < dialog->ListBox1->count(); ++i) all << dialog->ListBox1->item(i)->text();
    QTest::mouseClick(dialog->JvCheckBox1, Qt::LeftButton);
    for (int i = 0; i < dialog->ListBox1->count(); ++i) used << dialog->ListBox1->item(i)->text();
    dialog->ListBox1->setCurrentRow(0);
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    return dialog->result();
  };
  Trigger("actJumpToInterrupt");
  ASSERT_EQ(used.size(), 1);
  EXPECT_EQ(used[0].left(9), "0x0002 : ");
  EXPECT_GT(all.size(), 20);  // the ATmega328P's 26 vectors
  // The handler runs up to its first line.
  EXPECT_TRUE(ExecLine() == 5 || ExecLine() == 6) << ExecLine();
  // Cancelled: nothing moves.
  Trigger("actStepInto");
  const int64_t pc = FMain->Debugger()->ProgramCounter;
  FMain->ExecEditDialog = [](QDialog& d) {
    d.reject();
    return int(QDialog::Rejected);
  };
  Trigger("actJumpToInterrupt");
  EXPECT_EQ(FMain->Debugger()->ProgramCounter, pc);
}

}  // namespace
}  // namespace qb::ide
