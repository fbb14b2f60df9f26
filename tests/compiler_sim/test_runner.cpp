// The command-line runner: devices, stop conditions, exit codes and report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "compiler/sim/intel_hex.h"
#include "compiler/sim/sim_runner.h"
#include "tests/compiler_sim/sim_test_util.h"
#include "tests/support/hex_table.h"

namespace qb {
namespace test_runner {
namespace {

// Calls the qbsim command inside the test process with an argument list and checks its exit code,
// report and error text. Programs are written as small HEX files into the temporary folder and
// handed over by path, so loading is exercised as well as running. The expected codes are 0 for a
// stop at BREAK, SLEEP or a stop address and for the help text, 1 for a refused command line,
// device or file, 2 for a failed instruction and 3 for a used-up budget. One test compares loaded
// bytes with an independent reading of the same data, another replaces a built-in device by a
// description on disk. The tests use different file names, so none depends on what another left
// behind.
struct Result {
  int code;
  std::string out, err;
};

// The command writes to the two string streams passed in, which lets a test check report and
// errors separately. The call is a statement of its own because the streams hold the full text
// only once it has returned.
Result RunQbsim(std::vector<std::string> args, const std::string& compilerFolder = {}) {
  std::ostringstream out, err;
  const int code = RunSimulatorCommand(args, out, err, compilerFolder);
  return {code, out.str(), err.str()};
}

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned; the command then reads the complete text. An existing file of the
// same name is overwritten.
std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = (simtest::TempDir() / name).string();
  std::ofstream(path) << text;
  return path;
}

// ldi r16, 5 / dec r16 / brne .-4 / break / sleep
const char* const kLoop =
    ":0A00000005E00A95F1F79895889540\n"
    ":00000001FF\n";

TEST(Runner, StopsAtBreakAndPrintsTheMachine) {
  const std::string hex = WriteFile("loop.hex", kLoop);
  // The device name is given in lower case, while the report must show the table's spelling. Both
  // ends of the dump range count: 0x60:0x62 prints three bytes.
  const Result r = RunQbsim({"-p", "attiny85", "-dump", "0x60:0x62", hex});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Device       ATtiny85\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Stopped      BREAK at 0x000006\n"), std::string::npos) << r.out;
  // LDI, DEC, the rest of the loop in one step (3 * 4 + 1), BREAK: as on the chip
  EXPECT_NE(r.out.find("Cycles       16\n"), std::string::npos) << r.out;
  // The stack pointer starts at the last RAM byte: 512 bytes from 0x60 end at 0x025F. The program
  // never touches the stack, so the value is still there at the end.
  EXPECT_NE(r.out.find("SP           0x025F\n"), std::string::npos) << r.out;
  // Only Z is set, left by the DEC that took R16 from 1 to 0; BRNE and BREAK do not change the
  // flags.
  EXPECT_NE(r.out.find("SREG         0x02 ------Z-\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("R16-R23      00 00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  0060: 00 00 00\n"), std::string::npos) << r.out;

  // The device name may also follow -p without a space. With -nobreak the run passes the BREAK at
  // byte 6 and ends at the SLEEP at byte 8.
  const Result sleep = RunQbsim({"-pATtiny85", "-nobreak", hex});
  EXPECT_EQ(sleep.code, 0);
  EXPECT_NE(sleep.out.find("Stopped      SLEEP at 0x000008\n"), std::string::npos) << sleep.out;

  // Stop addresses count bytes, so 4 is the BRNE, the third word. The run halts before executing
  // it, leaving LDI and DEC as the two instructions counted.
  const Result stop = RunQbsim({"-p", "ATtiny85", "-stop", "4", hex});
  EXPECT_EQ(stop.code, 0);
  EXPECT_NE(stop.out.find("Stopped      stop address 0x000004 reached\n"), std::string::npos);
  EXPECT_NE(stop.out.find("Instructions 2\n"), std::string::npos) << stop.out;

  // One instruction covers just the LDI. Code 3 lets a calling script tell a run that was cut
  // short from one that reached its stop condition.
  const Result budget = RunQbsim({"-p", "ATtiny85", "-n", "1", hex});
  EXPECT_EQ(budget.code, 3);
  EXPECT_NE(budget.out.find("Stopped      instruction budget used up\n"), std::string::npos);
}

TEST(Runner, FailedInstructionEndsTheRun) {
  const std::string hex = WriteFile("spm.hex", ":02000000F89571\n:00000001FF\n");
  const Result r = RunQbsim({"-p", "ATmega328P", hex});
  EXPECT_EQ(r.code, 2);
  // The report names the address of the failed instruction itself, not of the one after it.
  EXPECT_NE(r.out.find("Stopped      Simulator Error: 3 at 0x000000\n"), std::string::npos) << r.out;
}

TEST(Runner, BadCommandLinesDevicesAndFiles) {
  const std::string hex = WriteFile("loop2.hex", kLoop);
  // The same program as kLoop with the last checksum digit changed from 0 to 1.
  const std::string bad = WriteFile("bad.hex", ":0A00000005E00A95F1F79895889541\n:00000001FF\n");
  // An odd stop address is refused because AVR instructions start on even bytes. In the long -dump
  // case the two numbers add up to more than a signed 64-bit value holds; a wrapped sum of -2 must
  // not pass as a valid end.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{hex}, "qbsim: No device given (option -p)"},
      {{"-p", "ATtiny85"}, "qbsim: No HEX or debug file given"},
      {{"-p", "ATtiny85", "-n", "x", hex}, "qbsim: Option -n needs a positive instruction count"},
      {{"-p", "ATtiny85", "-stop", "3", hex}, "qbsim: The stop address 3 is odd"},
      {{"-p", "ATtiny85", "-dump", "0x8000", hex}, "qbsim: Option -dump needs a data range"},
      {{"-p", "ATtiny85", "-dump", "0x7FFFFFFFFFFFFFFF+0x7FFFFFFFFFFFFFFF", hex},
       "qbsim: Option -dump needs a data range"},
      {{"-p", "ATtiny85", "-q", hex}, "qbsim: Unknown option -q"},
      {{"-p", "ATtiny85", hex, hex}, "qbsim: Only one program can be run"},
      {{"-p", "NoSuchChip", hex}, "qbsim: Unknown device \"NoSuchChip\"; built-in devices: "},
      {{"-p", "ATtiny85", bad}, "qbsim: Error at line 1\nChecksum error!\nFile: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = RunQbsim(c.args);
    EXPECT_EQ(r.code, 1);
    // rfind from position 0 can match only at the start, so this is a prefix test. It leaves room
    // for text that varies, such as the list of built-in devices or the file's path.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  const Result help = RunQbsim({"-h"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: qbsim -p <device>", 0), 0u);
}

// A HEX file that gives no data byte is no program: qbsim refuses it before
// running anything, naming the file, as the programmer refuses it.
TEST(Runner, AHexFileWithoutDataIsRefusedNamingIt) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"the end record alone", ":00000001FF\r\n"},
      {"blank lines only", "\r\n\r\n  \n"},
      {"a byte-order mark and a comment", "\xEF\xBB\xBF; nothing here\r\n"},
      {"an address record and a data record of no bytes", ":020000040000FA\n:0000000000\n:00000001FF\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter gives each case its own file, nodata1.hex to nodata5.hex, so the path expected
    // in the message belongs to that case alone.
    const std::string hex = WriteFile("nodata" + std::to_string(++n) + ".hex", c.text);
    const Result r = RunQbsim({"-p", "ATmega328P", hex});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "qbsim: The HEX file holds no data!\nFile: " + hex + "\n");
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // One data byte is a program (a NOP then erased flash runs to its end).
  const std::string one = WriteFile("onebyte.hex", ":0100000000FF\n");
  // Only the refusal code is excluded, since the point is that the file is accepted, not how its
  // run ends.
  EXPECT_NE(RunQbsim({"-p", "ATmega328P", "-n", "1", one}).code, 1);
}

// The suite's table of HEX files run on an ATmega2560 (one instruction):
// each file loads with every byte where srec_cat reads it, or is refused
// naming its line and reason as every program names them; data past the
// flash is refused naming its first address.
TEST(Runner, TheTableOfHexFilesLoadsAsSrecCatReadsIt) {
  for (const test::THexTableRow& row : test::WriteHexTable(simtest::TempDir() / "table")) {
    SCOPED_TRACE(row.Name);
    const Result r = RunQbsim({"-p", test::kHexTableDevice, "-n", "1", row.Path});
    THexImage image;
    // The file is also loaded directly, because the command's result shows only text and a code;
    // the image is needed for the comparison byte by byte.
    const std::string error = LoadIntelHexFile(row.Path, image, test::kHexTableFlash);
    if (row.Line != 0) {
      const std::string text = "Error at line " + std::to_string(row.Line) + "\n" + row.Reason + "\nFile: " + row.Path;
      EXPECT_EQ(error, text);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, "qbsim: " + text + "\n");
      continue;
    }
    if (row.PastFlash != 0) {
      // A search instead of a full comparison, as the line number in front is not checked here.
      // The flash is 0x40000 bytes, so its first address outside is 0x040000.
      EXPECT_NE(error.find("\nData at address 0x040000 lies beyond the program memory (0x040000 bytes)!\nFile: " +
                           row.Path),
                std::string::npos)
          << error;
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, "qbsim: " + error + "\n");
      continue;
    }
    // Code 3 shows that the file was loaded and its first instruction ran without failing, which
    // used up the budget of one.
    EXPECT_EQ(r.code, 3) << r.err;
    ASSERT_EQ(error, "");
    const test::TSrecReading oracle = test::SrecRead(row.OraclePath);
    ASSERT_TRUE(oracle.Ok) << oracle.Message;
    // Only addresses the file really gives enter the map. A filler 0xFF in a gap therefore counts
    // as absent, and a missing, extra or different byte makes the maps unequal.
    std::map<std::uint64_t, std::uint8_t> loaded;
    for (uint32_t a = 0; a < image.Size(); ++a)
      if (image.Has(a)) loaded[a] = image.Bytes[a];
    EXPECT_EQ(loaded, oracle.Bytes);
  }
}

TEST(Runner, DeviceDescriptionOfTheCompilerFolder) {
  // A description in Defs wins over the built-in table; its name is matched
  // without regard to case.
  const std::filesystem::path folder = simtest::TempDir() / "compiler";
  std::filesystem::create_directories(folder / "Defs");
  // RAM ends at 0x015F here, against 0x025F in the built-in table, so the initial stack pointer
  // reveals which description was used.
  std::ofstream(folder / "Defs" / "ATtiny85.qlk")
      << "<?xml version=\"1.0\"?>\n<MCU>\n  <DEVICE_NAME>ATtiny85</DEVICE_NAME>\n"
         "  <ROM><MIN_ADDR>0x0000</MIN_ADDR><MAX_ADDR>0x0FFF</MAX_ADDR></ROM>\n"
         "  <RAM><MIN_ADDR>0x0060</MIN_ADDR><MAX_ADDR>0x015F</MAX_ADDR></RAM>\n"
         "  <IO><MIN_ADDR>0x0020</MIN_ADDR><MAX_ADDR>0x005F</MAX_ADDR></IO>\n"
         "  <RX><MIN_ADDR>0x0000</MIN_ADDR><MAX_ADDR>0x001F</MAX_ADDR></RX>\n"
         "  <IVT><VECTOR><ADDRESS>0x0001</ADDRESS><DESC>INT0</DESC></VECTOR><VECTOR><ADDRESS>0x0002</ADDRESS><DESC>PCINT0</DESC></VECTOR></IVT>\n"
         "  <INTERNAL><A>1, 2</A><B>1, 2</B><C>1</C><D>1, 2, 3, 4, 5, 6</D><E>1, 2</E></INTERNAL>\n"
         "  <LIBRARIES></LIBRARIES>\n</MCU>\n";
  const std::string hex = WriteFile("loop3.hex", kLoop);
  const Result r = RunQbsim({"-p", "attiny85", hex}, folder.string());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("SP           0x015F\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace test_runner
}  // namespace qb
