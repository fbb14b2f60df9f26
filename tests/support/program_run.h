// Whole programs through the real tools: a BASIC source compiled and linked by
// the built qbavr (in a scratch project folder, with the build tree's compiler
// folder and its Defs/ and Uses/), then run from reset in the project's
// simulator and, where simavr knows the device, in simavr, until the program
// reaches its final endless loop (a jump to itself). The data memory after
// the run is what tests read their results from.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/sim_device.h"

#if defined(QB_HAVE_SIMAVR)
extern "C" {
#include <sim_avr.h>
#include <sim_hex.h>
}
#endif

namespace qb::test {

// A scratch folder removed when the test program ends.
inline std::filesystem::path ProgramScratch() {
  struct TFolder {
    std::filesystem::path path;
    TFolder() {
      std::string tmpl = (std::filesystem::temp_directory_path() / "qbprogXXXXXX").string();
      if (const char* made = mkdtemp(tmpl.data())) path = made;
    }
    ~TFolder() {
      std::error_code ec;
      if (!path.empty() && !std::getenv("QB_KEEP_PROGRAMS")) std::filesystem::remove_all(path, ec);
    }
  };
  static const TFolder folder;
  return folder.path;
}

// Runs a command line through the shell; stdout and stderr together.
inline int RunShell(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) output.append(buf.data(), n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

struct TBuiltProgram {
  bool Ok = false;
  std::string Output;     // what qbavr printed
  std::string Folder;     // the project folder, with a slash at the end
  std::string HexFile;    // <folder><name>.hex
  std::string Device;
};

// Compiles and links `source` as <name>.qbas in a folder of its own (one per
// name and device, so that units of different runs never meet) with
// `qbavr -P<device> -FO<mhz> <options> -N <folder><name>.qbpav -SP<folder> <name>.qbas`.
// Extra units can be written into the folder first with WriteUnit.
inline std::string ProgramFolder(const std::string& name, const std::string& device) {
  const std::filesystem::path dir = ProgramScratch() / (name + "-" + device);
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

inline void WriteUnit(const std::string& folder, const std::string& fileName, const std::string& text) {
  std::ofstream(folder + fileName, std::ios::binary) << text;
}

inline TBuiltProgram BuildProgram(const std::string& source, const std::string& device,
                                  const std::vector<std::string>& options = {},
                                  const std::string& name = "p", const std::string& mhz = "8") {
  TBuiltProgram b;
  b.Device = device;
  b.Folder = ProgramFolder(name, device);
  WriteUnit(b.Folder, name + ".qbas", source);
  b.HexFile = b.Folder + name + ".hex";
  std::error_code ec;
  std::filesystem::remove(b.HexFile, ec);
  std::string cmd = ShellQuote(std::string(QB_COMPILER_DIR) + "/qbavr") + " -P" + device + " -FO" + mhz;
  for (const auto& o : options) cmd += " " + ShellQuote(o);
  cmd += " -N " + ShellQuote(b.Folder + name + ".qbpav") + " -SP" + ShellQuote(b.Folder) + " " +
         ShellQuote(name + ".qbas");
  const int code = RunShell(cmd, b.Output);
  b.Ok = code == 0 && std::filesystem::exists(b.HexFile);
  return b;
}

struct TProgramRun {
  bool Finished = false;          // reached the final endless loop
  std::string Error;              // why not
  std::vector<uint8_t> Data;      // data memory 0 .. RAMEND
  int64_t Instructions = 0;
  uint64_t Cycles = 0;
  uint32_t Byte(uint32_t a) const { return a < Data.size() ? Data[a] : 0; }
  // Little-endian value of `size` bytes at `a`.
  uint64_t Value(uint32_t a, int size) const {
    uint64_t v = 0;
    for (int k = size - 1; k >= 0; --k) v = v << 8 | Byte(a + k);
    return v;
  }
};

// The word address of every jump to itself (RJMP .-2, or JMP to its own
// address), where a finished program stays.
inline std::vector<int64_t> SelfJumps(const THexImage& image) {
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

// Runs the program from reset in the project's simulator; the device comes
// from the build tree's Defs/.
inline TProgramRun RunInOurSimulator(const std::string& hexFile, const std::string& deviceName,
                                     int64_t budget = 50'000'000) {
  TProgramRun r;
  TSimDevice device;
  r.Error = FindSimDevice(deviceName, std::string(QB_COMPILER_DIR) + "/Defs/", device);
  if (!r.Error.empty()) return r;
  THexImage image;
  r.Error = LoadIntelHexFile(hexFile, image);
  if (!r.Error.empty()) return r;
  std::unique_ptr<TAvrCore> core = CreateSimulator(device);
  r.Error = core->LoadHexFile(hexFile);
  if (!r.Error.empty()) return r;
  std::string failure;
  core->SetErrorHandler([&failure](int32_t, const std::string& text) { failure = text; });
  core->WriteData(static_cast<int32_t>(core->Layout().Spl), static_cast<int32_t>(device.RamEnd & 0xFF));
  core->WriteData(static_cast<int32_t>(core->Layout().Sph), static_cast<int32_t>((device.RamEnd >> 8) & 0xFF));
  TExecuteLimits limits;
  limits.Budget = budget;
  limits.StopWords = SelfJumps(image);
  const TExecuteResult run = core->Execute(limits);
  r.Instructions = run.Instructions;
  r.Cycles = core->TotalCycles;
  if (run.Reason == esAddress) {
    r.Finished = true;
  } else {
    r.Error = run.Reason == esBudget ? "the instruction budget ran out"
              : run.Reason == esError ? "an instruction failed: " + failure
                                      : "the program stopped on BREAK or SLEEP";
  }
  r.Data.resize(device.RamEnd + 1);
  for (uint32_t a = 0; a <= device.RamEnd; ++a) r.Data[a] = static_cast<uint8_t>(core->ReadData(static_cast<int32_t>(a)));
  return r;
}

// True when simavr is built in and knows the device (it has no avr2 cores
// without MOVW, for example).
inline bool SimavrKnows(const std::string& deviceName) {
#if defined(QB_HAVE_SIMAVR)
  std::string mcu = deviceName;
  for (char& c : mcu) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  avr_t* avr = avr_make_mcu_by_name(mcu.c_str());
  if (!avr) return false;
  std::free(avr);
  return true;
#else
  (void)deviceName;
  return false;
#endif
}

// The same run in simavr; Finished is false with an error when simavr is not
// built in or does not know the device.
inline TProgramRun RunInSimavr(const std::string& hexFile, const std::string& deviceName,
                               int64_t budget = 50'000'000) {
  TProgramRun r;
#if defined(QB_HAVE_SIMAVR)
  std::string mcu = deviceName;
  for (char& c : mcu) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  THexImage image;
  r.Error = LoadIntelHexFile(hexFile, image);
  if (!r.Error.empty()) return r;
  const std::vector<int64_t> stops = SelfJumps(image);
  avr_t* avr = avr_make_mcu_by_name(mcu.c_str());
  if (!avr) {
    r.Error = "simavr does not know " + deviceName;
    return r;
  }
  avr_init(avr);
  avr->log = 0;
  std::vector<uint8_t> code = image.Bytes;
  avr_loadcode(avr, code.data(), static_cast<uint32_t>(code.size()), 0);
  int64_t n = 0;
  for (; n < budget; ++n) {
    const int64_t pc = static_cast<int64_t>(avr->pc / 2);
    bool stop = false;
    for (int64_t w : stops) stop = stop || w == pc;
    if (stop) {
      r.Finished = true;
      break;
    }
    const int state = avr_run(avr);
    if (state == cpu_Done || state == cpu_Crashed) {
      r.Error = "simavr stopped (crashed or done)";
      break;
    }
  }
  if (!r.Finished && r.Error.empty()) r.Error = "the instruction budget ran out in simavr";
  r.Instructions = n;
  r.Cycles = avr->cycle;
  r.Data.assign(avr->data, avr->data + avr->ramend + 1);
  avr_terminate(avr);
  std::free(avr);
#else
  (void)hexFile;
  (void)deviceName;
  (void)budget;
  r.Error = "simavr is not built in";
#endif
  return r;
}

}  // namespace qb::test
