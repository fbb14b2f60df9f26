/*
 * Turns a command line into one simulator run and a printed report. RunSimulatorCommand parses the
 * options into a TRunOptions, takes the device from -p or from the debug file, creates the
 * simulator core and loads the program. It then collects the stop points as program word
 * addresses, runs the core and translates the stop reason into text and an exit code. Finally the
 * registers, dumps and, for a debug file, the named variables are read back from the core. The
 * core counts its program counter in words while the options and the report use byte addresses,
 * hence the recurring factors of two.
 */
#include "compiler/sim/sim_runner.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {
namespace {

struct TRunOptions {
  std::string HexFile;
  std::string Device;
  std::string DefsFolder;
  bool DefsGiven = false;
  int64_t Budget = 100'000'000;
  std::optional<int64_t> StopAddress;  // program byte address
  bool StopOnBreak = true;
  bool StopOnSleep = true;
  std::vector<std::pair<int64_t, int64_t>> Dumps;  // first, last data address
  std::string LineFile;  // -line file:line (debug files)
  int64_t Line = 0;
  std::string Routine;   // -routine name (debug files)
  bool Debug = false;    // the program is a debug file
};

// Accepts digits only, with no sign or blanks, so a parsed number is never negative; the range
// checks of the callers rely on that. The value is written only on success. For "0x1F" the loop
// builds 1, then 1 * 16 + 15 = 31.
bool ParseNumber(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  size_t i = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (text[0] == '$') {
    base = 16;
    i = 1;
  }
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // The checked built-ins reject a number too large for int64_t instead of letting it wrap.
    if (__builtin_mul_overflow(v, base, &v) || __builtin_add_overflow(v, digit, &v)) return false;
  }
  value = v;
  return true;
}

// "from:to", "from+length" or a single address.
bool ParseRange(const std::string& text, int64_t& first, int64_t& last) {
  const size_t colon = text.find(':');
  const size_t plus = text.find('+');
  // A colon is tried before a plus. The last address is inclusive in both forms: "0x100:0x10F" and
  // "0x100+16" name the same 16 bytes.
  if (colon != std::string::npos) {
    return ParseNumber(text.substr(0, colon), first) && ParseNumber(text.substr(colon + 1), last) &&
           last >= first;
  }
  if (plus != std::string::npos) {
    int64_t length = 0;
    if (!ParseNumber(text.substr(0, plus), first) || !ParseNumber(text.substr(plus + 1), length) ||
        length < 1 || __builtin_add_overflow(first, length - 1, &last))
      return false;
    return true;
  }
  if (!ParseNumber(text, first)) return false;
  last = first;
  return true;
}

std::string HexLiteral(int64_t v, int digits) {
  char buf[32];
  // The digits argument is a minimum width, padded with zeros: 0x60 with 4 digits gives 0x0060,
  // and a longer value is printed in full.
  std::snprintf(buf, sizeof buf, "0x%0*" PRIX64, digits, static_cast<uint64_t>(v));
  return buf;
}

// The option parser: an error text, or empty.
std::string ParseOptions(const std::vector<std::string>& args, TRunOptions& o, bool& help) {
  help = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument as the option's value and advances i past it, so the loop does
    // not see it again. A value that begins with a dash is taken as well.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help" || a == "-?") {
      help = true;
    } else if (a == "-p") {
      if (!value(o.Device)) return "Option -p needs a device name";
    } else if (a.size() > 2 && a.compare(0, 2, "-p") == 0 && a != "-p") {
      // The attached form: -pATmega8 selects ATmega8. Every other longer word beginning with -p
      // also ends here, so a new option with that prefix must be tested earlier.
      o.Device = a.substr(2);
    } else if (a == "-defs") {
      if (!value(o.DefsFolder)) return "Option -defs needs a folder";
      o.DefsGiven = true;
    } else if (a == "-n") {
      if (!value(v) || !ParseNumber(v, o.Budget) || o.Budget < 1)
        return "Option -n needs a positive instruction count";
    } else if (a == "-stop") {
      int64_t s = 0;
      if (!value(v) || !ParseNumber(v, s)) return "Option -stop needs a program byte address";
      // An AVR instruction starts on a 16-bit word, and the address is later halved to a word
      // address, which would silently drop an odd bit.
      if (s % 2 != 0) return "The stop address " + v + " is odd; program addresses are even byte addresses";
      o.StopAddress = s;
    } else if (a == "-dump") {
      // Checking the last address is enough: ParseRange ensures first <= last, and ParseNumber
      // yields no negative first.
      int64_t first = 0, last = 0;
      if (!value(v) || !ParseRange(v, first, last) || last >= kSimDataSize)
        return "Option -dump needs a data range within 0..0x7FFF (from:to, from+length or one address)";
      o.Dumps.emplace_back(first, last);
    } else if (a == "-line") {
      // The search runs from the right so that a colon inside the path survives: C:\a.bas:12
      // splits into C:\a.bas and 12.
      const size_t colon = value(v) ? v.rfind(':') : std::string::npos;
      if (colon == std::string::npos || colon == 0 || !ParseNumber(v.substr(colon + 1), o.Line) || o.Line < 1)
        return "Option -line needs a source line as file:line";
      o.LineFile = v.substr(0, colon);
    } else if (a == "-routine") {
      if (!value(o.Routine) || o.Routine.empty()) return "Option -routine needs a routine name";
    } else if (a == "-nobreak") {
      o.StopOnBreak = false;
    } else if (a == "-nosleep") {
      o.StopOnSleep = false;
    } else if (!a.empty() && a[0] == '-') {
      return "Unknown option " + a;
    } else if (o.HexFile.empty()) {
      o.HexFile = a;
    } else {
      return "Only one program can be run (" + o.HexFile + ", " + a + ")";
    }
  }
  // The checks below demand a program and a device, which a plain request for help does not have.
  if (help) return {};
  if (o.HexFile.empty()) return "No HEX or debug file given";
  o.Debug = o.HexFile.size() > 4 && platform::SameText(o.HexFile.substr(o.HexFile.size() - 4), ".dbg");
  if (!o.Debug && (!o.LineFile.empty() || !o.Routine.empty()))
    return "Options -line and -routine need a debug file (.dbg)";
  if (!o.LineFile.empty() && !o.Routine.empty()) return "Give either -line or -routine";
  // A debug file may go without -p because RunSimulatorCommand can read the device name from it.
  if (o.Device.empty() && !o.Debug) return "No device given (option -p)";
  return {};
}

void PrintState(std::ostream& out, TAvrCore& sim, const TRunOptions& o, int64_t steps) {
  out << "Instructions " << steps << "\n";
  out << "Cycles       " << sim.TotalCycles << "\n";
  out << "PC           " << HexLiteral(sim.ProgramCounter * 2, 6) << " (word " << HexLiteral(sim.ProgramCounter, 6) << ")\n";
  const uint8_t sreg = sim.SREG();
  std::string flags = "ITHSVNZC";
  // The string runs from bit 7 down to bit 0, so bit b sits at index 7 - b. A value of 0x82 leaves
  // bits 7 and 1 set and prints I-----Z-.
  for (int b = 0; b < 8; ++b)
    if (!(sreg & (1 << b))) flags[static_cast<size_t>(7 - b)] = '-';
  out << "SREG         " << HexLiteral(sreg, 2) << " " << flags << "\n";
  out << "SP           " << HexLiteral(sim.SP(), 4) << "\n";
  char buf[16];
  for (int row = 0; row < 4; ++row) {
    std::snprintf(buf, sizeof buf, "R%02d-R%02d     ", row * 8, row * 8 + 7);
    out << buf;
    for (int r = row * 8; r < row * 8 + 8; ++r) {
      std::snprintf(buf, sizeof buf, " %02X", sim.Register(r));
      out << buf;
    }
    out << "\n";
  }
  auto& mem = sim;
  for (auto [first, last] : o.Dumps) {
    out << "Data " << HexLiteral(first, 4) << "-" << HexLiteral(last, 4) << "\n";
    // Rows start at multiples of 16 so that columns line up. A dump of 0x65..0x72 prints the rows
    // 0x60 and 0x70, with five blank cells before the first byte.
    for (int64_t line = first - first % 16; line <= last; line += 16) {
      std::snprintf(buf, sizeof buf, "  %04X:", static_cast<unsigned>(line));
      out << buf;
      for (int64_t a = line; a < line + 16 && a <= last; ++a) {
        if (a < first) {
          out << "   ";
        } else {
          std::snprintf(buf, sizeof buf, " %02X", mem.ReadData(static_cast<int32_t>(a)));
          out << buf;
        }
      }
      out << "\n";
    }
  }
}

// The bytes of a watched variable: at its data address (globals), at the
// frame pointer Y plus its frame offset (locals and parameters on a frame),
// or in the register its scope names at the program counter. Empty when the
// variable does not exist at the program counter.
std::vector<uint8_t> WatchBytes(TAvrCore& sim, const TWatchClass& w, std::string& where) {
  const TSymbol* s = w.Symbol;
  const int64_t pc = sim.ProgramCounter;
  // A symbol of size zero still shows one byte.
  const int32_t size = std::max<int32_t>(s->Size, 1);
  std::vector<uint8_t> bytes;
  // Register scopes come first, since a variable may live in a register for part of the code and
  // elsewhere otherwise. Start and End are compared with the program counter in words, both ends
  // included.
  if (w.RegisterScopes) {
    for (const TSSAScopes& sc : *w.RegisterScopes)
      if (sc.Start <= pc && pc <= sc.End) {
        // A value of several bytes takes consecutive registers; the second condition stops at R31.
        for (int32_t i = 0; i < size && sc.Register + i < 32; ++i)
          bytes.push_back(sim.Register(static_cast<int>(sc.Register + i)));
        where = "R" + std::to_string(sc.Register);
        return bytes;
      }
  }
  if (s->StorageClass == scLocal || s->StorageClass == scParameter) {
    // A negative ValidFrom means no limit is checked. Otherwise the variable exists only from
    // ValidFrom to ValidTo, and outside them the empty result makes PrintWatches show it as not
    // available.
    if (w.ValidFrom >= 0 && (pc < w.ValidFrom || pc > w.ValidTo)) return bytes;
    // A register variable with no scope matching the program counter has no frame slot to read.
    if (s->Space == spRx) return bytes;
    // Y is the register pair R29:R28, high byte first: R29 = 0x08 and R28 = 0xF0 give 0x08F0.
    const int32_t y = sim.Register(28) | sim.Register(29) << 8;
    for (int32_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(sim.ReadData(y + w.FrameOffset + i)));
    where = "Y+" + std::to_string(w.FrameOffset);
    return bytes;
  }
  if (s->Address < 0) return bytes;
  for (int32_t i = 0; i < size; ++i) {
    const int32_t a = s->Address + i;
    // In the spRx space addresses below 32 are register numbers; everything else is read as data
    // memory.
    bytes.push_back(static_cast<uint8_t>(s->Space == spRx && a < 32 ? sim.Register(a) : sim.ReadData(a)));
  }
  where = HexLiteral(s->Address, 4);
  return bytes;
}

// Expects at least one byte; PrintWatches deals with an empty vector itself. With none, the sign
// extension below would shift by 64, which C++ leaves undefined.
std::string FormatValue(const TSymbol* s, const std::vector<uint8_t>& b) {
  uint64_t u = 0;
  // Bytes arrive lowest first, so 34 12 becomes 0x1234, or 4660. Bytes beyond the eighth do not
  // enter the number.
  for (size_t i = 0; i < b.size() && i < 8; ++i) u |= static_cast<uint64_t>(b[i]) << (8 * i);
  const size_t n = b.size();
  auto signedValue = [&] {
    // Moves the value's top bit to bit 63 and shifts back to spread the sign: two bytes 0xFFFE use
    // a shift of 48 and give -2.
    const int shift = static_cast<int>(64 - 8 * std::min<size_t>(n, 8));
    return static_cast<int64_t>(u << shift) >> shift;
  };
  switch (s->TypeCode) {
    case tcByte: case tcWord: case tcLongWord: case tcChar: case tcBoolean: case tcPointer:
      return std::to_string(u);
    case tcShort: case tcInteger: case tcLongInt:
      return std::to_string(signedValue());
    case tcFloat: case tcDouble:
      // Only four-byte values are read as a float; another size leaves the switch and prints as
      // hex bytes.
      if (n == 4) {
        float f;
        const uint32_t v = static_cast<uint32_t>(u);
        std::memcpy(&f, &v, sizeof f);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
        return buf;
      }
      break;
    case tcBit: case tcSBit:
      // Only the low three bits of BitPos pick the bit: position 3 in the byte 0x08 gives 1.
      return std::to_string((u >> (s->BitPos & 7)) & 1);
    default:
      break;
  }
  // Fallback for the remaining types: the raw bytes in hex, in memory order.
  std::string text;
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X", v);
    if (!text.empty()) text += ' ';
    text += buf;
  }
  return text;
}

// Globals, then the locals and parameters of the routine at the program
// counter, each by its source name.
void PrintWatches(std::ostream& out, TAvrCore& sim) {
  const TSymbol* routine = sim.FindRoutineAt(static_cast<int32_t>(sim.ProgramCounter * 2));
  std::vector<std::string> globals, locals;
  for (int32_t i = 0; i < sim.GlobalWatches->Count(); ++i) {
    const TWatchClass* w = sim.GlobalWatches->Objects(i);
    const TSymbol* s = w->Symbol;
    const bool local = s->StorageClass == scLocal || s->StorageClass == scParameter;
    // Locals of other routines are skipped, because the frame pointer belongs to the routine being
    // executed and would give meaningless bytes for them.
    if (local && (!routine || s->Owner != routine)) continue;
    std::string where;
    const std::vector<uint8_t> bytes = WatchBytes(sim, *w, where);
    std::string line = "  " + s->Name + " = " + (bytes.empty() ? std::string("(not available)") : FormatValue(s, bytes));
    if (!where.empty()) line += "  [" + where + "]";
    (local ? locals : globals).push_back(line + "\n");
  }
  out << "Globals\n";
  for (const std::string& l : globals) out << l;
  if (routine) {
    out << "Locals of " << routine->Name << "\n";
    for (const std::string& l : locals) out << l;
  }
}

}  // namespace

// The device list is taken from the built-in table, but the default budget and the exit codes are
// plain text here and must be kept in step with TRunOptions and the sr constants.
std::string SimulatorUsage() {
  return "Usage: qbsim -p <device> [options] <program.hex>\n"
         "       qbsim [-p <device>] [-line <file>:<line> | -routine <name>] [options] <program.dbg>\n"
         "Runs an Intel HEX program in the AVR simulator from address 0, with SP at the end\n"
         "of RAM, until it executes BREAK or SLEEP, reaches the stop address or uses up the\n"
         "instruction budget; then prints the instruction and cycle counts, PC, SREG, SP,\n"
         "R0-R31 and the chosen data-memory ranges.\n"
         "A debug file (.dbg) is run from reset through its start-up code; the run can end\n"
         "at a source line or at the entry of a routine, and the globals and the locals of\n"
         "the routine at the program counter are printed by name. The device is the one the\n"
         "debug file names unless -p is given.\n"
         "\n"
         "Options:\n"
         "  -p <device>       the device, e.g. ATmega328P (looked up as Defs/<device>.qlk in\n"
         "                    the compiler folder, else in the built-in list)\n"
         "  -defs <folder>    look for <device>.qlk in this folder\n"
         "  -n <count>        instruction budget (default 100000000)\n"
         "  -stop <address>   stop before the instruction at this program byte address\n"
         "  -line <file>:<n>  (debug file) stop when the program reaches line n of the file\n"
         "  -routine <name>   (debug file) stop at the entry of the routine\n"
         "  -dump <range>     print data memory: from:to, from+length or one address;\n"
         "                    may be given more than once\n"
         "  -nobreak          run on over BREAK\n"
         "  -nosleep          run on over SLEEP\n"
         "  -h                this text\n"
         "Numbers are decimal, or hexadecimal with 0x or $.\n"
         "\n"
         "Exit codes: 0 stopped at BREAK, SLEEP, the stop address, line or routine; 1 bad\n"
         "command line, device or file; 2 an instruction failed (Simulator Error); 3 budget\n"
         "used up.\n"
         "Built-in devices: " +
         BuiltinSimDeviceNames() + "\n";
}

int RunSimulatorCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        const std::string& compilerFolder) {
  TRunOptions o;
  bool help = false;
  const std::string optErr = ParseOptions(args, o, help);
  // Help is tested before the error, so -h followed by a bad option still prints the usage and
  // returns srStopped. A bad option ahead of -h ends the parsing first and is reported.
  if (help) {
    out << SimulatorUsage();
    return srStopped;
  }
  if (!optErr.empty()) {
    err << "qbsim: " << optErr << "\n\n" << SimulatorUsage();
    return srUsageError;
  }
  // An explicit -defs replaces the default folder. With neither, DefsFolder stays empty and
  // FindSimDevice uses the built-in table alone.
  if (!o.DefsGiven && !compilerFolder.empty()) o.DefsFolder = compilerFolder + "/Defs";

  std::string e;
  if (o.Device.empty()) {
    // A debug file names its device.
    TSymbolPool pool;
    TQclReader reader(&pool);
    const int32_t damaged = reader.ReadGeneralInfo(o.HexFile);
    if (reader.Image->ReadError.Failure != platform::TReadFailure::None) {
      err << "qbsim: " << platform::ReadErrorText(reader.Image->ReadError) << "\n";
      return srUsageError;
    }
    if (damaged != 0 || reader.DeviceName.empty()) {
      err << "qbsim: Cannot read the device name from the debug file \"" << o.HexFile
          << "\"; give the device with -p\n";
      return srUsageError;
    }
    o.Device = reader.DeviceName;
  }
  TSimDevice device;
  e = FindSimDevice(o.Device, o.DefsFolder, device);
  if (!e.empty()) {
    err << "qbsim: " << e << "\n";
    return srUsageError;
  }
  std::unique_ptr<TAvrCore> core = CreateSimulator(device);
  TAvrCore& sim = *core;
  e = o.Debug ? sim.LoadDebugFile(o.HexFile) : sim.LoadHexFile(o.HexFile);
  if (!e.empty()) {
    err << "qbsim: " << e << "\n";
    return srUsageError;
  }
  std::string failure;
  // Must be set before Reset, which runs start-up code that can already fail; the captured text is
  // what the report prints as the stop reason.
  sim.SetErrorHandler([&failure](int32_t, const std::string& text) { failure = text; });

  TExecuteLimits limits;
  limits.Budget = o.Budget;
  limits.StopOnBreak = o.StopOnBreak;
  limits.StopOnSleep = o.StopOnSleep;
  if (o.StopAddress) limits.StopWords.push_back(*o.StopAddress / 2);
  std::string target;
  if (o.Debug) {
    // The start-up code runs up to the program's entry.
    sim.Reset();
    if (!failure.empty()) {
      out << "Device       " << device.Name << "\n";
      out << "Stopped      " << failure << " at " << HexLiteral(sim.ProgramCounter * 2, 6) << "\n";
      PrintState(out, sim, o, 0);
      return srSimulatorError;
    }
    if (!o.LineFile.empty()) {
      const int32_t file = sim.FileIndexOf(o.LineFile);
      // The table is stepped in twos and a / 2 is stored as the word address. Each word of the
      // line becomes a stop point, so the run ends at whichever is reached first.
      for (size_t a = 0; file >= 0 && a < sim.CodeTable.size(); a += 2) {
        const TDebugCodeStruct* r = sim.CodeTable[a];
        if (r && static_cast<uint16_t>(r->FileIndex) == file && static_cast<uint16_t>(r->Line) == o.Line)
          limits.StopWords.push_back(static_cast<int64_t>(a / 2));
      }
      if (limits.StopWords.empty()) {
        err << "qbsim: No code for line " << o.Line << " of \"" << o.LineFile << "\"\n";
        return srUsageError;
      }
      target = "line " + std::to_string(o.Line) + " of " + o.LineFile;
    } else if (!o.Routine.empty()) {
      const TSymbol* routine = nullptr;
      // The loop does not stop at a match, so the last routine that fits by source or assembler
      // name is taken.
      for (const TSymbol* r : sim.Routines)
        if (platform::SameText(r->Name, o.Routine) || platform::SameText(r->AsmName, o.Routine)) routine = r;
      if (!routine || routine->Address < 0) {
        err << "qbsim: No routine \"" << o.Routine << "\" in the debug file\n";
        return srUsageError;
      }
      limits.StopWords.push_back(routine->Address);
      target = "routine " + routine->Name;
    }
  } else {
    // The chip starts with SP at the end of RAM.
    sim.WriteData(static_cast<int32_t>(sim.Layout().Spl), static_cast<int32_t>(device.RamEnd & 0xFF));
    // The stack pointer is written as two bytes: a RamEnd of 0x8FF puts 0xFF in the low one and
    // 0x08 in the high one.
    sim.WriteData(static_cast<int32_t>(sim.Layout().Sph), static_cast<int32_t>((device.RamEnd >> 8) & 0xFF));
  }
  // A run to a line or routine leaves the place where it starts.
  int64_t first = 0;
  if (!target.empty()) {
    for (int64_t w : limits.StopWords)
      if (w == sim.ProgramCounter) first = 1;
    // Here first records the outcome of the extra step: 1 is added to the instruction count after
    // Execute, 0 means no step was needed, and -1 means the step failed, so Execute is skipped and
    // the run is reported as an error.
    if (first && sim.Step() != 0) first = -1;
  }
  TExecuteResult run;
  if (first >= 0) {
    run = sim.Execute(limits);
    run.Instructions += first;
  } else {
    run.Reason = esError;
  }
  // The instruction that failed is counted as well.
  const int64_t steps = run.Instructions + (run.Reason == esError ? 1 : 0);
  int code = srStopped;
  std::string reason;
  switch (run.Reason) {
    case esBudget:
      code = srBudgetExhausted;
      reason = "instruction budget used up";
      break;
    case esBreak:
    case esSleep:
      // The program counter already stands behind the one-word BREAK or SLEEP, so two bytes are
      // taken off: word 0x41 reports 0x000080.
      reason = std::string(run.Reason == esBreak ? "BREAK" : "SLEEP") + " at " + HexLiteral(sim.ProgramCounter * 2 - 2, 6);
      break;
    case esAddress:
      // With an empty target the only stop point comes from -stop, so StopAddress holds a value
      // here.
      reason = target.empty() ? "stop address " + HexLiteral(*o.StopAddress, 6) + " reached" : target + " reached";
      break;
    case esError:
      code = srSimulatorError;
      reason = failure + " at " + HexLiteral(sim.ProgramCounter * 2, 6);
      break;
  }
  out << "Device       " << device.Name << "\n";
  out << "Stopped      " << reason << "\n";
  if (o.Debug && !sim.CurrentFileName().empty())
    out << "Source       " << sim.CurrentFileName() << " line " << sim.CurrentLine << "\n";
  PrintState(out, sim, o, steps);
  if (o.Debug) PrintWatches(out, sim);
  return code;
}

}  // namespace qb
