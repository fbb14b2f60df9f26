// The object types of the generated code: the three name columns that turn a
// type into identifiers (short name, record name, array name), the type
// constant, the widget class of each type, the sets of types and the small
// questions both generator families ask about types and controls. Free
// functions, no state.
//
// The enumeration itself is the designer's TObjTypes (designer/core); a
// type set holds the values 0 to 47, value v in bit (v mod 8) of byte
// (v div 8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "designer/core/pnra_constants.h"
#include "designer/diagram/blocks.h"

namespace qb::generators {

using qb::designer::TObjTypes;

// The highest object type value (_otStaticEveNumber).
inline constexpr int kMaxObjType = 44;

// A set of object types, 48 bits wide.
class TObjTypeSet {
 public:
  constexpr TObjTypeSet() = default;
  constexpr TObjTypeSet(std::initializer_list<int> types) {
    for (int t : types) Include(t);
  }
  // Values outside 0..47 are not members and are never added.
  constexpr void Include(int type) {
    if (type >= 0 && type < 48) FBits |= uint64_t(1) << type;
  }
  constexpr bool Has(int type) const { return type >= 0 && type < 48 && (FBits >> type) & 1; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Clear() { FBits = 0; }
  // The six bytes of the set, byte 0 first.
  constexpr uint8_t Byte(int index) const { return uint8_t(FBits >> (8 * index)); }
  constexpr bool operator==(const TObjTypeSet&) const = default;

 private:
  uint64_t FBits = 0;
};

// The three name columns; empty for 0 and any value outside 1..44.
std::string ObjTypeShortName(int type);
std::string ObjTypeRecordName(int type);
std::string ObjTypeArrayName(int type);
// "PNRA_OT_" + short name, upper-cased by ASCII rules ("PNRA_OT_" alone for 0).
std::string ObjTypeConstantName(int type);

// The length of the longest name of the column over the members of the set
// (members without a name count 0); 0 for an empty set.
int MaxShortNameLength(const TObjTypeSet& set);
int MaxRecordNameLength(const TObjTypeSet& set);
int MaxArrayNameLength(const TObjTypeSet& set);

// The widget class name of a type ("TDgrButton" for 1 and 2); empty for 0
// and any value outside 1..44.
std::string_view ObjTypeClass(int type);

// Membership in the static (code memory) type set {2, 4, ..., 20, 29, 38,
// 40, 42, 44}.
bool IsStaticObjType(int type);
// True when the enumeration name of the type, lower-cased, contains
// "static" (the same set as IsStaticObjType for 0..44).
bool IsStaticObjTypeByName(int type);

// ---- controls -------------------------------------------------------------------

// The object type of a control of a screen: 0 when its framework marker is
// 111; otherwise the type the widget gives itself, taken only when the
// control is of that type's widget class (or a class derived from it), so
// that legacy twins, group blocks and the framework's own blocks give 0.
TObjTypes ObjTypeOfControl(const qb::diagram::TCustomDiagramBlock* control);

// The static choice of a control: its Static_ value when its class is one
// of the fifteen classes with a static variant, false for every other
// control (check boxes, radio buttons and progress bars included).
bool IsStaticControl(const qb::diagram::TCustomDiagramBlock* control);

// Whether the FT8xx initialisers write a control's Order, Width and Height,
// Left_ and Top: false only for the spinner (the first two) and the screen
// saver (the last).
bool HasOrderField(const qb::diagram::TCustomDiagramBlock* control);
bool HasSizeFields(const qb::diagram::TCustomDiagramBlock* control);
bool HasPositionFields(const qb::diagram::TCustomDiagramBlock* control);

// True when the set holds a type that is repainted on release: 1 to 4,
// 9 to 16, 21 or 22.
bool UsesReleaseRedrawTypes(const TObjTypeSet& set);

// True when the control's class, or one of its base classes, is named
// `className`.
bool IsClassOrDerived(const qb::diagram::TPersistent* control, std::string_view className);

}  // namespace qb::generators
