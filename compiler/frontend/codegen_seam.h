// What the semantic compiler needs of its neighbours that live outside the
// front end: the code generator, which turns a unit's intermediate code into
// library-file records, the AVR optimizer, and the build context, which holds
// the symbols of the device definition unit and of the loaded libraries.
//
// The compiler only talks to these two through the classes below. The AVR
// code generator derives from TVirtualCodeGen; the build context (TProcessor)
// implements IBuildContextSymbols next to the driver's view of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/ir/label_list.h"

namespace qb {

class TSymbol;
using TSymbolList = std::vector<TSymbol*>;
class TQCLFile;
class TMcuInfoAvr;
class TMIRmachine;
class IMirOptimizer;
class TMyHashedStringList;

// An internal error of the code generator: an operation it has no code for,
// or an intermediate instruction it cannot take. It names the routine being
// generated and the source position (file index into the machine's source
// files, and line) of the instruction; the compiler reports it there.
class TCodeGenError : public std::runtime_error {
 public:
  explicit TCodeGenError(const std::string& text, std::string routine = {}, int32_t fileIndex = -1,
                         int32_t line = 0)
      : std::runtime_error(text), Routine(std::move(routine)), FileIndex(fileIndex), Line(line) {}
  std::string Routine;
  int32_t FileIndex = -1;
  int32_t Line = 0;
};

// The abstract code generator. It shares the compiler's label list, calls back
// into the compiler's lookups and owns the unit's library-file image.
class TVirtualCodeGen {
 public:
  // Adds the routine found by its assembler name to the callees of a routine;
  // answers the callee or null.
  using TAddCalleeCallback = std::function<TSymbol*(TSymbol* routine, std::string_view asmName)>;
  // Finds a routine by name, forward routines included.
  using TFindRoutineCallback = std::function<TSymbol*(std::string_view name)>;
  // Finds any symbol by name.
  using TFindSymbolCallback = std::function<TSymbol*(std::string_view name)>;
  // Maps a device-register name to the register's symbol (kind variable) or null.
  using TRegisterLookupCallback = std::function<TSymbol*(std::string_view name)>;

  virtual ~TVirtualCodeGen() = default;

  // The label list is the compiler's own; label numbers are indexes into it.
  TLabelList* LabelList = nullptr;
  void* OwnerCompiler = nullptr;
  TAddCalleeCallback AddCallee;
  TFindRoutineCallback FindRoutine;
  TFindSymbolCallback FindSymbol;
  TRegisterLookupCallback FindRegister;
  // 1 when the unit used "DisableContextSaving".
  uint8_t ContextSavingDisabled = 0;
  TMcuInfoAvr* McuInfo = nullptr;
  // Name used for operands reached through a pointer.
  std::string PointerRegisterName = "Z";
  // The global symbols the unit uses (the compiler's list); set before
  // GenerateUnit.
  TSymbolList* UsedSymbols = nullptr;

  // The unit's library-file image; the compiler fills and saves it when the
  // unit is finished.
  virtual TQCLFile* LibraryFile() = 0;

  virtual void SetSsaMode(uint8_t flag) { SsaMode = flag; }
  // Empties the generated image and the per-unit state.
  virtual void Reset() {}

  int32_t NewLabel() { return LabelList->NewLabel(); }
  int32_t NewNamedLabel(const std::string& name) { return LabelList->NewNamedLabel(name); }
  int32_t NewEndLabel() { return LabelList->NewEndLabel(); }

  // Turns the optimized intermediate code of one unit into code records of
  // the library-file image.
  virtual void GenerateUnit(TMIRmachine& machine) = 0;

 protected:
  uint8_t SsaMode = 0;
};

// Makes the code generator that a compiler owns: the one the installed
// factory makes, or a stand-in whose GenerateUnit fails with a clear reason
// while no generator is installed. The driver installs the AVR code
// generator (qb_codegen) at start-up, so the front end links without it.
std::unique_ptr<TVirtualCodeGen> CreateAvrCodeGen();

using TCodeGenFactory = std::unique_ptr<TVirtualCodeGen> (*)();
// Installs the factory CreateAvrCodeGen uses from then on (null: the
// stand-in again).
void SetAvrCodeGenFactory(TCodeGenFactory factory);

// Makes the optimizer a compiler's intermediate-code machine owns: the one
// the installed factory makes, or none while no factory is installed (the
// machine then fails to optimize with a clear reason). The driver installs
// the AVR optimizer (qb_avr_opt) at start-up, so the front end links without
// it.
std::unique_ptr<IMirOptimizer> CreateAvrOptimizer();

using TMirOptimizerFactory = std::unique_ptr<IMirOptimizer> (*)();
// Installs the factory CreateAvrOptimizer uses from then on (null: none).
void SetAvrOptimizerFactory(TMirOptimizerFactory factory);

// What the compiler reads of the build context of one device: the public
// symbols of the definition unit and of the loaded libraries, and its flags.
// (The driver's IBuildContext is its view of the same object: the library
// build.)
class IBuildContextSymbols {
 public:
  virtual ~IBuildContextSymbols() = default;
  // Variables, constants and registers, by name.
  virtual TMyHashedStringList* DeviceSymbols() = 0;
  // Routines, by name.
  virtual TMyHashedStringList* DeviceRoutines() = 0;
  // Types.
  virtual TMyHashedStringList* DeviceTypes() = 0;
  // Device register names with their symbols, in declaration order (register
  // bits follow their register).
  virtual TMyHashedStringList* DeviceRegisters() = 0;
  // Full names of the library files whose symbols were loaded, in load order.
  virtual TMyHashedStringList* LibraryModules() = 0;
  virtual bool ForceRebuild() const = 0;
  virtual bool BuildAsLibrary() const = 0;
};

}  // namespace qb
