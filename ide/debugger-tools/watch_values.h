// Values of watch entries read from a stopped simulator: a variable at its
// data address, in the registers its scope names, on the frame of its
// routine, and the entries made for members and pointer targets, which read
// through their parent (a member lies at the parent's place plus its offset,
// a pointer target at the pointer's value plus the offset). The texts are
// those the watch list and the hover hint show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/sim/avr_simulator.h"
#include "ide/debugger-tools/core/watch_tree.h"

namespace qb::ide {

// Arrays, records, unions and strings: types whose value is a block of
// memory rather than a number (a hint shows them as "{...}").
inline bool IsStructuredTypeCode(uint8_t tc) { return tc == tcArray || tc == tcRecord || tc == tcUnion || tc == tcString; }

// Signedness and display format by the symbol's type (what the watch list
// gives every entry it lists).
void SetWatchFormatByType(TWatchClass& watch);

// True for a pointer entry or one passed by reference: its value is an
// address and what it shows is found there.
bool IsReferenceEntry(const TWatchClass& watch);

// The bytes of an entry and the text of its place ("0x0100", "R16"); false
// when the entry does not exist at the program counter.
bool ReadWatchBytes(TAvrCore& sim, const TWatchClass& watch, std::vector<uint8_t>& bytes, std::string& address);

// The value text of an entry's bytes in its display format; "{...}" for
// arrays, records, unions and strings of bytes that are no text.
std::string FormatWatchValue(const TWatchClass& watch, const std::vector<uint8_t>& bytes);

// Entries made while resolving a name chain (members, pointer targets) and
// the symbol copies they stand on; all freed together.
class TWatchScratch {
 public:
  // A member of a record or union entry; nullptr when the name is no member.
  // A member inside a bit-field group or an anonymous member is found
  // through it.
  TWatchClass* Member(TWatchClass* parent, const std::string& name);
  // The target of a pointer or by-reference entry, named "[value]".
  TWatchClass* Dereference(TWatchClass* parent);
  // The name an entry shows.
  static const std::string& NameOf(const TWatchClass& watch);

 private:
  TWatchClass* Make(TWatchClass* parent, const TSymbol* type, const std::string& name, int32_t offset,
                    const TSymbol* linkFrom);
  std::vector<std::unique_ptr<TSymbol>> FSymbols;
  std::vector<std::unique_ptr<TWatchClass>> FEntries;
};

// The type an entry's symbol describes: the symbol itself when it carries
// members or a base type of its own, else through its type declaration.
const TSymbol* TypeOfSymbol(const TSymbol* symbol);

}  // namespace qb::ide
