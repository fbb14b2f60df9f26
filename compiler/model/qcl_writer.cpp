/*
 * Turns a unit's symbols into the flat record sequence of a library image, where a type,
 * bit-position or follower record belongs to the record written before it. WriteSymbols numbers
 * globals and routines while writing them, and calls, referenced symbols and constant addresses
 * are stored as those numbers, so they can only be filled in afterwards. Most records are
 * appended, but member lists and the uses records go in at the front, which shifts the record
 * indexes kept in the routines. WriteProgramSymbols serves a whole program instead: it sets
 * ProgramMode, takes parameters and locals from its own list and writes no constant values.
 */
#include "compiler/model/qcl_writer.h"

#include <algorithm>

#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

uint8_t TypeIndexByte(uint8_t code) { return static_cast<uint8_t>(TypeIndexOf(code)); }

// Distance goes into the high four bits and Space into the low four: Distance 2 with Space 3 gives
// 0x23. Space has to stay below 16, or it would add into Distance.
uint8_t SpaceDistanceOf(const TSymbol* s) {
  return static_cast<uint8_t>((s->Distance << 4) + s->Space);
}

// Keeps the low 16 bits without a range check: 40,000 is stored as -25,536 and comes back when
// read as unsigned, -1 stays -1, and 65,536 becomes 0.
int16_t Low16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

// A source line in a record's 16-bit line word; a line past 65,535 is
// written as 0 (no line), so that no reader names another line for it.
int16_t LineWord(int64_t line) { return line > 0xFFFF ? int16_t{0} : Low16(line); }

bool IsExternal(const TSymbol* s) { return s->Linkage == lkExternal; }

// A null routine and one without a parameter list both count as 0, so callers can pass the result
// of RoutineOf unchecked.
int32_t ParamCount(const TSymbol* routineDef) {
  if (routineDef == nullptr || !routineDef->Routine || !routineDef->Routine->Params) return 0;
  return static_cast<int32_t>(routineDef->Routine->Params->size());
}

// A callee without a symbol is known only by its stored number, which is used as it stands.
int32_t CalleeIndex(const TCalleeRef& c) { return c.Symbol ? c.Symbol->Index : c.RecordIndex; }

// Keeps ProgramMode set for the length of a scope, also when it is left
// through an exception.
class TProgramModeScope {
 public:
  explicit TProgramModeScope(bool& flag) : Flag(flag) { Flag = true; }
  // Leaving sets the flag to false, not to its earlier value, so scopes on the same flag must not
  // be nested.
  ~TProgramModeScope() { Flag = false; }

 private:
  bool& Flag;
};

}  // namespace

// The index the next record will get in the current Image. Inside WriteMemberList that is the
// temporary image, so the count starts again from 0 there.
int32_t TQclWriter::RecordCount() const { return static_cast<int32_t>(Image->Symbols.size()); }

// The image owns the record. The returned pointer stays valid when later records are added or
// inserted in front, because the vector moves only the owning pointers.
TSymbolQCLStruct* TQclWriter::NewRecord(uint8_t kind) {
  auto rec = std::make_unique<TSymbolQCLStruct>();
  rec->Kind = kind;
  TSymbolQCLStruct* raw = rec.get();
  Image->AddSymbol(std::move(rec));
  return raw;
}

// Finds the name without regard to case or appends it, and returns its position. An empty name
// stands for the unit's own source, derived from the image's file name. With no list or no name at
// all the result is 0, which is also the position of the first name.
int32_t TQclWriter::StringIndex(const std::string& name) {
  std::string key = name;
  if (key.empty() && Image != nullptr && !Image->FileName.empty())
    key = platform::ChangeFileExt(Image->FileName, ".qbas");
  if (key.empty() || SourceNames == nullptr) return 0;
  for (size_t i = 0; i < SourceNames->size(); ++i)
    if (platform::AnsiSameText((*SourceNames)[i], key)) return static_cast<int32_t>(i);
  SourceNames->push_back(key);
  return static_cast<int32_t>(SourceNames->size() - 1);
}

void TQclWriter::WriteSymbols(const TSymbolList& types, const TSymbolList& globals,
                              const TSymbolList& routines) {
  Pending.clear();
  // Only the address of the caller's list is kept. WriteMemberList and InsertUsesRecords use it
  // later, so the list has to outlive those calls.
  Routines = &routines;
  WrittenRoutineCount = 0;

  for (size_t i = 0; i < types.size(); ++i) {
    // For a routine type this position is temporary: WriteType replaces it with a negative number.
    types[i]->Index = static_cast<int32_t>(i);
    WriteType(types[i], true);
  }

  // Numbers follow the records the reader turns into numbered symbols: an
  // external global or a literal writes no record and takes no number (an
  // external keeps the complement of its extern position).
  int32_t next = 0;
  for (TSymbol* g : globals) {
    if (IsExternal(g)) continue;
    g->Index = next;
    next += WriteVariable(vcGlobal, g);
  }
  // Parameters and locals take the numbers right after their routine. With two globals (0 and 1),
  // a routine with one parameter and two locals gets 2, its variables get 3, 4 and 5, and the next
  // routine gets 6.
  for (TSymbol* r : routines) {
    r->Index = next;
    next += 1 + WriteRoutine(r);
    // Counted only after the routine is complete. Until then WriteMemberList shifts it through
    // CurrentRoutine, and counting it earlier would shift it twice.
    ++WrittenRoutineCount;
  }
  // A constant can hold the address of a symbol that is written later, so addresses are filled in
  // once every symbol has its number.
  ResolvePending();
}

// Returns how many numbers the symbol takes, 0 or 1. The order of the records is fixed: the
// variable, its bit position, its type records, then the follower of a constant.
int32_t TQclWriter::WriteVariable(TVarClass cls, TSymbol* s) {
  if (s->Kind == skLiteral) return 0;
  if (cls == vcLocal && s->TypeCode == tcNone) return 0;  // eliminated by the optimizer

  TSymbolQCLStruct* rec = NewRecord(s->Kind == skConstant ? qcl_kind::Constant : qcl_kind::Variable);
  rec->Name = s->Name;
  rec->AsmName = s->AsmName;
  rec->TypeIndex = TypeIndexByte(s->TypeCode);
  rec->RegisterHint = static_cast<uint8_t>(s->RegisterHint & 0xFF);
  rec->SpaceDistance = SpaceDistanceOf(s);
  // WriteType gives a routine type a negative Index before it writes the parameters, which is how
  // such an owner is recognised here.
  if (cls == vcParameter && s->Owner != nullptr && s->Owner->Index < 0)
    rec->Extra = Low16(SourceIndex);  // a parameter of a routine type
  else
    rec->Extra = Low16(StringIndex(s->SourceFile));
  rec->Line = LineWord(s->Line);
  rec->Column = Low16(s->Column);
  rec->Size = Low16(s->Size);
  rec->Data1 = s->Address;
  // The owner needs its final number by now. WriteRoutine therefore runs after its routine is
  // numbered, and WriteProgramSymbols moves owners ahead of their members.
  rec->Data2 = s->Owner ? s->Owner->Index : -1;

  uint32_t flags = 0;
  // The extern at position 0 has the index ~0, which is -1 and the same as "no owner" in Data2.
  // The flag tells the two apart.
  if (s->Owner != nullptr && (s->Owner->Kind == skVariable || s->Owner->Kind == skUnsettled) &&
      s->Owner->Index < 0)
    flags |= qcl_flag::ExternalOwner;
  if (s->Volatile) flags |= qcl_flag::Volatile;
  if (s->Public) flags |= qcl_flag::Public;
  if (s->ByRef) flags |= qcl_flag::ByRef;
  if (IsExternal(s)) flags |= qcl_flag::External;
  if (s->IsConstant()) flags |= qcl_flag::Constant;
  if (s->ResultNamed) flags |= qcl_flag::ResultNamed;
  switch (cls) {
    case vcGlobal: flags |= qcl_flag::Global; break;
    case vcParameter: flags |= qcl_flag::Parameter; break;
    case vcLocal: flags |= qcl_flag::Local; break;
  }
  if (cls != vcParameter && s->Linkage == lkAbsolute) flags |= qcl_flag::Absolute;
  rec->Flags = flags;

  if (s->TypeCode == tcSBit || (s->TypeCode == tcBit && ProgramMode)) WriteBitPosition(s);

  // For a by-reference variable the type referred to follows as a type record of its own, in place
  // of the variable's type detail.
  if (s->ByRef) {
    WriteTypeOrVoid(s->BaseType);
  } else if (IsPointerArrayOrStruct(s->TypeCode)) {
    WriteTypeDetail(s);
  }

  if (!ProgramMode && s->Kind == skConstant) {
    TSymbolQCLStruct* follower = NewRecord(qcl_kind::Follower);
    // The position where this constant's data begins, so it must be read before WriteConstantValue
    // appends anything.
    follower->Data1 = static_cast<int32_t>(Image->Constants.size());
    WriteConstantValue(s);
  }
  return 1;
}

// Returns the count of numbers taken by parameters and locals. The routine's own number is not
// included; WriteSymbols adds it.
int32_t TQclWriter::WriteRoutine(TSymbol* r) {
  TFuncContent* content = r->Routine.get();

  TSymbolQCLStruct* rec = NewRecord(qcl_kind::Routine);
  rec->Name = r->Name;
  rec->AsmName = r->AsmName;
  rec->TypeIndex = TypeIndexByte(r->TypeCode);
  rec->SpaceDistance = SpaceDistanceOf(r);
  rec->Extra = Low16(StringIndex(r->SourceFile));
  rec->Line = LineWord(r->Line);
  rec->Column = Low16(r->Column);
  if (ProgramMode) rec->Size = Low16(r->Size);
  rec->Data1 = r->Address;
  rec->Data2 = r->Owner ? r->Owner->Index : -1;
  // An interrupt vector replaces the owner in Data2. Vector 0 becomes -2 and vector 5 becomes -7,
  // which leaves -1 free to mean neither owner nor vector.
  if (content != nullptr && content->Vector >= 0) rec->Data2 = -(content->Vector + 2);
  uint32_t flags = 0;
  if (r->Linkage == lkAbsolute) flags |= qcl_flag::Absolute;
  if (r->Public) flags |= qcl_flag::Public;
  rec->Flags = flags;

  TSymbolQCLStruct* info = NewRecord(qcl_kind::Follower);
  if (content != nullptr) {
    info->Data1 = static_cast<int32_t>(content->UsedRegisters);
    // The 32-bit address is split over two words: 0x0001002B puts 0x002B in Extra and 0x0001 in
    // Line. Without routine content both words are -1, which together also read as -1.
    info->Extra = Low16(content->VectorAddress);
    info->Line = Low16(content->VectorAddress >> 16);
    info->TypeIndex = content->InterruptSaving;
  } else {
    info->Extra = -1;
    info->Line = -1;
  }
  info->Data2 = static_cast<int32_t>(static_cast<uint32_t>(r->IntValue() & 0xFFFFFFFF));

  // The next record receives the indexes of the routine's first and last
  // code records.
  r->FirstRecord = RecordCount();
  r->LastRecord = RecordCount();
  TSymbol* const previousRoutine = CurrentRoutine;
  // Lets WriteMemberList shift this routine's record indexes while its result, parameters or
  // locals bring in new member lists. TRestore puts the previous value back on every return path
  // and on an exception.
  CurrentRoutine = ProgramMode ? nullptr : r;
  struct TRestore {
    TSymbol*& Field;
    TSymbol* Value;
    ~TRestore() { Field = Value; }
  } restore{CurrentRoutine, previousRoutine};

  TSymbol* def = RoutineOf(r);
  WriteTypeOrVoid(def != nullptr ? def->BaseType : nullptr);

  // In program mode parameters and locals are entries of the symbol list, and WriteProgramSymbols
  // writes them from there.
  if (ProgramMode || content == nullptr) return 0;

  int32_t written = 0;
  int32_t next = r->Index + 1;
  if (content->Params) {
    for (TSymbol* p : *content->Params) {
      p->Owner = r;
      p->Index = next++;
      WriteVariable(vcParameter, p);
      ++written;
    }
  }
  if (content->Locals) {
    for (TSymbol* l : *content->Locals) {
      if (IsExternal(l)) continue;
      l->Owner = r;
      l->Index = next;
      // The number advances only when a record was written. If the first of two locals was
      // eliminated, the second one gets the number the first had been given.
      if (WriteVariable(vcLocal, l) != 0) {
        ++next;
        ++written;
      }
    }
  }
  return written;
}

void TQclWriter::WriteType(TSymbol* t, bool isPublic) {
  if (t == nullptr) return;
  if (t->TypeCode == tcRoutine) {
    TSymbol* def = RoutineOf(t);
    // The complement of the record position makes the number negative and so distinct from symbol
    // numbers: at position 12 it is -13. It is set before the parameters are written because
    // WriteVariable tests it through their owner.
    t->Index = ~RecordCount();
    if (isPublic) {
      TSymbolQCLStruct* rec = NewRecord(qcl_kind::PublicType);
      rec->Flags = qcl_flag::Public;
      rec->TypeIndex = TypeIndexByte(def->TypeCode);
      rec->RegisterHint = static_cast<uint8_t>(def->RegisterHint & 0xFF);
      rec->SpaceDistance = SpaceDistanceOf(def);
      rec->Size = Low16(def->Size);
      rec->Line = LineWord(def->Line);
      rec->Column = Low16(def->Column);
      rec->Extra = Low16(ParamCount(def));
      rec->Data1 = t->Index;
      rec->Name = def->Name;
      rec->AsmName = def->AsmName;
    }
    // The result type comes first and is always present, as void if need be; the parameters follow
    // it. They are given an owner here but no number.
    WriteTypeOrVoid(def->BaseType);
    if (def->Routine && def->Routine->Params) {
      for (TSymbol* p : *def->Routine->Params) {
        p->Owner = t;
        WriteVariable(vcParameter, p);
      }
    }
    return;
  }

  TSymbolQCLStruct* rec = NewRecord(isPublic ? qcl_kind::PublicType : qcl_kind::Type);
  rec->TypeIndex = TypeIndexByte(t->TypeCode);
  rec->RegisterHint = static_cast<uint8_t>(t->RegisterHint & 0xFF);
  rec->SpaceDistance = SpaceDistanceOf(t);
  rec->Size = Low16(t->Size);
  rec->Name = t->Name;
  rec->AsmName = t->AsmName;
  if (isPublic) {
    rec->Line = LineWord(t->Line);
    rec->Column = Low16(t->Column);
  }
  uint32_t flags = 0;
  if (t->Volatile) flags |= qcl_flag::Volatile;
  if (t->IsConstant() || t->Qualifier == qfConst || t->Qualifier == qfConstVolatile)
    flags |= qcl_flag::Constant;
  if (isPublic) flags |= qcl_flag::Public;
  rec->Flags = flags;
  if (t->TypeCode == tcBitField) {
    TSymbol* st = StructTypeOf(t);
    // The number of fields, which tells how many bit-position records WriteMemberList puts after
    // this member.
    if (st != nullptr) rec->Extra = Low16(static_cast<int64_t>(st->Members->size()));
  }
  if (IsPointerArrayOrStruct(t->TypeCode)) WriteTypeDetail(t);
}

void TQclWriter::WriteTypeOrVoid(TSymbol* type) {
  if (type != nullptr) {
    WriteType(type, false);
    return;
  }
  // Where a type record must follow (a routine's result, a pointer's target,
  // an array's element) the reader takes the next record as that type; a
  // missing type is written as void so that the records stay in step.
  TSymbolQCLStruct* t = NewRecord(qcl_kind::Type);
  t->TypeIndex = TypeIndexByte(tcVoid);
  t->RegisterHint = 0xFF;
}

void TQclWriter::WriteBitPosition(TSymbol* s) {
  TSymbolQCLStruct* rec = NewRecord(qcl_kind::BitPosition);
  // The TypeIndex byte carries the bit number in this kind of record, not a type.
  rec->TypeIndex = static_cast<uint8_t>(s->BitPos);
}

void TQclWriter::WriteTypeDetail(TSymbol* s) {
  switch (s->TypeCode) {
    case tcPointer: {
      TSymbol* decl = TypeDeclarationOf(s);
      TSymbol* target = decl != nullptr ? decl->BaseType : nullptr;
      TSymbolQCLStruct* rec = NewRecord(qcl_kind::TypeDetail);
      // A routine type that is not public writes no header record, so the pointer's detail record
      // carries its parameter count and number. The number is taken after this record was added:
      // if the detail is record 7, it stores ~8, or -9, and WriteType then computes the same
      // value.
      if (target != nullptr && target->TypeCode == tcRoutine) {
        rec->TypeIndex = 15;
        rec->Extra = Low16(ParamCount(RoutineOf(target)));
        // The routine type written next takes this number as its own.
        rec->Data1 = ~RecordCount();
      }
      WriteTypeOrVoid(target);
      break;
    }
    case tcArray: {
      TSymbol* a = ArrayTypeOf(s);
      if (a == nullptr) break;
      TSymbolQCLStruct* rec = NewRecord(qcl_kind::TypeDetail);
      rec->Data1 = a->ArrayBounds->Low;
      rec->Data2 = a->ArrayBounds->High;
      // An array of arrays nests through this call: each level writes its bounds, then the type
      // record of its element, whose own detail follows.
      WriteTypeOrVoid(a->BaseType);
      break;
    }
    case tcRecord:
    case tcUnion: {
      TSymbol* st = StructTypeOf(s);
      if (st == nullptr) break;
      const TSymbolList* members = st->Members.get();
      TSymbolQCLStruct* rec = NewRecord(qcl_kind::TypeDetail);
      const int32_t id = MemberListId(members);
      rec->Data1 = id;
      // An id equal to the size means the list has not been written yet. Symbols that share a
      // member list therefore refer to one copy by its id.
      if (id == static_cast<int32_t>(WrittenMemberLists.size())) WriteMemberList(members);
      break;
    }
    case tcSBit:
      WriteBitPosition(s);
      break;
    case tcBit:
      if (ProgramMode) WriteBitPosition(s);
      break;
    default:
      break;
  }
}

// Lists are compared by address, not by content. An unknown list yields the size of the table,
// which is the id it will get when written.
int32_t TQclWriter::MemberListId(const TSymbolList* members) const {
  const auto it = std::find(WrittenMemberLists.begin(), WrittenMemberLists.end(), members);
  return static_cast<int32_t>(it - WrittenMemberLists.begin());
}

// Builds the list in a temporary image and then inserts it as one block at the front of the
// enclosing one. A nested structure does the same within the temporary image, so inner lists end
// up ahead of the list that uses them.
void TQclWriter::WriteMemberList(const TSymbolList* members) {
  const int32_t id = static_cast<int32_t>(WrittenMemberLists.size());
  // Registered before its members are written: a structure with a pointer to itself then finds its
  // own id in WriteTypeDetail, and the recursion ends.
  WrittenMemberLists.push_back(members);
  TQCLFile temp(Image->Version);
  temp.FileName = Image->FileName;
  TQCLFile* enclosing = Image;
  Image = &temp;
  ++Depth;

  TSymbolQCLStruct* head = NewRecord(qcl_kind::MemberListHead);
  head->Extra = Low16(static_cast<int64_t>(members->size()));
  head->Data1 = id;
  for (TSymbol* m : *members) {
    NewRecord(qcl_kind::NextMember);
    WriteType(m, false);
    if (m->TypeCode == tcBitField) {
      TSymbol* st = StructTypeOf(m);
      if (st != nullptr) {
        for (TSymbol* field : *st->Members) {
          TSymbolQCLStruct* rec = NewRecord(qcl_kind::BitPosition);
          rec->TypeIndex = static_cast<uint8_t>(field->BitPos);
          rec->RegisterHint = static_cast<uint8_t>(field->BitWidth);
          rec->Size = Low16(field->Size);
          rec->Name = field->Name;
          rec->AsmName = field->AsmName;
        }
      }
    }
  }

  const int32_t moved = static_cast<int32_t>(temp.Symbols.size());
  // Only the outermost list shifts the routines, as its size already includes the nested ones: an
  // inner list of 3 records inside an outer one of 5 moves everything by 8 once.
  if (Depth == 1 && !ProgramMode && Routines != nullptr) {
    // Record indexes already handed out move along with the inserted block.
    for (int32_t i = 0; i < WrittenRoutineCount && i < static_cast<int32_t>(Routines->size()); ++i) {
      TSymbol* r = (*Routines)[static_cast<size_t>(i)];
      r->FirstRecord += moved;
      r->LastRecord += moved;
    }
    if (CurrentRoutine != nullptr) {
      CurrentRoutine->FirstRecord += moved;
      CurrentRoutine->LastRecord += moved;
    }
  }
  Image = enclosing;
  Image->Symbols.insert(Image->Symbols.begin(), std::make_move_iterator(temp.Symbols.begin()),
                        std::make_move_iterator(temp.Symbols.end()));
  temp.Symbols.clear();
  --Depth;
}

// Packs constant data four bytes to a record. The record joins the image with its first byte and
// is filled through OpenRecord, so 6 bytes give one full record and one holding 2.
void TQclWriter::PackByte(uint8_t value) {
  if (OpenRecord == nullptr) {
    auto rec = std::make_unique<TConstValQCLStruct>();
    rec->Tag = qcl_tag::Data;
    OpenRecord = rec.get();
    OpenFill = 0;
    Image->AddConstValue(std::move(rec));
  }
  OpenRecord->Payload[OpenFill++] = value;
  if (OpenFill == 4) OpenRecord = nullptr;
}

void TQclWriter::AddFixup(TSymbol* element, uint8_t tag) {
  // An address cannot share a record with data, so an unfinished record is closed as Partial. It
  // holds at most 3 bytes, which leaves the fourth free for their count.
  if (OpenRecord != nullptr) {
    OpenRecord->Tag = qcl_tag::Partial;
    OpenRecord->Payload[3] = static_cast<uint8_t>(OpenFill);
    OpenRecord = nullptr;
  }
  auto first = std::make_unique<TConstValQCLStruct>();
  auto second = std::make_unique<TConstValQCLStruct>();
  first->Tag = tag;
  // The raw pointers must be taken before the moves below, which empty the owners. They stay
  // usable until ResolvePending as long as the image keeps the records.
  TPendingFixup fix{element, first.get(), second.get()};
  Image->AddConstValue(std::move(first));
  Image->AddConstValue(std::move(second));
  Pending.push_back(fix);
}

void TQclWriter::WriteConstantValue(TSymbol* c) {
  OpenRecord = nullptr;
  OpenFill = 0;
  if (c->Elements) {
    for (TSymbol* e : *c->Elements) {
      // An element without a type is a gap: its Size in zero bytes keeps the following elements at
      // their offsets.
      if (e->TypeCode == tcNone) {
        for (int32_t i = 0; i < e->Size; ++i) PackByte(0);
      } else if (e->TypeCode == tcPointer) {
        TSymbol* decl = TypeDeclarationOf(e);
        if (decl != nullptr && decl->BaseType != nullptr) {
          AddFixup(e, qcl_tag::Address);
        } else {
          // A pointer that addresses no symbol (a plain number) is data.
          for (int32_t i = 0; i < e->Size; ++i) PackByte(i < 8 ? e->Value[static_cast<size_t>(i)] : 0);
        }
      } else if (!e->IsConstant()) {
        OpenRecord = nullptr;
      } else if (IsExternal(e)) {
        AddFixup(e, qcl_tag::External);
      } else {
        // Value supplies at most 8 bytes and the rest is filled with zeros, so an element of size
        // 10 gets 8 bytes of value and 2 zeros.
        for (int32_t i = 0; i < e->Size; ++i) PackByte(i < 8 ? e->Value[static_cast<size_t>(i)] : 0);
      }
    }
  } else if ((c->TypeCode >= tcByte && c->TypeCode <= tcPointer) || c->TypeCode == tcChar) {
    auto rec = std::make_unique<TConstValQCLStruct>();
    rec->Tag = qcl_tag::Data;
    for (int i = 0; i < 4; ++i) rec->Payload[i] = c->Value[static_cast<size_t>(i)];
    Image->AddConstValue(std::move(rec));
  }
  OpenRecord = nullptr;
}

// The first record gets the number of the outermost symbol, the second the element's size as its
// tag and the offset as its payload. A 2-byte pointer to a member at offset 4 of variable 7 yields
// 7, then tag 2 with 4.
void TQclWriter::ResolvePending() {
  for (const TPendingFixup& fix : Pending) {
    TSymbol* addressed = fix.Element;
    if (fix.TagRecord->Tag == qcl_tag::Address) {
      TSymbol* decl = TypeDeclarationOf(fix.Element);
      addressed = decl != nullptr ? decl->BaseType : nullptr;
    }
    if (addressed == nullptr) continue;
    TSymbol* root = OutermostOwner(addressed);
    fix.TagRecord->SetPayloadLong(root != nullptr ? root->Index : addressed->Index);
    fix.SecondRecord->Tag = static_cast<uint8_t>(fix.Element->Size & 0xFF);
    fix.SecondRecord->SetPayloadLong(addressed->Offset);
  }
  Pending.clear();
}

void TQclWriter::WriteExterns(const TSymbolList& externs) {
  SourceIndex = StringIndex(platform::ChangeFileExt(Image->FileName, ".qbas"));
  // No entry is skipped, because an extern is referred to by the complement of its position in
  // this list. Each record names the unit's own source, not the symbol's.
  for (TSymbol* s : externs) {
    auto rec = std::make_unique<TExternStruct>();
    rec->Name = s->Name;
    rec->AsmName = s->AsmName;
    rec->TypeIndex = TypeIndexByte(s->TypeCode);
    rec->Size = Low16(s->Size);
    rec->SourceIndex = Low16(SourceIndex);
    Image->AddExtern(std::move(rec));
  }
}

// Writes one record per call, holding the numbers of caller and callee, so both need their final
// Index before this runs.
void TQclWriter::WriteCallTree(const TSymbolList& routines, const TSymbolList* externs,
                               const TSymbolList* referenced) {
  auto writeCalls = [this](TSymbol* caller, uint8_t kind, size_t from) {
    if (!caller->Routine || !caller->Routine->Callees) return;
    const TCalleeList& callees = *caller->Routine->Callees;
    const TLineList* lines = caller->Routine->CallLines.get();
    for (size_t k = from; k < callees.size(); ++k) {
      TSymbolQCLStruct* rec = NewRecord(kind);
      rec->Data1 = caller->Index;
      rec->Data2 = CalleeIndex(callees[k]);
      // The line list may be missing or shorter than the callee list; such a call gets no line
      // here.
      if (lines != nullptr && k < lines->size()) rec->Extra = LineWord((*lines)[k]);
    }
  };
  for (TSymbol* r : routines) writeCalls(r, qcl_kind::Call, 0);
  if (externs != nullptr) {
    for (TSymbol* e : *externs) {
      if (e->TypeCode != tcRoutine || !e->Routine) continue;
      // Skips the callees counted as stored: with a count of 2 and five callees, the third to
      // fifth are written. A negative count is raised to 0, since the cast would turn it into a
      // huge start position and drop every call.
      writeCalls(e, qcl_kind::TypeCall, static_cast<size_t>(std::max(0, e->Routine->StoredCalleeCount)));
    }
  }
  if (referenced != nullptr) {
    for (TSymbol* s : *referenced) {
      if (s == nullptr) continue;
      NewRecord(qcl_kind::Referenced)->Data2 = s->Index;
    }
  }
}

void TQclWriter::WriteDirectives(const std::vector<std::pair<std::string, int32_t>>& list) {
  for (const auto& [name, value] : list) {
    TSymbolQCLStruct* rec = NewRecord(qcl_kind::Directive);
    rec->Name = name;
    rec->Data1 = value;
  }
}

// Belongs after all other symbol records. A source name that StringIndex adds later would get no
// record, and a member list inserted later would land in front of these.
void TQclWriter::InsertUsesRecords() {
  std::vector<std::unique_ptr<TSymbolQCLStruct>> front;
  auto add = [&front](uint8_t kind, const std::string& name) {
    auto rec = std::make_unique<TSymbolQCLStruct>();
    rec->Kind = kind;
    rec->Name = name;
    front.push_back(std::move(rec));
  };
  if (SourceNames != nullptr)
    for (const std::string& n : *SourceNames) add(qcl_kind::SourceName, n);
  if (LibraryFiles != nullptr)
    for (const std::string& n : *LibraryFiles) add(qcl_kind::LibraryFile, n);
  const int32_t inserted = static_cast<int32_t>(front.size());
  Image->Symbols.insert(Image->Symbols.begin(), std::make_move_iterator(front.begin()),
                        std::make_move_iterator(front.end()));
  if (Routines != nullptr) {
    // Applies to every routine in the list, so all must have been written: two sources and one
    // library move a FirstRecord of 10 to 13.
    for (TSymbol* r : *Routines) {
      r->FirstRecord += inserted;
      r->LastRecord += inserted;
    }
  }
}

// Reorders the caller's list in place and overwrites the Index of its symbols.
void TQclWriter::WriteProgramSymbols(TSymbolList& symbols) {
  TProgramModeScope scope(ProgramMode);

  // Owners that are not routines come before their members. Each position is
  // examined a bounded number of times, so an owner cycle cannot hang us.
  const size_t n = symbols.size();
  for (size_t i = 0, moves = 0; i < n;) {
    TSymbol* owner = symbols[i]->Owner;
    if (owner != nullptr && owner->Kind != skFunction && moves < n) {
      const auto it = std::find(symbols.begin() + static_cast<std::ptrdiff_t>(i) + 1, symbols.end(), owner);
      if (it != symbols.end()) {
        symbols.erase(it);
        symbols.insert(symbols.begin() + static_cast<std::ptrdiff_t>(i), owner);
        ++moves;
        // Position i is examined again because the owner now standing there may have an owner
        // further down. Owners already in front are not found by the search, which starts behind
        // i.
        continue;
      }
    }
    ++i;
    moves = 0;
  }

  // Only records that the reader turns into numbered symbols take a number.
  int32_t number = 0;
  for (TSymbol* s : symbols) {
    // Set even if the symbol then writes no record; in that case the next symbol gets the same
    // number.
    s->Index = number;
    switch (s->Kind) {
      case skVariable:
      case skConstant: {
        if (s->Owner == nullptr && s->Address == kNoAddress) break;
        // Leaves out the variables of a routine that is itself left out. The test mirrors the one
        // for functions below, so that no variable names an owner without a record; an owner with
        // a negative index is exempt.
        if ((s->StorageClass == scLocal || s->StorageClass == scParameter) && s->Owner != nullptr &&
            (s->Owner->Address == kNoAddress || s->Owner->Size == 0) && s->Owner->Index >= 0)
          break;
        if (s->StorageClass == scGlobal) number += WriteVariable(vcGlobal, s);
        else if (s->StorageClass == scLocal) number += WriteVariable(vcLocal, s);
        else if (s->StorageClass == scParameter) number += WriteVariable(vcParameter, s);
        break;
      }
      case skFunction:
        if (s->Address == kNoAddress || s->Size == 0) break;
        WriteRoutine(s);
        ++number;
        break;
      case skType:
        // Types do not advance the number, so they can stand anywhere between the numbered
        // symbols.
        WriteType(s, s->Public);
        break;
      default:
        break;
    }
  }
}

}  // namespace qb
