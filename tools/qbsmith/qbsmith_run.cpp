// qbsmith_run: runs one Intel HEX program from reset in the project's
// simulator and in simavr until it reaches a jump to itself (the final loop
// of a finished program), and prints, per simulator, whether it got there and
// the data-memory bytes of the asked ranges, for the random-program tester
// (tools/qbsmith/qbsmith.py).
//
//   qbsmith_run -p <device> [-n <budget>] [-defs <folder>] [-static <bytes>] <hex> <from>:<to>...
//
// With -static (the bytes of static data the linker placed from the start of
// RAM), the simavr run follows the stack pointer after every instruction and
// fails with "stack reaches the static data" when the stack came within four
// bytes of the static data (the program does not fit the device's RAM, or
// its stack runs away); the start-up code clears the RAM, so no mark laid
// before the run would last.
//
// Output, one line per simulator:
//   ours ok <hex bytes>            |  ours fail <why>
//   simavr ok <hex bytes>          |  simavr fail <why>  |  simavr none
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/sim_device.h"

#if defined(QB_HAVE_SIMAVR)
#include "devkit/simavr_guard.h"
#endif

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

std::vector<int64_t> SelfJumps(const qb::THexImage& image) {
  std::vector<int64_t> words;
  for (uint32_t a = 0; a + 1 < image.Size(); a += 2) {
    const uint16_t w = image.Bytes[a] | image.Bytes[a + 1] << 8;
    if (w == 0xCFFF) words.push_back(a / 2);
    if ((w & 0xFE0E) == 0x940C && a + 3 < image.Size()) {
      const uint32_t k = ((w >> 3 & 0x3E) | (w & 1)) << 16 | image.Bytes[a + 2] | image.Bytes[a + 3] << 8;
      if (k == a / 2) words.push_back(a / 2);
    }
  }
  return words;
}

std::string Bytes(const Ranges& ranges, const auto& read) {
  std::string out;
  char buf[4];
  for (const auto& [from, to] : ranges)
    for (uint32_t a = from; a <= to; ++a) {
      std::snprintf(buf, sizeof buf, "%02x", read(a) & 0xFF);
      out += buf;
    }
  return out;
}

std::string RunOurs(const std::string& hex, const std::string& deviceName, const std::string& defs,
                    int64_t budget, const Ranges& ranges) {
  qb::TSimDevice device;
  std::string e = qb::FindSimDevice(deviceName, defs, device);
  if (!e.empty()) return "ours fail " + e;
  qb::THexImage image;
  e = qb::LoadIntelHexFile(hex, image);
  if (!e.empty()) return "ours fail " + e;
  std::unique_ptr<qb::TAvrCore> core = qb::CreateSimulator(device);
  e = core->LoadHexFile(hex);
  if (!e.empty()) return "ours fail " + e;
  std::string failure;
  core->SetErrorHandler([&failure](int32_t, const std::string& text) { failure = text; });
  core->WriteData(static_cast<int32_t>(core->Layout().Spl), static_cast<int32_t>(device.RamEnd & 0xFF));
  core->WriteData(static_cast<int32_t>(core->Layout().Sph), static_cast<int32_t>((device.RamEnd >> 8) & 0xFF));
  qb::TExecuteLimits limits;
  limits.Budget = budget;
  limits.StopWords = SelfJumps(image);
  const qb::TExecuteResult run = core->Execute(limits);
  if (run.Reason != qb::esAddress)
    return std::string("ours fail ") +
           (run.Reason == qb::esBudget ? "budget" : run.Reason == qb::esError ? "error " + failure : "break/sleep");
  return "ours ok " + Bytes(ranges, [&core](uint32_t a) { return core->ReadData(static_cast<int32_t>(a)); });
}

// The stack may come no closer to the static data than this many bytes.
constexpr int64_t kStackMargin = 4;

std::string RunSimavr(const std::string& hex, const std::string& deviceName, int64_t budget, const Ranges& ranges,
                      int64_t staticEnd) {
#if defined(QB_HAVE_SIMAVR)
  std::string mcu = deviceName;
  for (char& c : mcu) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  qb::THexImage image;
  const std::string e = qb::LoadIntelHexFile(hex, image);
  if (!e.empty()) return "simavr fail " + e;
  const std::vector<int64_t> stops = SelfJumps(image);
  avr_t* avr = avr_make_mcu_by_name(mcu.c_str());
  if (!avr) return "simavr none";
  avr_init(avr);
  qb::test::SimavrWidenData(avr);
  avr->log = 0;
  avr_loadcode(avr, image.Bytes.data(), static_cast<uint32_t>(image.Bytes.size()), 0);
  std::string result;
  int64_t n = 0;
  // SPL and SPH at data addresses 0x5D and 0x5E on every device run here.
  int64_t lowestSp = INT64_MAX;
  int64_t lowestAt = 0;
  bool spHalfWritten = false;
  for (; n < budget; ++n) {
    const int64_t pc = static_cast<int64_t>(avr->pc / 2);
    bool stop = false;
    for (int64_t w : stops) stop = stop || w == pc;
    if (stop) break;
    // The stack pointer is written a byte at a time (SPL, then SPH): between
    // the two writes it is neither the old nor the new value.
    const uint32_t at = avr->pc;
    const uint16_t op = at + 1 < avr->flashend ? static_cast<uint16_t>(avr->flash[at] | avr->flash[at + 1] << 8) : 0;
    if ((op & 0xFE0F) == 0xBE0D) spHalfWritten = true;   // OUT SPL, Rr
    if ((op & 0xFE0F) == 0xBE0E) spHalfWritten = false;  // OUT SPH, Rr
    std::string why;
    const int state = qb::test::SimavrStep(avr, why);
    if (state == cpu_Done || state == cpu_Crashed) {
      result = "simavr fail " + why;
      break;
    }
    const int64_t sp = avr->data[0x5D] | avr->data[0x5E] << 8;
    if (!spHalfWritten && sp < lowestSp) {
      lowestSp = sp;
      lowestAt = static_cast<int64_t>(avr->pc / 2);
    }
  }
  if (result.empty() && staticEnd >= 0 && lowestSp < staticEnd + kStackMargin) {
    char where[64];
    std::snprintf(where, sizeof where, " (SP 0x%llx at word 0x%llx)", static_cast<unsigned long long>(lowestSp),
                  static_cast<unsigned long long>(lowestAt));
    result = std::string("simavr fail stack reaches the static data") + where;
  }
  if (result.empty() && n >= budget) result = "simavr fail budget";
  if (result.empty())
    result = "simavr ok " + Bytes(ranges, [avr](uint32_t a) { return a <= avr->ramend ? avr->data[a] : 0; });
  avr_terminate(avr);
  std::free(avr);
  return result;
#else
  (void)hex;
  (void)deviceName;
  (void)budget;
  (void)ranges;
  (void)staticEnd;
  return "simavr none";
#endif
}

// The compiler folder's Defs/ beside this tool in the build tree.
std::string DefaultDefs() {
  if (const char* env = std::getenv("QB_COMPILER_DIR"); env && *env) return std::string(env) + "/Defs/";
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (self.parent_path().parent_path() / "qbavr" / "Defs").string() + "/";
}

}  // namespace

int main(int argc, char** argv) {
  std::string device, hex, defs;
  int64_t budget = 20'000'000;
  int64_t staticBytes = -1;
  Ranges ranges;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-p" && i + 1 < argc) {
      device = argv[++i];
    } else if (a == "-n" && i + 1 < argc) {
      budget = std::stoll(argv[++i]);
    } else if (a == "-static" && i + 1 < argc) {
      staticBytes = std::stoll(argv[++i]);
    } else if (a == "-defs" && i + 1 < argc) {
      defs = std::string(argv[++i]) + "/";
    } else if (hex.empty()) {
      hex = a;
    } else {
      const size_t colon = a.find(':');
      if (colon == std::string::npos) {
        std::cerr << "qbsmith_run: bad range " << a << "\n";
        return 1;
      }
      ranges.emplace_back(std::stoul(a.substr(0, colon), nullptr, 0), std::stoul(a.substr(colon + 1), nullptr, 0));
    }
  }
  if (device.empty() || hex.empty()) {
    std::cerr << "usage: qbsmith_run -p <device> [-n <budget>] [-defs <folder>] [-static <bytes>] <hex> <from>:<to>...\n";
    return 1;
  }
  if (defs.empty()) defs = DefaultDefs();
  int64_t staticEnd = -1;
  qb::TSimDevice info;
  if (staticBytes >= 0 && qb::FindSimDevice(device, defs, info).empty()) staticEnd = info.RamStart + staticBytes;
  std::cout << RunOurs(hex, device, defs, budget, ranges) << "\n"
            << RunSimavr(hex, device, budget, ranges, staticEnd) << "\n";
  return 0;
}
