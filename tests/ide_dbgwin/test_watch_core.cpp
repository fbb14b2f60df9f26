// The watch list without its window: value and address texts, member,
// element and pointer nodes, change marks, the in-place editor's parse and
// write, the hint, sorting, the number texts and the Edit Value rules, on
// hand-made symbols over a real simulator's data memory.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>

#include "compiler/sim/sim_device.h"
#include "ide/debugger-tools/core/watch_edit.h"
#include "ide/debugger-tools/core/watch_numbers.h"
#include "ide/debugger-tools/core/watch_tree.h"

namespace qb::ide {
namespace test_watch_core {
namespace {

class WatchCore : public ::testing::Test {
 protected:
  WatchCore() : Sim(*FindBuiltinSimDevice("ATmega328P")) { Tree.Bind(&Sim); }
  TSymbol* Sym(uint8_t tc, int32_t size, int32_t address, const std::string& name = "v") {
    TSymbol* s = Sim.OwnedSymbols.NewSymbol();
    s->TypeCode = tc;
    s->Size = size;
    s->Address = address;
    s->Name = name;
    s->AsmName = "_" + name;
    s->Kind = skVariable;
    s->Space = spData;
    s->StorageClass = scGlobal;
    return s;
  }
  TWatchClass* Var(TSymbol* s, uint8_t format, uint8_t isSigned = 0) {
    auto w = std::make_unique<TWatchClass>(s);
    w->Format = format;
    w->Signed = isSigned;
    const int32_t i = Sim.GlobalWatches->Add(s->Name, std::move(w));
    Sim.GlobalWatches->Objects(i)->ListIndex = i;
    return Sim.GlobalWatches->Objects(i);
  }
  void Put(int32_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Sim.WriteData(address++, b);
  }
  TAVRSimulator Sim;
  TWatchTree Tree;
};

TEST_F(WatchCore, ValueTextsByTypeAndFormat) {
  struct Case {
    uint8_t tc;
    int32_t size;
    std::vector<uint8_t> bytes;
    uint8_t format, isSigned;
    const char* text;
  };
  const float one = 1.0f, nan = std::numeric_limits<float>::quiet_NaN(), minf = -std::numeric_limits<float>::infinity();
  auto floatBytes = [](float f) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    return std::vector<uint8_t>(b, b + 4);
  };
  const Case cases[] = {
      {tcShort, 1, {0xFF}, wfDecimal, 1, "-1"},
      {tcByte, 1, {0xFF}, wfDecimal, 0, "255"},
      {tcByte, 1, {0xFF}, wfHex, 0, "0xFF"},
      {tcWord, 2, {0x34, 0x12}, wfHex, 0, "0x12 34"},
      {tcWord, 2, {0x34, 0x12}, wfBinary, 0, "0b0001 0010 0011 0100"},
      {tcInteger, 2, {0x00, 0x80}, wfDecimal, 1, "-32768"},
      {tcLongInt, 4, {0xFE, 0xFF, 0xFF, 0xFF}, wfDecimal, 1, "-2"},
      {tcLongWord, 3, {0x01, 0x02, 0x03}, wfHex, 0, "0x03 02 01"},
      {tcLongWord, 3, {0x01, 0x02, 0x03}, wfDecimal, 1, ""},  // no signed text for 3 bytes
      {tcDouble, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, wfDecimal, 0, "18446744073709551615"},
      {tcFloat, 4, floatBytes(one), wfFloat, 1, "1.000000E+000"},
      {tcFloat, 4, floatBytes(nan), wfFloat, 1, "NAN"},
      {tcFloat, 4, floatBytes(minf), wfFloat, 1, "-INF"},
      {tcChar, 1, {65}, wfChar, 0, "'A'"},
      {tcWord, 2, {'B', 'A'}, wfChar, 0, "'AB'"},
  };
  int32_t address = 0x100;
  for (const Case& c : cases) {
    TSymbol* s = Sym(c.tc, c.size, address);
    for (size_t i = 0; i < c.bytes.size(); ++i) Sim.WriteData(address + static_cast<int32_t>(i), c.bytes[i]);
    TWatchClass* w = Var(s, c.format, c.isSigned);
    EXPECT_EQ(Tree.FormatValue(*w), c.text) << int(c.tc) << "/" << int(c.format);
    address += 16;
  }
  // The 8-byte double 2.5 as a float text.
  TSymbol* d = Sym(tcDouble, 8, 0x300);
  const double twoAndHalf = 2.5;
  uint8_t b[8];
  std::memcpy(b, &twoAndHalf, 8);
  for (int i = 0; i < 8; ++i) Sim.WriteData(0x300 + i, b[i]);
  EXPECT_EQ(Tree.FormatValue(*Var(d, wfFloat, 1)), "2.500000E+000");
}

TEST_F(WatchCore, AddressTextsBitsFieldsAndScopes) {
  TSymbol* bit = Sym(tcBit, 0, 0x60, "flag");
  bit->BitPos = 3;
  Put(0x60, {0x08});
  TWatchClass* w = Var(bit, wfDecimal);
  EXPECT_EQ(Tree.FormatAddress(*w), "0x0060.3");
  EXPECT_EQ(Tree.FormatValue(*w), "1");

  // A bit-field variable at 0x0070 whose member lies at position 3, 12 wide.
  TSymbol* fieldType = Sym(tcBitField, 2, -1, "TBits");
  TSymbol* member = Sym(tcField, 2, -1, "m");
  member->BitPos = 3;
  member->BitWidth = 12;
  fieldType->Members = std::make_shared<TSymbolList>(TSymbolList{member});
  TSymbol* bits = Sym(tcBitField, 2, 0x70, "bits");
  bits->BaseType = fieldType;
  Put(0x70, {0xF8, 0x7F});  // the member's twelve bits all set
  TWatchNode* node = Tree.AddWatch(-1, 0, Var(bits, wfHex));
  ASSERT_EQ(node->Children.size(), 1u);
  const TWatchClass& m = *node->Children[0]->Entry;
  EXPECT_EQ(Tree.FormatAddress(m), "pos:  3, size: 12");
  EXPECT_EQ(Tree.FormatValue(m), "0xFFF");  // ceil(12 / 4) digits
  // Writing 0x001 into the member keeps the bits around it.
  TWatchError error;
  EXPECT_TRUE(Tree.AcceptEdit(node->Children[0].get(), "1", error));
  EXPECT_EQ(Sim.ReadData(0x70), 0x08);
  EXPECT_EQ(Sim.ReadData(0x71), 0x00);
  // A number out of range names the member's own range and the bit's,
  // however many digits it has, and writes nothing.
  TWatchNode* flag = Tree.AddWatch(-1, 0, w);
  for (const auto& [entry, typed, content] :
       {std::tuple{node->Children[0].get(), "4096", "4096 is out of range for a bit field of 12 bits: 0 to 4095."},
        std::tuple{node->Children[0].get(), "99999999999999999999",
                   "99999999999999999999 is out of range for a bit field of 12 bits: 0 to 4095."},
        std::tuple{flag, "2", "2 is out of range for a bit: 0 to 1."},
        std::tuple{flag, "99999999999999999999",
                   "99999999999999999999 is out of range for a bit: 0 to 1."}}) {
    EXPECT_FALSE(Tree.AcceptEdit(entry, typed, error)) << typed;
    EXPECT_EQ(error.Content, content);
  }
  EXPECT_EQ(Sim.ReadData(0x60), 0x08);
  EXPECT_EQ(Sim.ReadData(0x70), 0x08);
  EXPECT_EQ(Sim.ReadData(0x71), 0x00);

  // A local: a frame slot that exists only between words 0x100 and 0x120.
  TSymbol* local = Sym(tcByte, 1, -1, "n");
  local->StorageClass = scLocal;
  local->Linkage = lkLocal;
  TWatchClass* lw = Var(local, wfDecimal);
  lw->ValidFrom = 0x100;
  lw->ValidTo = 0x120;
  lw->FrameOffset = 1;
  Sim.WriteData(28, 0x00);
  Sim.WriteData(29, 0x08);
  Sim.WriteData(0x801, 42);
  Sim.ProgramCounter = 0x50;
  EXPECT_EQ(Tree.FormatValue(*lw), "Inaccessible");
  EXPECT_EQ(Tree.FormatAddress(*lw), "Inaccessible");
  Sim.ProgramCounter = 0x110;
  EXPECT_EQ(Tree.FormatValue(*lw), "42");
  EXPECT_EQ(Tree.FormatAddress(*lw), "0x0801");
}

TEST_F(WatchCore, ArrayRecordAndPointerNodes) {
  // array[1..3] of word at 0x200
  TSymbol* word = Sym(tcWord, 2, -1, "word");
  TSymbol* arrType = Sym(tcArray, 6, -1, "TArr");
  arrType->ArrayBounds = std::make_unique<TArrayContent>(1, 3);
  arrType->BaseType = word;
  TSymbol* arr = Sym(tcArray, 6, 0x200, "arr");
  arr->BaseType = arrType;
  Put(0x200, {1, 0, 2, 0, 3, 0});
  TWatchNode* a = Tree.AddWatch(-1, 0, Var(arr, wfHex));
  ASSERT_EQ(a->Children.size(), 3u);
  const char* names[] = {"[1]", "[2]", "[3]"};
  for (int i = 0; i < 3; ++i) {
    const TWatchClass& e = *a->Children[i]->Entry;
    EXPECT_EQ(e.Symbol->Name, names[i]);
    EXPECT_EQ(e.MemberOffset, 2 * i);
    EXPECT_EQ(Tree.GetWatchAddress(e), 0x200 + 2 * i);
    EXPECT_EQ(Tree.FormatValue(e), std::to_string(i + 1));  // words show decimal
  }
  EXPECT_EQ(Tree.FormatValue(*a->Entry), "{...}");
  EXPECT_EQ(Tree.HintText(a), "{ 1, 2, 3 }");

  // record {byte a; word b} at 0x210: members follow each other byte-aligned.
  TSymbol* ma = Sym(tcByte, 1, -1, "a");
  TSymbol* mb = Sym(tcWord, 2, -1, "b");
  TSymbol* recType = Sym(tcRecord, 3, -1, "TRec");
  recType->Members = std::make_shared<TSymbolList>(TSymbolList{ma, mb});
  TSymbol* rec = Sym(tcRecord, 3, 0x210, "rec");
  rec->BaseType = recType;
  Put(0x210, {7, 0x34, 0x12});
  TWatchNode* r = Tree.AddWatch(-1, 0, Var(rec, wfHex));
  ASSERT_EQ(r->Children.size(), 2u);
  EXPECT_EQ(r->Children[1]->Entry->MemberOffset, 1);
  EXPECT_EQ(Tree.FormatValue(*r->Children[1]->Entry), "4660");

  // pointer to the array: its own address, and the members of the target
  // directly under it; a pointer to a byte gets "[value]".
  TSymbol* ptrType = Sym(tcPointer, 2, -1, "PArr");
  ptrType->BaseType = arrType;
  TSymbol* p = Sym(tcPointer, 2, 0x220, "p");
  p->BaseType = ptrType;
  Put(0x220, {0x02, 0x02});  // points to 0x202, the array's second word
  TWatchNode* pn = Tree.AddWatch(-1, 0, Var(p, wfHex));
  EXPECT_EQ(Tree.FormatAddress(*pn->Entry), "0x0220");
  EXPECT_EQ(Tree.FormatValue(*pn->Entry), "0x0202");  // an address reads as one number
  Tree.Initialise(pn);
  ASSERT_EQ(pn->Children.size(), 3u);
  EXPECT_EQ(Tree.GetWatchAddress(*pn->Children[0]->Entry), 0x202);
  EXPECT_EQ(Tree.FormatValue(*pn->Children[0]->Entry), "2");

  TSymbol* byteType = Sym(tcByte, 1, -1, "byte");
  TSymbol* pb = Sym(tcPointer, 2, 0x224, "pb");
  pb->BaseType = byteType;
  Put(0x224, {0x10, 0x02});  // -> 0x210, rec.a
  TWatchNode* pbn = Tree.AddWatch(-1, 0, Var(pb, wfHex));
  Tree.Initialise(pbn);
  ASSERT_EQ(pbn->Children.size(), 1u);
  EXPECT_EQ(pbn->Children[0]->Entry->Symbol->Name, "[value]");
  EXPECT_EQ(Tree.FormatValue(*pbn->Children[0]->Entry), "7");

  // A char array shown as chars is a string: its value and its hint are
  // its text up to the NUL (the whole array without one), with no row per
  // char; in another format it is an array of elements.
  TSymbol* ch = Sym(tcChar, 1, -1, "char");
  TSymbol* strType = Sym(tcArray, 4, -1, "TStr");
  strType->ArrayBounds = std::make_unique<TArrayContent>(0, 3);
  strType->BaseType = ch;
  TSymbol* str = Sym(tcArray, 4, 0x230, "s");
  str->BaseType = strType;
  Put(0x230, {'h', 'i', 0, 'x'});
  TWatchNode* sn = Tree.AddWatch(-1, 0, Var(str, wfChar));
  EXPECT_TRUE(sn->Children.empty());
  EXPECT_EQ(Tree.FormatValue(*sn->Entry), "'hi'");
  EXPECT_EQ(Tree.HintText(sn), "'hi'");
  Put(0x230, {'h', 'e', 'y', '!'});
  EXPECT_EQ(Tree.FormatValue(*sn->Entry), "'hey!'");
  TWatchNode* bytes = Tree.AddWatch(-1, 0, Var(str, wfHex));
  EXPECT_EQ(bytes->Children.size(), 4u);
  EXPECT_EQ(Tree.FormatValue(*bytes->Entry), "{...}");
}

TEST_F(WatchCore, ChangeMarksFollowTheBytesOfTheLastStep) {
  TSymbol* w1 = Sym(tcWord, 2, 0x100, "w1");
  TSymbol* w2 = Sym(tcWord, 2, 0x102, "w2");
  TSymbol* bit = Sym(tcBit, 0, 0x104, "f");
  bit->OperandClass = ocBit;
  bit->BitPos = 2;
  TWatchClass* a = Var(w1, wfHex);
  TWatchClass* b = Var(w2, wfHex);
  TWatchClass* f = Var(bit, wfDecimal);
  Sim.PreviousMemory.CopyValuesFrom(Sim.Memory);
  Sim.Memory.Write(0x101, 0x55);  // high byte of w1
  Sim.Memory.Write(0x104, 0x01);  // a bit beside the watched one
  EXPECT_TRUE(Tree.ValueChanged(*a));
  EXPECT_FALSE(Tree.ValueChanged(*b));
  EXPECT_FALSE(Tree.ValueChanged(*f));
  Sim.Memory.Write(0x104, 0x05);
  EXPECT_TRUE(Tree.ValueChanged(*f));
}

// A decimal value is held against the variable's own type, not the sign
// the user chose to show: what the type holds is taken either way, a
// display of the other sign also takes what it shows (its bit pattern is
// written), and a refusal names the type's range. Both editors, the
// in-place one and the Edit Value dialog, follow the one rule.
TEST_F(WatchCore, DecimalEditsFollowTheTypeAndTheSignShown) {
  struct Case {
    uint8_t tc;
    int32_t size;
    bool shownSigned;
    const char* text;
    int64_t written;     // the bytes after the edit; -1: refused
    const char* range;   // the refusal's range text
  };
  const Case cases[] = {
      // A byte (0 to 255).
      {tcByte, 1, false, "200", 0xC8, ""},
      {tcByte, 1, false, "-1", -1, "a byte: 0 to 255."},
      {tcByte, 1, false, "256", -1, "a byte: 0 to 255."},
      {tcByte, 1, true, "200", 0xC8, ""},
      {tcByte, 1, true, "-1", 0xFF, ""},
      {tcByte, 1, true, "-128", 0x80, ""},
      {tcByte, 1, true, "-129", -1, "a byte: 0 to 255."},
      {tcByte, 1, true, "256", -1, "a byte: 0 to 255."},
      // A short (-128 to 127).
      {tcShort, 1, true, "-1", 0xFF, ""},
      {tcShort, 1, true, "127", 0x7F, ""},
      {tcShort, 1, true, "200", -1, "a short: -128 to 127."},
      {tcShort, 1, false, "-1", 0xFF, ""},
      {tcShort, 1, false, "200", 0xC8, ""},
      {tcShort, 1, false, "256", -1, "a short: -128 to 127."},
      {tcShort, 1, false, "-129", -1, "a short: -128 to 127."},
      // A word (0 to 65535).
      {tcWord, 2, false, "65535", 0xFFFF, ""},
      {tcWord, 2, false, "-1", -1, "a word: 0 to 65535."},
      {tcWord, 2, true, "-1", 0xFFFF, ""},
      {tcWord, 2, true, "-32768", 0x8000, ""},
      {tcWord, 2, true, "65535", 0xFFFF, ""},
      {tcWord, 2, true, "-32769", -1, "a word: 0 to 65535."},
      {tcWord, 2, true, "65536", -1, "a word: 0 to 65535."},
  };
  int32_t address = 0x400;
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.tc) + (c.shownSigned ? " signed " : " unsigned ") + c.text;
    TSymbol* s = Sym(c.tc, c.size, address);
    for (int i = 0; i < c.size; ++i) Sim.WriteData(address + i, 0x5A);
    const int64_t untouched = c.size == 2 ? 0x5A5A : 0x5A;
    auto bytes = [&] {
      int64_t now = 0;
      for (int i = 0; i < c.size; ++i) now |= int64_t(Sim.ReadData(address + i)) << (8 * i);
      return now;
    };
    const std::string refusal = std::string(c.text) + " is out of range for " + c.range;
    // The in-place editor.
    TWatchNode* node = Tree.AddWatch(-1, 0, Var(s, wfDecimal, c.shownSigned ? 1 : 0));
    TWatchError error;
    EXPECT_EQ(Tree.AcceptEdit(node, c.text, error), c.written >= 0) << what;
    EXPECT_EQ(bytes(), c.written >= 0 ? c.written : untouched) << what;
    EXPECT_EQ(error.Content, c.written >= 0 ? "" : refusal) << what;
    // The Edit Value dialog, its "Signed" box as shown.
    for (int i = 0; i < c.size; ++i) Sim.WriteData(address + i, 0x5A);
    int64_t value = 0x5A;
    error = {};
    const bool read = ReadEditWatchText(*node->Entry, wfDecimal, c.text, "", c.shownSigned, value, error);
    EXPECT_EQ(read, c.written >= 0) << what;
    EXPECT_EQ(error.Content, c.written >= 0 ? "" : refusal) << what;
    if (read) {
      Tree.ApplyEditResult(node, wfDecimal, value, c.shownSigned, untouched);
      EXPECT_EQ(bytes(), c.written) << what;
    }
    address += 4;
  }
}

TEST_F(WatchCore, InPlaceTextsParseAndWrite) {
  struct Case {
    uint8_t tc;
    uint8_t format;
    const char* text;
    bool ok;
    int64_t written;  // the value's bytes after the edit; -1: unchanged
  };
  const Case cases[] = {
      {tcByte, wfDecimal, "0b101", true, 5},     {tcByte, wfDecimal, "0B1 01", true, 5},
      {tcByte, wfDecimal, "$1F", true, 31},      {tcByte, wfDecimal, "0x1f", true, 31},
      {tcByte, wfHex, "200", true, 200},         {tcChar, wfChar, "'A'", true, 65},
      {tcChar, wfChar, "A", false, -1},          {tcByte, wfDecimal, "0b102", false, -1},
      {tcByte, wfDecimal, "0xZZ", false, -1},    {tcByte, wfDecimal, "12a", false, -1},
      {tcFloat, wfFloat, "abc", false, -1},      {tcFloat, wfFloat, "1e39", false, -1},
      {tcFloat, wfFloat, "1.5", true, 0x3FC00000},
      {tcChar, wfChar, "66", true, 66},          {tcChar, wfChar, "'AB'", false, -1},
  };
  int32_t address = 0x300;
  for (const Case& c : cases) {
    const int32_t size = c.tc == tcFloat ? 4 : 1;
    TSymbol* s = Sym(c.tc, size, address);
    for (int i = 0; i < size; ++i) Sim.WriteData(address + i, 0xEE);
    TWatchNode* node = Tree.AddWatch(-1, 0, Var(s, c.format));
    int refreshes = 0;
    Tree.OnRefresh = [&](int32_t a, int32_t) {
      ++refreshes;
      EXPECT_EQ(a, address);
    };
    TWatchError error;
    EXPECT_EQ(Tree.AcceptEdit(node, c.text, error), c.ok) << c.text;
    int64_t now = 0;
    for (int i = 0; i < size; ++i) now |= int64_t(Sim.ReadData(address + i)) << (8 * i);
    const int64_t untouched = size == 4 ? 0xEEEEEEEE : 0xEE;
    EXPECT_EQ(now, c.written < 0 ? untouched : c.written) << c.text;
    EXPECT_EQ(refreshes, c.ok ? 1 : 0) << c.text;
    if (!c.ok) {
      EXPECT_TRUE(error.Instruction == "Conversion error" || error.Instruction == "Value out of range") << c.text;
    }
    address += 8;
  }
  // The texts of the float error.
  TSymbol* f = Sym(tcFloat, 4, 0x380);
  TWatchError error;
  EXPECT_FALSE(Tree.AcceptEdit(Tree.AddWatch(-1, 0, Var(f, wfFloat)), "abc", error));
  EXPECT_EQ(error.Content, "Number format was not recognized as float");
  EXPECT_EQ(error.Detail, "This is not a valid floating point number: abc");
  // Constants and program-memory values are never written, by either editor.
  for (uint8_t kind : {skConstant, skVariable}) {
    TSymbol* s = Sym(tcByte, 1, 0x390 + kind);
    if (kind == skConstant) s->Kind = skConstant; else s->Space = spCode;
    Sim.WriteData(0x390 + kind, 9);
    TWatchNode* node = Tree.AddWatch(-1, 0, Var(s, wfDecimal));
    int refreshes = 0;
    Tree.OnRefresh = [&](int32_t, int32_t) { ++refreshes; };
    EXPECT_TRUE(Tree.AcceptEdit(node, "0x1F", error));
    Tree.ApplyEditResult(node, wfHex, 31, false, 0);
    EXPECT_EQ(Sim.ReadData(0x390 + kind), 9);
    EXPECT_EQ(node->Entry->Format, wfHex);  // the representation is taken
  }
  Tree.OnRefresh = nullptr;
  // The Edit Value dialog's result on a 3-byte value writes all three bytes.
  TSymbol* three = Sym(tcLongWord, 3, 0x3A0);
  TWatchNode* tn = Tree.AddWatch(-1, 0, Var(three, wfHex));
  Tree.ApplyEditResult(tn, wfHex, 0x123456, false, 0);
  EXPECT_EQ(Sim.ReadData(0x3A0), 0x56);
  EXPECT_EQ(Sim.ReadData(0x3A1), 0x34);
  EXPECT_EQ(Sim.ReadData(0x3A2), 0x12);
  EXPECT_EQ(Sim.ReadData(0x3A3), 0x00);
}

TEST_F(WatchCore, SortingByAddressPutsInaccessibleRowsLast) {
  TSymbol* local = Sym(tcByte, 1, -1, "loc");
  local->StorageClass = scLocal;
  TWatchClass* lw = Var(local, wfDecimal);
  lw->ValidFrom = 0x100;
  lw->ValidTo = 0x101;
  Tree.AddWatch(-1, 0, Var(Sym(tcByte, 1, 0x120, "mid"), wfDecimal));
  Tree.AddWatch(-1, 0, lw);
  Tree.AddWatch(-1, 0, Var(Sym(tcByte, 1, 0x110, "low"), wfDecimal));
  Tree.AddWatch(-1, 0, Var(Sym(tcByte, 1, 0x130, "Big"), wfDecimal));
  auto order = [&] {
    std::string text;
    for (auto& n : Tree.Roots) text += n->Entry->Symbol->Name + " ";
    return text;
  };
  Tree.Sort(2, true);
  EXPECT_EQ(order(), "loc Big mid low ");
  Tree.Sort(2, false);
  EXPECT_EQ(order(), "low mid Big loc ");
  Tree.Sort(0, false);
  EXPECT_EQ(order(), "Big loc low mid ");
}

// ---------------------------------------------------------------- numbers

TEST(WatchNumbers, UInt64TextAgainstTheCLibrary) {
  std::vector<uint64_t> values = {0, uint64_t{1} << 63, ~uint64_t{0}, 9, 10, 99, 100};
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 10000; ++i) values.push_back(random() >> (random() % 64));
  for (uint64_t v : values) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRIu64, v);
    ASSERT_EQ(UInt64ToStr(v), buf);
    // Decimal and hexadecimal texts read back as strtoull reads them.
    ASSERT_EQ(StrToUInt64(buf), std::strtoull(buf, nullptr, 10));
    std::snprintf(buf, sizeof buf, "$%" PRIX64, v);
    ASSERT_EQ(StrToUInt64(buf), v);
  }
  EXPECT_EQ(UInt64ToStr(uint64_t{1} << 63), "9223372036854775808");
  EXPECT_EQ(StrToUInt64("  +42"), 42u);
  EXPECT_EQ(StrToUInt64("$" + std::string(20, '0') + "FF"), 255u);
  EXPECT_EQ(StrToUInt64("0XfF"), 255u);
  for (const std::string& bad : std::vector<std::string>{"-1", "", "0x", "42 ", "$", "$1" + std::string(16, '0'),
                                                         "18446744073709551616", "1a"}) {
    try {
      StrToUInt64(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + bad + "' is not a valid UInt64 value");
    }
  }
  EXPECT_EQ(BinStrToInt64("101"), 5);
  try {
    BinStrToInt64("102");
    ADD_FAILURE();
  } catch (const EInvalidBinaryNumber& e) {
    EXPECT_STREQ(e.what(), "Not a valid binary number: 0b102");
  }
  // Float bytes: the single and double bit patterns.
  EXPECT_EQ(FloatToBytes(4, 1.0), 0x3F800000u);
  EXPECT_EQ(FloatToBytes(8, 1.0), 0x3FF0000000000000u);
  EXPECT_EQ(BytesToFloat(4, 0xFFFFFFFF3F800000u), 1.0);
  EXPECT_EQ(BytesToFloat(8, 0x3FF0000000000000u), 1.0);
  EXPECT_EQ(FloatText(1.5), "1.500000E+000");
  EXPECT_EQ(FloatText(-1.25e-123), "-1.250000E-123");
}

// ---------------------------------------------------------------- dialog

TEST_F(WatchCore, EditValueTextsAndReading) {
  TWatchClass* b1 = Var(Sym(tcByte, 1, 0x100), wfHex);
  TWatchClass* b8 = Var(Sym(tcDouble, 8, 0x110), wfDecimal);  // unsigned 8-byte value
  b8->Symbol->TypeCode = tcLongWord;
  TWatchClass* rec = Var(Sym(tcRecord, 3, 0x120), wfHex);
  // Shown texts.
  EXPECT_EQ(EditWatchText(*b1, wfDecimal, 0xFF, true), "-1");
  EXPECT_EQ(EditWatchText(*b1, wfDecimal, 0xFF, false), "255");
  EXPECT_EQ(EditWatchText(*b1, wfHex, 0xFF, false), "0000 00FF");
  EXPECT_EQ(EditWatchText(*b1, wfHex, 0x00FF1234, false), "00FF 1234");
  EXPECT_EQ(EditWatchText(*b1, wfBinary, 0xFF, false), "0000 0000 0000 0000 0000 0000 1111 1111");
  EXPECT_EQ(EditWatchText(*b8, wfDecimal, -1, false), "18446744073709551615");
  EXPECT_EQ(EditWatchText(*b8, wfHex, -1, false), "FFFF FFFF FFFF FFFF");
  EXPECT_EQ(EditWatchText(*rec, wfHex, 0, false), "{...}");

  struct Case {
    TWatchClass* entry;
    int32_t rep;
    const char* text;
    bool ok;
    int64_t value;  // after reading; the start value is 77
    const char* content;
  };
  const Case cases[] = {
      {b1, wfHex, "ff", true, 255, ""},
      {b1, wfHex, "$ff", true, 255, ""},
      {b1, wfHex, "0xFF", true, 255, ""},
      {b1, wfHex, "0XfF", true, 255, ""},
      {b1, wfHex, "00 FF", true, 255, ""},
      {b1, wfHex, "12345678123456781", false, -1, "Invalid hexadecimal number supplied"},
      {b1, wfBinary, "101", true, 5, ""},
      {b1, wfBinary, "%101", true, 5, ""},
      {b1, wfBinary, "1 01", true, 5, ""},
      {b1, wfBinary, "102", false, -1, "Invalid binary number supplied"},
      {b1, wfBinary, "0b101", false, -1, "Invalid binary number supplied"},
      {b1, wfChar, "", true, 0, ""},
      {b1, wfChar, " x", true, 32, ""},
      {b1, wfDecimal, "NaN", true, 77, ""},
      {b1, wfFloat, "-INF", true, 77, ""},
      {b1, wfFloat, "1e39", false, -1, "1e39 is out of range for a float: -3.402823E+038 to 3.402823E+038."},
      // The value typed must fit the variable: a byte's range in decimal,
      // its one byte for a pattern (a float's four bytes never do).
      {b1, wfDecimal, "255", true, 255, ""},
      {b1, wfDecimal, "256", false, -1, "256 is out of range for a byte: 0 to 255."},
      {b1, wfDecimal, "-1", false, -1, "-1 is out of range for a byte: 0 to 255."},
      {b1, wfDecimal, "99999999999999999999", false, -1, "Invalid decimal number supplied"},
      {b1, wfHex, "1FF", false, -1, "1FF is out of range for a byte: 0x00 to 0xFF."},
      {b1, wfBinary, "100000000", false, -1, "100000000 is out of range for a byte: 0x00 to 0xFF."},
      {b1, wfFloat, "1.5", false, -1, "1.5 is out of range for a byte: 0x00 to 0xFF."},
      {b8, wfDecimal, "18446744073709551615", true, -1, ""},
      {b8, wfDecimal, "18446744073709551616", false, -1, "Invalid decimal number supplied"},
      {rec, wfDecimal, "whatever", true, 77, ""},
  };
  for (const Case& c : cases) {
    int64_t value = 77;
    TWatchError error;
    EXPECT_EQ(ReadEditWatchText(*c.entry, c.rep, c.text, "shown", false, value, error), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(error.Content, c.content) << c.text;
  }
  // The detail names the text and the prefix to use.
  int64_t value = 0;
  TWatchError error;
  EXPECT_FALSE(ReadEditWatchText(*b1, wfHex, "xyz", "", false, value, error));
  EXPECT_EQ(error.Detail, "xyz is not a valid hexadecimal number. Use \"0x\" or \"$\" as hexadecimal prefix");
  // A text left as shown keeps a value its text does not carry in full.
  value = 0x3F8CCCCD;  // 1.1f: the float text rounds it
  TWatchClass* fl = Var(Sym(tcFloat, 4, 0x130), wfFloat);
  const std::string shown = EditWatchText(*fl, wfFloat, value, true);
  EXPECT_EQ(shown, "1.100000E+000");
  EXPECT_TRUE(ReadEditWatchText(*fl, wfFloat, shown, shown, true, value, error));
  EXPECT_EQ(value, 0x3F8CCCCD);
  EXPECT_TRUE(ReadEditWatchText(*fl, wfFloat, "1.1", shown, true, value, error));
  EXPECT_EQ(value, 0x3F8CCCCD);
}

}  // namespace
}  // namespace test_watch_core
}  // namespace qb::ide

namespace qb::ide {
namespace test_watch_core {
namespace {

// On the XMEGA core the register file lies apart from data memory: a value
// in memory space 1 reads, writes and marks changes there.
TEST(WatchXmega, RegisterValuesLiveInTheRegisterFile) {
  TAVRXmegaSimulator sim(TSimDevice{"ATxmega128A1", 0x22000, 0x2000, 0x3FFF, false, true});
  TWatchTree tree;
  tree.Bind(&sim);
  TSymbol* s = sim.OwnedSymbols.NewSymbol();
  s->TypeCode = tcWord;
  s->Size = 2;
  s->Address = 20;
  s->Name = "rv";
  s->Kind = skVariable;
  s->Space = spRx;
  TWatchClass* w = sim.GlobalWatches->Objects(sim.GlobalWatches->Add("rv", std::make_unique<TWatchClass>(s)));
  w->Format = wfHex;
  sim.SetRegister(20, 0x34);
  sim.SetRegister(21, 0x12);
  sim.WriteData(20, 0x99);  // data memory at the same address is something else
  sim.SnapshotRegisters();
  EXPECT_EQ(tree.FormatValue(*w), "0x12 34");
  EXPECT_FALSE(tree.ValueChanged(*w));
  TWatchNode* node = tree.AddWatch(-1, 0, w);
  TWatchError error;
  ASSERT_TRUE(tree.AcceptEdit(node, "$ABCD", error));
  EXPECT_EQ(sim.RegisterValue(20), 0xCD);
  EXPECT_EQ(sim.RegisterValue(21), 0xAB);
  EXPECT_EQ(sim.ReadData(20), 0x99);
  EXPECT_TRUE(tree.ValueChanged(*w));
}

}  // namespace
}  // namespace test_watch_core
}  // namespace qb::ide
