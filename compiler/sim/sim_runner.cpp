#include "compiler/sim/sim_runner.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"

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
};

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
    if (__builtin_mul_overflow(v, base, &v) || __builtin_add_overflow(v, digit, &v)) return false;
  }
  value = v;
  return true;
}

// "from:to", "from+length" or a single address.
bool ParseRange(const std::string& text, int64_t& first, int64_t& last) {
  const size_t colon = text.find(':');
  const size_t plus = text.find('+');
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

std::string Hex(int64_t v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%0*" PRIX64, digits, static_cast<uint64_t>(v));
  return buf;
}

// The option parser: an error text, or empty.
std::string ParseOptions(const std::vector<std::string>& args, TRunOptions& o, bool& help) {
  help = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
      if (s % 2 != 0) return "The stop address " + v + " is odd; program addresses are even byte addresses";
      o.StopAddress = s;
    } else if (a == "-dump") {
      int64_t first = 0, last = 0;
      if (!value(v) || !ParseRange(v, first, last) || last >= kSimDataSize)
        return "Option -dump needs a data range within 0..0x7FFF (from:to, from+length or one address)";
      o.Dumps.emplace_back(first, last);
    } else if (a == "-nobreak") {
      o.StopOnBreak = false;
    } else if (a == "-nosleep") {
      o.StopOnSleep = false;
    } else if (!a.empty() && a[0] == '-') {
      return "Unknown option " + a;
    } else if (o.HexFile.empty()) {
      o.HexFile = a;
    } else {
      return "Only one HEX file can be run (" + o.HexFile + ", " + a + ")";
    }
  }
  if (help) return {};
  if (o.HexFile.empty()) return "No HEX file given";
  if (o.Device.empty()) return "No device given (option -p)";
  return {};
}

void PrintState(std::ostream& out, const TAVRSimulator& sim, const TRunOptions& o, int64_t steps) {
  out << "Instructions " << steps << "\n";
  out << "Cycles       " << sim.TotalCycles << "\n";
  out << "PC           " << Hex(sim.ProgramCounter * 2, 6) << " (word " << Hex(sim.ProgramCounter, 6) << ")\n";
  const uint8_t sreg = sim.SREG();
  std::string flags = "ITHSVNZC";
  for (int b = 0; b < 8; ++b)
    if (!(sreg & (1 << b))) flags[static_cast<size_t>(7 - b)] = '-';
  out << "SREG         " << Hex(sreg, 2) << " " << flags << "\n";
  out << "SP           " << Hex(sim.SP(), 4) << "\n";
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
  auto& mem = const_cast<TAVRSimulator&>(sim);
  for (auto [first, last] : o.Dumps) {
    out << "Data " << Hex(first, 4) << "-" << Hex(last, 4) << "\n";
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

}  // namespace

std::string SimulatorUsage() {
  return "Usage: qbsim -p <device> [options] <program.hex>\n"
         "Runs an Intel HEX program in the AVR simulator from address 0, with SP at the end\n"
         "of RAM, until it executes BREAK or SLEEP, reaches the stop address or uses up the\n"
         "instruction budget; then prints the instruction and cycle counts, PC, SREG, SP,\n"
         "R0-R31 and the chosen data-memory ranges.\n"
         "\n"
         "Options:\n"
         "  -p <device>       the device, e.g. ATmega328P (looked up as Defs/<device>.qlk in\n"
         "                    the compiler folder, else in the built-in list)\n"
         "  -defs <folder>    look for <device>.qlk in this folder\n"
         "  -n <count>        instruction budget (default 100000000)\n"
         "  -stop <address>   stop before the instruction at this program byte address\n"
         "  -dump <range>     print data memory: from:to, from+length or one address;\n"
         "                    may be given more than once\n"
         "  -nobreak          run on over BREAK\n"
         "  -nosleep          run on over SLEEP\n"
         "  -h                this text\n"
         "Numbers are decimal, or hexadecimal with 0x or $.\n"
         "\n"
         "Exit codes: 0 stopped at BREAK, SLEEP or the stop address; 1 bad command line,\n"
         "device or file; 2 an instruction failed (Simulator Error); 3 budget used up.\n"
         "Built-in devices: " +
         BuiltinSimDeviceNames() + "\n";
}

int RunSimulatorCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        const std::string& compilerFolder) {
  TRunOptions o;
  bool help = false;
  const std::string optErr = ParseOptions(args, o, help);
  if (help) {
    out << SimulatorUsage();
    return srStopped;
  }
  if (!optErr.empty()) {
    err << "qbsim: " << optErr << "\n\n" << SimulatorUsage();
    return srUsageError;
  }
  if (!o.DefsGiven && !compilerFolder.empty()) o.DefsFolder = compilerFolder + "/Defs";

  TSimDevice device;
  std::string e = FindSimDevice(o.Device, o.DefsFolder, device);
  if (!e.empty()) {
    err << "qbsim: " << e << "\n";
    return srUsageError;
  }
  if (device.Xmega) {
    err << "qbsim: " << device.Name << " has an XMEGA core, which this simulator does not run\n";
    return srUsageError;
  }
  TAVRSimulator sim(device);
  e = sim.LoadHexFile(o.HexFile);
  if (!e.empty()) {
    err << "qbsim: " << e << "\n";
    return srUsageError;
  }
  std::string failure;
  sim.SetErrorHandler([&failure](int32_t, const std::string& text) { failure = text; });
  // The chip starts with SP at the end of RAM.
  sim.WriteData(kClassicLayout.Spl, static_cast<int32_t>(device.RamEnd & 0xFF));
  sim.WriteData(kClassicLayout.Sph, static_cast<int32_t>((device.RamEnd >> 8) & 0xFF));

  TExecuteLimits limits;
  limits.Budget = o.Budget;
  limits.StopOnBreak = o.StopOnBreak;
  limits.StopOnSleep = o.StopOnSleep;
  if (o.StopAddress) limits.StopWords.push_back(*o.StopAddress / 2);
  const TExecuteResult run = sim.Execute(limits);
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
      reason = std::string(run.Reason == esBreak ? "BREAK" : "SLEEP") + " at " + Hex(sim.ProgramCounter * 2 - 2, 6);
      break;
    case esAddress:
      reason = "stop address " + Hex(*o.StopAddress, 6) + " reached";
      break;
    case esError:
      code = srSimulatorError;
      reason = failure + " at " + Hex(sim.ProgramCounter * 2, 6);
      break;
  }
  out << "Device       " << device.Name << "\n";
  out << "Stopped      " << reason << "\n";
  PrintState(out, sim, o, steps);
  return code;
}

}  // namespace qb
