// The device list: the shipped file, loading and lookup, and the checks of
// a new entry.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bootloader/core/device_list_document.h"
#include "bootloader/core/hw_devices.h"
#include "tests/bootloader_core/boot_files.h"
#include "tests/support/run_tool.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"
#include "devkit/scratch.h"

namespace qb::bootloader {
namespace test_hw_devices {
namespace {

// Builds small device lists as text, loads them through the real classes and compares the
// resulting records, lookups or error messages. This function renders one device element without
// escaping its arguments; the strings may therefore hold a bad ID or boolean, while baud rate,
// flash and block size stay fixed. Tests join such elements inside a LIST root, and the fixture
// puts the text in a scratch folder and hands back the path for THwDevices or TDeviceListDocument
// to load. The shipped list takes the same loading path but is read from the source folder.
std::string Entry(const std::string& id, const std::string& name, const std::string& mcu,
                  const std::string& legacy = "0", const std::string& cdel = "0") {
  return "<HWDEVICE><ID>" + id + "</ID><NAME>" + name + "</NAME><COMMTYPE>UART</COMMTYPE>" +
         "<BAUDRATE>115200</BAUDRATE><LEGACY>" + legacy + "</LEGACY><CDEL>" + cdel + "</CDEL><MCU><NAME>" + mcu +
         "</NAME><FLASH>32768</FLASH><BLOCKSIZE>128</BLOCKSIZE></MCU></HWDEVICE>";
}

class DeviceList : public ::testing::Test {
 protected:
  // GoogleTest constructs a new fixture object for each test, so this initializer runs once per
  // test.
  std::filesystem::path folder = test::ScratchFolder("devices");

  // The path is the same on every call, so a test that calls this repeatedly has to load one list
  // before it writes the next.
  std::string Write(const std::string& xml) {
    const std::filesystem::path path = folder / kDeviceListFileName;
    test::WriteBytes(path, xml);
    return path.string();
  }
};

TEST_F(DeviceList, ShippedListLoadsInFileOrderOneDevicePerFamily) {
  const std::string shipped = std::string(QB_BOOTLOADER_DIR) + "/ovHwDevices.xml";
  // With --noout xmllint prints no document, which leaves only its complaints to show on failure.
  // This checks the XML independently of the loader under test.
  const test::TToolRun lint = test::RunTool({"xmllint", "--noout", shipped});
  EXPECT_EQ(lint.Code, 0) << lint.Output;

  THwDevices devices;
  devices.LoadFromXml(shipped);
  struct TExpected {
    uint16_t Id;
    const char* Mcu;
    bool Legacy;
    uint32_t Flash;
    uint16_t Block;
  };
  // Rows are compared by position because ID 103 occurs twice: a lookup by ID would only ever
  // reach the first of the two.
  const std::vector<TExpected> expected = {
      {101, "ATmega328P", false, 32768, 128},    {102, "P18F45K22", false, 32768, 64},
      {103, "ATmega2560", true, 262144, 256},    {103, "ATmega1284P", true, 131072, 256},
      {104, "STM32F103C8", false, 65536, 1024},  {105, "MSP432P401R", false, 262144, 4096},
      {106, "CEC1302", false, 131072, 4096},
  };
  // Must stop the test on a mismatch, since the loop indexes PDevices up to expected.size().
  ASSERT_EQ(devices.PCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const THwDevice& d = *devices.PDevices[i];
    EXPECT_EQ(d.PId, expected[i].Id) << i;
    EXPECT_EQ(d.PMcu->PName, expected[i].Mcu) << i;
    EXPECT_EQ(d.PLegacy, expected[i].Legacy) << i;
    EXPECT_EQ(d.PMcu->PFlash, expected[i].Flash) << i;
    EXPECT_EQ(d.PMcu->PBlockSize, expected[i].Block) << i;
    EXPECT_EQ(d.PCommType, "UART") << i;
    // Only presence is checked, so a display name in the shipped file can be reworded without
    // touching this table.
    EXPECT_FALSE(d.PName.empty()) << i;
  }
}

TEST_F(DeviceList, LookupsReturnTheFirstMatchAndNamesMatchCase) {
  THwDevices devices;
  // A lookup before any load has to give null.
  EXPECT_EQ(devices.FindById(7), nullptr);
  // ID 7 and ATmega8 each occur twice, with "One" first in both cases; returning the last match
  // would give "Three" or "Two".
  devices.LoadFromXml(Write("<LIST>" + Entry("7", "One", "ATmega8") + Entry("8", "Two", "ATmega8") +
                            Entry("7", "Three", "ATmega16") + "</LIST>"));
  ASSERT_NE(devices.FindById(7), nullptr);
  EXPECT_EQ(devices.FindById(7)->PName, "One");
  ASSERT_NE(devices.FindByMcuName("ATmega8"), nullptr);
  EXPECT_EQ(devices.FindByMcuName("ATmega8")->PName, "One");
  EXPECT_EQ(devices.FindByMcuName("ATMEGA8"), nullptr);
  // A mere prefix of a stored name must not match.
  EXPECT_EQ(devices.FindByMcuName("ATmega"), nullptr);
  EXPECT_EQ(devices.FindById(9), nullptr);
}

TEST_F(DeviceList, LoadingKeepsTheDevicesBeforeABadEntry) {
  THwDevices devices;
  try {
    // The third entry throws while its ID is converted. A and B are already in the list by then,
    // and D is never reached, hence the count of 2 below.
    devices.LoadFromXml(Write("<LIST>" + Entry("1", "A", "ATmega8") + Entry("2", "B", "ATmega8") +
                              Entry("three", "C", "ATmega8") + Entry("4", "D", "ATmega8") + "</LIST>"));
    ADD_FAILURE() << "a non-numeric ID loads";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'three' is not a valid integer value");
  }
  ASSERT_EQ(devices.PCount(), 2);
  EXPECT_EQ(devices.PDevices[1]->PName, "B");

  struct TBoolCase {
    const char* Text;
    bool Value;
  };
  // The same text goes into LEGACY and CDEL, so both fields are held to one conversion: 0 or 1, or
  // true or false in any of the letter cases tried here.
  for (const TBoolCase& c : std::vector<TBoolCase>{{"0", false}, {"1", true}, {"TRUE", true}, {"False", false}}) {
    THwDevices list;
    list.LoadFromXml(Write("<LIST>" + Entry("1", "A", "ATmega8", c.Text, c.Text) + "</LIST>"));
    ASSERT_EQ(list.PCount(), 1);
    EXPECT_EQ(list.PDevices[0]->PLegacy, c.Value) << c.Text;
    EXPECT_EQ(list.PDevices[0]->PCDel, c.Value) << c.Text;
  }
  THwDevices list;
  try {
    // CDEL keeps its default "0", so the error can only come from LEGACY.
    list.LoadFromXml(Write("<LIST>" + Entry("1", "A", "ATmega8", "yes") + "</LIST>"));
    ADD_FAILURE() << "LEGACY \"yes\" loads";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'yes' is not a valid boolean value");
  }
}

TEST_F(DeviceList, RootShapes) {
  THwDevices empty;
  empty.LoadFromXml(Write("<LIST/>"));
  EXPECT_EQ(empty.PCount(), 0);

  // A declaration and a comment before the root, comments between devices.
  THwDevices devices;
  devices.LoadFromXml(Write("<?xml version=\"1.0\"?>\n<!-- boards -->\n<LIST>" + Entry("1", "A", "ATmega8") +
                            "<!-- note -->" + Entry("2", "B", "ATmega16") + "</LIST>"));
  ASSERT_EQ(devices.PCount(), 2);
  EXPECT_EQ(devices.PDevices[1]->PId, 2);

  THwDevices broken;
  // The closing LIST tag is left out: a complete device inside does not make a truncated document
  // acceptable.
  EXPECT_THROW(broken.LoadFromXml(Write("<LIST>" + Entry("1", "A", "ATmega8"))), std::runtime_error);
  EXPECT_THROW(broken.LoadFromXml((folder / "missing.xml").string()), std::runtime_error);
}

// A device list that is no regular file is refused without waiting on it,
// naming the file and what it is, by the list and by the dialogs' document.
TEST_F(DeviceList, NamesThatAreNoRegularFileAreRefused) {
  // Declared before the files are made so that it covers every load; opening a FIFO that has no
  // writer can block forever.
  const qb::test::TWatchdog watchdog("loading device lists that are no regular file");
  const auto names = qb::test::SpecialFiles(folder / "special", "ovHwDevices.xml");
  // Keeps the loop from passing merely because there was nothing to try.
  ASSERT_GE(names.size(), 2u);
  for (const qb::test::TSpecialFile& name : names) {
    SCOPED_TRACE(name.Kind);
    const std::string message = "File '" + name.Path + "' is not a regular file (" + name.Kind + ").";
    THwDevices devices;
    TDeviceListDocument document;
    // Wrapping both loaders as callables holds them to the identical message. The lambdas capture
    // by reference, so the two objects have to outlive this loop.
    for (const auto& load : std::vector<std::function<void()>>{[&] { devices.LoadFromXml(name.Path); },
                                                                [&] { document.Load(name.Path); }}) {
      try {
        load();
        ADD_FAILURE() << "loaded";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), message);
      }
    }
  }
}

TEST_F(DeviceList, UserCopyIsReadWhenItExists) {
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  // The user path derives from XDG_CONFIG_HOME, so the variable has to be set before this call.
  const TDeviceListFiles files = TDeviceListFiles::WithShippedFolder(folder.string());
  EXPECT_EQ(files.ShippedFile, (folder / "ovHwDevices.xml").string());
  EXPECT_EQ(files.UserFile, (folder / "config/quorBootloader/ovHwDevices.xml").string());
  // The test has written neither file yet, so the shipped path is the answer even without a file
  // behind it.
  EXPECT_EQ(files.FileToRead(), files.ShippedFile);
  std::filesystem::create_directories(folder / "config/quorBootloader");
  test::WriteBytes(files.UserFile, "<LIST/>");
  // The same object now answers differently: existence is checked on each call, not stored at
  // construction.
  EXPECT_EQ(files.FileToRead(), files.UserFile);
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(DeviceList, ValidationRulesInOrder) {
  TDeviceListDocument document;
  // The "bad" ID would make THwDevices throw, but this document has to load it and still validate
  // new entries against the rest.
  document.Load(Write("<LIST>" + Entry("7", "Seven", "ATmega8") + Entry("103", "Legacy", "ATmega32") +
                      Entry("bad", "Broken", "ATmega8") + "</LIST>"));
  // Blanks around the ID are accepted, and so is a space inside Name, though row 10 refuses one in
  // the MCU name.
  const TNewDevice good{" 12 ", "Board 2", "115200", "ATmega328P", "32768", "128"};
  EXPECT_EQ(document.ValidateInput(good), "");
  struct TRow {
    const char* What;
    TNewDevice Input;
    const char* Message;
  };
  // Each row starts from a copy of the valid input and alters one field, so its message can be
  // traced to that field.
  auto with = [&](auto change) {
    TNewDevice d = good;
    change(d);
    return d;
  };
  // IDs are compared by value: $67 and 0x67 are 6 * 16 + 7 = 103, and 07 equals the stored 7.
  // Since 103 is also in the loaded list, its rows show that the reserved check comes before the
  // uniqueness check. 70000 must be tested before any narrowing to 16 bits, where it would become
  // 4464 and look valid.
  const std::vector<TRow> rows = {
      {"1 empty field", with([](TNewDevice& d) { d.FlashBlockSize = " \t"; }), "All fields must be a filled."},
      {"2 ID no number", with([](TNewDevice& d) { d.Id = "12a"; }), "ID must be a number."},
      {"3 reserved", with([](TNewDevice& d) { d.Id = "103"; }),
       "ID = 103 is reserved for legacy hardware devices. Please use another value."},
      {"3 reserved 0103", with([](TNewDevice& d) { d.Id = "0103"; }),
       "ID = 103 is reserved for legacy hardware devices. Please use another value."},
      {"3 reserved $67", with([](TNewDevice& d) { d.Id = "$67"; }),
       "ID = 103 is reserved for legacy hardware devices. Please use another value."},
      {"3 reserved 0x67", with([](TNewDevice& d) { d.Id = "0x67"; }),
       "ID = 103 is reserved for legacy hardware devices. Please use another value."},
      {"4 zero", with([](TNewDevice& d) { d.Id = "0"; }), "ID must be between 1 and 65535."},
      {"4 70000", with([](TNewDevice& d) { d.Id = "70000"; }), "ID must be between 1 and 65535."},
      {"4 negative", with([](TNewDevice& d) { d.Id = "-1"; }), "ID must be between 1 and 65535."},
      {"5 same text", with([](TNewDevice& d) { d.Id = "7"; }), "ID must be unique. Please select another one."},
      {"5 07 beside 7", with([](TNewDevice& d) { d.Id = "07"; }), "ID must be unique. Please select another one."},
      {"6 baud rate", with([](TNewDevice& d) { d.BaudRate = "fast"; }), "Baud Rate must be a number."},
      {"7 flash size", with([](TNewDevice& d) { d.FlashSize = "32k"; }), "Flash Size must be a number."},
      {"8 block size", with([](TNewDevice& d) { d.FlashBlockSize = "1.5"; }), "Flash Block Size must be a number."},
      {"9 name", with([](TNewDevice& d) { d.Name = "Board-2"; }),
       "Invalid value for Name property. Please use only letters and numbers."},
      {"10 MCU name", with([](TNewDevice& d) { d.McuName = "AT mega"; }),
       "Invalid value for Mcu Name property. Please use only letters and numbers."},
  };
  for (const TRow& row : rows) EXPECT_EQ(document.ValidateInput(row.Input), row.Message) << row.What;
}

}  // namespace
}  // namespace test_hw_devices
}  // namespace qb::bootloader
