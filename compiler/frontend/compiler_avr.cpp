// The AVR specialisation: registers of parameters and results, type sizes,
// floating constants, the device registers, the compile entry, and the
// target slots for inline assembly, calls, addresses and copies.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "compiler/frontend/compiler_avr.h"
#include "compiler/frontend/operator_classes.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/asm_exporter.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

// A virtual call inside a constructor stops at this class, so a derived compiler's own
// RegisterBuiltins would not run from here.
TPascalCompilerAVR::TPascalCompilerAVR() { RegisterBuiltins(); }

TPascalCompilerAVR::~TPascalCompilerAVR() = default;

// ---------------------------------------------------------------------------
// Registers of results and parameters, frames

void TPascalCompilerAVR::SetupResultRegister(TSymbol* result) {
  if (result == nullptr) return;
  result->Name = "R16";
  result->AsmName = "R16";
  result->Address = 16;
  result->StorageClass = scGlobal;
  result->Space = spRx;
  result->Qualifier = qfVolatile;
  // The register is settled before the owner is looked up, so a result without a current routine
  // is still placed and only the usage marks are left out.
  TSymbol* holder = RoutineOf(CurrentRoutine);
  if (holder == nullptr || !holder->Routine) return;
  // Bit n of the mask stands for register Rn. A two-byte result also occupies R17, hence bit 17
  // below.
  holder->Routine->UsedRegisters |= 1u << 16;
  if (result->Size == 2) holder->Routine->UsedRegisters |= 1u << 17;
}

void TPascalCompilerAVR::SetProjectInfo(TProjectInfo* projectInfo) {
  ProjectInfo = projectInfo;
  // The lookup captures this compiler, so it must not be called after the compiler is destroyed.
  // It reads Processor at each call, so a processor set later is still found.
  if (CodeGen)
    CodeGen->FindRegister = [this](std::string_view name) { return FindDeviceRegister(name); };
}

// The memory model argument is ignored: frames go to data space whatever model is asked for.
void TPascalCompilerAVR::SetRoutineFrameSpace(TSymbol* routine, uint8_t) {
  TSymbol* holder = RoutineOf(routine);
  if (holder != nullptr && holder->Routine) holder->Routine->SetFrameSpace(spData);
}

void TPascalCompilerAVR::EmptyHook4(TSymbol*) {}
void TPascalCompilerAVR::EmptyHook5() {}
int32_t TPascalCompilerAVR::EmptyHook6() { return 0; }

// Hands out R2 to R9 first fit, in declaration order. A parameter that does not fit is passed over
// without closing the range: with sizes 4, 2, 4, 2 the first takes R2-R5, the second R6-R7, the
// third would end at 11 and stays out, and the last takes R8-R9.
void TPascalCompilerAVR::AssignRegisterParameters(TSymbol* routine) {
  TSymbol* holder = RoutineOf(routine);
  if (!SsaEnabled || holder == nullptr || !holder->Routine || !holder->Routine->Params) return;
  const TSymbolList& params = *holder->Routine->Params;
  // A trailing ellipsis keeps the whole list out of registers, the named parameters included.
  if (params.empty() || params.back() == nullptr || params.back()->TypeCode == tcEllipsis) return;
  int32_t next = 2;
  bool anyLocal = false;
  for (TSymbol* param : params) {
    if (param == nullptr || param->TypeCode == tcNone) continue;
    int32_t size = param->Size;
    // A size of 1000 can never end at or below 9, so arrays, records and unions passed by value
    // fail the test below and keep their place.
    if (!param->ByRef && (param->TypeCode == tcArray || param->TypeCode == tcRecord ||
                          param->TypeCode == tcUnion))
      size = 1000;
    if (next + size - 1 <= 9) {
      param->Address = next;
      param->Space = spRx;
      // Clearing the linkage is what lets the scan after the loop count only the parameters left
      // without a register.
      param->Linkage = lkNone;
      next += size;
    }
  }
  for (TSymbol* param : params) anyLocal = anyLocal || (param != nullptr && param->Linkage == lkLocal);
  // One parameter outside the registers is enough to mark R26 as used by the routine.
  if (anyLocal) holder->Routine->UsedRegisters |= 1u << 26;
}

// ---------------------------------------------------------------------------
// Floating constants and sizes

double TPascalCompilerAVR::FloatFromSymbol(const TSymbol* constant) {
  // The constant's value is held as the four bytes of a single, which are copied out and widened.
  // Value must hold at least four bytes.
  if (constant == nullptr) return 0.0;
  float value;
  static_assert(sizeof(value) == 4);
  std::memcpy(&value, constant->Value.data(), 4);
  return value;
}

// Both precision flags are ignored, since every floating constant is stored as a four-byte single
// even though its operand class is ocDouble.
TSymbol* TPascalCompilerAVR::NewFloatConstant(bool, bool, double value) {
  TSymbol* literal = NewPoolSymbol();
  literal->SetKind(skLiteral);
  literal->Assignable = false;
  TDeclSpecifiers specifiers;
  specifiers.OperandClass = ocDouble;
  literal->SetDeclSpecifiers(specifiers);
  const double magnitude = std::fabs(value);
  // Zero is let through by itself because it lies below the lower bound. Other values must lie
  // roughly in the normal range of a single, so 1e-40 is reported, and so are infinities and NaN,
  // which fail the comparisons. The literal is still returned after the error, without a value
  // set.
  if (value == 0.0 || (magnitude >= 1.17549435082E-38 && magnitude <= 3.402823872035E38)) {
    float single = static_cast<float>(magnitude);
    if (value < 0) single = -single;
    literal->SetSingleValue(single);
  } else {
    Error(ceOutOfRange, CurrentPosition(), Parser->CurrentToken().MessageText());
  }
  literal->AsmName = Parser->CurrentToken().Text;
  SettleLiteralType(literal);
  return literal;
}

// A size already known wins over typeCode, and anything by reference counts as its two-byte
// address. The type code matters only for a symbol that has no size yet.
int32_t TPascalCompilerAVR::SizeOfType(TSymbol* symbol, uint8_t typeCode) {
  if (symbol == nullptr) return 0;
  if (symbol->Size > 0) return symbol->ByRef ? 2 : symbol->Size;
  if (symbol->ByRef) return 2;
  // Once an error is counted, an unsized symbol gives 0 instead of being worked out from possibly
  // incomplete declarations.
  if (ErrorCount > 0) return 0;
  TSymbol* reached = symbol;
  int32_t size = 1;
  switch (typeCode) {
    case tcWord:
    case tcInteger:
      size = 2;
      break;
    case tcLongWord:
    case tcLongInt:
    case tcFloat:
    case tcDouble:
      size = 4;
      break;
    case tcSBit:
    case tcBit:
    case tcUnion:
      size = 0;
      break;
    case tcPointer:
      size = PointerKind(symbol) == 1 ? 2 : Machine->PointerSize(symbol);
      break;
    case tcArray: {
      TSymbol* s = symbol;
      size = -1;
      // Follows the base types to the first one with bounds or a known size. The step limit ends
      // the walk if the chain loops.
      for (int steps = 0; s != nullptr && steps < kChainWalkLimit; ++steps) {
        reached = s;
        if (s->ArrayBounds) break;
        if (s->Size > 0) {
          size = s->Size;
          break;
        }
        s = s->BaseType;
      }
      if (size >= 0) break;
      if (s == nullptr || !s->ArrayBounds) {
        size = 0;
        break;
      }
      TSymbol* element = s->BaseType;
      // Nested arrays resolve from the inside out: 3 rows of 4 words give 4 x 2 = 8 for a row,
      // then 3 x 8 = 24.
      int32_t elementSize = element != nullptr ? SizeOfType(element, SettleLiteralType(element)) : 0;
      // The product is formed in 64 bits and then capped: 70000 elements of 40000 bytes make
      // 2800000000, which would overflow int32_t and becomes INT32_MAX.
      int64_t total = static_cast<int64_t>(s->ArrayBounds->Count) * elementSize;
      size = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
      // Stored on the array type, so a later call returns a positive size at once without another
      // walk.
      s->Size = size;
      s->SetTypeCode(tcArray);
      break;
    }
    case tcRecord: {
      TSymbol* last = symbol;
      // The member list is taken from the last type of the chain, so an alias of a record gets the
      // size of the record it names.
      for (int steps = 0; last->BaseType != nullptr && steps < kChainWalkLimit; ++steps)
        last = last->BaseType;
      reached = last;
      size = 0;
      if (!last->Members) break;
      int64_t total = 0;
      for (TSymbol* member : *last->Members) {
        if (member == nullptr) continue;
        // A member whose base type is the record itself would need its own size to be known first.
        // It is reported and adds nothing to the sum.
        if (member->BaseType == last || member->BaseType == symbol) {
          Error(ceRecursiveType, CurrentPosition());
          continue;
        }
        uint8_t memberCode = member->TypeCode != tcNone ? member->TypeCode : SettleLiteralType(member);
        // Members are added without padding: a byte, a word and a long integer take 1 + 2 + 4 = 7.
        total += SizeOfType(member, memberCode);
      }
      size = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
      break;
    }
    default:
      size = 1;
      break;
  }
  // The test is on the type where the walk stopped, which may be by reference even though the
  // symbol passed in is not.
  if (reached != nullptr && reached->ByRef) return 2;
  return size;
}

// ---------------------------------------------------------------------------
// Devices, compile entry and lookups

TSymbol* TPascalCompilerAVR::FindDeviceRegister(std::string_view name) {
  if (Processor == nullptr) return nullptr;
  TMyHashedStringList* registers = Processor->DeviceRegisters();
  if (registers == nullptr) return nullptr;
  int32_t index = registers->IndexOf(name);
  if (index < 0) return nullptr;
  TSymbol* found = static_cast<TSymbol*>(registers->Objects(index));
  // The list stores untyped objects, and entries of another kind are treated as not found.
  return found != nullptr && found->Kind == skVariable ? found : nullptr;
}

TSymbol* TPascalCompilerAVR::FindSymbol(std::string_view name, const TSymbol* excluded) {
  return TPascalCompiler::FindSymbol(name, excluded);
}

TSymbol* TPascalCompilerAVR::FindByAssemblerName(std::string_view asmName) {
  return TPascalCompiler::FindByAssemblerName(asmName);
}

// Only the preparation is guarded here: an exception in it is reported and gives 1, while the
// inherited compile runs outside the try block.
int32_t TPascalCompilerAVR::Compile(bool isModule) {
  try {
    CreateMainRoutine(isModule);
    FindSymbol("SPL");
    FindSymbol("SREG");
    const bool xmega = McuInfo != nullptr && McuInfo->IsXmega();
    RampzSymbol = NewPoolSymbol();
    RampzSymbol->Name = xmega ? "CPU_RAMPZ" : "RAMPZ";
    RampzSymbol->AsmName = RampzSymbol->Name;
    RampzSymbol->SetTypeCode(tcByte);
    RampzSymbol->Size = 1;
    // Classic devices map I/O registers 32 bytes up in data space, so 91 is I/O address 59 plus
    // 32. XMEGA has no such offset.
    RampzSymbol->Address = xmega ? 59 : 91;
    RampzSymbol->StorageClass = scGlobal;
    RampzSymbol->Space = spIo;
    if (CodeGen) CodeGen->SetSsaMode(SsaEnabled);
    if (Processor != nullptr && Machine->Optimizer) Machine->Optimizer->SetRebuildFlag(RebuildFlag);
  } catch (const std::exception& e) {
    ReportFailure("Compile", &e);
    return 1;
  }
  return TPascalCompiler::Compile(isModule);
}

void TPascalCompilerAVR::SetMemoryModel(uint8_t model) { MemoryModel = model; }

// Creates exactly this class, even when called on a derived compiler, and the caller owns the
// result.
std::unique_ptr<TPascalCompiler> TPascalCompilerAVR::NewCompiler() {
  return std::make_unique<TPascalCompilerAVR>();
}

// While a call is being built (CallDepth above 0), a copy into a parameter outside the registers
// becomes a push. Copies to register parameters, and copies made outside a call, stay as they are.
void TPascalCompilerAVR::AdjustInstruction(TinstMIR* instruction) {
  if (instruction == nullptr || instruction->Kind != ikAssign || instruction->Operator != opCopy)
    return;
  TSymbol* dest = instruction->Dest;
  if (dest != nullptr && dest->StorageClass == scParameter && dest->Space != spRx && CallDepth > 0)
    instruction->Operator = opPush;
}

TDelayConstants TPascalCompilerAVR::DelayLoopConstants() {
  TDelayConstants c;
  // The values depend on each other: each W is 256 times the one below plus 2 (3 x 256 + 2 = 770),
  // each T is its W plus 3 per level (770 + 6 = 776), and Max is 256 x W4 + 3. Changing one alone
  // breaks the series.
  c.T4 = 50463246;
  c.T3 = 197131;
  c.T2 = 776;
  c.T1 = 6;
  c.Max = 12918587907LL;
  c.W4 = 50463234;
  c.W3 = 197122;
  c.W2 = 770;
  c.W1 = 3;
  c.Overhead = 3;
  c.Div = 1;
  c.Mul = 1;
  return c;
}

// ---------------------------------------------------------------------------
// Target slots of later parts of the compiler

// "SLEEP" with an optional "()"; nothing is emitted once errors are counted.
TSymbol* TPascalCompilerAVR::ParseSleep() {
  if (Parser->LookaheadToken().LowText == "(") {
    NextToken();
    NextToken();
    Expect(")");
  }
  if (ErrorCount == 0) EmitAsmLines("SLEEP ", 1, CurrentLine(), 1);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Pointer kinds, handler lists, general information and the unit finish

namespace {

bool InRange(uint8_t code, uint8_t low, uint8_t high) { return code >= low && code <= high; }
bool IsComplexOrRoutine(uint8_t code) {
  return code == tcArray || code == tcRecord || code == tcUnion || code == tcRoutine;
}

}  // namespace

// Returns 0 when nothing needs reporting, otherwise a code naming the mismatch. The order of the
// arguments matters: far code against near code gives 0, but near against far gives 2.
int32_t TPascalCompilerAVR::ComparePointerKinds(TSymbol* a, TSymbol* b) {
  if (a == nullptr || b == nullptr) return 0;
  const int kindA = PointerKind(a);
  const int kindB = PointerKind(b);
  if (kindA != kindB) {
    switch (kindA) {
      case pkRoutine: return 3;
      case pkFarCode: return kindB == pkNearCode ? 0 : 4;
      case pkNearCode: return 2;
      case pkData: return 1;
      default: return 0;
    }
  }
  // The designated operands, without leaving any code behind.
  const int32_t mark = Machine->Count();
  // Dereferencing may append instructions. The loop below removes them from the end down to the
  // mark, so earlier code keeps its positions.
  TSymbol* targetA = Dereference(a);
  TSymbol* targetB = Dereference(b);
  while (Machine->Count() > mark) Machine->Delete(Machine->Count() - 1);
  if (targetA == nullptr || targetB == nullptr) return 0;
  const uint8_t ta = SettleLiteralType(targetA);
  const uint8_t tb = SettleLiteralType(targetB);
  if (ta == tb) {
    switch (ta) {
      // Pointers to pointers are compared level by level, and the code of the innermost difference
      // is passed up unchanged.
      case tcPointer: return ComparePointerKinds(targetA, targetB);
      case tcArray: return 50 * ArrayElementsDiffer(targetA, targetB);
      case tcRecord:
      case tcUnion: return 30 * StructuresDiffer(targetA, targetB);
      case tcRoutine: {
        if (!SameRoutineSignature(targetA, targetB)) return 20;
        TSymbol* ra = RoutineOf(targetA);
        TSymbol* rb = RoutineOf(targetB);
        if (ra != nullptr && rb != nullptr && ra->Routine && rb->Routine) {
          // Equal signatures are not enough: a call through the pointer must find each parameter
          // in the same space, so one in a register on one side and in memory on the other also
          // gives 20.
          const TSymbolList& pa = *ra->Routine->Params;
          const TSymbolList& pb = *rb->Routine->Params;
          for (size_t i = 0; i < pa.size() && i < pb.size(); ++i)
            if (pa[i] != nullptr && pb[i] != nullptr && pa[i]->Space != pb[i]->Space) return 20;
        }
        return 0;
      }
      default: return 0;
    }
  }
  // This has to come before the integral test: a byte against a record gives -4, whereas another
  // integral type against a record gives 5.
  if ((ta == tcByte && tb != tcRoutine) || (tb == tcByte && ta != tcRoutine)) return -4;
  if (IsIntegralTypeCode(ta)) {
    if (InRange(tb, tcByte, tcDouble) || tb == tcPointer || tb == tcChar) return -2;
    if (IsComplexOrRoutine(tb)) return 5;
    return 0;
  }
  if (ta == tcFloat || ta == tcDouble) {
    if (IsIntegralTypeCode(tb)) return -3;
    if (IsComplexOrRoutine(tb)) return 6;
    return 0;
  }
  switch (ta) {
    case tcPointer: return IsIntegralTypeCode(tb) ? -1 : 8;
    case tcArray: return 9;
    case tcRecord: return 10;
    case tcUnion: return 11;
    case tcRoutine: return 7;
    default: return 0;
  }
}

void TPascalCompilerAVR::WriteGeneralInfo() {
  TQCLFile* file = CodeGen ? CodeGen->LibraryFile() : nullptr;
  if (file != nullptr) {
    // Without device information the flash counts as small and the entry gets 0.
    const bool large = McuInfo != nullptr && !McuInfo->IsFlashAtMost64KWords();
    file->AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(6, large ? 1 : 0, std::string()));
  }
  TPascalCompiler::WriteGeneralInfo();
  WriteContextSavingInfo();
}

// The entry has the same contents each time, so its presence alone carries the setting.
void TPascalCompilerAVR::WriteContextSavingInfo() {
  if (!ContextSavingDisabled) return;
  TQCLFile* file = CodeGen ? CodeGen->LibraryFile() : nullptr;
  if (file != nullptr) file->AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(7, 0, std::string()));
}

void TPascalCompilerAVR::ConnectOptimizer() {
  if (CodeGen) CodeGen->McuInfo = McuInfo;
}

int32_t TPascalCompilerAVR::FinishUnit() {
  // The code generator gets the device information and the context saving setting before the
  // inherited finish runs.
  ConnectOptimizer();
  if (CodeGen) CodeGen->ContextSavingDisabled = ContextSavingDisabled;
  const int32_t result = TPascalCompiler::FinishUnit();
  // The unit's assembly text beside its library file (option -O, bit 0;
  // bit 6 interleaves the source lines).
  if (ErrorCount == 0 && (OutputOptions & 1) != 0) {
    TQclExporterAvr exporter;
    exporter.SearchPaths = SearchPaths;
    const std::string library = LibraryFileOf(FileName);
    if (exporter.Export(library, (OutputOptions & 0x40) != 0) != 0) {
      // A failed export returns the error count in place of the inherited result.
      Error(55, CurrentPosition(), platform::ChangeFileExt(library, ".asm"));  // not accessible
      return ErrorCount;
    }
  }
  return result;
}

}  // namespace qb
