/*
 * Turns a flash image or a debug file into the tables that a simulator core runs from and a front
 * end reads. Both paths end in CodeTable, which only points at records: those of an image live in
 * FImageRecords, those of a debug file in the reader's image, so the table is emptied before its
 * records go. Each load also moves FCodeGeneration. The debug path must keep its order: symbols
 * first, then routines and watches, then the code records, whose scope records look up both, and
 * last the frame offsets.
 */
#include "compiler/sim/debugger.h"

#include <algorithm>
#include <optional>

#include "compiler/isa/decoder.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

// Both memories cover the same addresses, so DataChanged can compare them byte by byte.
TAbstractDebuger::TAbstractDebuger(const TSimDevice& device) : FDevice(device), FDataSize(SimDataSize(device)) {
  Memory.SetRange(0, FDataSize - 1);
  PreviousMemory.SetRange(0, FDataSize - 1);
}

TAbstractDebuger::~TAbstractDebuger() = default;

void TAbstractDebuger::WriteData(int32_t address, int32_t value) {
  // The old byte must be saved before it is overwritten. Only one write is remembered: writing 5
  // over 3 shows a change, writing 5 once more makes both memories equal again.
  PreviousMemory.Write(address, Memory.Read(address));
  Memory.Write(address, value);
}

void TAbstractDebuger::ReportError(int32_t number, const std::string& detail) {
  // Cleared before the handler runs, and also when no handler is set, so the handler already sees
  // a stopped program.
  Running = 0;
  if (OnError)
    OnError(number, "Simulator Error: " + std::to_string(number) + (detail.empty() ? "" : " (" + detail + ")"));
}

void TAbstractDebuger::LoadFlashImage(const THexImage& image) {
  ++FCodeGeneration;
  CodeTable.clear();
  FImageRecords.clear();
  const uint32_t size = image.Size();
  // Rounds up, so an image of 5 bytes has 3 words; byteAt fills the absent high byte with 0xFF,
  // the value of erased flash.
  const uint32_t words = (size + 1) / 2;
  auto byteAt = [&](uint32_t a) -> uint8_t { return a < size ? image.Bytes[a] : 0xFF; };
  auto hasWord = [&](uint32_t w) { return image.Has(2 * w) || image.Has(2 * w + 1); };

  FImageRecords.reserve(words);
  for (uint32_t w = 0; w < words; ++w) {
    if (!hasWord(w)) continue;
    // Words are stored low byte first: the bytes 0x34 0x12 give 0x1234.
    const uint16_t word0 = static_cast<uint16_t>(byteAt(2 * w) | byteAt(2 * w + 1) << 8);
    // Read ahead for every word, as only the decoder knows whether a second word belongs to the
    // instruction. Behind the last word it is 0xFFFF.
    const uint16_t word1 = static_cast<uint16_t>(byteAt(2 * w + 2) | byteAt(2 * w + 3) << 8);
    const TDecodedInstr d = DecodeInstruction(word0, word1, FDevice.Xmega);
    TDebugCodeStruct rec;
    rec.Opcode[0] = static_cast<uint8_t>(word0);
    rec.Opcode[1] = static_cast<uint8_t>(word0 >> 8);
    if (d.Row < 0) {
      rec.RecordLength = 2;
      rec.InstructionType = 255;  // no handler
    } else {
      rec.InstructionType = static_cast<uint8_t>(d.Row);
      // The length covers both words, yet the loop still moves on by one word, so the second word
      // gets its own record too.
      rec.RecordLength = static_cast<uint8_t>(2 * d.Words);
      if (d.Words == 2) {
        rec.Opcode[2] = static_cast<uint8_t>(word1);
        rec.Opcode[3] = static_cast<uint8_t>(word1 >> 8);
      }
    }
    FImageRecords.push_back(rec);
  }

  // Pointers into FImageRecords are taken only now that it has stopped growing, since a
  // reallocation would leave them dangling. This pass repeats the hasWord test of the first one,
  // which keeps `next` in step with the words. Odd slots stay null.
  CodeTable.assign(static_cast<size_t>(words) * 2, nullptr);
  size_t next = 0;
  for (uint32_t w = 0; w < words; ++w)
    if (hasWord(w)) CodeTable[2 * static_cast<size_t>(w)] = &FImageRecords[next++];
}

std::string TAbstractDebuger::LoadHexFile(const std::string& path) {
  // Parsing goes into a local image, so a file that fails to load leaves the current program
  // untouched.
  THexImage image;
  const uint32_t limit = FDevice.FlashBytes ? FDevice.FlashBytes : kHexMaxImageBytes;
  std::string err = LoadIntelHexFile(path, image, limit);
  if (!err.empty()) return err;
  LoadFlashImage(image);
  return {};
}

// ---------------------------------------------------------------- watches

int32_t TVarStringList::Add(const std::string& name, std::unique_ptr<TWatchClass> watch) {
  FItems.emplace_back(name, std::move(watch));
  return Count() - 1;
}

// The index must be valid. The watch is destroyed with its entry, so pointers to it from Objects
// die, and later entries move down by one.
void TVarStringList::Delete(int32_t i) { FItems.erase(FItems.begin() + i); }

int32_t TVarStringList::IndexOf(const std::string& name, int32_t from) const {
  for (int32_t i = std::max(from, 0); i < Count(); ++i)
    if (platform::SameText(Names(i), name)) return i;
  return -1;
}

TWatchClass* TAbstractDebuger::FindWatch(TVarStringList& watches, const std::string& name,
                                         bool skipParameters) {
  int32_t i = watches.IndexOf(name);
  if (i < 0) return nullptr;
  if (skipParameters && watches.Objects(i)->Symbol->StorageClass == scParameter) {
    watches.Delete(i);
    // After the deletion the following entry sits at index i, so searching from i misses none. The
    // watch found now is returned without another look at its storage class.
    i = watches.IndexOf(name, i);
    if (i < 0) return nullptr;
  }
  return watches.Objects(i);
}

// ---------------------------------------------------------------- debug file

TSymbol* TAbstractDebuger::FindRoutineAt(int32_t address) {
  // Address and Size count words, the argument counts bytes. Address 0x100 with Size 0x10 holds
  // the bytes 0x200 to 0x21F; a routine of size 0 holds none. The 64-bit arithmetic keeps the
  // doubling from overflowing.
  auto holds = [address](const TSymbol* r) {
    const int64_t first = static_cast<int64_t>(r->Address) * 2;
    return first <= address && address < first + static_cast<int64_t>(r->Size) * 2;
  };
  // The last hit is tried first, which spares the search while addresses stay within one routine.
  // The pointer must be reset whenever the symbols are released.
  if (CachedRoutine && holds(CachedRoutine)) return CachedRoutine;
  for (TSymbol* r : Routines)
    if (r->TypeCode == tcRoutine && holds(r)) return CachedRoutine = r;
  return nullptr;
}

// Folders are ignored on both sides, so of two files with the same name in different folders the
// first one is found.
int32_t TAbstractDebuger::FileIndexOf(const std::string& path) const {
  const std::string name = platform::ExtractFileName(path);
  for (size_t i = 0; i < FileNames.size(); ++i)
    if (platform::SameText(platform::ExtractFileName(FileNames[i]), name)) return static_cast<int32_t>(i);
  return -1;
}

std::string TAbstractDebuger::LoadDebugFile(const std::string& path) {
  // A file that is missing or no regular file changes nothing: the read
  // helper, asked for no byte of it, tells before the tables are emptied.
  std::string probe;
  platform::TReadError unread;
  if (!platform::ReadFileHead(path, probe, 0, &unread)) return platform::ReadErrorText(unread);
  auto damaged = [&path](const std::string& why) { return "Invalid debug file \"" + path + "\", " + why; };

  // From here on the old program is lost, even if the load fails. Watches, lists and CachedRoutine
  // refer to symbols in OwnedSymbols, and CodeTable to records that FImageRecords or the old
  // reader owns, so the references go before their owners.
  ++FCodeGeneration;
  CachedRoutine = nullptr;
  GlobalWatches = std::make_unique<TVarStringList>();
  MemberWatches = std::make_unique<TVarStringList>();
  FileNames.clear();
  LineTable.clear();
  CodeTable.clear();
  FImageRecords.clear();
  SymbolList.clear();
  Routines.clear();
  TypeSymbols.Clear();
  OwnedSymbols.Clear();
  Reader = std::make_unique<TQclReader>(&OwnedSymbols);
  Reader->SetTargetLists(&SymbolList, nullptr, nullptr, nullptr);

  std::string error;
  if (Reader->LoadDebugFile(path) != 0) {
    // Read at last, the file may still be too large or fail.
    if (Reader->Image && Reader->Image->ReadError.Failure != platform::TReadFailure::None)
      return platform::ReadErrorText(Reader->Image->ReadError);
    const std::string why = Reader->Image && !Reader->Image->LastError.empty()
                                ? Reader->Image->LastError
                                : std::string("its symbol records are damaged");
    // Damage does not end the load: what the reader delivered is still processed. Later checks set
    // `error` only while it is empty, so the first reason is the one returned.
    error = damaged(why);
  }
  FileNames = Reader->SourceNames;
  if (Reader->Image)
    for (const auto& g : Reader->Image->GeneralInfo)
      if (g->Kind == 0) DeviceName = g->Text;
  for (TSymbol* s : OwnedSymbols) {
    if (s->TypeCode == tcRoutine && s->Kind == skFunction) {
      if (s->Routine) Routines.push_back(s);
    } else if (s->Kind == skType) {
      TypeSymbols.Add(s->AsmName, s);
    }
  }
  for (TSymbol* s : SymbolList) {
    const bool structured = s->TypeCode == tcArray || s->TypeCode == tcRecord || s->TypeCode == tcUnion ||
                            s->TypeCode == tcString;
    if (s->Kind == skVariable || (s->Kind == skConstant && structured))
      GlobalWatches->Add(s->AsmName, std::make_unique<TWatchClass>(s));
  }

  // The code records in file order, with a running program byte address.
  // Program memory never reaches beyond the device's flash (or the 22-bit
  // word address space), whatever an address record says.
  const uint64_t limit = FDevice.FlashBytes ? FDevice.FlashBytes : 0x800000;
  uint64_t a = 0;
  if (Reader->Image) {
    for (const auto& owned : Reader->Image->DebugLines) {
      const TDebugCodeStruct* rec = owned.get();
      // These two fields change meaning with the record: halves of an address, list index and
      // register, or file index and line. The casts keep them within 0 to 65535 even if a field is
      // negative.
      const uint32_t word6 = static_cast<uint16_t>(rec->FileIndex);
      const uint32_t word8 = static_cast<uint16_t>(rec->Line);
      switch (rec->RecordLength) {
        case 255: {  // address record
          // The first field is the low half: 0x2000 and 0x0001 give the byte address 0x12000.
          a = word6 | static_cast<uint64_t>(word8) << 16;
          if (a > limit) {
            if (error.empty())
              error = damaged("an address record points beyond the program memory (0x" +
                              platform::IntToHex(static_cast<int64_t>(a), 6) + ")");
            a = limit;
          }
          // The table only grows, and skipped addresses become null slots. This keeps `a` at or
          // below the table size, which the instruction case relies on.
          if (CodeTable.size() < a) CodeTable.resize(a, nullptr);
          break;
        }
        case 254:
        case 253: {  // scope record of a local or a parameter
          // A scope record carries no address of its own; it applies at the running address, and
          // the routine there supplies the list that word6 indexes. Records that match nothing are
          // passed over.
          TSymbol* r = FindRoutineAt(static_cast<int32_t>(a));
          if (!r || !r->Routine) break;
          const auto& list = rec->RecordLength == 254 ? r->Routine->Locals : r->Routine->Params;
          if (!list || word6 >= list->size()) break;
          const TSymbol* v = (*list)[word6];
          TWatchClass* w = FindWatch(*GlobalWatches, v->AsmName, rec->RecordLength == 254);
          if (!w) break;
          if (!w->RegisterScopes) w->RegisterScopes = std::make_unique<std::vector<TSSAScopes>>();
          auto& scopes = *w->RegisterScopes;
          const int64_t at = static_cast<int64_t>(a / 2);
          if (rec->Opcode[0] == 0) {
            // A new scope has End equal to Start, which marks it as still open.
            scopes.push_back({at, at, word8});
          } else if (!scopes.empty()) {
            TSSAScopes* sc = &scopes.back();
            // An end record closes the newest scope or, if its register differs, the one before
            // it. A scope opened at 0x100 and ended at 0x110 gets End 0x110; a further end record
            // at 0x120 finds it closed and sets 0x11F.
            if (sc->Register != word8) sc = scopes.size() >= 2 ? &scopes[scopes.size() - 2] : nullptr;
            if (sc) sc->End = sc->End == sc->Start ? at : at - 1;
          }
          break;
        }
        case 1:    // the last byte of a constant of odd length
        case 2:
        case 4: {  // instruction record (or two bytes of a constant)
          const uint32_t f = word6 < FileNames.size() ? word6 : 0;
          LineTable.emplace_back(FileNames.empty() ? std::string() : FileNames[f], static_cast<int32_t>(word8));
          // A refused record leaves `a` where it is, though its line entry has already been added.
          if (a + rec->RecordLength > limit) {
            if (error.empty()) error = damaged("an instruction lies beyond the program memory");
            break;
          }
          if (a == CodeTable.size()) {
            CodeTable.push_back(rec);
            CodeTable.resize(CodeTable.size() + rec->RecordLength - 1, nullptr);
            a += rec->RecordLength;
          } else if (a < CodeTable.size()) {
            // An address record may lead back into the filled part. With 10 slots, a record of
            // length 4 at address 8 makes the table grow to 12.
            if (CodeTable.size() < a + rec->RecordLength) CodeTable.resize(a + rec->RecordLength, nullptr);
            CodeTable[a] = rec;
            a += rec->RecordLength;
          }
          break;
        }
        default:
          if (error.empty())
            error = damaged("a code record has the length " + std::to_string(rec->RecordLength));
          break;
      }
    }
  }
  std::sort(LineTable.begin(), LineTable.end());
  AssignFrameOffsets(SymbolList, *GlobalWatches);
  return error;
}

void TAbstractDebuger::AssignFrameOffsets(const TSymbolList& symbols, TVarStringList& watches) {
  for (TSymbol* p : symbols) {
    if (p->TypeCode == tcSBit && p->Owner) p->Address = p->Owner->Address;
    if (p->TypeCode != tcRoutine || !p->Routine) continue;
    // `offset` counts whole bytes of the frame, `bits` the bits already used in the byte at
    // `offset`.
    int32_t offset = 0, bits = 0;
    auto setRange = [p](TWatchClass* w, const TSymbol* q) {
      w->ValidFrom = p->Address;
      // The range is inclusive and in words: Address 0x100 and an owner of size 0x20 give 0x100 to
      // 0x11F. Without an owner it ends before it starts and so is empty.
      w->ValidTo = static_cast<int64_t>(p->Address) + (q->Owner ? q->Owner->Size : 0) - 1;
    };
    if (p->Routine->Locals)
      for (TSymbol* q : *p->Routine->Locals) {
        if (q->Kind != skVariable || q->Linkage != lkLocal || q->Space == spRx || q->TypeCode == tcNone) continue;
        // A local that is no bit cannot share a partly used byte. After three bits at offset 0, a
        // byte variable goes to offset 1.
        if (bits != 0 && q->TypeCode != tcSBit && q->TypeCode != tcBit) {
          ++offset;
          bits = 0;
        }
        q->Offset = offset;
        if (TWatchClass* w = FindWatch(watches, q->AsmName, true)) {
          w->FrameOffset = offset;
          setRange(w, q);
        }
        offset += q->Size;
        // A local of size 0 takes a single bit. Eight of them fill positions 0 to 7 of one byte,
        // and the ninth starts the next byte at position 0.
        if (q->Size == 0) {
          q->BitPos = bits;
          if (++bits == 8) {
            ++offset;
            bits = 0;
          }
        }
      }
    // Parameters continue the same count above the locals, behind a gap of 4 or 5 bytes. With 6
    // bytes of locals and a gap of 4, the first parameter in the frame has offset 10.
    if (offset > 0) offset += FDevice.Lte64KW ? 4 : 5;
    if (p->Routine->Params)
      for (TSymbol* q : *p->Routine->Params) {
        if (q->Kind != skVariable || q->Linkage != lkLocal) continue;
        TWatchClass* w = FindWatch(watches, q->AsmName, false);
        if (q->Space != spRx) {
          q->Offset = offset;
          if (w) {
            w->FrameOffset = offset;
            setRange(w, q);
          }
          offset += q->Size;
        } else if (w) {
          // A parameter in a register takes no frame space, so its watch gets only the validity
          // range.
          setRange(w, q);
        }
      }
  }
}

int32_t TAbstractDebuger::ReadBlock(int32_t address, uint32_t count, uint8_t* buffer) {
  if (count == 0) return -1;
  // Goes through the virtual ReadData, so a core that overrides it also determines what a block
  // read returns. The buffer must have room for count bytes.
  for (uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(ReadData(address + static_cast<int32_t>(i)));
  return 0;
}

}  // namespace qb
