// Whole programs through the real tools: a BASIC source compiled and linked by
// the built qbavr (in a scratch project folder, with the build tree's compiler
// folder and its Defs/ and Uses/), then run from reset in the project's
// simulator and, where simavr knows the device, in simavr, until the program
// reaches its final endless loop (a jump to itself). The data memory after
// the run is what tests read their results from.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "compiler/model/unit_settings.h"
#include "devkit/scratch.h"

#if defined(QB_HAVE_SIMAVR)
#include "devkit/simavr_guard.h"
#endif

namespace qb::test {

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

// "0x..." text of a number, for addresses written into program sources.
inline std::string HexText(uint32_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

// The simulator's model of a generated device (flash, RAM start and end).
inline TSimDevice SimDeviceModel(const std::string& device) {
  TSimDevice d;
  const std::string error = FindSimDevice(device, std::string(QB_COMPILER_DIR) + "/Defs/", d);
  EXPECT_TRUE(error.empty()) << error;
  return d;
}

struct TBuiltProgram {
  bool Ok = false;
  std::string Output;     // what qbavr printed
  std::string Folder;     // the project folder, with a slash at the end
  std::string HexFile;    // <folder><name>.hex
  std::string Device;
  // The cache folder where the build's definition unit and libraries were
  // compiled to (their Defs/ and Uses/), with a slash at the end.
  std::string UnitFolder;
};

// The cache folder of the units qbavr compiles from the compiler folder's
// sources for `device` with these options (level, -SSA, -E, -Y).
inline std::string UnitFolderOf(const std::string& device, const std::vector<std::string>& options) {
  TUnitCodeSettings settings;
  settings.Device = device;
  bool ssa = false;
  for (const std::string& o : options) {
    if (o.size() > 2 && o.compare(0, 2, "-O") == 0 && o.back() >= '0' && o.back() <= '9')
      settings.Level = o.back() - '0';
    else if (o == "-SSA")
      ssa = true;
    else if (o.size() > 2 && o.compare(0, 2, "-E") == 0)
      settings.MemoryModel = o[2] == 'C' || o[2] == 'c' ? 1 : o[2] == 'L' || o[2] == 'l' ? 2 : 0;
    else if (o == "-Y")
      settings.DynamicStrings = false;
  }
  settings.Ssa = ssa && settings.Level > 0;
  return CompiledUnitsFolder(QB_COMPILER_DIR "/") + settings.FolderName();
}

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
  b.UnitFolder = UnitFolderOf(device, options);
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
  // The lowest stack pointer seen after any instruction of the run (the
  // stack's deepest point); -1 when the run did not watch it.
  int64_t LowestStack = -1;
  int64_t LowestStackWord = -1;  // word address of the instruction that reached it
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
// from the build tree's Defs/. With `watchStack` the run goes one step at a
// time and notes the lowest stack pointer (slower).
// True when the instruction at `word` writes SPH (OUT 0x3E) right after one
// that wrote SPL (OUT 0x3D): a frame's set-up and release write the stack
// pointer a byte at a time, so that between the two it may stand 256 bytes
// away from both its old and its new value for one instruction. That is no
// depth the program used, and the stack watch does not count it.
inline bool BetweenSplAndSph(const THexImage& image, int64_t word) {
  auto outTo = [&image](int64_t w, int io) {
    const size_t at = static_cast<size_t>(w) * 2;
    if (w < 0 || at + 1 >= image.Bytes.size()) return false;
    const unsigned op = image.Bytes[at] | image.Bytes[at + 1] << 8;
    return (op & 0xF800) == 0xB800 && static_cast<int>(((op >> 5) & 0x30) | (op & 0x0F)) == io;
  };
  return outTo(word, 0x3E) && outTo(word - 1, 0x3D);
}

inline TProgramRun RunInOurSimulator(const std::string& hexFile, const std::string& deviceName,
                                     int64_t budget = 50'000'000, bool watchStack = false) {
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
  TExecuteResult run;
  if (watchStack) {
    r.LowestStack = core->SP();
    run.Reason = esBudget;
    for (; run.Instructions < budget; ++run.Instructions) {
      if (std::find(limits.StopWords.begin(), limits.StopWords.end(), core->ProgramCounter) != limits.StopWords.end()) {
        run.Reason = esAddress;
        break;
      }
      const int64_t word = core->ProgramCounter;
      if (core->Step() != 0) {
        run.Reason = esError;
        break;
      }
      if (core->SP() < r.LowestStack && !BetweenSplAndSph(image, core->ProgramCounter)) {
        r.LowestStack = core->SP();
        r.LowestStackWord = word;
      }
    }
  } else {
    run = core->Execute(limits);
  }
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
  SimavrWidenData(avr);
  avr->log = 0;
  std::vector<uint8_t> code = image.Bytes;
  avr_loadcode(avr, code.data(), static_cast<uint32_t>(code.size()), 0);
  int64_t n = 0;
  r.LowestStack = avr->data[0x5D] | avr->data[0x5E] << 8;
  for (; n < budget; ++n) {
    const int64_t pc = static_cast<int64_t>(avr->pc / 2);
    if (!BetweenSplAndSph(image, pc))
      r.LowestStack = std::min<int64_t>(r.LowestStack, avr->data[0x5D] | avr->data[0x5E] << 8);
    bool stop = false;
    for (int64_t w : stops) stop = stop || w == pc;
    if (stop) {
      r.Finished = true;
      break;
    }
    const int state = SimavrStep(avr, r.Error);
    if (state == cpu_Done || state == cpu_Crashed) break;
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

// A program held in one simulator and driven from the test: it runs to the
// next jump to itself (a checkpoint the program places with an asm block
// holding "RJMP $", or its final loop), the test reads and writes data memory
// there, and Resume continues after the checkpoint. Used to feed many operand
// sets through one build of a program. `Simavr` selects simavr (Ok() is false
// when it is not built in or does not know the device).
class TProgramSession {
 public:
  TProgramSession(const std::string& hexFile, const std::string& deviceName, bool simavr)
      : FSimavr(simavr) {
    THexImage image;
    FError = LoadIntelHexFile(hexFile, image);
    if (!FError.empty()) return;
    FStops = SelfJumps(image);
    if (!simavr) {
      FError = FindSimDevice(deviceName, std::string(QB_COMPILER_DIR) + "/Defs/", FDevice);
      if (!FError.empty()) return;
      FCore = CreateSimulator(FDevice);
      FError = FCore->LoadHexFile(hexFile);
      if (!FError.empty()) return;
      FCore->SetErrorHandler([this](int32_t, const std::string& text) { FFailure = text; });
      FCore->WriteData(static_cast<int32_t>(FCore->Layout().Spl), static_cast<int32_t>(FDevice.RamEnd & 0xFF));
      FCore->WriteData(static_cast<int32_t>(FCore->Layout().Sph), static_cast<int32_t>((FDevice.RamEnd >> 8) & 0xFF));
      return;
    }
#if defined(QB_HAVE_SIMAVR)
    std::string mcu = deviceName;
    for (char& c : mcu) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FAvr = avr_make_mcu_by_name(mcu.c_str());
    if (!FAvr) {
      FError = "simavr does not know " + deviceName;
      return;
    }
    avr_init(FAvr);
    SimavrWidenData(FAvr);
    FAvr->log = 0;
    avr_loadcode(FAvr, image.Bytes.data(), static_cast<uint32_t>(image.Bytes.size()), 0);
#else
    FError = "simavr is not built in";
#endif
  }
  ~TProgramSession() {
#if defined(QB_HAVE_SIMAVR)
    if (FAvr) {
      avr_terminate(FAvr);
      std::free(FAvr);
    }
#endif
  }
  TProgramSession(const TProgramSession&) = delete;
  TProgramSession& operator=(const TProgramSession&) = delete;

  bool Ok() const { return FError.empty(); }
  const std::string& Error() const { return FError; }

  // Runs to the next checkpoint; its word address, or -1 (Error() tells why).
  int64_t RunToCheckpoint(int64_t budget = 50'000'000) {
    if (!Ok()) return -1;
    if (!FSimavr) {
      TExecuteLimits limits;
      limits.Budget = budget;
      limits.StopWords = FStops;
      const TExecuteResult run = FCore->Execute(limits);
      if (run.Reason == esAddress) return FCore->ProgramCounter;
      FError = run.Reason == esBudget ? "the instruction budget ran out" : "stopped: " + FFailure;
      return -1;
    }
#if defined(QB_HAVE_SIMAVR)
    for (int64_t n = 0; n < budget; ++n) {
      const int64_t pc = static_cast<int64_t>(FAvr->pc / 2);
      for (int64_t w : FStops)
        if (w == pc) return pc;
      const int state = SimavrStep(FAvr, FError);
      if (state == cpu_Done || state == cpu_Crashed) return -1;
    }
    FError = "the instruction budget ran out in simavr";
#endif
    return -1;
  }

  // Continues after the checkpoint the program stands at (a one-word jump).
  void Resume() {
    if (!FSimavr) {
      FCore->ProgramCounter += 1;
      return;
    }
#if defined(QB_HAVE_SIMAVR)
    FAvr->pc += 2;
#endif
  }

  // Data memory; an address past the RAM reads 0 and takes no write.
  uint8_t Read(uint32_t a) const {
    if (!FSimavr) return static_cast<uint8_t>(FCore->ReadData(static_cast<int32_t>(a)));
#if defined(QB_HAVE_SIMAVR)
    return a <= FAvr->ramend ? FAvr->data[a] : 0;
#else
    return 0;
#endif
  }
  void Write(uint32_t a, uint8_t v) {
    if (!FSimavr) {
      FCore->WriteData(static_cast<int32_t>(a), v);
      return;
    }
#if defined(QB_HAVE_SIMAVR)
    if (a <= FAvr->ramend) FAvr->data[a] = v;
#endif
  }
  uint64_t Value(uint32_t a, int size) const {
    uint64_t v = 0;
    for (int k = size - 1; k >= 0; --k) v = v << 8 | Read(a + k);
    return v;
  }
  void SetValue(uint32_t a, uint64_t v, int size) {
    for (int k = 0; k < size; ++k) Write(a + k, static_cast<uint8_t>(v >> (8 * k)));
  }
  TAvrCore* Core() { return FCore.get(); }

  // Last data address of the device.
  uint32_t RamEnd() const {
#if defined(QB_HAVE_SIMAVR)
    if (FSimavr) return FAvr != nullptr ? FAvr->ramend : 0;
#endif
    return FDevice.RamEnd;
  }
  uint16_t StackPointer() const {
#if defined(QB_HAVE_SIMAVR)
    if (FSimavr) return static_cast<uint16_t>(FAvr->data[0x5D] | FAvr->data[0x5E] << 8);
#endif
    return FCore->SP();
  }

  // Enters an interrupt the way the core does when one is taken: the return
  // address (the word the program stands at, after Resume the one after the
  // checkpoint) goes onto the stack, low byte first, two or three bytes by
  // the device's program counter; the I flag clears; the program continues
  // at the vector's word address. The simulators need no peripheral to raise
  // it, so a program is interrupted exactly where the test chooses. A stack
  // pointer that a wild program left outside the RAM takes nothing: the
  // session fails with the reason (Ok() false), as the core would crash.
  void EnterInterrupt(int64_t vectorWord) {
    if (!Ok()) return;
    if (!FSimavr) {
      FCore->PushReturnAddress();
      FCore->SetFlag(7, 0);
      FCore->ProgramCounter = vectorWord;
      return;
    }
#if defined(QB_HAVE_SIMAVR)
    uint32_t sp = FAvr->data[0x5D] | FAvr->data[0x5E] << 8;
    const uint32_t pc = FAvr->pc / 2;
    const int bytes = FAvr->address_size == 3 ? 3 : 2;
    if (sp > FAvr->ramend || sp < 0x20u + bytes) {
      FError = "the stack pointer stands outside the RAM (" + HexText(sp) + ") when the interrupt is taken";
      return;
    }
    for (int k = 0; k < bytes; ++k) {
      FAvr->data[sp] = static_cast<uint8_t>(pc >> (8 * k));
      --sp;
    }
    FAvr->data[0x5D] = static_cast<uint8_t>(sp);
    FAvr->data[0x5E] = static_cast<uint8_t>(sp >> 8);
    FAvr->sreg[7] = 0;
    FAvr->pc = static_cast<avr_flashaddr_t>(vectorWord * 2);
#endif
  }

 private:
  bool FSimavr;
  std::string FError, FFailure;
  std::vector<int64_t> FStops;
  TSimDevice FDevice;
  std::unique_ptr<TAvrCore> FCore;
#if defined(QB_HAVE_SIMAVR)
  avr_t* FAvr = nullptr;
#endif
};

}  // namespace qb::test
