// The RAM window, the stopwatch, the Breakpoints window and the
// interrupt-jump dialog, offscreen, over a real simulator of a device read
// from the compiler's device descriptions and driven as a user does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "ide/common/dialogs.h"
#include "ide/debugger-tools/breakpoints_window.h"
#include "ide/debugger-tools/core/ram_dump.h"
#include "ide/debugger-tools/core/stopwatch_counts.h"
#include "ide/debugger-tools/interrupt_dialog.h"
#include "ide/debugger-tools/ram_window.h"
#include "ide/debugger-tools/stopwatch_window.h"

namespace qb::ide {
namespace test_windows {
namespace {

// Drives the debugger windows through their real widgets and checks both what they show and what
// they pass back. The RAM and stopwatch fixtures bind a window to a fresh ATmega328P simulator
// whose memory or cycle total the tests change directly; the breakpoint fixture joins a window to
// a TBreakpointModel, with changes in the model rebuilding the list and clicks in the list
// changing the model. Callbacks and scripted dialogs record what a window reports. The text and
// number helpers are tested without a window. In the fixtures the simulator, dialogs or model must
// be set up before the window that refers to them.
std::unique_ptr<TAVRSimulator> Simulator328() {
  TSimDevice device;
  // An empty text means the device was found. The check below is an EXPECT because ASSERT needs a
  // function returning void, so after a failure the simulator is still built from whatever the
  // device holds.
  const std::string error = FindSimDevice("ATmega328P", std::string(QB_COMPILER_DIR) + "/Defs", device);
  EXPECT_EQ(error, "");
  return std::make_unique<TAVRSimulator>(device);
}

// ---------------------------------------------------------------- RAM

TEST(RamDump, CharacterNamesAndCellTexts) {
  // Code 0 shows as a dot, not as a control name, and the blank gets a visible name. 0x80 gives
  // the euro sign, as in Windows-1252, while 0xE9 and 0xFF have the same characters in Latin-1.
  const struct {
    uint8_t code;
    const char* name;
  } names[] = {{0, "."},      {1, "<SOH>"}, {7, "<BELL>"}, {31, "<US>"}, {32, "<SPC>"},
               {0x41, "A"},   {0x7E, "~"},  {0x80, "\u20AC"}, {0xE9, "\u00E9"}, {0xFF, "\u00FF"}};
  for (const auto& n : names) EXPECT_EQ(RamCharName(n.code), n.name) << int(n.code);
  // The data memory ending at 0x08FF: the heading and 144 rows.
  EXPECT_EQ(RamGridRows(0x8FF), 145);
  // Row 0 is the heading, so row 144 starts at (144 - 1) * 16 = 2288 = 0x08F0.
  EXPECT_EQ(RamRowAddress(144), "08F0");
  // The arguments are column, then row, both counted with their headings: (16, 2) is (2 - 1) * 16
  // + (16 - 1) = 31. The window's model further down has no heading row or column in its indexes.
  EXPECT_EQ(RamCellAddress(1, 1), 0);
  EXPECT_EQ(RamCellAddress(16, 2), 31);
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cells[] = {{"7f", true, 0x7F}, {"00", true, 0}, {"1FF", true, 0x1FF}, {" a ", true, 0xA},
               {"zz", false, 0},   {"", false, 0},  {"$7", false, 0},     {"123456789", false, 0}};
  // The parser lets "1FF" through although it exceeds a byte; cutting it to the low byte happens
  // when the window writes the cell. Nine digits no longer fit 32 bits and are refused.
  for (const auto& c : cells) {
    int32_t v = -5;
    EXPECT_EQ(ParseRamCellText(c.text, v), c.ok) << c.text;
    // The value is compared only after a success, so the table leaves open what a refused text
    // does to v.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

class RamWindowTest : public ::testing::Test {
 protected:
  // The window has to be on screen before a test starts, since tests open cell editors and count
  // painted cells. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    sim = Simulator328();
    window.resize(900, 500);
    window.SetDebugger(sim.get());
    window.ResetPages();
    window.SetOnRefresh([this](int32_t address, int32_t value) { refreshed.emplace_back(address, value); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QTableView& Grid() { return *window.JvStringGrid_Ram; }
  // Types into the byte cell of an address and leaves the cell with Enter.
  void Type(int32_t address, const char* text) {
    // Model rows hold 16 bytes and start at address 0: 0x120 = 288 is row 18, column 0.
    const QModelIndex index = Grid().model()->index(address / 16, address % 16);
    Grid().setCurrentIndex(index);
    Grid().edit(index);
    // The view creates its editor as a child of the viewport. If none is found, the ASSERT leaves
    // only this helper, and the calling test goes on.
    auto* editor = Grid().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call and deletes the editor
    // later.
    QApplication::processEvents();
    // processEvents alone may leave the deferred delete pending, and then the next Type could find
    // this old editor instead of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString Cell(int32_t address) {
    return Grid().model()->index(address / 16, address % 16).data().toString();
  }
  // Declared before the window, which gets a bare pointer to it, so that it is destroyed after the
  // window.
  std::unique_ptr<TAVRSimulator> sim;
  TfrmWatchRAM window;
  std::vector<std::pair<int32_t, int32_t>> refreshed;
};

TEST_F(RamWindowTest, ShowsTheWholeDataMemoryWithCharacterNames) {
  // The row count rests on this end address: 0x900 bytes / 16 = 144 rows, the last one starting at
  // 0x08F0.
  ASSERT_EQ(sim->DeviceInfo().RamEnd, 0x8FFu);
  EXPECT_EQ(Grid().model()->rowCount(), 144);
  EXPECT_EQ(Grid().model()->columnCount(), 17);
  EXPECT_EQ(Grid().model()->headerData(143, Qt::Vertical).toString(), "08F0");
  EXPECT_EQ(Grid().model()->headerData(15, Qt::Horizontal).toString(), "0F");
  EXPECT_EQ(Grid().model()->headerData(16, Qt::Horizontal).toString(), "ASCII");
  EXPECT_EQ(Grid().columnWidth(16), 236);
  // Four bytes from 0x100 on, which is row 0x10: a letter, zero, a control code and a blank. The
  // fifth name expected below is the dot of 0x104, still zero.
  for (int32_t i = 0; i < 4; ++i) sim->WriteData(0x100 + i, std::vector<int>{0x41, 0x00, 0x07, 0x20}[i]);
  const QString chars = Grid().model()->index(0x10, 16).data().toString();
  EXPECT_TRUE(chars.startsWith(" A . <BELL> <SPC> .")) << chars.toStdString();
  EXPECT_EQ(Cell(0x100), "41");
}

TEST_F(RamWindowTest, TypedCellsWriteTheirByteAndCallTheRefreshOnce) {
  Type(0x120, "7f");
  EXPECT_EQ(sim->ReadDataRaw(0x120), 0x7F);
  // An ASSERT, because the next line reads the first entry.
  ASSERT_EQ(refreshed.size(), 1u);
  EXPECT_EQ(refreshed[0].first, 0x120);
  EXPECT_EQ(Cell(0x120), "7F");
  // The same byte again: nothing written, no refresh.
  Type(0x121, "00");
  EXPECT_EQ(refreshed.size(), 1u);
  // No number: nothing changes, the cell shows the byte again.
  Type(0x120, "zz");
  EXPECT_EQ(sim->ReadDataRaw(0x120), 0x7F);
  EXPECT_EQ(refreshed.size(), 1u);
  EXPECT_EQ(Cell(0x120), "7F");
  // Above 255: the low byte.
  Type(0x122, "1FF");
  EXPECT_EQ(sim->ReadDataRaw(0x122), 0xFF);
  EXPECT_EQ(refreshed.size(), 2u);
  EXPECT_EQ(Cell(0x122), "FF");
  // The character column takes no edits.
  EXPECT_FALSE(Grid().model()->flags(Grid().model()->index(0, 16)) & Qt::ItemIsEditable);
}

TEST_F(RamWindowTest, ChangedBytesAreRedAndNothingIsDrawnWhileSuspended) {
  // Red marks a byte that differs from PreviousMemory. Making both memories equal first leaves the
  // write to 0x105 as the only difference.
  sim->PreviousMemory.CopyValuesFrom(sim->Memory);
  sim->WriteData(0x105, 9);
  // Gathers the addresses of the red cells over the 16 byte columns, leaving out the character
  // column; row 16, column 5 gives 0x105.
  auto red = [this] {
    std::vector<int32_t> out;
    for (int row = 0; row < Grid().model()->rowCount(); ++row)
      for (int c = 0; c < 16; ++c)
        if (Grid().model()->index(row, c).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red))
          out.push_back(row * 16 + c);
    return out;
  };
  EXPECT_EQ(red(), std::vector<int32_t>{0x105});

  window.SuspendHistory();
  // PaintedCells is a running total, so the checks compare it with this earlier reading instead of
  // with 0.
  const int before = window.PaintedCells();
  sim->WriteData(0x106, 1);
  window.RepaintRamGrid();
  // repaint() paints at once, so the unchanged count shows that even a forced paint draws no cell
  // while suspended.
  Grid().viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(window.PaintedCells(), before);
  // Nothing is read while the run goes on.
  EXPECT_FALSE(Grid().model()->index(0x10, 5).data().isValid());
  window.ResumeHistory();
  window.RepaintRamGrid();
  // No events are processed in between, so RepaintRamGrid itself must have drawn by the time it
  // returns. The upper bound below, 144 * 17 = 2448, is the whole grid.
  EXPECT_GT(window.PaintedCells(), before);
  // Only visible cells are drawn.
  EXPECT_LT(window.PaintedCells() - before, 144 * 17);
  EXPECT_EQ(Cell(0x106), "01");
}

// ---------------------------------------------------------------- stopwatch

TEST(StopwatchCounts, TimeTextsAndClockTexts) {
  // At 8 MHz, 8000 cycles are exactly 1000 us and stay in us; the unit changes only above the
  // limit, so 8008 cycles (1001 us) become 1.00 ms. Likewise 10000 ms stays and 80000008 cycles
  // become 10.00 s, but only with threeStep; without it ms is the largest unit.
  const struct {
    int64_t cycles;
    bool threeStep;
    const char* text;
  } times[] = {{8000, true, "1000.00 us"},        {8008, true, "1.00 ms"},
               {80000000, true, "10000.00 ms"},   {80000008, true, "10.00 s"},
               {80000008, false, "10000.00 ms"},  {0, true, "0.00 us"}};
  for (const auto& t : times) EXPECT_EQ(StopwatchTimeText(t.cycles, 1, 8, t.threeStep), t.text) << t.cycles;
  // A clock of 0 gives no time to work out, so the text is empty.
  EXPECT_EQ(StopwatchTimeText(8000, 1, 0, true), "");
  EXPECT_EQ(GroupedCount(80000008, ","), "80,000,008");
  EXPECT_EQ(GroupedCount(999, ","), "999");
  EXPECT_EQ(GroupedCount(-1000, "."), "-1.000");
  EXPECT_EQ(ClockText(8), "8");
  EXPECT_EQ(ClockText(7.3728), "7.3728");
  // Blanks around the number are allowed. A decimal comma, zero and negative numbers are refused,
  // and so is 1e400, which is beyond the range of a double.
  const struct {
    const char* text;
    bool ok;
  } clocks[] = {{"16", true}, {" 7.3728 ", true}, {"16,5", false}, {"0", false}, {"-3", false}, {"", false},
                {"abc", false}, {"1e400", false}};
  for (const auto& c : clocks) {
    double v = 0;
    EXPECT_EQ(ParseClockText(c.text, v), c.ok) << c.text;
  }
}

class StopwatchTest : public ::testing::Test {
 protected:
  // The expected "8,000" needs the comma of the US locale. setDefault holds for the whole process
  // and is not put back afterwards.
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    sim = Simulator328();
    clock.Bind(sim.get());
    clock.ResetCounters();
    clock.SetProcessor(0);
    clock.SetClockMHz(8);
    clock.show();
  }
  // Stands in for a finished debugger command without running any program. The argument is the new
  // absolute cycle total, not the cycles added.
  void CommandEnded(int64_t total) {
    sim->TotalCycles = total;
    clock.SetActionFlag();
    clock.UpdateDisplay();
  }
  void TypeClock(const char* text) {
    // Selecting everything makes the typed text replace the old number; Enter then commits it.
    clock.Edit7->setFocus();
    clock.Edit7->selectAll();
    QTest::keyClicks(clock.Edit7, text);
    QTest::keyClick(clock.Edit7, Qt::Key_Return);
  }
  std::unique_ptr<TAVRSimulator> sim;
  TScriptedDialogs dialogs;
  TfrmWatchClock clock{&dialogs};
};

TEST_F(StopwatchTest, CountsAndTimesAtEightMegahertz) {
  // The two time columns part only in the last row: Edit4 goes on to seconds, while Edit5 stays in
  // ms.
  const struct {
    int64_t total;
    const char *count, *current, *stopwatch;
  } rows[] = {{8000, "8,000", "1000.00 us", "1000.00 us"},
              {8008, "8,008", "1.00 ms", "1.00 ms"},
              {80000000, "80,000,000", "10000.00 ms", "10000.00 ms"},
              {80000008, "80,000,008", "10.00 s", "10000.00 ms"}};
  for (const auto& r : rows) {
    // This takes the counters back to 0, not to the simulator's present total: after the 8000 row,
    // the 8008 row shows 1.00 ms and not the 1.00 us of the 8 cycles between them.
    clock.ResetCounters();
    CommandEnded(r.total);
    EXPECT_EQ(clock.Edit1->text(), r.count);
    EXPECT_EQ(clock.Edit4->text(), r.current);
    EXPECT_EQ(clock.Edit6->text(), r.current);  // delta: everything since the start
    EXPECT_EQ(clock.Edit5->text(), r.stopwatch);
    EXPECT_EQ(clock.Edit7->text(), "8");
  }
}

TEST_F(StopwatchTest, DeltaIsTheLastCommandAndResetToZeroClearsIt) {
  CommandEnded(1000);
  CommandEnded(5000);  // a run of 4,000 cycles
  EXPECT_EQ(clock.Edit3->text(), "4,000");
  EXPECT_EQ(clock.Edit2->text(), "5,000");
  // Unlike ResetCounters, the button starts the stopwatch from the present total, so Edit1 keeps
  // 5,000 and a later total of 5800 shows 5800 - 5000 = 800.
  QTest::mouseClick(clock.ResetButton, Qt::LeftButton);
  EXPECT_EQ(clock.Edit2->text(), "0");
  EXPECT_EQ(clock.Edit3->text(), "0");
  EXPECT_EQ(clock.Edit5->text(), "0.00 us");
  EXPECT_EQ(clock.Edit1->text(), "5,000");
  CommandEnded(5800);
  EXPECT_EQ(clock.Edit2->text(), "800");
  EXPECT_EQ(clock.Edit3->text(), "800");
  // No simulator bound: the button does nothing.
  clock.Bind(nullptr);
  QTest::mouseClick(clock.ResetButton, Qt::LeftButton);
  EXPECT_EQ(clock.Edit2->text(), "800");
}

TEST_F(StopwatchTest, TheClockFieldTakesNumbersAboveZeroOnly) {
  TypeClock("16");
  EXPECT_EQ(clock.Counts().ClockMHz, 16.0);
  // 16000 cycles at 16 MHz are 1000 us, so the typed clock is used for the times too.
  CommandEnded(16000);
  EXPECT_EQ(clock.Edit4->text(), "1000.00 us");
  for (const char* bad : {"16,5", "0"}) {
    // Cleared in each round, so that the one dialog checked belongs to this input. After the
    // message the field falls back to the last accepted clock.
    dialogs.Clear();
    TypeClock(bad);
    ASSERT_EQ(dialogs.Shown().size(), 1u) << bad;
    EXPECT_EQ(dialogs.Shown()[0].Kind, "ShowError");
    EXPECT_EQ(dialogs.Shown()[0].Instruction, QString(bad) + " is not a valid floating point value.");
    EXPECT_EQ(clock.Counts().ClockMHz, 16.0);
    EXPECT_EQ(clock.Edit7->text(), "16");
  }
  clock.SetClockMHz(7.3728);
  EXPECT_EQ(clock.Edit7->text(), "7.3728");
}

// ---------------------------------------------------------------- breakpoints

class BreakpointsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both callbacks are set before any Toggle, since the list is filled by the Rebuild that a
    // model change brings about.
    model.SetOnBreakpointChange([this] { window.Rebuild(); });
    window.SetOnBreakpointChange([this](const TBreakPoint& b, int reason) {
      changes.push_back(std::to_string(b.Line) + ":" + std::to_string(b.Enabled) + ":" + std::to_string(reason));
    });
    window.resize(600, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QTreeWidget& List() { return *window.ListView1; }
  // A click on a row's check box, where the style draws it.
  void ClickBox(int row) {
    QTreeWidgetItem* item = List().topLevelItem(row);
    QStyleOptionViewItem option;
    option.initFrom(List().viewport());
    option.rect = List().visualItemRect(item);
    // Without this feature flag the style lays out no check box, and the rectangle asked for below
    // would be empty.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.widget = &List();
    const QRect box = List().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &List());
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, box.center());
  }
  void ClickHeading(int column) {
    QHeaderView* h = List().header();
    // Ten pixels into the section keeps the press off its edge, where a header starts resizing
    // instead of sorting.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
  }
  std::vector<std::string> Texts(int column) {
    std::vector<std::string> out;
    for (int i = 0; i < List().topLevelItemCount(); ++i)
      out.push_back(List().topLevelItem(i)->text(column).toStdString());
    return out;
  }
  TBreakpointModel model;
  TfrmBreakPoints window{model};
  std::vector<std::string> changes;
};

TEST_F(BreakpointsWindowTest, TogglingTwiceInAnotherCaseLeavesTheListAsItWas) {
  model.Toggle("Main.qbas", 9);
  model.Toggle("main.qbas", 12);
  const std::vector<std::string> lines = Texts(0);
  // File names match without regard to case, so this removes the entry added as "main.qbas", and
  // the next Toggle adds it again at the end. The stored names keep the case they were given.
  model.Toggle("MAIN.QBAS", 12);
  EXPECT_EQ(model.Count(), 1);
  model.Toggle("main.qbas", 12);
  EXPECT_EQ(Texts(0), lines);
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"Main.qbas", "main.qbas"}));
  EXPECT_EQ(List().headerItem()->text(0), "Enable/Line");
  EXPECT_EQ(List().headerItem()->text(1), "File Name");
  EXPECT_EQ(List().topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(List().topLevelItem(0)->background(0).color(), QColor(0xAF, 0xEE, 0x82));
}

TEST_F(BreakpointsWindowTest, UncheckingDisablesAndAnUnsavedTextsBreakpointStaysOn) {
  model.Toggle("main.qbas", 5);
  model.Toggle("", 7);  // a text never saved: kind 2
  ASSERT_EQ(model.Item(1).Kind, 2);
  EXPECT_EQ(List().topLevelItem(1)->background(0).color(), QColor(0xDF, 0xD8, 0xD2));
  ClickBox(0);
  EXPECT_EQ(model.Item(0).Enabled, 0);
  EXPECT_EQ(List().topLevelItem(0)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(changes, std::vector<std::string>{"5:0:1"});
  ClickBox(0);
  EXPECT_EQ(model.Item(0).Enabled, 1);
  // The second click on the first row has recorded its own change, which must not count against
  // the row tested next.
  changes.clear();
  // The kind-2 row: a click flips the box, the row is checked again at once.
  List().topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  // No events are processed before this check: setCheckState reports the change directly, and the
  // window has already put the check mark back when it returns. The row is fetched again instead
  // of relying on an earlier item pointer.
  EXPECT_EQ(List().topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(model.Item(1).Enabled, 1);
  EXPECT_TRUE(changes.empty());
}

TEST_F(BreakpointsWindowTest, HeadingClicksSortByTextAndDirection) {
  model.Toggle("b.qbas", 9);
  model.Toggle("a.qbas", 10);
  model.Toggle("C.qbas", 2);
  // The first click on "Enable/Line" sorts ascending, as text: 10 before 9.
  ClickHeading(0);
  EXPECT_TRUE(window.SortAscending());
  EXPECT_EQ(Texts(0), (std::vector<std::string>{"10", "2", "9"}));
  // The model (the list the simulator reads) follows.
  EXPECT_EQ(model.Item(0).Line, 10);
  ClickHeading(0);
  EXPECT_EQ(Texts(0), (std::vector<std::string>{"9", "2", "10"}));
}

TEST_F(BreakpointsWindowTest, TheFirstClickOnFileNameSortsDescendingIgnoringCase) {
  model.Toggle("b.qbas", 1);
  model.Toggle("a.qbas", 2);
  model.Toggle("C.qbas", 3);
  // Column 1 starts descending, where the line column starts ascending. Comparing bytes would put
  // "C.qbas" last, as capitals come before small letters.
  ClickHeading(1);
  EXPECT_EQ(Texts(1), (std::vector<std::string>{"C.qbas", "b.qbas", "a.qbas"}));
}

TEST_F(BreakpointsWindowTest, FileNamesBeyondAsciiShowAsTheyAre) {
  // The name is UTF-8, two bytes for each umlaut. A hex escape takes every hex digit that follows,
  // so it matters that a slash comes after the last one.
  const std::string name = "/home/u/Proj \xC3\xA4\xC3\xB6\xC3\xBC/main.qbas";  // "äöü"
  model.Toggle(name, 3);
  EXPECT_EQ(List().topLevelItem(0)->text(1), QString::fromUtf8(name.c_str()));
}

TEST_F(BreakpointsWindowTest, DoubleClickOpensAndDeleteAsksTheMainWindow) {
  model.Toggle("main.qbas", 4);
  std::vector<int64_t> opened;
  int deletes = 0;
  window.OnOpen = [&](const TBreakPoint& b) { opened.push_back(b.Line); };
  window.OnDeleteKey = [&] { ++deletes; };
  const QRect r = List().visualItemRect(List().topLevelItem(0));
  // The view takes a double click only on the item pressed before, hence the single click first.
  // 200 pixels in, both miss the check box.
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, QPoint(r.left() + 200, r.center().y()));
  QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, QPoint(r.left() + 200, r.center().y()));
  EXPECT_EQ(opened, std::vector<int64_t>{4});
  window.SelectIndex(0);
  EXPECT_EQ(window.SelectedIndex(), 0);
  QTest::keyClick(&List(), Qt::Key_Delete);
  EXPECT_EQ(deletes, 1);
}

// ---------------------------------------------------------------- interrupts

TEST(InterruptDialog, ListsAllOrUsedVectorsAndOkNeedsASelection) {
  // Addresses are padded to four hex digits, and longer ones are shown in full.
  EXPECT_EQ(InterruptEntryText("INT0", 2), "0x0002 : INT0");
  EXPECT_EQ(InterruptEntryText("X", 0x1A2B3), "0x1A2B3 : X");
  TfrmJumpToInterrupt dialog;
  EXPECT_EQ(dialog.windowTitle(), "Available Interrupts");
  EXPECT_EQ(dialog.JvCheckBox1->checkState(), Qt::PartiallyChecked);
  const TVectorList used = {{"INT1", 4}};
  const TVectorList all = {{"RESET", 0}, {"INT0", 2}, {"INT1", 4}};
  std::vector<QStringList> shown;
  auto listed = [&dialog] {
    QStringList l;
    for (int i = 0; i < dialog.ListBox1->count(); ++i) l << dialog.ListBox1->item(i)->text();
    return l;
  };
  // OK with nothing selected: cancelled. The indeterminate box lists all.
  int64_t chosen = dialog.Choose(used, all, [&](QDialog&) {
    // Choose runs this function where it would show the dialog, so the test can act on the filled
    // list and hand back the result without a modal loop.
    shown.push_back(listed());
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    // A disabled button ignores clicks. Enabling it by force reaches OK without a selection, which
    // must still give -1.
    dialog.OkButton->setEnabled(true);
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    return dialog.result();
  });
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(shown.back(), (QStringList{"0x0000 : RESET", "0x0002 : INT0", "0x0004 : INT1"}));
  // Checked: only the used ones; a selection enables OK and is the answer.
  chosen = dialog.Choose(used, all, [&](QDialog&) {
    // A three-state box goes from partially checked to checked with one click, and the list is
    // filtered at once.
    QTest::mouseClick(dialog.JvCheckBox1, Qt::LeftButton);
    EXPECT_EQ(dialog.JvCheckBox1->checkState(), Qt::Checked);
    shown.push_back(listed());
    dialog.ListBox1->setCurrentRow(0);
    EXPECT_TRUE(dialog.OkButton->isEnabled());
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    return dialog.result();
  });
  // The answer is the vector's address, 4 for INT1, not its row 0 in the filtered list.
  EXPECT_EQ(chosen, 4);
  EXPECT_EQ(shown.back(), QStringList{"0x0004 : INT1"});
  // The box keeps its state; Cancel gives -1 whatever is selected.
  chosen = dialog.Choose(used, all, [&](QDialog&) {
    // Nothing was clicked in this round, so the list was already filtered when the dialog opened.
    shown.push_back(listed());
    dialog.ListBox1->setCurrentRow(0);
    QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    return dialog.result();
  });
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(shown.back(), QStringList{"0x0004 : INT1"});
}

}  // namespace
}  // namespace test_windows
}  // namespace qb::ide
