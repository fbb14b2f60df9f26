// An interpreter of the intermediate code with a memory model, for tests
// that run a unit's code before and after a transformation and compare what
// it computed.
//
// Memory is one flat 64 KB data space. Registers lie at 0..31 and I/O
// registers above them, as on the device; a symbol placed at an address
// (registers, register parameters, absolute variables) lives there. Other
// globals get addresses from 0x0100 upwards, in the order they are first
// touched; locals, parameters and temporaries get slots in the frame of
// the routine activation that touches them, on a stack that grows down
// from the top. A view (a symbol with an Owner that is not a routine) lies
// at its root variable's address plus its Offset; a symbol with a Referent
// lies where the Referent points. Calls pass stack parameters (opPush) into
// the callee's new frame, by value or, for by-reference parameters, as an
// address. The run-time library's block and string copies are carried out
// by name. Every byte of a frame starts poisoned: reading a temporary that
// nothing wrote stops the run with a failure naming it.
//
// Where a symbol lives is decided by Place(); a subclass may override it
// (for code whose symbols have been given registers, say).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/ir/mir_machine.h"
#include "compiler/model/symbol.h"

namespace qb::testing {

class IrInterpreter {
 public:
  static constexpr int32_t kMemorySize = 0x10000;
  static constexpr int32_t kFirstGlobal = 0x0100;
  static constexpr int32_t kStackTop = 0xFF00;

  explicit IrInterpreter(const TMIRmachine& machine);
  virtual ~IrInterpreter() = default;

  // Runs the routine whose begin instruction names it (case-insensitive)
  // until it returns. False after a failure (see Failure).
  bool Run(const std::string& routineName = "main");

  std::string Failure;
  int64_t StepLimit = 5'000'000;
  std::vector<uint8_t> Memory;

  // The bytes of every global variable the run touched, by assembler name.
  std::map<std::string, std::vector<uint8_t>> Globals() const;

 protected:
  struct Frame {
    const TSymbol* Routine = nullptr;
    std::unordered_map<const TSymbol*, int32_t> Slots;
  };
  struct Value {
    bool Float = false;
    int64_t Int = 0;
    double Real = 0;
  };

  // Address of a root symbol (no owner, or a routine as owner) in frame.
  virtual int32_t Place(const TSymbol* root, Frame& frame);
  int32_t Allocate(int32_t size, bool poisoned);

 private:
  struct Location {
    int32_t Address = 0;
    int32_t Bit = -1;  // a bit of the byte at Address
  };

  const TMIRmachine& machine_;
  std::vector<uint8_t> written_;
  std::unordered_map<int32_t, int32_t> labelAt_;
  std::vector<int32_t> routineBegins_;
  std::unordered_map<const TSymbol*, int32_t> globals_;
  std::map<std::string, const TSymbol*> globalNames_;
  int32_t nextGlobal_ = kFirstGlobal;
  int32_t stackPointer_ = kStackTop;
  std::vector<Frame> frames_;
  Frame pending_;  // the frame the next call's stack parameters go into
  bool hasPending_ = false;
  std::vector<uint8_t> returned_;

  bool Fail(const std::string& text);
  Location Locate(const TSymbol* s);
  int32_t AddressValue(const TSymbol* s);
  Value Read(const TSymbol* s);
  Value ReadAs(const TSymbol* s, const TSymbol* cast);
  void Write(const TSymbol* s, const Value& v);
  int64_t ReadBytes(int32_t address, int32_t size, bool isSigned, const TSymbol* what);
  void WriteBytes(int32_t address, int32_t size, uint64_t value);
  bool Execute(const TinstMIR& i, int32_t& pc);
  bool Call(const TSymbol* routine, int32_t& pc);
  bool CallLibrary(const std::string& name);
  // A routine of the run-time library, carried out by name (a unit may
  // declare stand-ins for them; their bodies are not run).
  bool IsLibraryCall(const TSymbol* routine) const;
  int32_t FindRoutine(const TSymbol* routine) const;
  int32_t RoutineId(const TSymbol* routine) const;
  bool failed_ = false;
};

}  // namespace qb::testing
