/*
 * Turns watch entries into bytes read from the simulated AVR core and those bytes into display
 * text, and builds the temporary entries for pointer targets and named members. Reading goes
 * through Locate, which walks up the Parent chain to the root symbol and adds member offsets on
 * the way back. When a parent is a reference, Locate calls ReadWatchBytes to fetch the stored
 * address, so the two recurse into each other. Entries built by TWatchScratch rely on this walk:
 * they carry only a parent and an offset, and their symbols and watches are owned by the scratch
 * object.
 */
#include "ide/debugger-tools/watch_values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ide/debugger-tools/core/watch_tree.h"
#include "platform/text.h"

namespace qb::ide {

namespace {

// Where an entry's bytes are: in data memory at Address, or in the register
// file from Register on.
struct TPlace {
  bool InRegisters = false;
  // Meaningful only while InRegisters is false; Register counts only when it is true.
  int32_t Address = -1;
  int32_t Register = 0;
};

std::string HexText(int64_t value, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

// A root entry is tried in order: a register scope covering the program counter, then the stack
// frame, then the fixed address. The scopes must come first, because a local held in a register
// would otherwise be read from its frame slot. Returns false when the entry has no place at the
// current program counter.
bool Locate(TAvrCore& sim, const TWatchClass& w, TPlace& place) {
  const TSymbol* s = w.Symbol;
  if (!s) return false;
  if (!w.Parent) {
    const int64_t pc = sim.ProgramCounter;
    if (w.RegisterScopes)
      for (const TSSAScopes& sc : *w.RegisterScopes)
        if (sc.Start <= pc && pc <= sc.End) {
          place.InRegisters = true;
          place.Register = static_cast<int32_t>(sc.Register);
          return true;
        }
    if (s->StorageClass == scLocal || s->StorageClass == scParameter) {
      // A negative ValidFrom means no range is checked.
      if (w.ValidFrom >= 0 && (pc < w.ValidFrom || pc > w.ValidTo)) return false;
      if (s->Space == spRx) return false;
      // R28 is the low and R29 the high byte of the frame pointer: with R28 = 0xF0, R29 = 0x08 and
      // FrameOffset 3 the address is 0x08F3.
      place.Address = (sim.Register(28) | sim.Register(29) << 8) + w.FrameOffset;
      return true;
    }
    if (s->Address < 0) return false;
    if (s->Space == spRx && s->Address < 32) {
      place.InRegisters = true;
      place.Register = s->Address;
      return true;
    }
    place.Address = s->Address;
    return true;
  }
  TPlace parent;
  if (!Locate(sim, *w.Parent, parent)) return false;
  // The member lies where the parent points, not inside the parent's own bytes. Stored bytes 0x34,
  // 0x02 give 0x0234, and a MemberOffset of 4 makes it 0x0238.
  if (IsReferenceEntry(*w.Parent)) {
    std::vector<uint8_t> bytes;
    std::string where;
    if (!ReadWatchBytes(sim, *w.Parent, bytes, where)) return false;
    int32_t target = 0;
    for (size_t i = 0; i < bytes.size() && i < 2; ++i) target |= bytes[i] << (8 * i);
    place.Address = target + w.MemberOffset;
    return true;
  }
  place = parent;
  if (place.InRegisters)
    place.Register += w.MemberOffset;
  else
    place.Address += w.MemberOffset;
  return true;
}

}  // namespace

void SetWatchFormatByType(TWatchClass& watch) { SetWatchDefaults(watch, true); }

bool IsReferenceEntry(const TWatchClass& watch) {
  return watch.Symbol && (watch.Symbol->TypeCode == tcPointer || watch.Symbol->ByRef);
}

// On failure bytes is left empty and address unchanged. A symbol of size zero is still read as one
// byte.
bool ReadWatchBytes(TAvrCore& sim, const TWatchClass& watch, std::vector<uint8_t>& bytes, std::string& address) {
  bytes.clear();
  TPlace place;
  if (!Locate(sim, watch, place)) return false;
  const TSymbol* s = watch.Symbol;
  // A by-reference parameter holds the address of its argument.
  const int32_t size = s->ByRef ? 2 : std::max<int32_t>(s->Size, 1);
  if (place.InRegisters) {
    // Stops after R31, so a value may come back shorter than its size: four bytes from R30 yield
    // two.
    for (int32_t i = 0; i < size && place.Register + i < 32; ++i)
      bytes.push_back(sim.Register(place.Register + i));
    address = "R" + std::to_string(place.Register);
  } else {
    for (int32_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(sim.ReadData(place.Address + i)));
    address = HexText(place.Address, 4);
  }
  return true;
}

std::string FormatWatchValue(const TWatchClass& watch, const std::vector<uint8_t>& bytes) {
  const TSymbol* s = watch.Symbol;
  if (!s || bytes.empty()) return {};
  // A by-reference entry is excluded because its bytes are an address, which is shown as a number.
  if (!s->ByRef && IsStructuredTypeCode(s->TypeCode)) {
    if (watch.Format == wfChar) {
      std::string text = "'";
      for (uint8_t c : bytes) {
        if (c == 0) break;
        text += static_cast<char>(c);
      }
      return text + "'";
    }
    return "{...}";
  }
  // The lowest address holds the least significant byte, so 0x34, 0x12 becomes 0x1234. Bytes past
  // the eighth are ignored.
  uint64_t u = 0;
  const size_t n = std::min<size_t>(bytes.size(), 8);
  for (size_t i = 0; i < n; ++i) u |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  if (s->TypeCode == tcSBit || s->TypeCode == tcBit) return std::to_string((u >> (s->BitPos & 7)) & 1);
  if (s->TypeCode == tcBitField || s->BitWidth > 0) {
    // A BitWidth of zero takes all the bytes read. The test for 64 avoids a shift by the full
    // width, which is undefined. With BitPos 2 and BitWidth 3, 0x14 shifts to 5 and the mask 7
    // keeps 5.
    const int width = s->BitWidth > 0 ? s->BitWidth : static_cast<int>(8 * n);
    u = (u >> s->BitPos) & (width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1);
  }
  char buf[80];
  switch (watch.Format) {
    case wfHex:
      return HexText(static_cast<int64_t>(u), static_cast<int>(2 * n));
    case wfBinary: {
      std::string text = "%";
      for (int bit = static_cast<int>(8 * n) - 1; bit >= 0; --bit) text += ((u >> bit) & 1) ? '1' : '0';
      return text;
    }
    case wfFloat:
      if (n == 4) {
        float f;
        const uint32_t v = static_cast<uint32_t>(u);
        std::memcpy(&f, &v, sizeof f);
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
        return buf;
      }
      if (n == 8) {
        double d;
        std::memcpy(&d, &u, sizeof d);
        std::snprintf(buf, sizeof buf, "%.15g", d);
        return buf;
      }
      // Other sizes have no float form here and are printed as integers below.
      break;
    case wfChar:
      if (u >= 32 && u < 127) return std::string("'") + static_cast<char>(u) + "'";
      return "#" + std::to_string(u);
    default:
      break;
  }
  if (watch.Signed && n < 8) {
    // Moves the sign bit to the top and shifts back arithmetically: one byte 0xFE shifts by 56 and
    // prints -2.
    const int shift = static_cast<int>(64 - 8 * n);
    return std::to_string(static_cast<int64_t>(u << shift) >> shift);
  }
  return std::to_string(u);
}

// Follows BaseType to the first symbol with members, so a pointer to a record yields the record.
// Without one the symbol itself is returned, null included.
const TSymbol* TypeOfSymbol(const TSymbol* symbol) {
  for (const TSymbol* t = symbol; t; t = t->BaseType)
    if (t->Members && !t->Members->empty()) return t;
  return symbol;
}

const std::string& TWatchScratch::NameOf(const TWatchClass& watch) {
  static const std::string kNone;
  return watch.Symbol ? watch.Symbol->Name : kNone;
}

// Type details come from type, storage details from linkFrom. No address is copied, since Locate
// finds the entry through its parent.
TWatchClass* TWatchScratch::Make(TWatchClass* parent, const TSymbol* type, const std::string& name,
                                 int32_t offset, const TSymbol* linkFrom) {
  auto symbol = std::make_unique<TSymbol>();
  symbol->Name = name;
  symbol->AsmName = type->AsmName;
  symbol->TypeCode = type->TypeCode;
  symbol->Size = type->Size;
  symbol->BaseType = type->BaseType;
  symbol->Members = type->Members;
  symbol->BitPos = type->BitPos;
  symbol->BitWidth = type->BitWidth;
  symbol->Kind = skVariable;
  symbol->StorageClass = linkFrom->StorageClass;
  symbol->Space = linkFrom->Space;
  symbol->Linkage = linkFrom->Linkage;
  auto watch = std::make_unique<TWatchClass>(symbol.get());
  watch->Parent = parent;
  watch->MemberOffset = offset;
  watch->Signed = parent->Signed;
  watch->Format = parent->Format;
  SetWatchFormatByType(*watch);
  // The watch keeps a raw pointer to its symbol, so both must live equally long. Growing the
  // vectors moves only the owning pointers, and entries already handed out stay valid.
  FSymbols.push_back(std::move(symbol));
  FEntries.push_back(std::move(watch));
  return FEntries.back().get();
}

TWatchClass* TWatchScratch::Dereference(TWatchClass* parent) {
  if (!parent || !IsReferenceEntry(*parent) || !parent->Symbol->BaseType) return nullptr;
  const TSymbol* target = parent->Symbol->BaseType;
  // Offset 0 suffices, as Locate follows the address stored in the parent.
  return Make(parent, target, "[value]", 0, parent->Symbol);
}

namespace {

// The member of the name in a member list, with its byte offset; members
// of bit-field groups and anonymous members are searched through them. The
// path gives the groups passed through (outermost first).
bool FindMember(const TSymbol* type, const std::string& name, std::vector<std::pair<const TSymbol*, int32_t>>& path) {
  const TSymbol* t = TypeOfSymbol(type);
  if (!t->Members) return false;
  const bool union_ = t->TypeCode == tcUnion;
  int32_t offset = 0;
  for (const TSymbol* m : *t->Members) {
    const int32_t at = union_ ? 0 : offset;
    if (platform::SameText(m->Name, name)) {
      path.emplace_back(m, at);
      return true;
    }
    const bool group = m->TypeCode == tcBitField || m->AsmName.rfind("?au?", 0) == 0;
    if (group) {
      // Pushed before the search so that outer groups precede inner ones, and popped on failure so
      // that the path holds only the successful chain.
      path.emplace_back(m, at);
      if (FindMember(m, name, path)) return true;
      path.pop_back();
    }
    if (!union_) {
      int32_t size = m->Size;
      if (t->TypeCode == tcBitField) size = 0;  // members of a group share its bytes
      // Members of sizes 2 and 1 put the third at offset 3. Offsets are relative to the enclosing
      // group, not to the outermost type.
      offset += size;
    }
  }
  return false;
}

}  // namespace

TWatchClass* TWatchScratch::Member(TWatchClass* parent, const std::string& name) {
  if (!parent || !parent->Symbol) return nullptr;
  // Looking through BaseType lets a pointer to a record be asked for a member directly, without
  // Dereference.
  const uint8_t tc = TypeOfSymbol(parent->Symbol)->TypeCode;
  if (tc != tcRecord && tc != tcUnion && tc != tcBitField) return nullptr;
  std::vector<std::pair<const TSymbol*, int32_t>> path;
  if (!FindMember(parent->Symbol, name, path)) return nullptr;
  TWatchClass* entry = parent;
  const TSymbol* owner = parent->Symbol;
  // Each step becomes the parent of the next, so Locate sums the offsets of nested groups.
  for (const auto& [member, offset] : path) {
    std::string shown = member->Name;
    if (shown.empty())
      shown = member->TypeCode == tcUnion ? "union" : member->TypeCode == tcBitField ? "bitFields" : "struct";
    TWatchClass* child = Make(entry, member, shown, offset, owner);
    // BitPos counts from the start of the group, hence offset 0. BitPos 6 with BitWidth 4 needs (6
    // + 4 + 7) / 8 = 2 bytes. These settings must follow Make, which applies the defaults for the
    // type.
    if (owner->TypeCode == tcBitField || TypeOfSymbol(owner)->TypeCode == tcBitField) {
      // A bit-field member: the bytes its bits reach, unsigned, in hex.
      child->Symbol->Size = (member->BitPos + member->BitWidth + 7) / 8;
      child->MemberOffset = 0;
      child->Signed = 0;
      child->Format = wfHex;
    }
    entry = child;
    owner = member;
  }
  return entry;
}

}  // namespace qb::ide
