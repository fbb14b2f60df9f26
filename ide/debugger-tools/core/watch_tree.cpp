/*
 * Builds the tree of watched variables, turns simulator memory into display text and writes edited
 * text back. A node refers to an entry and the entry to a symbol; nodes belong to the tree, while
 * the symbols and entries made for members belong to the simulator. Reading finds the place with
 * Locate, collects bytes with ReadAt and ends in FormatValue; editing goes from AcceptEdit through
 * the range checks to WriteValue. Places are worked out anew on each call from the program counter
 * and the parent entries, so a pointer's members follow the pointer when it changes.
 */
#include "ide/debugger-tools/core/watch_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "ide/debugger-tools/core/watch_numbers.h"
#include "platform/text.h"

namespace qb::ide {

namespace {

// This test and the next depend on the order of the type codes, so a code added inside one of the
// ranges changes its sign or default format.
bool SignedType(uint8_t tc) { return tc >= tcShort && tc <= tcDouble; }
bool DecimalType(uint8_t tc) { return (tc >= tcByte && tc <= tcLongInt) || tc == tcSBit || tc == tcBit; }
bool Complex(uint8_t tc) { return tc == tcArray || tc == tcRecord || tc == tcUnion; }
bool BitFieldMember(const TSymbol& s) { return s.OperandClass == ocField; }
// A symbol of size 0 is handled as a single bit too, so it goes through the bit paths when read
// and written.
bool BitVariable(const TSymbol& s) { return IsBitCode(s.TypeCode) || s.Size == 0; }

// The symbol along the base-type chain that carries array bounds.
const TSymbol* ArrayOf(const TSymbol* s) {
  // The limit of 64 steps ends the walk if a type chain leads back to itself.
  for (int depth = 0; s && depth < 64; s = s->BaseType, ++depth)
    if (s->ArrayBounds) return s;
  return nullptr;
}

// The symbol along the base-type chain that carries members.
const TSymbol* MembersOf(const TSymbol* s) {
  for (int depth = 0; s && depth < 64; s = s->BaseType, ++depth)
    if (s->Members && !s->Members->empty()) return s;
  return nullptr;
}

// The type a pointer or by-reference symbol points to.
const TSymbol* PointedType(const TSymbol& s) {
  // A by-reference symbol already names the target as its base type, so no pointer type has to be
  // passed over.
  if (s.ByRef) return s.BaseType;
  // A pointer variable names its pointer type; the type's base is the target.
  const TSymbol* t = &s;
  // Variable and pointer type may both carry tcPointer, so the walk goes on to the last pointer
  // before another kind of type: from pointer variable to pointer type to integer, the integer is
  // returned.
  for (int depth = 0; t && depth < 64; t = t->BaseType, ++depth)
    if (t->TypeCode == tcPointer && t->BaseType && t->BaseType->TypeCode != tcPointer) {
      const TSymbol* target = t->BaseType;
      // A named pointer type's base may be the pointer type itself.
      return target;
    }
  return s.BaseType;
}

std::string Hex(uint64_t value, int digits) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

// Groups are counted from bit 0, so a width that is no multiple of 4 has its short group in front:
// 0x2A in 6 digits gives "10 1010".
std::string BinaryGroups(uint64_t value, int digits) {
  std::string text;
  for (int bit = digits - 1; bit >= 0; --bit) {
    text += ((value >> bit) & 1) ? '1' : '0';
    if (bit > 0 && bit % 4 == 0) text += ' ';
  }
  return text;
}

std::string TwoDigits(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", n);
  return buf;
}

// Shifting a 64-bit number by 64 is undefined, so the full mask is a case of its own.
uint64_t Mask(int bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

}  // namespace

// The sign is set for any symbol, but a type matched by no branch keeps the format it had. Callers
// therefore put the inherited format in first.
void SetWatchDefaults(TWatchClass& entry, bool charArrays) {
  const TSymbol* s = entry.Symbol;
  if (!s) return;
  const uint8_t tc = s->TypeCode;
  entry.Signed = SignedType(tc) ? 1 : 0;
  if (IsFloatingCode(tc))
    entry.Format = wfFloat;
  else if (tc == tcPointer)
    entry.Format = wfHex;
  else if (DecimalType(tc))
    entry.Format = wfDecimal;
  else if (tc == tcChar)
    entry.Format = wfChar;
  else if (charArrays && tc == tcArray) {
    // Only an array whose own elements are chars becomes text; the outer array of a
    // two-dimensional one keeps its format.
    const TSymbol* a = ArrayOf(s);
    if (a && a->BaseType && a->BaseType->TypeCode == tcChar) entry.Format = wfChar;
  }
}

// ------------------------------------------------------------ the variables

void TWatchTree::AddVariable(const std::string& name, TWatchClass* entry) {
  Variables.push_back({name, entry});
  if (FSorted) SetSorted(true);
}

// Switching sorting off leaves the list in its present order. While it is on, AddVariable calls
// this again after each addition.
void TWatchTree::SetSorted(bool sorted) {
  FSorted = sorted;
  if (sorted)
    std::stable_sort(Variables.begin(), Variables.end(), [](const TVariable& a, const TVariable& b) {
      return platform::CompareText(a.Name, b.Name) < 0;
    });
}

std::vector<std::string> TWatchTree::AssemblerNames() const {
  std::vector<std::string> names;
  // An entry without a symbol adds an empty name, which keeps the positions equal to those in
  // Variables.
  for (const TVariable& v : Variables) names.push_back(v.Entry && v.Entry->Symbol ? v.Entry->Symbol->AsmName : "");
  return names;
}

// ------------------------------------------------------------ the tree

bool TWatchTree::IsReference(const TWatchClass& e) {
  return e.Symbol && (e.Symbol->ByRef || e.Symbol->TypeCode == tcPointer);
}
bool TWatchTree::IsStructured(const TWatchClass& e) {
  // A record or array passed by reference is not structured: its own storage is an address, and
  // IsReference covers it.
  return e.Symbol && !e.Symbol->ByRef && Complex(e.Symbol->TypeCode);
}
bool TWatchTree::IsText(const TWatchClass& e) {
  // The format is part of the test, so the same char array is a quoted string in character format
  // and a list of elements in the others.
  if (!IsStructured(e) || e.Format != wfChar || e.Symbol->TypeCode != tcArray) return false;
  const TSymbol* a = ArrayOf(e.Symbol);
  return a && a->BaseType && a->BaseType->TypeCode == tcChar && a->BaseType->Size == 1;
}
bool TWatchTree::IsReadOnly(const TWatchClass& e) {
  // WriteAt reaches only data memory and registers, so anything kept in program memory has to be
  // refused here. An entry without a symbol is refused as well.
  return !e.Symbol || e.Symbol->Space == spCode || e.Symbol->Kind == skConstant || e.Symbol->Kind == skLiteral;
}
const std::string& TWatchTree::DisplayName(const TWatchClass& e) {
  // A reference is returned, so the empty name has to outlive the call.
  static const std::string kNone;
  return e.Symbol ? e.Symbol->Name : kNone;
}

TWatchNode* TWatchTree::AddWatch(int32_t format, uint8_t isSigned, TWatchClass* entry) {
  Changed = true;
  if (!entry || !entry->Symbol) return nullptr;
  // A format of -1 keeps the entry's own format and lets the members take the defaults of their
  // types; any other format is set here and then inherited by the members.
  if (format != -1) {
    entry->Format = static_cast<uint8_t>(format);
    entry->Signed = isSigned;
  }
  auto node = std::make_unique<TWatchNode>();
  node->Entry = entry;
  // The raw pointer is taken before the move, which leaves node empty.
  TWatchNode* added = node.get();
  Roots.push_back(std::move(node));
  AddMemberNodes(added, format == -1);
  return added;
}

TWatchNode* TWatchTree::AddChild(TWatchNode* parent, const TSymbol& type, const std::string& name, int32_t offset,
                                 const TSymbol& placeFrom, bool newMode) {
  // Each child gets a symbol of its own, since AddMemberNodes and Initialise go on to change its
  // name, size or address, and the shared type must not change with it.
  auto symbol = std::make_unique<TSymbol>();
  symbol->Name = name;
  symbol->AsmName = type.AsmName.empty() ? name : type.AsmName;
  symbol->TypeCode = type.TypeCode;
  symbol->Size = type.Size;
  symbol->BaseType = type.BaseType;
  symbol->Members = type.Members;
  if (type.ArrayBounds) symbol->ArrayBounds = std::make_unique<TArrayContent>(*type.ArrayBounds);
  symbol->BitPos = type.BitPos;
  symbol->BitWidth = type.BitWidth;
  symbol->OperandClass = type.OperandClass;
  symbol->ByRef = type.ByRef;
  // A type has no location, so space, linkage and storage class come from the variable that
  // contains the member.
  symbol->Kind = placeFrom.Kind == skConstant ? skConstant : skVariable;
  symbol->Space = placeFrom.Space;
  symbol->Linkage = placeFrom.Linkage;
  symbol->StorageClass = placeFrom.StorageClass;
  // The simulator keeps the new symbol alive. Without a simulator no child is made, and the
  // callers have to cope with nullptr.
  TSymbol* owned = FSim ? FSim->OwnedSymbols.Add(std::move(symbol)) : nullptr;
  if (!owned) return nullptr;

  const TWatchClass& from = *parent->Entry;
  auto entry = std::make_unique<TWatchClass>(owned);
  // The link goes from entry to entry, not from node to node, because Locate climbs entries and
  // adds up the offsets.
  entry->Parent = parent->Entry;
  entry->MemberOffset = offset;
  entry->Format = from.Format;
  entry->Signed = from.Signed;
  entry->ValidFrom = from.ValidFrom;
  entry->ValidTo = from.ValidTo;
  // Char arrays default to text only as elements of another array: the rows of a char table show
  // as strings, while a char array inside a record shows its elements.
  if (newMode) SetWatchDefaults(*entry, parent->Entry->Symbol && ArrayOf(parent->Entry->Symbol) != nullptr &&
                                            parent->Entry->Symbol->TypeCode == tcArray);
  const int32_t index = FSim->MemberWatches->Add(name, std::move(entry));
  auto node = std::make_unique<TWatchNode>();
  node->Entry = FSim->MemberWatches->Objects(index);
  node->Parent = parent;
  parent->Children.push_back(std::move(node));
  return parent->Children.back().get();
}

void TWatchTree::AddMemberNodes(TWatchNode* node, bool newMode) {
  const TSymbol* s = node->Entry->Symbol;
  // By-reference symbols end the descent here; Initialise makes their children when they are asked
  // for. The range test depends on the order of the type codes from tcArray to tcBitField.
  if (!s || s->ByRef || s->TypeCode < tcArray || s->TypeCode > tcBitField) return;
  // A string is shown and edited as one value, so it gets no element nodes.
  if (IsText(*node->Entry)) return;
  if (s->TypeCode == tcArray) {
    const TSymbol* a = ArrayOf(s);
    if (!a || !a->BaseType) return;
    const TSymbol& element = *a->BaseType;
    const int32_t count = a->ArrayBounds->Count;
    int32_t size = element.Size;
    // If the element type has no size, the array's size is divided: 12 bytes over 4 elements give
    // 3 each.
    if (size <= 0 && count > 0) size = s->Size / count;
    TSymbol placeFrom;
    placeFrom.Space = s->Space;
    placeFrom.Linkage = s->Linkage;
    placeFrom.StorageClass = s->StorageClass;
    placeFrom.Kind = s->Kind;
    // Marking the elements as code space makes them read from program memory and keeps them
    // read-only, like the constant itself.
    if (s->Kind == skConstant) placeFrom.Space = spCode;
    for (int32_t i = 0; i < count; ++i) {
      // The name counts from the declared lower bound but the offset from zero: with a lower bound
      // of 1 and two-byte elements, "[2]" lies at offset 2.
      TWatchNode* child = AddChild(node, element, "[" + std::to_string(a->ArrayBounds->Low + i) + "]", i * size,
                                   placeFrom, newMode);
      if (child) {
        // The elements share one type and would share its assembler name. The watch file finds
        // children by that name, so each element takes its index text instead.
        child->Entry->Symbol->AsmName = child->Entry->Symbol->Name;
        AddMemberNodes(child, newMode);
      }
    }
    return;
  }
  const TSymbol* t = MembersOf(s);
  if (!t) return;
  // Members of a bit field all get offset 0, since their bit positions count from the start of the
  // whole group.
  if (s->TypeCode == tcBitField || t->TypeCode == tcBitField) {
    int32_t index = 0;
    for (const TSymbol* m : *t->Members) {
      TWatchNode* child = AddChild(node, *m, m->Name, 0, *s, newMode);
      if (!child) continue;
      TSymbol& c = *child->Entry->Symbol;
      // A member without an assembler name is numbered "_0", "_1" and so on, so that the watch
      // file can still tell it from its siblings.
      c.AsmName = m->AsmName.empty() ? "_" + std::to_string(index) : m->AsmName;
      c.OperandClass = ocField;
      // The size covers the bytes up to the member's last bit: position 6 and width 4 give (6 + 4
      // + 7) / 8 = 2, so ReadRaw fetches both bytes the member touches.
      c.Size = (m->BitPos + m->BitWidth + 7) / 8;
      child->Entry->Signed = 0;
      child->Entry->Format = wfHex;
      ++index;
    }
    return;
  }
  const bool isUnion = s->TypeCode == tcUnion || t->TypeCode == tcUnion;
  // The compiler lays records out byte-aligned: no member type has an
  // alignment above 1 on this target, so each member starts right after
  // the one before it and the running offset only adds the member sizes
  // (a word after a byte lies at offset 1, not 2).
  int32_t offset = 0;
  for (const TSymbol* m : *t->Members) {
    std::string name = m->Name;
    if (platform::Trim(name).empty())
      name = m->TypeCode == tcUnion ? "union" : m->TypeCode == tcBitField ? "bitFields" : "struct";
    TWatchNode* child = AddChild(node, *m, name, isUnion ? 0 : offset, *s, newMode);
    // The offset moves on even if no child could be made, or the members after it would be placed
    // too low. In a union each member starts at 0.
    if (!isUnion) offset += m->Size;
    if (!child) continue;
    if (m->TypeCode == tcBitField && !MembersOf(m)) child->Entry->Symbol->BaseType = const_cast<TSymbol*>(m);
    AddMemberNodes(child, newMode);
  }
}

void TWatchTree::Initialise(TWatchNode* node) {
  if (!node || node->Initialised) return;
  // The mark is set before the work, so a node whose target cannot be found is not tried again on
  // each call.
  node->Initialised = true;
  const TWatchClass& e = *node->Entry;
  if (!IsReference(e) || !node->Children.empty()) return;
  const TSymbol* target = PointedType(*e.Symbol);
  if (!target) return;
  // The child takes its memory space from the target type and not from the pointer, which may
  // itself lie somewhere else.
  TWatchNode* value = AddChild(node, *target, "[value]", 0, *target, true);
  if (!value) return;
  TSymbol& v = *value->Entry->Symbol;
  v.ByRef = false;
  // The child has no address of its own; Locate reads the pointer held by its parent entry.
  v.Address = -1;
  v.Name = "[value]";
  // The pointer's format is only a fallback: the next call replaces it unless the target's type
  // has no default.
  value->Entry->Format = e.Format;
  value->Entry->Signed = e.Signed;
  SetWatchDefaults(*value->Entry, false);
  if (Complex(target->TypeCode)) {
    // The members stand directly under the pointer.
    TWatchNode holder;
    // The holder borrows the entry of the "[value]" node so that AddMemberNodes can fill it. The
    // entry belongs to the simulator and survives when the node is cleared away below.
    holder.Entry = value->Entry;
    AddMemberNodes(&holder, true);
    node->Children.clear();
    for (auto& child : holder.Children) {
      child->Parent = node;
      // The members lie at the pointer's target.
      child->Entry->Parent = node->Entry;
      node->Children.push_back(std::move(child));
    }
  } else if (target->TypeCode == tcBitField) {
    // A bit field keeps its "[value]" node, because WriteValue looks for an ancestor of type
    // tcBitField to find the bytes to change.
    AddMemberNodes(value, true);
  }
}

void TWatchTree::Remove(TWatchNode* node) {
  Changed = true;
  auto& list = node->Parent ? node->Parent->Children : Roots;
  // Erasing destroys the node and its whole subtree, so the caller's pointer is invalid
  // afterwards. The entries stay with the simulator.
  list.erase(std::remove_if(list.begin(), list.end(), [node](const auto& n) { return n.get() == node; }), list.end());
}

// Unlike Remove this leaves Changed as it is, so clearing the tree does not by itself make
// SaveWatchFile write.
void TWatchTree::RemoveAll() { Roots.clear(); }

void TWatchTree::SetExpanded(TWatchNode* node, bool expanded) {
  node->Entry->Expanded = expanded ? 1 : 0;
  Changed = true;
}

void TWatchTree::SetFormatRecursive(TWatchNode* node, int32_t format, bool isSigned) {
  if (format < 0) return;
  node->Entry->Format = static_cast<uint8_t>(format);
  node->Entry->Signed = isSigned ? 1 : 0;
  // A pointer's children show another variable, so they keep their own formats.
  if (node->Entry->Symbol && node->Entry->Symbol->TypeCode == tcPointer) return;
  for (auto& child : node->Children) SetFormatRecursive(child.get(), format, isSigned);
}

void TWatchTree::Sort(int32_t column, bool descending) {
  auto addressKey = [this](const TWatchNode& n) -> int64_t {
    std::string t = FormatAddress(*n.Entry);
    int64_t v = 0;
    // "Inaccessible", the "pos:" text of a bit-field member and a bit address such as "0x0020.3"
    // are no numbers. They take the largest key and come last in ascending order.
    if (!TryStrToInt64(t, v) || v > 2147483647) return 2147483647;
    return v;
  };
  auto less = [&](const std::unique_ptr<TWatchNode>& a, const std::unique_ptr<TWatchNode>& b) {
    int c;
    if (column == 2) {
      const int64_t x = addressKey(*a), y = addressKey(*b);
      c = x < y ? -1 : x > y ? 1 : 0;
    } else {
      c = platform::CompareText(DisplayName(*a->Entry), DisplayName(*b->Entry));
    }
    // Turning the comparison round, instead of reversing the sorted list, lets the stable sort
    // keep equal rows in their order in both directions.
    return descending ? c > 0 : c < 0;
  };
  // The lambda calls itself for each level, which needs a named std::function. Sorting level by
  // level keeps children under their parents.
  std::function<void(std::vector<std::unique_ptr<TWatchNode>>&)> sortList =
      [&](std::vector<std::unique_ptr<TWatchNode>>& list) {
        std::stable_sort(list.begin(), list.end(), less);
        for (auto& n : list) sortList(n->Children);
      };
  sortList(Roots);
}

// ------------------------------------------------------------ values

bool TWatchTree::IsXmega() const { return dynamic_cast<const TAVRXmegaSimulator*>(FSim) != nullptr; }

// Finds where an entry lies at the current program counter. Where it cannot be reached, the place
// is returned without an address being set, and callers test for a negative address before they
// read or write.
TWatchTree::TPlace TWatchTree::Locate(const TWatchClass& w) const {
  TPlace place;
  const TSymbol* s = w.Symbol;
  if (!FSim || !s) return place;
  if (!w.Parent) {
    const int64_t pc = FSim->ProgramCounter;
    const bool local = s->Linkage == lkLocal || s->StorageClass == scLocal || s->StorageClass == scParameter;
    // A local variable may sit in registers for part of its life, so the register scopes are asked
    // before the stack frame. Both ends of a scope are included.
    if (local && w.RegisterScopes)
      for (const TSSAScopes& sc : *w.RegisterScopes)
        if (sc.Start <= pc && pc <= sc.End) {
          place.Registers = true;
          place.Address = sc.Register;
          return place;
        }
    if (local) {
      // Outside its valid range the frame slot may hold something else, so the variable has no
      // place there. A negative ValidFrom means that no range is checked.
      if (w.ValidFrom >= 0 && (pc < w.ValidFrom || pc > w.ValidTo)) return place;
      // A local in register space that no scope covers at this program counter has no place, and
      // must not be looked for in the frame.
      if (s->Space == spRx) return place;
      // The frame pointer Y.
      const int64_t y = FSim->Register(28) | FSim->Register(29) << 8;
      place.Address = y + w.FrameOffset;
      return place;
    }
    if (s->Address < 0) return place;
    place.Address = s->Address;
    place.Registers = s->Space == spRx;
    return place;
  }
  // The recursion climbs to the top-level entry, so an element of an array inside a record adds
  // both offsets. A parent without a place leaves its children without one.
  TPlace base = Locate(*w.Parent);
  if (base.Address < 0) return place;
  if (IsReference(*w.Parent)) {
    // The parent holds the address of what its children show.
    const uint64_t pointer = ReadRaw(*w.Parent, base) & 0xFFFFFF;
    place.Address = static_cast<int64_t>(pointer) + w.MemberOffset;
    return place;
  }
  place.Address = base.Address + w.MemberOffset;
  place.Registers = base.Registers;
  return place;
}

int64_t TWatchTree::GetWatchAddress(const TWatchClass& entry) const { return Locate(entry).Address; }

uint8_t TWatchTree::ReadAt(const TWatchClass& e, const TPlace& place, int64_t offset) const {
  const int64_t a = place.Address + offset;
  const bool registers = place.Registers || e.Symbol->Space == spRx;
  auto* xmega = dynamic_cast<const TAVRXmegaSimulator*>(FSim);
  // ValueChanged sets this flag to run the same decoding over the earlier memory contents. It
  // comes before the other cases and must be off for ordinary reads.
  if (ReadPrevious) {
    if (xmega && registers) return xmega->RegisterValue(static_cast<int32_t>(a));
    return static_cast<uint8_t>(FSim->ReadPreviousData(static_cast<int32_t>(a)));
  }
  if (e.Symbol->Space == spCode || e.Symbol->Kind == skConstant || e.Symbol->Kind == skLiteral)
    return static_cast<uint8_t>(FSim->ProgramByte(a));
  // On an XMEGA the registers are not mapped into data memory, so a data read at a register's
  // number would give another byte.
  if (xmega && registers) return xmega->RegisterValue(static_cast<int32_t>(a));
  return static_cast<uint8_t>(FSim->ReadData(static_cast<int32_t>(a)));
}

uint8_t TWatchTree::ReadByte(const TWatchClass& entry, int64_t address) const {
  TPlace place;
  place.Address = address;
  // Only the register mark is taken from the entry; the address is the caller's and need not lie
  // inside the variable.
  place.Registers = Locate(entry).Registers;
  return ReadAt(entry, place, 0);
}

// Neither access rights nor the address are checked here. WriteValue and WriteText do that before
// their first byte goes out, so a refused value is never half written.
void TWatchTree::WriteAt(const TWatchClass& e, const TPlace& place, int64_t offset, uint8_t value) {
  const int64_t a = place.Address + offset;
  if (auto* xmega = dynamic_cast<TAVRXmegaSimulator*>(FSim); xmega && (place.Registers || e.Symbol->Space == spRx))
    xmega->SetRegister(static_cast<int32_t>(a), value);
  else
    FSim->WriteData(static_cast<int32_t>(a), value);
}

void TWatchTree::WriteByte(const TWatchClass& entry, int64_t address, uint8_t value) {
  TPlace place;
  place.Address = address;
  place.Registers = Locate(entry).Registers;
  WriteAt(entry, place, 0, value);
}

namespace {
// Bytes an entry's value takes: a reference holds a data address.
int32_t ValueSize(const TSymbol& s) { return s.ByRef ? 2 : s.Size; }
}  // namespace

// Bytes are joined lowest first, so 34 12 reads as 0x1234. The first byte is read whatever the
// size; sizes 5 to 7 yield only their low four bytes, and sizes above 8 their first eight.
uint64_t TWatchTree::ReadRaw(const TWatchClass& e, const TPlace& place) const {
  const int32_t size = ValueSize(*e.Symbol);
  uint64_t v = ReadAt(e, place, 0);
  for (int i = 1; i < 4; ++i)
    if (size > i) v |= static_cast<uint64_t>(ReadAt(e, place, i)) << (8 * i);
  if (size > 7)
    for (int i = 4; i < 8; ++i) v |= static_cast<uint64_t>(ReadAt(e, place, i)) << (8 * i);
  return v;
}

uint64_t TWatchTree::ValueOf(const TWatchClass& e, const TPlace& place) const {
  const TSymbol& s = *e.Symbol;
  if (BitVariable(s) && !BitFieldMember(s)) {
    TPlace at = place;
    // The bit may lie beyond the first byte: position 11 is bit 3 of the byte at offset 1.
    at.Address += s.BitPos / 8;
    return (ReadAt(e, at, 0) >> (s.BitPos % 8)) & 1;
  }
  uint64_t v = ReadRaw(e, place);
  // With position 6 and width 4, the raw value 0x0280 is shifted to 0x0A and masked with 0x0F,
  // giving 10.
  if (BitFieldMember(s)) return (v >> s.BitPos) & Mask(s.BitWidth);
  const int32_t size = ValueSize(s);
  if (size >= 1 && size <= 4) v &= Mask(8 * size);
  return v;
}

uint64_t TWatchTree::ReadValue(const TWatchClass& entry) const {
  const TPlace place = Locate(entry);
  // An unreachable variable gives 0 as well; FormatValue, which has to tell the two apart, looks
  // up the place itself.
  if (place.Address < 0) return 0;
  return ValueOf(entry, place);
}

std::string TWatchTree::FormatValue(const TWatchClass& e) const {
  const TSymbol* sp = e.Symbol;
  if (!sp) return {};
  const TSymbol& s = *sp;
  // Structured entries are answered before the place is looked up, so a record shows its braces
  // even where it cannot be reached.
  if (IsStructured(e) && !IsText(e)) return "{...}";
  const TPlace place = Locate(e);
  if (place.Address < 0) return "Inaccessible";
  if (IsText(e)) {
    // The chars up to the first NUL, within the array.
    const TSymbol* a = ArrayOf(&s);
    const int64_t count = a->ArrayBounds->Count > 0 ? a->ArrayBounds->Count : s.Size;
    std::string text = "'";
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t c = ReadAt(e, place, i);
      if (c == 0) break;
      text += static_cast<char>(c);
    }
    return text + "'";
  }
  // For a routine the address itself is the answer, and no memory is read.
  if (s.TypeCode == tcRoutine) {
    const TSymbol* r = FSim->FindRoutineAt(static_cast<int32_t>(place.Address));
    return r ? r->Name : "Not Found";
  }
  const uint64_t v = ValueOf(e, place);
  // Size 0 stands for a single bit below and selects two hexadecimal or eight binary digits.
  const int32_t size = BitVariable(s) && !BitFieldMember(s) ? 0 : ValueSize(s);
  // A reference holds an address, so it is shown in hexadecimal whatever format was chosen.
  const int32_t format = s.ByRef ? int32_t{wfHex} : int32_t{e.Format};
  switch (format) {
    case wfDecimal:
      if (e.Signed) {
        if (size == 1 || size == 2 || size == 4) {
          const int bits = 8 * size;
          // For two bytes 0xFFFE has its top bit set, and the complement plus one under the mask
          // is 2, giving "-2".
          if ((v >> (bits - 1)) & 1) return "-" + std::to_string(((~v) + 1) & Mask(bits));
          return std::to_string(v);
        }
        if (size == 8) return std::to_string(static_cast<int64_t>(v));
        return {};
      }
      if (size == 8) return UInt64ToStr(v);
      return std::to_string(v);
    case wfHex: {
      // The digit count is rounded up: a member of 5 bits takes (5 + 3) / 4 = 2 digits.
      if (BitFieldMember(s)) return "0x" + Hex(v, (s.BitWidth + 3) / 4);
      if (size == 0 || size == 1) return "0x" + Hex(v & 0xFF, 2);
      // An address reads as one number.
      if (IsReference(e) && size >= 2 && size <= 4) return "0x" + Hex(v, 2 * size);
      if (size == 2 || size == 3 || size == 4 || size == 8) {
        std::string text = "0x";
        // The highest byte goes first, so 0x1234 becomes "0x12 34". AcceptEdit takes the spaces
        // out again, which lets a copied value be typed back.
        for (int i = size - 1; i >= 0; --i) {
          text += Hex((v >> (8 * i)) & 0xFF, 2);
          if (i > 0) text += ' ';
        }
        return text;
      }
      return {};
    }
    case wfBinary: {
      int digits = 0;
      if (BitFieldMember(s))
        digits = s.BitWidth;
      else if (size == 0 || size == 1)
        digits = 8;
      else if (size == 2 || size == 3 || size == 4 || size == 8)
        digits = 8 * size;
      if (digits == 0) return {};
      return "0b" + BinaryGroups(v, digits);
    }
    case wfFloat:
      return FloatText(BytesToFloat(size, v));
    case wfChar: {
      const int32_t n = BitFieldMember(s) ? (s.BitWidth + 7) / 8 : std::min<int32_t>(size, 8);
      std::string text = "'";
      // The highest byte is the first character, so 0x4142 shows as 'AB'. AcceptEdit packs typed
      // characters in the same order.
      for (int i = n - 1; i >= 0; --i) text += static_cast<char>((v >> (8 * i)) & 0xFF);
      return text + "'";
    }
    default:
      return std::to_string(v);
  }
}

std::string TWatchTree::FormatAddress(const TWatchClass& e) const {
  const TPlace place = Locate(e);
  // This also covers an entry without a symbol, for which Locate finds no place, so the symbol can
  // be used below.
  if (place.Address < 0) return "Inaccessible";
  const TSymbol& s = *e.Symbol;
  if (s.TypeCode == tcField || BitFieldMember(s))
    return "pos: " + TwoDigits(s.BitPos) + ", size: " + TwoDigits(s.BitWidth);
  std::string text = "0x" + Hex(static_cast<uint64_t>(place.Address), 4);
  if (IsBitCode(s.TypeCode)) text += "." + std::to_string(s.BitPos);
  return text;
}

bool TWatchTree::ValueChanged(const TWatchClass& e) const {
  const TSymbol* s = e.Symbol;
  if (!s || !FSim || s->TypeCode == tcRoutine) return false;
  const TPlace place = Locate(e);
  if (place.Address < 0) return false;
  // Bits and bit-field members share bytes with their neighbours, so their decoded values are
  // compared; a changed byte alone would mark the neighbours too.
  if (s->OperandClass >= ocBit && s->OperandClass <= ocField) {
    auto* self = const_cast<TWatchTree*>(this);
    self->ReadPrevious = true;
    const uint64_t before = ValueOf(e, place);
    // The flag has to be off again before the second ValueOf, or both readings would come from the
    // earlier contents.
    self->ReadPrevious = false;
    return before != ValueOf(e, place);
  }
  // A symbol of size 0 still occupies part of one byte, so at least one is checked.
  const int32_t size = std::max<int32_t>(ValueSize(*s), 1);
  auto* xmega = dynamic_cast<const TAVRXmegaSimulator*>(FSim);
  for (int32_t i = 0; i < size; ++i) {
    const int64_t a = place.Address + i;
    if (xmega && (place.Registers || s->Space == spRx)) {
      if (xmega->RegisterChanged(static_cast<int32_t>(a))) return true;
    } else if (FSim->DataChanged(static_cast<int32_t>(a))) {
      return true;
    }
  }
  return false;
}

std::string TWatchTree::BracedText(TWatchNode* node) {
  // A pointer's children are built here if they were not yet, so the text shows what it points to.
  // A record holding 1 and a record of 2 and 3 gives "{ 1, { 2, 3 } }".
  Initialise(node);
  std::string text = "{ ";
  bool first = true;
  for (auto& child : node->Children) {
    if (!first) text += ", ";
    first = false;
    Initialise(child.get());
    text += child->Children.empty() ? FormatValue(*child->Entry) : BracedText(child.get());
  }
  return text + " }";
}

std::string TWatchTree::HintText(TWatchNode* node) {
  if (!node || !IsStructured(*node->Entry)) return {};
  if (IsText(*node->Entry)) return FormatValue(*node->Entry);
  std::string hint = BracedText(node);
  if (node->Entry->Symbol->TypeCode == tcArray && !node->Children.empty()) {
    const TWatchClass& first = *node->Children.front()->Entry;
    // An array of single chars in character format reads better as one text: "{ 'a', 'b' }" loses
    // its quotes and commas and becomes "{' a b '}".
    if (first.Format == wfChar && first.Symbol->Size == 1 && !IsStructured(first)) {
      std::string s;
      for (char c : hint)
        if (c != '\'' && c != ',') s += c;
      std::string t;
      for (char c : s) {
        if (c == '{')
          t += "{'";
        else if (c == '}')
          t += "'}";
        else
          t += c;
      }
      // A zero char ends the text as it would end a string; the cut also removes the closing quote
      // and brace, so they are added again.
      const size_t nul = t.find('\0');
      if (nul != std::string::npos) t = t.substr(0, nul) + "'}";
      hint = t;
    }
  }
  std::string lines;
  size_t at = 0;
  // Each line takes 50 characters and then runs on to the next comma or closing brace, so that a
  // value is not split. If either of them is missing from the rest, the line ends after exactly
  // 50.
  while (hint.size() - at > 50) {
    std::string piece = hint.substr(at, 50);
    at += 50;
    const size_t comma = hint.find(',', at), brace = hint.find('}', at);
    if (comma != std::string::npos && brace != std::string::npos) {
      const size_t end = std::min(comma, brace);
      piece += hint.substr(at, end - at + 1);
      at = end + 1;
    }
    lines += piece + "\n";
  }
  return lines + hint.substr(at);
}

bool TWatchTree::WriteValue(TWatchNode* node, uint64_t value, int64_t& address) {
  const TWatchClass& e = *node->Entry;
  const TSymbol& s = *e.Symbol;
  const TPlace place = Locate(e);
  // The address is handed out even when the write is refused, so the caller has to look at the
  // result before using it.
  address = place.Address;
  if (place.Address < 0 || IsReadOnly(e)) return false;
  if (BitFieldMember(s)) {
    // The member's bits in its bit-field variable.
    TWatchNode* group = node->Parent;
    while (group && group->Entry->Symbol->TypeCode != tcBitField) group = group->Parent;
    if (!group) return false;
    const TWatchClass& g = *group->Entry;
    const TPlace gp = Locate(g);
    if (gp.Address < 0) return false;
    const int32_t size = std::max<int32_t>(g.Symbol->Size, 1);
    uint64_t bits = 0;
    for (int32_t i = 0; i < size && i < 8; ++i) bits |= static_cast<uint64_t>(ReadAt(g, gp, i)) << (8 * i);
    const uint64_t mask = Mask(s.BitWidth) << s.BitPos;
    // Only the member's bits are replaced. Width 3 at position 2 gives the mask 0x1C, and the
    // value 5 goes in as 0x14; bits of the value beyond the width are cut off.
    bits = (bits & ~mask) | ((value << s.BitPos) & mask);
    for (int32_t i = 0; i < size && i < 8; ++i) WriteAt(g, gp, i, static_cast<uint8_t>(bits >> (8 * i)));
    return true;
  }
  if (BitVariable(s)) {
    TPlace at = place;
    at.Address += s.BitPos / 8;
    // The whole byte is read, one bit changed and the byte written back, since the other bits may
    // belong to other variables.
    uint8_t byte = ReadAt(e, at, 0);
    const uint8_t bit = static_cast<uint8_t>(1u << (s.BitPos % 8));
    byte = (value & 1) ? (byte | bit) : (byte & ~bit);
    WriteAt(e, at, 0, byte);
    return true;
  }
  const int32_t size = ValueSize(s);
  // Sizes 5 to 7 and above 8 are refused before a byte is written, as ReadRaw does not return such
  // values whole.
  if (size < 1 || (size > 4 && size != 8)) return false;
  for (int32_t i = 0; i < size; ++i) WriteAt(e, place, i, static_cast<uint8_t>(value >> (8 * i)));
  return true;
}

// ------------------------------------------------------------ ranges

namespace {

// "a byte", "an integer", ... for the messages.
std::string TypeText(const TWatchClass& e, int bits) {
  const TSymbol& s = *e.Symbol;
  // The order of the tests matters: members, bits and references also have a type code, which
  // would give the wrong name in the message.
  if (BitFieldMember(s)) return "a bit field of " + std::to_string(bits) + (bits == 1 ? " bit" : " bits");
  if (BitVariable(s)) return "a bit";
  if (TWatchTree::IsReference(e)) return "a pointer";
  switch (s.TypeCode) {
    case tcByte: return "a byte";
    case tcShort: return "a short";
    case tcWord: return "a word";
    case tcInteger: return "an integer";
    case tcLongWord: return "a longword";
    case tcLongInt: return "a longint";
    case tcFloat: return "a float";
    case tcDouble: return "a double";
    case tcChar: return "a char";
    default: return "a value of " + std::to_string(bits / 8) + (bits == 8 ? " byte" : " bytes");
  }
}

void RangeError(const TWatchClass& e, const std::string& text, int bits, const std::string& low,
                const std::string& high, TWatchError& error, const std::string& type = {}) {
  error = {"Value out of range",
           text + " is out of range for " + (type.empty() ? TypeText(e, bits) : type) + ": " + low + " to " + high +
               ".",
           "The variable keeps its value."};
}

// The bits a value of the entry holds: a bit-field member's width, one for
// a bit, else its bytes'.
int ValueBits(const TSymbol& s) {
  if (BitFieldMember(s)) return s.BitWidth;
  if (BitVariable(s)) return 1;
  return 8 * std::max<int32_t>(ValueSize(s), 1);
}

// Decimal digits beyond any 64-bit number: out of range for every type (a
// bit's range is 0 to 1). The error names the type's own range.
void DecimalRangeError(const TWatchClass& e, const std::string& text, TWatchError& error) {
  const int bits = std::clamp(ValueBits(*e.Symbol), 1, 64);
  if (WatchTypeSigned(*e.Symbol) && !BitVariable(*e.Symbol)) {
    // The case of 64 bits is separate because 1 << 63 does not fit a signed number. The low end is
    // taken from the high end, 127 giving -128, which does not overflow at 64 bits either.
    const int64_t high = bits == 64 ? INT64_MAX : (int64_t{1} << (bits - 1)) - 1;
    RangeError(e, text, bits, std::to_string(-high - 1), std::to_string(high), error);
  } else {
    RangeError(e, text, bits, "0", UInt64ToStr(Mask(bits)), error);
  }
}

}  // namespace

bool TWatchTree::AcceptEdit(TWatchNode* node, const std::string& text, TWatchError& error) {
  if (!node || !node->Entry->Symbol) return true;
  const TWatchClass& e = *node->Entry;
  // The displayed text is accepted before any parsing, since texts such as "{...}", "Inaccessible"
  // or "NAN" could not be read back.
  if (text == FormatValue(e)) return true;
  // A string takes the text typed, between its quotes or without them.
  if (IsText(e)) {
    const bool quoted = text.size() >= 2 && text.front() == '\'' && text.back() == '\'';
    return WriteText(node, quoted ? text.substr(1, text.size() - 2) : text, error);
  }
  std::string compact;
  for (char c : text)
    if (c != ' ') compact += c;
  const TSymbol& s = *e.Symbol;
  uint64_t value = 0;
  bool decimal = false;
  auto prefix = [&](char letter) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "0X" and "0B" count as
    // prefixes too.
    return compact.size() >= 2 && compact[0] == '0' && (compact[1] | 0x20) == letter;
  };
  // A plain decimal integer, read signed (or unsigned for 8 unsigned
  // bytes); a number too long for 64 bits is out of range.
  auto readDecimal = [&]() {
    decimal = true;
    int64_t v = 0;
    uint64_t u = 0;
    // Numbers from 2^63 up would fail in the signed reading. One with a minus sign fails here and
    // goes on to the signed reading below.
    if (ValueSize(s) == 8 && (!e.Signed || !WatchTypeSigned(s)) && LooksLikeDecimalNumber(text, false) &&
        TryStrToUInt64(text, u)) {
      value = u;
      return true;
    }
    // The shape test ignores blanks at both ends, so spaces have to be looked for separately.
    if (!LooksLikeDecimalNumber(text, false) || text.find(' ') != std::string::npos) {
      error = {"Conversion error", "Number format was not recognized as longint",
               "This is not a valid longint number: " + text};
      return false;
    }
    // The shape is already known to be right, so a failure here can only mean that the number is
    // too large.
    if (!TryStrToInt64(text, v)) {
      DecimalRangeError(e, text, error);
      return false;
    }
    value = static_cast<uint64_t>(v);
    return true;
  };
  // The prefixes are tested before the type, so a bit pattern can be typed for any of them:
  // "0x3F800000" in a four-byte float stores 1.0.
  if (prefix('b')) {
    try {
      value = static_cast<uint64_t>(BinStrToInt64(compact.substr(2)));
    } catch (const EInvalidBinaryNumber& ex) {
      error = {"Conversion error", "Number format was not recognized as binary", ex.what()};
      return false;
    }
    // The conversion does not fail on surplus digits but shifts the first ones out, so the count
    // has to be checked as well.
    if (compact.size() - 2 > 64) {
      error = {"Conversion error", "Number format was not recognized as binary",
               "More than 64 binary digits: " + text};
      return false;
    }
  } else if (prefix('x') || (!compact.empty() && compact[0] == '$')) {
    int64_t v = 0;
    if (!TryStrToInt64(compact, v)) {
      error = {"Conversion error", "Number format was not recognized as hexadecimal",
               "This is not a valid HEX number: " + text};
      return false;
    }
    value = static_cast<uint64_t>(v);
  } else if (IsFloatingCode(s.TypeCode)) {
    double d = 0;
    const bool read = TryStrToFloat(text, d);
    if (!read && !LooksLikeDecimalNumber(text, true)) {
      error = {"Conversion error", "Number format was not recognized as float",
               "This is not a valid floating point number: " + text};
      return false;
    }
    // A false read means that the number is beyond even a double; the check then reports a range
    // error and d is not used.
    if (!WatchFloatFits(e, text, d, read, error)) return false;
    value = FloatToBytes(s.Size, d);
  } else if (e.Format == wfChar) {
    // Characters between two "'" (as many as the value shows), or a
    // character's code.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
      const std::string chars = text.substr(1, text.size() - 2);
      // The room follows the display: a member of 12 bits shows (12 + 7) / 8 = 2 characters and
      // takes as many.
      const int32_t room = BitFieldMember(s) ? (s.BitWidth + 7) / 8 : std::max<int32_t>(ValueSize(s), 1);
      if (static_cast<int32_t>(chars.size()) > room) {
        error = {"Value out of range", text + " does not fit in " + std::to_string(room) +
                                           (room == 1 ? " character." : " characters."),
                 "The variable keeps its value."};
        return false;
      }
      for (char c : chars) value = (value << 8) | static_cast<uint8_t>(c);
    } else if (!readDecimal()) {
      // Only the format error is reworded for characters. A range error from readDecimal is passed
      // on as it is.
      if (error.Content == "Number format was not recognized as longint")
        error = {"Conversion error", "Number format was not recognized as character",
                 "Type a character between two ' or its code: " + text};
      return false;
    }
  } else if (!readDecimal()) {
    return false;
  }
  // Every accepted number goes through this one check before memory is touched, so a refused text
  // leaves the variable alone.
  if (!WatchValueFits(e, text, decimal, e.Signed != 0, static_cast<int64_t>(value), error)) return false;
  int64_t address = -1;
  if (WriteValue(node, value, address) && !BitFieldMember(s) && OnRefresh)
    OnRefresh(static_cast<int32_t>(address), static_cast<int32_t>(value & 0xFFFFFFFF));
  return true;
}

int64_t TWatchTree::TextCapacity(const TWatchClass& e) {
  if (!e.Symbol) return 0;
  const TSymbol* a = ArrayOf(e.Symbol);
  const int64_t count = a && a->ArrayBounds && a->ArrayBounds->Count > 0 ? a->ArrayBounds->Count : e.Symbol->Size;
  // One char is held back for the closing NUL, so an array of 16 takes 15 characters. The result
  // never goes below 0.
  return std::max<int64_t>(count - 1, 0);
}

bool TWatchTree::WriteText(TWatchNode* node, const std::string& text, TWatchError& error) {
  if (!node || !node->Entry->Symbol || !FSim) return true;
  const TWatchClass& e = *node->Entry;
  const TPlace place = Locate(e);
  const std::string name = DisplayName(e);
  if (IsReadOnly(e)) {
    error = {"Value not written", "The string " + name + " is a constant and cannot be changed.", ""};
    return false;
  }
  if (place.Address < 0) {
    error = {"Value not written", "The string " + name + " does not exist at the program counter.", ""};
    return false;
  }
  const int64_t room = TextCapacity(e);
  // A longer text is cut to the room and not refused: an array of 8 takes the first 7 characters.
  const std::string written = text.substr(0, static_cast<size_t>(std::min<int64_t>(room, text.size())));
  int64_t at = 0;
  for (char c : written) WriteAt(e, place, at++, static_cast<uint8_t>(c));
  // The closing NUL goes right after the last character; the bytes behind it keep their old
  // contents and are not shown, since FormatValue stops at the NUL.
  WriteAt(e, place, at, 0);
  if (OnRefresh) OnRefresh(static_cast<int32_t>(place.Address), 0);
  return true;
}

void TWatchTree::ApplyEditResult(TWatchNode* node, int32_t representation, int64_t value, bool isSigned,
                                 int64_t oldValue) {
  TWatchClass& e = *node->Entry;
  // With nothing to write, only the format and sign are applied, here and to the nodes below.
  if (IsReadOnly(e) || value == oldValue) {
    SetFormatRecursive(node, representation, isSigned);
  } else if (representation != -1) {
    // For a bit-field member only the value is written: its format and sign stay as they were, and
    // the early return leaves out the refresh.
    if (BitFieldMember(*e.Symbol)) {
      int64_t address = -1;
      WriteValue(node, static_cast<uint64_t>(value), address);
      Changed = true;
      return;
    }
    // An array or record has no single value to write, so only the format goes down to its
    // members.
    if (IsStructured(e)) {
      SetFormatRecursive(node, representation, isSigned);
    } else {
      e.Format = static_cast<uint8_t>(representation);
      e.Signed = isSigned ? 1 : 0;
      int64_t address = -1;
      WriteValue(node, static_cast<uint64_t>(value), address);
    }
  }
  // The refresh also runs when only the format changed, and the address is looked up after the
  // write.
  if (OnRefresh) OnRefresh(static_cast<int32_t>(GetWatchAddress(e)), static_cast<int32_t>(value & 0xFFFFFFFF));
  Changed = true;
}

std::string TWatchTree::RowText(TWatchNode* node) {
  return DisplayName(*node->Entry) + "\t" + FormatValue(*node->Entry) + "\t" + FormatAddress(*node->Entry);
}


// Judges the shape of the text and not the size of the number, which lets callers tell a range
// error from a format error: "1e999" passes although no double holds it.
bool LooksLikeDecimalNumber(const std::string& text, bool allowFraction) {
  size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (allowFraction && i < end && text[i] == '.') {
    ++i;
    while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits before and after the point are counted together, so ".5" and "5." pass and "." alone
  // does not.
  if (digits == 0) return false;
  if (allowFraction && i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    if (exponent == 0) return false;
  }
  return i == end;
}

// A bit-field member counts as unsigned even when its type code is a signed one, so its range
// starts at 0.
bool WatchTypeSigned(const TSymbol& s) { return SignedType(s.TypeCode) && !BitFieldMember(s); }

bool WatchValueFits(const TWatchClass& e, const std::string& text, bool decimal, bool displaySigned, int64_t value,
                    TWatchError& error) {
  if (!e.Symbol) return true;
  const TSymbol& s = *e.Symbol;
  const int bits = ValueBits(s);
  // A member of no width has no range to check against, and a shift by bits - 1 would be
  // undefined.
  if (bits <= 0) return true;
  // A value the variable's type holds is taken whatever the display shows;
  // a display of the other sign takes the values it shows as well (a byte
  // shown signed takes -1 as 0xFF). The error names the type's range.
  const bool typeSigned = WatchTypeSigned(s);
  if (bits >= 64) {
    // Only a minus sign can take a 64-bit number out of its range.
    const size_t first = text.find_first_not_of(' ');
    // At 64 bits "-1" and 18446744073709551615 arrive as the same pattern, so only the typed text
    // still shows the sign.
    if (!decimal || typeSigned || displaySigned || first == std::string::npos || text[first] != '-') return true;
    RangeError(e, text, 64, "0", UInt64ToStr(Mask(64)), error);
    return false;
  }
  if (decimal && !BitVariable(s)) {
    auto low = [&](bool asSigned) { return asSigned ? -(int64_t{1} << (bits - 1)) : int64_t{0}; };
    auto high = [&](bool asSigned) { return asSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1; };
    auto within = [&](bool asSigned) { return value >= low(asSigned) && value <= high(asSigned); };
    // Either range is enough. A byte shown signed takes -128 to 127 and also 0 to 255; for 300 the
    // message names 0 to 255.
    if (within(typeSigned) || within(displaySigned)) return true;
    RangeError(e, text, bits, std::to_string(low(typeSigned)), std::to_string(high(typeSigned)), error);
    return false;
  }
  // As an unsigned number a negative value becomes very large, so -1 for a bit is refused by the
  // same comparison.
  if (static_cast<uint64_t>(value) <= Mask(bits)) return true;
  if (decimal)
    RangeError(e, text, bits, "0", std::to_string(Mask(bits)), error);
  else
    RangeError(e, text, bits, "0x" + Hex(0, (bits + 3) / 4), "0x" + Hex(Mask(bits), (bits + 3) / 4), error);
  return false;
}

bool WatchFloatFits(const TWatchClass& e, const std::string& text, double value, bool finite, TWatchError& error) {
  if (!e.Symbol) return true;
  const bool single = e.Symbol->Size <= 4;
  // Any finite number fits a double, so the single's limit matters only up to 4 bytes. A false
  // finite means that the text could not be read into a double at all.
  if (finite && (!single || FitsSingle(value))) return true;
  const double largest = single ? static_cast<double>(std::numeric_limits<float>::max())
                                : std::numeric_limits<double>::max();
  // The float range is the same on both sides of zero. For a variable that is no float type, the
  // message names the floating type its size was checked as.
  RangeError(e, text, 8 * e.Symbol->Size, FloatText(-largest), FloatText(largest), error,
             IsFloatingCode(e.Symbol->TypeCode) ? std::string() : single ? "a float" : "a double");
  return false;
}

}  // namespace qb::ide
