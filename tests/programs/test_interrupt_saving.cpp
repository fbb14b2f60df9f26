// What an interrupt entry saves, read from the built image by avr-objdump:
// every register the handler and the routines it calls may leave changed,
// and that the interrupted code (main and everything it calls) uses, is
// pushed by the handler before its first other instruction. A routine that
// pushes a register at its entry is taken to give it back (the frame pointer,
// the registers a routine saves itself). Checked for the program of the
// suite whose Timer0 handler calls a function while main passes register
// parameters, on three devices at level 0, the default level and -SSA.
#include <gtest/gtest.h>

#include <bitset>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/listing_walk.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_interrupt_saving {
namespace {

using TRegisters = std::bitset<32>;

struct TDevice {
  const char* Name;
  const char* Architecture;  // avr-objdump -m
  int64_t TimerVectorByte;   // byte address of the TIMER0_OVF vector
};

const TDevice kDevices[] = {
    {"ATmega328P", "avr5", 0x40},
    {"ATtiny85", "avr25", 0x0A},
    {"ATmega2560", "avr6", 0x5C},
};

const std::vector<std::string> kLevels[] = {{"-O0000000"}, {}, {"-SSA"}};

// One instruction as avr-objdump reads it, with its registers.
struct TInstruction {
  std::string Mnemonic;
  std::string Operands;
  TRegisters Read, Written;
  int64_t Next = 0;          // the following instruction's byte address
  int64_t Target = -1;       // a jump's, branch's or call's target
  bool Call = false, End = false, Jump = false, Conditional = false;
};

int64_t Number(const std::string& text) { return std::stoll(text, nullptr, 0); }

// Reads registers, pointer forms and targets from objdump's operand text.
TInstruction Decode(int64_t address, const TObjdumpRow& row) {
  TInstruction i;
  i.Mnemonic = row.Mnemonic;
  i.Operands = row.Operands;
  const std::string& m = i.Mnemonic;
  const bool twoWords = m == "call" || m == "jmp" || m == "lds" || m == "sts";
  i.Next = address + (twoWords ? 4 : 2);
  const std::vector<int> regs = listing_walk_detail::Registers(row.Operands);
  auto set = [](TRegisters& r, int n) {
    if (n >= 0 && n < 32) r.set(static_cast<size_t>(n));
  };
  auto pair = [&](TRegisters& r, int n) {
    set(r, n);
    set(r, n + 1);
  };
  // Pointer operands: X, Y, Z, with "+" or "-" they change.
  for (const auto& [name, base] : {std::pair{'X', 26}, std::pair{'Y', 28}, std::pair{'Z', 30}}) {
    const size_t at = row.Operands.find(name);
    if (at == std::string::npos) continue;
    pair(i.Read, base);
    const bool moved = (at + 1 < row.Operands.size() && row.Operands[at + 1] == '+' &&
                        (m == "ld" || m == "st" || m == "lpm" || m == "elpm")) ||
                       (at > 0 && row.Operands[at - 1] == '-');
    if (moved) pair(i.Written, base);
  }
  const bool readsOnly = m == "cp" || m == "cpc" || m == "cpi" || m == "cpse" || m == "tst" || m == "sbrc" ||
                         m == "sbrs" || m == "bst" || m == "out" || m == "push" || m == "st" || m == "std" ||
                         m == "sts";
  for (size_t k = 0; k < regs.size(); ++k) {
    set(i.Read, regs[k]);
    if (k == 0 && !readsOnly) set(i.Written, regs[k]);
  }
  if (m == "movw" || m == "adiw" || m == "sbiw") {
    for (size_t k = 0; k < regs.size(); ++k) pair(i.Read, regs[k]);
    if (!regs.empty()) pair(i.Written, regs[0]);
  }
  if (m == "mul" || m == "muls" || m == "mulsu" || m == "fmul" || m == "fmuls" || m == "fmulsu") {
    pair(i.Written, 0);
  }
  if ((m == "lpm" || m == "elpm") && regs.empty()) set(i.Written, 0);
  if (m == "icall" || m == "ijmp" || m == "eicall" || m == "eijmp" || m == "spm") pair(i.Read, 30);
  i.Call = m == "call" || m == "rcall" || m == "icall" || m == "eicall";
  i.Jump = m == "rjmp" || m == "jmp" || m == "ijmp" || m == "eijmp";
  i.Conditional = m.rfind("br", 0) == 0 && m != "break";
  i.End = m == "ret" || m == "reti";
  if (m == "rcall" || m == "rjmp" || i.Conditional) {
    // ".+92" or ".-4": relative to the next instruction.
    const size_t dot = row.Operands.find('.');
    if (dot != std::string::npos) i.Target = address + 2 + Number(row.Operands.substr(dot + 1));
  } else if (m == "call" || m == "jmp") {
    i.Target = Number(row.Operands);
  }
  return i;
}

class TImage {
 public:
  TImage(const std::string& hexFile, const std::string& architecture) {
    for (const auto& [address, row] : ObjdumpRows(hexFile, architecture, Error)) Code[address] = Decode(address, row);
  }
  std::string Error;
  std::map<int64_t, TInstruction> Code;

  // The entry reached from an address through jumps (a vector, a jump
  // table entry).
  int64_t Entry(int64_t address) const {
    for (int steps = 0; steps < 4; ++steps) {
      const auto it = Code.find(address);
      if (it == Code.end() || (it->second.Mnemonic != "rjmp" && it->second.Mnemonic != "jmp")) break;
      address = it->second.Target;
    }
    return address;
  }

  // The registers a routine's entry pushes before anything else (the
  // handler's context save reads SREG into a register between pushes).
  TRegisters EntryPushes(int64_t entry) const {
    TRegisters pushed;
    for (auto it = Code.find(entry); it != Code.end(); it = Code.find(it->second.Next)) {
      const TInstruction& i = it->second;
      if (i.Mnemonic == "push") {
        pushed |= i.Read;
      } else if (!(i.Mnemonic == "in" && i.Operands.find("0x3f") != std::string::npos)) {
        break;
      }
    }
    return pushed;
  }

  // Walks a routine's code from its entry along every path to its returns;
  // `visit` sees each instruction once, `callee` each call target.
  void Walk(int64_t entry, const std::function<void(const TInstruction&)>& visit,
            const std::function<void(int64_t)>& callee) const {
    std::set<int64_t> seen;
    std::vector<int64_t> work{entry};
    while (!work.empty()) {
      const int64_t at = work.back();
      work.pop_back();
      if (!seen.insert(at).second) continue;
      const auto it = Code.find(at);
      if (it == Code.end()) continue;
      const TInstruction& i = it->second;
      visit(i);
      if (i.Call && i.Target >= 0) callee(i.Target);
      if (i.End) continue;
      if ((i.Jump || i.Conditional) && i.Target >= 0) work.push_back(i.Target);
      if (!i.Jump) work.push_back(i.Next);
      // A skip may jump over the next instruction.
      if (i.Mnemonic == "cpse" || i.Mnemonic == "sbrc" || i.Mnemonic == "sbrs" || i.Mnemonic == "sbic" ||
          i.Mnemonic == "sbis") {
        const auto next = Code.find(i.Next);
        if (next != Code.end()) work.push_back(next->second.Next);
      }
    }
  }

  // The registers a routine may leave changed: what it and its callees
  // write, less what it pushes at its entry (unless it is the handler,
  // whose pushes are under test).
  TRegisters Changed(int64_t entry, bool handler, std::map<int64_t, TRegisters>& memo) const {
    if (const auto it = memo.find(entry); it != memo.end()) return it->second;
    memo[entry] = TRegisters();  // recursion: what is known so far
    TRegisters changed;
    std::vector<int64_t> callees;
    Walk(entry, [&](const TInstruction& i) { changed |= i.Written; }, [&](int64_t c) { callees.push_back(c); });
    for (int64_t c : callees) changed |= Changed(c, false, memo);
    if (!handler) changed &= ~EntryPushes(entry);
    memo[entry] = changed;
    return changed;
  }

  // Every register main and the routines it calls read or write.
  TRegisters Used(int64_t entry) const {
    TRegisters used;
    std::set<int64_t> done;
    std::vector<int64_t> work{entry};
    while (!work.empty()) {
      const int64_t at = work.back();
      work.pop_back();
      if (!done.insert(at).second) continue;
      Walk(at, [&](const TInstruction& i) { used |= i.Read | i.Written; }, [&](int64_t c) { work.push_back(c); });
    }
    return used;
  }
};

std::string Names(const TRegisters& r) {
  std::string out;
  for (size_t k = 0; k < r.size(); ++k)
    if (r.test(k)) out += (out.empty() ? "R" : " R") + std::to_string(k);
  return out;
}

using TCase = std::tuple<size_t, size_t>;

class InterruptSaving : public testing::TestWithParam<TCase> {};

TEST_P(InterruptSaving, HandlerPushesWhatItAndItsCalleesChangeAndMainUses) {
  const TDevice& device = kDevices[std::get<0>(GetParam())];
  const std::vector<std::string>& level = kLevels[std::get<1>(GetParam())];
  std::ifstream in(std::string(QB_SOURCE_DIR) + "/tests/programs/suite/isrparams.qbas", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  const std::string name = "isrsave" + std::to_string(std::get<1>(GetParam()));
  const TBuiltProgram b = BuildProgram(text.str(), device.Name, level, name);
  ASSERT_TRUE(b.Ok) << b.Output;

  const TImage image(b.HexFile, device.Architecture);
  ASSERT_TRUE(image.Error.empty()) << image.Error;
  const int64_t handler = image.Entry(device.TimerVectorByte);
  const int64_t main = image.Entry(0);
  ASSERT_NE(handler, main);
  std::map<int64_t, TRegisters> memo;
  const TRegisters changed = image.Changed(handler, true, memo);
  const TRegisters used = image.Used(main);
  const TRegisters pushed = image.EntryPushes(handler);
  const TRegisters missing = changed & used & ~pushed;
  EXPECT_TRUE(missing.none()) << "the handler at byte 0x" << std::hex << handler << " changes " << Names(changed)
                              << "; main uses " << Names(used) << "; the handler pushes " << Names(pushed)
                              << "; not saved: " << Names(missing);
  // The handler calls a function with register parameters under -SSA: the
  // check covers them.
  if (std::get<1>(GetParam()) == 2) {
    EXPECT_TRUE(changed.test(2) && used.test(2)) << Names(changed);
  }
}

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  static const char* const kLevelNames[] = {"O0", "Odefault", "Odefault_SSA"};
  return std::string(kDevices[std::get<0>(info.param)].Name) + "_" + kLevelNames[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Programs, InterruptSaving,
                         testing::Combine(testing::Range<size_t>(0, std::size(kDevices)),
                                          testing::Range<size_t>(0, std::size(kLevels))),
                         CaseName);

}  // namespace
}  // namespace test_interrupt_saving
}  // namespace qb::test
