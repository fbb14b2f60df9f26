// Flash constants above 64 KB, read through ELPM with RAMPZ: the program runs
// in the project's simulator and (where simavr knows the device) in simavr
// against a model of its reads, and the linked image carries fewer RAMPZ
// loads than the code generator wrote, because the linker tracks RAMPZ's
// value through every routine.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "suite_support.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_far_flash {
namespace {

// Two 64 KB pages: pageOne and pageOneWords on page 1, pageTwo on page 2.
// PickTwo leaves RAMPZ on page 2, PickEither on either page; main reads the
// same page twice in a row, after each call and in loops, and on XMEGA
// cores stores and loads through Z (which RAMPZ extends there).
const char* const kFarFlashSource = R"(program farflash

const pageOne as byte[6] = (11, 22, 33, 44, 55, 66) org 0x10100
const pageOneWords as word[3] = (1000, 2000, 3000) org 0x10200
const pageTwo as byte[4] = (7, 8, 9, 10) org 0x20100

dim k as byte
dim pair as byte
dim word1 as word
dim fromTwo as byte
dim afterCall as byte
dim eitherHigh as byte
dim eitherLow as byte
dim mixed as word
dim afterMixed as byte
dim total as word
dim ramByte as byte[4]
dim viaPointer as byte

sub function PickTwo(dim i as byte) as byte
  result = pageTwo[i]
end sub

sub function PickEither(dim i as byte) as byte
  if i > 1 then
    result = pageOne[i]
  else
    result = pageTwo[i]
  end if
end sub

main:
  k = 2
  pair = pageOne[k] + pageOne[k + 1]
  word1 = pageOneWords[k - 1]
  fromTwo = PickTwo(k)
  afterCall = pageOne[k + 2]
  eitherHigh = PickEither(k)
  eitherLow = PickEither(k - 1)
  mixed = eitherHigh * 10 + eitherLow
  afterMixed = pageOne[k - 1]
  total = 0
  for k = 0 to 5
    total = total + pageOne[k]
  next k
  for k = 0 to 3
    ramByte[k] = pageTwo[k] + k
  next k
  k = 3
  viaPointer = ramByte[k]
end.
)";

struct TGlobal {
  const char* Name;
  int Size;
  uint32_t Value;
};

// The program's results, computed from the same tables.
std::vector<TGlobal> FarFlashModel() {
  const uint8_t pageOne[6] = {11, 22, 33, 44, 55, 66};
  const uint16_t pageOneWords[3] = {1000, 2000, 3000};
  const uint8_t pageTwo[4] = {7, 8, 9, 10};
  auto either = [&](uint8_t i) { return i > 1 ? pageOne[i] : pageTwo[i]; };
  uint8_t k = 2;
  const uint8_t pair = static_cast<uint8_t>(pageOne[k] + pageOne[k + 1]);
  const uint16_t word1 = pageOneWords[k - 1];
  const uint8_t fromTwo = pageTwo[k];
  const uint8_t afterCall = pageOne[k + 2];
  const uint8_t high = either(k), low = either(static_cast<uint8_t>(k - 1));
  const uint16_t mixed = static_cast<uint16_t>(high * 10 + low);
  const uint8_t afterMixed = pageOne[k - 1];
  uint16_t total = 0;
  for (k = 0; k <= 5; ++k) total = static_cast<uint16_t>(total + pageOne[k]);
  uint8_t ram[4];
  for (k = 0; k <= 3; ++k) ram[k] = static_cast<uint8_t>(pageTwo[k] + k);
  k = 3;
  return {{"k", 1, k},           {"pair", 1, pair},         {"word1", 2, word1},   {"fromTwo", 1, fromTwo},
          {"afterCall", 1, afterCall}, {"eitherHigh", 1, high}, {"eitherLow", 1, low}, {"mixed", 2, mixed},
          {"afterMixed", 1, afterMixed}, {"total", 2, total},  {"ramByte", 4,
           static_cast<uint32_t>(ram[0] | ram[1] << 8 | ram[2] << 16 | static_cast<uint32_t>(ram[3]) << 24)},
          {"viaPointer", 1, ram[3]}};
}

// RAMPZ loads in the code words of the image: OUT 0x3B (RAMPZ's I/O address
// on both core families), as avr-objdump reads them.
int RampzLoadsInImage(const TBuiltProgram& b, const std::string& name) {
  std::string dump;
  EXPECT_EQ(RunShell("avr-objdump -m avr6 -D -b ihex " + ShellQuote(b.HexFile), dump), 0) << dump;
  std::set<int64_t> code;
  for (const TCodeRange& r : CodeRangesOf(ReadDisassemblyMap(b.Folder + name + ".dlt")))
    for (int64_t w = r.Start; w < r.Start + r.Words; ++w) code.insert(2 * w);
  int count = 0;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find("\tout\t0x3b, r") == std::string::npos) continue;
    const std::string address = line.substr(0, colon);
    if (address.find_first_not_of(" 0123456789abcdef") != std::string::npos) continue;
    if (code.count(std::stoll(address, nullptr, 16)) != 0) ++count;
  }
  return count;
}

// RAMPZ loads the code generator wrote into the unit's assembly file: OUT to
// RAMPZ's address as the unit holds it (91 classic, 59 XMEGA).
int RampzLoadsInAssembly(const std::string& asmFile) {
  std::ifstream in(asmFile);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string mnemonic, operand;
    words >> mnemonic >> operand;
    if (mnemonic == "OUT" && (operand == "91," || operand == "59,")) ++count;
  }
  return count;
}

TEST(FarFlash, ConstantsAboveSixtyFourKilobytesReadWithFewerRampzLoads) {
  struct Case {
    const char* Device;
    // Loads the tracking removes at the least: the second read of pageOne
    // in a row, the word read after it, and the read in the summing loop;
    // an XMEGA core gets one load of 0 back before the store through Z.
    int Removed;
  } cases[] = {{"ATmega2560", 3}, {"ATxmega256A3", 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Device);
    const std::string name = "farflash";
    // -O digits: the unit's assembly file, address column, listing, symbol list.
    const TBuiltProgram b = BuildProgram(kFarFlashSource, k.Device, {"-DBG", "-O1001113"}, name);
    ASSERT_TRUE(b.Ok) << b.Output;
    for (const std::string& problem : VerifyBuiltImage(b, name)) ADD_FAILURE() << problem;
    const int before = RampzLoadsInAssembly(b.Folder + name + ".asm");
    const int after = RampzLoadsInImage(b, name);
    EXPECT_GE(before, 10);  // one per far read
    EXPECT_LE(after, before - k.Removed) << before << " loads generated, " << after << " linked";

    const auto symbols = ReadListingSymbols(b.Folder + name + ".lst");
    std::vector<std::pair<std::string, TProgramRun>> runs;
    runs.emplace_back("our simulator", RunInOurSimulator(b.HexFile, k.Device));
    if (SimavrKnows(k.Device)) runs.emplace_back("simavr", RunInSimavr(b.HexFile, k.Device));
    for (const auto& [simulator, run] : runs) {
      SCOPED_TRACE(simulator);
      ASSERT_TRUE(run.Finished) << run.Error;
      for (const TGlobal& g : FarFlashModel()) {
        const auto it = symbols.find(std::string("_") + g.Name);
        ASSERT_NE(it, symbols.end()) << g.Name;
        EXPECT_EQ(run.Value(static_cast<uint32_t>(it->second.Address), g.Size), g.Value) << g.Name;
      }
    }
  }
}

// An element read loads RAMPZ with the page the constant starts in and adds
// the index to Z alone, so it cannot reach past the end of that page: a
// constant placed across a page end is reported where the program reads it
// so (its copies, which step RAMPZ, still work: the farcopies suite program).
// The same constant within one page reads right in both simulators.
TEST(FarFlash, ElementReadsOfAConstantAcrossAPageEndAreReported) {
  auto source = [](const char* org) {
    return std::string("program pageend\n\n") +
           "const big as byte[16] = (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16) org " + org +
           "\n\ndim k as byte\ndim first as byte\ndim tenth as byte\n\nmain:\n  k = 0\n  first = big[k]\n"
           "  k = 9\n  tenth = big[k]\nend.\n";
  };
  for (const char* options : {"-O0001110", "-O0001113"}) {
    SCOPED_TRACE(options);
    const TBuiltProgram across = BuildProgram(source("0x1FFF8"), "ATmega2560", {"-DBG", options}, "pageend");
    EXPECT_FALSE(across.Ok);
    // Both reads, on lines 11 and 13, are reported.
    for (const char* line : {"Line: 11,", "Line: 13,"})
      EXPECT_NE(across.Output.find(std::string("(pageend.qbas, ") + line + " Column: 0): 'big' breaks through 64k "
                                   "page boundary, indirect access only"),
                std::string::npos)
          << across.Output;

    const TBuiltProgram within = BuildProgram(source("0x1FF00"), "ATmega2560", {"-DBG", options}, "pagewithin");
    ASSERT_TRUE(within.Ok) << within.Output;
    const auto symbols = ReadListingSymbols(within.Folder + "pagewithin.lst");
    std::vector<std::pair<std::string, TProgramRun>> runs;
    runs.emplace_back("our simulator", RunInOurSimulator(within.HexFile, "ATmega2560"));
    runs.emplace_back("simavr", RunInSimavr(within.HexFile, "ATmega2560"));
    for (const auto& [simulator, run] : runs) {
      SCOPED_TRACE(simulator);
      ASSERT_TRUE(run.Finished) << run.Error;
      EXPECT_EQ(run.Byte(static_cast<uint32_t>(symbols.at("_first").Address)), 1);
      EXPECT_EQ(run.Byte(static_cast<uint32_t>(symbols.at("_tenth").Address)), 10);
    }
  }
}

// Pointers to "code far" constants, as the screen code writes them: a RAM
// record holds "^ const code far ^T" fields set to the address of far
// constant arrays of pointers (to RAM records and to "code far" records),
// one array declared forward and used before its definition, and a constant
// record holds such an address as well. Reading element i goes through
// "pointer + i" and two dereferences. %ORG1% to %ORG4% place the constants
// (on two 64 KB pages above the first on the ATmega2560).
const char* const kFarPointerSource = R"(program farptrs

structure TItem
  dim Order as byte
  dim Value as word
end structure
typedef TItemPtr as ^TItem

structure TCItem
  dim Order as byte
  dim Value as word
end structure code far
typedef TCItemPtr as ^TCItem

structure THolder
  dim ItemsCount as byte
  dim Items as ^ const code far ^TItem
  dim CItems as ^ const code far ^TCItem
end structure

structure TCHolder
  dim ItemsCount as byte
  dim CItems as ^ const code far ^TCItem
end structure code

dim I1, I2, I3 as TItem
dim Holder as THolder

const Holder_CItems as TCItemPtr[3]  code far forward

const CHolder as TCHolder = (3, @Holder_CItems) code far %ORG4%

const Holder_Items as TItemPtr[3] = (@I1, @I2, @I3) code far %ORG1%

const C1 as TCItem = (1, 1111) code far
const C2 as TCItem = (2, 2222) code far
const C3 as TCItem = (3, 3333) code far %ORG3%

dim k as byte
dim early as longword
dim itemsAddr as longword
dim citemsAddr as longword
dim firstViaIndex as longword
dim ptr0, ptr1, ptr2 as word
dim cptr0, cptr1, cptr2 as longword
dim sumItems as word
dim orders as word
dim sumCItems as word
dim fromConst as longword
dim viaConst as word

sub procedure TakeEarly()
  dim objPtr as ^ const code far ^TCItem
  objPtr = @Holder_CItems[1]
  early = objPtr
end sub

const Holder_CItems as TCItemPtr[3] = (@C2, @C3, @C1) code far %ORG2%

sub function GetItem(dim index as byte) as ^TItem
  dim objPtr as ^ const code far ^TItem
  objPtr = Holder.Items + index
  result = objPtr^
end sub

sub function GetCItem(dim index as byte) as ^TCItem
  dim objPtr as ^ const code far ^TCItem
  objPtr = Holder.CItems + index
  result = objPtr^
end sub

main:
  TakeEarly()
  I1.Value = 100
  I2.Value = 20
  I3.Value = 3
  Holder.Items = @Holder_Items
  Holder.CItems = @Holder_CItems
  itemsAddr = Holder.Items
  citemsAddr = Holder.CItems
  Holder.CItems = @Holder_CItems[0]
  firstViaIndex = Holder.CItems
  ptr0 = GetItem(0)
  ptr1 = GetItem(1)
  ptr2 = GetItem(2)
  cptr0 = GetCItem(0)
  cptr1 = GetCItem(1)
  cptr2 = GetCItem(2)
  sumItems = 0
  orders = 0
  sumCItems = 0
  for k = 0 to 2
    sumItems = sumItems * 10 + GetItem(k)^.Value
    orders = orders * 10 + GetCItem(k)^.Order
    sumCItems = sumCItems + GetCItem(k)^.Value
  next k
  fromConst = CHolder.CItems
  Holder.CItems = CHolder.CItems + 1
  viaConst = GetCItem(0)^.Value
end.
)";

TEST(FarFlash, PointersToFarConstantArraysAndRecordsHoldTheirAddresses) {
  struct Case {
    const char* Device;
    const char* Org[4];  // Holder_Items, Holder_CItems, C3, CHolder
  } cases[] = {{"ATmega2560", {"org 0x10100", "org 0x10200", "org 0x20100", "org 0x20300"}},
               {"ATmega328P", {"", "", "", ""}}};
  // The records and the order of the constant table, as the program holds them.
  const uint16_t ramValues[3] = {100, 20, 3};
  struct TCItem {
    const char* Name;
    uint8_t Order;
    uint16_t Value;
  };
  const TCItem table[3] = {{"_C2", 2, 2222}, {"_C3", 3, 3333}, {"_C1", 1, 1111}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Device);
    std::string source = kFarPointerSource;
    for (int i = 0; i < 4; ++i) {
      const std::string key = "%ORG" + std::to_string(i + 1) + "%";
      source.replace(source.find(key), key.size(), k.Org[i]);
    }
    const TBuiltProgram b = BuildProgram(source, k.Device, {"-DBG", "-O1001113"}, "farptrs");
    ASSERT_TRUE(b.Ok) << b.Output;
    for (const std::string& problem : VerifyBuiltImage(b, "farptrs")) ADD_FAILURE() << problem;
    const auto symbols = ReadListingSymbols(b.Folder + "farptrs.lst");
    auto at = [&](const std::string& name) -> uint32_t {
      const auto it = symbols.find(name);
      EXPECT_NE(it, symbols.end()) << name;
      return it == symbols.end() ? 0 : static_cast<uint32_t>(it->second.Address);
    };
    // Where the org clauses put the constants, the linker put them.
    if (*k.Org[0] != 0) {
      EXPECT_EQ(at("_Holder_Items"), 0x10100u);
      EXPECT_EQ(at("_Holder_CItems"), 0x10200u);
      EXPECT_EQ(at("_C3"), 0x20100u);
      EXPECT_EQ(at("_CHolder"), 0x20300u);
    }
    // A far code pointer (to a "code far" record) takes four bytes.
    const uint32_t citems = at("_Holder_CItems");
    uint16_t sumItems = 0, orders = 0, sumCItems = 0;
    for (int i = 0; i < 3; ++i) {
      sumItems = static_cast<uint16_t>(sumItems * 10 + ramValues[i]);
      orders = static_cast<uint16_t>(orders * 10 + table[i].Order);
      sumCItems = static_cast<uint16_t>(sumCItems + table[i].Value);
    }
    const std::vector<TGlobal> expected = {
        {"early", 4, citems + 4},
        {"itemsAddr", 4, at("_Holder_Items")},
        {"citemsAddr", 4, citems},
        {"firstViaIndex", 4, citems},
        {"ptr0", 2, at("_I1")},
        {"ptr1", 2, at("_I2")},
        {"ptr2", 2, at("_I3")},
        {"cptr0", 4, at(table[0].Name)},
        {"cptr1", 4, at(table[1].Name)},
        {"cptr2", 4, at(table[2].Name)},
        {"sumItems", 2, sumItems},
        {"orders", 2, orders},
        {"sumCItems", 2, sumCItems},
        {"fromConst", 4, citems},
        {"viaConst", 2, table[1].Value},
    };
    std::vector<std::pair<std::string, TProgramRun>> runs;
    runs.emplace_back("our simulator", RunInOurSimulator(b.HexFile, k.Device));
    if (SimavrKnows(k.Device)) runs.emplace_back("simavr", RunInSimavr(b.HexFile, k.Device));
    for (const auto& [simulator, run] : runs) {
      SCOPED_TRACE(simulator);
      ASSERT_TRUE(run.Finished) << run.Error;
      for (const TGlobal& g : expected)
        EXPECT_EQ(run.Value(at(std::string("_") + g.Name), g.Size), g.Value) << g.Name;
    }
  }
}

// A record in code memory above 64 KB, reached through a longword that holds
// its address and a cast to a pointer, as generated touch dispatch does:
// the cast names only the pointer type, so the segment byte comes from the
// longword. Both fields compared in one condition.
const char* const kFarCastSource = R"(program farcast

structure TCB
  dim OwnerScreenID as word
  dim Active as byte
  dim PressColEnabled as byte
end structure code far

const CB as TCB = (513, 1, 1) code far org 0x20100

dim q as longword
dim p as ^TCB
dim screen as word
dim hits as byte
dim owner as word

sub procedure Up()
  if (q <> 0) then
    p = ^TCB(q)
    if ((p^.PressColEnabled <> 0) and (p^.OwnerScreenID = screen)) then
      hits = hits + 1
    end if
  end if
  if (p^.Active <> 0) then
    hits = hits + 10
  end if
end sub

main:
  hits = 0
  q = @CB
  screen = 513
  Up()
  screen = 7
  Up()
  owner = p^.OwnerScreenID
end.
)";

TEST(FarFlash, ARecordReachedThroughACastLongwordReadsItsOwnSegment) {
  const char* device = "ATmega2560";
  const TBuiltProgram b = BuildProgram(kFarCastSource, device, {"-DBG"}, "farcast");
  ASSERT_TRUE(b.Ok) << b.Output;
  const auto symbols = ReadListingSymbols(b.Folder + "farcast.lst");
  auto at = [&](const std::string& name) -> uint32_t {
    const auto it = symbols.find(name);
    EXPECT_NE(it, symbols.end()) << name;
    return it == symbols.end() ? 0 : static_cast<uint32_t>(it->second.Address);
  };
  EXPECT_EQ(at("_CB"), 0x20100u);
  // First call: both fields match (1 + 10); second: the screen differs (10).
  std::vector<std::pair<std::string, TProgramRun>> runs;
  runs.emplace_back("our simulator", RunInOurSimulator(b.HexFile, device));
  if (SimavrKnows(device)) runs.emplace_back("simavr", RunInSimavr(b.HexFile, device));
  for (const auto& [simulator, run] : runs) {
    SCOPED_TRACE(simulator);
    ASSERT_TRUE(run.Finished) << run.Error;
    EXPECT_EQ(run.Value(at("_hits"), 1), 21u);
    EXPECT_EQ(run.Value(at("_owner"), 2), 513u);
  }
}

}  // namespace
}  // namespace test_far_flash
}  // namespace qb::test
