// The serial and two-wire start-up libraries: programs that call the
// initialisers, built by qbavr and run in the project's simulator and in
// simavr; the registers are read from data memory afterwards. The expected
// register values come from the device's definition unit (register addresses
// and bit numbers generated from the device headers) and from the hardware's
// rules (a divisor computed by hand), never from the libraries themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_serial_lib {
namespace {

namespace fs = std::filesystem;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// What a device's description and definition unit say: register addresses,
// bit-number constants, the start of the RAM and the libraries it names.
struct TDeviceData {
  std::string Name;
  std::map<std::string, uint32_t> Registers;  // upper-case name -> data address
  std::map<std::string, int64_t> Constants;   // upper-case name -> value
  uint32_t RamStart = 0;
  std::vector<std::string> Libraries;
  bool Has(const std::string& name) const { return Registers.count(Upper(name)) > 0; }
  uint32_t Reg(const std::string& name) const {
    auto it = Registers.find(Upper(name));
    EXPECT_NE(it, Registers.end()) << Name << " has no register " << name;
    return it == Registers.end() ? 0 : it->second;
  }
  // 1 << the bit number of a constant ("RXEN0"), or the constant itself for
  // a mask ("USART_RXEN_bm").
  uint32_t Bit(const std::string& name) const { return 1u << Const(name); }
  uint32_t Const(const std::string& name) const {
    auto it = Constants.find(Upper(name));
    EXPECT_NE(it, Constants.end()) << Name << " has no constant " << name;
    return it == Constants.end() ? 0 : static_cast<uint32_t>(it->second);
  }
};

// The text between `open` and the next `close` after `from`; empty when
// either is missing. `from` moves past the close.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    size_t& from) {
  const size_t a = text.find(open, from);
  const size_t b = a == std::string::npos ? a : text.find(close, a + open.size());
  if (b == std::string::npos) {
    from = std::string::npos;
    return {};
  }
  from = b + close.size();
  return text.substr(a + open.size(), b - a - open.size());
}

TDeviceData ReadDevice(const std::string& device) {
  TDeviceData d;
  d.Name = device;
  const fs::path defs = fs::path(QB_COMPILER_DIR) / "Defs";
  // "dim <name> as <type> absolute 0x<address> ..." and "const <name> = <n>".
  std::istringstream unit(ReadText(defs / (device + ".qbas")));
  for (std::string line; std::getline(unit, line);) {
    std::istringstream words(line);
    std::string w[6];
    for (std::string& x : w) words >> x;
    if (w[0] == "dim" && w[2] == "as" && w[4] == "absolute")
      d.Registers[Upper(w[1])] = static_cast<uint32_t>(std::stoul(w[5], nullptr, 16));
    else if (w[0] == "const" && w[2] == "=")
      d.Constants[Upper(w[1])] = std::stoll(w[3]);
  }
  const std::string qlk = ReadText(defs / (device + ".qlk"));
  size_t at = qlk.find("<RAM>");
  if (at != std::string::npos)
    d.RamStart = static_cast<uint32_t>(std::stoul(Between(qlk, "<MIN_ADDR>", "</MIN_ADDR>", at), nullptr, 16));
  at = 0;
  while (at != std::string::npos) {
    const std::string entry = Between(qlk, "<LIBRARY>", "</LIBRARY>", at);
    if (entry.find("<TYPE>LIBRARY</TYPE>") == std::string::npos) continue;
    size_t f = 0;
    d.Libraries.push_back(Between(entry, "<FILE>", "</FILE>", f));
  }
  return d;
}

// The serial and two-wire libraries and the registers each one starts.
enum TKind {
  kUsart,       // control register B and frame register C of a classic USART
  kUrsel,       // frame register reached through UBRRH's address with URSEL (URSEL0, URSEL1)
  kEnableOnly,  // a control register only; the frame is fixed
  kXmegaUsart,  // an XMEGA USART: CTRLB (with CLK2X kept) and CTRLC
  kTwi,         // TWCR
  kXmegaTwi     // an XMEGA two-wire master: CTRLA and STATUS
};

struct TSerialLibrary {
  const char* Library;
  const char* Init;     // the initialiser's name without "_Init"
  const char* Control;  // the enable register
  const char* Frame;    // the frame register (nullptr: none)
  const char* Suffix;   // the bit names' unit number ("0" for RXEN0)
  TKind Kind;
};

const std::vector<TSerialLibrary>& SerialLibraries() {
  static const std::vector<TSerialLibrary> table = {
      {"__Lib_Uart1", "UART1", "UCSR0B", "UCSR0C", "0", kUsart},
      {"__Lib_Uart2", "UART2", "UCSR1B", "UCSR1C", "1", kUsart},
      {"__Lib_Uart3", "UART3", "UCSR2B", "UCSR2C", "2", kUsart},
      {"__Lib_Uart4", "UART4", "UCSR3B", "UCSR3C", "3", kUsart},
      {"__Lib_Uart1_Usart1", "UART1", "UCSR1B", "UCSR1C", "1", kUsart},
      {"__Lib_Uart1_Io", "UART1", "UCSR0B", "UCSR0C", "0", kUsart},
      {"__Lib_Uart2_Io", "UART2", "UCSR1B", "UCSR1C", "1", kUsart},
      {"__Lib_Uart1_Tiny841", "UART1", "UCSR0B", "UCSR0C", "0", kUsart},
      {"__Lib_Uart2_Tiny841", "UART2", "UCSR1B", "UCSR1C", "1", kUsart},
      {"__Lib_Uart1_Tiny1634", "UART1", "UCSR0B", "UCSR0C", "0", kUsart},
      {"__Lib_Uart2_Tiny1634", "UART2", "UCSR1B", "UCSR1C", "1", kUsart},
      {"__Lib_Uart1_Single", "UART1", "UCSRB", "UCSRC", "", kUsart},
      {"__Lib_Uart1_Tiny2313", "UART1", "UCSRB", "UCSRC", "", kUsart},
      {"__Lib_Uart1_Ursel", "UART1", "UCSRB", "UBRRH", "", kUrsel},
      {"__Lib_Uart1_Ursel0", "UART1", "UCSR0B", "UCSR0C", "0", kUrsel},
      {"__Lib_Uart2_Ursel1", "UART2", "UCSR1B", "UCSR1C", "1", kUrsel},
      {"__Lib_Uart1_Ucr", "UART1", "UCR", nullptr, "", kEnableOnly},
      {"__Lib_Uart1_Ucsrb", "UART1", "UCSRB", nullptr, "", kEnableOnly},
      {"__Lib_Uart1_Ucsr0b", "UART1", "UCSR0B", nullptr, "", kEnableOnly},
      {"__Lib_Uart2_Ucsr1b", "UART2", "UCSR1B", nullptr, "", kEnableOnly},
      {"__Lib_Twi", "TWI", "TWCR", nullptr, "", kTwi},
      {"__Lib_Twi_Io", "TWI", "TWCR", nullptr, "", kTwi},
      {"__Lib_Twi_Ext", "TWI", "TWCR", nullptr, "", kTwi},
      {"__Lib_UartC0", "UARTC0", "USARTC0_CTRLB", "USARTC0_CTRLC", "", kXmegaUsart},
      {"__Lib_UartC1", "UARTC1", "USARTC1_CTRLB", "USARTC1_CTRLC", "", kXmegaUsart},
      {"__Lib_UartD0", "UARTD0", "USARTD0_CTRLB", "USARTD0_CTRLC", "", kXmegaUsart},
      {"__Lib_UartD1", "UARTD1", "USARTD1_CTRLB", "USARTD1_CTRLC", "", kXmegaUsart},
      {"__Lib_UartE0", "UARTE0", "USARTE0_CTRLB", "USARTE0_CTRLC", "", kXmegaUsart},
      {"__Lib_UartE1", "UARTE1", "USARTE1_CTRLB", "USARTE1_CTRLC", "", kXmegaUsart},
      {"__Lib_UartF0", "UARTF0", "USARTF0_CTRLB", "USARTF0_CTRLC", "", kXmegaUsart},
      {"__Lib_UartF1", "UARTF1", "USARTF1_CTRLB", "USARTF1_CTRLC", "", kXmegaUsart},
      {"__Lib_UartC0_E5", "UARTC0", "USARTC0_CTRLB", "USARTC0_CTRLC", "", kXmegaUsart},
      {"__Lib_UartD0_E5", "UARTD0", "USARTD0_CTRLB", "USARTD0_CTRLC", "", kXmegaUsart},
      {"__Lib_TwiC", "TWIC", "TWIC_MASTER_CTRLA", "TWIC_MASTER_STATUS", "", kXmegaTwi},
      {"__Lib_TwiD", "TWID", "TWID_MASTER_CTRLA", "TWID_MASTER_STATUS", "", kXmegaTwi},
      {"__Lib_TwiE", "TWIE", "TWIE_MASTER_CTRLA", "TWIE_MASTER_STATUS", "", kXmegaTwi},
      {"__Lib_TwiF", "TWIF", "TWIF_MASTER_CTRLA", "TWIF_MASTER_STATUS", "", kXmegaTwi},
  };
  return table;
}

const TSerialLibrary* FindLibrary(const std::string& name) {
  for (const TSerialLibrary& l : SerialLibraries())
    if (name == l.Library) return &l;
  return nullptr;
}

// The library sources the build installs: the hand-written ones and those it
// writes from templates.
fs::path LibrarySources() { return fs::path(QB_BINARY_DIR) / "data" / "libs"; }

// Every serial and two-wire library the build installs is in the table, and
// the table names no library that does not exist.
TEST(SerialLib, TableCoversEverySerialSource) {
  std::set<std::string> sources;
  for (const auto& e : fs::directory_iterator(LibrarySources())) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() == ".qbas" &&
        (stem.rfind("__Lib_Uart", 0) == 0 || stem.rfind("__Lib_Twi", 0) == 0))
      sources.insert(stem);
  }
  std::set<std::string> listed;
  for (const TSerialLibrary& l : SerialLibraries()) listed.insert(l.Library);
  EXPECT_EQ(sources, listed);
}

std::vector<std::string> AllDevices() {
  std::vector<std::string> devices;
  for (const auto& e : fs::directory_iterator(fs::path(QB_COMPILER_DIR) / "Defs"))
    if (e.path().extension() == ".qlk") devices.push_back(e.path().stem().string());
  std::sort(devices.begin(), devices.end());
  return devices;
}

// A library is compiled once per library folder, with the addresses and bit
// numbers of the device that builds it first, and then linked for every
// device of the folder that names it. So every register and constant a
// library's code names must exist, with the same address or value, on every
// device that names the library.
TEST(SerialLib, EveryNamingDeviceSharesTheCompiledValues) {
  std::map<std::string, std::vector<TDeviceData>> naming;
  for (const std::string& device : AllDevices()) {
    TDeviceData d = ReadDevice(device);
    for (const std::string& lib : d.Libraries)
      if (FindLibrary(lib)) naming[lib].push_back(d);
  }
  for (const TSerialLibrary& l : SerialLibraries()) {
    SCOPED_TRACE(l.Library);
    const auto it = naming.find(l.Library);
    ASSERT_NE(it, naming.end()) << "no device names it";
    // The words of the routines' bodies.
    const std::string source =
        ReadText(LibrarySources() / (std::string(l.Library) + ".qbas"));
    std::set<std::string> words;
    std::string word;
    for (char c : source.substr(source.find("implements")) + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        word += c;
      } else if (!word.empty()) {
        words.insert(Upper(word));
        word.clear();
      }
    }
    const TDeviceData& first = it->second.front();
    int named = 0;
    for (const std::string& w : words) {
      const bool isRegister = first.Registers.count(w) > 0;
      const bool isConstant = first.Constants.count(w) > 0;
      if (!isRegister && !isConstant) continue;
      ++named;
      for (const TDeviceData& d : it->second) {
        if (isRegister) {
          ASSERT_EQ(d.Registers.count(w), 1u) << w << " missing on " << d.Name;
          EXPECT_EQ(d.Registers.at(w), first.Registers.at(w)) << w << " on " << d.Name << " and " << first.Name;
        } else {
          ASSERT_EQ(d.Constants.count(w), 1u) << w << " missing on " << d.Name;
          EXPECT_EQ(d.Constants.at(w), first.Constants.at(w)) << w << " on " << d.Name << " and " << first.Name;
        }
      }
    }
    EXPECT_GE(named, 2);
  }
}

// The serial libraries a device names, in table order.
std::vector<const TSerialLibrary*> DeviceSerialLibraries(const TDeviceData& d) {
  std::vector<const TSerialLibrary*> out;
  for (const std::string& name : d.Libraries)
    if (const TSerialLibrary* l = FindLibrary(name)) out.push_back(l);
  return out;
}

bool IsXmega(const TDeviceData& d) { return d.Name.rfind("ATxmega", 0) == 0; }

// Whether the compiler registers the "_Advanced" form: a classic device with
// a frame-control register, or an XMEGA serial unit.
bool HasAdvanced(const TDeviceData& d, const TSerialLibrary& l) {
  if (l.Kind == kXmegaUsart) return true;
  if (l.Kind != kUsart && l.Kind != kUrsel) return false;
  for (const char* r : {"UCSRC", "UCSR0C", "UCSR1C", "UCSR2C", "UCSR3C"})
    if (d.Has(r)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// A compiler folder of the test's own for one device: the built qbavr (a
// hard link), the device's definition unit and a description that names only
// the serial and two-wire libraries, whose sources are copied in fresh. The
// libraries are therefore compiled for exactly this device.

struct TPrivateCompiler {
  fs::path Folder;
  std::string Error;
};

TPrivateCompiler MakePrivateCompiler(const std::string& device) {
  TPrivateCompiler p;
  p.Folder = ProgramScratch() / ("cc-" + device);
  std::error_code ec;
  fs::remove_all(p.Folder, ec);
  fs::create_directories(p.Folder / "Defs");
  fs::create_directories(p.Folder / "Uses" / "LTE64KW");
  fs::create_directories(p.Folder / "Uses" / "GT64KW");
  const fs::path installed = QB_COMPILER_DIR;
  fs::create_hard_link(installed / "qbavr", p.Folder / "qbavr", ec);
  if (ec) fs::copy_file(installed / "qbavr", p.Folder / "qbavr", ec);
  if (ec) {
    p.Error = "cannot place qbavr: " + ec.message();
    return p;
  }
  fs::copy_file(installed / "Defs" / (device + ".qbas"), p.Folder / "Defs" / (device + ".qbas"), ec);
  // The description without its system libraries and with only the serial
  // and two-wire libraries (one element per line).
  std::istringstream qlk(ReadText(installed / "Defs" / (device + ".qlk")));
  std::string kept;
  for (std::string line; std::getline(qlk, line);) {
    size_t f = 0;
    const std::string file = Between(line, "<FILE>", "</FILE>", f);
    if (line.find("<LIBRARY>") != std::string::npos &&
        (line.find("<TYPE>LIBRARY</TYPE>") == std::string::npos || !FindLibrary(file)))
      continue;
    kept += line + "\n";
  }
  std::ofstream(p.Folder / "Defs" / (device + ".qlk"), std::ios::binary) << kept;
  for (const TSerialLibrary& l : SerialLibraries())
    for (const char* folder : {"LTE64KW", "GT64KW"})
      fs::copy_file(LibrarySources() / (std::string(l.Library) + ".qbas"),
                    p.Folder / "Uses" / folder / (std::string(l.Library) + ".qbas"), ec);
  return p;
}

// The serial and two-wire libraries a device names, as library files for
// the command line: a program links the libraries it is given.
std::vector<std::string> LibraryFileArguments(const std::string& device) {
  std::vector<std::string> files;
  for (const std::string& lib : ReadDevice(device).Libraries)
    if (FindLibrary(lib)) files.push_back(lib + ".qcl");
  return files;
}

TBuiltProgram BuildWith(const fs::path& compiler, const std::string& source, const std::string& device,
                        const std::string& mhz) {
  TBuiltProgram b;
  b.Device = device;
  b.Folder = ProgramFolder("serial", device);
  WriteUnit(b.Folder, "serial.qbas", source);
  b.HexFile = b.Folder + "serial.hex";
  std::error_code ec;
  fs::remove(b.HexFile, ec);
  std::string cmd = ShellQuote((compiler / "qbavr").string()) + " -P" + device + " -FO" + mhz;
  for (const std::string& file : LibraryFileArguments(device)) cmd += " " + file;
  cmd += " -N " + ShellQuote(b.Folder + "serial.qbpav") + " -SP" + ShellQuote(b.Folder) + " serial.qbas";
  b.Ok = RunShell(cmd, b.Output) == 0 && fs::exists(b.HexFile);
  return b;
}

// ---------------------------------------------------------------------------
// One program per device that starts every serial and two-wire unit it has.
//
// The registers are first set to values the start-up must replace (a 9-bit
// frame in control register B, a 5-bit frame in C, everything off). Between
// the checkpoints:
//   1. every one-argument initialiser, called inside a function that keeps a
//      value across the calls (the caller relies on the routines' register
//      sets);
//   2. every "_Advanced" form with even parity and two stop bits;
//   3. again with odd parity and one stop bit;
//   4. again with values outside the defined ones (no parity, one stop bit).

struct TPlan {
  TDeviceData Device;
  std::vector<const TSerialLibrary*> Libraries;
  std::string Mhz;
  uint32_t Seed = 0, Kept = 0;  // globals of the program
};

std::string BuildSource(const TPlan& p) {
  const TDeviceData& d = p.Device;
  std::ostringstream s;
  s << "program serial\n"
    << "dim seed as byte absolute " << Hex(p.Seed) << "\n"
    << "dim kept as byte absolute " << Hex(p.Kept) << "\n\n"
    << "sub function StartAll(dim a as byte) as byte\n"
    << "  dim t as byte\n"
    << "  t = a xor 0x5A\n";
  for (const TSerialLibrary* l : p.Libraries) {
    const bool twi = l->Kind == kTwi || l->Kind == kXmegaTwi;
    s << "  " << l->Init << "_Init(" << (twi ? (IsXmega(d) ? "10000" : "100000") : "9600") << ")\n";
  }
  s << "  result = t + a\n"
    << "end sub\n\n"
    << "main:\n";
  for (const TSerialLibrary* l : p.Libraries) {
    switch (l->Kind) {
      case kUsart:
        s << "  " << l->Control << " = " << d.Bit(std::string("UCSZ") + l->Suffix + "2") << "\n"
          << "  " << l->Frame << " = 0\n";
        break;
      case kUrsel:
        s << "  " << l->Control << " = " << d.Bit(std::string("UCSZ") + l->Suffix + "2") << "\n"
          << "  " << l->Frame << " = " << d.Bit(std::string("URSEL") + l->Suffix) << "\n";
        break;
      case kEnableOnly:
      case kTwi:
        s << "  " << l->Control << " = 0\n";
        break;
      case kXmegaUsart:
      case kXmegaTwi:
        s << "  " << l->Control << " = 0\n"
          << "  " << l->Frame << " = 0\n";
        break;
    }
  }
  auto checkpoint = [&s] { s << "  asm\n    RJMP $\n  end asm\n"; };
  checkpoint();
  s << "  kept = StartAll(seed)\n";
  checkpoint();
  for (const char* args : {"1, 2", "2, 1", "9, 0"}) {
    for (const TSerialLibrary* l : p.Libraries)
      if (HasAdvanced(d, *l)) s << "  " << l->Init << "_Init_Advanced(9600, " << args << ")\n";
    checkpoint();
  }
  s << "end.\n";
  return s.str();
}

// What the registers must hold after step `step` (1 to 4).
void CheckRegisters(TProgramSession& run, const TPlan& p, int step) {
  const TDeviceData& d = p.Device;
  for (const TSerialLibrary* l : p.Libraries) {
    SCOPED_TRACE(std::string(l->Library) + " step " + std::to_string(step));
    const bool advanced = step > 1;
    if (advanced && !HasAdvanced(d, *l)) continue;
    const int parity = step == 2 ? 2 : step == 3 ? 3 : 0;  // UPM / PMODE field
    const bool twoStop = step == 2;
    const uint32_t control = run.Read(d.Reg(l->Control));
    switch (l->Kind) {
      case kUsart:
      case kUrsel: {
        const std::string n = l->Suffix;
        EXPECT_EQ(control, d.Bit("RXEN" + n) | d.Bit("TXEN" + n));
        uint32_t frame = d.Bit("UCSZ" + n + "1") | d.Bit("UCSZ" + n + "0");
        if (l->Kind == kUrsel) frame |= d.Bit("URSEL" + n);
        if (parity & 2) frame |= d.Bit("UPM" + n + "1");
        if (parity & 1) frame |= d.Bit("UPM" + n + "0");
        if (twoStop) frame |= d.Bit("USBS" + n);
        EXPECT_EQ(run.Read(d.Reg(l->Frame)), frame);
        break;
      }
      case kEnableOnly:
        EXPECT_EQ(control, d.Bit("RXEN") | d.Bit("TXEN"));
        break;
      case kTwi:
        EXPECT_EQ(control, d.Bit("TWEN"));
        break;
      case kXmegaUsart: {
        // 9600 Bd from 1 MHz needs the doubled clock (12 + 1 = 13 eighths of
        // the period: 0.16 % off, against -7 % without it); the compiler
        // sets CLK2X before the call and the start-up keeps it.
        EXPECT_EQ(control, d.Const("USART_RXEN_bm") | d.Const("USART_TXEN_bm") | d.Bit("CLK2X"));
        uint32_t frame = d.Bit("USART_CHSIZE1_bp") | d.Bit("USART_CHSIZE0_bp");
        if (parity & 2) frame |= d.Bit("USART_PMODE1_bp");
        if (parity & 1) frame |= d.Bit("USART_PMODE0_bp");
        if (twoStop) frame |= d.Const("USART_SBMODE_bm");
        EXPECT_EQ(run.Read(d.Reg(l->Frame)), frame);
        const std::string unit = std::string(l->Control).substr(0, std::string(l->Control).find('_'));
        EXPECT_EQ(run.Read(d.Reg(unit + "_BAUDCTRLA")), 12u);
        EXPECT_EQ(run.Read(d.Reg(unit + "_BAUDCTRLB")), 0u);
        break;
      }
      case kXmegaTwi:
        EXPECT_EQ(control, d.Const("TWI_MASTER_ENABLE_bm"));
        EXPECT_EQ(run.Read(d.Reg(l->Frame)) & d.Const("TWI_MASTER_BUSSTATE_gm"),
                  d.Bit("TWI_MASTER_BUSSTATE0_bp"));
        break;
    }
  }
}

void RunPlan(const std::string& device) {
  TPlan p;
  p.Device = ReadDevice(device);
  p.Libraries = DeviceSerialLibraries(p.Device);
  ASSERT_FALSE(p.Libraries.empty()) << device << " names no serial or two-wire library";
  p.Mhz = IsXmega(p.Device) ? "1" : "8";
  p.Seed = p.Device.RamStart + 0x20;
  p.Kept = p.Seed + 1;
  const TPrivateCompiler cc = MakePrivateCompiler(device);
  ASSERT_TRUE(cc.Error.empty()) << cc.Error;
  const std::string source = BuildSource(p);
  const TBuiltProgram b = BuildWith(cc.Folder, source, device, p.Mhz);
  ASSERT_TRUE(b.Ok) << b.Output << "\n" << source;
  for (bool simavr : {false, true}) {
    if (simavr && !SimavrKnows(device)) continue;
    SCOPED_TRACE(simavr ? "simavr" : "ours");
    TProgramSession run(b.HexFile, device, simavr);
    ASSERT_TRUE(run.Ok()) << run.Error();
    ASSERT_GE(run.RunToCheckpoint(), 0) << run.Error();
    const uint8_t seed = 0xC3;
    run.Write(p.Seed, seed);
    for (int step = 1; step <= 4; ++step) {
      run.Resume();
      ASSERT_GE(run.RunToCheckpoint(), 0) << run.Error() << " before step " << step;
      if (step == 1) {
        EXPECT_EQ(run.Read(p.Kept), static_cast<uint8_t>((seed ^ 0x5A) + seed));
      }
      CheckRegisters(run, p, step);
    }
  }
}

// One device for each library (and each register layout): every library is
// compiled for it in a compiler folder of its own and run.
const char* const kLayoutDevices[] = {
    "ATmega328P", "ATmega2560", "ATmega32U4", "ATmega128", "ATtiny841", "ATtiny1634", "ATmega169", "ATtiny2313",
    "ATmega8",    "ATmega32",   "ATmega103",  "ATmega163", "ATmega162", "ATmega161", "ATxmega128A1",
    "ATxmega32E5"};

// Every library of the table is named by one of those devices, so every
// library the build writes is compiled and run.
TEST(SerialLib, LayoutDevicesNameEveryLibrary) {
  std::set<std::string> named;
  for (const char* device : kLayoutDevices)
    for (const TSerialLibrary* l : DeviceSerialLibraries(ReadDevice(device))) named.insert(l->Library);
  for (const TSerialLibrary& l : SerialLibraries()) EXPECT_EQ(named.count(l.Library), 1u) << l.Library;
}

class SerialLibDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(SerialLibDevice, StartsEveryUnit) { RunPlan(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Layouts, SerialLibDevice, ::testing::ValuesIn(kLayoutDevices),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Every library on every device that names it: set QB_ALL_DEVICES=1.
TEST(SerialLib, EveryListingDevice) {
  if (!std::getenv("QB_ALL_DEVICES")) GTEST_SKIP() << "set QB_ALL_DEVICES=1 to build every device";
  int built = 0;
  for (const std::string& device : AllDevices()) {
    if (DeviceSerialLibraries(ReadDevice(device)).empty()) continue;
    SCOPED_TRACE(device);
    RunPlan(device);
    ++built;
  }
  EXPECT_GT(built, 100);
}

// ---------------------------------------------------------------------------
// Every generated device compiles and links every serial initialiser it gets.
// Which ones it gets follows from its registers alone, by the first of these
// rules that matches (the classic units), plus one per XMEGA unit:
//   a UBRR3L: UART1..UART4      b UBRR2L and UBRR2H: UART1..UART3
//   c UBRR0L and UBRR1L: UART1, UART2   d UBRR0 and UBRR1: UART1, UART2
//   then, when UBRR1L is absent or UBRR0L is there: e UBRR0L, f UBRRL or
//   g UBRR: UART1; else h: UART1.
// The "_Advanced" form comes with each classic name on a device with a frame
// register (UCSRC, UCSR0C .. UCSR3C), and with each XMEGA name.

struct TInitialisers {
  std::vector<std::string> Classic;  // "UART1" ...
  bool Advanced = false;
  std::vector<std::string> Xmega;  // "UARTC0" ...
};

TInitialisers InitialisersOf(const TDeviceData& d) {
  TInitialisers init;
  int units = 0;
  if (d.Has("UBRR3L")) units = 4;
  else if (d.Has("UBRR2L") && d.Has("UBRR2H")) units = 3;
  else if (d.Has("UBRR0L") && d.Has("UBRR1L")) units = 2;
  else if (d.Has("UBRR0") && d.Has("UBRR1")) units = 2;
  else if (!d.Has("UBRR1L") || d.Has("UBRR0L")) units = d.Has("UBRR0L") || d.Has("UBRRL") || d.Has("UBRR") ? 1 : 0;
  else units = 1;
  for (int unit = 1; unit <= units; ++unit) init.Classic.push_back("UART" + std::to_string(unit));
  for (const char* r : {"UCSRC", "UCSR0C", "UCSR1C", "UCSR2C", "UCSR3C"}) init.Advanced = init.Advanced || d.Has(r);
  for (const char* unit : {"C0", "C1", "D0", "D1", "E0", "E1", "F0", "F1"})
    if (d.Has(std::string("USART") + unit + "_BAUDCTRLA")) init.Xmega.push_back(std::string("UART") + unit);
  return init;
}

class SerialInitialisers : public ::testing::TestWithParam<std::string> {};

TEST_P(SerialInitialisers, CompileAndLinkOnTheDevice) {
  const std::string& device = GetParam();
  const TDeviceData d = ReadDevice(device);
  const TInitialisers init = InitialisersOf(d);
  if (init.Classic.empty() && init.Xmega.empty()) GTEST_SKIP() << device << " has no serial unit";
  std::string source = "program uarts\nmain:\n";
  for (const std::string& name : init.Classic) {
    source += "  " + name + "_Init(9600)\n";
    if (init.Advanced) source += "  " + name + "_Init_Advanced(9600, 1, 2)\n";
  }
  for (const std::string& name : init.Xmega)
    source += "  " + name + "_Init(9600)\n  " + name + "_Init_Advanced(9600, 1, 2)\n";
  source += "end.\n";
  const TBuiltProgram b = BuildProgram(source, device, LibraryFileArguments(device), "uarts", "8");
  EXPECT_TRUE(b.Ok) << source << b.Output;
}

INSTANTIATE_TEST_SUITE_P(Devices, SerialInitialisers, ::testing::ValuesIn(AllDevices()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---------------------------------------------------------------------------
// The compiler's part and the library's part together, through the installed
// compiler folder (the libraries as every program gets them), with values
// worked out by hand from the data sheets' rules.

struct TExpectByte {
  uint32_t Address;
  uint8_t Value;
  uint8_t Mask;
  const char* What;
};

void RunAndExpect(const std::string& source, const std::string& device, const std::string& mhz,
                  const std::vector<TExpectByte>& expected, bool simavrToo) {
  const TBuiltProgram b = BuildProgram(source, device, LibraryFileArguments(device), "start", mhz);
  ASSERT_TRUE(b.Ok) << b.Output;
  for (bool simavr : {false, true}) {
    if (simavr && (!simavrToo || !SimavrKnows(device))) continue;
    SCOPED_TRACE(simavr ? "simavr" : "ours");
    const TProgramRun r = simavr ? RunInSimavr(b.HexFile, device) : RunInOurSimulator(b.HexFile, device);
    ASSERT_TRUE(r.Finished) << r.Error;
    for (const TExpectByte& e : expected)
      EXPECT_EQ(r.Byte(e.Address) & e.Mask, e.Value) << e.What;
  }
}

// 9600 Bd from 8 MHz: 8000000 / (16 x 9600) - 1 = 51.08, so UBRR0 = 51 at
// normal speed (the doubled clock gives 103 with the same 0.16 % error, so
// it is not taken); the library enables RXEN0 (bit 4) and TXEN0 (bit 3) and
// writes 8N1 (UCSZ01:UCSZ00 = 11, bits 2 and 1) into UCSR0C, which the
// program first spoilt. 100 kHz two-wire from 8 MHz: TWBR = (80 - 16) / 2 =
// 32 with prescaler 1; the library sets TWEN (bit 2) in TWCR.
TEST(SerialLib, Atmega328pUartAndTwi) {
  const std::string source =
      "program start\n"
      "main:\n"
      "  UCSR0C = 0x30\n"
      "  UCSR0B = 0x04\n"
      "  UART1_Init(9600)\n"
      "  TWI_Init(100000)\n"
      "end.\n";
  RunAndExpect(source, "ATmega328P", "8",
               {{0xC4, 51, 0xFF, "UBRR0L"},
                {0xC5, 0, 0x0F, "UBRR0H"},
                {0xC0, 0, 0x02, "U2X0 in UCSR0A"},
                {0xC1, 0x18, 0xFF, "UCSR0B"},
                {0xC2, 0x06, 0xFF, "UCSR0C"},
                {0xB8, 32, 0xFF, "TWBR"},
                {0xB9, 0, 0x03, "TWPS1:TWPS0 in TWSR"},
                {0xBC, 0x04, 0x04, "TWEN in TWCR"}},
               true);
}

// The older layout: UCSRC shares I/O address 0x20 (data 0x40) with UBRRH and
// is written with URSEL (bit 7) set; UBRRL = 51, UCSRB = 0x18 at I/O 0x0A.
// The "_Advanced" form with odd parity (UPM1:UPM0 = 11) and two stop bits
// (USBS, bit 3) gives 0x80 | 0x30 | 0x08 | 0x06.
TEST(SerialLib, Atmega8OlderLayout) {
  RunAndExpect("program start\nmain:\n  UCSRB = 0x04\n  UART1_Init(9600)\nend.\n", "ATmega8", "8",
               {{0x29, 51, 0xFF, "UBRRL"}, {0x2B, 0, 0x02, "U2X in UCSRA"}, {0x2A, 0x18, 0xFF, "UCSRB"},
                {0x40, 0x86, 0xFF, "UCSRC through URSEL"}},
               true);
  RunAndExpect("program start\nmain:\n  UART1_Init_Advanced(9600, 2, 2)\nend.\n", "ATmega8", "8",
               {{0x29, 51, 0xFF, "UBRRL"}, {0x2A, 0x18, 0xFF, "UCSRB"}, {0x40, 0xBE, 0xFF, "UCSRC"}}, true);
}

// An XMEGA serial unit: USARTC0 at 0x08A0. 9600 Bd from 2 MHz: BSEL =
// 2000000 / (16 x 9600) - 1 = 12.02 -> 12 (0.16 %), normal speed; the library
// writes CTRLC = 0x03 (asynchronous, 8 data bits, no parity, one stop bit)
// and sets RXEN (bit 4) and TXEN (bit 3) in CTRLB.
TEST(SerialLib, XmegaUsartC0) {
  RunAndExpect("program start\nmain:\n  USARTC0_CTRLC = 0x30\n  UARTC0_Init(9600)\n  TWIC_Init(100000)\nend.\n",
               "ATxmega128A1", "2",
               {{0x8A6, 12, 0xFF, "BAUDCTRLA"},
                {0x8A7, 0, 0xFF, "BAUDCTRLB"},
                {0x8A4, 0x18, 0xFF, "CTRLB"},
                {0x8A5, 0x03, 0xFF, "CTRLC"},
                // 2 MHz / (2 x 100 kHz) - 5 = 5; master enabled, bus idle.
                {0x485, 5, 0xFF, "TWIC_MASTER_BAUD"},
                {0x481, 0x08, 0xFF, "TWIC_MASTER_CTRLA"},
                {0x484, 0x01, 0x03, "TWIC_MASTER_STATUS bus state"}},
               true);
}

}  // namespace
}  // namespace test_serial_lib
}  // namespace qb::test
