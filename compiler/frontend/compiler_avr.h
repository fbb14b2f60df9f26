// The AVR specialisation of the semantic compiler: which registers carry
// parameters and results, how big a type is, which memory spaces and pointer
// kinds exist, the device's built-in routines, inline assembly, calls,
// assignments and copies, and the declaration specifiers. It is the only
// concrete compiler class; owners (the console driver, the IDE's background
// parse) create it or derive from it.
#pragma once

#include "compiler/frontend/compiler.h"

namespace qb {

class TPascalCompilerAVR : public TPascalCompiler {
 public:
  TPascalCompilerAVR();
  ~TPascalCompilerAVR() override;

  // --- slots filled here ---
  void SetupResultRegister(TSymbol* result) override;
  void SetProjectInfo(TProjectInfo* projectInfo) override;
  void SetRoutineFrameSpace(TSymbol* routine, uint8_t memoryModel) override;
  int32_t SetSpaceSpecifier(uint8_t space, TDeclSpecifiers& group, bool override) override;
  void SetDistanceSpecifier(uint8_t distance, TDeclSpecifiers& group) override;
  void EmptyHook4(TSymbol* routine) override;
  void AssignRegisterParameters(TSymbol* routine) override;
  double FloatFromSymbol(const TSymbol* constant) override;
  void EmptyHook5() override;
  TSymbol* NewFloatConstant(bool single, bool isDouble, double value) override;
  int32_t SizeOfType(TSymbol* symbol, uint8_t typeCode) override;
  TSymbol* CallRoutineSymbol(TSymbol* routine, bool& failed) override;
  int32_t PassParameters(const TSymbolList& formals) override;
  int32_t EmptyHook6() override;
  int32_t ParseRoutineDirectives(TSymbol* routine) override;
  void ParseDeclarationSpecifiers(TSpecifiers& specifiers, uint16_t allowed, bool lookahead,
                                  std::string& stopText) override;
  int32_t EmitAsmLines(const std::string& line, int32_t variant, int32_t sourceLine,
                       uint8_t flag) override;
  int32_t EmitReturnInstruction() override;
  void ParseGoto() override;
  int32_t ParseGosub() override;
  TSymbol* ParseSleep() override;
  std::unique_ptr<TPascalCompiler> NewCompiler() override;
  void WriteGeneralInfo() override;
  int32_t FinishUnit() override;
  void RegisterBuiltins() override;
  void EmitAssign(TSymbol* dest, TSymbol* source) override;
  int32_t CopyStructure(TSymbol* dest, TSymbol* constant) override;
  int32_t CopyStructureIndirect(TSymbol* dest, TSymbol* constant) override;
  TSymbol* AddressOf(TSymbol* symbol, TSymbol* target, uint8_t flag) override;
  void EmitStringAppend(TSymbol* dest, TSymbol* left, TSymbol* right,
                        int32_t appendCount) override;
  // R25:R24 as a word of a library-copy reservation (the block length or a
  // string's end address the copy routines take there).
  TSymbol* ReservedRegisterWord(TSymbol* reservation);
  TSymbolList FittedElements(TSymbol* dest, const TSymbolList& elements);
  int32_t ComparePointerKinds(TSymbol* a, TSymbol* b) override;
  void EmitDelay(double microseconds) override;
  TDelayConstants DelayLoopConstants() override;
  void EmitDelayLoop(int32_t levels, int32_t k1, int32_t k2, int32_t k3, int32_t k4) override;
  void EmitNops(int64_t count) override;
  void ResolveHandlerList() override;
  void AdjustInstruction(TinstMIR* instruction) override;
  TSymbol* FindSymbol(std::string_view name, const TSymbol* excluded = nullptr) override;
  TSymbol* FindByAssemblerName(std::string_view asmName) override;
  int32_t Compile(bool isModule) override;
  void SetMemoryModel(uint8_t model) override;

  // --- non-virtual operations ---
  void SetRebuildFlag(uint8_t flag) { RebuildFlag = flag; }
  // The device register of that name (kind variable) or null.
  TSymbol* FindDeviceRegister(std::string_view name);
  void ConnectOptimizer();
  void WriteContextSavingInfo();

  // Divisor choices of the serial and two-wire initialisers, computed from
  // the clock in Hz and the requested rate (not 0).
  struct TBaudChoice {
    bool Valid = false;       // false: the clock cannot produce the rate
    int64_t Value = 0;        // divisor (XMEGA: BSEL with the scale in bits 12-15)
    bool DoubleSpeed = false;  // double-speed (XMEGA: CLK2X) bit set
    int32_t Prescaler = 0;    // two-wire prescaler index 0-3
    int64_t Rate = 0;         // the rate the hardware produces
    long double ErrorPercent = 0;  // (Rate / rate - 1) x 100
    bool Hint = false;        // the deviation is worth a warning
  };
  static TBaudChoice ChooseUartDivisor(long double clockHz, uint32_t rate, bool hasDoubleSpeed);
  static TBaudChoice ChooseTwiDivisor(long double clockHz, uint32_t rate, bool hasPrescaler);
  static TBaudChoice ChooseXmegaTwiDivisor(long double clockHz, uint32_t rate);
  static TBaudChoice ChooseXmegaBaud(long double clockHz, uint32_t rate);

  // --- state ---
  // The device's RAMPZ register, made by every Compile.
  TSymbol* RampzSymbol = nullptr;
  uint8_t RebuildFlag = 0;
  // Temporary the XMEGA serial initialiser reads, modifies and writes back.
  TSymbol* BaudScratch = nullptr;
};

}  // namespace qb
