// The add and remove dialogs on the offscreen platform, driven with keys and
// clicks; what they write is read back with xmllint.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "bootloader/core/hw_devices.h"
#include "bootloader/ui/boot_messages.h"
#include "bootloader/ui/device_forms.h"
#include "tests/bootloader_core/boot_files.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::bootloader {
namespace test_device_forms {
namespace {

// Every message box the dialogs show, recorded instead of shown.
class TRecordedMessages : public IBootMessages {
 public:
  void Warning(QWidget*, const QString& text) override { Warnings.push_back(text); }
  void Error(QWidget*, const QString& text) override { Errors.push_back(text); }
  // Of the three strings only the content is kept, so a test cannot check the other two through
  // this recorder.
  void Task(QWidget*, const QString&, const QString& content, const QString&) override { Tasks.push_back(content); }
  // Texts are kept in order of arrival and nothing clears them, so the counts in a test add up
  // over all the dialogs it opens.
  std::vector<QString> Warnings, Errors, Tasks;
};

// Builds one HWDEVICE element by joining strings. LEGACY becomes 1 just for the ID 103. The values
// are not escaped, so an ampersand or an angle bracket in a name would make the list malformed
// XML.
std::string Entry(const std::string& id, const std::string& name, const std::string& mcu) {
  return "  <HWDEVICE>\n    <ID>" + id + "</ID>\n    <NAME>" + name +
         "</NAME>\n    <COMMTYPE>UART</COMMTYPE>\n    <BAUDRATE>115200</BAUDRATE>\n    <LEGACY>" +
         (id == "103" ? "1" : "0") + "</LEGACY>\n    <CDEL>0</CDEL>\n    <MCU><NAME>" + mcu +
         "</NAME><FLASH>32768</FLASH><BLOCKSIZE>128</BLOCKSIZE></MCU>\n  </HWDEVICE>\n";
}

// Many expected numbers below rest on this list: five entries, two of them sharing the ID 103,
// leave three for the remove dialog to show. The XML comment is there to check that saving keeps
// it.
const std::string kFiveDevices = "<?xml version=\"1.0\"?>\n<HWDEVICES>\n<!-- our boards -->\n" +
                                 Entry("1", "Uno", "ATmega328P") + Entry("103", "Mega", "ATmega2560") +
                                 Entry("2", "Blue", "STM32F103C8") + Entry("103", "Maker", "ATmega1284P") +
                                 Entry("3", "Launch", "MSP432P401R") + "</HWDEVICES>\n";

class DeviceForms : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test::ScratchFolder("forms");
    std::filesystem::create_directories(folder / "shipped");
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    // The variable is set before the paths are built, so that a user path derived from it falls
    // inside the scratch folder and not in the real configuration of whoever runs the tests.
    files = TDeviceListFiles::WithShippedFolder((folder / "shipped").string());
    // Only the shipped list is written here. The user copy first appears when a dialog saves or
    // when a test writes it itself.
    test::WriteBytes(files.ShippedFile, kFiveDevices);
  }
  void TearDown() override {
    // One test takes the write permission from this folder. It is given back even when that test
    // fails, as the files inside could not be deleted otherwise.
    std::filesystem::permissions(folder / "shipped", std::filesystem::perms::owner_all);
    ::unsetenv("XDG_CONFIG_HOME");
  }

  // One XPath expression on the user's copy, as xmllint gives it.
  std::string XPath(const std::string& expression) {
    const test::TToolRun run = test::RunTool({"xmllint", "--xpath", expression, files.UserFile});
    EXPECT_EQ(run.Code, 0) << expression << ": " << run.Output;
    std::string value = run.Output;
    // The tool ends its output with a newline, which would spoil the exact comparisons. One
    // newline at most is dropped.
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // Key events pass through the edit's own input handling, such as a validator or a length limit,
  // which setText would partly bypass. The old text is cleared first because typing inserts at the
  // cursor.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Sets the text fields and leaves the form's other controls at their defaults, so the COMMTYPE,
  // LEGACY and CDEL values expected after a save are those defaults.
  void Fill(TAddDeviceFrm& form, const QString& id) {
    Type(form.EditId, id);
    Type(form.EditName, "Board 2");
    Type(form.EditBaudRate, "57600");
    Type(form.EditMcuName, "ATmega644P");
    Type(form.EditFlashSize, "65536");
    Type(form.EditFlashBlockSize, "256");
  }

  // Checks the list items whose texts are given, with Space as a user does.
  static void CheckItems(TRemoveDeviceFrm& form, const std::vector<QString>& names) {
    for (int i = 0; i < form.CheckListBoxDevices->count(); ++i) {
      // Items are matched by text, so two with the same name would both be toggled, and a name
      // that is not listed is skipped without a failure.
      if (std::find(names.begin(), names.end(), form.CheckListBoxDevices->item(i)->text()) == names.end()) continue;
      // Space acts on the current item, so the row has to be made current first. It toggles, so an
      // item already checked would be unchecked.
      form.CheckListBoxDevices->setCurrentRow(i);
      QTest::keyClick(form.CheckListBoxDevices->viewport(), Qt::Key_Space);
    }
  }

  static void Grab(QWidget& w, const char* file) {
    w.grab().save(QString(QB_BINARY_DIR) + "/tests/" + file);
  }

  std::filesystem::path folder;
  TDeviceListFiles files;
  TRecordedMessages messages;
};

TEST_F(DeviceForms, AddAppendsTheEntryInItsOrder) {
  TAddDeviceFrm form(files, messages);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Add Device");
  // The blanks around the ID are typed on purpose: the saved element must hold 12 without them.
  Fill(form, " 12 ");
  Grab(form, "bootloader_add_device.png");
  Click(form.btnSave);
  EXPECT_TRUE(messages.Warnings.empty());
  EXPECT_TRUE(messages.Errors.empty());
  EXPECT_FALSE(form.isVisible());

  // The star matches elements only, so the XML comment is not counted: five entries plus the new
  // one make 6.
  EXPECT_EQ(XPath("count(/*/*)"), "6");
  EXPECT_EQ(XPath("name(/*/*[last()])"), "HWDEVICE");
  // The order matters, since each pair is compared with the child at the same position. The empty
  // text for MCU means that only its name is checked in the loop; its own children follow below.
  const std::vector<std::pair<std::string, std::string>> children = {
      {"ID", "12"},       {"NAME", "Board 2"}, {"COMMTYPE", "UART"}, {"BAUDRATE", "57600"},
      {"LEGACY", "0"},    {"CDEL", "1"},       {"MCU", ""}};
  EXPECT_EQ(XPath("count(/*/*[last()]/*)"), std::to_string(children.size()));
  for (size_t i = 0; i < children.size(); ++i) {
    // XPath positions start at 1, so index 0 here is child 1.
    const std::string child = "/*/*[last()]/*[" + std::to_string(i + 1) + "]";
    EXPECT_EQ(XPath("name(" + child + ")"), children[i].first);
    if (!children[i].second.empty()) {
      EXPECT_EQ(XPath("string(" + child + ")"), children[i].second);
    }
  }
  EXPECT_EQ(XPath("concat(/*/*[last()]/MCU/*[1]/text(), '|', name(/*/*[last()]/MCU/*[2]), '=', "
                  "/*/*[last()]/MCU/*[2], '|', name(/*/*[last()]/MCU/*[3]), '=', /*/*[last()]/MCU/*[3])"),
            "ATmega644P|FLASH=65536|BLOCKSIZE=256");
  EXPECT_EQ(XPath("name(/*/*[last()]/MCU/*[1])"), "NAME");
  // The comment of the old file survives.
  EXPECT_EQ(XPath("normalize-space(/*/comment())"), "our boards");
}

TEST_F(DeviceForms, AddWithAFailingRuleWritesNothingAndStaysOpen) {
  TAddDeviceFrm form(files, messages);
  form.show();
  // Hexadecimal input is accepted: 0x67 is 6 * 16 + 7 = 103, the reserved ID.
  Fill(form, "0x67");
  Click(form.btnSave);
  ASSERT_EQ(messages.Warnings.size(), 1u);
  EXPECT_EQ(messages.Warnings[0], "ID = 103 is reserved for legacy hardware devices. Please use another value.");
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(std::filesystem::exists(files.UserFile));
  // The user corrects the ID; the other texts stayed.
  Type(form.EditId, "02");
  Click(form.btnSave);
  // The texts are compared as numbers: 02 reads as 2, which Blue already has.
  ASSERT_EQ(messages.Warnings.size(), 2u);
  EXPECT_EQ(messages.Warnings[1], "ID must be unique. Please select another one.");
  Type(form.EditMcuName, "AT mega");
  // The ID 4 is free, so the blank in the Mcu name is the one rule left to fail.
  Type(form.EditId, "4");
  Click(form.btnSave);
  EXPECT_EQ(messages.Warnings.back(), "Invalid value for Mcu Name property. Please use only letters and numbers.");
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(std::filesystem::exists(files.UserFile));
}

TEST_F(DeviceForms, RemoveTwoOfFive) {
  TRemoveDeviceFrm form(files, messages);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Remove Device");
  ASSERT_EQ(form.CheckListBoxDevices->count(), 3) << "ID-103 entries are not listed";
  EXPECT_EQ(form.LabelCheckedDevices->text(), "0 Device(s) selected");
  EXPECT_FALSE(form.BtnRemove->isEnabled());
  CheckItems(form, {"Uno", "Launch"});
  EXPECT_EQ(form.LabelCheckedDevices->text(), "2 Device(s) selected");
  EXPECT_TRUE(form.BtnRemove->isEnabled());
  Grab(form, "bootloader_remove_device.png");
  Click(form.BtnRemove);
  EXPECT_TRUE(messages.Errors.empty());
  ASSERT_EQ(messages.Warnings.size(), 1u);
  // The success message also arrives through Warning, which is why Errors is empty and Warnings
  // holds one text.
  EXPECT_EQ(messages.Warnings[0], "2 device(s) removed.");
  EXPECT_FALSE(form.isVisible());
  // Five entries less Uno and Launch leave Blue and the two with ID 103, which the dialog never
  // listed but must keep.
  EXPECT_EQ(XPath("count(/*/*)"), "3");
  EXPECT_EQ(XPath("count(/*/*[ID='103'])"), "2");
  EXPECT_EQ(XPath("string(/*/*[ID!='103']/NAME)"), "Blue");

  // Shown again: the list is read anew and nothing is checked.
  form.show();
  EXPECT_EQ(form.CheckListBoxDevices->count(), 1);
  EXPECT_EQ(form.LabelCheckedDevices->text(), "0 Device(s) selected");
  EXPECT_FALSE(form.BtnRemove->isEnabled());
}

TEST_F(DeviceForms, RemoveTakesTheCheckedIdNotTheName) {
  // Replaces the list from SetUp before the dialog is built. The two entries differ in ID and Mcu
  // but share a name.
  test::WriteBytes(files.ShippedFile, "<HWDEVICES>" + Entry("5", "Twin", "ATmega8") + Entry("6", "Twin", "ATmega16") +
                                          "</HWDEVICES>");
  TRemoveDeviceFrm form(files, messages);
  form.show();
  ASSERT_EQ(form.CheckListBoxDevices->count(), 2);
  // CheckItems would toggle both twins, so the second one is picked by its row.
  form.CheckListBoxDevices->setCurrentRow(1);
  QTest::keyClick(form.CheckListBoxDevices->viewport(), Qt::Key_Space);
  Click(form.BtnRemove);
  ASSERT_EQ(messages.Warnings.size(), 1u);
  EXPECT_EQ(messages.Warnings[0], "1 device(s) removed.");
  EXPECT_EQ(XPath("count(/*/*)"), "1");
  EXPECT_EQ(XPath("string(/*/*/ID)"), "5");
}

TEST_F(DeviceForms, RemoveOnAFileThatChangedWritesNothing) {
  // The folder of the user copy does not exist yet, and the file cannot be written without it.
  std::filesystem::create_directories(std::filesystem::path(files.UserFile).parent_path());
  test::WriteBytes(files.UserFile, kFiveDevices);
  TRemoveDeviceFrm form(files, messages);
  form.show();
  CheckItems(form, {"Uno"});
  // Meanwhile the file changes: an entry's ID is no number.
  std::string changed = kFiveDevices;
  // The length 10 covers the whole of the old element, so just Launch's ID changes.
  changed.replace(changed.find("<ID>3</ID>"), 10, "<ID>3x</ID>");
  test::WriteBytes(files.UserFile, changed);
  Click(form.BtnRemove);
  // Uno was checked, yet the bad ID belongs to Launch: removing reads the whole file again and
  // stops at an entry that was not selected.
  ASSERT_EQ(messages.Errors.size(), 1u);
  EXPECT_EQ(messages.Errors[0], "'3x' is not a valid integer value");
  EXPECT_TRUE(messages.Warnings.empty());
  EXPECT_EQ(test::ReadBytes(files.UserFile), changed);
}

TEST_F(DeviceForms, AddWritesTheUserCopyAndNeverTheShippedList) {
  // Without write permission no file can be created or replaced in the folder. An existing file
  // could still be overwritten in place, so the bytes are compared as well.
  std::filesystem::permissions(folder / "shipped", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec);
  TAddDeviceFrm form(files, messages);
  form.show();
  Fill(form, "40");
  Click(form.btnSave);
  EXPECT_TRUE(messages.Errors.empty());
  EXPECT_TRUE(messages.Warnings.empty());
  EXPECT_EQ(test::ReadBytes(files.ShippedFile), kFiveDevices);
  ASSERT_TRUE(std::filesystem::exists(files.UserFile));
  // Once the user copy exists, it is chosen for reading over the shipped list.
  EXPECT_EQ(files.FileToRead(), files.UserFile);
  // Reads the result with the program's own loader, which shows that a saved entry can be loaded
  // again.
  THwDevices devices;
  devices.LoadFromXml(files.FileToRead());
  ASSERT_EQ(devices.PCount(), 6);
  // This has to be an ASSERT, as the lines after it dereference the result.
  ASSERT_NE(devices.FindById(40), nullptr);
  EXPECT_EQ(devices.FindById(40)->PMcu->PName, "ATmega644P");
  EXPECT_FALSE(devices.FindById(40)->PLegacy);
  EXPECT_TRUE(devices.FindById(40)->PCDel);
}

TEST_F(DeviceForms, AMissingListIsShownAsAnError) {
  // With the shipped list gone and no user copy made, neither dialog has a list to read.
  std::filesystem::remove(files.ShippedFile);
  TAddDeviceFrm add(files, messages);
  add.show();
  Fill(add, "40");
  Click(add.btnSave);
  ASSERT_EQ(messages.Errors.size(), 1u);
  EXPECT_TRUE(add.isVisible());
  TRemoveDeviceFrm remove(files, messages);
  remove.show();
  // Both dialogs share one recorder, so this is the add dialog's error plus one from showing the
  // remove dialog.
  EXPECT_EQ(messages.Errors.size(), 2u);
  EXPECT_EQ(remove.CheckListBoxDevices->count(), 0);
  EXPECT_FALSE(std::filesystem::exists(files.UserFile));
}

}  // namespace
}  // namespace test_device_forms
}  // namespace qb::bootloader
