// Branwick's main window and the ATmega328P form on the offscreen platform,
// driven by clicks and keys, on the emulated programmer. Message boxes and
// file dialogs are scripted; no test waits on a window.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <cstdlib>
#include <set>

#include "platform/user_folders.h"
#include "programmer/ui/device_form_view.h"
#include "programmer/ui/main_window.h"
#include "programmer/ui/usb_window.h"
#include "tests/programmer_core/prog_fixture.h"

namespace qb::programmer::test {
namespace test_main_window {
namespace {

using ui::TDeviceFormView;
using ui::TForm_MAIN;

class MainWindow : public ProgFixture {
 protected:
  void SetUp() override {
    ProgFixture::SetUp();
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    Attach();
    RememberDevice(platform::SuiteRegistryFileName(), "ATmega328P");
  }
  void TearDown() override {
    window.reset();
    model.reset();
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // The program's start: the settings folder and the registry file after
  // the XDG rules.
  TForm_MAIN& Open(bool setUp = true) {
    model = std::make_unique<TMainModel>(*link, clock, dialogs, platform::UserConfigFolder("Branwick"),
                                         platform::SuiteRegistryFileName());
    model->RegisterProgram(QCoreApplication::applicationFilePath().toStdString());
    window = std::make_unique<TForm_MAIN>(*model);
    if (setUp) {
      window->show();
      QCoreApplication::processEvents();
    }
    return *window;
  }
  TDeviceFormView& View() { return *window->DeviceFormView(); }
  template <class T>
  T* Widget(const char* name) {
    return qobject_cast<T*>(View().Widget(name));
  }
  QString Label(const char* name) { return Widget<QLabel>(name)->text(); }
  // Saves a grab of the window (into QB_GRAB_DIR when set, else the
  // scratch folder) and returns it.
  QImage Grab(const char* name) {
    const QImage image = window->grab().toImage();
    const char* dir = std::getenv("QB_GRAB_DIR");
    image.save(QString::fromStdString((dir ? std::filesystem::path(dir) : folder) / name));
    return image;
  }

  TScriptedDialogs dialogs;
  std::unique_ptr<TMainModel> model;
  std::unique_ptr<TForm_MAIN> window;
};

// What of a form's texts its controls cut off at the default font: check
// box captions beyond the room beside the box, labels beyond their width,
// list texts beyond the list's text field or its drop-down, the lock hint
// beyond its height, and controls pressed below their own height or out of
// the form.
std::vector<std::string> ClippedTexts(TDeviceFormView& v, TDeviceForm& form) {
  std::vector<std::string> clipped;
  const QRect inside(QPoint(0, 0), v.size());
  auto note = [&](const QWidget* w, const QString& text, const char* what) {
    const std::string name = w->objectName().isEmpty() ? std::string(w->metaObject()->className()) + " " +
                                                             w->parentWidget()->objectName().toStdString()
                                                       : w->objectName().toStdString();
    clipped.push_back(name + " \"" + text.toStdString() + "\": " + what);
  };
  for (QWidget* w : v.findChildren<QWidget*>()) {
    // The text field inside an editable list is the list's own business.
    if (!w->isVisible() || qobject_cast<QComboBox*>(w->parentWidget())) continue;
    const QRect r(w->mapTo(&v, QPoint(0, 0)), w->size());
    if (!inside.contains(r)) note(w, "", "outside the form");
    if (w->height() < w->minimumSizeHint().height()) note(w, "", "pressed below its height");
  }
  for (QCheckBox* box : v.findChildren<QCheckBox*>()) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    opt.text = box->text();
    const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    const QString text = QString(box->text()).remove('&');
    if (box->fontMetrics().horizontalAdvance(text) > room.width()) note(box, text, "caption cut");
  }
  for (QLabel* label : v.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    const int room = label->contentsRect().width();
    if (label->wordWrap()) {
      if (label->heightForWidth(room) > label->contentsRect().height()) note(label, label->text(), "lines cut");
    } else if (label->fontMetrics().horizontalAdvance(label->text()) > room) {
      note(label, label->text(), "text cut");
    }
  }
  for (QComboBox* list : v.findChildren<QComboBox*>()) {
    QStyleOptionComboBox opt;
    opt.initFrom(list);
    opt.editable = list->isEditable();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list);
    if (list->fontMetrics().horizontalAdvance(list->currentText()) > field.width())
      note(list, list->currentText(), "current text cut");
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
      widest = std::max(widest, list->view()->fontMetrics().horizontalAdvance(list->itemText(i)));
    if (widest > std::max(list->view()->minimumWidth(), list->width()) - 12)
      note(list, QString::number(widest), "drop-down item cut");
  }
  // Every lock text in the hint.
  for (std::size_t i = 0; i < form.LockLists.size(); ++i) {
    for (int item = 0; item < static_cast<int>(form.LockLists[i]->Items().size()); ++item) {
      form.LockLists[i]->SetItemIndex(item);
      form.LockListClick(i);
      auto* hint = qobject_cast<QLabel*>(v.Widget("Label_LockHint"));
      if (hint->heightForWidth(hint->contentsRect().width()) > hint->contentsRect().height())
        note(hint, hint->text(), "lines cut");
    }
  }
  return clipped;
}

// Every device's form in the main window, in the two styles the themes use,
// and the status bar's texts.
TEST_F(MainWindow, EveryFormShowsItsTextsWhole) {
  const QString before = QApplication::style()->name();
  std::vector<std::string> clipped;
  for (const char* style : {"Fusion", "Windows"}) {
    QApplication::setStyle(style);
    window.reset();
    TForm_MAIN& w = Open();
    for (int i = 0; i < w.ComboBox_MPU->count(); ++i) {
      const std::string device = std::string(style) + " " + w.ComboBox_MPU->itemText(i).toStdString();
      model->SelectDevice(i);
      QCoreApplication::processEvents();
      ASSERT_NE(w.DeviceFormView(), nullptr);
      for (const std::string& c : ClippedTexts(View(), static_cast<TDeviceForm&>(*model->CurrentDeviceForm())))
        clipped.push_back(device + ": " + c);
      // The device's name and, as an operation shows them, its request to
      // press Escape and the programmer's hardware and firmware.
      model->State().SetStatusPanel(1, kPressEscText);
      model->State().SetStatusPanel(2, " HW:  Brancote prog - AVR   v02.07.10.01");
      QCoreApplication::processEvents();
      for (QLabel* panel : {w.Status[0], w.Status[1], w.Status[2]})
        if (panel->sizeHint().width() > panel->width())
          clipped.push_back(device + ": status bar \"" + panel->text().toStdString() + "\"");
      model->State().SetStatusPanel(1, "");
    }
  }
  window.reset();
  QApplication::setStyle(before);
  std::string all;
  for (const std::string& c : clipped) all += c + "\n";
  EXPECT_TRUE(clipped.empty()) << clipped.size() << " cut:\n" << all;
}

TEST_F(MainWindow, StartsWithTheRestoredDeviceForm) {
  TForm_MAIN& w = Open();
  EXPECT_EQ(w.windowTitle(), "Orventa - Branwick  [ v2.20 ]");
  ASSERT_EQ(w.ComboBox_MPU->count(), static_cast<int>(DeviceFormSpecs().size()));
  EXPECT_EQ(w.ComboBox_MPU->currentText(), "ATmega328P");
  ASSERT_NE(w.DeviceFormView(), nullptr);
  EXPECT_EQ(w.Status[0]->text(), " Device: ATmega328P");
  EXPECT_EQ(Label("Label_CODEsize"), "32 K");
  EXPECT_EQ(Label("Label_DATAsize"), "1024 Bytes");
  EXPECT_EQ(Label("Label_DevStatus"), "Idle");
  EXPECT_EQ(Label("Label_DevType"), "Unknown");
  EXPECT_TRUE(w.Gauge->isVisible());
  EXPECT_TRUE(w.Label_PROGRESS->isVisible());
  EXPECT_EQ(link->CodeWriteWait, 5);
  EXPECT_EQ(link->DataWriteWait, 4);
  const auto& b = model->State().Buffers;
  for (const auto* buffer : {&b.CODEBuf, &b.CODEReadBuf, &b.DATABuf, &b.DATAReadBuf})
    EXPECT_TRUE(std::all_of(buffer->begin(), buffer->end(), [](std::uint8_t x) { return x == 0xFF; }));
  EXPECT_EQ(w.StatusFileC[0]->text(), " CODE HEX File: ");
  EXPECT_FALSE(w.SpeedButton_ReloadC->isEnabled());
  // The form sits left of the button panel, centred above the status bars;
  // the client area is 582 pixels wide or as much wider as the status bar's
  // texts need.
  EXPECT_GE(w.centralWidget()->width(), 582);
  EXPECT_EQ(View().pos(), TDeviceFormView::Placement(w.centralWidget()->width(), 447, 167, 19));
  // Choosing the current device again does nothing.
  TDeviceFormView* view = w.DeviceFormView();
  w.ComboBox_MPU->activated(DeviceListIndex("ATmega328P"));
  EXPECT_EQ(w.DeviceFormView(), view);
  Grab("branwick-main.png");
}

TEST_F(MainWindow, FormMirrorsItsModelAndOnlyUserActionsRunHandlers) {
  Open();
  auto* cksel = Widget<QComboBox>("ComboBox_CKSEL");
  auto* sut = Widget<QComboBox>("ComboBox_SUT");
  EXPECT_EQ(cksel->currentText(), "Cal. Internal RC Oscillator");
  EXPECT_EQ(cksel->maxVisibleItems(), 16);
  EXPECT_EQ(sut->currentText(), "Startup: 6 CK + 65ms");
  // A key in the list is the user's choice: the start-up texts follow.
  cksel->setFocus();
  QTest::keyClick(cksel, Qt::Key_Down);
  EXPECT_EQ(cksel->currentIndex(), 3);
  EXPECT_EQ(sut->itemText(1), "Startup: 6 CK + 4ms");
  EXPECT_EQ(sut->currentIndex(), 2);
  // A fuse word set by program shows without running a handler.
  auto& form = View().Form();
  form.FuseBitsToUI(0xFFD9E4);
  EXPECT_EQ(cksel->currentIndex(), 4);
  EXPECT_EQ(sut->itemText(0), "Startup: 1k CK");
  EXPECT_FALSE(Widget<QCheckBox>("CheckBox_FuseCKDIV8")->isChecked());
  QTest::mouseClick(Widget<QCheckBox>("CheckBox_FuseCKDIV8"), Qt::LeftButton);
  EXPECT_TRUE(form.CheckBox("CheckBox_FuseCKDIV8")->Checked());
  EXPECT_FALSE(Widget<QCheckBox>("CheckBox_FuseSPIEN")->isEnabled());
  // Entering a lock list with the keyboard explains it.
  auto* blb1 = Widget<QComboBox>("ComboBox_BLB1");
  blb1->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(Label("Label_LockHint"), " No restrictions for SPM or LPM accessing the Boot Loader section.");
  Grab("branwick-form.png");
}

TEST_F(MainWindow, WriteShowsProgressAndStatusAndVerifies) {
  TForm_MAIN& w = Open();
  std::string text;
  for (int i = 0; i < 64; ++i) {
    char line[64];
    unsigned sum = 16 + (i * 16 >> 8) + (i * 16 & 0xFF);
    std::string data;
    for (int k = 0; k < 16; ++k) {
      const unsigned b = (i * 16 + k) & 0xFF;
      sum += b;
      std::snprintf(line, sizeof line, "%02X", b);
      data += line;
    }
    std::snprintf(line, sizeof line, ":10%04X00", i * 16);
    text += line + data;
    std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  }
  text += ":00000001FF\r\n";
  const std::string hex = (folder / "Pattern.hex").string();
  WriteText(hex, text);
  dialogs.Names = {hex};
  QTest::mouseClick(w.SpeedButton_LoadC, Qt::LeftButton);
  EXPECT_EQ(w.StatusFileC[0]->text(), QString::fromStdString(" CODE HEX File: " + hex));
  EXPECT_TRUE(w.SpeedButton_ReloadC->isEnabled());

  // Halfway through the flash, the window is grabbed.
  QImage during;
  QString status, operation;
  int gauge = 0;
  bool buttonsEnabled = true;
  programmer->Faults.EscapeAfterBlock = 3;
  programmer->Faults.OnEscape = [&] {
    during = Grab("branwick-write.png");
    status = Label("Label_DevStatus");
    operation = w.Status[1]->text();
    gauge = w.Gauge->value();
    buttonsEnabled = w.SpeedButton_RD->isEnabled();
  };
  QTest::mouseClick(w.SpeedButton_WR, Qt::LeftButton);
  EXPECT_FALSE(during.isNull());
  EXPECT_EQ(status, "Programming CODE");
  EXPECT_TRUE(operation.contains("Press &lt;ESC&gt; to Abort Operation")) << operation.toStdString();
  EXPECT_GT(gauge, 0);
  EXPECT_FALSE(buttonsEnabled);
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(programmer->Chip.Flash[0x3FF], 0xFF);
  EXPECT_EQ(programmer->Chip.Flash[0x3FE], 0xFE);
  EXPECT_EQ(Label("Label_DevStatus"), "Idle");
  EXPECT_EQ(Label("Label_DevType"), "ATmega328P");
  EXPECT_EQ(w.Status[2]->text(), " HW:  Brancote prog - AVR   v02.07.10.01");
  EXPECT_TRUE(w.SpeedButton_RD->isEnabled());

  QTest::keyClick(&w, Qt::Key_V, Qt::AltModifier);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "\r\nThere is no differences.\r\nVerification SUCCESS!");
}

TEST_F(MainWindow, EscapeStopsTheRead) {
  TForm_MAIN& w = Open();
  programmer->Faults.EscapeAfterBlock = 5;
  programmer->Faults.OnEscape = [&] { QTest::keyClick(w.SpeedButton_RD, Qt::Key_Escape); };
  QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(CountRecords({8}), 5u);
  EXPECT_EQ(CountRecords({10}), 0u);
  EXPECT_EQ(Label("Label_DevStatus"), "Idle");
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(MainWindow, WithoutDeviceFormTheButtonsDoNothing) {
  TForm_MAIN& w = Open(false);
  EXPECT_EQ(w.DeviceFormView(), nullptr);
  for (QPushButton* b : {w.SpeedButton_RD, w.SpeedButton_WR, w.SpeedButton_VERIFY, w.SpeedButton_ERASE})
    QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(programmer->Records().empty());
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(MainWindow, KeysSaveBothFilesAndClearHistory) {
  TForm_MAIN& w = Open();
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialogs.Titles, (std::vector<std::string>{"Save CODE HEX File", "Save DATA HEX File"}));
  const std::string hex = (folder / "a.hex").string();
  WriteText(hex, ":0100000042BD\r\n:00000001FF\r\n");
  dialogs.Names = {hex};
  QTest::mouseClick(w.SpeedButton_LoadC, Qt::LeftButton);
  EXPECT_TRUE(w.SpeedButton_ReloadC->isEnabled());
  EXPECT_TRUE(w.CodeHistoryActions[0]->isVisible());
  EXPECT_EQ(w.CodeHistoryActions[0]->text().toStdString(), "&1 - " + hex);
  EXPECT_FALSE(w.CodeHistoryActions[1]->isVisible());
  w.CodeReloadMenu->actions().last()->trigger();  // "&Clear History"
  EXPECT_FALSE(w.SpeedButton_ReloadC->isEnabled());
  EXPECT_FALSE(w.CodeHistoryActions[0]->isVisible());
}

// A HEX file in a folder whose name holds letters beyond ASCII: the file
// panel and the history name it as it is.
TEST_F(MainWindow, FileNamesBeyondAsciiShowAsTheyAre) {
  TForm_MAIN& w = Open();
  const std::filesystem::path dir = folder / "Proj \xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü"
  std::filesystem::create_directories(dir);
  const std::string hex = (dir / "a.hex").string();
  WriteText(hex, ":0100000042BD\r\n:00000001FF\r\n");
  dialogs.Names = {hex};
  QTest::mouseClick(w.SpeedButton_LoadC, Qt::LeftButton);
  EXPECT_EQ(w.StatusFileC[0]->text(), QString::fromUtf8((" CODE HEX File: " + hex).c_str()));
  EXPECT_EQ(w.CodeHistoryActions[0]->text(), QString::fromUtf8(("&1 - " + hex).c_str()));
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(MainWindow, SessionLeavesSettingsInTheUserFolderOnly) {
  // Other tests share the program's folder: only the files this program
  // writes are looked for there.
  const QDir programFolder(QCoreApplication::applicationDirPath());
  const QStringList own = {"*.INI", "*.ini", "Branwick", "quorBasic"};
  const auto before = programFolder.entryList(own, QDir::AllEntries | QDir::Hidden);
  TForm_MAIN& w = Open();
  QTest::mouseClick(Widget<QCheckBox>("CheckBox_FuseWDTON"), Qt::LeftButton);
  w.close();
  window.reset();
  model.reset();
  const std::string config = (folder / "config").string();
  platform::TIniFile mcu(config + "/Branwick/MCU Settings.INI");
  EXPECT_EQ(mcu.ReadString("Form_ATmega328P", "FormVersion", ""), "0");
  EXPECT_EQ(mcu.ReadString("Form_ATmega328P", "CheckBox_FuseWDTON_Checked", ""), "True");
  EXPECT_EQ(mcu.ReadString("Form_ATmega328P", "ComboBox_SUT_Items_Item3", ""), "- reserved -");
  platform::TIniFile registry(config + "/quorBasic/registry.ini");
  EXPECT_EQ(registry.ReadString("Software\\Orventa\\Brancote AVR", "ProgramPath", ""),
            QCoreApplication::applicationFilePath().toStdString());
  EXPECT_EQ(registry.ReadString("Software\\Orventa\\Brancote AVR", "SettingsFolder", ""), config + "/Branwick/");
  EXPECT_EQ(registry.ReadString("Software\\Orventa\\Brancote AVR\\2.20", "AT Index", ""),
            std::to_string(DeviceListIndex("ATmega328P")));
  EXPECT_EQ(programFolder.entryList(own, QDir::AllEntries | QDir::Hidden), before);
  // The next start finds the fuse again.
  Open();
  EXPECT_TRUE(Widget<QCheckBox>("CheckBox_FuseWDTON")->isChecked());
}

TEST_F(MainWindow, CloseDuringAnOperationWaitsForItsEnd) {
  TForm_MAIN& w = Open();
  bool closedEarly = false;
  programmer->Faults.EscapeAfterBlock = 4;
  programmer->Faults.OnEscape = [&] {
    w.close();
    closedEarly = !w.isVisible();
  };
  QTest::mouseClick(w.SpeedButton_RD, Qt::LeftButton);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "Program have open handles to Device!\r\nTerminate anyway?");
  EXPECT_FALSE(closedEarly);
  EXPECT_EQ(CountRecords({10}), 0u);  // the read stopped
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindow, ProgrammerSlotSelectsAProgrammer) {
  TForm_MAIN& w = Open();
  bus.Attach(*FindProgrammerDevice("ATmega328P"));
  link->ProcessMessages();
  ASSERT_EQ(link->Devices().size(), 2u);
  const int first = link->SelectedDeviceIndex();
  const int other = 1 - first;
  QTest::mouseClick(w.Slots, Qt::LeftButton, {}, QPoint(other * 18 + 9, 8));
  EXPECT_EQ(link->SelectedDeviceIndex(), other);
  // A click beyond the last slot leaves no programmer selected.
  QTest::mouseClick(w.Slots, Qt::LeftButton, {}, QPoint(2 * 18 + 9, 8));
  EXPECT_EQ(link->SelectedDeviceIndex(), -1);
  QStringList context;
  for (QAction* a : w.ContextMenu->actions())
    if (!a->isSeparator()) context << a->text();
  EXPECT_EQ(context, (QStringList{"&Load HEX", "&Save HEX", "&Reload HEX", "R&ead", "&Write", "&Verify", "&Blank",
                                  "E&xit"}));
}

// "USB" > "Show Devices": the attached programmers by product and serial
// (sorted by their stamps before a new one's is read, so the one attached
// later comes second here), the selected one's driver version above them;
// a click selects
// a programmer, a double click selects and closes, "OK" closes; the list
// follows the programmers that come and go and the window hides when none
// is left.
TEST_F(MainWindow, ShowDevicesListsTheProgrammersAndSelectsOne) {
  TForm_MAIN& w = Open();
  ASSERT_EQ(link->Devices().size(), 1u);
  emu::EmulatedProgrammer& second = bus.Attach(*FindProgrammerDevice("ATmega328P"));
  second.Serial = "B-2";
  second.Stamp = {2026, 3, 1, 8, 0, 0, 0, 0};
  second.DriverVersion = 0x01030007;
  link->ProcessMessages();
  QMenu* usb = nullptr;
  for (QAction* a : w.menuBar()->actions())
    if (a->text() == "USB") usb = a->menu();
  ASSERT_NE(usb, nullptr);
  QStringList entries;
  for (QAction* a : usb->actions()) {
    entries << a->text();
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  }
  EXPECT_EQ(entries, (QStringList{"Show Devices", "Driver Messages"}));
  w.ActionShowDevices->trigger();
  ui::TForm_USB& list = *w.FormUSB;
  ASSERT_TRUE(list.isVisible());
  EXPECT_FALSE(list.isModal());
  EXPECT_EQ(list.windowTitle(), "Select USB Programmer Device");
  EXPECT_EQ(list.BitBtn_Ok->text(), "OK");
  ASSERT_EQ(list.ListBox_Devices->count(), 2);
  EXPECT_EQ(list.ListBox_Devices->item(0)->text(), "USBQ7F Firmware v1.20");
  EXPECT_EQ(list.ListBox_Devices->item(1)->text(), "USBQ7F Firmware v1.20   - B-2");
  // The programmer attached first stays the selected one.
  EXPECT_EQ(list.ListBox_Devices->currentRow(), 0);
  EXPECT_EQ(list.Label_DrvVer->text(), "WDM Internal Version: 1.02.00003");

  QListWidget* box = list.ListBox_Devices;
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(1)).center());
  EXPECT_EQ(link->SelectedDeviceIndex(), 1);
  EXPECT_EQ(list.Label_DrvVer->text(), "WDM Internal Version: 1.03.00007");
  // A double click: the first click, then the second as the double click.
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
  EXPECT_EQ(link->SelectedDeviceIndex(), 0);
  EXPECT_FALSE(list.isVisible());

  // A programmer slot of the status bar selects the list's line as well.
  w.ActionShowDevices->trigger();
  QTest::mouseClick(w.Slots, Qt::LeftButton, {}, QPoint(18 + 9, 8));
  EXPECT_EQ(link->SelectedDeviceIndex(), 1);
  EXPECT_EQ(list.ListBox_Devices->currentRow(), 1);
  QTest::mouseClick(list.BitBtn_Ok, Qt::LeftButton);
  EXPECT_FALSE(list.isVisible());

  // Programmers that go: the list follows, and without any the window hides
  // and the programmer panel is disabled.
  w.ActionShowDevices->trigger();
  bus.Unplug(second);
  link->ProcessMessages();
  ASSERT_EQ(list.ListBox_Devices->count(), 1);
  EXPECT_EQ(list.ListBox_Devices->currentRow(), 0);
  EXPECT_TRUE(list.isVisible());
  EXPECT_TRUE(w.Slots->isEnabled());
  bus.Unplug(*programmer);
  link->ProcessMessages();
  EXPECT_EQ(list.ListBox_Devices->count(), 0);
  EXPECT_FALSE(list.isVisible());
  EXPECT_FALSE(w.Slots->isEnabled());
}

}  // namespace
}  // namespace test_main_window
}  // namespace qb::programmer::test
