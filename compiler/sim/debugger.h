// The debugger interface: the one class through which the IDE's debugger and
// the COFF writer drive a simulated program. The cores (the classic AVR core
// and, later, the XMEGA core) derive from it.
//
// A program is a code table with one slot per program byte address; the slot
// of an instruction's first byte holds its record, the other slots hold
// nothing. Data memory is 32 KB of plain bytes (0..0x7FFF), more on devices whose
// RAM ends higher (SimDataSize); nothing outside the
// program changes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/ram_array.h"
#include "compiler/sim/sim_device.h"

namespace qb {

// Size of the simulated data memory: 32 KB, or up to the device's last RAM
// byte where its RAM reaches further.
constexpr int32_t kSimDataSize = 0x8000;
inline int32_t SimDataSize(const TSimDevice& device) {
  const int64_t end = static_cast<int64_t>(device.RamEnd) + 1;
  return end > kSimDataSize && end <= 0x1000000 ? static_cast<int32_t>(end) : kSimDataSize;
}

// Error numbers of a failed instruction.
enum TSimError : int32_t {
  seNone = 0,
  seEicallSmallFlash = 1,   // EICALL on a device with at most 64K words of flash
  seSkipWithoutTarget = 2,  // a skip with no instruction record at the next word
  seNoHandler = 3,          // an instruction type without a handler (SPM Z+, or a damaged record)
  sePcOutside = 4,          // the program counter lies beyond the code table
  seNoEntry = 5,            // Reset's start-up run reached no routine entry
};

// The largest number of instructions Reset runs to reach the program's entry.
constexpr int64_t kResetBudget = 100'000'000;

// One breakpoint as the stop checks read it (the front end's breakpoint list
// holds these).
struct TBreakPoint {
  int64_t Line = 0;
  std::string UnitName;       // the source file name
  int64_t LineOrAddress = 0;  // program byte address of an address breakpoint
  uint8_t Enabled = 0;
  uint8_t Kind = 0;           // 0 line breakpoint, 1 address breakpoint
};
using TBreakPointList = std::vector<TBreakPoint>;

// A code range (word addresses) in which a variable lives in a register.
struct TSSAScopes {
  int64_t Start = 0;
  int64_t End = 0;
  int64_t Register = 0;
};

// One watched variable.
class TWatchClass {
 public:
  explicit TWatchClass(TSymbol* symbol) : Symbol(symbol) {}

  TSymbol* Symbol;  // not owned
  std::unique_ptr<std::vector<TSSAScopes>> RegisterScopes;  // none until a scope record
  uint8_t Signed = 0;
  uint8_t Format = 1;     // 0 decimal, 1 hexadecimal, 2 binary, 3 float, 4 char
  int64_t ValidFrom = -1;  // word address; -1 everywhere
  int64_t ValidTo = -1;
  int32_t FrameOffset = 0;  // from the frame pointer Y
  uint8_t Expanded = 0;
  int32_t MemberOffset = 0;
  int32_t ListIndex = -1;
  TWatchClass* Parent = nullptr;
};

// A name list whose entries own their watches. Names may repeat.
class TVarStringList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const std::string& Names(int32_t i) const { return FItems[static_cast<size_t>(i)].first; }
  TWatchClass* Objects(int32_t i) const { return FItems[static_cast<size_t>(i)].second.get(); }
  int32_t Add(const std::string& name, std::unique_ptr<TWatchClass> watch);
  void Delete(int32_t i);
  // The first entry from index `from` on whose name equals the name without
  // regard to case; -1 when none.
  int32_t IndexOf(const std::string& name, int32_t from = 0) const;

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TWatchClass>>> FItems;
};

// Receives the number and the text ("Simulator Error: <n>") of a failed
// instruction.
using TSimErrorHandler = std::function<void(int32_t number, const std::string& text)>;

class TAbstractDebuger {
 public:
  explicit TAbstractDebuger(const TSimDevice& device);
  virtual ~TAbstractDebuger();
  TAbstractDebuger(const TAbstractDebuger&) = delete;
  TAbstractDebuger& operator=(const TAbstractDebuger&) = delete;

  // --- virtual operations
  virtual void SetPC(int64_t value) { ProgramCounter = value; }
  // PreviousMemory at the address receives the current byte of Memory, then
  // Memory receives the low 8 bits of the value.
  virtual void WriteData(int32_t address, int32_t value);
  virtual int32_t ReadData(int32_t address) { return Memory.Read(address); }
  int32_t ReadDataRaw(int32_t address) { return Memory.Read(address); }
  // One instruction; 0, or the error number of a failed instruction.
  virtual int32_t Step() = 0;
  bool DataChanged(int32_t address) const {
    return PreviousMemory.Read(address) != Memory.Read(address);
  }
  int32_t ReadPreviousData(int32_t address) const { return PreviousMemory.Read(address); }
  virtual bool CanStepOut() { return true; }
  virtual bool IsFreeRunning() { return false; }
  virtual void SnapshotRegisters() {}
  virtual int32_t Stop() {
    Running = 0;
    return 0;
  }

  // --- non-virtual operations
  int64_t AddCycles(int64_t cycles) {
    LastCycles = cycles;
    TotalCycles += cycles;
    return TotalCycles;
  }
  // A bits-wide two's complement field: a value of at least 2^(bits-1)
  // becomes value - 2^bits.
  static void SignExtend(uint32_t& value, uint8_t bits) {
    if (bits == 0 || bits >= 32) return;
    if (value >= (uint32_t{1} << (bits - 1))) value -= (uint32_t{1} << bits);
  }

  // The program from a flash image (an Intel HEX file): every word of the
  // image gets a record of its own, decoded with the instruction table, so
  // that flash reads see every byte and a jump into the second word of a
  // two-word instruction finds the word there. Bytes the image leaves out
  // stay empty slots. A word that is no instruction gets a record without a
  // handler: executing it fails with seNoHandler.
  void LoadFlashImage(const THexImage& image);
  // Reads an Intel HEX file into the code table; the error text, or empty on
  // success. Data beyond the device's flash is refused.
  std::string LoadHexFile(const std::string& path);

  void SetErrorHandler(TSimErrorHandler handler) { OnError = std::move(handler); }

  // --- the debug file
  // Loads the program and its source mapping from a debug file: the code
  // table, the line table, the source files, routines, types and one watch
  // per variable, with the register scopes and frame offsets of locals and
  // parameters. A missing file changes nothing. The error text, or empty on
  // success; a damaged file is refused with the reason (what was read before
  // the damage stays).
  std::string LoadDebugFile(const std::string& path);
  // Copies count bytes of data memory from the address upwards into the
  // buffer; -1 (nothing written) when count is 0, else 0.
  virtual int32_t ReadBlock(int32_t address, uint32_t count, uint8_t* buffer);
  // Frame offsets and bit positions of the routines' locals and parameters,
  // and the frame offsets and validity ranges of their watches.
  void AssignFrameOffsets(const TSymbolList& symbols, TVarStringList& watches);
  // The routine whose code holds the program byte address; nullptr when none.
  TSymbol* FindRoutineAt(int32_t address);
  // Index of the file name (without folder, compared without regard to case)
  // in FileNames; -1 when absent.
  int32_t FileIndexOf(const std::string& path) const;

  // --- run control (the cores implement the commands)
  // The commands return 1 when their instruction budget ran out (call again)
  // and 0 when they are finished.
  virtual int32_t Reset() = 0;
  virtual int32_t StepOver() = 0;
  virtual int32_t StepInto() = 0;
  virtual int32_t StepOut() = 0;
  virtual int32_t Run() = 0;
  virtual int32_t RunToLine(const std::string& path, int32_t target) = 0;
  virtual bool CheckStop() { return false; }
  virtual void UpdateInstructionMode() {}

  // The source file of the current record; empty when it has none.
  const std::string& CurrentFileName() const { return FCurrentFileName; }
  int32_t CurrentFileIndex() const { return FCurrentFileIndex; }

  // --- state the front end reads
  TSymbol* CachedRoutine = nullptr;
  uint8_t SteppingFlag[2] = {0, 0};
  std::string DeviceName;
  std::vector<const TDebugCodeStruct*> CodeTable;  // not owning
  int32_t StartLine = -1;
  int32_t StartFileIndex = -1;
  int64_t LastCycles = 0;
  int64_t ProgramCounter = 0;  // word address
  uint8_t HardwareSession = 0;
  TRamArrayList Memory;
  TRamArrayList PreviousMemory;
  uint8_t StepArmed = 0;
  uint8_t InstructionMode = 0;
  std::vector<std::string> FileNames;
  int32_t CurrentLine = 0;
  int64_t TotalCycles = 0;
  uint8_t Running = 0;

  TSymbolList SymbolList;      // symbols the debug file delivers (not owning)
  TSymbolPool OwnedSymbols;    // every symbol the reader creates
  TSymbolList Routines;        // routine symbols (not owning)
  TSymbolContainer TypeSymbols;  // type symbols by assembler name
  const TBreakPointList* BreakpointSource = nullptr;  // the front end's, not owned
  // The front end's project search paths (not owned); nullptr when none.
  const std::vector<std::string>* SearchPaths = nullptr;
  void SetSearchPaths(const std::vector<std::string>* paths) { SearchPaths = paths; }
  // The breakpoint list the stop checks read.
  void SetBreakpointView(const TBreakPointList* list) { BreakpointSource = list; }
  int64_t ResetBudget = kResetBudget;  // instructions of Reset's start-up run
  std::string ListingFileName;
  std::unique_ptr<TVarStringList> GlobalWatches = std::make_unique<TVarStringList>();
  std::unique_ptr<TVarStringList> MemberWatches = std::make_unique<TVarStringList>();
  // One entry per instruction record: source file name and line; sorted.
  std::vector<std::pair<std::string, int32_t>> LineTable;
  std::unique_ptr<TQclReader> Reader;

  const TSimDevice& DeviceInfo() const { return FDevice; }
  // Bytes of data memory: addresses from here up read 0, writes are lost.
  int32_t DataSize() const { return FDataSize; }
  // Counts the loads of a program; a core that keeps something derived from
  // the code table rebuilds it when the count moved.
  uint64_t CodeGeneration() const { return FCodeGeneration; }

 protected:
  // Reports a failed instruction through the error handler and clears Running.
  void ReportError(int32_t number, const std::string& detail = {});
  void SetCurrentFile(int32_t index) {
    if (index == FCurrentFileIndex) return;
    FCurrentFileIndex = index;
    if (index >= 0 && static_cast<size_t>(index) < FileNames.size())
      FCurrentFileName = FileNames[static_cast<size_t>(index)];
    else
      FCurrentFileName.clear();
  }

  // Finds the first watch of the name without regard to case; with
  // skipParameters, a watch of a parameter (storage class 3) found first is
  // dropped from the list and the search goes on after it.
  TWatchClass* FindWatch(TVarStringList& watches, const std::string& name, bool skipParameters);

  TSimDevice FDevice;
  int32_t FDataSize = kSimDataSize;
  TSimErrorHandler OnError;
  // Records of a program loaded from a flash image (debug files keep theirs
  // in the reader's image).
  std::vector<TDebugCodeStruct> FImageRecords;
  uint64_t FCodeGeneration = 0;

 private:
  std::string FCurrentFileName;
  int32_t FCurrentFileIndex = -1;
};

}  // namespace qb
