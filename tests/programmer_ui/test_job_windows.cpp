// The options dialog, the dump windows, the driver log with its mail, the
// file information, change list and About windows, driven by clicks and
// keys on the offscreen platform. Every window is grabbed to a PNG (into
// QB_GRAB_DIR when set).
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>

#include "platform/user_folders.h"
#include "programmer/ui/device_form_view.h"
#include "programmer/ui/dump_windows.h"
#include "programmer/ui/log_windows.h"
#include "programmer/ui/main_window.h"
#include "programmer/ui/options_dialog.h"
#include "tests/programmer_core/job_fixture.h"

namespace qb::programmer::test {
namespace test_job_windows {
namespace {

using B = TProgrammerOptions;
using ui::TForm_MAIN;

// Drives the main window and the windows it opens as a user would, then checks the result in the
// widgets, the model's buffers, the stored registry values and the simulated chip. Open builds the
// model first and the window on top of it, and teardown takes them apart the other way round.
// Settings go to a configuration folder inside the test's own folder, with ATmega328P remembered
// as the device before the model exists. Palette and style belong to the whole application, so
// they are saved and put back around each test.
class JobWindows : public ProgFixture {
 protected:
  void SetUp() override {
    ProgFixture::SetUp();
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    Attach();
    // The device has to be stored before Open builds the model; the tests count on its 32 KiB of
    // flash and 1 KiB of EEPROM.
    RememberDevice(platform::SuiteRegistryFileName(), "ATmega328P");
    palette_ = QApplication::palette();
    style_ = QApplication::style()->name();
  }
  void TearDown() override {
    // The window was built on a reference to the model, so it must go before the model does.
    window.reset();
    model.reset();
    // A theme chosen in one test would otherwise colour the windows of the tests that run after it
    // in the same process.
    QApplication::setPalette(palette_);
    QApplication::setStyle(style_);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  TForm_MAIN& Open() {
    model = std::make_unique<TMainModel>(*link, clock, dialogs, platform::UserConfigFolder("Branwick"),
                                         platform::SuiteRegistryFileName());
    window = std::make_unique<TForm_MAIN>(*model);
    window->show();
    QCoreApplication::processEvents();
    return *window;
  }
  void Save(QWidget* w, const char* name) {
    // Pending layout and paint events are handled first, so the picture shows the state the test
    // has just reached.
    QCoreApplication::processEvents();
    const char* dir = std::getenv("QB_GRAB_DIR");
    const QImage image = w->grab().toImage();
    EXPECT_FALSE(image.isNull());
    image.save(QString::fromStdString(((dir ? std::filesystem::path(dir) : folder) / name).string()));
  }
  std::string Registry(const char* value) const {
    // A new registry object is opened on the file for each call, so the tests see what was stored
    // and not what a dialog still holds.
    return platform::TSuiteRegistry(platform::SuiteRegistryFileName()).ReadString(MainRegistryKey(), value);
  }

  // Declared before the model and the window, so it is destroyed after both of them.
  TScriptedDialogs dialogs;
  std::unique_ptr<TMainModel> model;
  std::unique_ptr<TForm_MAIN> window;
  QPalette palette_;
  QString style_;
};

TEST_F(JobWindows, OptionsDialogLocksRestoresAndStores) {
  TForm_MAIN& w = Open();
  QTest::mouseClick(w.SpeedButton_Options, Qt::LeftButton);
  ui::TForm_Settings* d = w.FormSettings;
  ASSERT_TRUE(d->isVisible());
  EXPECT_EQ(d->AdvGlowMenuButton1->text(), "Default");
  // Data is switched off before "Program ALL" switches it on again, so the restore below has two
  // changes to undo.
  d->Box(B::W_DATA)->click();
  EXPECT_FALSE(d->Box(B::W_DATA)->isChecked());
  d->Box(B::W_ALL)->click();  // "Program ALL"
  for (auto b : {B::W_CODE, B::W_DATA, B::W_LOCK, B::W_FUSE}) {
    EXPECT_TRUE(d->Box(b)->isChecked());
    EXPECT_FALSE(d->Box(b)->isEnabled());
  }
  Save(d, "branwick-options.png");
  // Esc puts every box back.
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(d->Box(B::W_ALL)->isChecked());
  // The box returns to its state when the dialog opened, checked, and not to the unchecked state
  // it had just before "Program ALL".
  EXPECT_TRUE(d->Box(B::W_DATA)->isChecked());
  EXPECT_TRUE(d->Box(B::W_DATA)->isEnabled());
  // An empty string means that no value was stored: the cancelled dialog left the registry alone.
  EXPECT_EQ(Registry("Program ALL"), "");
  // "Ok" stores.
  QTest::mouseClick(w.SpeedButton_Options, Qt::LeftButton);
  d->Box(B::DATApreserve)->click();
  QTest::mouseClick(d->Button_Ok, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  // "Ok" must reach both places: the registry for the next start and the model's options for the
  // running program.
  EXPECT_EQ(Registry("DATA Preserve"), "1");
  EXPECT_TRUE(model->Options.PreserveDATA);
}

TEST_F(JobWindows, ThemeChangeMakesOneNewFormAndKeepsTheImage) {
  {
    platform::TSuiteRegistry r(platform::SuiteRegistryFileName());
    r.WriteString(MainRegistryKey(), "Theme", "9");
  }
  // Taken before the window opens, because opening it is what would apply a stored theme.
  const QColor before = QApplication::palette().color(QPalette::Window);
  TForm_MAIN& w = Open();
  // A stored theme outside 0 to 7 changes nothing.
  EXPECT_EQ(w.FormSettings->AdvGlowMenuButton1->text(), "Default");
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), before);

  ASSERT_TRUE(model->LoadJobHexFile(GccProgram().Hex, true));
  int made = 0;
  // A copy of the window's own handler, called from the counting one below; without that call the
  // window would not hear of the new form.
  const auto changed = model->OnFormChanged;
  model->OnFormChanged = [&] {
    ++made;
    changed();
  };
  QTest::mouseClick(w.SpeedButton_Options, Qt::LeftButton);
  // "Office 2007 Luna" from the theme menu.
  QAction* luna = w.FormSettings->ThemeMenu->actions().at(1);
  EXPECT_EQ(luna->text(), "Office 2007 Luna");
  luna->trigger();
  EXPECT_EQ(made, 1);
  // The old form's window must be gone as well: a theme change that only added a new one would
  // leave two here.
  EXPECT_EQ(w.findChildren<ui::TDeviceFormView*>().size(), 1);
  // The stored number is not the menu position: the entry at position 1 is stored as 5.
  EXPECT_EQ(Registry("Theme"), "5");
  EXPECT_EQ(w.FormSettings->AdvGlowMenuButton1->text(), "Office 2007 Luna");
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(191, 219, 255));
  const auto& code = model->State().Buffers.CODEBuf;
  // Compares the first 32768 bytes, the whole flash of the device, so the loaded program must have
  // survived the change of form.
  EXPECT_TRUE(std::string(code.begin(), code.begin() + 32768) == GccProgram().Image);
  Save(w.FormSettings, "branwick-options-luna.png");
  Save(&w, "branwick-main-luna.png");
  QTest::mouseClick(w.FormSettings->Button_Ok, Qt::LeftButton);
}

TEST_F(JobWindows, CodeDumpShowsAndScrolls) {
  TForm_MAIN& w = Open();
  auto& code = model->State().Buffers.CODEBuf;
  const std::uint8_t start[8] = {0x0C, 0x94, 0x34, 0x00, 0x0C, 0x94, 0x46, 0x00};
  // The bytes go straight into the model's buffer before the dump opens, so the line checked below
  // shows that the dump reads this memory.
  std::copy(std::begin(start), std::end(start), code.begin());
  QTest::mouseClick(w.SpeedButton_CODE, Qt::LeftButton);
  ui::TForm_CODE* dump = w.FormCODE;
  ASSERT_TRUE(dump->isVisible());
  EXPECT_TRUE(w.ActionCodeView->isChecked());
  ASSERT_FALSE(dump->VisibleLines().isEmpty());
  // Bytes that are not printable appear as dots: of the eight, only 0x34 and 0x46 are printable,
  // as "4" and "F", which gives "..4...F.".
  EXPECT_EQ(dump->VisibleLines().first(), "00000: 0C 94 34 00 0C 94 46 00 ; ..4...F.");
  EXPECT_EQ(dump->VisibleLines().size(), dump->LinesPerPage());
  EXPECT_NE(dump->SizeText->text().indexOf("Program Memory Size: 32K"), -1);
  Save(dump, "branwick-code-dump.png");
  // A 4 KiB memory: 512 lines, the last page ends with 00FF8.
  dump->SetBuffer(code.data(), 4096);
  dump->ScrollBar_V->setValue(dump->ScrollBar_V->maximum());
  EXPECT_EQ(dump->Scroll().Maximum, 511);
  EXPECT_TRUE(dump->VisibleLines().last().startsWith("00FF8: "));
  QTest::keyClick(dump, Qt::Key_Escape);
  EXPECT_FALSE(dump->isVisible());
  // Closing the dump with its own key must also release the button in the main window, or the two
  // would disagree about whether it is open.
  EXPECT_FALSE(w.SpeedButton_CODE->isChecked());
}

TEST_F(JobWindows, DataDumpEditsBytes) {
  TForm_MAIN& w = Open();
  QTest::mouseClick(w.SpeedButton_DATA, Qt::LeftButton);
  ui::TForm_DATA* dump = w.FormDATA;
  ASSERT_TRUE(dump->isVisible());
  EXPECT_EQ(dump->Rows(), 64);  // 1 KiB
  // The grid is 16 rows of 19 pixels high plus its frame at top and bottom, so the other 48 of the
  // 64 rows are reached by scrolling.
  EXPECT_EQ(dump->DataGrid->height(), 16 * 19 + 2 * dump->DataGrid->frameWidth());
  std::uint8_t* data = model->State().Buffers.DATABuf.data();
  // Typing "A", "B" in a cell stores 0xAB at once; a third character is refused.
  dump->DataGrid->setFocus();
  // Bytes start at column 1, so a cell holds byte row * 16 + column - 1; this one is byte 0.
  dump->DataGrid->setCurrentCell(0, 1);
  // The first key goes to the grid, which opens the cell editor with it; later keys must be sent
  // to HexEdit. One digit alone already counts as a full value, 0x0A.
  QTest::keyClicks(dump->DataGrid, "a");
  EXPECT_EQ(data[0], 0x0A);
  QTest::keyClicks(dump->HexEdit, "bc");
  EXPECT_EQ(data[0], 0xAB);
  EXPECT_EQ(dump->HexEdit->text(), "AB");
  EXPECT_EQ(dump->DataGrid->item(0, 1)->text(), "AB");
  // Backspace twice stores 0; leaving the editor shows "00".
  QTest::keyClick(dump->HexEdit, Qt::Key_Backspace);
  QTest::keyClick(dump->HexEdit, Qt::Key_Backspace);
  // The emptied editor counts as 0 in the buffer at once, while the cell gets its two digits only
  // when the editor is left.
  EXPECT_EQ(data[0], 0x00);
  QTest::keyClick(dump->HexEdit, Qt::Key_Return);
  EXPECT_EQ(dump->DataGrid->item(0, 1)->text(), "00");
  EXPECT_EQ(dump->DataGrid->currentColumn(), 2);
  // Return moved on to column 2, which is byte 0 * 16 + 2 - 1 = 1, and the address label follows
  // the cell.
  EXPECT_EQ(dump->AdrLabel->text(), "0x0001");
  // Enter in row 3, column 16 goes to row 4, column 1; in the last cell to row 0, column 1.
  dump->DataGrid->setCurrentCell(3, 16);
  QTest::keyClick(dump->DataGrid, Qt::Key_5);
  QTest::keyClick(dump->HexEdit, Qt::Key_Enter);
  EXPECT_EQ(std::pair(dump->DataGrid->currentRow(), dump->DataGrid->currentColumn()), std::pair(4, 1));
  // Row 3, column 16 is byte 3 * 16 + 16 - 1 = 63, and the single digit 5 is stored as 0x05.
  EXPECT_EQ(data[63], 0x05);
  dump->DataGrid->setCurrentCell(63, 16);
  QTest::keyClick(dump->DataGrid, Qt::Key_7);
  QTest::keyClick(dump->HexEdit, Qt::Key_Enter);
  EXPECT_EQ(std::pair(dump->DataGrid->currentRow(), dump->DataGrid->currentColumn()), std::pair(0, 1));
  Save(dump, "branwick-data-dump.png");
  // "Erase" fills the EEPROM image with 0xFF and clears the DATA file name.
  QTest::mouseClick(dump->Button_Erase, Qt::LeftButton);
  // This byte held 0x05 from the edit above, so the erase is seen to overwrite it, and the next
  // line checks that the grid was redrawn too.
  EXPECT_EQ(data[63], 0xFF);
  EXPECT_EQ(dump->DataGrid->item(3, 16)->text(), "FF");
  EXPECT_EQ(model->DATAFile(), "");
  // 64 bytes: 4 rows, all visible.
  dump->SetBuffer(data, 64);
  EXPECT_EQ(dump->Rows(), 4);
  EXPECT_EQ(dump->DataGrid->height(), 4 * 19 + 2 * dump->DataGrid->frameWidth());
  Save(dump, "branwick-data-dump-64.png");
}

TEST_F(JobWindows, DriverLogListsAndSendsThePackedLog) {
  TForm_MAIN& w = Open();
  // The link's own events: a read opens and closes the programmer.
  model->SpeedButton_RDClick();
  auto events = w.DriverEvents().Read();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].Type, "Information");
  EXPECT_EQ(events[0].Message.rfind("Programmer opened: ", 0), 0u);
  TDriverEvent failure;
  // The whole part counts days and the fraction is the time of day: 0.25 * 24 hours gives the
  // 06:00:00 expected below.
  failure.Time = 46000.25;
  failure.Type = "Error";
  failure.EventId = 31;
  failure.Message = "Error in call to Device driver";
  failure.Strings = "A device attached to the system is not functioning.";
  w.DriverEvents().Append(failure);

  w.ShowDriverMessages();
  ui::TForm_SysLog* log = w.FormSysLog;
  ASSERT_TRUE(log->isVisible());
  // The events were read before the failure was appended, hence one more row; the appended event
  // is expected in the last one.
  EXPECT_EQ(log->ListView_Sys->topLevelItemCount(), static_cast<int>(events.size()) + 1);
  QTreeWidgetItem* last = log->ListView_Sys->topLevelItem(log->ListView_Sys->topLevelItemCount() - 1);
  EXPECT_EQ(last->text(0), "Error");
  EXPECT_EQ(last->text(1), "09.12.2025");
  EXPECT_EQ(last->text(2), "06:00:00");
  EXPECT_EQ(last->text(5), "31");
  // Opening it again reads nothing; "Refresh" reads once more.
  w.ShowDriverMessages();
  EXPECT_EQ(log->Reads(), 1);
  QTest::mouseClick(log->Button_Refresh, Qt::LeftButton);
  EXPECT_EQ(log->Reads(), 2);
  Save(log, "branwick-driver-log.png");

  ui::TForm_SendLog* send = log->SendLog;
  QStringList launched;
  // Stands in for starting the mail program: it records the command line and reports success, so
  // no mail window opens during the test.
  send->Launcher = [&](const QString& program, const QStringList& arguments) {
    launched = QStringList{program} + arguments;
    return true;
  };
  // The packed log is written here, which keeps the attachment in the test's own folder, where it
  // is looked for below.
  send->TempFolder = folder.string();
  QTest::mouseClick(log->Button_Send, Qt::LeftButton);
  ASSERT_TRUE(send->isVisible());
  // The content is shown before anything is sent.
  EXPECT_NE(send->Memo_Content->toPlainText().indexOf("A device attached to the system is not functioning."), -1);
  QTest::keyClicks(send->Edit_Name, "Ann");
  Save(send, "branwick-send-log.png");
  QTest::mouseClick(send->Button_Send, Qt::LeftButton);
  ASSERT_FALSE(launched.isEmpty());
  EXPECT_EQ(launched[0], "xdg-email");
  const int attach = static_cast<int>(launched.indexOf("--attach"));
  ASSERT_GE(attach, 0);
  // The file name is the argument right after its switch.
  EXPECT_EQ(launched.value(attach + 1).toStdString(), (folder / "USBQ7PRG.ZOrvex").string());
  EXPECT_TRUE(std::filesystem::exists(folder / "USBQ7PRG.ZOrvex"));
  // If the switch were missing, indexOf would give -1 and the argument at 0, the program name,
  // would be searched, so the check would still fail.
  EXPECT_NE(launched.value(launched.indexOf("--body") + 1).indexOf("Name: Ann\r\n"), -1);
  EXPECT_FALSE(send->isVisible());
}

TEST_F(JobWindows, FileInformationChangeListAndAbout) {
  TForm_MAIN& w = Open();
  ASSERT_TRUE(model->LoadJobHexFile(GccProgram().Hex, true));
  w.ActionInfo->trigger();
  ui::TForm_FInfo* info = w.FormFInfo;
  ASSERT_TRUE(info->isVisible());
  EXPECT_EQ(info->Edit_FileName->text(), "p.hex");
  EXPECT_EQ(info->Edit_FileSize->text(),
            QString("%1 Bytes").arg(std::filesystem::file_size(GccProgram().Hex)));
  // The attribute list cannot be changed.
  QListWidgetItem* hidden = info->CheckListBox_Fattr->item(1);
  hidden->setCheckState(Qt::Checked);
  // No events are handled between the two lines, so the window must put the mark back while the
  // change is being made.
  EXPECT_EQ(hidden->checkState(), Qt::Unchecked);
  Save(info, "branwick-file-info.png");
  info->accept();

  w.ActionHistory->trigger();
  ASSERT_TRUE(w.FormChanges->isVisible());
  const QString changes = w.FormChanges->Memo_Changes->toPlainText();
  EXPECT_TRUE(changes.startsWith("v.2.20"));
  EXPECT_NE(changes.indexOf("Command Line Switches:"), -1);
  EXPECT_NE(changes.indexOf("v.2.10.10.2005"), -1);
  Save(w.FormChanges, "branwick-changes.png");

  // A job handed over closes the About and change-list windows.
  w.ActionAbout->trigger();
  ASSERT_TRUE(w.FormAbout->isVisible());
  Save(w.FormAbout, "branwick-about.png");
  // A local of the test, while the window keeps a pointer to it; the fixture's teardown runs only
  // after it is gone, so the test destroys the window itself.
  TJobPrompt jobPrompt(prompt);
  w.SetJobPrompt(&jobPrompt, folder.string() + "/");
  // -1 stands for a job still running; the callback replaces it with the exit status, and the wait
  // below ends once it is 0 or more.
  int status = -1;
  w.InstanceCommand({"-LOG"}, "Branwick -LOG", [&](int s) { status = s; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return status >= 0; }, 120000));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(w.FormAbout->isVisible());
  EXPECT_FALSE(w.FormChanges->isVisible());
  Save(&w, "branwick-main-jobs.png");
  window.reset();  // before the job prompt goes
}

// Runs `hidden` when the window is hidden (a close it accepted).
class THideWatch : public QObject {
 public:
  THideWatch(QWidget& w, std::function<void()> hidden) : hidden_(std::move(hidden)) { w.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) hidden_();
    // The hide event is only observed and goes on to the window.
    return false;
  }

 private:
  std::function<void()> hidden_;
};

// The window closed during a job's write (the user confirms "Terminate
// anyway?" while the chip is being written): the write stops, and the job
// ends as failed, so a second start waiting for it and the program's exit
// status do not report success.
TEST_F(JobWindows, ClosingTheWindowDuringAJobsWriteFailsTheJob) {
  TForm_MAIN& w = Open();
  TJobPrompt jobPrompt(prompt);
  w.SetJobPrompt(&jobPrompt, folder.string() + "/");
  std::string text;
  char line[64];
  // Builds 2048 / 16 = 128 Intel HEX data records of 16 bytes, each filled with 0x5A.
  for (int address = 0; address < 2048; address += 16) {
    // The checksum covers the length, both address bytes, the type (0, so not added) and the data;
    // the record ends with its two's complement. At address 0 the sum is 16 + 16 * 0x5A = 0x5B0,
    // so the last byte is 0x50.
    int sum = 16 + (address >> 8) + (address & 0xFF);
    std::snprintf(line, sizeof line, ":10%04X00", address);
    text += line;
    for (int i = 0; i < 16; ++i) {
      sum += 0x5A;
      text += "5A";
    }
    std::snprintf(line, sizeof line, "%02X\r\n", (-sum) & 0xFF);
    text += line;
  }
  const std::string hex = (folder / "filled.hex").string();
  WriteText(hex, text + ":00000001FF\r\n");
  prompt.Answers = {IDYES};
  // The simulated programmer calls OnEscape in the middle of the write, and closing the window
  // from there puts the close inside the running job.
  programmer->Faults.EscapeAfterBlock = 3;
  programmer->Faults.OnEscape = [&] { w.close(); };
  int status = -1;
  // The program's event loop ends with its last window: the job's status
  // must be known when the window goes, not after a later step.
  int statusAtClose = -2;
  THideWatch watch(w, [&] { statusAtClose = status; });
  w.InstanceCommand({"-PATmega328P", "-FC" + hex, "-W", "-LOG"}, "Branwick -W", [&](int s) { status = s; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return status >= 0; }, 120000));
  EXPECT_EQ(statusAtClose, 1);
  EXPECT_EQ(status, 1);
  // The window keeps the failed status as well, so it can still be asked for after the close.
  EXPECT_EQ(w.ClosedJobStatus(), 1);
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "Program have open handles to Device!\r\nTerminate anyway?");
  EXPECT_EQ(programmer->Chip.Flash[0x2FF], 0x5A);
  // Exactly 0x300 bytes, three blocks of 256, were written before the stop; the file holds data up
  // to 0x7FF, so an erased byte here shows that the write really ended.
  EXPECT_EQ(programmer->Chip.Flash[0x300], 0xFF);
  // The log must not claim success for a write that was broken off.
  EXPECT_EQ(ReadText(folder / "Branwick.ERR").find("Write Finished!"), std::string::npos);
  window.reset();  // before the job prompt goes
}

}  // namespace
}  // namespace test_job_windows
}  // namespace qb::programmer::test
