// Start-up code and built-in tables: routine sizes and label offsets, the
// interrupt vector table, the jump table, the handler table, the stack-pointer
// set-up and the routine that copies initial values from flash to RAM.
#include <algorithm>

#include "compiler/avr/linker/linker.h"
#include "compiler/avr/linker/peephole.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb {

namespace {

// Builds the code an AVR program needs around its routines, as instruction records held in the
// link data of the symbols they belong to. The tables come in two steps: a sizing method gives the
// words to reserve before placement, and a filling or building method writes the records once
// routine addresses are known. The methods share the entry list, whose first item is the main
// routine, the call groups and the per-symbol link data. BuildVectorTable reads the JumpEntry
// values that FillJumpTable stores, so the jump table has to be filled first.
constexpr int64_t kWordLimit16 = 0xFFFF;

bool IsRegister(const TCodeStruct* r, int reg) {
  return (r->Kind1() == okNumber || r->Kind1() == okImmediate) && r->Value1 == reg;
}

}  // namespace

// Adds up the instruction words of the routine and, on the way, stores the word offset of each
// label it meets, so it must run again after any change to the routine's records. With keep false,
// the main routine also gets room for the call that BuildInitRoutine inserts later; with keep true
// the code is counted as it stands.
int32_t TAvrLinker::RoutineWords(TSymbol* routine, bool keep) {
  TRoutineLink& l = LinkData(routine);
  int32_t count = 0;
  // The room matches the longest call BuildInitRoutine can insert: CALL takes 2 words, and LDI,
  // LDI, ICALL take 3 where long jumps are ruled out.
  if (!keep && !FInitVars.empty() && platform::AnsiSameText(routine->AsmName, "_main")) count = FNoLongJump ? 3 : 2;
  // Label numbers are checked against the selected unit, so the routine's unit is selected first.
  // It stays selected on return.
  if (l.Unit >= 0) SelectUnit(l.Unit);
  for (TCodeStruct* c : l.Code) {
    if (c->Kind == rkLabel) {
      if (l.Unit >= 0 && LabelInRange(c->Value1)) FLabels.SetObjectAt(c->Value1, count);
    } else if (c->IsInstruction()) {
      count += InstructionWords(c->Instruction);
    }
  }
  return count;
}

// Sizes the vector table and moves the vector of each entry behind the main routine into
// VectorAddress, which BuildVectorTable later matches against the device's vectors.
void TAvrLinker::SizeVectorTable() {
  const auto& vectors = FMcu->InterruptVectors();
  const int64_t last = vectors.empty() ? 0 : vectors.back().Value;
  // The table ends behind the jump at the last vector. With that vector at word 50 and two-word
  // jumps it takes 52 words; with one-word jumps, 51.
  FVectorTable->Size = static_cast<int32_t>(last + (ShortJumps() ? 1 : 2));
  FVectorTable->Address = 0;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TSymbol* r = FEntries[i];
    TRoutineLink& l = LinkData(r);
    l.JumpEntry = -1;
    if (i == 0) continue;  // the main routine
    const int64_t declared = r->Routine && FMcu->IsInterruptVector(r->Routine->VectorAddress)
                                 ? r->Routine->VectorAddress
                                 : -1;
    // Without a declared vector, the routine's address is itself the vector address. It is moved
    // to VectorAddress, and the address is cleared so that the routine can be placed like any
    // other.
    if (declared < 0) {
      l.VectorAddress = r->Address;
      r->Address = kNoAddress;
    } else {
      l.VectorAddress = static_cast<int32_t>(declared);
    }
  }
}

// Reserves the largest size the jump table can reach: 3 words for the main routine and 5 for each
// other entry. Four entries give 5 * 3 + 3 = 18 words. FillJumpTable later sets the size really
// used.
void TAvrLinker::SizeJumpTable() {
  FJumpTable->Address = FVectorTable->Size;
  FJumpTable->Size = static_cast<int32_t>(5 * (FEntries.size() > 0 ? FEntries.size() - 1 : 0) + 3);
}

// Writes an indirect jump through Z for each entry that a one-word RJMP in the vector table might
// not reach. An interrupt entry must leave Z as it found it, so the table pushes Z and the routine
// is changed to restore it just before RETI. This needs final routine addresses.
void TAvrLinker::FillJumpTable() {
  if (FEntries.empty() || !platform::AnsiSameText(FEntries.front()->AsmName, "_main")) {
    PostError(57, 0, "");
    return;
  }
  TSymbol* mainRoutine = FEntries.front();
  auto& mainCode = LinkData(mainRoutine).Code;
  const TCodeStruct* templ = nullptr;
  for (TCodeStruct* c : mainCode)
    if (c->Kind == rkInstruction) {
      templ = c;
      break;
    }
  int32_t next = FJumpTable->Address;
  auto& table = LinkData(FJumpTable).Code;
  table.clear();
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TSymbol* r = FEntries[i];
    TRoutineLink& l = LinkData(r);
    // RJMP reaches 2047 words forward from the following word, so from word 0 or later it reaches
    // a target below 2048. Such an entry needs no table code, and -1 makes the vector jump
    // straight to the routine.
    if (r->Address < 2048) {
      l.JumpEntry = -1;
      continue;
    }
    l.JumpEntry = next;
    if (i == 0) {
      // The main routine does not return to interrupted code, so its entry has no pushes and takes
      // 3 words: LDI, LDI, IJMP.
      next += 3;
    } else {
      next += 5;
      table.push_back(NewRecord(templ)->SetInstruction(iPUSH, okNumber, 30));
      table.push_back(NewRecord(templ)->SetInstruction(iPUSH, okNumber, 31));
      // The table saves Z; the routine's own save of Z goes, and its restore
      // moves right before its RETI. A routine without that save restores Z
      // itself, so every entry's pushes stay balanced.
      auto& code = l.Code;
      // The routine's save of Z lies in the run of pushes it begins with
      // (behind the register saving the linker inserted).
      size_t pushAt = code.size();
      for (size_t k = 0; k < code.size(); ++k) {
        if (code[k]->Kind != rkInstruction) continue;
        // The first instruction that is not a push ends the search, so a PUSH R30 further down in
        // the body is not mistaken for the save of Z.
        if (!IsInstr(code[k], iPUSH)) break;
        if (IsRegister(code[k], 30)) {
          pushAt = k;
          break;
        }
      }
      if (pushAt < code.size()) {
        // The PUSH R30 goes together with the record behind it, which holds the other half of the
        // pair. The bound keeps the erase inside the list when the push is the last record.
        code.erase(code.begin() + static_cast<std::ptrdiff_t>(pushAt),
                   code.begin() + static_cast<std::ptrdiff_t>(std::min(pushAt + 2, code.size())));
        bool sawReti = false;
        bool moved = false;
        // Searches backwards for the last RETI and then for the nearest POP R30 in front of it. A
        // pop behind that RETI is passed over.
        for (size_t k = code.size(); k-- > 0;) {
          if (IsInstr(code[k], iRETI)) sawReti = true;
          if (sawReti && k > 0 && IsInstr(code[k], iPOP) && IsRegister(code[k], 30)) {
            size_t reti = k + 1;
            while (reti < code.size() && !IsInstr(code[reti], iRETI)) ++reti;
            // The record in front of POP R30 is the other half of the restore, and the two move as
            // a pair to keep the order of the pops.
            TCodeStruct* before = code[k - 1];
            TCodeStruct* pop = code[k];
            // The insert comes first because it lies behind k and so leaves the positions k - 1
            // and k valid for the erase.
            code.insert(code.begin() + static_cast<std::ptrdiff_t>(reti), {before, pop});
            code.erase(code.begin() + static_cast<std::ptrdiff_t>(k - 1), code.begin() + static_cast<std::ptrdiff_t>(k + 1));
            moved = true;
            break;
          }
        }
        if (!moved) PostError(12, r->Line, SymbolUnit(r), "RETI not found");
      } else {
        // Going from the end, an insert at k moves only records already visited. Every RETI gets
        // its own pair, R31 before R30, the reverse of the table's pushes.
        for (size_t k = code.size(); k-- > 0;) {
          if (!IsInstr(code[k], iRETI)) continue;
          TCodeStruct* popHigh = NewRecord(code[k])->SetInstruction(iPOP, okNumber, 31);
          TCodeStruct* popLow = NewRecord(code[k])->SetInstruction(iPOP, okNumber, 30);
          code.insert(code.begin() + static_cast<std::ptrdiff_t>(k), {popHigh, popLow});
        }
      }
      // Records were moved or inserted, so the size and the label offsets are taken again.
      r->Size = RoutineWords(r, false);
    }
    // IJMP takes its word address from Z, R30 holding the low byte and R31 the high one. For
    // address 0x0A34, R30 gets 0x34 and R31 gets 0x0A.
    table.push_back(NewRecord(templ)->SetInstruction(iLDI, okNumber, 30, okImmediate, r->Address & 0xFF));
    table.push_back(NewRecord(templ)->SetInstruction(iLDI, okNumber, 31, okImmediate, (r->Address >> 8) & 0xFF));
    table.push_back(NewRecord(templ)->SetInstruction(iIJMP, okNone, 0));
  }
  FJumpTable->Size = next - FJumpTable->Address;
}

// Finds out how many routines will lie above word address 0xFFFF, where a 16-bit pointer cannot
// reach them. It rehearses the placement on a chunk list of its own and reserves one two-word JMP
// for each such routine. Without calls through pointers, or with flash within the limit, no table
// is needed.
void TAvrLinker::SizeHandlerTable() {
  if (!FPointerCall || FMcu->RomEnd() + 1 <= 0x10000) return;
  int64_t reserve = 2 * int64_t{FHandlerLimit};
  // The table's own size shifts the routines behind it. The first round reserves the maximum, and
  // the second repeats the placement with the size just found. If the first round counts 10 far
  // routines, the second reserves 20 words.
  for (int trial = 0; trial < 2; ++trial) {
    TROMMemoryChunksList chunks;
    BuildRomChunks(chunks);
    chunks.AllocWordsAt(0, FVectorTable->Size);
    const int64_t table = chunks.AllocWords(reserve);
    // Blocks the words between the table and FOrgAll, so that the rehearsal places no routine in
    // that gap.
    if (FOrgAll > 0 && table >= 0 && table + reserve < FOrgAll) chunks.AllocWordsAt(table + reserve, FOrgAll - table - reserve);
    int64_t count = 0;
    TSymbolList waiting;
    for (const TSymbolList& group : FCallGroups)
      for (TSymbol* r : group) {
        if (IsMainBlock(r)) continue;
        r->Size = RoutineWords(r, false);
        // Routines without an address wait until those with fixed addresses and the constants have
        // taken their space; placed earlier, they could occupy a range that is already spoken for.
        if (r->Address < 0) {
          waiting.push_back(r);
          continue;
        }
        chunks.AllocWordsAt(r->Address, r->Size);
        if (r->Address > kWordLimit16) ++count;
      }
    for (TSymbol* c : FRomConsts)
      if (c->Address >= 0) chunks.AllocBytesAt(c->Address, c->Size);
    PlaceConstants(chunks, true);
    OrderForPlacement(waiting);
    // A failed allocation gives a negative result and is not counted here.
    for (TSymbol* r : waiting)
      if (chunks.AllocWords(r->Size) > kWordLimit16) ++count;
    FHandlerTable->Size = static_cast<int32_t>(2 * count);
    // The count agrees with the space assumed, or no table is needed, so another round would
    // change nothing.
    if (count == 0 || 2 * count == reserve) break;
    reserve = 2 * count;
  }
  if (FHandlerTable->Size / 2 > FHandlerLimit)
    PostError(4, 1, "", " Handler table size exceeded allowed size (max. " + std::to_string(FHandlerLimit) +
                            " handler vectors allowed)");
  FVectorTable->Address = 0;
  // The handler table's address is left open for the real placement to set; FillHandlerTable does
  // nothing while it is negative.
  FHandlerTable->Address = kNoAddress;
}

// Gives each routine above 0xFFFF a JMP in the table and makes the slot its address, so that a
// 16-bit pointer can hold it. The true address is kept in RealAddress.
void TAvrLinker::FillHandlerTable() {
  if (FHandlerTable->Size <= 0 || FHandlerTable->Address < 0) return;
  auto& table = LinkData(FHandlerTable).Code;
  table.clear();
  const TCodeStruct* templ = nullptr;
  if (!FEntries.empty())
    for (TCodeStruct* c : LinkData(FEntries.front()).Code)
      if (c->Kind == rkInstruction) {
        templ = c;
        break;
      }
  int32_t n = 0;
  for (const TSymbolList& group : FCallGroups)
    for (TSymbol* r : group) {
      if (r->Address <= kWordLimit16) continue;
      // The real placement put more routines above the limit than the rehearsal counted. Writing
      // on would run past the space reserved for the table.
      if (n + 1 > FHandlerTable->Size / 2) {
        PostError(12, r->Line, SymbolUnit(r), r->Name);
        return;
      }
      table.push_back(NewRecord(templ)->SetInstruction(iJMP, okNumber, r->Address));
      LinkData(r).RealAddress = r->Address;
      // A slot is two words long. With the table at 0x00E0, the third far routine (n = 2) gets
      // 0x00E4. A routine listed in a second group then has a low address and is passed over.
      r->Address = FHandlerTable->Address + 2 * n;
      ++n;
    }
}

// Writes the stack top into the two LDI instructions that begin the main routine. The stack takes
// the largest free RAM block, so the variables must be placed before this runs.
void TAvrLinker::SetupStackPointer() {
  TSymbol* mainRoutine = FEntries.front();
  auto& code = LinkData(mainRoutine).Code;
  size_t first = code.size();
  for (size_t i = 0; i < code.size(); ++i)
    if (code[i]->Kind == rkInstruction) {
      first = i;
      break;
    }
  FMcu->SelectSpace(msRAM);
  int64_t start = -1, length = -1;
  FMcu->LargestFreeBlock(start, length);
  FStackSize = static_cast<int32_t>(std::max<int64_t>(length, 0));
  if (start < 0 || length <= 0) {
    PostError(133, 0, SymbolUnit(mainRoutine));
    return;
  }
  // The two loads are expected at the first instruction record and two records behind it. Anything
  // else there is reported and left unpatched.
  if (first + 2 >= code.size() || !IsInstr(code[first], iLDI) || !IsInstr(code[first + 2], iLDI)) {
    PostError(12, mainRoutine->Line, SymbolUnit(mainRoutine), "stack pointer set-up not found in " + mainRoutine->Name);
    return;
  }
  // The AVR stack grows downwards, so it starts at the block's last byte. A block at 0x0200 of
  // 0x0700 bytes gives 0x08FF: 0xFF in the first load, 0x08 in the second.
  const int64_t top = start + length - 1;
  code[first]->SetKinds(code[first]->Kind1(), okImmediate);
  code[first]->Value2 = static_cast<int32_t>(top & 0xFF);
  code[first + 2]->SetKinds(code[first + 2]->Kind1(), okImmediate);
  code[first + 2]->Value2 = static_cast<int32_t>((top >> 8) & 0xFF);
}

// Generates the routine that copies initial values to RAM, one call of the copy routine per group
// of variables, and inserts its call into the main routine. The main routine and the constants
// need their addresses by now, since these go into the code as numbers.
void TAvrLinker::BuildInitRoutine() {
  if (FInitVars.empty() || FInitGroups.empty()) return;
  TSymbol* mainRoutine = FEntries.front();
  auto& mainCode = LinkData(mainRoutine).Code;
  const TCodeStruct* templ = nullptr;
  for (TCodeStruct* c : mainCode)
    if (c->Kind == rkStatementStart) {
      templ = c;
      break;
    }
  if (templ == nullptr)
    for (TCodeStruct* c : mainCode)
      if (c->Kind == rkInstruction) {
        templ = c;
        break;
      }
  TSymbol* copy = FindSymbol("___CC2DW");
  if (copy == nullptr || IsExternalSymbol(copy) || !copy->Routine) {
    const auto& g = FInitGroups.front();
    TSymbol* lastVar = FInitVars[static_cast<size_t>(g.first + g.second - 1)];
    PostError(58, lastVar->Line, SymbolUnit(lastVar), lastVar->Name);
    return;
  }
  // A copy routine no code calls is placed now, in the main routine's group.
  bool placed = false;
  for (const TSymbolList& group : FCallGroups)
    if (std::find(group.begin(), group.end(), copy) != group.end()) placed = true;
  if (!placed) {
    if (!LinkData(copy).CodeLoaded) CopyRoutineCode(copy);
    copy->Size = RoutineWords(copy, false);
    // A copy routine with a fixed address must get exactly that range; otherwise the allocator
    // chooses one.
    const int64_t at = copy->Address >= 0 ? FChunks.AllocWordsAt(copy->Address, copy->Size)
                                          : FChunks.AllocWords(copy->Size);
    if (at < 0) {
      PostError(42, copy->Line, SymbolUnit(copy), SymbolUnit(copy));
      return;
    }
    copy->Address = static_cast<int32_t>(at);
    FCallGroups.front().push_back(copy);
  }
  // The unit the copy routine comes from decides whether it takes the flash address in Y (R28,
  // R29) or in Z (R30, R31).
  const bool viaY = platform::AnsiUpperCase(SymbolUnit(copy)).find("__LIB_SYSTEM_NOCALL") != std::string::npos;
  // Room for every group's loads and the longest call form, and the RET.
  const int64_t callWords = FNoLongJump ? 9 : 2;
  // A group takes six loads and one call. Two groups need at most 2 * (6 + 2) + 1 = 17 words with
  // CALL, or 2 * (6 + 9) + 1 = 31 without it.
  const int64_t reserve = static_cast<int64_t>(FInitGroups.size()) * (6 + callWords) + 1;
  FInitRoutine = NewRoutine("___sysINIT", "____sysINIT");
  FInitRoutine->SourceFile = SymbolUnit(mainRoutine);
  const int64_t at = FChunks.AllocWords(reserve);
  if (at < 0) {
    PostError(42, 0, SymbolUnit(mainRoutine), SymbolUnit(mainRoutine));
    return;
  }
  FInitRoutine->Address = static_cast<int32_t>(at);
  TRoutineLink& init = LinkData(FInitRoutine);
  init.Unit = -1;
  auto& code = init.Code;
  int64_t words = 0;
  // Counts the words along with the records, so that at + words is the address of the next
  // instruction when a call distance is worked out.
  auto add = [&](uint8_t instr, uint8_t k1, int32_t v1, uint8_t k2 = okNone, int32_t v2 = 0) {
    code.push_back(NewRecord(templ)->SetInstruction(instr, k1, v1, k2, v2));
    words += InstructionWords(instr);
  };
  const int64_t copyAddress = EffectiveAddress(copy);
  for (const auto& [firstIndex, count] : FInitGroups) {
    const TSymbol* firstVar = FInitVars[static_cast<size_t>(firstIndex)];
    const TSymbol* lastVar = FInitVars[static_cast<size_t>(firstIndex + count - 1)];
    const TSymbol* image = FindSymbol("?ICS" + firstVar->AsmName);
    // One copy covers the whole group, from its first variable to the end of its last. A group
    // from 0x0100 whose last variable is 4 bytes at 0x0110 gives 20 bytes.
    const int64_t total = int64_t{lastVar->Address} + lastVar->Size - firstVar->Address;
    const int64_t imageAddress = image != nullptr ? image->Address : 0;
    add(iLDI, okNumber, 26, okImmediate, firstVar->Address & 0xFF);
    add(iLDI, okNumber, 27, okImmediate, (firstVar->Address >> 8) & 0xFF);
    add(iLDI, okNumber, viaY ? 28 : 30, okImmediate, static_cast<int32_t>(imageAddress & 0xFF));
    add(iLDI, okNumber, viaY ? 29 : 31, okImmediate, static_cast<int32_t>((imageAddress >> 8) & 0xFF));
    add(iLDI, okNumber, 24, okImmediate, static_cast<int32_t>(total & 0xFF));
    add(iLDI, okNumber, 25, okImmediate, static_cast<int32_t>((total >> 8) & 0xFF));
    // RCALL counts from the word behind itself, hence the minus one. Its reach is -2048 to 2047
    // words.
    const int64_t distance = copyAddress - (at + words) - 1;
    if (!FNoLongJump) {
      add(iCALL, okNumber, static_cast<int32_t>(copyAddress));
    } else if (distance >= -2048 && distance <= 2047) {
      add(iRCALL, okNumber, static_cast<int32_t>(copyAddress));
    } else {
      // A call through the stack: the return address, then the target, then RET.
      add(iLDI, okNumber, 16, okRelative, 9);
      add(iPUSH, okNumber, 16);
      // Both offsets name the word behind the RET: the first LDI is word 0 and adds 9, this one is
      // word 2 and adds 7. The low byte is pushed before the high one because RET takes the high
      // byte off first.
      add(iLDI, okNumber, 16, okHiRelative, 7);
      add(iPUSH, okNumber, 16);
      add(iLDI, okNumber, 16, okImmediate, static_cast<int32_t>(copyAddress & 0xFF));
      add(iPUSH, okNumber, 16);
      add(iLDI, okNumber, 16, okImmediate, static_cast<int32_t>((copyAddress >> 8) & 0xFF));
      add(iPUSH, okNumber, 16);
      add(iRET, okNone, 0);
    }
  }
  add(iRET, okNone, 0);
  // Shorter calls may leave part of the reserve unused, so the size is counted from the finished
  // code.
  FInitRoutine->Size = RoutineWords(FInitRoutine, true);
  FCallGroups.front().push_back(FInitRoutine);

  // The call of the initialisation routine follows the stack-pointer set-up
  // and, where the program clears its RAM first, the call that does it.
  size_t instructions = 0, insertAt = mainCode.size();
  for (size_t i = 0; i < mainCode.size(); ++i)
    if (mainCode[i]->Kind == rkInstruction && ++instructions == 4) {
      insertAt = i + 1;
      break;
    }
  // SymbolRef reads its index in the selected unit. The main routine's unit is selected for the
  // scan and the earlier choice put back afterwards.
  const int32_t selectedUnit = FSelectedUnit;
  if (LinkData(mainRoutine).Unit >= 0) SelectUnit(LinkData(mainRoutine).Unit);
  // The call goes behind the one that clears RAM, since clearing afterwards would wipe out the
  // copied values. The search stops at the next statement.
  for (size_t i = insertAt; i < mainCode.size() && mainCode[i]->Kind != rkStatementStart; ++i) {
    const TCodeStruct* r = mainCode[i];
    if (r->Kind != rkInstruction || r->Instruction != iCALL || r->Kind1() != okSymbol) continue;
    const TSymbol* callee = SymbolRef(r->Value1);
    if (callee != nullptr && platform::LowerCase(callee->Name) == "__fillzeros") {
      insertAt = i + 1;
      break;
    }
  }
  SelectUnit(selectedUnit);
  int64_t wordsBefore = 0;
  for (size_t i = 0; i < insertAt; ++i)
    if (mainCode[i]->Kind == rkInstruction) wordsBefore += InstructionWords(mainCode[i]->Instruction);
  const TCodeStruct* callTemplate = insertAt > 0 ? mainCode[insertAt - 1] : templ;
  std::vector<TCodeStruct*> call;
  const int64_t callDistance = FInitRoutine->Address - (int64_t{mainRoutine->Address} + wordsBefore) - 1;
  if (!FNoLongJump) {
    call.push_back(NewRecord(callTemplate)->SetInstruction(iCALL, okNumber, FInitRoutine->Address));
  } else if (callDistance >= -2048 && callDistance <= 2047) {
    call.push_back(NewRecord(callTemplate)->SetInstruction(iRCALL, okNumber, FInitRoutine->Address));
  } else {
    // Without CALL and out of reach of RCALL, the routine is called through Z. These three words
    // are the room RoutineWords kept free.
    call.push_back(NewRecord(callTemplate)->SetInstruction(iLDI, okNumber, 30, okImmediate, FInitRoutine->Address & 0xFF));
    call.push_back(
        NewRecord(callTemplate)->SetInstruction(iLDI, okNumber, 31, okImmediate, (FInitRoutine->Address >> 8) & 0xFF));
    call.push_back(NewRecord(callTemplate)->SetInstruction(iICALL, okNone, 0));
  }
  mainCode.insert(mainCode.begin() + static_cast<std::ptrdiff_t>(insertAt), call.begin(), call.end());
  // The call is now part of the code, so keep is true; with false its words would be counted a
  // second time.
  mainRoutine->Size = RoutineWords(mainRoutine, true);
}

// Writes the jump for reset at word 0 and then one for each vector address of the device, with the
// gaps between them filled.
void TAvrLinker::BuildVectorTable() {
  TSymbol* mainRoutine = FEntries.front();
  const TCodeStruct* templ = nullptr;
  for (TCodeStruct* c : LinkData(mainRoutine).Code)
    if (c->Kind == rkInstruction) {
      templ = c;
      break;
    }
  auto& table = LinkData(FVectorTable).Code;
  table.clear();
  FVectorTable->Address = 0;
  const bool shortForm = ShortJumps();
  int64_t position = 0;
  auto jumpTo = [&](int64_t target) {
    table.push_back(NewRecord(templ)->SetInstruction(shortForm ? iRJMP : iJMP, okNumber, static_cast<int32_t>(target)));
    position += shortForm ? 1 : 2;
  };
  auto targetOf = [this](TSymbol* r) -> int64_t {
    // A jump-table entry takes precedence over the routine itself, because the vector's short jump
    // may not reach the routine.
    const TRoutineLink& l = LinkData(r);
    return l.JumpEntry >= 1 ? l.JumpEntry : EffectiveAddress(r);
  };
  jumpTo(targetOf(mainRoutine));
  bool redefined = false;
  for (size_t i = 1; i < FEntries.size(); ++i) {
    TSymbol* r = FEntries[i];
    const int32_t v = LinkData(r).VectorAddress;
    if (v > 255) continue;
    // Compares with the interrupt entries in front of this one. After a clash the table keeps
    // nothing but the reset jump.
    for (size_t k = 1; k < i; ++k)
      if (LinkData(FEntries[k]).VectorAddress == v) {
        PostError(4, r->Line, SymbolUnit(r),
                  "Interrupt handler redefined: " + r->Name + " at 0x" + platform::IntToHex(int64_t{v}, 4));
        redefined = true;
        break;
      }
  }
  if (!redefined) {
    const auto& vectors = FMcu->InterruptVectors();
    size_t i = 0;
    while (i < vectors.size()) {
      const int64_t address = vectors[i].Value;
      // The vectors must come in ascending order and leave room for the jump before them; an
      // address already passed cannot be filled.
      if (address < position) {
        PostError(12, 0, FMcu->DeviceName() + ".qlk", " corrupted qlk file");
        break;
      }
      // Fills one word and looks at the same vector again. With two-word jumps and vectors at 2, 4
      // and 8, words 6 and 7 become NOPs.
      if (address > position) {
        table.push_back(NewRecord(templ)->SetInstruction(iNOP, okNone, 0));
        ++position;
        continue;
      }
      TSymbol* handler = nullptr;
      for (size_t k = 1; k < FEntries.size() && handler == nullptr; ++k)
        if (LinkData(FEntries[k]).VectorAddress == address) handler = FEntries[k];
      // A vector without a handler jumps to word 0, where the reset jump stands.
      jumpTo(handler != nullptr ? targetOf(handler) : 0);
      while (i < vectors.size() && vectors[i].Value == address) ++i;
    }
  }
  FVectorTable->Size = static_cast<int32_t>(position);
}

}  // namespace qb
