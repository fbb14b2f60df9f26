// The AVR linker: joins the compiled-library files of one program (the
// device's definition unit, the program's units and the libraries they use),
// resolves their references, builds one call group per entry routine, places
// code and data in the device's memories, adds the start-up code and writes
// the Intel HEX file and the link statistics.
//
// Library files may come from elsewhere without their sources, so the linker
// trusts no index a file holds: every symbol, extern and label index of a
// code record and every code range is checked against the file it came from,
// and a damaged file is reported naming it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compiler/avr/linker/disassm_list.h"
#include "compiler/avr/linker/rom_chunks.h"
#include "compiler/isa/code_struct.h"
#include "compiler/isa/encoding.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/offset_lists.h"
#include "compiler/model/symbol.h"

namespace qb {

class TMcuInfoAvr;
class TQCLFile;
class TQclReader;

// What the linker takes of the build settings.
struct TLinkSettings {
  std::string ProjectName;
  std::string HexFile;
  std::string ListFile;      // the listing, written with debug information
  std::string DebugFile;     // the debug file
  std::string MapFile;       // the disassembly map (project file with ".dlt")
  std::string ProjectFolder; // with trailing "/": the call-depth report goes there
  std::vector<std::string> SearchPaths;  // each with trailing "/"
  // Where a file lies: a unit's library file where the compiler wrote it,
  // else the first search path holding the file, as search path + name;
  // empty when none does.
  std::function<std::string(const std::string&)> FindFile;
};

// The linker's working values of one routine.
struct TRoutineLink {
  int32_t Unit = -1;          // index of the file it was loaded from
  int32_t CallDepth = 0;
  int32_t Priority = 0;       // -1 main; 1000 - vector address for an interrupt routine
  int32_t VectorAddress = -1; // the interrupt vector it serves
  int32_t JumpEntry = -1;     // word address of its jump-table entry
  int32_t RealAddress = -1;   // its code when its address is a handler-table entry
  bool Fixed = false;         // placed at a fixed address in the first ROM pass
  bool CodeLoaded = false;
  // The RAMPZ value the routine returns with: 0-255, -1 unknown or varying,
  // 100 while it is tracked and when it returns RAMPZ as it found it.
  int32_t Rampz = -1;
  std::vector<TCodeStruct*> Code;  // owned by the linker
};

// One linked file.
struct TLinkUnit {
  std::string Path;        // as given; also the name the offset lists know it by
  std::string SourceName;  // recorded in the file
  bool Xmega = false;
  int32_t SymbolBase = 0, SymbolCount = 0;
  int32_t ExternBase = 0, ExternCount = 0;
  int32_t AddressTakenBase = 0, AddressTakenCount = 0;
  int32_t LabelBase = 0, LabelCount = -1;  // -1 until its code is read
  bool CodeRead = false;
  std::vector<std::string> SourceNames;  // source files its records name
  std::vector<std::unique_ptr<TCodeStruct>> Code;  // its code section
};

class TAvrLinker : private TRecordResolver {
 public:
  TAvrLinker();
  ~TAvrLinker() override;
  TAvrLinker(const TAvrLinker&) = delete;
  TAvrLinker& operator=(const TAvrLinker&) = delete;

  // --- settings ---------------------------------------------------------------
  void SetDebugInfo(bool on) { FDebug = on; }
  void SetOutputOptions(int32_t bits) { FOutputOptions = bits; }
  void SetLongHex(bool on) { FLongHex = on; }
  void SetSettings(const TLinkSettings& settings) { FSettings = settings; }
  void SetMcuInfo(TMcuInfoAvr* mcu) { FMcu = mcu; }
  void SetMessageHandler(TMessageCallback handler) { FMessageHandler = std::move(handler); }
  void SetStatusHandler(TMessageCallback handler) { FStatusHandler = std::move(handler); }

  // --- operations ---------------------------------------------------------------
  void Reset();
  // Links the files; the error count tells the outcome (0: linked and written).
  int32_t Link(const std::vector<std::string>& files);
  int32_t ErrorCount() const { return FErrorCount; }

  void PostError(int32_t number, int32_t line, const std::string& file, const std::string& a = {},
                 const std::string& b = {});
  void PostInfo(int32_t number, int32_t line, const std::string& file, const std::string& a = {},
                const std::string& b = {});
  void PostStatus(int32_t number, int32_t line, const std::string& file, const std::string& a = {},
                  const std::string& b = {});
  // Error 20: a routine named in the unit `usedIn` (its source file name)
  // that no linked file defines or places.
  void PostRoutineNotFound(const TSymbol* routine, int32_t line, const std::string& usedIn);

  TSymbol* FindSymbol(const std::string& asmName) const;
  TSymbol* FindSymbolAt(uint8_t kind, int64_t address) const;
  // The external at (-index - 1) of the selected file; nullptr outside the
  // file's externs (reported as damage).
  TSymbol* ExternAt(int32_t index, bool report);

  // --- results for callers and tests --------------------------------------------
  int64_t EffectiveAddress(const TSymbol* s) const;
  // The source line of the instruction `c` of `code`, as a message names
  // it: a code record keeps only the low 16 bits of its line, the latest
  // source-line record before it the whole line.
  static int32_t CodeLine(const std::vector<TCodeStruct*>& code, const TCodeStruct* c);
  // Size in words; stores every label's word offset in the label list.
  int32_t RoutineWords(TSymbol* routine, bool keep);
  const std::vector<TSymbolList>& CallGroups() const { return FCallGroups; }
  const TSymbolList& EntryRoutines() const { return FEntries; }
  const TSymbolList& RamVariables() const { return FRamVars; }
  const TSymbolList& RomConstants() const { return FRomConsts; }
  const TRoutineLink* LinkOf(const TSymbol* routine) const;
  const std::vector<std::string>& HexLines() const { return FHexLines; }
  TSymbol* VectorTable() const { return FVectorTable; }
  TSymbol* JumpTable() const { return FJumpTable; }
  TSymbol* HandlerTable() const { return FHandlerTable; }
  TSymbol* HeapArray() const { return FHeapArray; }
  TSymbol* InitRoutine() const { return FInitRoutine; }
  int32_t StackSize() const { return FStackSize; }
  bool NoLongJump() const { return FNoLongJump; }
  bool PointerCall() const { return FPointerCall; }
  // The code of a linked routine (the tables and the initialisation routine
  // included).
  const std::vector<TCodeStruct*>* CodeOf(const TSymbol* routine) const;
  // The placement of every linked item, one line each, in address order.
  std::string PlacementTable() const;
  // The program image the HEX file holds, from flash address 0 (0xFF where
  // nothing is written).
  std::vector<uint8_t> Image() const;
  // Call-depth report: its lines and the summed depth of every entry routine.
  const std::vector<std::string>& CallerTableLines() const { return FCallerTable; }
  int32_t TotalStackDepth() const { return FTotalStackDepth; }
  // Bytes of stack one activation of the routine uses.
  int32_t FrameSize(const TSymbol* routine) const;
  // What a routine's code pushes beyond its frame (see linker_calltree.cpp):
  // the most bytes pushed at any point, and the most pushed at a call
  // without that call's own arguments, which its callee's frame counts.
  struct TPushDepth {
    int32_t Peak = 0;
    int32_t AtCall = 0;
  };
  TPushDepth PushDepth(const TSymbol* routine);
  const std::vector<std::string>& ListingLines() const { return FListing; }
  const TDisAssmList& DisassemblyMap() const { return FDisAssm; }

 private:
  // Link steps.
  bool LinkFile(const std::string& path, bool checkName);
  void AddUsedLibraries(const std::vector<std::string>& names, std::vector<std::string>& pending);
  void LinkUsedLibraries(std::vector<std::string>& pending);
  void SetupHeap();
  void SetPriorities();
  void BuildNameIndex();
  void ResolveExterns();
  void SubstituteFarCopies();
  void ResolveAddressTaken();
  // Every symbol that an instruction of a linked routine names has its
  // address before the image is written: a routine without one is error 20,
  // any other symbol an internal error naming it.
  void CheckPlacedReferences();
  void BuildCallGroups();
  void VisitRoutine(TSymbol* root, TSymbolList& group);
  bool EnterRoutine(TSymbol* r, TSymbolList& group);
  void CallTargets(const TCalleeRef& call, TSymbolList& targets);
  void LoadCode();
  bool ReadUnitCode(int32_t unit);
  void CopyRoutineCode(TSymbol* r);
  void CheckSignature(TSymbol* caller, const TCodeStruct& call, const std::vector<TCodeStruct*>& code,
                      size_t headerAt);
  void InsertInterruptSaving();
  void RemoveDuplicateGroupMembers();
  void PlaceRam(int mode);
  void CompleteRamVariables();
  void ResolveAliases();
  void GroupInitialisedVariables();
  void RunPeephole(TSymbol* routine, bool secondMode);
  void RelaxJumps(TSymbol* routine);
  int64_t ShortenCallsIn(TSymbol* routine);
  void ShortenCalls();
  void TrackRampz(TSymbol* routine);
  void BuildRomChunks(TROMMemoryChunksList& chunks) const;
  void SizeVectorTable();
  void SizeJumpTable();
  void FillJumpTable();
  void SizeHandlerTable();
  void FillHandlerTable();
  int32_t PlaceRom(int pass);
  // The routines without an address in the order they are placed: deepest
  // call depth first, and each routine that ends in a relative jump to
  // another one (an entry of a library routine) right after that routine,
  // so that the jump reaches.
  void OrderForPlacement(TSymbolList& waiting);
  bool PlaceConstants(TROMMemoryChunksList& chunks, bool trial);
  // Reads of a flash constant within the 64 KB page it starts in (RAMPZ
  // loaded once with the constant's page, the index added to Z alone) of a
  // constant that crosses a page end: error 4 at each.
  void CheckReadsWithinOnePage();
  void SetupStackPointer();
  void BuildConstantImages();
  void BuildInitRoutine();
  void BuildVectorTable();
  int32_t WriteHex();
  void WriteRoutineHex(TSymbol* routine);
  void WriteConstantHex(TSymbol* constant);
  void AppendHexData(int64_t address, const uint8_t* data, size_t count);
  void PostStatistics();
  // Listing, debug file, disassembly map and call-depth report.
  class TOutputResolver;
  void StartDebugOutputs();
  void LoadSourceTexts();
  void CollectDebugOutputs();
  void CollectRoutineOutputs(TSymbol* routine, TOutputResolver& resolver);
  void CollectConstantOutputs(TSymbol* constant);
  void WriteListing();
  void WriteSymbolList();
  void WriteDebugInfo();
  void WriteCallerTable();
  // Writes an output file whole or not at all: lines end in CR LF; a
  // failure posts error 4 naming the file (the old file stays as it was).
  void SaveOutput(const std::string& fileName, const std::vector<std::string>& lines);
  void PostNotSaved(const std::string& fileName);
  void NoteFigures();
  std::vector<TSymbol*> CallListOf(TSymbol* routine);

  // Helpers.
  bool IsMainBlock(const TSymbol* r) const;
  bool IsEntry(const TSymbol* r) const;
  bool ShortJumps() const;
  bool NeedsJumpTable() const;
  TRoutineLink& LinkData(TSymbol* routine);
  int32_t UnitOf(const TSymbol* s) const;
  void SelectUnit(int32_t unit);
  const std::string& UnitName(int32_t unit) const;
  // A file-local symbol index of the selected unit: >= 0 a symbol of the
  // unit, < 0 one of its externs; nullptr (and a damage report) outside.
  TSymbol* SymbolRef(int32_t index, bool reportUnresolved = false) const;
  bool LabelInRange(int32_t label) const;
  void ReportDamage(int32_t unit, const std::string& what) const;
  std::string SymbolUnit(const TSymbol* s) const;
  TCodeStruct* NewRecord(const TCodeStruct* templ);
  TSymbol* NewSymbol();
  TSymbol* NewRoutine(const std::string& name, const std::string& asmName);
  std::vector<uint8_t> Signature(const TSymbol* routine) const;
  bool PointerMatches(const TSymbol* pointer, const TSymbol* routine) const;
  bool AddressChain(TSymbol* s);
  void AddRamVariable(TSymbol* s);
  void AddRomConstant(TSymbol* s);

  // TRecordResolver for the encoder, relative to the selected unit.
  bool IsXmega() const override;
  int64_t SymbolAddress(int32_t symbol) const override;
  int64_t EffectiveAddress(int32_t symbol) const override;
  int64_t LabelOffset(int32_t label) const override;
  std::optional<uint8_t> ExternConstantByte(int32_t symbol, int byte) const override;
  int BitPosition(int32_t symbol) const override;

  // State.
  TLinkSettings FSettings;
  TMcuInfoAvr* FMcu = nullptr;
  TMessageCallback FMessageHandler, FStatusHandler;
  bool FDebug = false;
  bool FLongHex = false;
  int32_t FOutputOptions = 255;
  mutable int32_t FErrorCount = 0;

  TSymbolPool FOwned;  // every symbol the linker and its reader create
  std::deque<std::unique_ptr<TCodeStruct>> FOwnedCode;
  std::unique_ptr<TQclReader> FReader;
  TListOffset<TSymbol> FPublic, FExterns;
  TStringListOffset FLabels;
  TSymbolContainer FTypes;
  std::vector<int32_t> FAddressTakenIndexes;
  TSymbolList FAddressTaken;
  std::vector<TLinkUnit> FUnits;
  int32_t FSelectedUnit = -1;
  std::unordered_map<const TSymbol*, int32_t> FUnitOfSymbol;
  std::unordered_map<const TSymbol*, TRoutineLink> FRoutineLinks;
  std::unordered_map<std::string, TSymbol*> FNameIndex;  // upper-cased assembler names
  // Every symbol of FPublic by upper-cased assembler name: the first
  // position holding it. Extended as FPublic grows; forgotten when an item
  // is replaced (ForgetPublicPositions).
  mutable std::unordered_map<std::string, int32_t> FPublicPositions;
  mutable int32_t FPublicIndexed = 0;  // positions of FPublic entered so far
  void ForgetPublicPositions() const;
  std::vector<std::pair<std::string, int32_t>> FDirectives;
  std::vector<std::string> FLinkedPaths;

  TSymbolList FEntries;
  std::vector<TSymbolList> FCallGroups;
  std::vector<uint32_t> FGroupMasks;
  TSymbolList FPlaceholders;
  TSymbolList FRamVars, FRomConsts, FInitVars, FImagesToKeep;
  std::set<const TSymbol*> FRamSet, FRomSet;
  std::vector<std::pair<int32_t, int32_t>> FInitGroups;  // first index in FInitVars, count
  std::unordered_map<const TSymbol*, int64_t> FGroupHead;  // image -> marker value
  std::unordered_map<const TSymbol*, std::vector<uint8_t>> FConstImages;

  TSymbol* FVectorTable = nullptr;
  TSymbol* FJumpTable = nullptr;
  TSymbol* FHandlerTable = nullptr;
  TSymbol* FInitRoutine = nullptr;
  TSymbol* FHeapArray = nullptr;
  TSymbol* FHeapSize = nullptr;
  TSymbol* FHeapStart = nullptr;
  int64_t FHeapBytes = 0;

  TROMMemoryChunksList FChunks;
  int32_t FOrgAll = -1;
  int32_t FHandlerLimit = 200;
  bool FOrgAllSet = false, FHandlerLimitSet = false;
  bool FNoContextSaving = false;
  bool FNoLongJump = false;
  bool FPointerCall = false;
  bool FExternParam = false;
  bool FFarConstants = false;
  int32_t FStackSize = 0;
  // The bytes of the HEX file in the order the linker wrote them, each
  // piece at its flash address; and the file's lines written from them.
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> FHexData;
  std::vector<std::string> FHexLines;

  std::set<const TSymbol*> FLinked;
  std::vector<std::string> FListing;
  std::vector<std::string> FSourceNames;  // every unit's source files, in unit order
  std::vector<int32_t> FSourceBase;       // per unit: its first entry in FSourceNames
  std::vector<std::vector<std::string>> FSourceTexts;
  std::unique_ptr<TQCLFile> FDebugImage;
  // Code of a line past 65,535 was written to the debug file without its
  // line (the record's line word cannot hold it), and the build was told.
  bool FDebugLineDropped = false;
  TDisAssmList FDisAssm;
  std::vector<std::string> FCallerTable;
  int32_t FTotalStackDepth = 0;
  int64_t FUsedRegisters = 0, FStaticRam = 0;
};

}  // namespace qb
