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
#include <QHeaderView>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "compiler/sim/avr_simulator.h"
#include "ide/common/dialogs.h"
#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/debugger-tools/breakpoints_window.h"
#include "ide/debugger-tools/debugger_window_set.h"
#include "ide/debugger-tools/interrupt_dialog.h"
#include "ide/debugger-tools/ram_window.h"
#include "ide/debugger-tools/statistics_window.h"
#include "ide/debugger-tools/stopwatch_window.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_reader.h"
#include "ide/editor/page/editor_page.h"
#include "ide/projects/project.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_dbgwin_session {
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
    if (build) {
      EXPECT_EQ(FMain->Build(false, false, true, false), 0);
    }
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
  // A link whose target cannot be written: the message, the link kept.
  const fs::path link = FRoot / "linked.brk";
  fs::create_symlink(FRoot / "missing" / "wins.brk", link);
  EXPECT_EQ(FMain->SaveBreakpoints(link.string()), 0);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Dialogs.Shown().back().Content,
            "Could not save breakpoints to \"" + QString::fromStdString(link.string()) + "\".");
  EXPECT_TRUE(fs::is_symlink(link));
}

// Closing the IDE without saving the project keeps the breakpoints too: they
// are editing state, written when the project closes.
TEST_F(DbgWinTest, BreakpointsSetAfterTheLastSaveSurviveClosingTheIde) {
  Open();
  ToggleAt(13);
  BreakList().topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  ASSERT_FALSE(FMain->GetActiveProject()->Modified);
  Close();
  Open(false);
  ASSERT_EQ(FMain->Breakpoints().Count(), 1);
  EXPECT_EQ(FMain->Breakpoints().Item(0).Line, 13);
  EXPECT_EQ(FMain->Breakpoints().Item(0).Enabled, 0);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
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

// A number #defined in avr-libc's header of the ATmega328P.
int64_t AvrLibcDefine(const std::string& name) {
  std::ifstream in("/usr/lib/avr/include/avr/iom328p.h");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string define, key, value;
    if (!(words >> define >> key >> value) || define != "#define" || key != name) continue;
    // "(0x100)" or "0x8FF"
    const size_t from = value.find_first_of("0123456789");
    return from == std::string::npos ? -1 : std::stoll(value.substr(from), nullptr, 0);
  }
  ADD_FAILURE() << name;
  return -1;
}

TEST_F(DbgWinTest, AssemblyAndListingOpenTheFilesTheBuildLeft) {
  Open(false);
  // Nothing built yet: neither file exists, both commands are off.
  EXPECT_FALSE(FMain->Action("actViewAssembly")->isEnabled());
  EXPECT_FALSE(FMain->Action("actViewListing")->isEnabled());
  ASSERT_EQ(FMain->Build(false, false, true, false), 0) << ::testing::PrintToString(Errors());
  FMain->UpdateDebugActions();
  ASSERT_TRUE(fs::exists(FRoot / "wins.asm"));
  ASSERT_TRUE(fs::exists(FRoot / "wins.lst"));
  Trigger("actViewAssembly");
  ASSERT_NE(FMain->GetActiveEditor(), nullptr);
  EXPECT_EQ(fs::path(FMain->GetActiveEditor()->FileName).filename(), "wins.asm");
  // The listing belongs to the project, whichever page is active.
  Trigger("actViewListing");
  EXPECT_EQ(fs::path(FMain->GetActiveEditor()->FileName).filename(), "wins.lst");
  // Every instruction's mnemonic stands in one column, after a two-byte
  // code ("0xE0B5") and after a four-byte one (LDS, STS, CALL, JMP).
  {
    const editor::TSynEditStringList& lines = FMain->GetActiveEditor()->SrcEditor->Lines();
    std::set<size_t> columns;
    int wide = 0;
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string line = lines.Get(i);
      if (line.rfind("0x", 0) != 0 || line.find(';') != std::string::npos) continue;
      const size_t code = line.find("0x", 2);
      if (code == std::string::npos) continue;
      const size_t codeEnd = line.find(' ', code);
      if (codeEnd == std::string::npos) continue;
      if (codeEnd - code == 10) ++wide;
      columns.insert(line.find_first_not_of(' ', codeEnd));
    }
    EXPECT_GT(wide, 0) << "the program has four-byte instructions";
    EXPECT_EQ(columns.size(), 1u) << ::testing::PrintToString(columns);
  }
  // On the ".lst" page there is no ".asm" beside a ".qbas": Assembly is off.
  FMain->UpdateDebugActions();
  EXPECT_FALSE(FMain->Action("actViewAssembly")->isEnabled());
  EXPECT_TRUE(FMain->Action("actViewListing")->isEnabled());
}

TEST_F(DbgWinTest, StatisticsShowTheBuildsMemoryUseTablesAndCallTree) {
  Open();
  Trigger("actViewStatistics");
  TStatsGeneratorAVR* w = FMain->StatisticsWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible()) << ::testing::PrintToString(Errors());
  TStatistics& data = w->Data();
  EXPECT_EQ(data.RomTotal, AvrLibcDefine("FLASHEND") + 1);
  EXPECT_EQ(data.RamTotal, AvrLibcDefine("RAMEND") - AvrLibcDefine("RAMSTART") + 1);
  EXPECT_EQ(data.RegisterTotal, 32);
  // The used figures are the debug file's general records.
  TSymbolPool pool;
  TQclReader reader(&pool);
  ASSERT_EQ(reader.ReadGeneralInfo((FRoot / "wins.dbg").string()), 0);
  std::map<char, int32_t> records;
  for (const auto& g : reader.Image->GeneralInfo) records[static_cast<char>(g->Kind)] = g->Value;
  EXPECT_EQ(data.RomUsed, records['@']);
  EXPECT_EQ(data.StaticUsed, records['A']);
  EXPECT_EQ(data.RegisterUsed, records['B']);
  EXPECT_GT(data.RomUsed, 0);
  // The globals a, w and k: four bytes of static RAM at least.
  EXPECT_GE(data.StaticUsed, 4);
  // The heap is off: its rows are hidden.
  ASSERT_FALSE(w->Groups.empty());
  EXPECT_FALSE(w->Groups[0].HeapLabel->isVisible());
  EXPECT_EQ(w->Groups[2].Total->text(), QString::number(data.RomTotal) + " bytes");

  // The variables table lists the program's globals.
  std::set<std::string> names;
  for (int i = 0; i < w->VariablesTable->topLevelItemCount(); ++i)
    names.insert(w->VariablesTable->topLevelItem(i)->text(1).toStdString());
  for (const char* n : {"a", "w", "k"}) EXPECT_TRUE(names.count(n)) << n;
  // A click on "Name" sorts the functions and sets the caption.
  QHeaderView* header = w->FunctionsTable->header();
  w->Pages->setCurrentIndex(5);
  QApplication::processEvents();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  EXPECT_EQ(w->FunctionsCaption->text(), "Functions Sorted By Name <P align=\"center\"></P>");

  // The call tree of the linker's file: its root is main.
  ASSERT_GT(w->VirtualStringTree1->topLevelItemCount(), 0);
  EXPECT_EQ(w->VirtualStringTree1->topLevelItem(0)->text(0).toLower(), "main");
  w->VirtualStringTree1->setCurrentItem(w->VirtualStringTree1->topLevelItem(0));
  EXPECT_NE(w->Details[1]->text(), "ERROR");

  // Print Screen on the ROM page: the caption with its two blanks names the
  // picture in the project's image folder, and the folder is opened.
  w->Pages->setCurrentIndex(3);
  const std::string file = w->PrintScreen();
  EXPECT_EQ(file, (FRoot / "Images" / "ROM Memory  Usage.bmp").string());
  EXPECT_TRUE(QImage(QString::fromStdString(file)).width() > 0);
  ASSERT_FALSE(Opener.Calls.empty());
  EXPECT_EQ(Opener.Calls.back().Kind, TLaunchKind::Folder);
  EXPECT_TRUE(Opener.Calls.back().Target.startsWith(QString::fromStdString((FRoot / "Images").string())))
      << Opener.Calls.back().Target.toStdString();

  // A double click on the address chart shows it in "View Chart" (the
  // caption kept), every routine a bar named after it; "Print to file"
  // saves the window under its caption.
  w->Pages->setCurrentIndex(8);
  QApplication::processEvents();
  QTest::mouseDClick(w->ByAddress, Qt::LeftButton, {}, QPoint(50, 50));
  ASSERT_TRUE(w->ChartView->isVisible());
  EXPECT_EQ(w->ChartView->windowTitle(), "View Chart");
  ASSERT_FALSE(w->ChartView->Chart->Bars.empty());
  EXPECT_EQ(w->ChartView->Chart->Bars.size(), w->ByAddress->Bars.size());
  for (const TChartBar& b : w->ChartView->Chart->Bars) EXPECT_EQ(b.Mark, b.Label);
  EXPECT_TRUE(w->ChartView->Chart->Footer.endsWith(QString(151, '_')));
  EXPECT_EQ(w->ChartView->Chart->Footer, w->ByAddress->Footer);
  const std::string chartFile = w->ChartView->PrintToFile();
  EXPECT_EQ(chartFile, (FRoot / "Images" / "View Chart.bmp").string());
  EXPECT_GT(QImage(QString::fromStdString(chartFile)).width(), 0);
  w->ChartView->hide();
}

TEST_F(DbgWinTest, ADebugFileTheReaderRejectsLeavesTheTablesEmptyWithItsReason) {
  Open();
  test::WriteAll(FRoot / "wins.dbg", "no debug file at all");
  Trigger("actViewStatistics");
  TStatsGeneratorAVR* w = FMain->StatisticsWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Statistics");
  EXPECT_FALSE(Dialogs.Shown()[0].Content.isEmpty());
  EXPECT_EQ(w->VariablesTable->topLevelItemCount(), 0);
  EXPECT_EQ(w->FunctionsTable->topLevelItemCount(), 0);
  // The device's totals were read all the same.
  EXPECT_EQ(w->Data().RamTotal, 2048);
}

TEST_F(DbgWinTest, StatisticsWithoutADebugFileReportIt) {
  Open(false);
  Trigger("actViewStatistics");
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "File not accessible.");
  EXPECT_EQ(Dialogs.Shown()[0].Content, "Failed to run statistics - DBG file is missing");
  EXPECT_FALSE(FMain->StatisticsWindow() && FMain->StatisticsWindow()->isVisible());
}

}  // namespace
}  // namespace test_dbgwin_session
}  // namespace qb::ide
