// The generated installation data in the build's Defs/ folder, checked against
// avr-libc and the assembler of binutils-avr.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "platform/text.h"

namespace qb {
namespace test_devgen {
namespace {

namespace fs = std::filesystem;

// Compares the generated data with independent sources: each device description is loaded into a
// TMcuInfoAvr and its memory sizes and instruction set are held against what avr-gcc and avr-as
// report, while each definition unit is parsed line by line against a small grammar. Devices()
// supplies one sorted list, and the tests use a device's index in it to address parallel result
// vectors. Tool runs and unit parsing go through ParallelFor, where a job writes only the slots of
// its own index; loading models and gtest checks stay on the test's thread. The avr tools must be
// on the shell's path.
const fs::path kDefs = fs::path(QB_COMPILER_DIR) / "Defs";

using platform::LowerCase;
using platform::UpperCase;

// Device names (file names without ".qlk") of the generated descriptions.
const std::vector<std::string>& Devices() {
  // Built by the first call and shared by later ones. A missing Defs folder gives an empty list
  // rather than an exception from directory_iterator, so the tests fail on their own size
  // assertions.
  static const std::vector<std::string> devices = [] {
    std::vector<std::string> out;
    if (fs::is_directory(kDefs)) {
      for (const auto& e : fs::directory_iterator(kDefs)) {
        if (e.path().extension() == ".qlk") out.push_back(e.path().stem().string());
      }
    }
    // directory_iterator promises no order, and both binary_search and lower_bound below need a
    // sorted list.
    std::sort(out.begin(), out.end());
    return out;
  }();
  return devices;
}

// Standard output and error of a shell command; status receives its exit
// status.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  // The redirection merges error text into the same pipe, which is how the callers get to see
  // assembler diagnostics. If the pipe cannot be opened, the result is empty and status keeps the
  // caller's value.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  // pclose returns a wait status rather than the plain exit code, so an exit code of 1 reads as
  // 256 on Linux. Callers should only compare it with zero.
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Splits at runs of whitespace, so indentation and tabs never produce empty words and a blank line
// gives an empty vector. Callers check the size before they index.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// An empty string is refused, not vacuously accepted, so a caller that tests for digits first can
// hand the text to stoi or stol knowing there is at least one.
bool AllOf(const std::string& s, const char* set) {
  return !s.empty() && s.find_first_not_of(set) == std::string::npos;
}

// Runs work(i) for i in [0, n) on a few threads.
void ParallelFor(size_t n, const std::function<void(size_t)>& work) {
  // The threads draw indexes from this one counter, so each index is handed out once and a slow
  // job does not hold up the others. The order of the jobs is not fixed.
  std::atomic<size_t> next{0};
  // hardware_concurrency may return 0 when the count is unknown; the bounds turn that into 2
  // threads and cap large machines at 8.
  unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // The post-increment yields the value before the addition, and each thread stops at its
      // first index past the end. With n = 3 and two threads the counter finishes at 5. An
      // exception leaving work would end the whole process, since nothing catches it in the
      // thread.
      for (size_t i = next++; i < n; i = next++) work(i);
    });
  }
  // Joining before the return keeps the captured references valid for the threads' lifetime and
  // makes their results visible to the caller.
  for (auto& t : pool) t.join();
}

class TempDir {
 public:
  // The process id keeps test processes running side by side apart. Within one process the name is
  // the same each time, so two objects must not be alive together: the first to be destroyed would
  // remove the folder of the other.
  TempDir() : FPath(fs::temp_directory_path() / ("qb_devgen_" + std::to_string(::getpid()))) {
    fs::create_directories(FPath);
  }
  ~TempDir() { fs::remove_all(FPath); }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

// The core avr-gcc hands to the assembler for a device it knows but the
// assembler does not.
std::string CoreOf(const std::string& mcu) {
  // Asked of avr-gcc once, since the folder is the same for all devices. CoreOf is called from
  // worker threads; the initialisation of a function-local static is safe under that. The trailing
  // newline of the output has to go before the path is used.
  static const std::string specs = [] {
    std::string s = RunCommand("avr-gcc -print-file-name=device-specs");
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
  }();
  std::ifstream f(fs::path(specs) / ("specs-" + mcu));
  // A spec's name stands on one line and its text on the next, so the flag makes the loop read the
  // line after the heading. A text of "-mmcu=avr5" gives "avr5", the prefix being 6 characters
  // long. A missing file or heading falls through to the empty string.
  bool next = false;
  for (std::string line; std::getline(f, line);) {
    if (next) {
      std::vector<std::string> w = Words(line);
      return !w.empty() && w[0].rfind("-mmcu=", 0) == 0 ? w[0].substr(6) : "";
    }
    next = line == "*asm_arch:";
  }
  return "";
}

TEST(DeviceData, CoversTheCommonDevicesAndEveryOneLoads) {
  const auto& devices = Devices();
  ASSERT_GT(devices.size(), 200u) << "no generated device data in " << kDefs;
  for (const char* name : {"ATtiny13", "ATtiny85", "ATmega8", "ATmega16", "ATmega328P", "ATmega128",
                           "ATmega2560", "AT90CAN128", "ATxmega128A1"}) {
    EXPECT_TRUE(std::binary_search(devices.begin(), devices.end(), name)) << name;
  }
  // One object is reloaded for each device, so this also relies on a load replacing what the
  // previous one left.
  TMcuInfoAvr m;
  for (const std::string& d : devices) {
    EXPECT_TRUE(m.LoadFromFile((kDefs / (d + ".qlk")).string()))
        << d << ": " << (m.LoadErrors().empty() ? "" : m.LoadErrors().front());
    EXPECT_EQ(m.DeviceName(), d);
    EXPECT_TRUE(fs::exists(kDefs / (d + ".qbas"))) << d;
    // The linker's vector table starts after the reset jump.
    ASSERT_FALSE(m.InterruptVectors().empty()) << d;
    // Vector values count words. Slot 0 holds the reset jump, so the first interrupt vector lies
    // exactly one slot further on.
    EXPECT_EQ(m.InterruptVectors().front().Value, m.VectorSize()) << d;
    // A slot has room for one jump: two words where the device has JMP, one word where it has only
    // RJMP.
    EXPECT_EQ(m.VectorSize(), m.SupportedInstructions().test(iJMP) ? 2 : 1) << d;
  }
}

TEST(DeviceData, ATmega328P) {
  TMcuInfoAvr m;
  ASSERT_TRUE(m.LoadFromFile((kDefs / "ATmega328P.qlk").string()));
  m.SelectSpace(msRAM);
  EXPECT_EQ(m.Space(msRAM)->front()->MinAddress(), 0x100);
  // From 0x100 to 0x8FF inclusive is 0x800, or 2048 bytes.
  EXPECT_EQ(m.SpaceEnd(), 0x8FF);
  ASSERT_EQ(m.RomRanges().size(), 1u);
  EXPECT_EQ(m.RomRanges()[0]->MinAddress() / 2, 0);
  // ROM bounds are byte addresses, hence the halving: the last word 0x3FFF means 16K words, or 32
  // KB of flash.
  EXPECT_EQ(m.RomEnd() / 2, 0x3FFF);
  // 26 vector slots: the reset vector and 25 interrupt vectors two words apart.
  ASSERT_EQ(m.InterruptVectors().size(), 25u);
  // Slot i + 1 begins at word 2 * (i + 1), so the values run from 2 for the first vector to 50 for
  // the last.
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(m.InterruptVectors()[i].Value, 2 * static_cast<int64_t>(i + 1));
  EXPECT_EQ(m.InterruptVectors()[0].Text, "INT0 - External Interrupt Request 0");
  EXPECT_EQ(m.VectorSize(), 2);
  EXPECT_TRUE(m.IsFlashAtMost64KWords());
  EXPECT_TRUE(m.HasHardwareMultiplier());
  EXPECT_FALSE(m.IsXmega());
  m.SelectSpace(msIO);
  EXPECT_EQ(m.SpaceSize(), 64);
  m.SelectSpace(msEIO);
  EXPECT_EQ(m.SpaceEnd(), 0xFF);
  EXPECT_TRUE(m.HasEEPROM());
  EXPECT_EQ(m.EEPROMRange().MaxAddress(), 0x3FF);

  // Loaded into the same object on purpose or not, the flags checked next must now be the opposite
  // of those found above: nothing of the ATmega328P may remain.
  ASSERT_TRUE(m.LoadFromFile((kDefs / "ATxmega128A1.qlk").string()));
  EXPECT_TRUE(m.IsXmega());
  EXPECT_FALSE(m.IsFlashAtMost64KWords());
  EXPECT_TRUE(m.SupportedInstructions().test(iEICALL));
}

// Memory sizes agree with what avr-gcc computes from avr-libc's headers.
TEST(DeviceData, MemorySizesAgreeWithAvrLibc) {
  const auto& devices = Devices();
  ASSERT_FALSE(devices.empty());
  TempDir tmp;
  const fs::path source = tmp.Path() / "sizes.c";
  // Devices without EEPROM define no E2END, so the fallback of 0 lets the same source compile for
  // them. The stream is a temporary, closed at the end of this statement, so the file is complete
  // before the compilers read it. The fifth element is not compared with the model; it only counts
  // towards the expected five.
  std::ofstream(source) << "#include <avr/io.h>\n#ifndef E2END\n#define E2END 0\n#endif\n"
                           "const unsigned long qb_sizes[] = {FLASHEND, RAMSTART, RAMEND, E2END, 0x5A5A5A5AUL};\n";
  // The array as the compiler lays it out: .byte, .word or .long items,
  // little-endian, read back as 32-bit values.
  std::vector<std::vector<long long>> values(devices.size());
  ParallelFor(devices.size(), [&](size_t i) {
    // With -S the compiler stops at assembly text, so the values can be read without linking or
    // running anything. Diagnostics share the output but do not have the two-word directive form
    // accepted below.
    std::string out = RunCommand("avr-gcc -mmcu=" + LowerCase(devices[i]) + " -S -o - " + source.string());
    std::vector<uint8_t> bytes;
    for (const std::string& line : Lines(out)) {
      std::vector<std::string> w = Words(line);
      if (w.size() != 2) continue;
      // A width of -1 marks .zero, whose operand is a count of zero bytes and not a value; 0 marks
      // a line that carries no data.
      int width = w[0] == ".byte" ? 1 : w[0] == ".word" ? 2 : w[0] == ".long" ? 4 : w[0] == ".zero" ? -1 : 0;
      if (width == 0) continue;
      // Base 0 lets stoll take decimal as well as 0x-prefixed operands.
      long long v = std::stoll(w[1], nullptr, 0);
      if (width < 0) bytes.insert(bytes.end(), static_cast<size_t>(v), 0);
      // The low byte goes first, so ".word 256" adds 0 and then 1.
      for (int k = 0; k < width; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    for (size_t k = 0; k + 4 <= bytes.size(); k += 4) {
      // The bytes 0xFF, 0x7F, 0, 0 give 0x7FFF. The top byte is widened before its shift, because
      // shifting an int by 24 could reach the sign bit and turn the value negative.
      values[i].push_back(bytes[k] | bytes[k + 1] << 8 | bytes[k + 2] << 16 | static_cast<long long>(bytes[k + 3]) << 24);
    }
  });
  // Loading is kept out of the parallel part because each load also writes the instruction table
  // shared by all models.
  TMcuInfoAvr m;
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::string& d = devices[i];
    // A failed compilation leaves no data directives and therefore no values, so this stops the
    // test before the indexing below.
    ASSERT_EQ(values[i].size(), 5u) << d;
    ASSERT_TRUE(m.LoadFromFile((kDefs / (d + ".qlk")).string())) << d;
    EXPECT_EQ(m.RomEnd(), values[i][0]) << d << " FLASHEND";
    m.SelectSpace(msRAM);
    ASSERT_FALSE(m.Space(msRAM)->empty()) << d;
    EXPECT_EQ(m.Space(msRAM)->front()->MinAddress(), values[i][1]) << d << " RAMSTART";
    EXPECT_EQ(m.SpaceEnd(), values[i][2]) << d << " RAMEND";
    // The fallback 0 from the source stands for no EEPROM here; the upper bound is compared only
    // when the model has one.
    EXPECT_EQ(m.HasEEPROM(), values[i][3] > 0) << d << " E2END";
    if (m.HasEEPROM()) {
      EXPECT_EQ(m.EEPROMRange().MaxAddress(), values[i][3]) << d << " E2END";
    }
  }
}

// One assembly line per row of the instruction table, in table order.
const char* const kRowText[kInstrCount] = {
    "adc r1, r2", "add r1, r2", "adiw r24, 1", "and r1, r2", "andi r16, 1", "asr r1", "bclr 1",
    "bld r1, 1", "brbc 1, .", "brbs 1, .", "brcc .", "brcs .", "break", "breq .", "brge .", "brhc .",
    "brhs .", "brid .", "brie .", "brlo .", "brlt .", "brmi .", "brne .", "brpl .", "brsh .", "brtc .",
    "brts .", "brvc .", "brvs .", "bset 1", "bst r1, 1", "call 0", "cbi 0x10, 1", "cbr r16, 1", "clc",
    "clh", "cli", "cln", "clr r1", "cls", "clt", "clv", "clz", "com r1", "cp r1, r2", "cpc r1, r2",
    "cpi r16, 1", "cpse r1, r2", "dec r1", "eicall", "eijmp", "elpm", "elpm r1, Z", "elpm r1, Z+",
    "eor r1, r2", "fmul r16, r17", "fmuls r16, r17", "fmulsu r16, r17", "icall", "ijmp", "in r1, 0x10",
    "inc r1", "jmp 0", "ld r1, X", "ld r1, X+", "ld r1, -X", "ld r1, Y", "ld r1, Y+", "ld r1, -Y",
    "ldd r1, Y+1", "ld r1, Z", "ld r1, Z+", "ld r1, -Z", "ldd r1, Z+1", "ldi r16, 1", "lds r1, 0x100",
    "lpm", "lpm r1, Z", "lpm r1, Z+", "lsl r1", "lsr r1", "mov r1, r2", "movw r0, r2", "mul r1, r2",
    "muls r16, r17", "mulsu r16, r17", "neg r1", "nop", "or r1, r2", "ori r16, 1", "out 0x10, r1",
    "pop r1", "push r1", "rcall .", "ret", "reti", "rjmp .", "rol r1", "ror r1", "sbc r1, r2",
    "sbci r16, 1", "sbi 0x10, 1", "sbic 0x10, 1", "sbis 0x10, 1", "sbiw r24, 1", "sbr r16, 1",
    "sbrc r1, 1", "sbrs r1, 1", "sec", "seh", "sei", "sen", "ser r16", "ses", "set", "sev", "sez",
    "sleep", "spm", "st X, r1", "st X+, r1", "st -X, r1", "st Y, r1", "st Y+, r1", "st -Y, r1",
    "std Y+1, r1", "st Z, r1", "st Z+, r1", "st -Z, r1", "std Z+1, r1", "sts 0x100, r1", "sub r1, r2",
    "subi r16, 1", "swap r1", "tst r1", "wdr", "spm Z+"};

// A row number indexes kRowText, instr_desc and the SupportedInstructions bits alike, and the
// assembler comparison below depends on that. Only mnemonics are compared, so the order among rows
// sharing one, such as the LD forms, must be kept by hand.
TEST(DeviceData, InstructionRowsMatchTheTableOrder) {
  for (int row = 0; row < kInstrCount; ++row) {
    // For a row without operands find returns npos, and substr then takes the whole text.
    std::string mnemonic = UpperCase(std::string(kRowText[row]).substr(0, std::string(kRowText[row]).find(' ')));
    std::string table = row == i_SPM_Zi ? "SPM" : instr_desc[row].Mnemonic;
    EXPECT_EQ(mnemonic, table) << row;
  }
}

// Rows the assembler of binutils-avr 2.26 accepts on cores that lack them,
// where the device model follows the core's capability macros instead:
// - "LPM Rd, Z" on every core with LPM, "ELPM Rd, Z" on every core with ELPM;
// - "SPM Z+" on every core with SPM (it is an XMEGA instruction);
// - the ELPM forms, EICALL and EIJMP on every XMEGA core;
// - the ELPM forms on the core name "avr5", which it gives the instruction
//   set of avr51 (asked for the few devices it does not know by name).
bool AssemblerIsLenient(int row, const TMcuInfoAvr& m, const std::string& asked) {
  // Asked only about rows the assembler accepted and the model lacks; true excuses the difference.
  // The argument asked is the name finally passed to avr-as, which is a core name when the device
  // name was unknown to it.
  const TInstrSet& s = m.SupportedInstructions();
  switch (row) {
    case iLPM_Z:
      return s.test(iLPM);
    case iELPM_Z:
      return s.test(iELPM) || m.IsXmega() || asked == "avr5";
    case i_SPM_Zi:
      return s.test(iSPM);
    case iELPM:
    case iELPM_ZPlus:
      return m.IsXmega() || asked == "avr5";
    case iEICALL:
    case iEIJMP:
      return m.IsXmega();
    default:
      return false;
  }
}

TEST(DeviceData, InstructionSetsAgreeWithTheAssembler) {
  const auto& devices = Devices();
  ASSERT_FALSE(devices.empty());
  TempDir tmp;
  const fs::path source = tmp.Path() / "rows.s";
  {
    std::ofstream f(source);
    // One row per line without any header, so that a line number in a diagnostic converts directly
    // to a row. An extra line at the top would shift all results.
    for (const char* line : kRowText) f << line << "\n";
  }
  // The models first (a load sets the shared instruction table), then the
  // assembler on several threads.
  std::vector<std::unique_ptr<TMcuInfoAvr>> models;
  for (const std::string& d : devices) {
    models.push_back(std::make_unique<TMcuInfoAvr>());
    ASSERT_TRUE(models.back()->LoadFromFile((kDefs / (d + ".qlk")).string())) << d;
  }
  // One slot per device for each result lets the threads write without a lock.
  std::vector<std::set<int>> refused(devices.size());
  std::vector<std::string> problems(devices.size());
  std::vector<std::string> asked(devices.size());
  ParallelFor(devices.size(), [&](size_t i) {
    std::string mcu = LowerCase(devices[i]);
    int status = 0;
    std::string out = RunCommand("avr-as -mmcu=" + mcu + " " + source.string() + " -o /dev/null", &status);
    // The second run replaces both the output and the status, so the complaint about the unknown
    // name is not mistaken for a problem with the rows.
    if (out.find("unknown MCU") != std::string::npos) {
      mcu = CoreOf(mcu);
      out = RunCommand("avr-as -mmcu=" + mcu + " " + source.string() + " -o /dev/null", &status);
    }
    // "<file>:<line>: Error: ..." for every refused row; nothing else.
    for (const std::string& line : Lines(out)) {
      size_t colon = line.find(".s:");
      size_t error = line.find(": Error:");
      // The text between ".s:" and ": Error:" must be a number. "rows.s:32: Error: ..." gives 32,
      // and less one that is row 31, "call 0"; assembler lines count from 1, rows from 0.
      if (colon != std::string::npos && error != std::string::npos && error > colon + 3 &&
          AllOf(line.substr(colon + 3, error - colon - 3), "0123456789")) {
        refused[i].insert(std::stoi(line.substr(colon + 3, error - colon - 3)) - 1);
      } else if (line.find("Assembler messages:") == std::string::npos) {
        // Text that is neither a refused row nor the assembler's heading means the run cannot be
        // relied on, so it is kept and reported after the threads have joined.
        problems[i] = mcu + ": " + line;
      }
    }
    // A nonzero status is normal when rows were refused. Without any refusal it means the
    // assembler failed for another reason, and the empty set would otherwise read as every row
    // accepted.
    if (refused[i].empty() && status != 0) problems[i] = mcu + ": the assembler failed";
    asked[i] = mcu;
  });
  std::vector<std::string> mismatches;
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_TRUE(problems[i].empty()) << problems[i];
    for (int row = 0; row < kInstrCount; ++row) {
      bool accepted = refused[i].count(row) == 0;
      bool supported = models[i]->SupportedInstructions().test(row);
      if (accepted == supported) continue;
      // Leniency works in one direction only: a row the model supports but the assembler refuses
      // is always a mismatch.
      if (accepted && AssemblerIsLenient(row, *models[i], asked[i])) continue;
      mismatches.push_back(devices[i] + " " + kRowText[row] + (supported ? ": model yes, avr-as no" : ": model no, avr-as yes"));
    }
  }
  // Differences are gathered into one message, so a single run shows them for all devices.
  std::string list;
  for (const auto& s : mismatches) list += "\n  " + s;
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " differences:" << list;
}

// ---------------------------------------------------------------------------
// Definition units: every line has one of the forms the generator writes.

struct TUnitCheck {
  std::string Error;  // first problem, empty when the unit is sound
  std::map<std::string, std::string> Registers;  // upper-case name -> line
  // Keyed by upper-case name like the registers. Bit declarations are checked too but stored in
  // neither map.
  std::map<std::string, long> Constants;
};

// A name starts with a letter, so a leading underscore is refused. The casts matter because
// isalpha and isalnum are undefined for negative char values.
bool IsName(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool IsRegisterName(const std::string& s) {
  if (s == "X" || s == "Y" || s == "Z") return true;
  if (s.size() < 2 || s[0] != 'R' || !AllOf(s.substr(1), "0123456789")) return false;
  // Accepts R0 to R31 without leading zeros: "R0" passes by its length of 2, while "R07" and "R32"
  // are refused.
  return std::stoi(s.substr(1)) <= 31 && (s.size() == 2 || s[1] != '0');
}

// Reads the unit in one pass, tracking whether the module header and the final "end." have been
// seen. Parsing goes on after a problem, but only the first is kept. A file that cannot be opened
// skips the loop and is reported as having no end.
TUnitCheck CheckUnit(const std::string& device, bool xmega) {
  TUnitCheck r;
  std::ifstream f(kDefs / (device + ".qbas"), std::ios::binary);
  std::string line;
  std::set<std::string> names;
  bool moduleSeen = false;
  bool ended = false;
  int number = 0;
  // Bounds are data-space addresses. On classic AVR the 64 I/O registers are mapped from 0x20, on
  // XMEGA from 0, so the same address may need a different space keyword on the two families.
  const long ioLow = xmega ? 0x00 : 0x20;
  const long ioHigh = xmega ? 0x3F : 0x5F;
  auto fail = [&](const std::string& why) {
    if (r.Error.empty()) r.Error = "line " + std::to_string(number) + ": " + why + ": " + line;
  };
  auto declare = [&](const std::string& name) {
    // Registers, bits and constants share one set and are compared in upper case, so "Foo" as a
    // register and "FOO" as a constant collide.
    if (!names.insert(UpperCase(name)).second) fail("declared twice");
  };
  while (std::getline(f, line)) {
    ++number;
    // The file is opened in binary mode so that the carriage return survives to be checked here;
    // it is then removed, and the matching below sees plain text.
    if (line.empty() || line.back() != '\r') fail("line does not end with CR LF");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested before blank and comment lines are skipped, so even those are refused after the end.
    if (ended) fail("text after end.");
    if (line.empty() || line[0] == '\'') continue;
    std::vector<std::string> w = Words(line);
    if (w.size() == 2 && w[0] == "module") {
      if (moduleSeen || w[1] != device) fail("module header");
      moduleSeen = true;
    } else if (!moduleSeen) {
      fail("declaration before the module header");
    } else if (w.size() == 8 && w[0] == "dim" && w[2] == "as" && w[4] == "absolute" && w[7] == "volatile" &&
               (w[3] == "byte" || w[3] == "word" || w[3] == "longword") && IsName(w[1]) &&
               w[5].size() >= 6 && w[5].size() <= 8 && w[5].rfind("0x", 0) == 0 &&
               AllOf(w[5].substr(2), "0123456789ABCDEF")) {
      long address = std::stol(w[5], nullptr, 16);
      long size = w[3] == "byte" ? 1 : (w[3] == "word" ? 2 : 4);
      bool reg = IsRegisterName(w[1]);
      // An rx variable must have a register's name and lie wholly within 0 to 31; in the other
      // spaces a register's name is refused. A word at 0x1E ends at 31 and passes, one at 0x1F
      // ends at 32 and fails.
      if (w[6] == "rx" ? !reg || address + size - 1 > 31 : reg) fail("register space");
      if (w[6] == "io" && (address < ioLow || address + size - 1 > ioHigh)) fail("io outside the I/O window");
      // Only a variable wholly inside the window is refused as sfr. On a classic device a word at
      // 0x5F ends at 0x60: it fails as io and passes as sfr.
      if (w[6] == "sfr" && address >= ioLow && address + size - 1 <= ioHigh) fail("sfr inside the I/O window");
      if (w[6] != "rx" && w[6] != "io" && w[6] != "sfr") fail("memory space");
      declare(w[1]);
      r.Registers[UpperCase(w[1])] = line;
    } else if (w.size() == 6 && w[0] == "dim" && w[2] == "as" && w[3] == "sbit" && w[4] == "at" &&
               IsName(w[1]) && w[1].size() > 4 && w[1].substr(w[1].size() - 4) == "_bit") {
      // The target must be a name, a dot and exactly one digit from 0 to 7, as in "TWSR.0". The
      // length test comes before the digit is read, so a trailing dot does not index past the
      // text.
      size_t dot = w[5].find('.');
      std::string target = w[5].substr(0, dot);
      if (dot == std::string::npos || !IsName(target) || w[5].size() != dot + 2 || w[5][dot + 1] < '0' ||
          w[5][dot + 1] > '7') {
        fail("bit target");
      } else if (!r.Registers.count(UpperCase(target))) {
        // Registers holds only what has been read so far, so a bit must come after the register it
        // belongs to.
        fail("bit of an undeclared register");
      }
      declare(w[1]);
    } else if (w.size() == 4 && w[0] == "const" && w[2] == "=" && IsName(w[1]) && AllOf(w[3], "0123456789")) {
      declare(w[1]);
      r.Constants[UpperCase(w[1])] = std::stol(w[3]);
    } else if (line == "end.") {
      ended = true;
    } else {
      fail("unknown form");
    }
  }
  if (!ended) fail("no end.");
  // SPH is not required here, as AVR devices with little RAM have none.
  for (const char* must : {"R0", "R31", "X", "Y", "Z", "SREG", "SPL"}) {
    if (!r.Registers.count(must)) fail(std::string("no ") + must);
  }
  return r;
}

TEST(DeviceData, DefinitionUnitsHaveOnlyTheGeneratedForms) {
  const auto& devices = Devices();
  ASSERT_FALSE(devices.empty());
  std::vector<TUnitCheck> checks(devices.size());
  std::vector<bool> xmega(devices.size());
  // Filled before the threads start, which then only read it: vector<bool> packs several flags
  // into a byte, so parallel writes to different indexes would conflict.
  for (size_t i = 0; i < devices.size(); ++i) xmega[i] = UpperCase(devices[i]).find("XMEGA") != std::string::npos;
  ParallelFor(devices.size(), [&](size_t i) { checks[i] = CheckUnit(devices[i], xmega[i]); });
  for (size_t i = 0; i < devices.size(); ++i) EXPECT_EQ(checks[i].Error, "") << devices[i];

  // A program's one-letter variables (i, s, ...) never meet a name of the
  // unit: only the registers X, Y and Z are that short, and the status
  // register's bits are SREG_C ... SREG_I on every device.
  for (size_t i = 0; i < devices.size(); ++i) {
    for (const auto& [name, value] : checks[i].Constants) EXPECT_GT(name.size(), 1u) << devices[i];
    for (const auto& [name, line] : checks[i].Registers)
      EXPECT_TRUE(name.size() > 1 || name == "X" || name == "Y" || name == "Z") << devices[i] << ": " << line;
    EXPECT_EQ(checks[i].Constants.count("SREG_I") == 1 ? checks[i].Constants.at("SREG_I") : -1, 7) << devices[i];
  }

  // The names the serial and two-wire initialisers look up.
  auto unit = [&](const std::string& d) -> const TUnitCheck& {
    // The device must be present in the list: for an absent name lower_bound gives the next one,
    // or the end. The names used below are among those the first device test requires.
    return checks[std::lower_bound(devices.begin(), devices.end(), d) - devices.begin()];
  };
  const TUnitCheck& m328 = unit("ATmega328P");
  for (const char* r : {"UBRR0L", "UBRR0H", "UCSR0C", "TWBR", "SPH"}) EXPECT_TRUE(m328.Registers.count(r)) << r;
  // 0x00C6 lies above the classic window's end at 0x5F and so is sfr, while PORTB at 0x0025 lies
  // inside it and is io.
  EXPECT_EQ(m328.Registers.at("UDR0"), "dim UDR0 as byte absolute 0x00C6 sfr volatile");
  EXPECT_EQ(m328.Registers.at("PORTB"), "dim PORTB as byte absolute 0x0025 io volatile");
  EXPECT_EQ(m328.Constants.at("U2X0"), 1);
  const TUnitCheck& m8 = unit("ATmega8");
  for (const char* r : {"UBRRL", "UBRRH", "UCSRC", "TWBR"}) EXPECT_TRUE(m8.Registers.count(r)) << r;
  const TUnitCheck& x = unit("ATxmega128A1");
  for (const char* r : {"USARTC0_BAUDCTRLA", "USARTC0_BAUDCTRLB", "USARTC0_CTRLB", "TWIC_MASTER_BAUD", "CPU_RAMPZ"}) {
    EXPECT_TRUE(x.Registers.count(r)) << r;
  }
  EXPECT_EQ(x.Registers.at("CPU_RAMPZ"), "dim CPU_RAMPZ as byte absolute 0x003B io volatile");
  EXPECT_EQ(x.Constants.at("CLK2X"), 2);

  // The bits follow their register, so the register list shows which bits
  // belong to which register.
  std::ifstream f(kDefs / "ATmega328P.qbas");
  // The stream is not in binary mode, but on POSIX systems that changes nothing, so the searched
  // text must include the CR LF endings.
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("dim TWSR as byte absolute 0x00B9 sfr volatile\r\n"
                      "dim TWPS0_bit as sbit at TWSR.0\r\n"
                      "dim TWPS1_bit as sbit at TWSR.1\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("dim UCSR0A as byte absolute 0x00C0 sfr volatile\r\n"), std::string::npos);
  EXPECT_NE(text.find("dim U2X0_bit as sbit at UCSR0A.1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace test_devgen
}  // namespace qb
