// The watch list of the debugger without its window: the variables the
// debugged program offers, the watch tree with its member, element and
// pointer-target nodes, where each entry lies and how its value reads,
// shows, changes and is written, the hint of a structured value, the
// sorting and the clipboard texts. The window is a view of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/sim/avr_simulator.h"

namespace qb::ide {

// Display formats (TWatchClass::Format), also the Edit Value dialog's
// representations and the numbers of the watch file.
enum : uint8_t { wfDecimal = 0, wfHex = 1, wfBinary = 2, wfFloat = 3, wfChar = 4 };

// One node of the watch tree: an entry (owned by the simulator's lists) and
// the nodes made under it.
struct TWatchNode {
  TWatchClass* Entry = nullptr;
  TWatchNode* Parent = nullptr;
  std::vector<std::unique_ptr<TWatchNode>> Children;
  bool Initialised = false;  // pointer targets made (on first show)
};

// Three texts of the error dialog.
struct TWatchError {
  std::string Instruction, Content, Detail;
};

class TWatchTree {
 public:
  struct TVariable {
    std::string Name;
    TWatchClass* Entry;
  };

  // --- binding and the variable list
  void Bind(TAvrCore* sim) { FSim = sim; }
  TAvrCore* Simulator() const { return FSim; }
  std::vector<TVariable> Variables;
  void AddVariable(const std::string& name, TWatchClass* entry);
  // Sorted lists keep the variables in name order (case ignored).
  void SetSorted(bool sorted);
  bool Sorted() const { return FSorted; }
  // The assembler names of the variables, in list order.
  std::vector<std::string> AssemblerNames() const;

  // --- the tree
  std::vector<std::unique_ptr<TWatchNode>> Roots;
  bool Changed = false;       // the list differs from the watch file
  bool ReadPrevious = false;  // reads take the bytes before the last run
  // A top-level watch. Format -1 keeps the entry's format and signed flag
  // and gives new members their own defaults; another format restores.
  TWatchNode* AddWatch(int32_t format, uint8_t isSigned, TWatchClass* entry);
  // Pointer targets of a node, made when it is first shown.
  void Initialise(TWatchNode* node);
  void Remove(TWatchNode* node);
  void RemoveAll();
  void SetExpanded(TWatchNode* node, bool expanded);
  // Representation and signed flag on the node and its descendants (the
  // descent stops at pointer nodes).
  void SetFormatRecursive(TWatchNode* node, int32_t format, bool isSigned);
  // Sorting by the "Name" (0) or "Address" (2) column.
  void Sort(int32_t column, bool descending);

  // --- values
  // -1 when the entry does not exist at the program counter.
  int64_t GetWatchAddress(const TWatchClass& entry) const;
  uint8_t ReadByte(const TWatchClass& entry, int64_t address) const;
  void WriteByte(const TWatchClass& entry, int64_t address, uint8_t value);
  uint64_t ReadValue(const TWatchClass& entry) const;
  std::string FormatValue(const TWatchClass& entry) const;
  std::string FormatAddress(const TWatchClass& entry) const;
  // True when the value's bytes changed in the last run or step.
  bool ValueChanged(const TWatchClass& entry) const;
  // The hint of an array, record or union node; empty for others.
  std::string HintText(TWatchNode* node);
  // The in-place editor's accept: nothing happens for the current text;
  // false with the dialog texts when the text is no number. Written values
  // call OnRefresh (except bit-field members).
  bool AcceptEdit(TWatchNode* node, const std::string& text, TWatchError& error);
  // What the Edit Value dialog handed back: representation (-1 cancelled
  // or rejected), value and signed flag; oldValue is the value shown.
  void ApplyEditResult(TWatchNode* node, int32_t representation, int64_t value, bool isSigned, int64_t oldValue);
  // A string takes the text: its characters (cut to the string's size,
  // which keeps room for the closing NUL) and a NUL after them. False with
  // the reason when nothing can be written (a constant, a string in program
  // memory or out of scope). Calls OnRefresh.
  bool WriteText(TWatchNode* node, const std::string& text, TWatchError& error);
  // The most characters a string holds: its chars less the closing NUL.
  static int64_t TextCapacity(const TWatchClass& entry);
  // Name, value and address separated by TAB.
  std::string RowText(TWatchNode* node);
  std::function<void(int32_t address, int32_t value)> OnRefresh;

  // True for a pointer entry or one passed by reference.
  static bool IsReference(const TWatchClass& entry);
  // Arrays, records and unions that are no reference.
  static bool IsStructured(const TWatchClass& entry);
  // A string: an array of one-byte chars (no reference) shown in the char
  // format. Its value is its text up to the first NUL, and it has no
  // element nodes.
  static bool IsText(const TWatchClass& entry);
  // Constants and values in program memory are never written.
  static bool IsReadOnly(const TWatchClass& entry);
  // The name a node shows.
  static const std::string& DisplayName(const TWatchClass& entry);

 private:
  struct TPlace {
    int64_t Address = -1;
    bool Registers = false;
  };
  TPlace Locate(const TWatchClass& entry) const;
  uint8_t ReadAt(const TWatchClass& entry, const TPlace& place, int64_t offset) const;
  uint64_t ReadRaw(const TWatchClass& entry, const TPlace& place) const;
  uint64_t ValueOf(const TWatchClass& entry, const TPlace& place) const;
  void WriteAt(const TWatchClass& entry, const TPlace& place, int64_t offset, uint8_t value);
  // Writes the value as a change of the node's bytes; false when nothing
  // can be written.
  bool WriteValue(TWatchNode* node, uint64_t value, int64_t& address);
  void AddMemberNodes(TWatchNode* node, bool newMode);
  TWatchNode* AddChild(TWatchNode* parent, const TSymbol& type, const std::string& name, int32_t offset,
                       const TSymbol& placeFrom, bool newMode);
  std::string BracedText(TWatchNode* node);
  bool IsXmega() const;

  TAvrCore* FSim = nullptr;
  bool FSorted = false;
};

// Signed flag and format of an entry by its symbol's type (what a new
// member or the variable list gives).
void SetWatchDefaults(TWatchClass& entry, bool arrayElement);

// Whether the variable's own type is signed (shorts, integers, longints and
// the floating types); the entry's Signed flag is only how it is shown.
bool WatchTypeSigned(const TSymbol& symbol);
// Whether a value typed for the entry fits its type. A number typed in
// decimal is taken when the variable's own type holds it, or, while the
// display (displaySigned) shows the other sign, when the display's range
// holds it; a bit pattern (hexadecimal or binary digits, a float's bytes,
// characters) is held against the entry's bits. False with the error
// texts, which name the type's range.
bool WatchValueFits(const TWatchClass& entry, const std::string& text, bool decimal, bool displaySigned,
                    int64_t value, TWatchError& error);
// The same for a floating-point number typed for a float or a double: a
// single holds up to 3.402823E+038 either way. `finite` is false for a
// number too large even for a double.
bool WatchFloatFits(const TWatchClass& entry, const std::string& text, double value, bool finite,
                    TWatchError& error);
// A decimal number as typed: an optional sign, digits with an optional
// point and an optional exponent (blanks around it ignored). Tells a number
// too large to read from a text that is no number.
bool LooksLikeDecimalNumber(const std::string& text, bool allowFraction);

}  // namespace qb::ide
