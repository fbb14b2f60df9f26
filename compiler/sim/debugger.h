// The debugger interface: the one class through which the IDE's debugger and
// the COFF writer drive a simulated program. The cores (the classic AVR core
// and, later, the XMEGA core) derive from it.
//
// A program is a code table with one slot per program byte address; the slot
// of an instruction's first byte holds its record, the other slots hold
// nothing. Data memory is 32 KB of plain bytes (0..0x7FFF); nothing outside the
// program changes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler/model/qcl_file.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/ram_array.h"
#include "compiler/sim/sim_device.h"

namespace qb {

// Size of the simulated data memory.
constexpr int32_t kSimDataSize = 0x8000;

// Error numbers of a failed instruction.
enum TSimError : int32_t {
  seNone = 0,
  seEicallSmallFlash = 1,   // EICALL on a device with at most 64K words of flash
  seSkipWithoutTarget = 2,  // a skip with no instruction record at the next word
  seNoHandler = 3,          // an instruction type without a handler (SPM Z+, or a damaged record)
  sePcOutside = 4,          // the program counter lies beyond the code table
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

  // The source file of the current record; empty when it has none.
  const std::string& CurrentFileName() const { return FCurrentFileName; }
  int32_t CurrentFileIndex() const { return FCurrentFileIndex; }

  // --- state the front end reads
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

  const TSimDevice& DeviceInfo() const { return FDevice; }

 protected:
  // Reports a failed instruction through the error handler and clears Running.
  void ReportError(int32_t number);
  void SetCurrentFile(int32_t index) {
    if (index == FCurrentFileIndex) return;
    FCurrentFileIndex = index;
    if (index >= 0 && static_cast<size_t>(index) < FileNames.size())
      FCurrentFileName = FileNames[static_cast<size_t>(index)];
    else
      FCurrentFileName.clear();
  }

  TSimDevice FDevice;
  TSimErrorHandler OnError;
  // Records of a program loaded from a flash image (debug files keep theirs
  // in the reader's image).
  std::vector<TDebugCodeStruct> FImageRecords;

 private:
  std::string FCurrentFileName;
  int32_t FCurrentFileIndex = -1;
};

}  // namespace qb
